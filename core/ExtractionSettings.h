// The 21 values that define the three extraction channels, and their defaults.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace xkt {

// The three channels, numbered as in the settings (1, 2, 3).
enum class Channel { RegisterListing = 1, NvRamDump = 2, NvRamTextListing = 3 };

// The order in which the run tests the channels on every line.
inline constexpr std::array<Channel, 3> kTestOrder = {
    Channel::NvRamTextListing, Channel::RegisterListing, Channel::NvRamDump};

// A place in a line (1-based position, length) and the bytes expected there.
struct MarkerField {
    int32_t position = 1;
    int32_t length = 0;
    std::string text;  // Windows-1250 bytes, compared exactly

    bool operator==(const MarkerField& o) const {
        return position == o.position && length == o.length && text == o.text;
    }
};

struct ChannelSettings {
    MarkerField start;
    MarkerField stop;
    std::string outputFileName;  // Windows-1250 bytes; relative to the current directory

    bool operator==(const ChannelSettings& o) const {
        return start == o.start && stop == o.stop && outputFileName == o.outputFileName;
    }
};

struct ExtractionSettings {
    ChannelSettings registerListing;
    ChannelSettings nvRamDump;
    ChannelSettings nvRamTextListing;

    ChannelSettings& operator[](Channel c);
    const ChannelSettings& operator[](Channel c) const;

    // The values at program start, which Reset restores.
    static ExtractionSettings Defaults();
    void ResetToDefaults() { *this = Defaults(); }

    bool operator==(const ExtractionSettings& o) const {
        return registerListing == o.registerListing && nvRamDump == o.nvRamDump &&
               nvRamTextListing == o.nvRamTextListing;
    }
    bool operator!=(const ExtractionSettings& o) const { return !(*this == o); }
};

}  // namespace xkt
