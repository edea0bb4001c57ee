/*
 * Maps each Channel to its ExtractionSettings member, with the const lookup going through the
 * non-const one, and builds the defaults; a value outside the three enumerators returns the
 * NvRamTextListing settings.
 */
#include "ExtractionSettings.h"

namespace xkt {

ChannelSettings& ExtractionSettings::operator[](Channel c) {
    switch (c) {
    case Channel::RegisterListing: return registerListing;
    case Channel::NvRamDump: return nvRamDump;
    case Channel::NvRamTextListing: break;
    }
    return nvRamTextListing;
}

const ChannelSettings& ExtractionSettings::operator[](Channel c) const {
    return const_cast<ExtractionSettings&>(*this)[c];
}

ExtractionSettings ExtractionSettings::Defaults() {
    ExtractionSettings s;
    // Start marker, stop marker (each position, length, text), then the output name.
    s.registerListing = {{21, 15, "CALL - REGISTER"}, {4, 1, "/"}, "REGISTR.TXT"};
    s.nvRamDump = {{1, 3, "UE-"}, {1, 3, "END"}, "UE_RAM.NVR"};
    s.nvRamTextListing = {{18, 3, "SYS"}, {4, 1, "/"}, "UE_RAM.TXT"};
    return s;
}

}  // namespace xkt
