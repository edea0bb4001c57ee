/*
 * Lays out the given text with word wrap at the label's content width, stopping as soon as a third
 * line appears. Without a third line, or without a positive width, the text is shown as given.
 * Otherwise the first line as laid out is kept and everything after it is cut to one line.
 * SetFullText, resizes and font changes each run the same fit.
 */
#include "TwoLineLabel.h"

#include <QEvent>
#include <QFontMetrics>
#include <QTextLayout>
#include <QTextOption>

namespace xkt::ui {

TwoLineLabel::TwoLineLabel(QWidget* parent)
    : QLabel(parent)
{
    setWordWrap(true);
    setAlignment(Qt::AlignLeft | Qt::AlignTop);
    // Two line spacings plus two pixels, so that exactly two wrapped lines fit.
    setFixedHeight(2 * fontMetrics().lineSpacing() + 2);
}

void TwoLineLabel::SetFullText(const QString& text)
{
    fullText_ = text;
    fit();
}

void TwoLineLabel::resizeEvent(QResizeEvent* event)
{
    QLabel::resizeEvent(event);
    fit();
}

void TwoLineLabel::changeEvent(QEvent* event)
{
    QLabel::changeEvent(event);
    if (event->type() == QEvent::FontChange)
        fit();
}

void TwoLineLabel::fit()
{
    const int width = contentsRect().width();
    QTextLayout layout(fullText_, font());
    QTextOption wrapping;
    wrapping.setWrapMode(QTextOption::WordWrap);
    layout.setTextOption(wrapping);
    layout.beginLayout();
    int secondStart = -1;
    bool third = false;
    // Only the second line's start matters; creating a third is enough to know that the text
    // overflows.
    for (int number = 0;; ++number) {
        QTextLine line = layout.createLine();
        if (!line.isValid())
            break;
        line.setLineWidth(width);
        if (number == 1)
            secondStart = line.textStart();
        if (number == 2) {
            third = true;
            break;
        }
    }
    layout.endLayout();
    if (!third || width <= 0) {
        setText(fullText_);
        return;
    }
    // The first line as laid out, then the rest cut to what one line holds.
    const QString first = fullText_.left(secondStart).trimmed();
    // Everything from the second line's start is shortened to fit `width`, ending in an ellipsis.
    const QString rest = fontMetrics().elidedText(fullText_.mid(secondStart), Qt::ElideRight, width);
    setText(first + u'\n' + rest);
}

}  // namespace xkt::ui
