// Every failure of the line-oriented file layer on Linux (failures and sharing; PORTING.md),
// also when the tests run as root: after each failure the LineFile is in the state it must
// be in, holds no descriptor, and what was written before the failure is in the file.
#include <dirent.h>
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <csignal>
#include <thread>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "FileShareTable.h"
#include "LineFileTestSupport.h"

namespace xkt::test {
namespace {

using namespace std::string_literals;

class LineFileErrorsTest : public LineFileTest {
protected:
    void TearDown() override { EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_); }
};

// ---- Names and folders ------------------------------------------------------------

TEST_F(LineFileErrorsTest, AMissingFileIsNotFound) {
    // Also directly in the root folder, whose name is the bare "/".
    const std::string inRoot = "/xkt-missing-" + std::to_string(getpid()) + ".txt";
    ASSERT_FALSE(PathExists(inRoot));
    for (const std::string& name : {Path("missing.txt"), inRoot}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenCode(name, Op::Read), 2);
        EXPECT_EQ(OpenCode(name, Op::Append), 2);
    }
    LineFile f;
    f.BindFileName(Path("missing.txt"));
    EXPECT_EQ(MessageOf([&] { f.OpenForReading(); }), "File not found");
    EXPECT_FALSE(PathExists(Path("missing.txt")));
}

TEST_F(LineFileErrorsTest, ANameInAMissingFolderIsAnInvalidFilename) {
    const std::string file = MakeFile("plain.txt", "x");
    for (const std::string& name : {Path("nofolder/out.txt"), Path("no/such/folder/out.txt"),
                                    file + "/out.txt"}) {
        SCOPED_TRACE(name);
        for (const Op op : kAllOps) EXPECT_EQ(OpenCode(name, op), 3) << OpName(op);
    }
    LineFile f;
    f.BindFileName(Path("nofolder/out.txt"));
    EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "Invalid filename");
    EXPECT_FALSE(PathExists(Path("nofolder")));
}

TEST_F(LineFileErrorsTest, AFolderIsAbsentAndRefusedWithAccessDenied) {
    const std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    EXPECT_FALSE(FileNameExists(folder));
    for (const Op op : kAllOps) EXPECT_EQ(OpenCode(folder, op), 5) << OpName(op);
    LineFile f;
    f.BindFileName(folder);
    EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "File access denied");
}

TEST_F(LineFileErrorsTest, AReadOnlyFileIsRefusedForWritingEvenToRoot) {
    const std::string before = "old\r\n\x1A";
    const std::string path = MakeFile("ro.txt", before);
    ASSERT_EQ(chmod(path.c_str(), 0444), 0);
    EXPECT_EQ(OpenCode(path, Op::Create), 5);
    EXPECT_EQ(OpenCode(path, Op::Append), 5);
    EXPECT_EQ(ReadWholeFile(path), before);  // neither emptied nor trimmed
    EXPECT_EQ(ReadLines(path), (std::vector<std::string>{"old"}));
}

// A FIFO whose other end nobody holds must not make an open wait for ever: reading finds
// it empty, every writing open fails at once with 233 (no process on the other end), where
// an append that also read it would be admitted and its sections vanish with the pipe.
// The alarm ends the test if an open does wait.
TEST_F(LineFileErrorsTest, AFifoWithoutItsOtherEndNeitherBlocksNorHangs) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    alarm(10);
    for (const Op op : {Op::Create, Op::Append}) EXPECT_EQ(OpenCode(fifo, op), 233) << OpName(op);
    LineFile f;
    f.BindFileName(fifo);
    const EInOutError e = ErrorOf([&] { f.CreateOrAppend(); });
    EXPECT_EQ(e.code(), 233);
    EXPECT_EQ(e.reason(), "no process reads the FIFO");
    EXPECT_EQ(ReadLines(fifo), std::vector<std::string>{});
    alarm(0);
}

