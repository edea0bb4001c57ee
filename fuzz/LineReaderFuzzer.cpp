// LineFile against the line rules of FuzzSupport.h: a file made of the input's bytes (after
// its first byte, which picks the reading calls) is read line by line, then appended to.
//
// Reading: every line, whichever of ReadTextLine, its in-place form, ReadTextLineView and
// SkipTextLine reads it, is the model's line; AtEndOfFile is false exactly while a line is
// left, and stays true. Appending the lines again leaves the file cut as the append trim
// says, followed by each line and CR LF.
#include <cstdint>
#include <string>

#include "FuzzSupport.h"
#include "InOutError.h"
#include "LineFile.h"

using namespace xkt;
using namespace xkt::fuzz;

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    if (size == 0) return 0;
    uint32_t calls = data[0] * 0x9E3779B1u;  // which call reads each line
    const std::string bytes(reinterpret_cast<const char*>(data) + 1, size - 1);
    const std::string path = ScratchFolder() + "/lines";
    WriteFile(path, bytes);
    const std::vector<std::string> expected = ModelLines(bytes);

    LineFile file;
    file.BindFileName(path);
    file.OpenForReading();
    std::string reused, spill;
    for (size_t i = 0;; ++i) {
        const bool end = file.AtEndOfFile();
        if (end != (i == expected.size()))
            Fail("AtEndOfFile is " + std::to_string(end) + " before line " + std::to_string(i + 1) + " of " +
                 std::to_string(expected.size()));
        if (end) break;
        std::string line;
        bool compare = true;
        switch (calls & 3) {
        case 0: line = file.ReadTextLine(); break;
        case 1: file.ReadTextLine(reused); line = reused; break;
        case 2: line = std::string(file.ReadTextLineView(spill)); break;
        case 3: file.SkipTextLine(); compare = false; break;
        }
        calls = calls >> 2 | calls << 30;
        if (compare && line != expected[i]) Fail("line " + std::to_string(i + 1) + " differs from the model");
    }
    // At the end everything reads as the empty string and the end stays.
    if (!file.ReadTextLine().empty() || !file.AtEndOfFile()) Fail("a read past the end");
    file.CloseLineFile();

    file.OpenForAppending();
    std::string written;
    for (const std::string& line : expected) {
        file.WriteTextLine(line);
        written += line + "\r\n";
    }
    file.CloseLineFile();
    if (ReadFile(path) != ModelAppendTrim(bytes) + written) Fail("the appended file differs from the model");
    return 0;
}
