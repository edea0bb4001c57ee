// A settings dialog stand-in that behaves like the real one where the settings file can see
// it (spin edits hold text, a bounded one keeps its range when set) and records every call.
#pragma once

#include <map>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "ExtractionSettings.h"
#include "IntegerText.h"
#include "StoredForm.h"

namespace xkt::test {

// Lists flags, showCmd, the min and max points and the normal rectangle as left,top,right,bottom:
// flags 1, showCmd 3, min (1,2), max (3,4) and normal 5,6,7,8 read "1 3 min 1,2 max 3,4 norm
// 5,6,7,8". SetPlacement records this text, so tests compare placements as strings.
inline std::string Describe(const WindowPlacement& p) {
    const auto& n = p.normalPosition;
    return std::to_string(p.flags) + " " + std::to_string(p.showCmd) + " min " +
           std::to_string(p.minPosition.x) + "," + std::to_string(p.minPosition.y) + " max " +
           std::to_string(p.maxPosition.x) + "," + std::to_string(p.maxPosition.y) + " norm " +
           std::to_string(n.left) + "," + std::to_string(n.top) + "," + std::to_string(n.right) +
           "," + std::to_string(n.bottom);
}

// Any state other than Minimized and Maximized prints as Normal.
inline const char* NameOf(WindowState s) {
    switch (s) {
    case WindowState::Minimized: return "Minimized";
    case WindowState::Maximized: return "Maximized";
    default: return "Normal";
    }
}

// Answers every StoredForm call from its public fields, keeping each control's text in texts under
// the control's name. It appends one line to calls per call, getters included, so a test can check
// what was read and written and in what order.
class RecordingForm : public StoredForm {
public:
    RecordingForm() {
        const ExtractionSettings defaults = ExtractionSettings::Defaults();
        // Every field gets an entry here, integers as their formatted text, so Text and Value find
        // one for each; the normal position starts equal to frame.
        for (const SettingsField& f : SettingsFields())
            texts[std::string(f.control)] =
                f.isInteger() ? FormatIntegerText(IntegerOf(defaults, f)) : TextOf(defaults, f);
        placement.normalPosition = frame;
    }

    // The control's text as it stands (for a spin edit: its decimal text).
    std::map<std::string, std::string> texts;
    WindowPlacement placement;
    PlacementRect frame{10, 20, 410, 320};  // 400 x 300
    PlacementPoint dialogFrame{3, 4};
    bool visible = false;
    WindowState state = WindowState::Normal;
    mutable std::vector<std::string> calls;  // the getters record too
    std::string failingControl;    // its setter throws
    bool failingPlacement = false;  // SetPlacement throws

    std::string Text(const SettingsField& f) const override {
        Record("Text " + std::string(f.control));
        // at throws std::out_of_range for a control not in texts.
        return texts.at(std::string(f.control));
    }
    void SetText(const SettingsField& f, const std::string& text) override {
        // Recorded before FailFor, so a refused call still shows in calls while the text stays as
        // it was.
        Record("SetText " + std::string(f.control) + " " + text);
        FailFor(f);
        texts[std::string(f.control)] = text;
    }
    int32_t Value(const SettingsField& f) const override {
        Record("Value " + std::string(f.control));
        // The stored text read as an integer, with the field's minValue passed to ReadIntegerOr as
        // the fallback.
        return ReadIntegerOr(texts.at(std::string(f.control)), f.minValue());
    }
    void SetValue(const SettingsField& f, int32_t value) override {
        Record("SetValue " + std::string(f.control) + " " + std::to_string(value));
        FailFor(f);
        texts[std::string(f.control)] = FormatIntegerText(ApplyRange(f, value));
    }
    WindowPlacement Placement() const override {
        Record("Placement");
        return placement;
    }
    void SetPlacement(const WindowPlacement& p) override {
        Record("SetPlacement " + Describe(p));
        // Throws before anything is stored, so a refused placement leaves placement and frame
        // unchanged.
        if (failingPlacement) throw std::runtime_error("placement refused");
        placement = p;
        frame = p.normalPosition;  // the window moves there
    }
    void SetWindowState(WindowState s) override {
        Record(std::string("SetWindowState ") + NameOf(s));
        state = s;
    }
    PlacementRect FrameRect() const override {
        Record("FrameRect");
        return frame;
    }
    PlacementPoint DialogFrameSize() const override {
        Record("DialogFrameSize");
        return dialogFrame;
    }
    bool IsVisible() const override {
        Record("IsVisible");
        return visible;
    }

    // The SetPlacement calls, described.
    std::vector<std::string> PlacementsSet() const {
        std::vector<std::string> out;
        for (const std::string& c : calls)
            if (c.rfind("SetPlacement ", 0) == 0) out.push_back(c.substr(13));
        return out;
    }
    bool Called(const std::string& prefix) const {
        for (const std::string& c : calls)
            if (c.rfind(prefix, 0) == 0) return true;
        return false;
    }

private:
    // const so that the const getters can record; calls is mutable for that.
    void Record(std::string call) const { calls.push_back(std::move(call)); }
    void FailFor(const SettingsField& f) const {
        if (f.control == failingControl) throw std::runtime_error("setter refused");
    }
};

}  // namespace xkt::test
