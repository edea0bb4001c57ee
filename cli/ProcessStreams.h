// What the batch command needs of its process that differs between platforms: its
// arguments, its standard streams, and whether they are a terminal.
#pragma once

#include <string>
#include <vector>

namespace xkt::cli {

// The command-line arguments after the program's name, as UTF-8 file names and texts (on
// Windows read from the wide command line, whatever the code page).
std::vector<std::string> CommandLineArguments(int argc, char** argv);

// Readies the standard streams: on Windows standard output and error take bytes unchanged
// (binary mode: no CR is added before an LF) and a console shows UTF-8.
void PrepareStandardStreams();

enum class StandardStream { Output, Error };
// Whether the stream is a terminal (on Windows, a console) that a person watches.
bool IsTerminal(StandardStream stream);

}  // namespace xkt::cli
