// The line-oriented file layer on Windows: every failure it can meet, with the code and
// message Windows gives through the Win32 back end; sharing, which is Windows' own and so
// holds between processes too; the standard handles; and names beyond the code page.
// After each test the process holds no more handles than before.
#include <windows.h>

#include <string>
#include <vector>

#include "LineFileTestSupport.h"
#include "WideNames.h"

namespace xkt::test {
namespace {

using namespace std::string_literals;
using Lines = std::vector<std::string>;

std::wstring Wide(const std::string& name) {
    std::wstring wide;
    EXPECT_TRUE(ToWideName(name, wide)) << name;
    return wide;
}

bool UnderWine() {
    const HMODULE ntdll = GetModuleHandleW(L"ntdll.dll");
    return ntdll && GetProcAddress(ntdll, "wine_get_version");
}

class LineFileWin32Test : public LineFileTest {
protected:
    // The system opens a few objects of its own at the first failed open and keeps them
    // for the process's life (Wine does), and the thread library gives the main thread a
    // handle of its own at the first SCOPED_TRACE; they are not the layer's handles.
    static void SetUpTestSuite() {
        SCOPED_TRACE("warming up");
        TempDir dir;
        for (const std::string& name : {dir / "missing/missing.txt", dir / "missing.txt", dir / "a<b.txt",
                                        dir / "a|b.txt", dir / "a\"b.txt", dir / "*.txt"}) {
            FileNameExists(name);
            for (const Op op : kAllOps) OpenCode(name, op);
        }
    }
    void TearDown() override { EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_); }
};

// ---- The failure table --------------------------------------------------------------

TEST_F(LineFileWin32Test, MissingFilesAndFoldersGive2And3) {
    EXPECT_EQ(OpenCode(Path("missing.txt"), Op::Read), 2);
    EXPECT_EQ(OpenCode(Path("missing.txt"), Op::Append), 2);
    for (const Op op : kAllOps) EXPECT_EQ(OpenCode(Path("nofolder/out.txt"), op), 3) << OpName(op);
    LineFile f;
    f.BindFileName(Path("missing.txt"));
    EXPECT_EQ(MessageOf([&] { f.OpenForReading(); }), "File not found");
    f.BindFileName(Path("nofolder/out.txt"));
    EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "Invalid filename");
    EXPECT_FALSE(PathExists(Path("missing.txt")));
    EXPECT_FALSE(PathExists(Path("nofolder")));
}

TEST_F(LineFileWin32Test, AReadOnlyFileAndAFolderGive5) {
    const std::string before = "old\r\n\x1A";
    const std::string readOnly = MakeFile("ro.txt", before);
    ASSERT_TRUE(SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_READONLY));
    EXPECT_EQ(OpenCode(readOnly, Op::Create), 5);
    EXPECT_EQ(OpenCode(readOnly, Op::Append), 5);
    EXPECT_EQ(ReadWholeFile(readOnly), before);  // neither emptied nor trimmed
    EXPECT_TRUE(FileNameExists(readOnly));
    SetFileAttributesW(Wide(readOnly).c_str(), FILE_ATTRIBUTE_NORMAL);

    const std::string folder = Path("folder");
    ASSERT_TRUE(CreateDirectoryW(Wide(folder).c_str(), nullptr));
    EXPECT_FALSE(FileNameExists(folder));
    for (const Op op : kAllOps) EXPECT_EQ(OpenCode(folder, op), 5) << OpName(op);
    LineFile f;
    f.BindFileName(folder);
    EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "File access denied");
}

TEST_F(LineFileWin32Test, NamesFileNamesMayNotHoldGive123) {
    for (const std::string& name : {Path("a<b.txt"), Path("a|b.txt"), Path("a\"b.txt"), Path("x") + "\0y"s}) {
        SCOPED_TRACE(name);
        EXPECT_FALSE(FileNameExists(name));
        for (const Op op : kAllOps) EXPECT_EQ(OpenCode(name, op), 123) << OpName(op);
    }
    // A wildcard is no name either, and the existence test does not search with it.
    MakeFile("star.txt", "x");
    EXPECT_FALSE(FileNameExists(Path("*.txt")));
    EXPECT_EQ(OpenCode(Path("*.txt"), Op::Create), 123);
    LineFile f;
    f.BindFileName(Path("a<b.txt"));
    EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "I/O error 123");
}

