// TDSProgress: derived values, when it repaints, and the picture it draws.
#include <QCoreApplication>
#include <QFontMetrics>
#include <QImage>
#include <QPixmap>
#include <QtTest>
#include <cmath>
#include <cstdint>
#include <limits>
#include <memory>

#include "TColor.h"
#include "dsprogrs.h"

using xkt::TColor;

namespace {

// The largest 32-bit value: the "far beyond max" row uses it both as the position and as the
// expected result, because 2147483647 × 100 and × 256 overflow and the expected values saturate
// there.
constexpr int32_t kInt32Max = std::numeric_limits<int32_t>::max();

// Distinct colours for every role the bar draws with, so that each pixel tells its origin.
struct Colors {
    QColor window{0x20, 0x40, 0x60};
    QColor dark{0x11, 0x11, 0x11};
    QColor light{0xEE, 0xDD, 0xCC};
    QColor button{0x70, 0x80, 0x90};
    // Magenta text matches no other role, so any magenta-tinted pixel can only be text ink and
    // TextPixels finds it.
    QColor text{0xFF, 0x00, 0xFF};
    QColor bar{0x00, 0xC0, 0x00};
};

// The single instance read by both ApplyTestLook and ExpectedPixel, so the colours painted and the
// colours expected cannot drift apart.
const Colors kColors;

// Gives a bar the known palette, a fixed 11-pixel bold font and the bar colour, so text metrics
// and pixel colours are predictable across machines.
void ApplyTestLook(TDSProgress& bar)
{
    QPalette palette = bar.palette();
    palette.setColor(QPalette::Window, kColors.window);
    palette.setColor(QPalette::Dark, kColors.dark);
    palette.setColor(QPalette::Light, kColors.light);
    palette.setColor(QPalette::Button, kColors.button);
    palette.setColor(QPalette::WindowText, kColors.text);
    bar.setPalette(palette);
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(11);
    font.setBold(true);
    bar.setFont(font);
    const QColor& c = kColors.bar;
    // TColor packs red in the low byte, green shifted by 8 and blue by 16; `<<` binds tighter than
    // `|`, so (0x00, 0xC0, 0x00) becomes 0x00C000.
    bar.setProgressColor(TColor(c.red()) | TColor(c.green()) << 8 | TColor(c.blue()) << 16);
}

// What the pixel (x, y) of a w x h bar filled `barWidth` columns wide is, text aside.
QColor ExpectedPixel(int x, int y, int w, int h, int barWidth)
{
    // The checks run in order, so corners go to the first match: (0, h-1) is dark, not light,
    // while (w-1, 0) is light because the top row stops at w-2. For 257×17 and barWidth 128, (50,
    // 8) is bar, (200, 8) is window, (255, 15) is button and (256, 0) is light.
    if (x == 0 || (y == 0 && x <= w - 2))
        return kColors.dark;
    if (x == w - 1 || y == h - 1)
        return kColors.light;
    if ((y == h - 2 && x >= 1 && x <= w - 3) || (x == w - 2 && y >= 2 && y <= h - 2))
        return kColors.button;
    // A barWidth of zero or below matches no column, so a negative position shows only background.
    // Column 0 is already dark, so a bar one column wide is hidden under the frame.
    if (x < barWidth && y <= h - 3)
        return kColors.bar;
    return kColors.window;
}

// The pixels of `image` that differ from the bar without text.
QVector<QPoint> TextPixels(const QImage& image, int barWidth)
{
    // Pixels are collected row by row, left to right, so first() is the topmost, then leftmost,
    // differing pixel.
    QVector<QPoint> differing;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (image.pixelColor(x, y) != ExpectedPixel(x, y, image.width(), image.height(), barWidth))
                differing.append(QPoint(x, y));
        }
    }
    return differing;
}

// A top-level bar on screen with no paint pending, so that paintCount() moves only for
// what a test does.
std::unique_ptr<TDSProgress> ShownBar()
{
    // Width 257 makes the bar's scale width() - 1 equal 256, which the expected widths in the
    // paint tests rely on.
    auto bar = std::make_unique<TDSProgress>();
    bar->resize(257, 17);
    bar->show();
    if (!QTest::qWaitForWindowExposed(bar.get()))
        return nullptr;
    // Several rounds of posting and processing let the first paint, and anything it posts in turn,
    // run before a test takes its paintCount() baseline.
    for (int round = 0; round < 3; ++round) {
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
    }
    return bar;
}

}  // namespace

