#include "Unit2.h"

#include <QAction>
#include <QApplication>
#include <QClipboard>
#include <QFontMetrics>
#include <QGroupBox>
#include <QGuiApplication>
#include <QIcon>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMimeData>
#include <QPainter>
#include <QPainterPath>
#include <QPainterPathStroker>
#include <QPushButton>
#include <QScreen>
#include <QStringDecoder>
#include <QStringEncoder>
#include <QValidator>
#include <QWindow>
#include <algorithm>
#include <utility>
#include <cmath>
#include <exception>
#include <limits>
#include <vector>

#include "ErrorBox.h"
#include "ScreenPlacement.h"
#include "FormStorage.h"
#include "SettingsLocation.h"
#include "SpinEdit.h"
#include "StoredForm.h"

namespace {

// ---- Layout ------------------------------------------------------------------------------

struct GroupBoxPlace {
    const char* name;
    QRect geometry;
    const char16_t* caption;
};

const GroupBoxPlace kGroupBoxes[] = {
    {"GroupBox1", {1, 1, 524, 85}, u" Soubor1 - Výpis registrů  "},
    {"GroupBox2", {1, 89, 524, 85}, u" Soubor 2 - Výpis NV RAM "},
    {"GroupBox3", {1, 177, 524, 85}, u" Soubor 3 Textový výpis NV RAM "},
};

enum class LabelKind { Position, Length, FileName, StartText, StopText };

struct LabelPlace {
    const char* name;
    int box;  // index into kGroupBoxes
    LabelKind kind;
    QPoint at;
};

// Position, length and file name labels wrap their words into two lines; the start and
// stop labels are navy and bold.
const LabelPlace kLabels[] = {
    {"Label1", 0, LabelKind::Position, {22, 34}},   {"Label2", 0, LabelKind::Length, {148, 33}},
    {"Label3", 0, LabelKind::StartText, {253, 24}}, {"Label4", 0, LabelKind::StopText, {253, 56}},
    {"Label5", 0, LabelKind::FileName, {431, 20}},  {"Label6", 1, LabelKind::Position, {16, 32}},
    {"Label7", 1, LabelKind::Length, {144, 36}},    {"Label8", 1, LabelKind::FileName, {430, 20}},
    {"Label9", 1, LabelKind::StartText, {254, 24}}, {"Label10", 1, LabelKind::StopText, {254, 56}},
    {"Label11", 2, LabelKind::Position, {16, 36}},  {"Label12", 2, LabelKind::Length, {148, 32}},
    {"Label13", 2, LabelKind::FileName, {428, 20}}, {"Label14", 2, LabelKind::StartText, {255, 24}},
    {"Label15", 2, LabelKind::StopText, {255, 56}},
};

struct LabelLook {
    const char16_t* caption;
    QSize size;
    bool wraps;  // two lines; otherwise navy and bold
};

LabelLook LookOf(LabelKind kind) {
    switch (kind) {
    case LabelKind::Position: return {u" Pozice řetězce", {45, 29}, true};
    case LabelKind::Length: return {u" Délka řetězce", {45, 29}, true};
    case LabelKind::FileName: return {u"Název souboru    pro ukládání", {77, 29}, true};
    case LabelKind::StartText: return {u"Start text :", {61, 13}, false};
    case LabelKind::StopText: break;
    }
    return {u"Stop text :", {60, 13}, false};
}

// The lines in which each label shows its caption, and the room it has for them.
struct LabelLine {
    const char16_t* text;
    int width;
    bool bold;
};
const LabelLine kLabelLines[] = {
    {u" Pozice", 45, false},        {u"řetězce", 45, false},     {u" Délka", 45, false},
    {u"Název souboru", 77, false},  {u"pro ukládání", 77, false}, {u"Start text :", 61, true},
    {u"Stop text :", 60, true},
};

struct FieldPlace {
    const char* name;  // a control of SettingsFields()
    int box;
    QRect geometry;
};

// Spin edits are 53 x 22, edits 21 high.
const FieldPlace kFields[] = {
    {"SpinEdit1", 0, {72, 21, 53, 22}},   {"SpinEdit2", 0, {196, 19, 53, 22}},
    {"Edit1", 0, {317, 20, 102, 21}},     {"Edit3", 0, {395, 52, 121, 21}},
    {"Edit2", 0, {317, 52, 69, 21}},      {"SpinEdit7", 0, {72, 50, 53, 22}},
    {"SpinEdit8", 0, {196, 49, 53, 22}},  {"SpinEdit3", 1, {72, 20, 53, 22}},
    {"SpinEdit4", 1, {196, 20, 53, 22}},  {"Edit4", 1, {318, 20, 99, 21}},
    {"Edit5", 1, {394, 52, 121, 21}},     {"Edit6", 1, {318, 52, 69, 21}},
    {"SpinEdit11", 1, {72, 48, 53, 22}},  {"SpinEdit12", 1, {196, 48, 53, 22}},
    {"SpinEdit5", 2, {72, 20, 53, 22}},   {"SpinEdit6", 2, {196, 22, 53, 22}},
    {"Edit7", 2, {316, 20, 101, 21}},     {"Edit8", 2, {392, 52, 121, 21}},
    {"Edit9", 2, {316, 52, 69, 21}},      {"SpinEdit9", 2, {72, 48, 53, 22}},
    {"SpinEdit10", 2, {196, 50, 53, 22}},
};

// Tab walks the first box's seven fields, OK, Reset, then the second and third boxes.
const char* const kTabOrder[] = {
    "SpinEdit1", "SpinEdit2", "Edit1",      "Edit3",      "Edit2",     "SpinEdit7", "SpinEdit8", "BitBtn1",
    "BitBtn2",   "SpinEdit3", "SpinEdit4",  "Edit4",      "Edit5",     "Edit6",     "SpinEdit11", "SpinEdit12",
    "SpinEdit5", "SpinEdit6", "Edit7",      "Edit8",      "Edit9",     "SpinEdit9", "SpinEdit10",
};

// Windows' dialog frame border (SM_CXDLGFRAME, SM_CYDLGFRAME at 96 dpi). The stored
// maximized position is minus this, as the settings file has always held it.
constexpr xkt::PlacementPoint kDialogFrameSize{3, 3};

// ---- Font --------------------------------------------------------------------------------

// The platform's sans-serif face at 8 points. The label boxes were sized for a narrower
// face; where this one would not fit them, it is narrowed just enough (same height).
QFont DialogFont() {
    QFont font(QStringLiteral("Sans Serif"));
    font.setStyleHint(QFont::SansSerif);
    font.setPointSize(8);
    auto fits = [](const QFont& base) {
        QFont bold = base;
        bold.setBold(true);
        const QFontMetrics plain(base), strong(bold);
        for (const LabelLine& line : kLabelLines) {
            const QRect room(0, 0, line.width, 1000);
            const QString text = QString::fromUtf16(line.text);
            if ((line.bold ? strong : plain).boundingRect(room, Qt::AlignLeft | Qt::AlignTop, text).width() > line.width)
                return false;
        }
        return true;
    };
    for (int stretch = 100; stretch >= 70; --stretch) {
        font.setStretch(stretch);
        if (fits(font)) break;
    }
    return font;
}

// ---- Button pictures ---------------------------------------------------------------------

constexpr int kGlyphSize = 18;
const QColor kGlyphGreen(0, 128, 0);

// Draws `shape` (in 18 x 18 glyph units) at `scale`: filled green, or as a grey outline
// for the disabled state.
QPixmap GlyphPixmap(const QPainterPath& shape, qreal scale, bool enabled) {
    const int side = qRound(kGlyphSize * scale);
    QPixmap pixmap(side, side);
    pixmap.fill(Qt::transparent);
    pixmap.setDevicePixelRatio(scale);
    QPainter painter(&pixmap);
    painter.setRenderHint(QPainter::Antialiasing);
    if (enabled) {
        painter.setPen(QPen(kGlyphGreen.darker(130), 0.8));
        painter.setBrush(kGlyphGreen);
        painter.drawPath(shape);
    } else {
        painter.setBrush(Qt::NoBrush);
        painter.setPen(QPen(Qt::white, 1.0));
        painter.drawPath(shape.translated(0.7, 0.7));
        painter.setPen(QPen(QColor(128, 128, 128), 1.0));
        painter.drawPath(shape);
    }
    return pixmap;
}

QIcon GlyphIcon(const QPainterPath& shape) {
    QIcon icon;
    for (qreal scale : {1.0, 2.0}) {
        icon.addPixmap(GlyphPixmap(shape, scale, true), QIcon::Normal);
        icon.addPixmap(GlyphPixmap(shape, scale, false), QIcon::Disabled);
    }
    return icon;
}

QPainterPath Stroke(const QPainterPath& line, qreal width) {
    QPainterPathStroker stroker;
    stroker.setWidth(width);
    stroker.setCapStyle(Qt::RoundCap);
    stroker.setJoinStyle(Qt::RoundJoin);
    return stroker.createStroke(line);
}

// A check mark.
QPainterPath CheckMarkShape() {
    QPainterPath line;
    line.moveTo(3.5, 9.5);
    line.lineTo(7.5, 13.5);
    line.lineTo(15.0, 4.5);
    return Stroke(line, 3.0).simplified();
}

// Two arrows chasing each other round a circle.
QPainterPath CircleArrowsShape() {
    const QPointF centre(9.0, 9.0);
    const qreal radius = 5.5;
    QPainterPath shape;
    for (qreal start : {30.0, 210.0}) {  // degrees, counter-clockwise from 3 o'clock
        const qreal sweep = 120.0;
        QPainterPath arc;
        const QRectF circle(centre.x() - radius, centre.y() - radius, 2 * radius, 2 * radius);
        arc.arcMoveTo(circle, start);
        arc.arcTo(circle, start, sweep);
        shape = shape.united(Stroke(arc, 2.2));

        // The head at the arc's end, pointing along the direction of travel.
        const qreal end = qDegreesToRadians(start + sweep);
        const QPointF tip(centre.x() + radius * std::cos(end), centre.y() - radius * std::sin(end));
        const QPointF along(-std::sin(end), -std::cos(end));  // tangent, counter-clockwise on screen
        const QPointF out(std::cos(end), -std::sin(end));     // away from the centre
        QPainterPath head;
        head.moveTo(tip + along * 3.5);
        head.lineTo(tip + out * 3.2);
        head.lineTo(tip - out * 3.2);
        head.closeSubpath();
        shape = shape.united(head);
    }
    return shape.simplified();
}

// ---- Text edits --------------------------------------------------------------------------

const char kTextCodec[] = "windows-1250";

bool FitsWindows1250(const QString& text) {
    QStringEncoder encoder(kTextCodec);
    const QByteArray bytes = encoder.encode(text);  // the encoding runs on conversion
    return !encoder.hasError();
}

// Keeps an edit's text within Windows-1250, the code page the settings are kept in: a
// character it cannot hold is refused as typed or pasted, with the warning beep.
class CodePageValidator : public QValidator {
public:
    using QValidator::QValidator;

