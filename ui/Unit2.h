// TForm2: the settings dialog. Its controls are the live store of the 21 settings; the
// settings file is loaded into them at every showing and written back at every closing.
#pragma once

#include <QDialog>
#include <memory>
#include <string>

#include "ExtractionSettings.h"
#include "SettingsFields.h"

class QGroupBox;
class QLabel;
class QLineEdit;
class QPushButton;
class TSpinEdit;

namespace xkt {
class FormStorage;
class StoredForm;
}

class TForm2 : public QDialog {
    Q_OBJECT

public:
    // Creates the dialog hidden, with the default settings in its controls. The settings
    // file is not read here.
    explicit TForm2(QWidget* parent = nullptr);
    // At program end: writes the settings once more if they were loaded and not written
    // since; a failure is shown in the error box.
    ~TForm2() override;

    // What the controls hold right now: the spin edits' values read, the texts as
    // Windows-1250 bytes.
    xkt::ExtractionSettings Settings() const;

    // Every showing loads the settings file first (and centres the dialog the first time);
    // every hiding, however the dialog closes, writes the file. A failure is shown in the
    // error box and the showing or closing goes ahead.
    void setVisible(bool visible) override;
    // Whether the dialog has been shown since the program started: until then the controls
    // hold the defaults, whatever the settings file says.
    bool ShownSinceStart() const { return shownBefore_; }

    // The control that holds a setting.
    TSpinEdit* SpinEditOf(const xkt::SettingsField& field) const;
    QLineEdit* EditOf(const xkt::SettingsField& field) const;

    // An edit's text as Windows-1250 bytes, and back.
    std::string TextOf(const xkt::SettingsField& field) const;
    void SetTextOf(const xkt::SettingsField& field, const std::string& bytes);

    QGroupBox* GroupBox1 = nullptr;
    QGroupBox* GroupBox2 = nullptr;
    QGroupBox* GroupBox3 = nullptr;
    QPushButton* BitBtn1 = nullptr;  // OK: the default button, closes the dialog
    QPushButton* BitBtn2 = nullptr;  // Reset: BitBtn2Click, never closes

    QLabel* Label1 = nullptr;
    QLabel* Label2 = nullptr;
    QLabel* Label3 = nullptr;
    QLabel* Label4 = nullptr;
    QLabel* Label5 = nullptr;
    QLabel* Label6 = nullptr;
    QLabel* Label7 = nullptr;
    QLabel* Label8 = nullptr;
    QLabel* Label9 = nullptr;
    QLabel* Label10 = nullptr;
    QLabel* Label11 = nullptr;
    QLabel* Label12 = nullptr;
    QLabel* Label13 = nullptr;
    QLabel* Label14 = nullptr;
    QLabel* Label15 = nullptr;

    TSpinEdit* SpinEdit1 = nullptr;
    TSpinEdit* SpinEdit2 = nullptr;
    TSpinEdit* SpinEdit3 = nullptr;
    TSpinEdit* SpinEdit4 = nullptr;
    TSpinEdit* SpinEdit5 = nullptr;
    TSpinEdit* SpinEdit6 = nullptr;
    TSpinEdit* SpinEdit7 = nullptr;
    TSpinEdit* SpinEdit8 = nullptr;
    TSpinEdit* SpinEdit9 = nullptr;
    TSpinEdit* SpinEdit10 = nullptr;
    TSpinEdit* SpinEdit11 = nullptr;
    TSpinEdit* SpinEdit12 = nullptr;

    QLineEdit* Edit1 = nullptr;
    QLineEdit* Edit2 = nullptr;
    QLineEdit* Edit3 = nullptr;
    QLineEdit* Edit4 = nullptr;
    QLineEdit* Edit5 = nullptr;
    QLineEdit* Edit6 = nullptr;
    QLineEdit* Edit7 = nullptr;
    QLineEdit* Edit8 = nullptr;
    QLineEdit* Edit9 = nullptr;

    // The settings file of this dialog: loads and saves the controls and the placement.
    std::unique_ptr<xkt::FormStorage> FormStorage1;

public slots:
    // Reset: the 21 defaults, the twelve spin values first, then the nine texts.
    void BitBtn2Click();

protected:
    // Escape does not close the dialog: it has no cancel.
    void keyPressEvent(QKeyEvent* event) override;

private:
    void createGroupBoxes();
    void createControls();
    void keepCaptionsClearOfTheirFields();
    void createButtons();
    void applyTabOrder();
    void createStorage();

    void restoreForShowing();
    void saveOnClosing();
    void centreOnScreen();

    // The settings file's view of this dialog; outlives FormStorage1, which uses it.
    std::unique_ptr<xkt::StoredForm> storedForm_;
    bool shownBefore_ = false;
};