// Each private slot is a test; a slot ending in _data supplies the rows that the slot of the same
// name reads with QFETCH and QTEST.
class ProgressBarTest : public QObject {
    Q_OBJECT

private slots:
    void startsWithItsDefaults();
    void recalculate_data();
    void recalculate();
    void reportsOnlyARealChange();
    void widthAloneDoesNotRecalculate();
    void derivesTheReferenceAtEveryPosition();
    void displayText_data();
    void displayText();
    void positionChangeRepaintsAtOnce();
    void unchangedDerivedValuesDoNotRepaint();
    void colourAndCaptionRepaintAtOnce();
    void maxOnlyMarksForRepainting();
    void newMaxAtPositionZeroMarksNothing();
    void longRunPaintsBoundedTimes();
    void drawsBackgroundBarAndFrame_data();
    void drawsBackgroundBarAndFrame();
    void drawsEveryPixelOfBackgroundBarAndFrame_data();
    void drawsEveryPixelOfBackgroundBarAndFrame();
    void placesTextCellAtThreeOne();
    void cutsLongTextAtRightEdge();
    void windowShowsTheRenderedBitmap();
    void colourFollowsParent();
    void fontFollowsParent();
};

void ProgressBarTest::startsWithItsDefaults()
{
    TDSProgress bar;
    QCOMPARE(bar.size(), QSize(150, 17));
    QCOMPARE(bar.Max(), 100);
    QCOMPARE(bar.Position(), 0);
    QCOMPARE(bar.Percent(), 0);
    QCOMPARE(bar.BarWidth(), 0);
    QCOMPARE(bar.ProgressColor(), xkt::clWhite);
    QVERIFY(bar.Caption().isEmpty());
    // The test expects a fresh bar to report no change from Recalculate().
    QVERIFY(!bar.Recalculate());
}

void ProgressBarTest::recalculate_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");
    QTest::addColumn<int>("percent");
    QTest::addColumn<int>("barWidth");

    // Halves go to the even neighbour.
    QTest::newRow("1 of 8") << 257 << 8 << 1 << 12 << 32;
    QTest::newRow("3 of 8") << 257 << 8 << 3 << 38 << 96;
    QTest::newRow("5 of 8") << 257 << 8 << 5 << 62 << 160;
    QTest::newRow("7 of 8") << 257 << 8 << 7 << 88 << 224;
    // 1 / 512 × 256 = 0.5 rounds to 0, while 3 / 512 × 256 = 1.5 rounds up to the even 2.
    QTest::newRow("bar 0.5 to 0") << 257 << 512 << 1 << 0 << 0;
    QTest::newRow("bar 1.5 to 2") << 257 << 512 << 3 << 1 << 2;
    // 5 / 200 × 100 = 2.5 goes to 2, and 5 / 200 × 256 = 6.4 gives 6.
    QTest::newRow("percent 2.5 to 2") << 257 << 200 << 5 << 2 << 6;
    // Only the 80-bit extended quotient gives these: in double precision 23/40*100 lies
    // below 57.5 and 59/200*100 is 29.5.
    QTest::newRow("extended 57.5") << 257 << 40 << 23 << 58 << 147;
    QTest::newRow("extended 29.4999") << 257 << 200 << 59 << 29 << 76;
    QTest::newRow("full") << 257 << 100 << 100 << 100 << 256;
    QTest::newRow("empty") << 257 << 100 << 0 << 0 << 0;
    // Neither value is clamped to the bar: 150 / 100 × 256 = 384.
    QTest::newRow("beyond max, unclamped") << 257 << 100 << 150 << 150 << 384;
    QTest::newRow("negative position") << 257 << 100 << -50 << -50 << -128;
    // A zero max yields 0 for both values rather than dividing.
    QTest::newRow("max 0") << 257 << 0 << 5 << 0 << 0;
    QTest::newRow("far beyond max held in 32 bits") << 257 << 1 << kInt32Max << kInt32Max << kInt32Max;
    // With width 150 the scale is 149: 1 / 3 × 149 ≈ 49.67 → 50, and 33.33 → 33.
    QTest::newRow("other width") << 150 << 3 << 1 << 33 << 50;
}

