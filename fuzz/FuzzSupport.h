// What the fuzz targets share: the line rules written out once more, independently of
// core/LineFile, a scratch folder, and the splitting of an input into parts.
#pragma once

#include <stdlib.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

namespace xkt::fuzz {

// The lines of a file's bytes. The content ends before the first 0x1A; a line ends at CR,
// which takes an LF right after it along; an LF elsewhere is a byte of the line; bytes after
// the last line end make one more line; empty content has no lines.
inline std::vector<std::string> ModelLines(std::string_view bytes) {
    const std::string_view content = bytes.substr(0, bytes.find('\x1a'));
    std::vector<std::string> lines;
    size_t i = 0;
    while (i < content.size()) {
        const size_t cr = content.find('\r', i);
        if (cr == std::string_view::npos) {
            lines.emplace_back(content.substr(i));
            break;
        }
        lines.emplace_back(content.substr(i, cr - i));
        i = cr + 1;
        if (i < content.size() && content[i] == '\n') ++i;
    }
    return lines;
}

// What opening a file for appending leaves of it: it is cut at the first 0x1A among its
// last 128 bytes.
inline std::string ModelAppendTrim(const std::string& bytes) {
    const size_t start = bytes.size() > 128 ? bytes.size() - 128 : 0;
    const size_t z = bytes.find('\x1a', start);
    return z == std::string::npos ? bytes : bytes.substr(0, z);
}

// An input cut into parts at each "\n--8<--\n"; missing parts are empty.
inline std::vector<std::string> SplitParts(const uint8_t* data, size_t size, size_t count) {
    static constexpr std::string_view kCut = "\n--8<--\n";
    std::string_view rest(reinterpret_cast<const char*>(data), size);
    std::vector<std::string> parts;
    while (parts.size() + 1 < count) {
        const size_t at = rest.find(kCut);
        if (at == std::string_view::npos) break;
        parts.emplace_back(rest.substr(0, at));
        rest.remove_prefix(at + kCut.size());
    }
    parts.emplace_back(rest);
    parts.resize(count);
    return parts;
}

// A folder of our own for the whole fuzzing session, in memory when /dev/shm is there. It
// is removed at exit; the name is never freed, so that the removal can still use it.
inline const std::string& ScratchFolder() {
    static const std::string* const path = [] {
        std::string templ = (access("/dev/shm", W_OK) == 0 ? "/dev/shm" : "/tmp") + std::string("/xkt-fuzz-XXXXXX");
        if (!mkdtemp(templ.data())) std::abort();
        return new std::string(templ);
    }();
    static const bool cleanup = std::atexit([] {
        std::error_code ignored;
        std::filesystem::remove_all(*path, ignored);
    }) == 0;
    (void)cleanup;
    return *path;
}

inline std::optional<std::string> ReadFile(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) return std::nullopt;
    std::ostringstream bytes;
    bytes << in.rdbuf();
    return bytes.str();
}

inline void WriteFile(const std::string& path, const std::string& bytes) {
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << bytes;
    if (!out.flush()) std::abort();
}

// Stops the fuzzer with a finding.
[[noreturn]] inline void Fail(const std::string& what) {
    std::fprintf(stderr, "FINDING: %s\n", what.c_str());
    std::abort();
}

}  // namespace xkt::fuzz
