// TForm3: the progress window's layout, placement, and what it does for a run.
#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include "TColor.h"
#include "Unit3.h"
#include "dsprogrs.h"

class ProgressWindowTest : public QObject {
    Q_OBJECT

private slots:
    void isAFixedStayOnTopDialog();
    void holdsItsProgressBar();
    void barColourFollowsTheWindow();
    void startsHidden();
    void reportsToTheBar();
    void showReturnsOnceOnScreen();
    void showLeavesTheMainWindowEnabled();
    void centresAtFirstShowingOnly();
    void closeHidesAndIgnoresHidden();
    void emptyInputShowsAndCloses();
};

void ProgressWindowTest::isAFixedStayOnTopDialog()
{
    TForm3 form;
    QCOMPARE(form.windowTitle(), QStringLiteral(" Probíhá analýza . . ."));
    QVERIFY(form.isWindow());
    QCOMPARE(form.size(), QSize(292, 35));
    QCOMPARE(form.minimumSize(), QSize(292, 35));
    QCOMPARE(form.maximumSize(), QSize(292, 35));
    const Qt::WindowFlags flags = form.windowFlags();
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    QCOMPARE(form.palette().color(QPalette::Window), xkt::ResolveColor(xkt::clBtnFace, form.palette()));
}

void ProgressWindowTest::holdsItsProgressBar()
{
    TForm3 form;
    TDSProgress* bar = form.DSProgress1;
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &form);
    QCOMPARE(bar->geometry(), QRect(16, 8, 257, 17));
    QCOMPARE(bar->Max(), 100);
    QCOMPARE(bar->Position(), 0);
    QCOMPARE(bar->ProgressColor(), xkt::clBlue);
    QCOMPARE(bar->Caption(), QStringLiteral("Analyzováno - "));
    QCOMPARE(bar->font().pixelSize(), 11);
    QVERIFY(bar->font().bold());
    QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::white));
    QCOMPARE(bar->Color(), form.palette().color(QPalette::Window));
}

// The bar's colour is not its own: a later change of the window's colour reaches it.
void ProgressWindowTest::barColourFollowsTheWindow()
{
    TForm3 form;
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    form.setPalette(palette);
    QCOMPARE(form.DSProgress1->Color(), QColor(0x12, 0x34, 0x56));
    QCOMPARE(form.DSProgress1->palette().color(QPalette::WindowText), QColor(Qt::white));
}

void ProgressWindowTest::startsHidden()
{
    TForm3 form;
    QVERIFY(!form.isVisible());
}

void ProgressWindowTest::reportsToTheBar()
{
    TForm3 form;
    xkt::ProgressReporter& reporter = form;
    reporter.SetMaximum(8);
    QCOMPARE(form.DSProgress1->Max(), 8);
    reporter.Show();
    QVERIFY(form.isVisible());

    // During a run no events are processed: each visible step is painted by SetPosition.
    const int before = form.DSProgress1->paintCount();
    reporter.SetPosition(3);
    QCOMPARE(form.DSProgress1->Position(), 3);
    QCOMPARE(form.DSProgress1->Percent(), 38);
    QCOMPARE(form.DSProgress1->paintCount(), before + 1);
    reporter.SetPosition(8);
    QCOMPARE(form.DSProgress1->Percent(), 100);
    QCOMPARE(form.DSProgress1->BarWidth(), 256);
    QCOMPARE(form.DSProgress1->paintCount(), before + 2);

    reporter.Close();
    QVERIFY(!form.isVisible());
}

void ProgressWindowTest::showReturnsOnceOnScreen()
{
    TForm3 form;
    form.Show();
    QVERIFY(form.windowHandle());
    QVERIFY(form.windowHandle()->isExposed());
}

void ProgressWindowTest::showLeavesTheMainWindowEnabled()
{
    QWidget main;
    main.resize(400, 300);
    main.show();
    QVERIFY(QTest::qWaitForWindowExposed(&main));
    TForm3 form(&main);
    form.Show();
    QVERIFY(form.isVisible());
    QVERIFY(!form.isModal());
    QVERIFY(main.isEnabled());
    QVERIFY(!QApplication::activeModalWidget());
    QTRY_COMPARE(QApplication::activeWindow(), &form);
    form.Close();
    QVERIFY(main.isEnabled());
}

void ProgressWindowTest::centresAtFirstShowingOnly()
{
    TForm3 form;
    form.Show();
    const QRect screen = form.screen()->geometry();
    const QRect frame = form.frameGeometry();
    const QPoint centred(screen.x() + std::max(0, (screen.width() - frame.width()) / 2),
                         screen.y() + std::max(0, (screen.height() - frame.height()) / 2));
    QCOMPARE(frame.topLeft(), centred);

    const QPoint moved = centred + QPoint(-37, 23);
    form.move(moved);
    QTRY_COMPARE(form.pos(), moved);
    form.Close();
    form.Show();
    QCOMPARE(form.pos(), moved);
}

void ProgressWindowTest::closeHidesAndIgnoresHidden()
{
    TForm3 form;
    form.Close();
    QVERIFY(!form.isVisible());
    form.Show();
    form.Close();
    QVERIFY(!form.isVisible());
    form.Close();
    QVERIFY(!form.isVisible());
    // Nothing is reset: the next run starts from what the last one left.
    form.SetPosition(50);
    form.Show();
    QCOMPARE(form.DSProgress1->Position(), 50);
}

void ProgressWindowTest::emptyInputShowsAndCloses()
{
    TForm3 form;
    form.SetMaximum(0);
    form.Show();
    QCOMPARE(form.DSProgress1->Percent(), 0);
    QCOMPARE(form.DSProgress1->BarWidth(), 0);
    form.Close();
    QVERIFY(!form.isVisible());
}

QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
