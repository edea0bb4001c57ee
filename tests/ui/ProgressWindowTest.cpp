// TForm3: the progress window's layout, placement, and what it does for a run.
#include <QApplication>
#include <QScreen>
#include <QWindow>
#include <QtTest>

#include "TColor.h"
#include "Unit3.h"
#include "dsprogrs.h"

// Qt Test runs every private slot as a test case, in declaration order. A slot ending in _data
// fills the rows for the slot of the same name, which reads each row with QFETCH. Each case builds
// its own TForm3, so no state passes between cases.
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
    void percentageIsLegibleOverWhatLiesUnderIt_data();
    void percentageIsLegibleOverWhatLiesUnderIt();
    void legibleTextColourRule();
};

namespace {

// A dark colour scheme, as desktops offer it.
QPalette DarkPalette()
{
    // Only these roles are set: near-black faces with near-white text. A legibility check run
    // against it meets dark backgrounds as well as the default light ones.
    QPalette dark;
    dark.setColor(QPalette::Window, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::WindowText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Base, QColor(0x2A, 0x2A, 0x2A));
    dark.setColor(QPalette::Button, QColor(0x35, 0x35, 0x35));
    dark.setColor(QPalette::ButtonText, QColor(0xEE, 0xEE, 0xEE));
    dark.setColor(QPalette::Light, QColor(0x5A, 0x5A, 0x5A));
    dark.setColor(QPalette::Dark, QColor(0x1E, 0x1E, 0x1E));
    return dark;
}

}  // namespace

void ProgressWindowTest::isAFixedStayOnTopDialog()
{
    TForm3 form;
    QCOMPARE(form.windowTitle(), QStringLiteral(" Probíhá analýza . . ."));
    QVERIFY(form.isWindow());
    QCOMPARE(form.size(), QSize(292, 35));
    QCOMPARE(form.minimumSize(), QSize(292, 35));
    QCOMPARE(form.maximumSize(), QSize(292, 35));
    const Qt::WindowFlags flags = form.windowFlags();
    // WindowType_Mask keeps only the window-type bits, so the comparison demands exactly a dialog
    // and leaves the hints to the checks below.
    QCOMPARE(flags & Qt::WindowType_Mask, Qt::Dialog);
    QVERIFY(flags.testFlag(Qt::WindowStaysOnTopHint));
    // A customised title bar with the title hint and none of the button hints has no close,
    // minimise or maximise control. With the fixed size above, the user can neither dismiss nor
    // resize the window mid-run.
    QVERIFY(flags.testFlag(Qt::CustomizeWindowHint));
    QVERIFY(flags.testFlag(Qt::WindowTitleHint));
    QVERIFY(!flags.testFlag(Qt::WindowSystemMenuHint));
    QVERIFY(!flags.testFlag(Qt::WindowCloseButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMinimizeButtonHint));
    QVERIFY(!flags.testFlag(Qt::WindowMaximizeButtonHint));
    // The face colour is resolved against the form's own palette, so the check holds for whatever
    // scheme is in force.
    QCOMPARE(form.palette().color(QPalette::Window), xkt::ResolveColor(xkt::clBtnFace, form.palette()));
}

void ProgressWindowTest::holdsItsProgressBar()
{
    TForm3 form;
    TDSProgress* bar = form.DSProgress1;
    QVERIFY(bar);
    QCOMPARE(bar->parentWidget(), &form);
    // Relative to the form: 16 + 257 = 273 of the 292 pixels across, and 8 + 17 = 25 of the 35
    // down.
    QCOMPARE(bar->geometry(), QRect(16, 8, 257, 17));
    QCOMPARE(bar->Max(), 100);
    QCOMPARE(bar->Position(), 0);
    QCOMPARE(bar->ProgressColor(), xkt::clBlue);
    QCOMPARE(bar->Caption(), QStringLiteral("Analyzováno - "));
    QCOMPARE(bar->font().pixelSize(), 11);
    QVERIFY(bar->font().bold());
    QCOMPARE(bar->palette().color(QPalette::WindowText), QColor(Qt::white));
    // The bar's background starts as the form's window colour, not as a colour of its own.
    QCOMPARE(bar->Color(), form.palette().color(QPalette::Window));
}

