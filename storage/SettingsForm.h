// The settings dialog's rules over a plain ExtractionSettings, for a program without the
// dialog (the command line): it loads the settings file the way the dialog does.
#pragma once

#include <string>

#include "ExtractionSettings.h"
#include "IniFile.h"
#include "StoredForm.h"

namespace xkt {

// A StoredForm over an ExtractionSettings. A value set into a start field is kept within
// 1..80, as the dialog's spin edits keep it; texts are kept as given. The placement is only
// kept in memory: the frame never moves and is never visible.
class ExtractionSettingsForm : public StoredForm {
public:
    explicit ExtractionSettingsForm(ExtractionSettings settings = ExtractionSettings::Defaults());

    const ExtractionSettings& settings() const { return settings_; }
    ExtractionSettings& settings() { return settings_; }

    std::string Text(const SettingsField& field) const override;
    void SetText(const SettingsField& field, const std::string& text) override;
    int32_t Value(const SettingsField& field) const override;
    void SetValue(const SettingsField& field, int32_t value) override;

    WindowPlacement Placement() const override { return placement_; }
    void SetPlacement(const WindowPlacement& placement) override { placement_ = placement; }
    void SetWindowState(WindowState state) override { state_ = state; }
    WindowState windowState() const { return state_; }
    PlacementRect FrameRect() const override { return placement_.normalPosition; }
    PlacementPoint DialogFrameSize() const override { return {}; }
    bool IsVisible() const override { return false; }

private:
    ExtractionSettings settings_;
    WindowPlacement placement_;
    WindowState state_ = WindowState::Normal;
};

// The settings as the dialog shows them at its first showing: the defaults, then `file`
// restored over them (a missing section or key keeps the default).
ExtractionSettings LoadSettingsLikeDialog(const IniDocument& file);

// The same over the file at `iniPath`: a missing file gives the defaults; one that exists but
// cannot be read raises EIniFileException, as the dialog's restore does.
ExtractionSettings LoadSettingsLikeDialog(const std::string& iniPath);

}  // namespace xkt
