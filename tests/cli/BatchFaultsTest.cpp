// The batch command where files are not what they seem and the system fails: nothing that
// exists is lost, no failure is reported as success, and nothing hangs.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cerrno>
#include <string>
#include <vector>

#include "CommandRunner.h"
#include "TempDir.h"
#include "TestCaptures.h"

namespace xkt {
namespace {

using test::PathExists;
using test::ReadWholeFile;
using test::WriteWholeFile;

const std::string kOld = "old line\r\n";

class BatchFaultsTest : public ::testing::Test {
protected:
    test::CommandResult Batch(const std::vector<std::string>& args, test::CommandSetup setup = {}) {
        setup.workingDir = tmp.path();
        setup.env.emplace_back("XDG_CONFIG_HOME", tmp / "config");
        setup.env.emplace_back("HOME", tmp / "home");
        if (setup.timeoutSeconds == 0) setup.timeoutSeconds = 60;  // a hang fails, not blocks
        return test::RunCommand(XKT_BATCH_COMMAND, args, setup);
    }
    // The batch command on `args` with XKT_FAULT set to `fault` (FaultShim.cpp).
    test::CommandResult WithFault(const std::string& fault, const std::vector<std::string>& args) {
        test::CommandSetup setup;
        setup.preload = XKT_FAULT_SHIM;
        setup.env.emplace_back("XKT_FAULT", fault);
        return Batch(args, setup);
    }