    State validate(QString& input, int&) const override {
        if (!FitsWindows1250(input)) {
            xkt::ui::WarningBeep();
            return Invalid;
        }
        return Acceptable;
    }
};

// `text` with every letter that has a capital in Windows-1250 turned into it, one for one.
// A character outside the code page is left for the validator to refuse.
QString Capitals(QString text) {
    for (QChar& c : text) {
        const QChar upper = c.toUpper();
        if (upper != c && FitsWindows1250(QString(c)) && FitsWindows1250(QString(upper))) c = upper;
    }
    return text;
}

// A one-line edit box without a length limit. With `upperCase`, what the user puts in (typed,
// committed by an input method, pasted by key, context menu or middle button, or dropped)
// comes in as capitals, while the text the program sets stays exactly as it is set, and
// editing elsewhere in the field leaves the rest of it alone.
class TEdit : public QLineEdit {
public:
    TEdit(bool upperCase, QWidget* parent) : QLineEdit(parent), upperCase_(upperCase) {
        setMaxLength(std::numeric_limits<int>::max());
        if (upperCase_) setInputMethodHints(Qt::ImhUppercaseOnly | Qt::ImhNoPredictiveText);
    }

protected:
    void keyPressEvent(QKeyEvent* event) override {
        if (!upperCase_) return QLineEdit::keyPressEvent(event);
        if (event->matches(QKeySequence::Paste)) {
            if (!isReadOnly()) PasteAsCapitals(QClipboard::Clipboard);
            event->accept();
            return;
        }
        const QString capitals = Capitals(event->text());
        if (capitals == event->text()) return QLineEdit::keyPressEvent(event);
        QKeyEvent typed(event->type(), event->key(), event->modifiers(), event->nativeScanCode(),
                        event->nativeVirtualKey(), event->nativeModifiers(), capitals, event->isAutoRepeat(),
                        quint16(event->count()), event->device());
        QLineEdit::keyPressEvent(&typed);
        event->setAccepted(typed.isAccepted());
    }