// The bar's colour is not its own: a later change of the window's colour reaches it.
void ProgressWindowTest::barColourFollowsTheWindow()
{
    TForm3 form;
    QPalette palette = form.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    form.setPalette(palette);
    // Changing only the form's palette reaches the bar's Color. The bar's white text colour
    // survives that propagation.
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
    // Driven through the ProgressReporter interface, the way a run uses the window.
    xkt::ProgressReporter& reporter = form;
    reporter.SetMaximum(8);
    QCOMPARE(form.DSProgress1->Max(), 8);
    reporter.Show();
    QVERIFY(form.isVisible());

    // During a run no events are processed: each visible step is painted by SetPosition.
    const int before = form.DSProgress1->paintCount();
    // A run never returns to the event loop between steps, so each SetPosition must repaint the
    // bar itself. The counter rises by exactly one per call.
    reporter.SetPosition(3);
    QCOMPARE(form.DSProgress1->Position(), 3);
    // 3 of 8 is 37.5%, shown as 38, so the percentage is rounded to nearest; truncation would give
    // 37.
    QCOMPARE(form.DSProgress1->Percent(), 38);
    QCOMPARE(form.DSProgress1->paintCount(), before + 1);
    reporter.SetPosition(8);
    QCOMPARE(form.DSProgress1->Percent(), 100);
    // At the maximum the fill is 256 pixels of the 257-pixel-wide bar.
    QCOMPARE(form.DSProgress1->BarWidth(), 256);
    QCOMPARE(form.DSProgress1->paintCount(), before + 2);

    reporter.Close();
    QVERIFY(!form.isVisible());
}

void ProgressWindowTest::showReturnsOnceOnScreen()
{
    TForm3 form;
    // No wait follows: Show itself must return only once the window has a native handle and is
    // exposed.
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
    // Parented to a shown main window, the form is still not modal. The main window stays enabled,
    // no modal widget is active, and the form gets activation; activation arrives asynchronously,
    // hence QTRY.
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
    // Centre of the screen less half the frame, clamped at the screen origin when the frame is
    // larger. Example: on a 1920×1080 screen a 300×70 frame lands at (810, 505).
    const QPoint centred(screen.x() + std::max(0, (screen.width() - frame.width()) / 2),
                         screen.y() + std::max(0, (screen.height() - frame.height()) / 2));
    QCOMPARE(frame.topLeft(), centred);

    // An arbitrary offset from the centre. The move reaches the window system asynchronously, so
    // the position is polled until it takes effect.
    const QPoint moved = centred + QPoint(-37, 23);
    form.move(moved);
    QTRY_COMPARE(form.pos(), moved);
    form.Close();
    form.Show();
    // Closing and showing again keeps the moved place: centring happens at the first showing only.
    QCOMPARE(form.pos(), moved);
}

void ProgressWindowTest::closeHidesAndIgnoresHidden()
{
    TForm3 form;
    // Close on a never-shown form leaves it hidden, and so does a second Close after the first.
    form.Close();
    QVERIFY(!form.isVisible());
    form.Show();
    form.Close();
    QVERIFY(!form.isVisible());
    form.Close();
    QVERIFY(!form.isVisible());
    // Nothing is reset: the next run starts from what the last one left.
    form.SetPosition(50);
    // A position set while hidden is what the next showing displays; Show resets nothing.
    form.Show();
    QCOMPARE(form.DSProgress1->Position(), 50);
}

void ProgressWindowTest::emptyInputShowsAndCloses()
{
    TForm3 form;
    // A maximum of 0 models an input with no lines. With position 0 the bar must report 0% and
    // draw no fill.
    form.SetMaximum(0);
    form.Show();
    QCOMPARE(form.DSProgress1->Percent(), 0);
    QCOMPARE(form.DSProgress1->BarWidth(), 0);
    form.Close();
    QVERIFY(!form.isVisible());
}

void ProgressWindowTest::percentageIsLegibleOverWhatLiesUnderIt_data()
{
    QTest::addColumn<bool>("dark");
    QTest::addColumn<int>("position");
    QTest::addColumn<bool>("partlyOverBackground");  // else all of it lies over the bar
    for (const bool dark : {false, true}) {
        for (const int position : {0, 20, 50, 57, 100}) {
            const QString name = QStringLiteral("%1 palette, %2%").arg(dark ? "dark" : "default").arg(position);
            // The expected column: at 50% or less, part of the percentage text lies over the
            // unfilled background; from 57% on, all of it lies over the fill.
            QTest::newRow(qPrintable(name)) << dark << position << (position <= 50);
        }
    }
}

