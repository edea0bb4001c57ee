// Runs the built xktcut-batch as a child process and collects what it leaves behind.
#pragma once

#include <string>
#include <utility>
#include <vector>

namespace xkt::test {

struct CommandSetup {
    std::string workingDir;                                  // empty: this process's
    std::vector<std::pair<std::string, std::string>> env;    // set in the child
    bool stderrOnTerminal = false;  // standard error on a pseudo-terminal
    bool stdoutOnTerminal = false;  // standard output on the same one
    std::string stdoutFile;         // not empty: standard output written to this file
    bool stdoutClosed = false;      // standard output not open at all
    bool stdoutAppends = false;     // stdoutFile opened as the shell's >> opens it
    bool stdinFromPipe = false;     // standard input a pipe holding stdinBytes, then its end
    std::string stdinBytes;         // at most a pipe's capacity
    unsigned timeoutSeconds = 0;    // not 0: the child is killed after that long
    std::string preload;            // not empty: LD_PRELOAD for the child
};

struct CommandResult {
    int exitStatus = -1;    // -1 when the child did not exit normally
    int signal = 0;         // the signal that ended it, if one did
    std::string out;        // standard output, when not on the terminal
    std::string err;        // standard error, when not on the terminal
    std::string terminal;   // what reached the terminal, bytes unchanged
};

// A device whose every write fails with "disk full": /dev/full, or under Wine the same
// device through its drive Z:; empty on Windows proper.
std::string FullDevice();

// Runs `program` with `args`; standard input is /dev/null (NUL on Windows) unless set up
// otherwise. The terminal cases exist on POSIX only.
CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandSetup& setup = {});

}  // namespace xkt::test
