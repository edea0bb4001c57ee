// RunCommand on Windows: CreateProcessW with the standard handles given, as a shell would.
// A console cannot be captured here, so the terminal cases are for the POSIX runner only.
#include "CommandRunner.h"

#include <windows.h>

#include <map>
#include <stdexcept>

#include "TempDir.h"
#include "WideNames.h"

namespace xkt::test {

namespace {

std::wstring Wide(const std::string& s) {
    std::wstring w;
    // ToWideName reports failure instead of throwing; turning that into an exception stops the
    // test before any process starts.
    if (!ToWideName(s, w)) throw std::runtime_error("not a file name: " + s);
    return w;
}

// One argument quoted so that the child's CommandLineToArgvW gives it back unchanged.
std::wstring Quoted(const std::wstring& arg) {
    // Arguments without blanks or quotes pass bare; an empty argument must be quoted or it would
    // vanish from the command line.
    if (!arg.empty() && arg.find_first_of(L" \t\n\v\"") == std::wstring::npos) return arg;
    std::wstring out = L"\"";
    // Backslashes are counted and written only once the next character is known: before a quote
    // they are doubled plus one to escape it, elsewhere kept as they are. Example: a, backslash,
    // quote, b becomes "a\\\"b".
    size_t backslashes = 0;
    for (wchar_t c : arg) {
        if (c == L'\\') {
            ++backslashes;
            continue;
        }
        out.append(c == L'"' ? backslashes * 2 + 1 : backslashes, L'\\');
        backslashes = 0;
        out += c;
    }
    out.append(backslashes * 2, L'\\');
    return out + L"\"";
}

HANDLE Inheritable(const std::string& path, DWORD access, DWORD creation) {
    // bInheritHandle TRUE lets the handle be passed as a standard handle when CreateProcessW
    // inherits handles.
    SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
    const HANDLE h = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, &sa, creation,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
    if (h == INVALID_HANDLE_VALUE) throw std::runtime_error("cannot open " + path);
    return h;
}

// This process's environment with `changes` applied, as CreateProcessW takes it.
std::wstring Environment(const std::vector<std::pair<std::string, std::string>>& changes) {
    std::map<std::wstring, std::wstring> vars;  // Windows sorts them, case aside
    wchar_t* block = GetEnvironmentStringsW();
    // The block is a run of NUL-terminated entries ended by an empty one; '=' is sought from index
    // 1 because some names themselves begin with '='.
    for (const wchar_t* p = block; *p; p += wcslen(p) + 1) {
        const std::wstring entry = p;
        const size_t eq = entry.find(L'=', 1);
        if (eq != std::wstring::npos) vars[entry.substr(0, eq)] = entry.substr(eq + 1);
    }
    FreeEnvironmentStringsW(block);
    // A change replaces an entry whose name is spelled the same and adds one otherwise.
    for (const auto& [name, value] : changes) vars[Wide(name)] = Wide(value);
    std::wstring out;
    for (const auto& [name, value] : vars) out += name + L"=" + value + L'\0';
    // Each entry ends with its own NUL and the block with one more, the double terminator
    // CreateProcessW expects.
    return out + L'\0';
}

}  // namespace

std::string FullDevice() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    // Wine's ntdll exports wine_get_version, which Windows proper lacks; only under Wine is there
    // a device to point to.
    const bool wine = ntdll && GetProcAddress(ntdll, "wine_get_version");
    return wine ? "Z:\\dev\\full" : std::string();
}

CommandResult RunCommand(const std::string& program, const std::vector<std::string>& args,
                         const CommandSetup& setup) {
    // Throwing keeps a terminal test from quietly running with files in place of a console.
    if (setup.stderrOnTerminal || setup.stdoutOnTerminal)
        throw std::runtime_error("no console can be captured on Windows");
    TempDir capture;
    const std::string outPath = capture / "stdout";
    const std::string errPath = capture / "stderr";
    // A named output file must already exist (OPEN_EXISTING) and is written from its start; the
    // capture file is created empty each run.
    const HANDLE out = Inheritable(setup.stdoutFile.empty() ? outPath : setup.stdoutFile, GENERIC_WRITE,
                                   setup.stdoutFile.empty() ? CREATE_ALWAYS : OPEN_EXISTING);
    const HANDLE err = Inheritable(errPath, GENERIC_WRITE, CREATE_ALWAYS);
    HANDLE in = INVALID_HANDLE_VALUE;
    if (setup.stdinFromPipe) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        HANDLE writeEnd = nullptr;
        // The last argument suggests a 65536-byte buffer, so the input is written in full before
        // the child starts reading.
        if (!CreatePipe(&in, &writeEnd, &sa, 1 << 16)) throw std::runtime_error("cannot make a pipe");
        // The write end must not reach the child: a child holding it would never see end of file
        // on its input.
        SetHandleInformation(writeEnd, HANDLE_FLAG_INHERIT, 0);
        DWORD wrote = 0;
        WriteFile(writeEnd, setup.stdinBytes.data(), DWORD(setup.stdinBytes.size()), &wrote, nullptr);
        CloseHandle(writeEnd);  // the child reads the bytes, then the end
    } else {
        in = Inheritable("NUL", GENERIC_READ, OPEN_EXISTING);
    }

    // No application name is passed, so the program comes from the first quoted token; the string
    // is non-const because CreateProcessW may write into the command-line buffer.
    std::wstring commandLine = Quoted(Wide(program));
    for (const std::string& a : args) commandLine += L" " + Quoted(Wide(a));
    std::wstring environment = Environment(setup.env);
    const std::wstring folder = setup.workingDir.empty() ? std::wstring() : Wide(setup.workingDir);

    STARTUPINFOW si{};
    si.cb = sizeof si;
    si.dwFlags = STARTF_USESTDHANDLES;
    si.hStdInput = in;
    // A null handle gives the child no standard output at all.
    si.hStdOutput = setup.stdoutClosed ? nullptr : out;
    si.hStdError = err;
    PROCESS_INFORMATION pi{};
    // Inheritance TRUE hands over the inheritable standard handles; CREATE_UNICODE_ENVIRONMENT
    // matches the wide block, and CREATE_NO_WINDOW keeps a console program from opening a window.
    const BOOL started = CreateProcessW(nullptr, commandLine.data(), nullptr, nullptr, TRUE,
                                        CREATE_UNICODE_ENVIRONMENT | CREATE_NO_WINDOW, environment.data(),
                                        folder.empty() ? nullptr : folder.c_str(), &si, &pi);
    // The parent's copies close whether or not the start succeeded, so the capture files can be
    // read and the temporary folder removed.
    CloseHandle(in);
    CloseHandle(out);
    CloseHandle(err);
    if (!started) throw std::runtime_error("cannot start " + program);
    WaitForSingleObject(pi.hProcess, INFINITE);
    DWORD status = 0;
    GetExitCodeProcess(pi.hProcess, &status);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);

    CommandResult result;
    // The exit code is passed on as the system gives it; signal stays 0.
    result.exitStatus = static_cast<int>(status);
    // With a named output file the bytes stay there for the caller to read.
    result.out = setup.stdoutFile.empty() ? ReadWholeFile(outPath) : std::string();
    result.err = ReadWholeFile(errPath);
    return result;
}

}  // namespace xkt::test
