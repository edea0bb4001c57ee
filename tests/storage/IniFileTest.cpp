#include "IniFile.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <string>
#include <system_error>
#include <vector>

#include "TempDir.h"

namespace xkt {
namespace {

using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

TEST(IniDocumentRead, FollowsTheProfileStringRules) {
    const std::string longValue(1100, 'x');
    struct Case {
        const char* what;
        std::string file;
        std::string section, key;
        std::string expected;  // the default is "DEF"
    } cases[] = {
        {"plain", "[S]\r\nk=v\r\n", "S", "k", "v"},
        {"LF-only file", "[S]\nk=v\nz=w\n", "S", "z", "w"},
        {"last line without end", "[S]\r\nk=v", "S", "k", "v"},
        {"section name in other case", "[valuesave]\r\nk=v\r\n", "ValueSave", "k", "v"},
        {"key name in other case", "[S]\r\nEDIT1_text=v\r\n", "S", "Edit1_Text", "v"},
        {"blanks around names and value", "  [ S ]  \r\n  k \t=  v w \t\r\n", "S", "k", "v w"},
        {"value after the first =", "[S]\r\nk=a=b\r\n", "S", "k", "a=b"},
        {"empty value", "[S]\r\nk=\r\n", "S", "k", ""},
        {"double quotes stripped", "[S]\r\nk=\" a \"\r\n", "S", "k", " a "},
        {"single quotes stripped", "[S]\r\nk='a'\r\n", "S", "k", "a"},
        {"unlike quotes kept", "[S]\r\nk=\"a'\r\n", "S", "k", "\"a'"},
        {"lone quote kept", "[S]\r\nk=\"\r\n", "S", "k", "\""},
        {"empty quotes", "[S]\r\nk=\"\"\r\n", "S", "k", ""},
        {"value cut to 1023", "[S]\r\nk=" + longValue + "\r\n", "S", "k", std::string(1023, 'x')},
        {"bytes above 127 kept", "[S]\r\nk=\x8A\xE8\xF8\r\n", "S", "k", "\x8A\xE8\xF8"},
        {"missing key", "[S]\r\nk=v\r\n", "S", "other", "DEF"},
        {"missing section", "[T]\r\nk=v\r\n", "S", "k", "DEF"},
        {"key of another section", "[T]\r\nk=t\r\n[S]\r\nj=s\r\n", "S", "k", "DEF"},
        {"key before any section", "k=v\r\n[S]\r\n", "S", "k", "DEF"},
        {"empty file", "", "S", "k", "DEF"},
        {"first of two keys", "[S]\r\nk=1\r\nK=2\r\n", "S", "k", "1"},
        {"line without = is no key", "[S]\r\nk\r\n", "S", "k", "DEF"},
        {"commented key", "[S]\r\n;k=v\r\n", "S", "k", "DEF"},
        {"section after others", "[A]\r\nk=a\r\n\r\n[S]\r\nk=s\r\n", "S", "k", "s"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(IniDocument::Parse(c.file).ReadString(c.section, c.key, "DEF"), c.expected);
    }
}

TEST(IniDocumentRead, DefaultComesBackUnchanged) {
    const std::string longDefault = "  " + std::string(2000, 'd') + "  ";
    EXPECT_EQ(IniDocument().ReadString("S", "k", longDefault), longDefault);
}

TEST(IniDocumentWrite, ChangesOnlyWhatItMust) {
    struct Case {
        const char* what;
        std::string before;
        std::string key, value;
        std::string after;  // section "S"
    } cases[] = {
        {"no file", "", "k", "v", "[S]\r\nk=v\r\n"},
        {"value replaced where it stands", "[S]\r\na=1\r\nk=old\r\nb=2\r\n", "k", "new",
         "[S]\r\na=1\r\nk=new\r\nb=2\r\n"},
        {"key keeps its spelling", "[s]\r\n  KEY = old \r\n", "key", "new", "[s]\r\nKEY=new\r\n"},
        {"LF line keeps its end", "[S]\nk=old\nz=1\n", "k", "new", "[S]\nk=new\nz=1\n"},
        {"key added at the end of its section", "[S]\r\na=1\r\n\r\n[T]\r\nb=2\r\n", "k", "v",
         "[S]\r\na=1\r\nk=v\r\n\r\n[T]\r\nb=2\r\n"},
        {"key added under a bare header", "[S]\r\n[T]\r\n", "k", "v", "[S]\r\nk=v\r\n[T]\r\n"},
        {"key added after an unterminated last line", "[S]\r\na=1", "k", "v",
         "[S]\r\na=1\r\nk=v\r\n"},
        {"section added at the end", "; note\r\n[T]\r\nb=2\r\n", "k", "v",
         "; note\r\n[T]\r\nb=2\r\n[S]\r\nk=v\r\n"},
        {"section added after an unterminated line", "[T]\nb=2", "k", "v",
         "[T]\nb=2\r\n[S]\r\nk=v\r\n"},
        {"first of two sections", "[S]\r\nk=1\r\n[S]\r\nk=2\r\n", "k", "v",
         "[S]\r\nk=v\r\n[S]\r\nk=2\r\n"},
        {"empty value", "[S]\r\nk=old\r\n", "k", "", "[S]\r\nk=\r\n"},
        {"line breaks in a value become blanks", "", "k", "a\r\nb=c\nd", "[S]\r\nk=a  b=c d\r\n"},
        {"comment with the key's name untouched", "[S]\r\n;k=c\r\n", "k", "v",
         "[S]\r\n;k=c\r\nk=v\r\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        IniDocument doc = IniDocument::Parse(c.before);
        doc.WriteString("S", c.key, c.value);
        EXPECT_EQ(doc.Bytes(), c.after);
    }
}

TEST(IniDocumentWrite, WrittenValueReadsBack) {
    IniDocument doc;
    doc.WriteString("ValueSave", "Edit1_Text", "CALL - REGISTER");
    doc.WriteString("ValueSave", "SpinEdit1_Value", "21");
    doc.WriteString("valuesave", "edit1_text", "UE-");
    EXPECT_EQ(doc.Bytes(), "[ValueSave]\r\nEdit1_Text=UE-\r\nSpinEdit1_Value=21\r\n");
    EXPECT_EQ(doc.ReadString("VALUESAVE", "EDIT1_TEXT", ""), "UE-");
}

TEST(IniDocumentParse, KeepsEveryByte) {
    const std::string files[] = {
        "",
        "\r\n",
        "[S]\r\nk=v\r\n",
        "mixed\nends\r\nand none",
        "lone\rcarriage\r\r\n",
        "\x8A\x9A\xE8 ; \xFF\x01\n\n\n",
    };
    for (const std::string& f : files) {
        SCOPED_TRACE(f);
        EXPECT_EQ(IniDocument::Parse(f).Bytes(), f);
    }
}

class IniFileOnDisk : public ::testing::Test {
protected:
    // The names in the folder, apart from "." and "..".
    std::vector<std::string> Entries(const std::string& folder) const {
        std::vector<std::string> names;
        if (DIR* d = opendir(folder.c_str())) {
            while (dirent* e = readdir(d)) {
                const std::string n = e->d_name;
                if (n != "." && n != "..") names.push_back(n);
            }
            closedir(d);
        }
        return names;
    }
    mode_t ModeOf(const std::string& path) const {
        struct stat st {};
        EXPECT_EQ(stat(path.c_str(), &st), 0);
        return st.st_mode & 07777;
    }
    static IniDocument OneKey(const std::string& value) {
        IniDocument doc;
        doc.WriteString("S", "k", value);
        return doc;
    }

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
    EXPECT_THROW(LoadIniDocument(dir_.path()), std::system_error);
}

TEST_F(IniFileOnDisk, SaveCreatesMissingFolders) {
    const std::string path = dir_ / "a/b/XKTCut.ini";
    SaveIniDocument(path, OneKey("v"));
    EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=v\r\n");
    EXPECT_EQ(ModeOf(dir_ / "a"), 0700u);
    EXPECT_EQ(Entries(dir_ / "a/b"), std::vector<std::string>{"XKTCut.ini"});
}

TEST_F(IniFileOnDisk, NewFileFollowsTheUmask) {
    const mode_t old = umask(027);
    SaveIniDocument(dir_ / "XKTCut.ini", OneKey("v"));
    umask(old);
    EXPECT_EQ(ModeOf(dir_ / "XKTCut.ini"), 0640u);
}

TEST_F(IniFileOnDisk, SaveReplacesTheFileAndKeepsItsPermissions) {
    const std::string path = dir_ / "XKTCut.ini";
    WriteWholeFile(path, "old");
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
    ASSERT_EQ(symlink("real.ini", link.c_str()), 0);
    SaveIniDocument(link, OneKey("new"));
    struct stat st {};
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
        const int descriptors = test::OpenDescriptorCount();
        try {
            SaveIniDocument(path, OneKey("new"));
            ADD_FAILURE() << "the write went through";
        } catch (const std::system_error& e) {
            EXPECT_EQ(e.code(), std::errc::permission_denied);
        }
        EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
        ASSERT_EQ(chmod(path.c_str(), 0600), 0);
        EXPECT_EQ(ReadWholeFile(path), "[S]\r\nk=old\r\n");
        EXPECT_EQ(Entries(folder.path()), std::vector<std::string>{"XKTCut.ini"});
    }
}

TEST_F(IniFileOnDisk, PathsThatCannotHoldTheFileFail) {
    WriteWholeFile(dir_ / "plain", "x");
    ASSERT_EQ(mkdir((dir_ / "XKTCut.ini").c_str(), 0700), 0);
    const std::string paths[] = {dir_ / "XKTCut.ini", dir_ / "plain/XKTCut.ini", ""};
    for (const std::string& path : paths) {
        SCOPED_TRACE(path);
        EXPECT_THROW(SaveIniDocument(path, OneKey("v")), std::system_error);
    }
    EXPECT_EQ(ReadWholeFile(dir_ / "plain"), "x");
    EXPECT_EQ(Entries(dir_ / "XKTCut.ini"), std::vector<std::string>{});
    EXPECT_EQ(Entries(dir_.path()).size(), 2u);
}

TEST_F(IniFileOnDisk, NoDescriptorIsLeft) {
    const std::string path = dir_ / "XKTCut.ini";
    const int descriptors = test::OpenDescriptorCount();
    SaveIniDocument(path, OneKey("v"));
    LoadIniDocument(path);
    EXPECT_THROW(LoadIniDocument(dir_.path()), std::system_error);
    EXPECT_EQ(test::OpenDescriptorCount(), descriptors);
}

}  // namespace
}  // namespace xkt
