// TSpinEdit: value read and set, the range, the typing filter, keys, arrow buttons and
// leaving the field.
#include <QApplication>
#include <QClipboard>
#include <QLocale>
#include <QSignalSpy>
#include <QTest>
#include <QVBoxLayout>
#include <climits>

#include "SpinEdit.h"

namespace {

// Counts beeps through the hook installed in initTestCase; init sets it back to zero, so each
// row's expected beep count is counted from the start of that row only.
int g_beeps = 0;
void CountBeep() { ++g_beeps; }

// A window with two spin edits (a bounded start field over an unbounded stop field) and a
// record of the key presses (other than modifiers) that reach the window itself.
class Window : public QWidget {
public:
    // The start field is limited to 1..80 and holds 21. The stop field gets no minimum or maximum
    // and holds 4. Tests pick one or the other by the row's "bounded" column.
    Window() {
        auto* layout = new QVBoxLayout(this);
        bounded = new TSpinEdit(this);
        bounded->setObjectName(QStringLiteral("bounded"));
        // The range is set before setValue, so the 21 is checked against 1..80 and not against
        // whatever range the field had before.
        bounded->setMinValue(1);
        bounded->setMaxValue(80);
        bounded->setValue(21);
        unbounded = new TSpinEdit(this);
        unbounded->setObjectName(QStringLiteral("unbounded"));
        unbounded->setValue(4);
        for (TSpinEdit* spin : {bounded, unbounded}) {
            spin->setFixedSize(53, 22);
            layout->addWidget(spin);
        }
        resize(120, 80);
    }

    // Both are children of the window, so they are deleted with it; each test builds a fresh
    // Window and so starts from 21 and 4.
    TSpinEdit* bounded = nullptr;
    TSpinEdit* unbounded = nullptr;
    // Tests expect this to stay 0, which shows that every key a spin edit handles or refuses is
    // accepted there and never passed up to its parent.
    int keysReachingWindow = 0;

protected:
    void keyPressEvent(QKeyEvent* event) override {
        const int key = event->key();
        // Modifier keys are left out, so a Ctrl or Shift key sent along with a modified click is
        // not counted as a key that got through.
        if (key != Qt::Key_Control && key != Qt::Key_Shift && key != Qt::Key_Alt) ++keysReachingWindow;
        // The base implementation ignores the event, so it goes on to the parent as usual.
        QWidget::keyPressEvent(event);
    }
};

// Mouse functions take positions relative to the widget, so this is the widget's middle in its own
// coordinates.
QPoint Centre(const QWidget* w) { return w->rect().center(); }

}  // namespace

class SpinEditTest : public QObject {
    Q_OBJECT

private slots:
    // The hook stays installed for the whole class and is removed at the end. Beeps are counted in
    // g_beeps and do not reach the normal beep.
    void initTestCase() { xkt::ui::SetBeepHook(&CountBeep); }
    void init() {
        g_beeps = 0;
        // The default locale is reset before each test because decimalSeparatorFollowsLocale
        // changes it, and the typingFilter rows expect '.' as the decimal point.
        QLocale::setDefault(QLocale::c());
    }
    void cleanupTestCase() { xkt::ui::SetBeepHook(nullptr); }

    void valueReadFromText_data();
    void valueReadFromText();
    void valueSetAppliesRangeOnlyWhenBounded_data();
    void valueSetAppliesRangeOnlyWhenBounded();
    void upAndDownKeysStepFromValueRead_data();
    void upAndDownKeysStepFromValueRead();
    void typingFilter_data();
    void typingFilter();
    void decimalSeparatorFollowsLocale();
    void typedWithCtrlAndKeypadOrAsFormatCharacterIsFilteredToo();
    void enterIsRefusedAndNeverReachesTheWindow();
    void editingKeysStillWork();
    void pastedTextIsNotFiltered();
    void noLengthLimit();
    void leavingFieldBringsValueIntoRange_data();
    void leavingFieldBringsValueIntoRange();
    void windowDeactivationIsNotLeavingTheField();
    void textSelectedWhenEnteredByTab();
    void arrowButtonStepsOnReleaseOverIt();
    void arrowButtonReleasedElsewhereDoesNotStep();
    void arrowButtonRepeatsWhileHeldOnlyWhilePointerOnIt();
    void arrowButtonClickFocusesField();
};

