// Keeps the settings dialog's 21 values and its window placement in the settings file.
#pragma once

#include <string>

#include "StoredForm.h"

namespace xkt {

class IniDocument;

class FormStorage {
public:
    // `iniPath` is where the file lives; error messages name it "XKTCut.ini" all the same.
    FormStorage(StoredForm& form, std::string iniPath);

    // Loads the file into the form: the placement first, then the 21 values in the stored
    // order. Clears saved, sets restored. A missing file, section or key keeps the form's
    // present value. A file that exists but cannot be read (a device, FIFO or folder in its
    // place, a missing right) raises EIniFileException "Unable to read <path>: <reason>" and
    // ends the restore like a failed placement: nothing restored, restored as it was, so
    // that no save writes over a file that was never read. An exception from the form while
    // the placement is applied ends the restore with the values untouched and restored as
    // it was; one while a value is set skips that value only.
    void RestoreSettings();

    // RestoreSettings over a file already read.
    void RestoreSettingsFrom(const IniDocument& file);

    // Writes the placement, "Visible" ("1" when `ending`) and the 21 values, the file
    // replaced whole and at once. Does nothing, not even open the file, unless restored is
    // set. Sets saved on success; on failure raises EIniFileException "Unable to write to
    // XKTCut.ini", the file keeps every key it had and saved stays clear.
    void SaveSettings(bool ending);

    // The save when the dialog is destroyed at program end: SaveSettings(true) if restored
    // is set and saved is clear, nothing otherwise. May raise like SaveSettings.
    void SaveAtEnd();

    bool restored() const { return restored_; }
    bool saved() const { return saved_; }
    const std::string& iniPath() const { return iniPath_; }

private:
    StoredForm& form_;
    std::string iniPath_;
    bool restored_ = false;
    bool saved_ = false;
};

// The window state a stored show command gives: 1, 5 and 9 normal, 2 and 6 minimized,
// 3 maximized, anything else normal.
WindowState WindowStateOfShowCmd(int32_t showCmd);

// `text` without its leading and trailing characters of code 32 or below.
std::string TrimControlChars(const std::string& text);

}  // namespace xkt