    test::TempDir tmp;
};

std::string Fault(const char* call, const char* file, int err, int skip = 0, int count = -1) {
    return std::string(call) + ":" + file + ":" + std::to_string(err) + ":" + std::to_string(skip) + ":" +
           std::to_string(count);
}

// The worked example twice: two register listings and two dumps.
std::string TwoRuns() { return test::WorkedExampleCapture() + test::WorkedExampleCapture(); }

// Failures of the system on a file the run needs end the run with a message naming the file
// and the reason, keeping what was there and what was written before; EINTR is retried.
TEST_F(BatchFaultsTest, SystemFailuresEndTheRunAndLoseNothing) {
    struct Case {
        const char* what;
        std::string fault;
        int exitStatus;
        std::string err;
        std::string registers;  // REGISTR.TXT afterwards
    };
    const std::string registers = test::WorkedExampleRegisters();
    const Case cases[] = {
        // REGISTR.TXT exists: the first section's start tests it (stat), which also tells
        // its kind, and appends; a later section reopens the file it closed and looks at
        // it (fstat) then.
        {"the existence test fails", Fault("stat", "REGISTR.TXT", EIO, 0, 1), 1,
         "xktcut-batch: in.xkt: I/O error 1117. (REGISTR.TXT: Input/output error)\n", kOld},
        {"a later section's look at the file fails", Fault("fstat", "REGISTR.TXT", EIO, 1, 1), 1,
         "xktcut-batch: in.xkt: I/O error 1117. (REGISTR.TXT: Input/output error)\n", kOld + registers},
        {"the existence test is interrupted", Fault("stat", "REGISTR.TXT", EINTR, 0, 1), 0, "",
         kOld + registers + registers},
        {"the system rejects a write", Fault("write", "REGISTR.TXT", EINVAL), 1,
         "xktcut-batch: in.xkt: I/O error 29. (REGISTR.TXT: Invalid argument)\n", kOld},
        {"the system rejects a read", Fault("read", "in.xkt", EINVAL), 1,
         "xktcut-batch: in.xkt: I/O error 30. (Invalid argument)\n", kOld},
        {"the kind of an output cannot be told", Fault("fstat", "REGISTR.TXT", EIO), 1,
         "xktcut-batch: in.xkt: I/O error 1117. (REGISTR.TXT: Input/output error)\n", kOld},
        {"the kind test is interrupted", Fault("fstat", "REGISTR.TXT", EINTR, 0, 1), 0, "",
         kOld + registers + registers},
        {"the lock between running copies fails", Fault("lock", "REGISTR.TXT", EIO), 1,
         "xktcut-batch: in.xkt: I/O error 1117. (REGISTR.TXT: Input/output error)\n", kOld},
        {"a file system without locks", Fault("lock", "REGISTR.TXT", ENOLCK), 0, "",
         kOld + registers + registers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(tmp / "in.xkt", TwoRuns());
        WriteWholeFile(tmp / "REGISTR.TXT", kOld);
        unlink((tmp / "UE_RAM.NVR").c_str());
        const test::CommandResult r = WithFault(c.fault, {"-q", "--defaults", "in.xkt"});
        EXPECT_EQ(r.exitStatus, c.exitStatus);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"), c.registers);
        EXPECT_EQ(ReadWholeFile(tmp / "in.xkt"), TwoRuns());
    }
}

// The run reads its input twice: a pipe, a FIFO or a device is refused before anything is
// created, where the count would use the stream up and the extraction find nothing.
TEST_F(BatchFaultsTest, AnInputThatCannotBeReadTwiceIsRefused) {
    ASSERT_EQ(mkfifo((tmp / "fifo.xkt").c_str(), 0666), 0);
    const std::string reason = ": I/O error 132. (not a regular file, and the input is read twice)\n";
    struct Case {
        const char* input;
        bool fromPipe;
    };
    for (const Case& c : {Case{"/dev/stdin", true}, Case{"fifo.xkt", false}, Case{"/dev/null", false}}) {
        SCOPED_TRACE(c.input);
        test::CommandSetup setup;
        setup.stdinFromPipe = c.fromPipe;
        setup.stdinBytes = test::WorkedExampleCapture();
        const test::CommandResult r = Batch({"--defaults", c.input}, setup);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.err, "xktcut-batch: " + std::string(c.input) + reason);
        EXPECT_FALSE(PathExists(tmp / "REGISTR.TXT"));
    }
}

// A FIFO output without a reader fails at once; with one, the sections stream to it.
TEST_F(BatchFaultsTest, AFifoOutputNeedsAReader) {
    WriteWholeFile(tmp / "in.xkt", test::WorkedExampleCapture());
    ASSERT_EQ(mkfifo((tmp / "REGISTR.TXT").c_str(), 0666), 0);

    const test::CommandResult alone = Batch({"--defaults", "in.xkt"});
    EXPECT_EQ(alone.exitStatus, 1);
    EXPECT_EQ(alone.err, "xktcut-batch: in.xkt: I/O error 233. (REGISTR.TXT: no process reads the FIFO)\n");
    EXPECT_FALSE(PathExists(tmp / "UE_RAM.NVR")) << "the run stopped at the failure";

    // The sections fit in the pipe, so the reader can drain it once the command is done.
    const int reader = open((tmp / "REGISTR.TXT").c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    const test::CommandResult read = Batch({"--defaults", "in.xkt"});
    std::string received;
    char buf[4096];
    ssize_t n;
    while ((n = ::read(reader, buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
    close(reader);
    EXPECT_EQ(read.exitStatus, 0);
    EXPECT_EQ(read.err, "in.xkt -> REGISTR.TXT: 1 section, 3 lines appended\n"
                        "in.xkt -> UE_RAM.NVR: 1 section, 4 lines appended\n");
    EXPECT_EQ(received, test::WorkedExampleRegisters());
}

// Standard output is the file it is: redirected onto the input, or onto an output that a
// channel writes at the same time, it fails with 32 before the file grows.
TEST_F(BatchFaultsTest, StandardOutputTakesPartInTheSharingRules) {
    WriteWholeFile(tmp / "s.ini", "[ValueSave]\r\nEdit3_Text=\r\nEdit5_Text=REGISTR.TXT\r\n");
    // The dump starts while the register listing (to standard output) is open.
    const std::string overlapping = "TWO" + std::string(17, ' ') + "CALL - REGISTER\r\n"
                                    "UE-NVRAM 0000\r\n"
                                    "   / end of registers\r\n"
                                    "END\r\n";
    struct Case {
        const char* what;
        std::string input;
        const char* stdoutFile;
        bool appends;
        std::string err;
    };
    const Case cases[] = {
        {">> in.xkt", test::WorkedExampleCapture(), "in.xkt", true,
         "xktcut-batch: in.xkt: I/O error 32. (standard output)\n"},
        {"> REGISTR.TXT while a channel writes REGISTR.TXT", overlapping, "REGISTR.TXT", false,
         "xktcut-batch: in.xkt: I/O error 32. (REGISTR.TXT)\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(tmp / "in.xkt", c.input);
        WriteWholeFile(tmp / "REGISTR.TXT", "");
        test::CommandSetup setup;
        setup.stdoutFile = tmp / c.stdoutFile;
        setup.stdoutAppends = c.appends;
        const test::CommandResult r = Batch({"-q", "-s", "s.ini", "in.xkt"}, setup);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadWholeFile(tmp / "in.xkt"), c.input);
    }
}

// Standard output is written at its descriptor's offset: redirected onto an output that a
// channel also writes, one after the other, its section would be written over the other's,
// or the other's open would trim it away. Whichever of the two comes second fails with 32.
TEST_F(BatchFaultsTest, StandardOutputAndANameOfTheSameFileAreNotBothWritten) {
    WriteWholeFile(tmp / "s.ini", "[ValueSave]\r\nEdit3_Text=\r\nEdit5_Text=REGISTR.TXT\r\n");
    const std::string registers = "ONE" + std::string(17, ' ') + "CALL - REGISTER\r\n   / end\r\n";
    const std::string dump = "UE-1\r\nEND\r\n";
    const std::string separator = std::string(70, '-') + "\r\n";
    struct Case {
        const char* what;
        std::string before;  // REGISTR.TXT before the run
        bool appends;
        std::string input;
        std::string err;
        std::string after;
    };
    const Case cases[] = {
        {"> REGISTR.TXT, standard output first", "", false, registers + dump + registers,
         "xktcut-batch: in.xkt: I/O error 32. (REGISTR.TXT)\n", "ONE" + std::string(17, ' ') + "CALL - REGISTER\r\n" + separator},
        {"> REGISTR.TXT, the name first", "", false, dump + registers,
         "xktcut-batch: in.xkt: I/O error 32. (standard output)\n", "UE-1\r\nEND\r\n" + separator},
        {">> REGISTR.TXT ending in a Ctrl-Z, standard output first", "old\x1A", true, registers + dump,
         "xktcut-batch: in.xkt: I/O error 32. (REGISTR.TXT)\n",
         "old\x1AONE" + std::string(17, ' ') + "CALL - REGISTER\r\n" + separator},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        WriteWholeFile(tmp / "in.xkt", c.input);
        WriteWholeFile(tmp / "REGISTR.TXT", c.before);
        test::CommandSetup setup;
        setup.stdoutFile = tmp / "REGISTR.TXT";
        setup.stdoutAppends = c.appends;
        const test::CommandResult r = Batch({"-q", "-s", "s.ini", "in.xkt"}, setup);
        EXPECT_EQ(r.exitStatus, 1);
        EXPECT_EQ(r.err, c.err);
        EXPECT_EQ(ReadWholeFile(tmp / "REGISTR.TXT"), c.after);
    }
}

}  // namespace
}  // namespace xkt