// With a reader, sections stream through a FIFO, however much more than its capacity
// they are: writes wait for the reader, and every byte written arrives.
TEST_F(LineFileErrorsTest, AFifoOutputStreamsEveryByteToItsReader) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    for (const Op op : {Op::Create, Op::Append}) {
        SCOPED_TRACE(OpName(op));
        std::string received;
        std::thread reader([&] {
            const int fd = open(fifo.c_str(), O_RDONLY | O_CLOEXEC);
            char buf[4096];
            ssize_t n;
            while ((n = read(fd, buf, sizeof buf)) > 0) received.append(buf, static_cast<size_t>(n));
            close(fd);
        });
        alarm(20);
        LineFile f;
        f.BindFileName(fifo);
        // The reader's open may come later than ours: until then there is no reader.
        int code = 233;
        for (int i = 0; i < 2000 && code == 233; ++i) {
            code = CodeOf([&] { Open(f, op); });
            if (code == 233) usleep(1000);
        }
        ASSERT_EQ(code, 0);
        std::string sent;
        for (int i = 0; i < 2000; ++i) {  // about 200 KB, three times a pipe's capacity
            const std::string line = std::to_string(i) + std::string(98, 'x');
            f.WriteTextLine(line);
            sent += line + "\r\n";
        }
        f.CloseLineFile();
        reader.join();
        alarm(0);
        EXPECT_EQ(received, sent);
    }
}

// ---- Too many open files -----------------------------------------------------------

int HighestOpenDescriptor() {
    int highest = -1;
    if (DIR* d = opendir("/proc/self/fd")) {
        while (dirent* e = readdir(d)) {
            const int fd = std::atoi(e->d_name);
            if (e->d_name[0] != '.' && fd > highest) highest = fd;
        }
        closedir(d);
    }
    return highest;
}

TEST_F(LineFileErrorsTest, TooManyOpenFiles) {
    const std::string input = MakeFile("in.txt", "A\r\n");
    const std::string output = Path("new.txt");
    // UBSan's vptr check needs a pipe to judge an object it has not seen; with no
    // descriptor left it would fail. Showing it an EInOutError first fills its type cache.
    EXPECT_EQ(CodeOf([] { throw EInOutError(ioerr::kTooManyOpenFiles); }), 4);
    struct rlimit old;
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &old), 0);
    struct rlimit low = old;
    low.rlim_cur = static_cast<rlim_t>(HighestOpenDescriptor() + 1);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &low), 0);
    std::vector<int> fillers;  // take the free descriptors below the limit
    for (int fd; (fd = open("/dev/null", O_RDONLY | O_CLOEXEC)) >= 0;) fillers.push_back(fd);

    const int read = OpenCode(input, Op::Read);
    const int create = OpenCode(output, Op::Create);
    const int append = OpenCode(input, Op::Append);
    LineFile f;
    f.BindFileName(input);
    const std::string message = MessageOf([&] { f.OpenForReading(); });

    for (const int fd : fillers) close(fd);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &old), 0);
    EXPECT_EQ(read, 4);
    EXPECT_EQ(create, 4);
    EXPECT_EQ(append, 4);
    EXPECT_EQ(message, "Too many open files");
    EXPECT_FALSE(PathExists(output));
}

// ---- Failed writes -----------------------------------------------------------------

TEST_F(LineFileErrorsTest, AFullDiskFailsTheWriteWith112AndTheFileStaysOpen) {
    // /dev/full is a character device, so every line is written out at once, and fails.
    for (const Op op : {Op::Create, Op::Append}) {
        SCOPED_TRACE(OpName(op));
        LineFile f;
        f.BindFileName("/dev/full");
        Open(f, op);
        EXPECT_EQ(CodeOf([&] { f.WriteTextLine("A"); }), 112);
        EXPECT_EQ(f.mode(), LineFile::Mode::Writing);
        EXPECT_EQ(MessageOf([&] { f.WriteTextLine("B"); }), "I/O error 112");
        // The bytes of a failed write are not written later: the close has nothing to write.
        EXPECT_EQ(CodeOf([&] { f.CloseLineFile(); }), 0);
        EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
    }
}

