/*
 * Tests LoadIniDocument and SaveIniDocument against the real file system: each test builds files,
 * folders, links, fifos or limits in a fresh TempDir, calls load or save, then checks the bytes,
 * permission bits, owners, inode numbers and folder listings. The fixture helpers list a folder
 * and read stat results, so a test can prove that a save left no stray temporary file and kept the
 * same file. Tests that need a file size limit or another user identity fork a child so that the
 * test process keeps its own. Root-only tests skip otherwise, and HangGuard ends the program if a
 * call blocks.
 */
#include "IniFileOnDisk.h"

#include <dirent.h>
#include <grp.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <csignal>

#include <string>
#include <system_error>
#include <utility>
#include <vector>

#include "TempDir.h"

namespace xkt {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

class IniFileOnDisk : public ::testing::Test {
protected:
    // The names in the folder, apart from "." and "..".
    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        // A folder that cannot be opened gives an empty list, so a missing folder and an empty one
        // look the same to the tests. The order follows readdir, so the tests compare only single
        // names, empty lists or counts.
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }
    // Masking with 07777 keeps the permission, setuid, setgid and sticky bits and drops the type
    // bits. For example, a regular file with mode 0100640 gives 0640.
    mode_t ModeOf(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    // A failed stat is recorded as a non-fatal failure that names the path, and the zeroed struct
    // is returned.
    struct stat StatOf(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0) << path;
        return st;
    }
    // One section S with one key k, so a saved document is expected as "[S]\r\nk=<value>\r\n" with
    // CRLF line ends.
    static IniDocument OneKey(const std::string& value) {
        IniDocument doc;
        doc.WriteString("S", "k", value);
        return doc;
    }

    // gtest builds a new fixture for each test, so each test gets its own empty folder.
    TempDir dir_;
};

TEST_F(IniFileOnDisk, MissingFileOrFolderLoadsEmpty) {
    EXPECT_EQ(LoadIniDocument(dir_ / "XKTCut.ini").Bytes(), "");
    EXPECT_EQ(LoadIniDocument(dir_ / "no/such/XKTCut.ini").Bytes(), "");
    EXPECT_EQ(LoadIniDocument("").Bytes(), "");  // no place for the file at all
}

TEST_F(IniFileOnDisk, LoadGivesTheFileBytes) {
    const std::string bytes = "[S]\nk=v\r\nrest";
    WriteWholeFile(dir_ / "XKTCut.ini", bytes);
    EXPECT_EQ(LoadIniDocument(dir_ / "XKTCut.ini").Bytes(), bytes);
}

TEST_F(IniFileOnDisk, LoadOfAFolderFails) {
    // Unlike a missing file, which loads empty, a folder at the path throws.
    EXPECT_THROW(LoadIniDocument(dir_.path()), std::system_error);
}

TEST_F(IniFileOnDisk, SaveCreatesMissingFolders) {
    const std::string path = dir_ / "a/b/XKTCut.ini";
    SaveIniDocument(path, OneKey("v"));
    EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=v\r\n");
    // Only the top created folder is checked for mode 0700, and the listing of a/b shows that no
    // temporary file was left beside the saved one.
    EXPECT_EQ(ModeOf(dir_ / "a"), 0700u);
    EXPECT_EQ(Entries(dir_ / "a/b"), std::vector<std::string>{"XKTCut.ini"});
}

TEST_F(IniFileOnDisk, NewFileFollowsTheUmask) {
    // With umask 027 a new file is expected at 0666 & ~027 = 0640. The old mask is restored before
    // any assertion, so a failure cannot leave the mask changed for later tests.
    const mode_t old = umask(027);
    SaveIniDocument(dir_ / "XKTCut.ini", OneKey("v"));
    umask(old);
    EXPECT_EQ(ModeOf(dir_ / "XKTCut.ini"), 0640u);
}

TEST_F(IniFileOnDisk, SaveReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = dir_ / "XKTCut.ini";
    WriteWholeFile(path, "old");
    // 0604 is not what a umask usually gives, so a save that made a fresh file with default bits
    // would show up here.
    ASSERT_EQ(chmod(path.c_str(), 0604), 0);
    SaveIniDocument(path, OneKey("new"));
    EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=new\r\n");
    EXPECT_EQ(ModeOf(path), 0604u);
    EXPECT_EQ(Entries(dir_.path()), std::vector<std::string>{"XKTCut.ini"});
}

