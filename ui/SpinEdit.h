// TSpinEdit: an edit box that holds a whole number as decimal text, with two small arrow
// buttons (up over down) inside its right edge.
#pragma once

#include <QLineEdit>
#include <QTimer>
#include <cstdint>

namespace xkt::ui {

// The standard warning beep of a refused key. Goes through a replaceable hook so that
// tests can count beeps; the hook returned is the one replaced.
using BeepHook = void (*)();
void WarningBeep();
BeepHook SetBeepHook(BeepHook hook);  // nullptr restores QApplication::beep

}  // namespace xkt::ui

// One arrow button of a spin edit. Steps when the mouse button is released over it; held
// down, steps 400 ms after the press and then every 100 ms, each time only while the
// pointer is on it. Never takes the focus.
class TSpinArrowButton : public QWidget {
    Q_OBJECT

public:
    enum class Direction { Up, Down };

    TSpinArrowButton(Direction direction, QWidget* parent);

    Direction direction() const { return direction_; }

    static constexpr int kFirstRepeatMs = 400;
    static constexpr int kRepeatMs = 100;

signals:
    void stepped();

protected:
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void onRepeat();

    Direction direction_;
    QTimer repeat_;
    bool held_ = false;
    bool pointerOn_ = false;
};

class TSpinEdit : public QLineEdit {
    Q_OBJECT

public:
    explicit TSpinEdit(QWidget* parent = nullptr);

    // Where MinValue and MaxValue differ, a value set is kept within them; where they are
    // equal the field takes any 32-bit integer.
    int32_t MinValue() const { return minValue_; }
    int32_t MaxValue() const { return maxValue_; }
    void setMinValue(int32_t value) { minValue_ = value; }
    void setMaxValue(int32_t value) { maxValue_ = value; }
    int32_t Increment() const { return increment_; }
    void setIncrement(int32_t value) { increment_ = value; }

    // The integer the text holds (the settings' integer rules), or MinValue when it holds
    // none. Reading never applies the range.
    int32_t Value() const;
    // Writes the ranged value into the text as decimal.
    void setValue(int32_t value);
    // Sets the value read plus `steps` increments (an overflow stops at the 32-bit limits).
    void stepBy(int steps);

    TSpinArrowButton* upButton() const { return up_; }
    TSpinArrowButton* downButton() const { return down_; }

protected:
    void keyPressEvent(QKeyEvent* event) override;
    void inputMethodEvent(QInputMethodEvent* event) override;
    void focusOutEvent(QFocusEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;

private:
    int32_t Ranged(int64_t value) const;
    bool IsAcceptedTyping(const QString& text) const;
    void placeButtons();

    int32_t minValue_ = 0;
    int32_t maxValue_ = 0;
    int32_t increment_ = 1;
    TSpinArrowButton* up_ = nullptr;
    TSpinArrowButton* down_ = nullptr;
};
