// A whole analysis run with settings, starting outputs and capture from the input: every
// output holds what it held before (cut by the append trim when the run opened it),
// followed by whole lines only, each a line of the capture, in the capture's order, or the
// separator line. The capture itself never changes, and the run leaves no file open.
//
// The input is five parts cut at "\n--8<--\n": the settings file, the starting bytes of
// A.TXT, B.TXT and C.TXT (a part of exactly "~" leaves that file out), and the capture
// "in.xkt". The output names come from the settings; a name other than A.TXT, B.TXT, C.TXT
// or in.xkt (the capture itself) is replaced by one of them, picked by its bytes, so that
// the run never writes outside its folder.
#include <unistd.h>

#include <array>
#include <cstdint>
#include <numeric>
#include <string>

#include "Analysis.h"
#include "FileShareTable.h"
#include "FuzzSupport.h"
#include "InOutError.h"
#include "ProgressReporter.h"
#include "SettingsForm.h"

using namespace xkt;
using namespace xkt::fuzz;

namespace {

const std::array<std::string, 3> kOutputs = {"A.TXT", "B.TXT", "C.TXT"};
const std::string kInput = "in.xkt";

std::string AllowedName(const std::string& name) {
    for (const std::string& allowed : kOutputs)
        if (name == allowed) return name;
    if (name == kInput) return name;
    const unsigned sum = std::accumulate(name.begin(), name.end(), 0u, [](unsigned a, char c) { return a + uint8_t(c); });
    return sum % 4 == 3 ? kInput : kOutputs[sum % 4];
}

// Checks that `appended` is whole lines, each the separator or a capture line at or after
// the one matched before.
void CheckAppended(const std::string& file, const std::string& appended, const std::vector<std::string>& lines) {
    size_t next = 0, start = 0;
    while (start < appended.size()) {
        const size_t cr = appended.find('\r', start);
        if (cr == std::string::npos || cr + 1 >= appended.size() || appended[cr + 1] != '\n')
            Fail(file + ": appended bytes do not end in a whole line");
        const std::string_view line(appended.data() + start, cr - start);
        start = cr + 2;
        if (line == SectionSeparator) continue;
        while (next < lines.size() && lines[next] != line) ++next;
        if (next == lines.size()) Fail(file + ": a line that is not the capture's, or out of order");
    }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    const std::string dir = ScratchFolder() + "/";  // libFuzzer's own paths may be relative: no chdir
    const std::vector<std::string> parts = SplitParts(data, size, 5);
    const std::string& capture = parts[4];

    WriteFile(dir + "XKTCut.ini", parts[0]);
    for (size_t i = 0; i < kOutputs.size(); ++i) {
        unlink((dir + kOutputs[i]).c_str());
        if (parts[1 + i] != "~") WriteFile(dir + kOutputs[i], parts[1 + i]);
    }
    WriteFile(dir + kInput, capture);

    ExtractionSettings settings;
    try {
        settings = LoadSettingsLikeDialog(dir + "XKTCut.ini");
    } catch (const std::exception&) {
        return 0;  // settings that cannot be read stop before any run
    }
    for (Channel c : kTestOrder) settings[c].outputFileName = dir + AllowedName(settings[c].outputFileName);

    std::array<std::optional<std::string>, 3> before;
    for (size_t i = 0; i < kOutputs.size(); ++i) before[i] = ReadFile(dir + kOutputs[i]);

    NullProgressReporter progress;
    try {
        RunAnalysis(dir + kInput, settings, progress);
    } catch (const EInOutError& e) {
        // Two channels on one file at once, or an output that is the capture.
        if (e.code() != 32) Fail(std::string("the run failed with ") + e.what());
    }
    if (RecordedFileShareCount() != 0) Fail("the run left a file open");
    if (ReadFile(dir + kInput) != capture) Fail("the capture changed");

    const std::vector<std::string> lines = ModelLines(capture);
    for (size_t i = 0; i < kOutputs.size(); ++i) {
        const std::optional<std::string> after = ReadFile(dir + kOutputs[i]);
        if (after == before[i]) continue;
        if (!after) Fail(kOutputs[i] + " disappeared");
        const std::string kept = before[i] ? ModelAppendTrim(*before[i]) : std::string();
        if (after->compare(0, kept.size(), kept) != 0) Fail(kOutputs[i] + ": the earlier bytes changed");
        CheckAppended(kOutputs[i], after->substr(kept.size()), lines);
    }
    return 0;
}
