/*
 * On POSIX, the arguments after the program name are taken as the given bytes (none when argc is
 * 0), the streams need no preparation, and isatty tells terminals.
 */
#include "ProcessStreams.h"

#include <unistd.h>

namespace xkt::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
}

void PrepareStandardStreams() {}

bool IsTerminal(StandardStream stream) {
    return isatty(stream == StandardStream::Output ? STDOUT_FILENO : STDERR_FILENO) != 0;
}

}  // namespace xkt::cli