// Lowers the file-size limit (RLIMIT_FSIZE) so that writes past it fail with EFBIG.
class FileSizeLimit {
public:
    explicit FileSizeLimit(rlim_t bytes) {
        getrlimit(RLIMIT_FSIZE, &old_);
        oldHandler_ = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit lim = old_;
        lim.rlim_cur = bytes;
        setrlimit(RLIMIT_FSIZE, &lim);
    }
    ~FileSizeLimit() {
        setrlimit(RLIMIT_FSIZE, &old_);
        std::signal(SIGXFSZ, oldHandler_);
    }

private:
    struct rlimit old_;
    void (*oldHandler_)(int);
};

TEST_F(LineFileErrorsTest, AFailedBlockWriteDropsItsBytesAndKeepsTheFileOpen) {
    const std::string path = Path("limited.txt");
    int code = 0;
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    {
        FileSizeLimit limit(200);
        // The second block goes out as 72 bytes; the rest of it fails.
        code = CodeOf([&] { WriteThreeHundredBytes(f); });
    }
    EXPECT_EQ(code, 223);  // EFBIG: ERROR_FILE_TOO_LARGE
    EXPECT_EQ(f.mode(), LineFile::Mode::Writing);
    EXPECT_EQ(FileSize(path), 200);
    f.WriteTextLine("after");
    f.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), std::string(kLine98 + "\r\n" + kLine98 + "\r\n").substr(0, 200) + "after\r\n");
}

TEST_F(LineFileErrorsTest, AFailedWriteOutAtCloseLeavesItOpenAndASecondCloseSucceeds) {
    const std::string path = Path("limited.txt");
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    int first = 0, second = -1;
    LineFile::Mode afterFirst = LineFile::Mode::Closed;
    {
        FileSizeLimit limit(128);
        f.WriteTextLine(kLine98);
        f.WriteTextLine(std::string(48, 'M'));  // 150 bytes: one block out, 22 buffered
        first = CodeOf([&] { f.CloseLineFile(); });
        afterFirst = f.mode();
        second = CodeOf([&] { f.CloseLineFile(); });
    }
    EXPECT_EQ(first, 223);
    EXPECT_EQ(afterFirst, LineFile::Mode::Writing);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
    EXPECT_EQ(FileSize(path), 128);
}

// Reopening first closes; when that close fails to write out its buffer, the open fails
// and the LineFile ends closed, holding no descriptor and no share of the file.
TEST_F(LineFileErrorsTest, AnOpenWhoseFirstCloseFailsLeavesItClosed) {
    for (const Op op : kAllOps) {
        SCOPED_TRACE(OpName(op));
        const std::string path = Path("limited.txt");
        std::remove(path.c_str());
        const int sharesAtStart = RecordedFileShareCount();
        LineFile f;
        f.BindFileName(path);
        f.CreateForWriting();
        int code = 0;
        {
            FileSizeLimit limit(128);
            f.WriteTextLine(kLine98);
            f.WriteTextLine(std::string(48, 'M'));  // 150 bytes: one block out, 22 buffered
            code = CodeOf([&] { Open(f, op); });
        }
        EXPECT_EQ(code, 223);
        EXPECT_EQ(f.mode(), LineFile::Mode::Closed);
        EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_);
        EXPECT_EQ(RecordedFileShareCount(), sharesAtStart);
        EXPECT_EQ(FileSize(path), 128);
        EXPECT_EQ(CodeOf([&] { f.CloseLineFile(); }), 103);
        Open(f, op);  // nothing of the failed close is left to write or to conflict
        f.CloseLineFile();
    }
}

// ---- Standard output -----------------------------------------------------------------

TEST_F(LineFileErrorsTest, AnEmptyNameWithoutStandardStreamsFails) {
    LineFile::SetStandardOutputAvailable(false);
    const int create = OpenCode("", Op::Create);
    const int append = OpenCode("", Op::Append);
    const int read = OpenCode("", Op::Read);
    LineFile::SetStandardOutputAvailable(true);
    EXPECT_EQ(create, 105);
    EXPECT_EQ(append, 105);
    EXPECT_EQ(read, 6);
}

