/*
 * Backs the StoredForm interface with a plain ExtractionSettings, so FormStorage can restore a
 * settings file into it as it does into the dialog. Texts and values go through TextOf and
 * IntegerOf on the held settings, and every value set first passes ApplyRange. Each loader starts
 * from the defaults, restores over them and returns the result.
 */
#include "SettingsForm.h"

#include <utility>

#include "FormStorage.h"

namespace xkt {

ExtractionSettingsForm::ExtractionSettingsForm(ExtractionSettings settings)
    : settings_(std::move(settings)) {}

std::string ExtractionSettingsForm::Text(const SettingsField& field) const {
    return TextOf(settings_, field);
}

void ExtractionSettingsForm::SetText(const SettingsField& field, const std::string& text) {
    TextOf(settings_, field) = text;
}

int32_t ExtractionSettingsForm::Value(const SettingsField& field) const {
    return IntegerOf(settings_, field);
}

void ExtractionSettingsForm::SetValue(const SettingsField& field, int32_t value) {
    IntegerOf(settings_, field) = ApplyRange(field, value);
}

ExtractionSettings LoadSettingsLikeDialog(const IniDocument& file) {
    ExtractionSettingsForm form;
    // The document is given directly, so no file path is needed.
    FormStorage storage(form, {});
    storage.RestoreSettingsFrom(file);
    return form.settings();
}

ExtractionSettings LoadSettingsLikeDialog(const std::string& iniPath) {
    ExtractionSettingsForm form;
    FormStorage storage(form, iniPath);
    storage.RestoreSettings();
    return form.settings();
}

}  // namespace xkt