// Empty or unreadable text reads as the field's minimum: 1 on the start field, 0 on the stop
// field. A value read from text is not clamped, so "95" gives 95. Leading blanks are allowed but a
// trailing blank makes the text unreadable. A "$" prefix reads hexadecimal, so "$10" gives 16.
// "1.5" gives the minimum 1, and one past INT_MAX gives 0.
void SpinEditTest::valueReadFromText_data() {
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("value");
    QTest::newRow("empty start field") << true << "" << 1;
    QTest::newRow("empty stop field") << false << "" << 0;
    QTest::newRow("letters, start") << true << "abc" << 1;
    QTest::newRow("letters, stop") << false << "abc" << 0;
    QTest::newRow("range not applied on read") << true << "95" << 95;
    QTest::newRow("below range not applied") << true << "-3" << -3;
    QTest::newRow("negative stop") << false << "-7" << -7;
    QTest::newRow("plus sign") << false << "+12" << 12;
    QTest::newRow("leading blanks") << false << "  12" << 12;
    QTest::newRow("trailing blank") << false << "12 " << 0;
    QTest::newRow("hexadecimal") << false << "$10" << 16;
    QTest::newRow("decimal fraction") << true << "1.5" << 1;
    QTest::newRow("32-bit maximum") << false << "2147483647" << INT_MAX;
    QTest::newRow("beyond 32 bits") << false << "2147483648" << 0;
    QTest::newRow("lone minus") << false << "-" << 0;
}

// The text is compared again after Value to show that reading it does not normalise or clamp what
// is shown.
void SpinEditTest::valueReadFromText() {
    QFETCH(bool, bounded);
    QFETCH(QString, text);
    QFETCH(int, value);
    Window w;
    TSpinEdit* spin = bounded ? w.bounded : w.unbounded;
    spin->setText(text);
    QCOMPARE(spin->Value(), value);
    QCOMPARE(spin->text(), text);  // reading never rewrites the text
}

// setValue clamps into 1..80 on the start field (95 becomes "80", 0 and -5 become "1") and writes
// plain decimal digits. The stop field takes any int, down to INT_MIN.
void SpinEditTest::valueSetAppliesRangeOnlyWhenBounded_data() {
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<int>("value");
    QTest::addColumn<QString>("text");
    QTest::newRow("start inside") << true << 40 << "40";
    QTest::newRow("start above") << true << 95 << "80";
    QTest::newRow("start below") << true << 0 << "1";
    QTest::newRow("start negative") << true << -5 << "1";
    QTest::newRow("stop zero") << false << 0 << "0";
    QTest::newRow("stop negative") << false << -5 << "-5";
    QTest::newRow("stop large") << false << 1000000 << "1000000";
    QTest::newRow("stop minimum") << false << INT_MIN << "-2147483648";
}

void SpinEditTest::valueSetAppliesRangeOnlyWhenBounded() {
    QFETCH(bool, bounded);
    QFETCH(int, value);
    QFETCH(QString, text);
    Window w;
    TSpinEdit* spin = bounded ? w.bounded : w.unbounded;
    spin->setValue(value);
    QCOMPARE(spin->text(), text);
}