    void inputMethodEvent(QInputMethodEvent* event) override {
        if (!upperCase_ || event->commitString().isEmpty()) return QLineEdit::inputMethodEvent(event);
        QInputMethodEvent committed(event->preeditString(), event->attributes());
        committed.setCommitString(Capitals(event->commitString()), event->replacementStart(),
                                  event->replacementLength());
        QLineEdit::inputMethodEvent(&committed);
        event->setAccepted(committed.isAccepted());
    }

    void contextMenuEvent(QContextMenuEvent* event) override {
        if (!upperCase_) return QLineEdit::contextMenuEvent(event);
        QMenu* menu = createStandardContextMenu();
        if (!menu) return;
        // The menu's Paste is the action connected to paste(); it pastes capitals instead.
        for (QAction* action : menu->actions())
            if (disconnect(action, SIGNAL(triggered()), this, SLOT(paste())) ||  // Qt 6.4 connects by name
                disconnect(action, &QAction::triggered, this, &QLineEdit::paste))
                connect(action, &QAction::triggered, this, [this] { PasteAsCapitals(QClipboard::Clipboard); });
        menu->setAttribute(Qt::WA_DeleteOnClose);
        menu->popup(event->globalPos());
    }

    void mouseReleaseEvent(QMouseEvent* event) override {
        if (upperCase_ && event->button() == Qt::MiddleButton && !isReadOnly() &&
            QGuiApplication::clipboard()->supportsSelection()) {
            deselect();
            PasteAsCapitals(QClipboard::Selection);
            event->accept();
            return;
        }
        QLineEdit::mouseReleaseEvent(event);
    }