TEST_F(LineFileErrorsTest, AnEmptyNameFailsWith105WhenStandardOutputIsClosed) {
    std::fflush(stdout);
    const int saved = dup(STDOUT_FILENO);
    close(STDOUT_FILENO);
    const int code = OpenCode("", Op::Create);
    dup2(saved, STDOUT_FILENO);
    close(saved);
    EXPECT_EQ(code, 105);
}

// ---- What an error tells besides its code ---------------------------------------------

// Every error names the file as it was opened and carries the system's reason where the
// system gave one, so that a report can say which file of a run failed and why.
TEST_F(LineFileErrorsTest, AnErrorNamesItsFileAndTheSystemsReason) {
    const std::string folder = Path("folder");
    ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    const std::string ro = MakeFile("ro.txt", "old\r\n");
    ASSERT_EQ(chmod(ro.c_str(), 0444), 0);
    const std::string held = MakeFile("held.txt", "");
    LineFile holder;
    holder.BindFileName(held);
    holder.CreateForWriting();

    struct Case {
        std::string name;
        Op op;
        int code;
        std::string reason;
    };
    const Case cases[] = {
        {Path("missing.txt"), Op::Read, 2, "No such file or directory"},
        {Path("nofolder/out.txt"), Op::Create, 3, "No such file or directory"},
        {folder, Op::Append, 5, "Is a directory"},
        {ro, Op::Create, 5, "Permission denied"},  // refused by the layer for root too
        {held, Op::Append, 32, ""},                // the layer's own sharing rule
        {Path("a\0b"s), Op::Create, 123, ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name + " " + OpName(c.op));
        LineFile f;
        f.BindFileName(c.name);
        const EInOutError e = ErrorOf([&] { Open(f, c.op); });
        EXPECT_EQ(e.code(), c.code);
        EXPECT_EQ(e.what(), InOutErrorMessage(c.code)) << "the message is the code's alone";
        EXPECT_TRUE(e.concernsFile());
        EXPECT_EQ(e.fileName(), c.name);
        EXPECT_EQ(e.reason(), c.reason);
    }
    holder.CloseLineFile();

    // A failed write names the file too; misuse names it without a reason.
    LineFile full;
    full.BindFileName("/dev/full");
    full.CreateForWriting();
    const EInOutError write = ErrorOf([&] { full.WriteTextLine("x"); });
    EXPECT_EQ(write.code(), 112);
    EXPECT_EQ(write.fileName(), "/dev/full");
    EXPECT_EQ(write.reason(), "No space left on device");
    full.CloseLineFile();
    const EInOutError misuse = ErrorOf([&] { full.WriteTextLine("x"); });
    EXPECT_EQ(misuse.code(), 103);
    EXPECT_EQ(misuse.fileName(), "/dev/full");
    EXPECT_EQ(misuse.reason(), "");

    LineFile unbound;
    EXPECT_FALSE(ErrorOf([&] { unbound.OpenForReading(); }).concernsFile());
}

// ---- Misuse ------------------------------------------------------------------------

TEST_F(LineFileErrorsTest, MisuseCodes) {
    for (const Op op : kAllOps) {
        LineFile unbound;
        EXPECT_EQ(CodeOf([&] { Open(unbound, op); }), 102) << OpName(op);
        EXPECT_EQ(unbound.mode(), LineFile::Mode::Closed);
    }

    LineFile closed;
    closed.BindFileName(Path("x.txt"));
    EXPECT_EQ(CodeOf([&] { closed.CloseLineFile(); }), 103);
    EXPECT_EQ(CodeOf([&] { closed.WriteTextLine("x"); }), 103);
    EXPECT_EQ(CodeOf([&] { closed.ReadTextLine(); }), 104);
    EXPECT_EQ(CodeOf([&] { closed.AtEndOfFile(); }), 104);
    EXPECT_FALSE(PathExists(Path("x.txt")));

    LineFile writing;
    writing.BindFileName(Path("w.txt"));
    writing.CreateForWriting();
    EXPECT_EQ(CodeOf([&] { writing.ReadTextLine(); }), 104);
    EXPECT_EQ(CodeOf([&] { writing.AtEndOfFile(); }), 104);
    EXPECT_EQ(writing.mode(), LineFile::Mode::Writing);
    writing.WriteTextLine("still writing");
    writing.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(Path("w.txt")), "still writing\r\n");

    LineFile reading;
    reading.BindFileName(Path("w.txt"));
    reading.OpenForReading();
    EXPECT_EQ(CodeOf([&] { reading.WriteTextLine("x"); }), 105);
    EXPECT_EQ(reading.mode(), LineFile::Mode::Reading);
    EXPECT_EQ(reading.ReadTextLine(), "still writing");
    reading.CloseLineFile();
    EXPECT_EQ(MessageOf([&] { reading.CloseLineFile(); }), "I/O error 103");
}

