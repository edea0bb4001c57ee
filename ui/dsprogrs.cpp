#include "dsprogrs.h"

#include <QFontMetrics>
#include <QImage>
#include <QPainter>
#include <QPalette>
#include <QRegion>
#include <algorithm>
#include <cmath>
#include <map>

#include "ProgressShare.h"

namespace {

// One pixel wide segment of an axis-parallel path: colours `from`, leaves `to` out.
void DrawSegment(QPainter& painter, QPoint from, QPoint to, const QColor& color)
{
    if (from == to)
        return;
    QPoint last = to;
    if (from.y() == to.y())
        last.rx() += to.x() > from.x() ? -1 : 1;
    else
        last.ry() += to.y() > from.y() ? -1 : 1;
    // QRect::normalized() would treat a reversed rectangle as half-open: order the corners here.
    const QPoint topLeft(std::min(from.x(), last.x()), std::min(from.y(), last.y()));
    const QPoint bottomRight(std::max(from.x(), last.x()), std::max(from.y(), last.y()));
    painter.fillRect(QRect(topLeft, bottomRight), color);
}

// Two segments: from `start` through `corner` to `end`.
void DrawPath(QPainter& painter, QPoint start, QPoint corner, QPoint end, const QColor& color)
{
    DrawSegment(painter, start, corner, color);
    DrawSegment(painter, corner, end, color);
}

// Columns x0..x1 and rows y0..y1, inclusive; nothing when either range is empty.
void FillBlock(QPainter& painter, int x0, int x1, int y0, int y1, const QColor& color)
{
    if (x1 >= x0 && y1 >= y0)
        painter.fillRect(QRect(QPoint(x0, y0), QPoint(x1, y1)), color);
}

// The relative luminance of an sRGB colour (WCAG 2): 0 for black, 1 for white.
double Luminance(QRgb rgb)
{
    auto linear = [](int channel) {
        const double c = channel / 255.0;
        return c <= 0.04045 ? c / 12.92 : std::pow((c + 0.055) / 1.055, 2.4);
    };
    return 0.2126 * linear(qRed(rgb)) + 0.7152 * linear(qGreen(rgb)) + 0.0722 * linear(qBlue(rgb));
}

}  // namespace

double ContrastRatio(QRgb a, QRgb b)
{
    const double la = Luminance(a), lb = Luminance(b);
    return (std::max(la, lb) + 0.05) / (std::min(la, lb) + 0.05);
}

QRgb LegibleTextColor(QRgb text, QRgb under)
{
    if (ContrastRatio(text, under) >= kMinimumTextContrast)
        return text;
    const QRgb black = qRgb(0, 0, 0), white = qRgb(255, 255, 255);
    return ContrastRatio(black, under) >= ContrastRatio(white, under) ? black : white;
}

namespace {

// Where each text colour goes over `picture` (whose pixels are `ratio` to a logical one):
// every logical pixel gets LegibleTextColor of the font's colour against what lies there.
std::map<QRgb, QRegion> TextColorRegions(const QImage& picture, qreal ratio, QRgb text, QSize size)
{
    std::map<QRgb, QRegion> regions;
    // The picture has a few colours in long runs: the choice for the last pixel is kept,
    // so that the contrast (powers of every channel) is worked out once per run.
    QRgb lastPixel = 0, lastChoice = 0;
    bool haveLast = false;
    const auto choose = [&](QRgb pixel) {
        if (!haveLast || pixel != lastPixel) {
            lastChoice = LegibleTextColor(text, pixel);
            lastPixel = pixel;
            haveLast = true;
        }
        return lastChoice;
    };
    for (int y = 0; y < size.height(); ++y) {
        const int py = std::min(picture.height() - 1, int(y * ratio));
        int runStart = 0;
        QRgb runColor = 0;
        for (int x = 0; x <= size.width(); ++x) {
            QRgb color = 0;
            if (x < size.width()) {
                const int px = std::min(picture.width() - 1, int(x * ratio));
                color = choose(picture.pixel(px, py));
            }
            if (x == size.width() || (x > runStart && color != runColor)) {
                regions[runColor] += QRect(runStart, y, x - runStart, 1);
                runStart = x;
            }
            runColor = color;
        }
    }
    return regions;
}

}  // namespace

TDSProgress::TDSProgress(QWidget* parent) : QWidget(parent)
{
    // Every pixel is ours: Qt need not clear the background before a paint.
    setAttribute(Qt::WA_OpaquePaintEvent);
    resize(150, 17);
    Recalculate();
}