    void dropEvent(QDropEvent* event) override {
        if (!upperCase_ || !event->mimeData()->hasText()) return QLineEdit::dropEvent(event);
        QMimeData capitals;
        capitals.setText(Capitals(event->mimeData()->text()));
        QDropEvent drop(event->position(), event->possibleActions(), &capitals, event->buttons(),
                        event->modifiers(), event->type());
        drop.setDropAction(event->dropAction());
        QLineEdit::dropEvent(&drop);
        event->setDropAction(drop.dropAction());
        event->setAccepted(drop.isAccepted());
    }

private:
    void PasteAsCapitals(QClipboard::Mode mode) {
        const QString clip = QGuiApplication::clipboard()->text(mode);
        if (!clip.isEmpty() || hasSelectedText()) insert(Capitals(clip));
    }

    bool upperCase_;
};

QString MessageOf(const std::exception& e) { return QString::fromUtf8(e.what()); }

}  // namespace

// ---- The settings file's view of the dialog ------------------------------------------------

namespace {

class DialogStoredForm : public xkt::StoredForm {
public:
    explicit DialogStoredForm(TForm2& form) : form_(form) {}

    std::string Text(const xkt::SettingsField& field) const override { return form_.TextOf(field); }
    void SetText(const xkt::SettingsField& field, const std::string& text) override {
        form_.SetTextOf(field, text);
    }
    int32_t Value(const xkt::SettingsField& field) const override { return form_.SpinEditOf(field)->Value(); }
    void SetValue(const xkt::SettingsField& field, int32_t value) override {
        form_.SpinEditOf(field)->setValue(value);
    }

    xkt::WindowPlacement Placement() const override {
        xkt::WindowPlacement p;
        p.flags = flags_;
        p.showCmd = form_.isMaximized() ? 3 : form_.isMinimized() ? 2 : 1;
        p.minPosition = minPosition_;
        p.maxPosition = maxPosition_;
        p.normalPosition = FrameRect();
        return p;
    }

