// The archive's own file access on Windows: a save writes a new file beside the old one and
// moves it into place with MoveFileEx, so that a failed save leaves the old file whole, and
// removes what saves of processes that ended left beside it.

#include "archive/KArchiveFile.h"
#include "archive_fixture.h"
#include "framework/util/temp_dir.h"
#include "util/KFileReplacement.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <vector>

namespace {

std::vector<std::string> Entries(const std::string& dir)
{
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir))
        names.push_back(entry.path().filename().string());
    return names;
}

class ArchiveFileWindows : public ::testing::Test {
protected:
    void SetUp() override { ClearErrors(); }
    void TearDown() override { SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_NORMAL); }

    TempDir dir_;
    const std::string path_ = dir_.Path() + "\\settings.xml";
};

}

TEST_F(ArchiveFileWindows, ASaveReplacesTheFileAndLeavesNothingBeside)
{
    {
        KArchiveXML archive(path_, 0, false, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("BaudRate", 9600);
        ASSERT_EQ(archive.Close(), 0);
    }
    {
        KArchiveXML archive(path_, 0, false, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("BaudRate", 19200);
        archive.WriteObject("Parity", std::string("none"));
        ASSERT_EQ(archive.Close(), 0);
    }
    EXPECT_EQ(ReadFileBytes(path_), Document("<BaudRate>19200</BaudRate>\r\n<Parity>none</Parity>\r\n"));
    EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"settings.xml"});

    KArchiveXML reader(path_, 0, false, "");
    ASSERT_EQ(reader.Open(true), 0);
    int baud = 0;
    EXPECT_EQ(reader.ReadObject("BaudRate", &baud), 0);
    EXPECT_EQ(baud, 19200);
}

TEST_F(ArchiveFileWindows, AnEncryptedFileIsReplacedWhole)
{
    for (int value : {1, 2}) {
        KArchiveXML archive(path_, 0, true, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("v", value);
        ASSERT_EQ(archive.Close(), 0);
    }
    const std::string cipher = ReadFileBytes(path_);
    EXPECT_EQ(cipher.find("KArchiveXML"), std::string::npos);
    KArchiveXML reader(path_, 0, true, "");
    ASSERT_EQ(reader.Open(true), 0);
    int v = 0;
    EXPECT_EQ(reader.ReadObject("v", &v), 0);
    EXPECT_EQ(v, 2);
}

TEST_F(ArchiveFileWindows, AReadOnlyFileIsNeverReplaced)
{
    dir_.Write("settings.xml", Document("<v>1</v>\r\n"));
    SetFileAttributesA(path_.c_str(), FILE_ATTRIBUTE_READONLY);
    KArchiveXML archive(path_, 0, false, "");
    const int opened = archive.Open(false);
    if (opened == 0) {
        // The client API loads the file without checking: its save is what fails.
        archive.WriteObject("v", 2);
        EXPECT_EQ(archive.Close(), 1120);
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{1134, 1120}));
    } else {
        EXPECT_EQ(opened, 1148);
    }
    EXPECT_EQ(ReadFileBytes(path_), Document("<v>1</v>\r\n"));
    EXPECT_EQ(Entries(dir_.Path()), std::vector<std::string>{"settings.xml"});
}

TEST_F(ArchiveFileWindows, MissingFilesAndDirectories)
{
    KArchiveXML missing(path_, 0, false, "");
    EXPECT_EQ(missing.Open(true), 1125);
    KArchiveXML directory(dir_.Path(), 0, false, "");
    EXPECT_EQ(directory.Open(false), 1121);
    EXPECT_TRUE(std::filesystem::is_directory(dir_.Path()));
}

TEST_F(ArchiveFileWindows, ASaveRemovesWhatSavesLeftBehindWhenTheirProcessEnded)
{
    // A process that exists while the files are looked at: this program, started suspended.
    char program[MAX_PATH];
    ASSERT_GT(GetModuleFileNameA(nullptr, program, MAX_PATH), 0u);
    STARTUPINFOA startup {};
    startup.cb = sizeof startup;
    PROCESS_INFORMATION child {};
    ASSERT_TRUE(CreateProcessA(program, nullptr, nullptr, nullptr, FALSE, CREATE_SUSPENDED, nullptr, nullptr,
                               &startup, &child));
    CloseHandle(child.hThread);
    const std::string name = "settings.xml";
    const std::string ofChild = name + ".tmp." + std::to_string(child.dwProcessId) + ".3";
    const std::string ofThis = name + ".tmp." + std::to_string(GetCurrentProcessId()) + ".4";
    // Identifiers are multiples of 4: an odd one belongs to no process.
    const std::string ofNone = name + ".tmp.4294967293.5";
    const std::string otherForm = name + ".tmp.4294967293.5.old";
    // Each old enough to be a killed save's; a young one of no process may be another host's.
    const std::string young = name + ".tmp.4294967293.6";
    for (const std::string& entry : {ofChild, ofThis, ofNone, otherForm, young}) {
        dir_.Write(entry, "partial");
        if (entry != young) {
            const std::filesystem::path file = dir_.Path() + "\\" + entry;
            std::filesystem::last_write_time(file, std::filesystem::last_write_time(file)
                                                       - std::chrono::seconds(KFileReplacement::kLeftoverAgeSeconds));
        }
    }

    const auto save = [this](int value) {
        KArchiveXML archive(path_, 0, false, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("BaudRate", value);
        ASSERT_EQ(archive.Close(), 0);
    };
    save(9600);
    std::vector<std::string> entries = Entries(dir_.Path());
    std::sort(entries.begin(), entries.end());
    std::vector<std::string> expected = {name, ofChild, ofThis, otherForm, young};
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);

    // Ended, though its handle is still held: the next save removes its file.
    ASSERT_TRUE(TerminateProcess(child.hProcess, 1));
    ASSERT_EQ(WaitForSingleObject(child.hProcess, 10000), WAIT_OBJECT_0);
    save(19200);
    CloseHandle(child.hProcess);
    EXPECT_EQ(Entries(dir_.Path()).size(), expected.size() - 1);
    EXPECT_FALSE(std::filesystem::exists(dir_.Path() + "\\" + ofChild));
}