// A step reads Value, adds or subtracts one and clamps. On the start field, empty reads 1 and Up
// gives 2. "95" reads 95, and either key lands on 80, because the clamp moves it below the maximum
// even on Up. On the stop field, empty reads 0 and Down gives -1. INT_MAX and INT_MIN do not wrap.
// "$10" reads 16, and Up writes "17" in decimal.
void SpinEditTest::upAndDownKeysStepFromValueRead_data() {
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<int>("key");
    QTest::addColumn<QString>("after");
    QTest::newRow("stop -7 up") << false << "-7" << int(Qt::Key_Up) << "-6";
    QTest::newRow("stop 0 down") << false << "0" << int(Qt::Key_Down) << "-1";
    QTest::newRow("start 80 up stays") << true << "80" << int(Qt::Key_Up) << "80";
    QTest::newRow("start 1 down stays") << true << "1" << int(Qt::Key_Down) << "1";
    QTest::newRow("start empty up") << true << "" << int(Qt::Key_Up) << "2";
    QTest::newRow("stop empty down") << false << "" << int(Qt::Key_Down) << "-1";
    QTest::newRow("start 95 up") << true << "95" << int(Qt::Key_Up) << "80";
    QTest::newRow("start 95 down") << true << "95" << int(Qt::Key_Down) << "80";
    QTest::newRow("stop maximum up stays") << false << "2147483647" << int(Qt::Key_Up) << "2147483647";
    QTest::newRow("stop minimum down stays") << false << "-2147483648" << int(Qt::Key_Down) << "-2147483648";
    QTest::newRow("hexadecimal up") << false << "$10" << int(Qt::Key_Up) << "17";
}

// The arrow keys must also be consumed by the field and must not beep, even when the clamp leaves
// the value where it was.
void SpinEditTest::upAndDownKeysStepFromValueRead() {
    QFETCH(bool, bounded);
    QFETCH(QString, text);
    QFETCH(int, key);
    QFETCH(QString, after);
    Window w;
    TSpinEdit* spin = bounded ? w.bounded : w.unbounded;
    spin->setText(text);
    QTest::keyClick(spin, Qt::Key(key));
    QCOMPARE(spin->text(), after);
    QCOMPARE(w.keysReachingWindow, 0);
    QCOMPARE(g_beeps, 0);
}

// Each refused character is dropped with one beep. For "$1,x" only '1' is kept, with beeps for
// '$', ',' and 'x'. Signs and the locale's decimal point are let through, with no check of where
// they stand.
void SpinEditTest::typingFilter_data() {
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<int>("beeps");
    QTest::newRow("digits") << "0123456789" << "0123456789" << 0;
    QTest::newRow("signs") << "+-" << "+-" << 0;
    QTest::newRow("decimal point of the C locale") << "1.5" << "1.5" << 0;
    QTest::newRow("letters") << "1a2B" << "12" << 2;
    QTest::newRow("blank") << "1 2" << "12" << 1;
    QTest::newRow("other punctuation") << "$1,x" << "1" << 3;
}

void SpinEditTest::typingFilter() {
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(int, beeps);
    Window w;
    // The field is cleared first because the stop field starts with "4" from the Window
    // constructor.
    w.unbounded->clear();
    QTest::keyClicks(w.unbounded, typed);
    QCOMPARE(w.unbounded->text(), shown);
    QCOMPARE(g_beeps, beeps);
    QCOMPARE(w.keysReachingWindow, 0);
}

// The Czech locale is set before the window is built. The comma is then its decimal separator, so
// "1,5.2" keeps the comma and drops the '.' with a single beep.
void SpinEditTest::decimalSeparatorFollowsLocale() {
    QLocale::setDefault(QLocale(QLocale::Czech, QLocale::Czechia));
    Window w;
    w.unbounded->clear();
    QTest::keyClicks(w.unbounded, QStringLiteral("1,5.2"));
    QCOMPARE(w.unbounded->text(), QStringLiteral("1,52"));
    QCOMPARE(g_beeps, 1);
}

