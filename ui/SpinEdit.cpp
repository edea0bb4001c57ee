#include "SpinEdit.h"

#include <QApplication>
#include <QFocusEvent>
#include <QInputMethodEvent>
#include <QKeyEvent>
#include <QLocale>
#include <QMouseEvent>
#include <QPainter>
#include <QStyle>
#include <QStyleOption>
#include <algorithm>
#include <limits>

#include "IntegerText.h"

namespace xkt::ui {

namespace {
void SystemBeep() { QApplication::beep(); }
BeepHook g_beep = &SystemBeep;
}  // namespace

void WarningBeep() { g_beep(); }

BeepHook SetBeepHook(BeepHook hook) {
    BeepHook old = g_beep;
    g_beep = hook ? hook : &SystemBeep;
    return old;
}

}  // namespace xkt::ui

namespace {

// Width of the arrow buttons inside the edit's right edge.
constexpr int kButtonWidth = 15;

// Whether QLineEdit would insert the event's text, by the same test it applies itself: a
// format character always; otherwise nothing with exactly Ctrl or Ctrl+Shift held (other
// modifiers, the keypad's among them, do not stop it); then a printable or private-use
// character, or a surrogate pair, at the start.
bool InsertsText(const QKeyEvent* event) {
    const QString text = event->text();
    if (text.isEmpty()) return false;
    const QChar first = text.at(0);
    if (first.category() == QChar::Other_Format) return true;
    const Qt::KeyboardModifiers mods = event->modifiers();
    if (mods == Qt::ControlModifier || mods == (Qt::ControlModifier | Qt::ShiftModifier)) return false;
    if (first.isPrint() || first.category() == QChar::Other_PrivateUse) return true;
    return first.isHighSurrogate() && text.size() > 1 && text.at(1).isLowSurrogate();
}

}  // namespace

// ---------------------------------------------------------------------------------------------

TSpinArrowButton::TSpinArrowButton(Direction direction, QWidget* parent)
    : QWidget(parent), direction_(direction) {
    setFocusPolicy(Qt::NoFocus);
    setCursor(Qt::ArrowCursor);
    repeat_.setTimerType(Qt::PreciseTimer);
    connect(&repeat_, &QTimer::timeout, this, &TSpinArrowButton::onRepeat);
}

void TSpinArrowButton::mousePressEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton) {
        event->ignore();
        return;
    }
    // Like the arrows of a native spin box, a click brings the focus to the field.
    if (QWidget* field = parentWidget(); field && !field->hasFocus()) field->setFocus(Qt::OtherFocusReason);
    held_ = true;
    pointerOn_ = true;
    repeat_.start(kFirstRepeatMs);
    update();
}

void TSpinArrowButton::mouseMoveEvent(QMouseEvent* event) {
    if (!held_) return;
    const bool on = rect().contains(event->position().toPoint());
    if (on != pointerOn_) {
        pointerOn_ = on;
        update();
    }
}

void TSpinArrowButton::mouseReleaseEvent(QMouseEvent* event) {
    if (event->button() != Qt::LeftButton || !held_) {
        event->ignore();
        return;
    }
    repeat_.stop();
    held_ = false;
    const bool on = rect().contains(event->position().toPoint());
    pointerOn_ = false;
    update();
    if (on) emit stepped();
}

void TSpinArrowButton::onRepeat() {
    repeat_.setInterval(kRepeatMs);
    if (held_ && pointerOn_) emit stepped();
}

void TSpinArrowButton::paintEvent(QPaintEvent*) {
    QPainter painter(this);
    QStyleOptionButton panel;
    panel.initFrom(this);
    panel.rect = rect();
    panel.state |= (held_ && pointerOn_) ? QStyle::State_Sunken : QStyle::State_Raised;
    style()->drawPrimitive(QStyle::PE_PanelButtonBevel, &panel, &painter, this);

    // A small solid triangle, pointing up or down, in the middle of the button; it moves
    // by a pixel while the button is pressed in.
    const int shift = (held_ && pointerOn_) ? 1 : 0;
    const int cx = rect().center().x() + shift;
    const int cy = rect().center().y() + shift;
    const int halfWidth = std::max(1, (width() - 8) / 2);
    const int height = std::max(1, std::min(halfWidth, this->height() - 5));
    const int base = direction_ == Direction::Up ? cy + height / 2 : cy - height / 2;
    const int tip = direction_ == Direction::Up ? base - height : base + height;
    const QPolygon triangle({QPoint(cx - halfWidth, base), QPoint(cx + halfWidth, base), QPoint(cx, tip)});
    painter.setRenderHint(QPainter::Antialiasing, false);
    const QColor ink = palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::ButtonText);
    painter.setPen(ink);
    painter.setBrush(ink);
    painter.drawPolygon(triangle);
}

