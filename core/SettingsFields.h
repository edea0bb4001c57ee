// The 21 settings as the dialog's controls hold them. A control's name is part of the
// settings file's format, so this table is the one mapping between names and values.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "ExtractionSettings.h"

namespace xkt {

enum class FieldRole { StartPosition, StartLength, StartText, StopPosition, StopLength, StopText, OutputFileName };

struct SettingsField {
    std::string_view control;  // "SpinEdit1", "Edit3", ...
    Channel channel;
    FieldRole role;

    bool isInteger() const {
        return role == FieldRole::StartPosition || role == FieldRole::StartLength ||
               role == FieldRole::StopPosition || role == FieldRole::StopLength;
    }
    // Start fields are kept within 1..80; stop fields are unbounded (min == max == 0).
    int32_t minValue() const { return isBounded() ? 1 : 0; }
    int32_t maxValue() const { return isBounded() ? 80 : 0; }
    bool isBounded() const { return role == FieldRole::StartPosition || role == FieldRole::StartLength; }
    bool isUpperCase() const { return role == FieldRole::OutputFileName; }
};

// SpinEdit1..SpinEdit12, then Edit1..Edit9: the order in which Reset sets them.
const std::array<SettingsField, 21>& SettingsFields();

// The field of a control name (exact, case-sensitive), or nullptr.
const SettingsField* FindSettingsField(std::string_view control);

int32_t& IntegerOf(ExtractionSettings& s, const SettingsField& f);
int32_t IntegerOf(const ExtractionSettings& s, const SettingsField& f);
std::string& TextOf(ExtractionSettings& s, const SettingsField& f);
const std::string& TextOf(const ExtractionSettings& s, const SettingsField& f);

// A value set into a spin edit: kept within [min, max] only where min and max differ.
inline int32_t ApplyRange(const SettingsField& f, int32_t value) {
    if (f.minValue() == f.maxValue()) return value;
    if (value < f.minValue()) return f.minValue();
    if (value > f.maxValue()) return f.maxValue();
    return value;
}

}  // namespace xkt
