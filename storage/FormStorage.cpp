#include "FormStorage.h"

#include <array>
#include <cstdint>
#include <optional>
#include <string_view>
#include <system_error>
#include <utility>
#include <vector>

#include "IniFile.h"
#include "IniFileOnDisk.h"
#include "IntegerText.h"
#include "SettingsLocation.h"

namespace xkt {

// Every save builds the whole new file and puts it in place at once. Writing key by key, a
// failure would leave the keys before it written; here a failed save leaves the file exactly
// as it was. The failures that really happen (a read-only file or folder, a missing right)
// strike at the first key, where both ways leave the file unchanged; for the others (a full
// disk in the middle of a save) a file that mixes two saves is worth nothing to the user,
// while saved stays clear either way and the save is tried again at program end.

namespace {

struct StoredProp {
    std::string_view control;
    std::string_view property;
};

// The dialog's stored-property list, in the order of reading and writing.
constexpr std::array<StoredProp, 21> kStoredProps = {{
    {"Edit1", "Text"},       {"Edit2", "Text"},       {"Edit3", "Text"},
    {"Edit4", "Text"},       {"Edit5", "Text"},       {"Edit6", "Text"},
    {"Edit7", "Text"},       {"Edit8", "Text"},       {"Edit9", "Text"},
    {"SpinEdit1", "Value"},  {"SpinEdit10", "Value"}, {"SpinEdit11", "Value"},
    {"SpinEdit12", "Value"}, {"SpinEdit2", "Value"},  {"SpinEdit3", "Value"},
    {"SpinEdit4", "Value"},  {"SpinEdit5", "Value"},  {"SpinEdit6", "Value"},
    {"SpinEdit7", "Value"},  {"SpinEdit8", "Value"},  {"SpinEdit9", "Value"},
}};

std::string KeyOf(const StoredProp& prop) {
    return std::string(prop.control) + "_" + std::string(prop.property);
}

const SettingsField& FieldOf(const StoredProp& prop) { return *FindSettingsField(prop.control); }

// Sums and differences of screen coordinates wrap around like the window system's 32-bit
// arithmetic instead of overflowing.
int32_t Wrap(int64_t value) { return static_cast<int32_t>(static_cast<uint32_t>(value)); }

// "Flags" and "ShowCmd" also take C's hexadecimal form "0x...".
std::optional<int32_t> ParsePlacementInteger(std::string text) {
    if (text.size() > 2 && text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        text = "$" + text.substr(2);
    return ParseIntegerText(text);
}

// The words of "MinMaxPos" and "NormPos": separated by runs of blanks and commas.
std::vector<std::string> SplitWords(const std::string& text) {
    std::vector<std::string> words;
    std::string word;
    for (char c : text) {
        if (c == ' ' || c == ',') {
            if (!word.empty()) words.push_back(std::move(word));
            word.clear();
        } else {
            word += c;
        }
    }
    if (!word.empty()) words.push_back(std::move(word));
    return words;
}

int32_t WordOr(const std::vector<std::string>& words, std::size_t index, int32_t fallback) {
    if (index >= words.size()) return fallback;
    return ParseIntegerText(words[index]).value_or(fallback);
}

std::string FormatFour(int32_t a, int32_t b, int32_t c, int32_t d) {
    return FormatIntegerText(a) + "," + FormatIntegerText(b) + "," + FormatIntegerText(c) + "," +
           FormatIntegerText(d);
}

}  // namespace

WindowState WindowStateOfShowCmd(int32_t showCmd) {
    switch (showCmd) {
    case 2:
    case 6: return WindowState::Minimized;
    case 3: return WindowState::Maximized;
    default: return WindowState::Normal;
    }
}

std::string TrimControlChars(const std::string& text) {
    auto isControl = [](char c) { return static_cast<unsigned char>(c) <= 32; };
    std::size_t begin = 0, end = text.size();
    while (begin < end && isControl(text[begin])) ++begin;
    while (end > begin && isControl(text[end - 1])) --end;
    return text.substr(begin, end - begin);
}

FormStorage::FormStorage(StoredForm& form, std::string iniPath)
    : form_(form), iniPath_(std::move(iniPath)) {}

void FormStorage::RestoreSettings() {
    saved_ = false;
    IniDocument file;
    try {
        file = LoadIniDocument(SettingsFileToRead(iniPath_));
    } catch (const std::system_error& e) {
        throw EIniFileException("Unable to read " + iniPath_ + ": " + e.code().message());
    }
    RestoreSettingsFrom(file);
}

void FormStorage::RestoreSettingsFrom(const IniDocument& file) {
    saved_ = false;
    auto read = [&file](std::string_view key, std::string_view fallback) {
        return file.ReadString(kIniSection, key, fallback);
    };

    // The placement; an exception from the form ends the restore here.
    WindowPlacement placement = form_.Placement();
    placement.showCmd = 0;  // not on the screen yet
    placement.flags = ParsePlacementInteger(read("Flags", "")).value_or(placement.flags);
    const PlacementRect frame = form_.FrameRect();
    const std::string minMaxPos = read("MinMaxPos", "");
    if (!minMaxPos.empty()) {
        const std::vector<std::string> words = SplitWords(minMaxPos);
        placement.minPosition = {WordOr(words, 0, 0), WordOr(words, 1, 0)};
        placement.maxPosition = {WordOr(words, 2, 0), WordOr(words, 3, 0)};
    }
    const std::string normPos = read("NormPos", "");
    if (!normPos.empty()) {
        const std::vector<std::string> words = SplitWords(normPos);
        placement.normalPosition = {WordOr(words, 0, frame.left), WordOr(words, 1, frame.top),
                                    WordOr(words, 2, frame.right), WordOr(words, 3, frame.bottom)};
    }
    if (!minMaxPos.empty() || !normPos.empty()) {
        // The dialog cannot be resized: its present size wins over the stored one.
        PlacementRect& r = placement.normalPosition;
        r.right = Wrap(int64_t{r.left} + Wrap(int64_t{frame.right} - frame.left));
        r.bottom = Wrap(int64_t{r.top} + Wrap(int64_t{frame.bottom} - frame.top));
        if (r.right > r.left) form_.SetPlacement(placement);
    }
    form_.SetWindowState(WindowStateOfShowCmd(ParsePlacementInteger(read("ShowCmd", "")).value_or(0)));

    restored_ = true;

    for (const StoredProp& prop : kStoredProps) {
        const SettingsField& field = FieldOf(prop);
        const std::string key = KeyOf(prop);
        try {
            if (field.isInteger()) {
                const std::string text =
                    TrimControlChars(read(key, FormatIntegerText(form_.Value(field))));
                form_.SetValue(field, ParseIntegerText(text).value_or(0));
            } else {
                form_.SetText(field, TrimControlChars(read(key, form_.Text(field))));
            }
        } catch (const std::exception&) {
            // One value that cannot be restored does not keep the others from it.
        }
    }

    // The maximized position is always the one that hides the dialog's frame.
    WindowPlacement last = form_.Placement();
    const PlacementPoint frameSize = form_.DialogFrameSize();
    last.maxPosition = {Wrap(-int64_t{frameSize.x}), Wrap(-int64_t{frameSize.y})};
    if (!form_.IsVisible()) last.showCmd = 0;
    form_.SetPlacement(last);
}

void FormStorage::SaveSettings(bool ending) {
    if (!restored_) return;

    const WindowPlacement p = form_.Placement();
    std::vector<std::pair<std::string, std::string>> entries = {
        {"Flags", FormatIntegerText(p.flags)},
        {"ShowCmd", FormatIntegerText(p.showCmd)},
        {"MinMaxPos", FormatFour(p.minPosition.x, p.minPosition.y, p.maxPosition.x, p.maxPosition.y)},
        {"NormPos", FormatFour(p.normalPosition.left, p.normalPosition.top, p.normalPosition.right,
                               p.normalPosition.bottom)},
        {"Visible", ending ? "1" : "0"},
    };
    for (const StoredProp& prop : kStoredProps) {
        const SettingsField& field = FieldOf(prop);
        const std::string value =
            field.isInteger() ? FormatIntegerText(form_.Value(field)) : form_.Text(field);
        entries.emplace_back(KeyOf(prop), TrimControlChars(value));
    }

    try {
        IniDocument file = LoadIniDocument(SettingsFileToRead(iniPath_));
        for (const auto& [key, value] : entries) file.WriteString(kIniSection, key, value);
        SaveIniDocument(iniPath_, file);
    } catch (const std::system_error&) {
        throw EIniFileException("Unable to write to " + std::string(kIniFileName));
    }
    saved_ = true;
}

void FormStorage::SaveAtEnd() {
    if (restored_ && !saved_) SaveSettings(true);
}

}  // namespace xkt