TEST(LineFileWin32, TooManyOpenFilesCannotBeProvoked) {
    GTEST_SKIP() << "a Windows process may hold millions of handles: code 4 does not arise";
}

// Under Wine a Unix device is reachable through drive Z:; /dev/full refuses every write
// with "disk full". It is a character device, so every line is written out at once.
TEST_F(LineFileWin32Test, AFullDiskFailsTheWriteWith112AndTheFileStaysOpen) {
    if (!UnderWine()) GTEST_SKIP() << "no device that reports a full disk on Windows proper";
    LineFile f;
    f.BindFileName("Z:\\dev\\full");
    f.CreateForWriting();
    EXPECT_EQ(CodeOf([&] { f.WriteTextLine("A"); }), 112);
    EXPECT_EQ(f.mode(), LineFile::Mode::Writing);
    EXPECT_EQ(MessageOf([&] { f.WriteTextLine("B"); }), "I/O error 112");
    EXPECT_EQ(CodeOf([&] { f.CloseLineFile(); }), 0);  // nothing of the failed writes is left
    EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
}

// ---- Sharing: Windows' own ----------------------------------------------------------

struct SharingCase {
    Op first;
    Op second;
    int code;
};

// Only a reader and a creating writer share a file.
constexpr SharingCase kSharing[] = {
    {Op::Read, Op::Read, 32},     {Op::Read, Op::Create, 0},    {Op::Read, Op::Append, 32},
    {Op::Create, Op::Read, 0},    {Op::Create, Op::Create, 32}, {Op::Create, Op::Append, 32},
    {Op::Append, Op::Read, 32},   {Op::Append, Op::Create, 32}, {Op::Append, Op::Append, 32},
};

TEST_F(LineFileWin32Test, OpensOfOneFileShareAsTheOpeningTableSays) {
    for (const SharingCase& c : kSharing) {
        SCOPED_TRACE(std::string(OpName(c.first)) + " then " + OpName(c.second));
        const std::string path = MakeFile("shared.txt", "keep\r\n\x1A");
        LineFile a;
        a.BindFileName(path);
        Open(a, c.first);
        if (c.first != Op::Read) WriteThreeHundredBytes(a);

        LineFile b;
        b.BindFileName(path);
        EXPECT_EQ(CodeOf([&] { Open(b, c.second); }), c.code);
        if (c.code != 0) {
            EXPECT_EQ(b.mode(), LineFile::Mode::Closed);
            EXPECT_EQ(MessageOf([&] { Open(b, c.second); }), "I/O error 32");
        }
        if (b.mode() != LineFile::Mode::Closed) b.CloseLineFile();
        a.CloseLineFile();
        if (c.first == Op::Create && c.code != 0) {  // the refused open emptied nothing
            EXPECT_EQ(ReadWholeFile(path), kLine98 + "\r\n" + kLine98 + "\r\n" + kLine98 + "\r\n");
        }
        if (c.first == Op::Read && c.code != 0) {
            EXPECT_EQ(ReadWholeFile(path), "keep\r\n\x1A");
        }
        Open(b, c.second);  // admitted once the first is closed
        b.CloseLineFile();
    }
}

TEST_F(LineFileWin32Test, AnOutputNamingTheInputOrTwoChannelsOnOneFileGive32) {
    const std::string input = MakeFile("in.txt", "line\r\n");
    LineFile reading;
    reading.BindFileName(input);
    reading.OpenForReading();
    EXPECT_EQ(OpenCode(input, Op::Append), 32);
    reading.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(input), "line\r\n");

    const std::string shared = MakeFile("shared.txt", "");
    LineFile a, b;
    a.BindFileName(shared);
    b.BindFileName(shared);
    a.OpenForAppending();
    WriteThreeHundredBytes(a);
    EXPECT_EQ(CodeOf([&] { b.OpenForAppending(); }), 32);
    a.CloseLineFile();
    EXPECT_EQ(FileSize(shared), 300);
}