void ProgressBarTest::recalculate()
{
    QFETCH(int, width);
    QFETCH(int, max);
    QFETCH(int, position);
    TDSProgress bar;
    // The width is set first because it counts only when a position is assigned, as
    // widthAloneDoesNotRecalculate shows.
    bar.resize(width, 17);
    bar.setMax(max);
    bar.setPosition(position);
    QCOMPARE(bar.Max(), max);
    QCOMPARE(bar.Position(), position);
    QTEST(bar.Percent(), "percent");
    QTEST(bar.BarWidth(), "barWidth");
}

void ProgressBarTest::reportsOnlyARealChange()
{
    TDSProgress bar;
    bar.resize(257, 17);
    bar.setMax(512);
    // With max 512, position 2 yields barWidth 1, a real change. The test then expects
    // Recalculate() to return false, because setPosition has already taken that change in.
    bar.setPosition(1);  // 0 % and 0 pixels, as before
    QCOMPARE(bar.Position(), 1);
    QVERIFY(!bar.Recalculate());
    bar.setPosition(2);
    QCOMPARE(bar.BarWidth(), 1);
    QCOMPARE(bar.Percent(), 0);
    QVERIFY(!bar.Recalculate());
}

void ProgressBarTest::widthAloneDoesNotRecalculate()
{
    TDSProgress bar;
    bar.resize(257, 17);
    bar.setPosition(50);
    QCOMPARE(bar.BarWidth(), 128);
    // Resizing to 101 leaves BarWidth at 128; only the next new position uses the new scale: 51 /
    // 100 × 100 = 51.
    bar.resize(101, 17);
    QCOMPARE(bar.BarWidth(), 128);
    bar.setPosition(51);
    QCOMPARE(bar.BarWidth(), 51);
}

// Percent and BarWidth as derived in full at every assignment, with the rounding the bar
// has always had; the bar itself computes them only where they change.
int32_t ReferenceShare(int32_t position, int32_t max, int32_t scale)
{
    if (max == 0)
        return 0;
    // The quotient is formed in long double before scaling. nearbyint rounds in the current mode,
    // which by default sends halves to the even neighbour.
    const long double rounded = std::nearbyint(static_cast<long double>(position) / max * static_cast<long double>(scale));
    // The result is clamped before the cast, since converting an out-of-range floating value to
    // int32_t is undefined. For example, kInt32Max of max 1 at scale 100 is about 2.1e11 and
    // returns kInt32Max.
    if (rounded <= static_cast<long double>(std::numeric_limits<int32_t>::min()))
        return std::numeric_limits<int32_t>::min();
    if (rounded >= static_cast<long double>(kInt32Max))
        return kInt32Max;
    return static_cast<int32_t>(rounded);
}

void ProgressBarTest::derivesTheReferenceAtEveryPosition()
{
    // Widths 1 and 0 give scales 0 and -1, so BarWidth is also checked as constant zero and as
    // negative.
    for (int width : {257, 150, 1, 0}) {
        for (int32_t max : {1, 7, 8, 40, 200, 512, 1000, 3001}) {
            TDSProgress bar;
            bar.resize(width, 17);
            bar.setMax(max);
            // The model starts from whatever the bar holds after setMax and then, like the bar,
            // replaces both values together, and only on a new position that changes at least one
            // of them.
            int32_t percent = bar.Percent(), barWidth = bar.BarWidth();
            const auto assign = [&](int32_t position) {
                const bool newPosition = position != bar.Position();
                bar.setPosition(position);
                // A width changed behind the bar's back counts from the next new position on.
                const bool changes = newPosition && (percent != ReferenceShare(position, max, 100) ||
                                                     barWidth != ReferenceShare(position, max, bar.width() - 1));
                if (changes) {
                    percent = ReferenceShare(position, max, 100);
                    barWidth = ReferenceShare(position, max, bar.width() - 1);
                }
                return bar.Percent() == percent && bar.BarWidth() == barWidth;
            };
            // Going to max + 2 covers positions past the maximum.
            for (int32_t position = 1; position <= max + 2; ++position)
                QVERIFY2(assign(position), qPrintable(QStringLiteral("%1 of %2, width %3").arg(position).arg(max).arg(width)));
            // The downward loop starts by reassigning max + 2, the position already stored. That
            // step is not new, so the bar must keep the BarWidth derived from the old width.
            bar.resize(width + 40, 17);
            for (int32_t position = max + 2; position >= -2; --position)
                QVERIFY2(assign(position), qPrintable(QStringLiteral("back to %1 of %2, width %3").arg(position).arg(max).arg(width)));
        }
    }
}

