// The settings file on a Windows disk: read only from a disk file, saved whole through a
// file beside it that then replaces it.
#include "IniFileOnDisk.h"

#include <windows.h>

#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <system_error>

#include "TempDir.h"

namespace xkt {
namespace {

using test::PathExists;
using test::ReadWholeFile;
using test::TempDir;
using test::WriteWholeFile;

// Every name in `folder` but the settings file: what a save left behind.
int StrayFiles(const std::string& folder) {
    int count = 0;
    // directory_iterator throws when the folder cannot be listed, and every entry but the settings
    // file counts, folders included, so anything a save leaves behind makes the result nonzero.
    for (const auto& entry : std::filesystem::directory_iterator(folder))
        if (entry.path().filename() != "XKTCut.ini") ++count;
    return count;
}

TEST(IniFileWin32, ANewFileIsCreatedWithItsFoldersAndReadsBack) {
    TempDir tmp;
    const std::string path = tmp / "AppData/Roaming/XKTCut.ini";
    // Before the save the file and both its folders are missing, which LoadIniDocumentIfPresent
    // reports as no value rather than as an error; the save then creates AppData and Roaming.
    EXPECT_FALSE(LoadIniDocumentIfPresent(path).has_value());

    IniDocument document;
    document.WriteString("ValueSave", "Edit1_Text", "CALL - REGISTER");
    SaveIniDocument(path, document);

    EXPECT_EQ(ReadWholeFile(path), "[ValueSave]\r\nEdit1_Text=CALL - REGISTER\r\n");
    EXPECT_EQ(LoadIniDocument(path).ReadString("valuesave", "EDIT1_TEXT", "-"), "CALL - REGISTER");
    EXPECT_EQ(StrayFiles(tmp / "AppData/Roaming"), 0);
}

TEST(IniFileWin32, ASaveReplacesTheFileWholeAndKeepsEverythingElse) {
    TempDir tmp;
    const std::string path = tmp / "XKTCut.ini";
    WriteWholeFile(path, "; mine\r\n[Other]\r\nKey=kept\r\n[ValueSave]\r\nEdit3_Text=OLD.TXT\r\n");

    IniDocument document = LoadIniDocument(path);
    document.WriteString("ValueSave", "Edit3_Text", "NEW.TXT");
    SaveIniDocument(path, document);

    EXPECT_EQ(ReadWholeFile(path), "; mine\r\n[Other]\r\nKey=kept\r\n[ValueSave]\r\nEdit3_Text=NEW.TXT\r\n");
    EXPECT_EQ(StrayFiles(tmp.path()), 0);
}

TEST(IniFileWin32, AReadOnlyFileIsRefusedAndKeepsItsBytes) {
    TempDir tmp;
    const std::string path = tmp / "XKTCut.ini";
    const std::string before = "[ValueSave]\r\nEdit3_Text=OLD.TXT\r\n";
    WriteWholeFile(path, before);
    // With the read-only attribute set the save throws std::system_error, the old bytes stay and
    // nothing is left beside the file; the attribute is cleared again at the end.
    ASSERT_TRUE(SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY));

    IniDocument document = LoadIniDocument(path);
    document.WriteString("ValueSave", "Edit3_Text", "NEW.TXT");
    EXPECT_THROW(SaveIniDocument(path, document), std::system_error);
    EXPECT_EQ(ReadWholeFile(path), before);
    EXPECT_EQ(StrayFiles(tmp.path()), 0);
    SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_NORMAL);
}

TEST(IniFileWin32, AFolderInTheFilesPlaceIsAnError) {
    TempDir tmp;
    const std::string path = tmp / "XKTCut.ini";
    // mkdir is the TempDir.h wrapper, which ignores the mode on Windows; a folder under the file's
    // name makes both load and save throw, and it is still there afterwards.
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    EXPECT_THROW(LoadIniDocumentIfPresent(path), std::system_error);
    EXPECT_THROW(SaveIniDocument(path, IniDocument()), std::system_error);
    EXPECT_TRUE(PathExists(path));
}

}  // namespace
}  // namespace xkt