    // Keeps the flags and the minimized and maximized positions, and moves the frame to the
    // normal rectangle's top left; the size is the dialog's own. Never shows or hides.
    void SetPlacement(const xkt::WindowPlacement& placement) override {
        flags_ = placement.flags;
        minPosition_ = placement.minPosition;
        maxPosition_ = placement.maxPosition;
        const QPoint topLeft(placement.normalPosition.left, placement.normalPosition.top);
        if (form_.pos() != topLeft) form_.move(topLeft);
    }

    // A minimized state is not taken: the dialog is modal and has no title-bar buttons, so
    // shown minimized it could not be brought back and would block the program.
    void SetWindowState(xkt::WindowState state) override {
        Qt::WindowStates states = form_.windowState() & ~(Qt::WindowMinimized | Qt::WindowMaximized);
        if (state == xkt::WindowState::Maximized) states |= Qt::WindowMaximized;
        form_.setWindowState(states);
    }

    xkt::PlacementRect FrameRect() const override {
        const QRect r = form_.frameGeometry();
        return {r.x(), r.y(), r.x() + r.width(), r.y() + r.height()};
    }
    xkt::PlacementPoint DialogFrameSize() const override { return kDialogFrameSize; }
    bool IsVisible() const override { return form_.isVisible(); }

private:
    TForm2& form_;
    int32_t flags_ = 0;
    xkt::PlacementPoint minPosition_{-1, -1};
    xkt::PlacementPoint maxPosition_{-1, -1};
};

}  // namespace

// ---- TForm2 --------------------------------------------------------------------------------

TForm2::TForm2(QWidget* parent)
    : QDialog(parent, Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint) {
    setObjectName(QStringLiteral("Form2"));
    setWindowTitle(QStringLiteral("Nastevení"));
    setFixedSize(528, 294);
    setFont(DialogFont());
    createGroupBoxes();
    createControls();
    createButtons();
    applyTabOrder();
    createStorage();
}

TForm2::~TForm2() {
    // Still on the screen at the end: that is a closing like any other.
    if (isVisible()) hide();
    try {
        FormStorage1->SaveAtEnd();
    } catch (const std::exception& e) {
        xkt::ui::ShowErrorBox(MessageOf(e));
    }
    FormStorage1.reset();
}

void TForm2::createGroupBoxes() {
    QGroupBox** boxes[] = {&GroupBox1, &GroupBox2, &GroupBox3};
    for (int i = 0; i < 3; ++i) {
        const GroupBoxPlace& place = kGroupBoxes[i];
        auto* box = new QGroupBox(QString::fromUtf16(place.caption), this);
        box->setObjectName(QString::fromLatin1(place.name));
        box->setGeometry(place.geometry);
        *boxes[i] = box;
    }
}