// A process started suspended inherits a handle of the file, which this process then
// closes: only the other process holds the file, as another program would.
class FileHeldByAnotherProcess {
public:
    FileHeldByAnotherProcess(const std::string& path, DWORD access, DWORD share) {
        SECURITY_ATTRIBUTES sa{sizeof sa, nullptr, TRUE};
        const HANDLE h = CreateFileW(Wide(path).c_str(), access, share, &sa, OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(h, INVALID_HANDLE_VALUE);
        wchar_t self[MAX_PATH];
        GetModuleFileNameW(nullptr, self, MAX_PATH);
        std::wstring commandLine = L"\"" + std::wstring(self) + L"\" --gtest_list_tests";
        STARTUPINFOW si{};
        si.cb = sizeof si;
        started_ = CreateProcessW(self, commandLine.data(), nullptr, nullptr, TRUE,
                                  CREATE_SUSPENDED | CREATE_NO_WINDOW, nullptr, nullptr, &si, &pi_);
        EXPECT_TRUE(started_);
        CloseHandle(h);
    }
    ~FileHeldByAnotherProcess() {
        if (!started_) return;
        TerminateProcess(pi_.hProcess, 0);
        WaitForSingleObject(pi_.hProcess, INFINITE);
        CloseHandle(pi_.hThread);
        CloseHandle(pi_.hProcess);
    }

private:
    PROCESS_INFORMATION pi_{};
    BOOL started_ = FALSE;
};

TEST_F(LineFileWin32Test, AFileAnotherProcessHoldsGives32AndStaysAsItWas) {
    const std::string path = MakeFile("out.txt", "theirs\r\n\x1A");
    {
        // Another program writing the output, sharing it for reading as a LineFile does.
        FileHeldByAnotherProcess other(path, GENERIC_WRITE, FILE_SHARE_READ);
        EXPECT_EQ(OpenCode(path, Op::Append), 32);
        EXPECT_EQ(OpenCode(path, Op::Create), 32);
        EXPECT_EQ(OpenCode(path, Op::Read), 0);  // a reader shares write, and they share read
    }
    EXPECT_EQ(ReadWholeFile(path), "theirs\r\n\x1A");  // neither emptied nor trimmed
    {
        // Another program reading it, sharing nothing.
        FileHeldByAnotherProcess other(path, GENERIC_READ, 0);
        for (const Op op : kAllOps) EXPECT_EQ(OpenCode(path, op), 32) << OpName(op);
    }
    LineFile f;
    f.BindFileName(path);
    f.OpenForAppending();  // free again
    f.WriteTextLine("ours");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "theirs\r\nours\r\n");
}

// ---- Standard handles ----------------------------------------------------------------

// Points a standard handle at a file (or at `replacement`) until destroyed.
class RedirectedStdHandle {
public:
    RedirectedStdHandle(DWORD which, HANDLE replacement) : which_(which), saved_(GetStdHandle(which)) {
        SetStdHandle(which, replacement);
    }
    RedirectedStdHandle(DWORD which, const std::string& path, DWORD access, DWORD creation)
        : which_(which), saved_(GetStdHandle(which)) {
        own_ = CreateFileW(Wide(path).c_str(), access, FILE_SHARE_READ | FILE_SHARE_WRITE, nullptr, creation,
                           FILE_ATTRIBUTE_NORMAL, nullptr);
        EXPECT_NE(own_, INVALID_HANDLE_VALUE);
        SetStdHandle(which, own_);
    }
    ~RedirectedStdHandle() {
        SetStdHandle(which_, saved_);
        if (own_ != INVALID_HANDLE_VALUE) CloseHandle(own_);
    }
    RedirectedStdHandle(const RedirectedStdHandle&) = delete;
    RedirectedStdHandle& operator=(const RedirectedStdHandle&) = delete;

    HANDLE handle() const { return own_; }

private:
    DWORD which_;
    HANDLE saved_;
    HANDLE own_ = INVALID_HANDLE_VALUE;
};

bool IsOpenHandle(HANDLE h) {
    DWORD flags = 0;
    return GetHandleInformation(h, &flags) != 0;
}

TEST_F(LineFileWin32Test, AnEmptyNameWritesToStandardOutputAndNeverClosesIt) {
    const std::string path = Path("stdout.txt");
    bool stillOpen = false;
    int code = -1;
    {
        RedirectedStdHandle out(STD_OUTPUT_HANDLE, path, GENERIC_WRITE, CREATE_ALWAYS);
        LineFile f;
        f.BindFileName("");
        code = CodeOf([&] {
            f.CreateForWriting();
            f.WriteTextLine("to standard output");
            f.CloseLineFile();
            f.OpenForAppending();
            f.WriteTextLine("again");
            f.CloseLineFile();
        });
        stillOpen = IsOpenHandle(out.handle());
    }
    EXPECT_EQ(code, 0);
    EXPECT_TRUE(stillOpen);
    EXPECT_EQ(ReadWholeFile(path), "to standard output\r\nagain\r\n");
}