QColor TDSProgress::Color() const
{
    return palette().color(QPalette::Active, QPalette::Window);
}

void TDSProgress::setMax(int32_t value)
{
    if (value == max_)
        return;
    max_ = value;
    if (Recalculate())
        update();
}

void TDSProgress::setPosition(int32_t value)
{
    if (value == position_)
        return;
    position_ = value;
    if (Recalculate())
        Paint();
}

void TDSProgress::setProgressColor(xkt::TColor value)
{
    if (value == progressColor_)
        return;
    progressColor_ = value;
    Paint();
}

void TDSProgress::setCaption(const QString& value)
{
    if (value == caption_)
        return;
    caption_ = value;
    Paint();
}

bool TDSProgress::Recalculate()
{
    // A run assigns every line's number; the derived values change only a few hundred
    // times, and between those places one comparison tells that nothing changes.
    const int32_t barScale = width() - 1;
    if (max_ != shares_.maximum() || barScale != shares_.barScale())
        shares_.Reset(max_, barScale);
    else if (shares_.Holds(position_))
        return false;  // the values computed last, which are the ones stored
    const xkt::ProgressShares::Values derived = shares_.Compute(position_);
    if (derived.percent == percent_ && derived.bar == barWidth_)
        return false;
    percent_ = derived.percent;
    barWidth_ = derived.bar;
    return true;
}

void TDSProgress::Paint()
{
    repaint();
}

QString TDSProgress::DisplayText() const
{
    const QString percent = QString::number(percent_) + QLatin1Char('%');
    if (caption_.isEmpty())
        return percent;
    return caption_ + QLatin1String("   ") + percent;
}

QImage TDSProgress::RenderBitmap() const
{
    const int w = width();
    const int h = height();
    if (w <= 0 || h <= 0)
        return QImage();

    const qreal ratio = devicePixelRatioF();
    QImage image(qRound(w * ratio), qRound(h * ratio), QImage::Format_RGB32);
    image.setDevicePixelRatio(ratio);
    // Fonts given in points come out as on the control's own window.
    image.setDotsPerMeterX(qRound(logicalDpiX() / 0.0254));
    image.setDotsPerMeterY(qRound(logicalDpiY() / 0.0254));
    image.fill(Qt::black);

    const QPalette& colors = palette();
    QPainter painter(&image);
    painter.setFont(font());

    FillBlock(painter, 0, w - 2, 0, h - 2, Color());
    if (barWidth_ > 0)
        FillBlock(painter, 0, std::min(barWidth_, w) - 1, 0, h - 3, xkt::ResolveColor(progressColor_, colors));

    // Sunken frame: shadow top and left, highlight bottom and right, face just inside them.
    DrawPath(painter, QPoint(0, h - 1), QPoint(0, 0), QPoint(w - 1, 0), xkt::ResolveColor(xkt::clBtnShadow, colors));
    DrawPath(painter, QPoint(w - 1, 0), QPoint(w - 1, h - 1), QPoint(0, h - 1),
             xkt::ResolveColor(xkt::clBtnHighlight, colors));
    DrawPath(painter, QPoint(1, h - 2), QPoint(w - 2, h - 2), QPoint(w - 2, 1), xkt::ResolveColor(xkt::clBtnFace, colors));

    // The first character cell's top-left corner sits at (3, 1); the background stays as
    // drawn. The text is in the font's colour wherever that stands out from what lies under
    // it (the bar, as a rule); elsewhere, over a light unfilled part for white text, it is
    // black or white, whichever stands out more.
    const QColor textColor = colors.color(QPalette::Active, QPalette::WindowText);
    const QPoint origin(3, 1 + painter.fontMetrics().ascent());
    const QString text = DisplayText();
    painter.setBackgroundMode(Qt::TransparentMode);
    const std::map<QRgb, QRegion> regions = TextColorRegions(image, ratio, textColor.rgb(), QSize(w, h));
    for (const auto& [rgb, region] : regions) {
        QColor pen = textColor;
        if (rgb != textColor.rgb()) {
            pen = QColor::fromRgb(rgb);
            pen.setAlpha(textColor.alpha());
        }
        painter.setClipRegion(region);
        painter.setPen(pen);
        painter.drawText(origin, text);
    }
    painter.end();
    return image;
}

void TDSProgress::paintEvent(QPaintEvent*)
{
    QPainter painter(this);
    painter.drawImage(QPoint(0, 0), RenderBitmap());
    ++paintCount_;
}