void TForm2::createControls() {
    QGroupBox* const boxes[] = {GroupBox1, GroupBox2, GroupBox3};
    QLabel** labels[] = {&Label1, &Label2, &Label3,  &Label4,  &Label5,  &Label6,  &Label7, &Label8,
                         &Label9, &Label10, &Label11, &Label12, &Label13, &Label14, &Label15};
    for (const LabelPlace& place : kLabels) {
        const LabelLook look = LookOf(place.kind);
        auto* label = new QLabel(QString::fromUtf16(look.caption), boxes[place.box]);
        label->setObjectName(QString::fromLatin1(place.name));
        label->setGeometry(QRect(place.at, look.size));
        label->setAlignment(Qt::AlignLeft | Qt::AlignTop);
        if (look.wraps) {
            label->setWordWrap(true);
        } else {
            QFont bold = label->font();
            bold.setBold(true);
            label->setFont(bold);
            QPalette navy = label->palette();
            navy.setColor(QPalette::WindowText, QColor(0, 0, 128));
            label->setPalette(navy);
        }
        const int number = QString::fromLatin1(place.name).mid(5).toInt();
        *labels[number - 1] = label;
    }

    TSpinEdit** spinEdits[] = {&SpinEdit1, &SpinEdit2, &SpinEdit3, &SpinEdit4,  &SpinEdit5,  &SpinEdit6,
                               &SpinEdit7, &SpinEdit8, &SpinEdit9, &SpinEdit10, &SpinEdit11, &SpinEdit12};
    QLineEdit** edits[] = {&Edit1, &Edit2, &Edit3, &Edit4, &Edit5, &Edit6, &Edit7, &Edit8, &Edit9};
    const xkt::ExtractionSettings defaults = xkt::ExtractionSettings::Defaults();
    for (const FieldPlace& place : kFields) {
        const xkt::SettingsField& field = *xkt::FindSettingsField(place.name);
        const QString name = QString::fromLatin1(place.name);
        if (field.isInteger()) {
            auto* spin = new TSpinEdit(boxes[place.box]);
            spin->setMinValue(field.minValue());
            spin->setMaxValue(field.maxValue());
            spin->setValue(xkt::IntegerOf(defaults, field));
            spin->setObjectName(name);
            spin->setGeometry(place.geometry);
            *spinEdits[name.mid(8).toInt() - 1] = spin;
        } else {
            auto* edit = new TEdit(field.isUpperCase(), boxes[place.box]);
            edit->setObjectName(name);
            edit->setGeometry(place.geometry);
            edit->setValidator(new CodePageValidator(edit));
            *edits[name.mid(4).toInt() - 1] = edit;
            SetTextOf(field, xkt::TextOf(defaults, field));
        }
    }
    keepCaptionsClearOfTheirFields();
}

// In the third box the start and stop labels reach up to their fields' borders. Inside each
// label its text keeps the gap the first two boxes have, and the six captions share one bold
// face, narrowed where needed so that each fits what is left of its label.
void TForm2::keepCaptionsClearOfTheirFields() {
    constexpr int kCaptionGap = 3;
    const std::pair<QLabel*, QWidget*> captions[] = {{Label3, Edit1}, {Label4, Edit2},  {Label9, Edit4},
                                                     {Label10, Edit6}, {Label14, Edit7}, {Label15, Edit9}};
    for (const auto& [label, field] : captions) {
        const int overlap = label->geometry().right() + 1 + kCaptionGap - field->x();
        label->setContentsMargins(0, 0, std::max(0, overlap), 0);
    }
    auto fits = [&captions](const QFont& font) {
        const QFontMetrics metrics(font);
        return std::all_of(std::begin(captions), std::end(captions), [&metrics](const auto& caption) {
            const QLabel* label = caption.first;
            const QRect room = label->contentsRect();
            return metrics.boundingRect(room, int(label->alignment()), label->text()).width() <= room.width();
        });
    };
    QFont font = Label3->font();
    int stretch = font.stretch() > 0 ? font.stretch() : 100;
    while (!fits(font) && stretch > 70)
        font.setStretch(--stretch);
    for (const auto& caption : captions)
        caption.first->setFont(font);
}

void TForm2::createButtons() {
    BitBtn1 = new QPushButton(QStringLiteral("O&K"), this);
    BitBtn1->setObjectName(QStringLiteral("BitBtn1"));
    BitBtn1->setGeometry(168, 268, 75, 25);
    BitBtn1->setIcon(GlyphIcon(CheckMarkShape()));
    BitBtn1->setIconSize(QSize(kGlyphSize, kGlyphSize));
    BitBtn1->setDefault(true);
    connect(BitBtn1, &QPushButton::clicked, this, &QDialog::accept);

    BitBtn2 = new QPushButton(QStringLiteral("&Reset"), this);
    BitBtn2->setObjectName(QStringLiteral("BitBtn2"));
    BitBtn2->setGeometry(272, 268, 75, 25);
    BitBtn2->setIcon(GlyphIcon(CircleArrowsShape()));
    BitBtn2->setIconSize(QSize(kGlyphSize, kGlyphSize));
    connect(BitBtn2, &QPushButton::clicked, this, &TForm2::BitBtn2Click);
}

void TForm2::applyTabOrder() {
    QWidget* previous = nullptr;
    for (const char* name : kTabOrder) {
        QWidget* next = findChild<QWidget*>(QString::fromLatin1(name));
        if (previous) QWidget::setTabOrder(previous, next);
        previous = next;
    }
}