// ---- Sharing between the LineFiles of one process ---------------------------------

struct SharingCase {
    Op first;
    Op second;
    int code;
};

// The Windows rule for the three opens: only a reader and a creating writer share a file.
constexpr SharingCase kSharing[] = {
    {Op::Read, Op::Read, 32},     {Op::Read, Op::Create, 0},    {Op::Read, Op::Append, 32},
    {Op::Create, Op::Read, 0},    {Op::Create, Op::Create, 32}, {Op::Create, Op::Append, 32},
    {Op::Append, Op::Read, 32},   {Op::Append, Op::Create, 32}, {Op::Append, Op::Append, 32},
};

TEST_F(LineFileErrorsTest, OpensOfOneFileShareAsOnWindows) {
    for (const SharingCase& c : kSharing) {
        SCOPED_TRACE(std::string(OpName(c.first)) + " then " + OpName(c.second));
        const std::string path = MakeFile("shared.txt", "keep\r\n\x1A");
        LineFile a;
        a.BindFileName(path);
        Open(a, c.first);
        if (c.first != Op::Read) WriteThreeHundredBytes(a);
        const std::string snapshot = ReadWholeFile(path);

        LineFile b;
        b.BindFileName(path);
        EXPECT_EQ(CodeOf([&] { Open(b, c.second); }), c.code);
        if (c.code != 0) {
            EXPECT_EQ(b.mode(), LineFile::Mode::Closed);
            EXPECT_EQ(ReadWholeFile(path), snapshot);  // not emptied, not trimmed
            EXPECT_EQ(OpenDescriptorCount(), descriptorsAtStart_ + 1);
            b.BindFileName(path);
            EXPECT_EQ(MessageOf([&] { Open(b, c.second); }), "I/O error 32");
        }
        if (b.mode() != LineFile::Mode::Closed) b.CloseLineFile();
        a.CloseLineFile();
        if (c.first == Op::Create && c.code != 0) {
            EXPECT_EQ(ReadWholeFile(path), kLine98 + "\r\n" + kLine98 + "\r\n" + kLine98 + "\r\n");
        }
        // Once the first is closed, the second open is admitted.
        Open(b, c.second);
        b.CloseLineFile();
    }
}

TEST_F(LineFileErrorsTest, OneFileIsKnownByDeviceAndInodeWhateverItsName) {
    const std::string path = MakeFile("out.txt", "");
    ASSERT_EQ(link(path.c_str(), Path("hard.txt").c_str()), 0);
    ASSERT_EQ(symlink("out.txt", Path("soft.txt").c_str()), 0);
    ASSERT_EQ(mkdir(Path("sub").c_str(), 0777), 0);
    LineFile a;
    a.BindFileName(path);
    a.CreateForWriting();
    a.WriteTextLine("first");
    ScopedCurrentDir cd(Path("sub"));
    for (const std::string& name : {Path("hard.txt"), Path("soft.txt"), "../out.txt"s, Path("sub/../out.txt")}) {
        SCOPED_TRACE(name);
        EXPECT_EQ(OpenCode(name, Op::Append), 32);
        EXPECT_EQ(OpenCode(name, Op::Create), 32);
    }
    a.CloseLineFile();
    EXPECT_EQ(ReadWholeFile(path), "first\r\n");
}