void ProgressBarTest::displayText_data()
{
    QTest::addColumn<QString>("caption");
    QTest::addColumn<int>("position");
    QTest::addColumn<QString>("text");

    // With a caption, the rows expect the number right-aligned in five characters after it.
    // Without one, the number stands alone, as in "57%" and "150%".
    QTest::newRow("window caption") << QStringLiteral("Analyzováno - ") << 57 << QStringLiteral("Analyzováno -    57%");
    QTest::newRow("empty caption") << QString() << 57 << QStringLiteral("57%");
    QTest::newRow("negative") << QStringLiteral("a") << -5 << QStringLiteral("a   -5%");
    QTest::newRow("beyond max") << QString() << 150 << QStringLiteral("150%");
}

void ProgressBarTest::displayText()
{
    QFETCH(QString, caption);
    QFETCH(int, position);
    TDSProgress bar;
    bar.setCaption(caption);
    bar.setPosition(position);
    QTEST(bar.DisplayText(), "text");
}

void ProgressBarTest::positionChangeRepaintsAtOnce()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    const int before = bar->paintCount();
    // setPosition paints synchronously: paintCount() rises before any event is processed. Here 50
    // / 100 × 256 = 128 pixels.
    bar->setPosition(50);
    QCOMPARE(bar->paintCount(), before + 1);
    bar->setPosition(51);
    QCOMPARE(bar->paintCount(), before + 2);
}

void ProgressBarTest::unchangedDerivedValuesDoNotRepaint()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    bar->setMax(512);
    QCoreApplication::processEvents();
    const int before = bar->paintCount();
    bar->setPosition(1);  // 0 % and 0 pixels: nothing visible changes
    // With max 512 and width 257, positions 0 and 1 both give 0 % and 0 pixels.
    bar->setPosition(0);  // a new value again, and again 0 % and 0 pixels
    bar->setPosition(0);  // assigning the stored value
    QCOMPARE(bar->paintCount(), before);
}

void ProgressBarTest::colourAndCaptionRepaintAtOnce()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    int expected = bar->paintCount();
    bar->setProgressColor(xkt::clBlue);
    QCOMPARE(bar->paintCount(), ++expected);
    bar->setProgressColor(xkt::clBlue);
    QCOMPARE(bar->paintCount(), expected);
    bar->setCaption(QStringLiteral("abc"));
    QCOMPARE(bar->paintCount(), ++expected);
    bar->setCaption(QStringLiteral("abc"));
    QCOMPARE(bar->paintCount(), expected);
    // Each caption that actually differs paints at once; an equal one, compared case-sensitively,
    // does not.
    bar->setCaption(QStringLiteral("ABC"));  // compared case-sensitively
    QCOMPARE(bar->paintCount(), ++expected);
    QCOMPARE(bar->Caption(), QStringLiteral("ABC"));
}

void ProgressBarTest::maxOnlyMarksForRepainting()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    bar->setPosition(50);
    const int before = bar->paintCount();
    // The new max updates Percent at once (50 / 200 = 25), but the paint is deferred. QTRY_VERIFY
    // spins the event loop until the paint arrives.
    bar->setMax(200);
    QCOMPARE(bar->Percent(), 25);
    QCOMPARE(bar->paintCount(), before);
    QTRY_VERIFY(bar->paintCount() > before);
}

void ProgressBarTest::newMaxAtPositionZeroMarksNothing()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    const int before = bar->paintCount();
    // At position 0 every max gives 0 % and 0 pixels, so nothing is marked, and flushing events
    // shows that no paint arrives.
    bar->setMax(5000);
    QCoreApplication::sendPostedEvents();
    QCoreApplication::processEvents();
    QCOMPARE(bar->paintCount(), before);
}

