// TDSProgress: a sunken progress bar that draws itself, caption and percentage included.
#pragma once

#include <QColor>
#include <QString>
#include <QWidget>
#include <cstdint>

#include "ProgressShare.h"
#include "TColor.h"

class QImage;

// The contrast that text must have against what lies under it (WCAG 2, normal text).
inline constexpr double kMinimumTextContrast = 4.5;

// The WCAG 2 contrast ratio of two opaque colours, from 1 (equal) to 21 (black and white).
double ContrastRatio(QRgb a, QRgb b);

// `text` where it has kMinimumTextContrast against `under`, else black or white, whichever
// contrasts more (never less than 4.58).
QRgb LegibleTextColor(QRgb text, QRgb under);

// Keeps a maximum and a position and derives from them the whole percentage and the bar
// width in pixels. A new position that changes either is drawn at once (synchronously), so
// the bar advances while a long job holds the user-interface thread and no events are
// processed. The unfilled area takes the palette's window colour and the text the control's
// font and window-text colour; unless set on the control, both follow the parent. Where the
// text colour would not stand out from what lies under a glyph, that part of the glyph is
// drawn in black or white instead.
class TDSProgress : public QWidget {
    Q_OBJECT

public:
    explicit TDSProgress(QWidget* parent = nullptr);

    int32_t Max() const { return max_; }
    int32_t Position() const { return position_; }
    xkt::TColor ProgressColor() const { return progressColor_; }
    const QString& Caption() const { return caption_; }
    // Derived by the last Recalculate: the percentage shown and the filled width in pixels.
    int32_t Percent() const { return percent_; }
    int32_t BarWidth() const { return barWidth_; }
    // Fill colour of the unfilled area.
    QColor Color() const;

    // A new maximum that changes the derived values only schedules a repaint.
    void setMax(int32_t value);
    // A new position that changes the derived values repaints before returning.
    void setPosition(int32_t value);
    // A new bar colour or caption repaints before returning.
    void setProgressColor(xkt::TColor value);
    void setCaption(const QString& value);

    // Derives Percent and BarWidth from Position / Max and the current width (rounded half to
    // even, not clamped; a Max of 0 gives 0 and 0). Returns whether either changed; only then
    // are they stored.
    bool Recalculate();

    // Draws the whole control onto its window now; nothing while it is not showing.
    void Paint();

    // The control's picture, width() x height(): background, bar, frame and text.
    QImage RenderBitmap() const;
    // The text drawn over the bar: the caption, three spaces and the percentage, or the
    // percentage alone when the caption is empty.
    QString DisplayText() const;

    // How many times the control has been drawn onto its window.
    int paintCount() const { return paintCount_; }

protected:
    void paintEvent(QPaintEvent* event) override;

private:
    int32_t percent_ = 0;
    int32_t max_ = 100;
    int32_t barWidth_ = 0;
    int32_t position_ = 0;
    xkt::TColor progressColor_ = xkt::clWhite;
    QString caption_;
    xkt::ProgressShares shares_;  // the values derived last, and the positions that share them
    int paintCount_ = 0;
};
