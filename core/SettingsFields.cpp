/*
 * Holds the fixed table from control names to a channel and a role, and resolves a field to the
 * member of ExtractionSettings it stands for. FindSettingsField scans the table linearly by exact
 * name. IntegerOf and TextOf first take the field's ChannelSettings, then pick the member by role,
 * so a caller checks isInteger to choose the accessor.
 */
#include "SettingsFields.h"

namespace xkt {

namespace {
using C = Channel;
using R = FieldRole;
// The entries follow SettingsFields' order, not grouped by channel: SpinEdit7 is RegisterListing's
// stop position while SpinEdit9 belongs to NvRamTextListing.
constexpr std::array<SettingsField, 21> kFields = {{
    {"SpinEdit1", C::RegisterListing, R::StartPosition},
    {"SpinEdit2", C::RegisterListing, R::StartLength},
    {"SpinEdit3", C::NvRamDump, R::StartPosition},
    {"SpinEdit4", C::NvRamDump, R::StartLength},
    {"SpinEdit5", C::NvRamTextListing, R::StartPosition},
    {"SpinEdit6", C::NvRamTextListing, R::StartLength},
    {"SpinEdit7", C::RegisterListing, R::StopPosition},
    {"SpinEdit8", C::RegisterListing, R::StopLength},
    {"SpinEdit9", C::NvRamTextListing, R::StopPosition},
    {"SpinEdit10", C::NvRamTextListing, R::StopLength},
    {"SpinEdit11", C::NvRamDump, R::StopPosition},
    {"SpinEdit12", C::NvRamDump, R::StopLength},
    {"Edit1", C::RegisterListing, R::StartText},
    {"Edit2", C::RegisterListing, R::StopText},
    {"Edit3", C::RegisterListing, R::OutputFileName},
    {"Edit4", C::NvRamDump, R::StartText},
    {"Edit5", C::NvRamDump, R::OutputFileName},
    {"Edit6", C::NvRamDump, R::StopText},
    {"Edit7", C::NvRamTextListing, R::StartText},
    {"Edit8", C::NvRamTextListing, R::OutputFileName},
    {"Edit9", C::NvRamTextListing, R::StopText},
}};
}  // namespace

const std::array<SettingsField, 21>& SettingsFields() { return kFields; }

const SettingsField* FindSettingsField(std::string_view control) {
    for (const auto& f : kFields)
        if (f.control == control) return &f;
    return nullptr;
}

int32_t& IntegerOf(ExtractionSettings& s, const SettingsField& f) {
    ChannelSettings& c = s[f.channel];
    switch (f.role) {
    case FieldRole::StartPosition: return c.start.position;
    case FieldRole::StartLength: return c.start.length;
    case FieldRole::StopPosition: return c.stop.position;
    // Every role not matched above, text roles included, lands here, so the caller must pass a
    // field whose isInteger is true.
    default: return c.stop.length;
    }
}

int32_t IntegerOf(const ExtractionSettings& s, const SettingsField& f) {
    // Reuses the mutable overload through const_cast; it only reads the member and returns it by
    // value.
    return IntegerOf(const_cast<ExtractionSettings&>(s), f);
}

std::string& TextOf(ExtractionSettings& s, const SettingsField& f) {
    ChannelSettings& c = s[f.channel];
    switch (f.role) {
    case FieldRole::StartText: return c.start.text;
    case FieldRole::StopText: return c.stop.text;
    // Every role other than the two texts resolves to the output file name, so only non-integer
    // fields belong here.
    default: return c.outputFileName;
    }
}

const std::string& TextOf(const ExtractionSettings& s, const SettingsField& f) {
    return TextOf(const_cast<ExtractionSettings&>(s), f);
}

}  // namespace xkt