// Ctrl is held, yet the characters these events carry must still pass the filter. The keypad '*'
// is refused and so is the character sent with Key_unknown, which makes two beeps. A keypad 7 with
// Ctrl is accepted with no further beep.
void SpinEditTest::typedWithCtrlAndKeypadOrAsFormatCharacterIsFilteredToo() {
    Window w;
    w.unbounded->clear();
    // Characters the line edit would insert although Ctrl is held.
    QTest::keyClick(w.unbounded, Qt::Key_Asterisk, Qt::ControlModifier | Qt::KeypadModifier);
    QTest::sendKeyEvent(QTest::Click, w.unbounded, Qt::Key_unknown, QString(QChar(0x200C)),
                        Qt::ControlModifier | Qt::ShiftModifier);
    QCOMPARE(w.unbounded->text(), QString());
    QCOMPARE(g_beeps, 2);
    // A keypad digit with Ctrl is still a digit.
    QTest::keyClick(w.unbounded, Qt::Key_7, Qt::ControlModifier | Qt::KeypadModifier);
    QCOMPARE(w.unbounded->text(), QStringLiteral("7"));
    QCOMPARE(g_beeps, 2);
    QCOMPARE(w.keysReachingWindow, 0);
}

// Return and Enter, each plain and with Ctrl, make four clicks and four beeps. None of them
// reaches the window, and the text stays "21".
void SpinEditTest::enterIsRefusedAndNeverReachesTheWindow() {
    Window w;
    for (Qt::Key key : {Qt::Key_Return, Qt::Key_Enter}) {
        QTest::keyClick(w.bounded, key);
        QTest::keyClick(w.bounded, key, Qt::ControlModifier);
    }
    QCOMPARE(g_beeps, 4);
    QCOMPARE(w.keysReachingWindow, 0);
    QCOMPARE(w.bounded->text(), QStringLiteral("21"));
}

// Backspace at the end removes '4', and Home then Delete removes '1', leaving "23". None of these
// editing keys counts as a refused character, so nothing beeps.
void SpinEditTest::editingKeysStillWork() {
    Window w;
    w.unbounded->setText(QStringLiteral("1234"));
    w.unbounded->setCursorPosition(4);
    QTest::keyClick(w.unbounded, Qt::Key_Backspace);
    QTest::keyClick(w.unbounded, Qt::Key_Home);
    QTest::keyClick(w.unbounded, Qt::Key_Delete);
    QCOMPARE(w.unbounded->text(), QStringLiteral("23"));
    QTest::keyClick(w.unbounded, Qt::Key_A, Qt::ControlModifier);  // select all
    QCOMPARE(w.unbounded->selectedText(), QStringLiteral("23"));
    QCOMPARE(g_beeps, 0);
}

// Pasting bypasses the typing filter, so "ab 7" goes in as it is and does not beep. Value treats
// it as unreadable and gives 0 on the stop field.
void SpinEditTest::pastedTextIsNotFiltered() {
    Window w;
    QApplication::clipboard()->setText(QStringLiteral("ab 7"));
    w.unbounded->clear();
    QTest::keyClick(w.unbounded, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.unbounded->text(), QStringLiteral("ab 7"));
    QCOMPARE(w.unbounded->Value(), 0);
    QCOMPARE(g_beeps, 0);
}

// All 40000 pasted characters are kept, so the field puts no length limit below that size.
void SpinEditTest::noLengthLimit() {
    Window w;
    const QString digits(40000, u'1');
    QApplication::clipboard()->setText(digits);
    w.unbounded->clear();
    QTest::keyClick(w.unbounded, Qt::Key_V, Qt::ControlModifier);
    QCOMPARE(w.unbounded->text().size(), digits.size());
}