void TForm2::createStorage() {
    storedForm_ = std::make_unique<DialogStoredForm>(*this);
    // Without a home folder there is no place for the file: every read then finds nothing
    // and every write reports "Unable to write to XKTCut.ini".
    std::string path;
    try {
        path = xkt::SettingsFilePath();
    } catch (const std::exception&) {
    }
    FormStorage1 = std::make_unique<xkt::FormStorage>(*storedForm_, path);
}

TSpinEdit* TForm2::SpinEditOf(const xkt::SettingsField& field) const {
    return findChild<TSpinEdit*>(QString::fromLatin1(field.control.data(), qsizetype(field.control.size())));
}

QLineEdit* TForm2::EditOf(const xkt::SettingsField& field) const {
    return findChild<QLineEdit*>(QString::fromLatin1(field.control.data(), qsizetype(field.control.size())));
}

std::string TForm2::TextOf(const xkt::SettingsField& field) const {
    QStringEncoder encoder(kTextCodec);
    const QByteArray bytes = encoder.encode(EditOf(field)->text());
    return std::string(bytes.constData(), static_cast<size_t>(bytes.size()));
}

void TForm2::SetTextOf(const xkt::SettingsField& field, const std::string& bytes) {
    QStringDecoder decoder(kTextCodec);
    EditOf(field)->setText(decoder.decode(QByteArrayView(bytes.data(), qsizetype(bytes.size()))));
}

xkt::ExtractionSettings TForm2::Settings() const {
    xkt::ExtractionSettings settings;
    for (const xkt::SettingsField& field : xkt::SettingsFields()) {
        if (field.isInteger())
            xkt::IntegerOf(settings, field) = SpinEditOf(field)->Value();
        else
            xkt::TextOf(settings, field) = TextOf(field);
    }
    return settings;
}

void TForm2::BitBtn2Click() {
    const xkt::ExtractionSettings defaults = xkt::ExtractionSettings::Defaults();
    for (const xkt::SettingsField& field : xkt::SettingsFields()) {
        if (field.isInteger())
            SpinEditOf(field)->setValue(xkt::IntegerOf(defaults, field));
        else
            SetTextOf(field, xkt::TextOf(defaults, field));
    }
}

void TForm2::setVisible(bool visible) {
    if (visible && !isVisible()) {
        restoreForShowing();
        QDialog::setVisible(true);
        shownBefore_ = true;
        return;
    }
    if (!visible && isVisible()) saveOnClosing();
    QDialog::setVisible(visible);
}

void TForm2::restoreForShowing() {
    create();  // the window system's window exists before anything is loaded or placed
    try {
        FormStorage1->RestoreSettings();
    } catch (const std::exception& e) {
        xkt::ui::ShowErrorBox(MessageOf(e));
    }
    if (!shownBefore_) {
        // The first showing after start is centred, whatever the file said, and starts in
        // the first field with its text selected. Later showings keep place and focus.
        centreOnScreen();
        SpinEdit1->setFocus(Qt::OtherFocusReason);
        SpinEdit1->selectAll();
    }
}

void TForm2::saveOnClosing() {
    try {
        FormStorage1->SaveSettings(false);
    } catch (const std::exception& e) {
        xkt::ui::ShowErrorBox(MessageOf(e));
    }
}

void TForm2::centreOnScreen() {
    QScreen* screen = parentWidget() ? parentWidget()->screen() : QGuiApplication::primaryScreen();
    if (!screen) return;
    // With the frame expected, and again with the window manager's once that is known.
    auto centred = [this, screen](QMargins frame) {
        return xkt::ui::CentredTopLeft(screen->geometry(), size().grownBy(frame));
    };
    const QMargins expected = xkt::ui::ExpectedFrameMargins(this);
    xkt::ui::MoveFrameTo(this, centred(expected), expected);
    xkt::ui::WhenFramed(this, [this, centred](QMargins frame) { return xkt::ui::PlaceFrameAt(this, centred(frame)); });
}

void TForm2::keyPressEvent(QKeyEvent* event) {
    if (event->key() == Qt::Key_Escape && (event->modifiers() & ~Qt::KeypadModifier) == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}