// Every pixel of every glyph contrasts at least 4.5:1 with the pixel under it; over the bar
// the text keeps its own colour, white.
void ProgressWindowTest::percentageIsLegibleOverWhatLiesUnderIt()
{
    QFETCH(bool, dark);
    QFETCH(int, position);
    TForm3 form;
    if (dark) {
        QPalette palette = DarkPalette();
        // The dark scheme's button face, resolved within that scheme, becomes the window colour
        // and so the bar's background.
        palette.setColor(QPalette::Window, xkt::ResolveColor(xkt::clBtnFace, palette));
        form.setPalette(palette);
    }
    TDSProgress& bar = *form.DSProgress1;
    QFont font = bar.font();
    // Blended edge pixels would take mixed colours, which both the ratio check and the
    // white-over-bar check below would reject.
    font.setStyleStrategy(QFont::NoAntialias);  // every glyph pixel in the text's colour
    bar.setFont(font);
    bar.setMax(100);
    bar.setPosition(position);
    // Rendered twice: once as shown, once with a transparent text colour. The second image is what
    // lies under the text, and any pixel that differs between the two belongs to a glyph.
    const QImage shown = bar.RenderBitmap();
    QPalette invisible = bar.palette();
    const QColor white = invisible.color(QPalette::WindowText);
    QCOMPARE(white, QColor(Qt::white));
    invisible.setColor(QPalette::WindowText, Qt::transparent);
    bar.setPalette(invisible);
    const QImage under = bar.RenderBitmap();

    int glyphPixels = 0, overBar = 0, overBackground = 0;
    for (int y = 0; y < shown.height(); ++y) {
        for (int x = 0; x < shown.width(); ++x) {
            const QRgb text = shown.pixel(x, y), below = under.pixel(x, y);
            // Identical pixels lie outside every glyph.
            if (text == below)
                continue;
            ++glyphPixels;
            const double contrast = ContrastRatio(text, below);
            QVERIFY2(contrast >= 4.5, qPrintable(QStringLiteral("%1:1 at (%2, %3)").arg(contrast).arg(x).arg(y)));
            // A glyph pixel over the blue fill must keep the white text colour unchanged. Over the
            // background its colour may differ, as long as the ratio holds.
            if (below == xkt::ResolveColor(xkt::clBlue, bar.palette()).rgb()) {
                ++overBar;
                QCOMPARE(QColor(text), white);
            } else if (below == bar.Color().rgb()) {
                ++overBackground;
            }
        }
    }
    // Over 100 glyph pixels guards against text that never rendered, which would pass every other
    // check vacuously.
    QVERIFY(glyphPixels > 100);
    // At 0% there is no fill, so no glyph pixel may lie over the bar; at any higher position some
    // must.
    QCOMPARE(overBar > 0, position > 0);
    QTEST(overBackground > 0, "partlyOverBackground");
}

void ProgressWindowTest::legibleTextColourRule()
{
    // Each case holds the colour asked for, the colour under it, and the colour expected back.
    struct Case {
        QRgb text, under, expected;
    };
    const QRgb white = qRgb(255, 255, 255), black = qRgb(0, 0, 0);
    const Case cases[] = {
        {white, qRgb(0, 0, 255), white},        // white on blue: 8.6:1, kept
        {white, qRgb(0xEF, 0xEF, 0xEF), black},  // white on a light face: black instead
        {white, qRgb(0x35, 0x35, 0x35), white},  // on a dark face: kept
        {white, qRgb(0x80, 0x80, 0x80), black},  // mid grey: 3.9:1 white, 5.3:1 black
        {qRgb(0xFF, 0, 0xFF), qRgb(0x20, 0x40, 0x60), white},
        {black, qRgb(0x20, 0x20, 0x20), white},
    };
    for (const Case& c : cases) {
        // The expected colours fit one pattern: the requested colour is kept when it reaches 4.5:1
        // against what lies under it, otherwise black or white is taken, whichever contrasts more.
        // Example: on mid grey, black wins at 5.3:1.
        const QRgb got = LegibleTextColor(c.text, c.under);
        QCOMPARE(QColor(got), QColor(c.expected));
        QVERIFY(ContrastRatio(got, c.under) >= 4.5);
    }
    // The two ends of the scale: 21 for white on black, 1 for a colour on itself. QCOMPARE
    // compares doubles fuzzily, so rounding in the luminance sums does not fail these.
    QCOMPARE(ContrastRatio(white, black), 21.0);
    QCOMPARE(ContrastRatio(white, white), 1.0);
}

// QTEST_MAIN creates the QApplication the widgets need. The moc include compiles the meta-object
// of a Q_OBJECT class declared in this .cpp.
QTEST_MAIN(ProgressWindowTest)
#include "ProgressWindowTest.moc"