TEST_F(LineFileErrorsTest, TwoChannelsAppendingToOneFileLoseNothing) {
    const std::string path = MakeFile("shared.txt", "");
    LineFile a, b;
    a.BindFileName(path);
    b.BindFileName(path);
    a.OpenForAppending();
    WriteThreeHundredBytes(a);
    EXPECT_EQ(CodeOf([&] { b.OpenForAppending(); }), 32);
    a.CloseLineFile();
    EXPECT_EQ(FileSize(path), 300);
}

// ---- Between processes: open-file-description locks ---------------------------------

// Runs `child` in a forked process that starts before the parent opens anything (so its
// own share table is empty) and waits for the parent's signal. Returns the child's code.
class ChildProcess {
public:
    explicit ChildProcess(const std::function<int()>& child) {
        if (pipe(toChild_) != 0 || pipe(toParent_) != 0) std::abort();
        std::fflush(stdout);
        pid_ = fork();
        if (pid_ == 0) {
            char go;
            if (read(toChild_[0], &go, 1) != 1) _exit(100);
            const int code = child();
            if (write(toParent_[1], "d", 1) != 1) _exit(101);
            if (read(toChild_[0], &go, 1) != 1) _exit(102);  // until the parent is done
            _exit(code);
        }
        close(toChild_[0]);
        close(toParent_[1]);
    }
    // Lets the child run and waits until it has done its part (it then holds what it opened).
    void RunChildPart() {
        char done;
        if (write(toChild_[1], "g", 1) != 1 || read(toParent_[0], &done, 1) != 1) std::abort();
    }
    // Lets the child end; its exit code.
    int Finish() {
        if (write(toChild_[1], "e", 1) != 1) std::abort();
        close(toChild_[1]);
        close(toParent_[0]);
        int status = 0;
        waitpid(pid_, &status, 0);
        return WIFEXITED(status) ? WEXITSTATUS(status) : 200;
    }

private:
    pid_t pid_;
    int toChild_[2];
    int toParent_[2];
};

// The code of the open in the child, as its exit code, checked against `expected`.
int ChildOpen(const std::string& path, Op op, LineFile& keep) {
    keep.BindFileName(path);
    return CodeOf([&] { Open(keep, op); });
}

TEST_F(LineFileErrorsTest, AnotherProcessCannotWriteAFileHeldForWriting) {
    const std::string path = MakeFile("out.txt", "old\x1A");
    LineFile childFile;
    ChildProcess child([&] {
        const int append = ChildOpen(path, Op::Append, childFile);
        const int create = ChildOpen(path, Op::Create, childFile);
        const int read = ChildOpen(path, Op::Read, childFile);  // shared lock: refused as well
        return append == 32 && create == 32 && read == 32 ? 0 : 1;
    });
    LineFile f;
    f.BindFileName(path);
    f.CreateForWriting();
    WriteThreeHundredBytes(f);
    child.RunChildPart();
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(FileSize(path), 256);  // the child's refused opens changed nothing
    f.CloseLineFile();
    EXPECT_EQ(FileSize(path), 300);
}

TEST_F(LineFileErrorsTest, AFileHeldForWritingByAnotherProcessCannotBeWritten) {
    const std::string path = MakeFile("out.txt", "old\x1A");
    LineFile childFile;
    ChildProcess child([&] { return ChildOpen(path, Op::Append, childFile); });
    child.RunChildPart();  // the child now holds the file for appending
    EXPECT_EQ(OpenCode(path, Op::Append), 32);
    EXPECT_EQ(OpenCode(path, Op::Create), 32);
    EXPECT_EQ(ReadWholeFile(path), "old");  // trimmed by the child, not emptied by us
    EXPECT_EQ(child.Finish(), 0);
    EXPECT_EQ(OpenCode(path, Op::Create), 0);  // the lock went with the child
}