TEST_F(LineFileWin32Test, ABufferedStandardOutputIsSharedLikeAFile) {
    const std::string path = Path("stdout.txt");
    int second = -1, named = -1, afterClose = -1;
    {
        RedirectedStdHandle out(STD_OUTPUT_HANDLE, path, GENERIC_WRITE, CREATE_ALWAYS);
        LineFile first, other, byName;
        first.BindFileName("");
        other.BindFileName("");
        byName.BindFileName(path);
        first.CreateForWriting();
        first.WriteTextLine("first");
        second = CodeOf([&] { other.CreateForWriting(); });
        named = CodeOf([&] { byName.OpenForAppending(); });  // Windows' sharing refuses it
        first.CloseLineFile();
        afterClose = CodeOf([&] {
            other.CreateForWriting();
            other.WriteTextLine("second");
            other.CloseLineFile();
        });
    }
    EXPECT_EQ(second, ioerr::kSharingViolation);
    EXPECT_EQ(named, ioerr::kSharingViolation);
    EXPECT_EQ(afterClose, 0);
    EXPECT_EQ(ReadWholeFile(path), "first\r\nsecond\r\n");
}

TEST_F(LineFileWin32Test, AnEmptyNameWithoutAStandardOutputGives105) {
    {
        RedirectedStdHandle none(STD_OUTPUT_HANDLE, nullptr);  // a windowed process
        EXPECT_EQ(OpenCode("", Op::Create), 105);
        EXPECT_EQ(OpenCode("", Op::Append), 105);
    }
    {
        // A handle whose kind GetFileType cannot tell.
        const HANDLE event = CreateEventW(nullptr, TRUE, FALSE, nullptr);
        RedirectedStdHandle odd(STD_OUTPUT_HANDLE, event);
        LineFile f;
        f.BindFileName("");
        EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "I/O error 105");
        EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
        CloseHandle(event);
    }
    LineFile::SetStandardOutputAvailable(false);
    const int create = OpenCode("", Op::Create);
    const int read = OpenCode("", Op::Read);
    LineFile::SetStandardOutputAvailable(true);
    EXPECT_EQ(create, 105);
    EXPECT_EQ(read, 6);
}

TEST_F(LineFileWin32Test, AnEmptyNameReadsStandardInput) {
    const std::string path = MakeFile("stdin.txt", "one\r\ntwo");
    Lines lines;
    bool stillOpen = false;
    {
        RedirectedStdHandle in(STD_INPUT_HANDLE, path, GENERIC_READ, OPEN_EXISTING);
        lines = ReadLines("");
        stillOpen = IsOpenHandle(in.handle());
    }
    EXPECT_EQ(lines, (Lines{"one", "two"}));
    EXPECT_TRUE(stillOpen);
}

// ---- Names ---------------------------------------------------------------------------

// UTF-8 inside, UTF-16 to the system: the name on disk is right whatever the code page.
TEST_F(LineFileWin32Test, ANameBeyondTheCodePageIsTheNameOnDisk) {
    const std::string name = Path("V\xC3\xBDpis registr\xC5\xAF \xE2\x82\xAC.TXT");  // Výpis registrů €.TXT
    EXPECT_FALSE(FileNameExists(name));
    LineFile f;
    f.BindFileName(name);
    f.CreateForWriting();
    f.WriteTextLine("A");
    f.CloseLineFile();
    EXPECT_TRUE(FileNameExists(name));
    WIN32_FIND_DATAW found;
    const HANDLE search = FindFirstFileW(Wide(Path("V*")).c_str(), &found);
    ASSERT_NE(search, INVALID_HANDLE_VALUE);
    FindClose(search);
    EXPECT_EQ(std::wstring(found.cFileName), L"V\u00FDpis registr\u016F \u20AC.TXT");
    f.OpenForAppending();
    f.WriteTextLine("B");
    f.CloseLineFile();
    EXPECT_EQ(ReadLines(name), (Lines{"A", "B"}));
}

// ---- Rules of the POSIX back end that have no Windows counterpart --------------------

TEST(LineFilePosixOnly, RulesWithoutAWindowsCounterpart) {
    GTEST_SKIP() << "FIFOs, the file-size limit (RLIMIT_FSIZE), RLIMIT_NOFILE, hard and symbolic "
                    "links, and open-file-description locks between forked processes are POSIX "
                    "matters: LineFileErrorsTest.cpp covers them on Linux";
}

}  // namespace
}  // namespace xkt::test