// ---------------------------------------------------------------------------------------------

TSpinEdit::TSpinEdit(QWidget* parent) : QLineEdit(parent) {
    up_ = new TSpinArrowButton(TSpinArrowButton::Direction::Up, this);
    up_->setObjectName(QStringLiteral("UpButton"));
    down_ = new TSpinArrowButton(TSpinArrowButton::Direction::Down, this);
    down_->setObjectName(QStringLiteral("DownButton"));
    connect(up_, &TSpinArrowButton::stepped, this, [this] { stepBy(1); });
    connect(down_, &TSpinArrowButton::stepped, this, [this] { stepBy(-1); });
    setTextMargins(0, 0, kButtonWidth, 0);
    setMaxLength(std::numeric_limits<int>::max());  // no length limit
    setInputMethodHints(Qt::ImhFormattedNumbersOnly);
    setValue(0);
    placeButtons();
}

int32_t TSpinEdit::Value() const {
    const QByteArray bytes = text().toUtf8();
    return xkt::ReadIntegerOr(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())), minValue_);
}

int32_t TSpinEdit::Ranged(int64_t value) const {
    int64_t low = std::numeric_limits<int32_t>::min();
    int64_t high = std::numeric_limits<int32_t>::max();
    if (minValue_ != maxValue_) {
        low = minValue_;
        high = maxValue_;
    }
    return static_cast<int32_t>(std::clamp(value, low, high));
}

void TSpinEdit::setValue(int32_t value) {
    setText(QString::fromStdString(xkt::FormatIntegerText(Ranged(value))));
}

void TSpinEdit::stepBy(int steps) {
    // Computed wide, so that a stop field at a 32-bit limit stays there instead of wrapping.
    setValue(Ranged(int64_t{Value()} + int64_t{steps} * increment_));
}

bool TSpinEdit::IsAcceptedTyping(const QString& text) const {
    const QString decimalPoint = QLocale().decimalPoint();
    for (QChar c : text) {
        if (c == u'\r' || c == u'\n') return false;
        if ((c >= u'0' && c <= u'9') || c == u'+' || c == u'-') continue;
        if (c.category() == QChar::Other_Control) continue;
        if (decimalPoint.size() == 1 && c == decimalPoint.at(0)) continue;
        return false;
    }
    return true;
}

void TSpinEdit::keyPressEvent(QKeyEvent* event) {
    switch (event->key()) {
    case Qt::Key_Up:
        stepBy(1);
        event->accept();
        return;
    case Qt::Key_Down:
        stepBy(-1);
        event->accept();
        return;
    case Qt::Key_Return:
    case Qt::Key_Enter:
        // Refused like any other character, so Enter never reaches the dialog's default button.
        xkt::ui::WarningBeep();
        event->accept();
        return;
    default:
        break;
    }
    if (InsertsText(event) && !IsAcceptedTyping(event->text())) {
        xkt::ui::WarningBeep();
        event->accept();
        return;
    }
    QLineEdit::keyPressEvent(event);
}

void TSpinEdit::inputMethodEvent(QInputMethodEvent* event) {
    if (!event->commitString().isEmpty() && !IsAcceptedTyping(event->commitString())) {
        xkt::ui::WarningBeep();
        QInputMethodEvent withoutCommit(event->preeditString(), event->attributes());
        QLineEdit::inputMethodEvent(&withoutCommit);
        return;
    }
    QLineEdit::inputMethodEvent(event);
}

void TSpinEdit::focusOutEvent(QFocusEvent* event) {
    QLineEdit::focusOutEvent(event);
    // Only a move to another control of the window counts as leaving the field, not the
    // window losing activation or a context menu opening.
    if (event->reason() == Qt::ActiveWindowFocusReason || event->reason() == Qt::PopupFocusReason) return;
    const QByteArray bytes = text().toUtf8();
    const auto value = xkt::ParseIntegerText(std::string_view(bytes.constData(), static_cast<size_t>(bytes.size())));
    if (value && Ranged(*value) != *value) setValue(*value);
}

void TSpinEdit::resizeEvent(QResizeEvent* event) {
    QLineEdit::resizeEvent(event);
    placeButtons();
}

void TSpinEdit::placeButtons() {
    const int frame = style()->pixelMetric(QStyle::PM_DefaultFrameWidth, nullptr, this);
    const int inner = std::max(2, height() - 2 * frame);
    const int upHeight = inner / 2;
    const int x = width() - frame - kButtonWidth;
    up_->setGeometry(x, frame, kButtonWidth, upHeight);
    down_->setGeometry(x, frame + upHeight, kButtonWidth, inner - upHeight);
}