TEST_F(IniFileOnDisk, SymbolicLinkIsFollowed) {
    const std::string real = dir_ / "real.ini";
    const std::string link = dir_ / "XKTCut.ini";
    WriteWholeFile(real, "old");
    // The relative target is resolved against the link's folder, so the link points at real.ini
    // beside it.
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    SaveIniDocument(link, OneKey("new"));
    struct stat st {};
    // lstat inspects the link itself. It must still be a link, not a regular file that replaced
    // it.
    ASSERT_EQ(lstat(link.c_str(), &st), 0);
    EXPECT_TRUE(S_ISLNK(st.st_mode));
    EXPECT_EQ(ReadWholeFile(real), "[S]\r\nk=new\r\n");
}

TEST_F(IniFileOnDisk, RefusedWritesLeaveEverythingAsItWas) {
    // Read-only means no write permission bit at all, also for root.
    struct Case {
        const char* what;
        mode_t mode;
    } cases[] = {{"read-only", 0444}, {"no permissions", 0000}, {"owner read only", 0400}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        const std::string path = folder / "XKTCut.ini";
        WriteWholeFile(path, "[S]\r\nk=old\r\n");
        ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
        // Counting descriptors before and after shows that the refused save closes whatever it
        // opened.
        const int descriptors = test::OpenDescriptorCount();
        try {
            SaveIniDocument(path, OneKey("new"));
            ADD_FAILURE() << "the write went through";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::permission_denied);
        }
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
        // Mode 0600 is restored first so that ReadWholeFile can read the file even after mode
        // 0000.
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=old\r\n");
        EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"XKTCut.ini"});
    }
}

TEST_F(IniFileOnDisk, PathsThatCannotHoldTheFileFail) {
    WriteWholeFile(dir_ / "plain", "x");
    ASSERT_EQ(mkdir((dir_ / "XKTCut.ini").c_str(), 0700), 0);
    // These paths cannot hold the file: a folder with the file's name, a path under a plain file,
    // and the empty path.
    const std::string paths[] = {dir_ / "XKTCut.ini", dir_ / "plain/XKTCut.ini", ""};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_THROW(SaveIniDocument(path, OneKey("v")), std::system_error);
    }
    EXPECT_EQ(ReadWholeFile(dir_ / "plain"), "x");
    EXPECT_EQ(Entries(dir_ / "XKTCut.ini"), std::vector<std::string>{});
    // Only "plain" and the XKTCut.ini folder remain, so the failed saves created nothing.
    EXPECT_EQ(Entries(dir_.path()).size(), 2u);
}

// Ends the test program when a call hangs, instead of leaving the suite waiting forever.
class HangGuard {
public:
    // alarm schedules SIGALRM, whose default action ends the process after 20 seconds. The
    // destructor cancels it when the test finishes in time.
    HangGuard() { alarm(20); }
    ~HangGuard() { alarm(0); }
};

// Opening a fifo for reading can block until a writer appears, so these paths are expected to be
// refused without waiting. The HangGuard ends the run if one blocks.
TEST_F(IniFileOnDisk, PlacesThatAreNoFileFailAtOnce) {
    HangGuard guard;
    const std::string fifo = dir_ / "fifo.ini";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    ASSERT_EQ(symlink(fifo.c_str(), (dir_ / "to-fifo.ini").c_str()), 0);
    ASSERT_EQ(symlink("/dev/zero", (dir_ / "to-zero.ini").c_str()), 0);
    ASSERT_EQ(mkdir((dir_ / "folder.ini").c_str(), 0700), 0);
    struct Case {
        std::string path;
        std::string reason;
    } cases[] = {
        {"/dev/zero", "Not a regular file"},
        {"/dev/null", "Not a regular file"},
        {fifo, "Not a regular file"},
        {dir_ / "to-fifo.ini", "Not a regular file"},
        {dir_ / "to-zero.ini", "Not a regular file"},
        {dir_ / "folder.ini", "Is a directory"},
    };
    const int descriptors = test::OpenDescriptorCount();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.path);
        try {
            LoadIniDocument(c.path);
            ADD_FAILURE() << "loaded";
        } catch (const std::system_error& e) {
            // The whole error message text is compared, not only that an error was thrown.
            EXPECT_EQ(e.code().message(), c.reason);
        }
        EXPECT_THROW(SaveIniDocument(c.path, OneKey("v")), std::system_error);
    }
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
    EXPECT_TRUE(S_ISFIFO(StatOf(fifo).st_mode));
    EXPECT_EQ(Entries(dir_ / "folder.ini"), std::vector<std::string>{});
    // The fifo, the two links and the folder are the only four entries.
    EXPECT_EQ(Entries(dir_.path()).size(), 4u);
}

TEST_F(IniFileOnDisk, OversizedFileIsRefused) {
    // A sparse file: large to read, nothing on the disk.
    const std::string path = dir_ / "XKTCut.ini";
    WriteWholeFile(path, "[S]\r\nk=v\r\n");
    // truncate makes the file 1 << 30 = 1073741824 bytes long, and the loader is expected to
    // refuse it with file_too_large.
    ASSERT_EQ(truncate(path.c_str(), off_t{1} << 30), 0);
    try {
        LoadIniDocument(path);
        ADD_FAILURE() << "loaded";
    } catch (const std::system_error& e) {
        EXPECT_EQ(e.code(), std::errc::file_too_large);
    }
}

