/*
 * On Windows, the arguments are read again from the wide command line and converted with
 * FromWideName; the narrow argv is used only when that split fails. Standard output and error are
 * put in binary mode, and the console output code page is set to UTF-8.
 */
#include "ProcessStreams.h"

#include <fcntl.h>
#include <io.h>
#include <windows.h>
#include <shellapi.h>

#include <cstdio>

#include "WideNames.h"

namespace xkt::cli {

std::vector<std::string> CommandLineArguments(int argc, char** argv) {
    int count = 0;
    LPWSTR* wide = CommandLineToArgvW(GetCommandLineW(), &count);
    if (!wide) return std::vector<std::string>(argv + (argc > 0 ? 1 : 0), argv + argc);
    std::vector<std::string> arguments;
    // Index 0 holds the program name and is skipped, as argv's first entry is on the fallback
    // path.
    for (int i = 1; i < count; ++i) arguments.push_back(FromWideName(wide[i]));
    LocalFree(wide);
    return arguments;
}

void PrepareStandardStreams() {
    _setmode(_fileno(stdout), _O_BINARY);
    _setmode(_fileno(stderr), _O_BINARY);
    SetConsoleOutputCP(CP_UTF8);
}

// A console, not merely a character device: the C library's isatty is true for NUL too.
bool IsTerminal(StandardStream stream) {
    // GetConsoleMode succeeds only for a console handle, so a redirected file, pipe or NUL gives
    // false.
    DWORD mode = 0;
    const HANDLE h = GetStdHandle(stream == StandardStream::Output ? STD_OUTPUT_HANDLE : STD_ERROR_HANDLE);
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetConsoleMode(h, &mode);
}

}  // namespace xkt::cli
