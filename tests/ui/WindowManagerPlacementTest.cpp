// Where the three windows stand under a real window manager (openbox on Xvfb, started by
// run-under-openbox.sh): frames centred on the screen, outer sizes as the layout has them.
#include <QGuiApplication>
#include <QPushButton>
#include <QScreen>
#include <QTimer>
#include <QWindow>
#include <QtTest>

#include "ShellTestSupport.h"
#include "Unit1.h"
#include "Unit2.h"
#include "Unit3.h"

namespace {

constexpr int kSettleTimeoutMs = 5000;

// The frame's rectangle that centres `outer` on the primary screen.
QRect Centred(QSize outer)
{
    const QRect screen = QGuiApplication::primaryScreen()->geometry();
    return QRect(xkt::ui::CentredTopLeft(screen, outer), outer);
}

// Whether the window manager has framed `window`.
bool Framed(const QWidget& window)
{
    return window.windowHandle() && !window.windowHandle()->frameMargins().isNull();
}

}  // namespace

class WindowManagerPlacementTest : public QObject {
    Q_OBJECT

private slots:
    void initTestCase();
    void mainWindowIsCentredWithItsOuterSize();
    void settingsDialogIsCentredByItsFrame();
    void progressWindowIsCentredByItsFrame();
};

void WindowManagerPlacementTest::initTestCase()
{
    if (QGuiApplication::platformName() != QLatin1String("xcb"))
        QSKIP("needs an X display with a window manager (run-under-openbox.sh)");
}

void WindowManagerPlacementTest::mainWindowIsCentredWithItsOuterSize()
{
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    QTRY_VERIFY_WITH_TIMEOUT(Framed(form1), kSettleTimeoutMs);
    QTRY_COMPARE_WITH_TIMEOUT(form1.frameGeometry(), Centred(QSize(437, 271)), kSettleTimeoutMs);
    // The frame is the window manager's, not the one guessed before it was known.
    QVERIFY(form1.windowHandle()->frameMargins().top() > 0);
    QCOMPARE(form1.size(), QSize(437, 271).shrunkBy(form1.windowHandle()->frameMargins()));
}

void WindowManagerPlacementTest::settingsDialogIsCentredByItsFrame()
{
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    TForm2 form2(&form1);
    QRect frame, expected;
    QTimer::singleShot(0, &form2, [&] {
        QTRY_VERIFY_WITH_TIMEOUT(Framed(form2), kSettleTimeoutMs);
        QTRY_COMPARE_WITH_TIMEOUT(form2.frameGeometry(), Centred(form2.frameGeometry().size()), kSettleTimeoutMs);
        frame = form2.frameGeometry();
        expected = Centred(QSize(528, 294).grownBy(form2.windowHandle()->frameMargins()));
        form2.BitBtn1->click();
    });
    form2.exec();
    QCOMPARE(form2.size(), QSize(528, 294));
    QCOMPARE(frame, expected);
}

void WindowManagerPlacementTest::progressWindowIsCentredByItsFrame()
{
    TForm1 form1;
    form1.show();
    QVERIFY(QTest::qWaitForWindowExposed(&form1));
    TForm3 form3(&form1);
    form3.Show();
    QTRY_VERIFY_WITH_TIMEOUT(Framed(form3), kSettleTimeoutMs);
    const QMargins margins = form3.windowHandle()->frameMargins();
    QTRY_COMPARE_WITH_TIMEOUT(form3.frameGeometry(), Centred(QSize(292, 35).grownBy(margins)), kSettleTimeoutMs);
    QCOMPARE(form3.size(), QSize(292, 35));
    form3.Close();
}

XKT_SHELL_TEST_MAIN(WindowManagerPlacementTest)
#include "WindowManagerPlacementTest.moc"