// What the locks cannot express (FileShareTable.h): two processes may read one file, and
// a file that another process reads cannot be created anew, which Windows would allow.
TEST_F(LineFileErrorsTest, ReadersOfTwoProcessesHoldSharedLocks) {
    const std::string path = MakeFile("in.txt", "A\r\n");
    LineFile childFile;
    ChildProcess child([&] { return ChildOpen(path, Op::Read, childFile); });
    child.RunChildPart();
    EXPECT_EQ(OpenCode(path, Op::Read), 0);
    EXPECT_EQ(OpenCode(path, Op::Create), 32);
    EXPECT_EQ(child.Finish(), 0);
}

// Whether a lock of `type` could be taken on the file by another open file description.
bool LockIsFree(const std::string& path, short type) {
    const int fd = open(path.c_str(), O_RDWR | O_CLOEXEC);
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    const bool free = fcntl(fd, F_OFD_GETLK, &fl) == 0 && fl.l_type == F_UNLCK;
    close(fd);
    return free;
}

// The lock passes to an open that outlives the one that took it, as the opens of one file
// come and go. Each step opens or closes one LineFile; then another process could take a
// shared lock (readable) or an exclusive one (writable) or not.
TEST_F(LineFileErrorsTest, TheLockPassesToAnOpenThatOutlivesTheOneThatTookIt) {
    enum Who { Reader, Writer, SecondReader };
    struct Step {
        bool open;
        Who who;
        bool readable, writable;
    };
    struct Case {
        const char* what;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"reader, then writer",
         {{true, Reader, true, false},    // a shared lock
          {true, Writer, true, false},    // admitted by the table; takes no lock of its own
          {false, Reader, false, false},  // the writer now takes an exclusive lock
          {false, Writer, true, true}}},
        {"closed in the order reader, writer, reader",
         {{true, Reader, true, false},
          {true, Writer, true, false},
          {false, Reader, false, false},    // to the writer
          {true, SecondReader, false, false},
          {false, Writer, true, false},     // on to the second reader: shared again
          {false, SecondReader, true, true}}},
    };
    const std::string path = MakeFile("in.txt", "A\r\n");
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        LineFile files[3];
        for (LineFile& f : files) f.BindFileName(path);
        int n = 0;
        for (const Step& step : c.steps) {
            SCOPED_TRACE(++n);
            LineFile& f = files[step.who];
            if (!step.open)
                f.CloseLineFile();
            else if (step.who == Writer)
                f.CreateForWriting();
            else
                f.OpenForReading();
            EXPECT_EQ(LockIsFree(path, F_RDLCK), step.readable);
            EXPECT_EQ(LockIsFree(path, F_WRLCK), step.writable);
        }
    }
}

// Standard output's descriptor is inherited and never closed here: a lock handed on to it
// would outlive the run.
TEST_F(LineFileErrorsTest, NoLockIsHandedOnToAnInheritedDescriptor) {
    const std::string path = MakeFile("in.txt", "A\r\n");
    const int reader = open(path.c_str(), O_RDONLY | O_CLOEXEC);
    const int inherited = open(path.c_str(), O_WRONLY | O_CLOEXEC);
    struct stat st;
    ASSERT_EQ(fstat(reader, &st), 0);
    const long locked = AcquireFileShare(reader, st, share::kRead, share::kWrite);
    const long unlocked = AcquireFileShare(inherited, st, share::kWrite, share::kRead, false);
    ASSERT_GE(locked, 0);
    ASSERT_GE(unlocked, 0);
    EXPECT_FALSE(LockIsFree(path, F_WRLCK));
    ReleaseFileShare(locked);
    close(reader);
    EXPECT_TRUE(LockIsFree(path, F_WRLCK)) << "the inherited descriptor took the lock";
    ReleaseFileShare(unlocked);
    close(inherited);
}


