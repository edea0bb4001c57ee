// The 21 extraction settings: defaults, Reset, the control table and the spin-edit range.
#include <gtest/gtest.h>

#include <cstdint>
#include <set>
#include <string>
#include <utility>

#include "ExtractionSettings.h"
#include "SettingsFields.h"

namespace xkt {
namespace {

// The settings table, one row per control: channel, role and default.
struct Row {
    const char* control;
    Channel channel;
    FieldRole role;
    int32_t number;    // for the spin edits
    const char* text;  // for the edits
};

using C = Channel;
using R = FieldRole;
// There are 21 rows, one for each of the 3 channels and 7 roles. A spin edit has a null text and
// an edit has 0 as its number, so a null text is what marks an integer field.
const Row kTable[] = {
    {"SpinEdit1", C::RegisterListing, R::StartPosition, 21, nullptr},
    {"SpinEdit2", C::RegisterListing, R::StartLength, 15, nullptr},
    {"Edit1", C::RegisterListing, R::StartText, 0, "CALL - REGISTER"},
    {"SpinEdit7", C::RegisterListing, R::StopPosition, 4, nullptr},
    {"SpinEdit8", C::RegisterListing, R::StopLength, 1, nullptr},
    {"Edit2", C::RegisterListing, R::StopText, 0, "/"},
    {"Edit3", C::RegisterListing, R::OutputFileName, 0, "REGISTR.TXT"},
    {"SpinEdit3", C::NvRamDump, R::StartPosition, 1, nullptr},
    {"SpinEdit4", C::NvRamDump, R::StartLength, 3, nullptr},
    {"Edit4", C::NvRamDump, R::StartText, 0, "UE-"},
    {"SpinEdit11", C::NvRamDump, R::StopPosition, 1, nullptr},
    {"SpinEdit12", C::NvRamDump, R::StopLength, 3, nullptr},
    {"Edit6", C::NvRamDump, R::StopText, 0, "END"},
    {"Edit5", C::NvRamDump, R::OutputFileName, 0, "UE_RAM.NVR"},
    {"SpinEdit5", C::NvRamTextListing, R::StartPosition, 18, nullptr},
    {"SpinEdit6", C::NvRamTextListing, R::StartLength, 3, nullptr},
    {"Edit7", C::NvRamTextListing, R::StartText, 0, "SYS"},
    {"SpinEdit9", C::NvRamTextListing, R::StopPosition, 4, nullptr},
    {"SpinEdit10", C::NvRamTextListing, R::StopLength, 1, nullptr},
    {"Edit9", C::NvRamTextListing, R::StopText, 0, "/"},
    {"Edit8", C::NvRamTextListing, R::OutputFileName, 0, "UE_RAM.TXT"},
};

// The lookup is by exact name. A lowercase spelling and names past the last control both give
// null, and the table must hold as many fields as these rows.
TEST(SettingsTest, TheTableMapsEveryControlToItsValue) {
    ASSERT_EQ(SettingsFields().size(), std::size(kTable));
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.control);
        const SettingsField* f = FindSettingsField(row.control);
        ASSERT_NE(f, nullptr);
        EXPECT_EQ(f->control, row.control);
        EXPECT_EQ(f->channel, row.channel);
        EXPECT_EQ(f->role, row.role);
        EXPECT_EQ(f->isInteger(), row.text == nullptr);
        // Only the output file names are held in upper case.
        EXPECT_EQ(f->isUpperCase(), row.role == R::OutputFileName);
    }
    EXPECT_EQ(FindSettingsField("SpinEdit13"), nullptr);
    EXPECT_EQ(FindSettingsField("spinedit1"), nullptr);
    EXPECT_EQ(FindSettingsField("Edit10"), nullptr);
}

// set::insert reports false for a pair it already holds, so any duplicate (channel, role) pair
// fails and names its control. A size of 21 also shows that all 21 pairs appear.
TEST(SettingsTest, EveryChannelValueHasExactlyOneControl) {
    std::set<std::pair<Channel, FieldRole>> seen;
    for (const SettingsField& f : SettingsFields()) EXPECT_TRUE(seen.insert({f.channel, f.role}).second) << f.control;
    EXPECT_EQ(seen.size(), 21u);
}