// Leaving the field rewrites the text only when it reads as a number outside the range. Text
// already inside the range keeps its spelling, so "+07" is not rewritten as "7". Empty or
// unreadable text is left as it is, and the stop field is never changed.
void SpinEditTest::leavingFieldBringsValueIntoRange_data() {
    QTest::addColumn<bool>("bounded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("after");
    QTest::newRow("start above range") << true << "95" << "80";
    QTest::newRow("start below range") << true << "-4" << "1";
    QTest::newRow("start written unusually but inside") << true << "+07" << "+07";
    QTest::newRow("start empty stays empty") << true << "" << "";
    QTest::newRow("start letters stay") << true << "x" << "x";
    QTest::newRow("stop negative stays") << false << "-7" << "-7";
}

// The window must be shown and active so that the mouse click really moves the focus and the field
// gets a genuine focus-out.
void SpinEditTest::leavingFieldBringsValueIntoRange() {
    QFETCH(bool, bounded);
    QFETCH(QString, text);
    QFETCH(QString, after);
    Window w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    TSpinEdit* spin = bounded ? w.bounded : w.unbounded;
    TSpinEdit* other = bounded ? w.unbounded : w.bounded;
    spin->setFocus(Qt::OtherFocusReason);
    QVERIFY(spin->hasFocus());
    spin->setText(text);
    // Clicking in the middle of the other field takes the focus, and the focus-out on spin is what
    // clamps its text.
    QTest::mouseClick(other, Qt::LeftButton, {}, Centre(other));
    QVERIFY(other->hasFocus());
    QCOMPARE(spin->text(), after);
}

// The focus events are sent directly, so the window need not be shown. Losing focus to another
// window or to a popup keeps "95". A focus-out with the Tab reason counts as leaving the field and
// clamps the text to 80.
void SpinEditTest::windowDeactivationIsNotLeavingTheField() {
    Window w;
    w.bounded->setText(QStringLiteral("95"));
    for (Qt::FocusReason reason : {Qt::ActiveWindowFocusReason, Qt::PopupFocusReason}) {
        QFocusEvent out(QEvent::FocusOut, reason);
        QApplication::sendEvent(w.bounded, &out);
        QCOMPARE(w.bounded->text(), QStringLiteral("95"));
    }
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(w.bounded, &out);
    QCOMPARE(w.bounded->text(), QStringLiteral("80"));
}

// Entering the stop field by Tab selects its whole text, "4".
void SpinEditTest::textSelectedWhenEnteredByTab() {
    Window w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.bounded->setFocus(Qt::OtherFocusReason);
    QTest::keyClick(w.bounded, Qt::Key_Tab);
    QVERIFY(w.unbounded->hasFocus());
    QCOMPARE(w.unbounded->selectedText(), QStringLiteral("4"));
}

// All cases share one window, one after another, and each sets its own start text first. The
// results match the keyboard steps, including the clamp from 95 to 80 and an empty start field
// reading as 1.
void SpinEditTest::arrowButtonStepsOnReleaseOverIt() {
    Window w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    struct Case {
        TSpinEdit* spin;
        const char* start;
        bool up;
        const char* after;
    };
    const Case cases[] = {
        {w.unbounded, "-7", true, "-6"}, {w.unbounded, "0", false, "-1"}, {w.bounded, "80", true, "80"},
        {w.bounded, "1", false, "1"},    {w.bounded, "", true, "2"},      {w.bounded, "95", false, "80"},
    };
    for (const Case& c : cases) {
        c.spin->setText(QString::fromLatin1(c.start));
        TSpinArrowButton* button = c.up ? c.spin->upButton() : c.spin->downButton();
        QTest::mouseClick(button, Qt::LeftButton, {}, Centre(button));
        // The failure message gives the start text, the direction and the resulting text, so a
        // failing case can be told apart from the others.
        QVERIFY2(c.spin->text() == QLatin1String(c.after),
                 qPrintable(QStringLiteral("%1 %2 gave %3").arg(c.start, c.up ? "up" : "down", c.spin->text())));
    }
}

// The button is pressed, the pointer is dragged off it and released outside. stepped is never
// emitted, so the text stays "4".
void SpinEditTest::arrowButtonReleasedElsewhereDoesNotStep() {
    Window w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TSpinArrowButton* up = w.unbounded->upButton();
    QSignalSpy steps(up, &TSpinArrowButton::stepped);
    QTest::mousePress(up, Qt::LeftButton, {}, Centre(up));
    QTest::mouseMove(up, QPoint(-20, -20));
    QTest::mouseRelease(up, Qt::LeftButton, {}, QPoint(-20, -20));
    QCOMPARE(steps.count(), 0);
    QCOMPARE(w.unbounded->text(), QStringLiteral("4"));
}

void SpinEditTest::arrowButtonRepeatsWhileHeldOnlyWhilePointerOnIt() {
    Window w;
    w.show();
    QVERIFY(QTest::qWaitForWindowExposed(&w));
    TSpinArrowButton* up = w.unbounded->upButton();
    QSignalSpy steps(up, &TSpinArrowButton::stepped);
    const QPoint outside(-20, -20);

    // Held off the button: no step at any repeat moment, and none on release.
    QTest::mousePress(up, Qt::LeftButton, {}, Centre(up));
    QTest::mouseMove(up, outside);
    // Waits past the first repeat delay and four more repeat intervals. A repeat that fired while
    // the pointer was off the button would show up in the count.
    QTest::qWait(TSpinArrowButton::kFirstRepeatMs + 4 * TSpinArrowButton::kRepeatMs);
    QTest::mouseRelease(up, Qt::LeftButton, {}, outside);
    QCOMPARE(steps.count(), 0);

    // Held on the button: repeats start after the first delay; release adds one more.
    QTest::mousePress(up, Qt::LeftButton, {}, Centre(up));
    // A press alone does not step, so every step counted here comes from repeats or from the
    // release.
    QCOMPARE(steps.count(), 0);  // a press alone does not step
    // Each step adds one, so after at least two repeats the text must equal 4 plus the number of
    // signals.
    QTRY_VERIFY_WITH_TIMEOUT(steps.count() >= 2, 10000);
    const int whileHeld = int(steps.count());
    QCOMPARE(w.unbounded->text(), QString::number(4 + whileHeld));

    // Moved off while still held: the repeats stop.
    QTest::mouseMove(up, outside);
    // The count is taken when the pointer leaves; a full first-repeat delay later it must not have
    // grown.
    const int whenLeft = int(steps.count());
    QTest::qWait(TSpinArrowButton::kFirstRepeatMs);
    QCOMPARE(steps.count(), whenLeft);

    // Back on: they go on, and the release over the button adds its own step.
    QTest::mouseMove(up, Centre(up));
    // Moving back onto the button while it is still held starts the repeats again.
    QTRY_VERIFY_WITH_TIMEOUT(steps.count() > whenLeft, 10000);
    QTest::mouseRelease(up, Qt::LeftButton, {}, Centre(up));
    // The total includes every repeat and the extra step made by the release over the button,
    // which is why the text is 4 plus the total.
    const int total = int(steps.count());
    QCOMPARE(w.unbounded->text(), QString::number(4 + total));

    // Released: no more steps.
    QTest::qWait(TSpinArrowButton::kFirstRepeatMs);
    // After the release the count stays fixed, so no timer is left running.
    QCOMPARE(steps.count(), total);
}

// Clicking the stop field's down arrow gives that field the focus and steps it from 4 to 3. The
// start field loses the focus with the mouse reason, so it is clamped from 95 to 80.
void SpinEditTest::arrowButtonClickFocusesField() {
    Window w;
    w.show();
    w.activateWindow();
    QVERIFY(QTest::qWaitForWindowActive(&w));
    w.bounded->setFocus(Qt::OtherFocusReason);
    w.bounded->setText(QStringLiteral("95"));
    TSpinArrowButton* down = w.unbounded->downButton();
    QTest::mouseClick(down, Qt::LeftButton, {}, Centre(down));
    QVERIFY(w.unbounded->hasFocus());
    QCOMPARE(w.unbounded->text(), QStringLiteral("3"));
    QCOMPARE(w.bounded->text(), QStringLiteral("80"));  // the field it left was brought into range
}

QTEST_MAIN(SpinEditTest)
#include "SpinEditTest.moc"