TEST_F(IniFileOnDisk, DanglingLinkGetsItsTargetCreated) {
    struct Case {
        const char* what;
        std::vector<std::pair<std::string, std::string>> links;  // name, where it points
        std::string target;
    };
    TempDir other;
    const Case cases[] = {
        {"relative, missing folders", {{"XKTCut.ini", "dotfiles/xkt/XKTCut.ini"}}, "dotfiles/xkt/XKTCut.ini"},
        {"absolute", {{"XKTCut.ini", other / "real.ini"}}, other / "real.ini"},
        {"chain", {{"XKTCut.ini", "sub/one.ini"}, {"sub/one.ini", "../two.ini"}}, "two.ini"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // "sub" is made in every case because the chain case places its second link there.
        ASSERT_EQ(mkdir((folder / "sub").c_str(), 0700), 0);
        for (const auto& [name, to] : c.links)
            ASSERT_EQ(symlink(to.c_str(), (folder / name).c_str()), 0);
        // Relative targets are taken under the case's folder, and the absolute target is used as
        // it is.
        const std::string target = c.target[0] == '/' ? c.target : folder / c.target;
        // The target must not exist yet, so the save is the one that creates it and any missing
        // folders. In the chain case, XKTCut.ini leads to sub/one.ini, which leads to ../two.ini,
        // which resolves to folder/two.ini.
        ASSERT_FALSE(test::PathExists(target));

        ASSERT_NO_THROW(SaveIniDocument(folder / "XKTCut.ini", OneKey("v")));
        EXPECT_EQ(ReadWholeFile(target), "[S]\r\nk=v\r\n");
        struct stat st {};
        ASSERT_EQ(lstat((folder / "XKTCut.ini").c_str(), &st), 0);
        EXPECT_TRUE(S_ISLNK(st.st_mode));
        EXPECT_EQ(LoadIniDocument(folder / "XKTCut.ini").ReadString("S", "k", ""), "v");
    }
}

TEST_F(IniFileOnDisk, LinkLoopFails) {
    HangGuard guard;
    ASSERT_EQ(symlink("b.ini", (dir_ / "a.ini").c_str()), 0);
    ASSERT_EQ(symlink("a.ini", (dir_ / "b.ini").c_str()), 0);
    EXPECT_THROW(LoadIniDocument(dir_ / "a.ini"), std::system_error);
    EXPECT_THROW(SaveIniDocument(dir_ / "a.ini", OneKey("v")), std::system_error);
    // Still only the two links, so the failing save created no file.
    EXPECT_EQ(Entries(dir_.path()).size(), 2u);
}

TEST_F(IniFileOnDisk, EveryHardLinkSeesTheSave) {
    const std::string path = dir_ / "XKTCut.ini";
    const std::string other = dir_ / "shared.ini";
    // The old value has 100 characters. The saves then write a shorter value and a longer one,
    // covering both shrinking and growing the file in place.
    WriteWholeFile(path, "[S]\r\nk=" + std::string(100, 'o') + "\r\n");
    ASSERT_EQ(link(path.c_str(), other.c_str()), 0);
    const ino_t inode = StatOf(path).st_ino;
    for (const std::string& value : {std::string("short"), std::string(500, 'l')}) {
        SCOPED_TRACE(value.size());
        SaveIniDocument(path, OneKey(value));
        EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=" + value + "\r\n");
        EXPECT_EQ(ReadWholeFile(other), "[S]\r\nk=" + value + "\r\n");
        // An unchanged inode shows that the same file was rewritten, not replaced by a rename,
        // which is why the second name sees the new bytes.
        EXPECT_EQ(StatOf(path).st_ino, inode);
    }
    EXPECT_EQ(Entries(dir_.path()).size(), 2u);
}

// A write that fails half-way (here at a file size limit) leaves the old bytes, whichever way
// the file is written.
TEST_F(IniFileOnDisk, FailedWriteLeavesTheOldBytes) {
    const std::string old = "[S]\r\nk=" + std::string(100, 'o') + "\r\n";
    // Without a second link the save may write a new file and rename it. With one, it must write
    // in place.
    for (bool hardLinked : {false, true}) {
        SCOPED_TRACE(hardLinked ? "in place" : "by rename");
        TempDir folder;
        const std::string path = folder / "XKTCut.ini";
        WriteWholeFile(path, old);
        if (hardLinked) {
            ASSERT_EQ(link(path.c_str(), (folder / "other.ini").c_str()), 0);
        }

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            signal(SIGXFSZ, SIG_IGN);  // a write past the limit fails with EFBIG instead
            // With a 200-byte limit, the old 109 bytes fit but the new 509 bytes ("[S]\r\nk=" is
            // 7, plus 500, plus 2) do not. The exit codes tell the parent what happened: 0 means
            // the expected error, 2 another error, 1 no error, and 3 that the limit could not be
            // set.
            const rlimit limit{200, 200};
            if (setrlimit(RLIMIT_FSIZE, &limit) != 0) _exit(3);
            try {
                SaveIniDocument(path, OneKey(std::string(500, 'n')));
            } catch (const std::system_error& e) {
                _exit(e.code() == std::errc::file_too_large ? 0 : 2);
            }
            // _exit leaves the child without running the parent's atexit handlers or flushing its
            // copied buffers.
            _exit(1);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);
        EXPECT_EQ(ReadWholeFile(path), old);
        // No temporary file is left behind: one entry, or two when hard-linked.
        EXPECT_EQ(Entries(folder.path()).size(), hardLinked ? 2u : 1u);
    }
}