TEST_F(LineFileErrorsTest, AnotherProgramsLockRefusesTheOpenBeforeItChangesTheFile) {
    const std::string path = MakeFile("out.txt", "held\r\n\x1A");
    const int other = open(path.c_str(), O_RDWR | O_CLOEXEC);
    ASSERT_GE(other, 0);
    struct flock fl {};
    fl.l_type = F_WRLCK;
    fl.l_whence = SEEK_SET;
    ASSERT_EQ(fcntl(other, F_OFD_SETLK, &fl), 0);
    for (const Op op : kAllOps) EXPECT_EQ(OpenCode(path, op), 32) << OpName(op);
    EXPECT_EQ(ReadWholeFile(path), "held\r\n\x1A");
    close(other);
    EXPECT_EQ(OpenCode(path, Op::Append), 0);
}

// A reader that has gone fails the next write with 109 (a broken pipe) instead of ending
// the process by SIGPIPE; the file stays open, as after any failed write.
TEST_F(LineFileErrorsTest, AFifoWhoseReaderHasGoneFailsTheWrite) {
    const std::string fifo = Path("fifo");
    ASSERT_EQ(mkfifo(fifo.c_str(), 0666), 0);
    const int reader = open(fifo.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
    ASSERT_GE(reader, 0);
    LineFile f;
    f.BindFileName(fifo);
    f.CreateForWriting();
    close(reader);
    EXPECT_EQ(CodeOf([&] { f.WriteTextLine(std::string(200, 'x')); }), 109);
    EXPECT_EQ(f.mode(), LineFile::Mode::Writing);
    f.CloseLineFile();
    sigset_t pending;
    sigpending(&pending);
    EXPECT_EQ(sigismember(&pending, SIGPIPE), 0) << "no SIGPIPE is left behind";
}

// A regular file under a lease held by another process is waited for, as Windows waits
// for an oplock break; the open must not fail with EWOULDBLOCK at once.
TEST_F(LineFileErrorsTest, AnOpenWaitsForALeaseHolderToLetGo) {
    const std::string path = MakeFile("leased.txt", "old\r\n");
    LineFile childFile;
    ChildProcess child([&] {
        static int leased = -1;
        leased = open(path.c_str(), O_RDONLY | O_CLOEXEC);
        signal(SIGIO, [](int) { fcntl(leased, F_SETLEASE, F_UNLCK); });  // the break: let go
        return fcntl(leased, F_SETLEASE, F_RDLCK) == 0 ? 0 : 1;
    });
    child.RunChildPart();
    alarm(30);
    const int code = OpenCode(path, Op::Append);
    alarm(0);
    const int leaseTaken = child.Finish();
    if (leaseTaken != 0) GTEST_SKIP() << "no leases on this file system";
    EXPECT_EQ(code, 0);
}

TEST_F(LineFileErrorsTest, ANameWithANulByteIsInvalid) {
    const std::string path = MakeFile("nul.txt", "x");
    for (const Op op : kAllOps) EXPECT_EQ(OpenCode(path + "\0"s + "x", op), 123) << OpName(op);
    LineFile f;
    f.BindFileName("a\0b"s);
    EXPECT_EQ(MessageOf([&] { f.CreateForWriting(); }), "I/O error 123");
    EXPECT_FALSE(PathExists(Path("a")));
}

// Names longer than 259 bytes are handed to the system, which judges them.
TEST_F(LineFileErrorsTest, LongNamesAreTheSystemsToJudge) {
    const std::string longComponent(300, 'n');
    for (const Op op : kAllOps) EXPECT_EQ(OpenCode(Path(longComponent), op), 206) << OpName(op);

    std::string folder = dir_.path();
    for (int i = 0; i < 3; ++i) {
        folder += "/" + std::string(100, static_cast<char>('a' + i));
        ASSERT_EQ(mkdir(folder.c_str(), 0777), 0);
    }
    const std::string longPath = folder + "/out.txt";
    ASSERT_GT(longPath.size(), 259u);
    LineFile f;
    f.BindFileName(longPath);
    f.CreateForWriting();
    f.WriteTextLine("fine");
    f.CloseLineFile();
    EXPECT_EQ(ReadLines(longPath), (std::vector<std::string>{"fine"}));
}

}  // namespace
}  // namespace xkt::test