// SettingsFields is ordered by control number, not by channel as kTable is: indices 0 to 11 are
// SpinEdit1 to SpinEdit12, and 12 to 20 are Edit1 to Edit9.
TEST(SettingsTest, ResetOrderIsTheTwelveSpinEditsThenTheNineEdits) {
    const auto& fields = SettingsFields();
    for (size_t i = 0; i < 12; ++i) EXPECT_EQ(fields[i].control, "SpinEdit" + std::to_string(i + 1));
    for (size_t i = 0; i < 9; ++i) EXPECT_EQ(fields[12 + i].control, "Edit" + std::to_string(i + 1));
}

TEST(SettingsTest, DefaultsAreThoseOfTheTable) {
    const ExtractionSettings s = ExtractionSettings::Defaults();
    for (const Row& row : kTable) {
        SCOPED_TRACE(row.control);
        const SettingsField& f = *FindSettingsField(row.control);
        if (row.text)
            EXPECT_EQ(TextOf(s, f), row.text);
        else
            EXPECT_EQ(IntegerOf(s, f), row.number);
    }
    // The named member and the Channel index reach the same values that the field table reaches.
    EXPECT_EQ(s.registerListing.start.text, "CALL - REGISTER");
    EXPECT_EQ(s[Channel::NvRamDump].stop.text, "END");
    EXPECT_EQ(s[Channel::NvRamTextListing].outputFileName, "UE_RAM.TXT");
}

// Each field gets its own edited value, and reading them all back shows that no two fields share
// storage. Only then does ResetToDefaults have to restore equality with a fresh default set.
TEST(SettingsTest, ResetAfterAnyEditRestoresTheDefaults) {
    ExtractionSettings s = ExtractionSettings::Defaults();
    for (const SettingsField& f : SettingsFields()) {
        if (f.isInteger())
            IntegerOf(s, f) = -7;
        else
            TextOf(s, f) = "edited";
    }
    EXPECT_NE(s, ExtractionSettings::Defaults());
    for (const SettingsField& f : SettingsFields()) {
        if (f.isInteger())
            EXPECT_EQ(IntegerOf(s, f), -7) << f.control;
        else
            EXPECT_EQ(TextOf(s, f), "edited") << f.control;
    }
    s.ResetToDefaults();
    EXPECT_EQ(s, ExtractionSettings::Defaults());
}

// Start positions and lengths are clamped to 1 to 80, so 0 gives 1 and 95 gives 80. Stop fields
// pass through every value, the int32 extremes included. minValue is 1 or 0 to match.
TEST(SettingsTest, StartFieldsAreKeptWithin1To80AndStopFieldsAreUnbounded) {
    for (const SettingsField& f : SettingsFields()) {
        if (!f.isInteger()) continue;
        SCOPED_TRACE(std::string(f.control));
        const bool start = f.role == R::StartPosition || f.role == R::StartLength;
        EXPECT_EQ(f.isBounded(), start);
        EXPECT_EQ(f.minValue(), start ? 1 : 0);  // what a non-integer text reads as
        if (start) {
            EXPECT_EQ(ApplyRange(f, 0), 1);
            EXPECT_EQ(ApplyRange(f, -5), 1);
            EXPECT_EQ(ApplyRange(f, 1), 1);
            EXPECT_EQ(ApplyRange(f, 40), 40);
            EXPECT_EQ(ApplyRange(f, 80), 80);
            EXPECT_EQ(ApplyRange(f, 95), 80);
            EXPECT_EQ(ApplyRange(f, INT32_MAX), 80);
        } else {
            for (const int32_t v : {0, -5, 95, INT32_MIN, INT32_MAX}) EXPECT_EQ(ApplyRange(f, v), v);
        }
    }
}

// The enum values are 1, 2 and 3, so kTestOrder visits channel 3 first, then 1, then 2.
TEST(SettingsTest, TheChannelsAreTestedInTheOrder3Then1Then2) {
    EXPECT_EQ(kTestOrder[0], Channel::NvRamTextListing);
    EXPECT_EQ(kTestOrder[1], Channel::RegisterListing);
    EXPECT_EQ(kTestOrder[2], Channel::NvRamDump);
    EXPECT_EQ(static_cast<int>(Channel::RegisterListing), 1);
    EXPECT_EQ(static_cast<int>(Channel::NvRamDump), 2);
    EXPECT_EQ(static_cast<int>(Channel::NvRamTextListing), 3);
}

}  // namespace
}  // namespace xkt