void ProgressBarTest::longRunPaintsBoundedTimes()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    constexpr int32_t kLines = 100000;
    // The run climbs one position at a time through 100000 steps.
    bar->setMax(kLines);
    QCoreApplication::processEvents();
    const int before = bar->paintCount();
    for (int32_t line = 1; line <= kLines; ++line)
        bar->setPosition(line);
    const int paints = bar->paintCount() - before;
    // Every one of the 256 bar widths shows; at most each percentage and each width once.
    QVERIFY2(paints >= 256, qPrintable(QString::number(paints)));
    QVERIFY2(paints <= 101 + 256, qPrintable(QString::number(paints)));
    QCOMPARE(bar->Percent(), 100);
    QCOMPARE(bar->BarWidth(), 256);
}

void ProgressBarTest::drawsBackgroundBarAndFrame_data()
{
    QTest::addColumn<QSize>("size");
    QTest::addColumn<int>("max");
    QTest::addColumn<int>("position");

    QTest::newRow("empty") << QSize(257, 17) << 100 << 0;
    QTest::newRow("part") << QSize(257, 17) << 100 << 57;
    QTest::newRow("full") << QSize(257, 17) << 100 << 100;
    // 300 / 100 × 256 = 768, so the bar covers every interior column. Below zero, -20 gives -51
    // and no bar at all.
    QTest::newRow("beyond max") << QSize(257, 17) << 100 << 300;
    QTest::newRow("below zero") << QSize(257, 17) << 100 << -20;
    // 2 / 3 × 39 = 26 pixels in a bar only six rows high.
    QTest::newRow("small") << QSize(40, 6) << 3 << 2;
}

void ProgressBarTest::drawsBackgroundBarAndFrame()
{
    QFETCH(QSize, size);
    QFETCH(int, max);
    QFETCH(int, position);
    TDSProgress bar;
    ApplyTestLook(bar);
    bar.resize(size);
    bar.setMax(max);
    bar.setPosition(position);

    // RenderBitmap draws a widget that was never shown into an image of the widget's size.
    const QImage image = bar.RenderBitmap();
    QCOMPARE(image.size(), size);
    // Whatever the text covers lies right of column 2 and below row 0; everything else is
    // background, bar and frame exactly.
    const QVector<QPoint> text = TextPixels(image, bar.BarWidth());
    // The caption is empty, so the text is just the percentage, such as "0%", and must still leave
    // ink.
    QVERIFY(!text.isEmpty());
    for (const QPoint& p : text) {
        if (p.x() < 3 || p.y() < 1)
            QFAIL(qPrintable(QStringLiteral("unexpected colour at (%1, %2)").arg(p.x()).arg(p.y())));
    }
    // Only the 17-pixel rows check this; in the 6-pixel-high case the text may run into the frame
    // rows.
    if (size.height() == 17) {  // text this size ends above the frame's bottom lines
        for (const QPoint& p : text)
            QVERIFY(p.y() <= 14);
    }
}

void ProgressBarTest::drawsEveryPixelOfBackgroundBarAndFrame_data()
{
    drawsBackgroundBarAndFrame_data();
    // 1 / 256 × 256 = 1 fills only column 0, which the dark frame covers. Position 255 ends the
    // bar at column 254, next to the button-coloured column 255.
    QTest::newRow("one column filled") << QSize(257, 17) << 256 << 1;
    QTest::newRow("one column short") << QSize(257, 17) << 256 << 255;
    // At 3×3 every pixel except the centre (1, 1) is frame, and barWidth 1 again lies under the
    // dark column.
    QTest::newRow("tiny") << QSize(3, 3) << 2 << 1;
}

// With invisible text every pixel is background, bar or frame, inside the text's area too.
void ProgressBarTest::drawsEveryPixelOfBackgroundBarAndFrame()
{
    QFETCH(QSize, size);
    QFETCH(int, max);
    QFETCH(int, position);
    TDSProgress bar;
    ApplyTestLook(bar);
    QPalette palette = bar.palette();
    // Transparent text draws nothing visible, while the long caption still runs through the text
    // drawing across the whole image.
    palette.setColor(QPalette::WindowText, Qt::transparent);
    bar.setPalette(palette);
    bar.setCaption(QStringLiteral("Analyzováno - "));
    bar.resize(size);
    bar.setMax(max);
    bar.setPosition(position);

    const QImage image = bar.RenderBitmap();
    QCOMPARE(image.size(), size);
    const QVector<QPoint> wrong = TextPixels(image, bar.BarWidth());
    if (!wrong.isEmpty())
        QFAIL(qPrintable(QStringLiteral("unexpected colour at (%1, %2)").arg(wrong.first().x()).arg(wrong.first().y())));
}

