// The batch command under single faults aimed at one file by name (FaultShim's
// XKT_FAULT_PATH), so that each case stays the same call whatever else the program does.
// Every case here is a fault that once lost data or was reported as success.
#include <gtest/gtest.h>

#include <climits>
#include <filesystem>
#include <cstdlib>
#include <map>
#include <optional>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "TempDir.h"

namespace xkt::test {
namespace {

// UE_RAM.TXT is the default name of the text listing's output, which the settings file
// moves to UE_TEXT.TXT: it appears only when the settings are not what the file says.
const char* const kOutputs[] = {"REGISTR.TXT", "UE_RAM.NVR", "UE_TEXT.TXT", "UE_RAM.TXT"};
const std::string kEarlierRegisters = "Earlier register line\r\n";
const std::string kEarlierDump = "Earlier dump line\r\n\x1a";

struct FaultCase {
    const char* what;
    const char* file;   // the last component of the file whose calls count
    const char* kind;   // stat, fstat, open, read, write, close, fcntl
    int at;             // the call of that kind on that file to fault
    const char* error;  // EIO, EINTR, ...
    int exitStatus;     // 0: the fault must change nothing at all
    bool every = false; // every such call from `at` on fails
};

const FaultCase kCases[] = {
    // The existence test of an output is the one thing that decides between appending and
    // creating: a failed one must never count as "absent", which would empty the file.
    {"a failed existence test before the first section", "REGISTR.TXT", "stat", 1, "EIO", 1},
    {"failed opens once a section was written", "REGISTR.TXT", "open", 2, "EIO", 1, true},
    {"an existence test that is busy", "UE_RAM.NVR", "stat", 1, "EAGAIN", 1},
    {"an interrupted existence test", "REGISTR.TXT", "stat", 1, "EINTR", 0},
    {"an interrupted existence test of a file still missing", "UE_TEXT.TXT", "stat", 1, "EINTR", 0},
    {"an interrupted status of the input", "Pelkor.xkt", "fstat", 1, "EINTR", 0},
    {"an interrupted status of an output", "UE_RAM.NVR", "fstat", 1, "EINTR", 0},
    // The lock that keeps two running copies from writing one file.
    {"a lock that fails for another reason than a holder", "REGISTR.TXT", "fcntl", 1, "EIO", 1},
    {"a lock that is interrupted", "REGISTR.TXT", "fcntl", 1, "EINTR", 0},
    // Settings that cannot be read are not replaced by the defaults.
    {"a settings file that cannot be opened", "XKTCut.ini", "open", 1, "EIO", 2},
    {"a settings file that cannot be read", "XKTCut.ini", "read", 1, "EIO", 2},
    {"an interrupted open of the settings file", "XKTCut.ini", "open", 1, "EINTR", 0},
    {"an interrupted read of the settings file", "XKTCut.ini", "read", 1, "EINTR", 0},
};

std::string RealPath(const std::string& path) {
    char resolved[PATH_MAX];
    if (!realpath(path.c_str(), resolved)) throw std::runtime_error("realpath " + path);
    return resolved;
}

// A folder with the sample capture, earlier lines in two outputs (one ending in Ctrl-Z),
// no third output, and a settings file that keeps the defaults.
struct Scene {
    TempDir temp;
    std::string dir = RealPath(temp.path());

    Scene() {
        WriteWholeFile(dir + "/Pelkor.xkt", ReadWholeFile(XKT_SAMPLE_CAPTURE));
        WriteWholeFile(dir + "/REGISTR.TXT", kEarlierRegisters);
        WriteWholeFile(dir + "/UE_RAM.NVR", kEarlierDump);
        std::filesystem::create_directories(dir + "/config");
        WriteWholeFile(dir + "/config/XKTCut.ini", "[ValueSave]\r\nEdit8_Text=UE_TEXT.TXT\r\n");
    }

    CommandResult Run(const FaultCase* fault) const {
        CommandSetup setup;
        setup.env = {{"LD_PRELOAD", XKT_FAULT_SHIM},
                     {"HOME", dir},
                     {"XDG_CONFIG_HOME", dir + "/config"},
                     {"XKT_FAULT_DIR", dir}};
        if (fault) {
            setup.env.insert(setup.env.end(), {{"XKT_FAULT_PATH", fault->file},
                                               {"XKT_FAULT_KIND", fault->kind},
                                               {"XKT_FAULT_AT", std::to_string(fault->at)},
                                               {"XKT_FAULT_ERROR", fault->error},
                                               {"XKT_FAULT_LOG", temp / "faults.log"}});
            if (fault->every) setup.env.emplace_back("XKT_FAULT_EVERY", "1");
        }
        return RunCommand(XKT_BATCH_COMMAND, {"-q", dir + "/Pelkor.xkt"}, setup);
    }

    std::map<std::string, std::optional<std::string>> Outputs() const {
        std::map<std::string, std::optional<std::string>> files;
        for (const char* name : kOutputs)
            files[name] = PathExists(dir + "/" + name) ? std::optional(ReadWholeFile(dir + "/" + name)) : std::nullopt;
        return files;
    }
};

TEST(FaultInjection, SingleFaultsOnNamedFiles) {
    Scene clean;
    const CommandResult reference = clean.Run(nullptr);
    ASSERT_EQ(reference.exitStatus, 0) << reference.err;
    const auto expected = clean.Outputs();
    ASSERT_EQ(*expected.at("REGISTR.TXT"), kEarlierRegisters + expected.at("REGISTR.TXT")->substr(kEarlierRegisters.size()));

    for (const FaultCase& c : kCases) {
        SCOPED_TRACE(std::string(c.what) + ": " + c.kind + " #" + std::to_string(c.at) + (c.every ? " and on" : "") +
                     " of " + c.file + " fails with " + c.error);
        Scene scene;
        const auto before = scene.Outputs();
        const CommandResult result = scene.Run(&c);
        ASSERT_TRUE(PathExists(scene.temp / "faults.log")) << "the fault was never reached";
        EXPECT_EQ(result.exitStatus, c.exitStatus) << result.err;
        const auto after = scene.Outputs();
        if (c.exitStatus == 0) {
            EXPECT_EQ(result.err, "");
            EXPECT_EQ(after, expected);
            continue;
        }
        EXPECT_NE(result.err.find("xktcut-batch: "), std::string::npos) << result.err;
        for (const char* name : kOutputs) {
            SCOPED_TRACE(name);
            const auto& now = after.at(name);
            if (now == before.at(name)) continue;
            // Anything else is what the fault-free run wrote, cut short.
            ASSERT_TRUE(now && expected.at(name));
            EXPECT_EQ(*now, expected.at(name)->substr(0, now->size()));
        }
    }
}

}  // namespace
}  // namespace xkt::test
