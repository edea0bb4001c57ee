// Synthetic device captures for the benchmark: the shape of examples/Pelkor.xkt, any size.
#pragma once

#include <cstdint>
#include <string>

namespace xkt::bench {

struct CaptureStats {
    uint64_t bytes = 0;
    uint64_t lines = 0;
    uint64_t registerListings = 0, nvRamDumps = 0, nvRamTextListings = 0;
};

// Writes a capture of at least `targetBytes` bytes (it stops at the first line end past
// that size) to `path`: Windows-1250 text with CR LF line ends, every line 20 to 100 bytes
// long, with register listings, NV RAM dumps and NV RAM text listings that the default
// settings recognise, and session noise between them. The same size gives the same bytes.
// Throws std::runtime_error when the file cannot be written.
CaptureStats GenerateCapture(const std::string& path, uint64_t targetBytes);

}  // namespace xkt::bench