void ProgressBarTest::placesTextCellAtThreeOne()
{
    TDSProgress bar;
    ApplyTestLook(bar);
    bar.resize(257, 17);
    bar.setPosition(57);
    QCOMPARE(bar.DisplayText(), QStringLiteral("57%"));

    const QVector<QPoint> text = TextPixels(bar.RenderBitmap(), bar.BarWidth());
    QVERIFY(!text.isEmpty());
    // Starting one past the image's extent and at -1 lets the min and max below take any ink
    // pixel.
    int left = 257, top = 17, right = -1;
    for (const QPoint& p : text) {
        left = std::min(left, p.x());
        top = std::min(top, p.y());
        right = std::max(right, p.x());
    }
    // The ink of "57%" starts at its bearing from the cell's top-left corner (3, 1).
    const QFontMetrics metrics(bar.font());
    const QRect ink = metrics.tightBoundingRect(QStringLiteral("57%"));
    const int expectedLeft = 3 + ink.left();
    // tightBoundingRect is relative to the baseline, which lies at the cell's top plus the ascent;
    // its top is therefore negative.
    const int expectedTop = 1 + metrics.ascent() + ink.top();
    QCOMPARE(left, expectedLeft);
    QCOMPARE(top, expectedTop);
    // Up to two columns of ink past the text's advance are tolerated.
    QVERIFY(right < 3 + metrics.horizontalAdvance(QStringLiteral("57%")) + 2);
}

void ProgressBarTest::cutsLongTextAtRightEdge()
{
    TDSProgress bar;
    ApplyTestLook(bar);
    bar.resize(60, 17);
    // Thirty W's are far wider than 60 pixels.
    bar.setCaption(QStringLiteral("WWWWWWWWWWWWWWWWWWWWWWWWWWWWWW"));
    const QImage image = bar.RenderBitmap();
    QCOMPARE(image.size(), QSize(60, 17));
    const QVector<QPoint> text = TextPixels(image, bar.BarWidth());
    bool reachesEdge = false;
    for (const QPoint& p : text)
        reachesEdge = reachesEdge || p.x() >= 56;
    QVERIFY(reachesEdge);
}

void ProgressBarTest::windowShowsTheRenderedBitmap()
{
    auto bar = ShownBar();
    QVERIFY(bar);
    ApplyTestLook(*bar);
    bar->setCaption(QStringLiteral("Analyzováno - "));
    bar->setPosition(42);
    // Both images are converted to RGB32 so the comparison ignores format and alpha differences
    // and shows that painting on screen draws the same picture as RenderBitmap.
    const QImage shown = bar->grab().toImage().convertToFormat(QImage::Format_RGB32);
    QCOMPARE(shown, bar->RenderBitmap().convertToFormat(QImage::Format_RGB32));
}

void ProgressBarTest::colourFollowsParent()
{
    QWidget parent;
    QPalette palette = parent.palette();
    palette.setColor(QPalette::Window, QColor(0x12, 0x34, 0x56));
    parent.setPalette(palette);
    // The parent owns the bar and deletes it with itself.
    auto* bar = new TDSProgress(&parent);
    QCOMPARE(bar->Color(), QColor(0x12, 0x34, 0x56));
    bar->resize(100, 17);
    // Column 90 of a 100-wide bar at position 0 lies inside the frame, past the short "0%" text,
    // so it shows the inherited background.
    QCOMPARE(bar->RenderBitmap().pixelColor(90, 8), QColor(0x12, 0x34, 0x56));
}

void ProgressBarTest::fontFollowsParent()
{
    QWidget parent;
    QFont font(QStringLiteral("Sans Serif"));
    font.setPixelSize(13);
    font.setItalic(true);
    parent.setFont(font);
    auto* bar = new TDSProgress(&parent);
    QCOMPARE(bar->font().pixelSize(), 13);
    QVERIFY(bar->font().italic());
    font.setPixelSize(9);
    // The bar sets no font of its own, so it follows the parent's later changes too, such as the
    // change to 9 pixels.
    parent.setFont(font);
    QCOMPARE(bar->font().pixelSize(), 9);
}

// QTEST_MAIN creates the application object and runs every test slot. The moc include is needed
// because the Q_OBJECT class is declared in this .cpp file.
QTEST_MAIN(ProgressBarTest)
#include "ProgressBarTest.moc"