TEST_F(IniFileOnDisk, SaveKeepsOwnerGroupAndPermissions) {
    if (geteuid() != 0) GTEST_SKIP() << "only root can give a file to another user";
    const std::string path = dir_ / "XKTCut.ini";
    WriteWholeFile(path, "old");
    // The file is given to uid and gid 65534 so that a save that made a new file as root would
    // show a different owner.
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
    ASSERT_EQ(chmod(path.c_str(), 0664), 0);
    SaveIniDocument(path, OneKey("new"));
    const struct stat st = StatOf(path);
    EXPECT_EQ(st.st_uid, 65534u);
    EXPECT_EQ(st.st_gid, 65534u);
    EXPECT_EQ(st.st_mode & 07777, 0664u);
    EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=new\r\n");
}

// A saver who may write the file but could not give a new one its owner and group rewrites
// it in place: a member of a shared group never takes the file from its owner.
TEST_F(IniFileOnDisk, SaverWhoCannotKeepOwnerOrGroupWritesInPlace) {
    if (geteuid() != 0) GTEST_SKIP() << "needs root to act as another user";
    const uid_t saver = 65534;
    struct Case {
        const char* what;
        uid_t uid;
        gid_t gid;
    } cases[] = {{"another user's file", 0, 0}, {"own file in a group the saver is not in", saver, 0}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        TempDir folder;
        // The folder is opened to everyone so that the saver could create and rename files in it.
        // This makes the in-place write a choice, not the only possibility.
        ASSERT_EQ(chmod(folder.path().c_str(), 0777), 0);
        const std::string path = folder / "XKTCut.ini";
        WriteWholeFile(path, "[S]\r\nk=" + std::string(100, 'o') + "\r\n");
        ASSERT_EQ(chown(path.c_str(), c.uid, c.gid), 0);
        ASSERT_EQ(chmod(path.c_str(), 0666), 0);
        const ino_t inode = StatOf(path).st_ino;

        const pid_t child = fork();
        ASSERT_GE(child, 0);
        if (child == 0) {
            // Supplementary groups are dropped first and the uid is changed last, because after
            // setuid the process can no longer change its groups. Without setgroups, the saver
            // would not be outside group 0.
            if (setgroups(0, nullptr) != 0 || setgid(saver) != 0 || setuid(saver) != 0) _exit(3);
            try {
                SaveIniDocument(path, OneKey("new"));
            } catch (...) {
                _exit(1);
            }
            _exit(0);
        }
        int status = 0;
        ASSERT_EQ(waitpid(child, &status, 0), child);
        ASSERT_TRUE(WIFEXITED(status));
        EXPECT_EQ(WEXITSTATUS(status), 0);

        const struct stat st = StatOf(path);
        // An unchanged inode and owner show that the file was rewritten in place.
        EXPECT_EQ(st.st_ino, inode);
        EXPECT_EQ(st.st_uid, c.uid);
        EXPECT_EQ(st.st_gid, c.gid);
        EXPECT_EQ(st.st_mode & 07777, 0666u);
        EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=new\r\n");
        EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"XKTCut.ini"});
    }
}

TEST_F(IniFileOnDisk, NoDescriptorIsLeft) {
    const std::string path = dir_ / "XKTCut.ini";
    const int descriptors = test::OpenDescriptorCount();
    SaveIniDocument(path, OneKey("v"));
    // The loaded document is discarded, because only descriptor use is measured.
    LoadIniDocument(path);
    EXPECT_THROW(LoadIniDocument(dir_.path()), std::system_error);
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
}

}  // namespace
}  // namespace xkt
