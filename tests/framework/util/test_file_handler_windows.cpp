// The file handler's Windows form: paths with drives and backslashes, names matched without
// regard to case, directory searches through FindFirstFile, copies, moves, renames and
// conversions that replace what is there.

#include "error/KErrorHandler.h"
#include "framework/util/temp_dir.h"
#include "util/KFileHandler.h"
#include "util/KFileSystem.h"
#include "util/KPathList.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <algorithm>
#include <filesystem>
#include <string>
#include <vector>

namespace {

class FileHandlerWindows : public ::testing::Test {
protected:
    // The directory in Windows form: backslashes throughout.
    std::string At(const std::string& relative) const
    {
        std::string path = dir_.Path() + "\\" + relative;
        std::replace(path.begin(), path.end(), '/', '\\');
        return path;
    }

    std::vector<std::string> Names(const KPathList& list) const
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i) {
            const std::string path = list.GetAt(i);
            names.push_back(path.substr(path.find_last_of('\\') + 1));
        }
        std::sort(names.begin(), names.end());
        return names;
    }

    static void MakeReadOnly(const std::string& path)
    {
        SetFileAttributesA(path.c_str(), FILE_ATTRIBUTE_READONLY);
    }

    TempDir dir_;
    KFileHandler files_;
};

}

TEST_F(FileHandlerWindows, PathsTakeDrivesAndBackslashes)
{
    EXPECT_TRUE(files_.IsAbsolutePath("C:\\dir"));
    EXPECT_TRUE(files_.IsAbsolutePath("\\dir"));
    EXPECT_FALSE(files_.IsAbsolutePath("dir\\file"));
    std::string path = "C:\\a\\.\\b\\..\\c";
    files_.NormalizePath(path);
    EXPECT_EQ(path, "C:\\a\\c");
    EXPECT_EQ(files_.CombinePath("C:\\base", "sub\\file.txt"), "C:\\base\\sub\\file.txt");
    EXPECT_TRUE(files_.MatchName("Settings.XML", "*.xml"));

    // The working directory is the C runtime's, and comes back as it was.
    const std::string working = files_.GetWorkingDirectory();
    ASSERT_TRUE(files_.ChangeDirectory(dir_.Path()));
    const std::string name = dir_.Path().substr(dir_.Path().find_last_of("\\/") + 1);
    EXPECT_TRUE(files_.MatchName(files_.GetWorkingDirectory(), "*\\" + name)) << files_.GetWorkingDirectory();
    ASSERT_TRUE(files_.ChangeDirectory(working));
    EXPECT_EQ(files_.GetWorkingDirectory(), working);

    // The program's own folder: where the build puts every program.
    const std::string executable = files_.GetExecutableDirectory();
    EXPECT_TRUE(files_.MatchName(executable, "*\\bin")) << executable;
}

TEST_F(FileHandlerWindows, DirectorySearchMatchesWithoutRegardToCase)
{
    dir_.Write("Alpha.LOG", "a");
    dir_.Write("beta.log", "b");
    dir_.Write("gamma.txt", "c");
    dir_.MakeDir("Sub.log");
    dir_.Write("Sub.log/inner.Log", "d");

    KPathList files;
    EXPECT_EQ(files_.FindFiles(At(""), files, "*.log"), 2);
    EXPECT_EQ(Names(files), (std::vector<std::string>{"Alpha.LOG", "beta.log"}));
    KPathList directories;
    EXPECT_EQ(files_.FindDirectories(At(""), directories, "*"), 1);
    EXPECT_EQ(Names(directories), (std::vector<std::string>{"Sub.log"}));
    KPathList recursive;
    EXPECT_EQ(files_.FindFilesRecursive(At(""), recursive, "*.LOG"), 3);

    EXPECT_TRUE(files_.FileExists(At("*.log")));
    EXPECT_TRUE(files_.FileExists(At("GAMMA.TXT")));
    EXPECT_FALSE(files_.FileExists(At("Sub.log")));  // a directory is no file
    EXPECT_TRUE(files_.DirectoryExists(At("sub.LOG")));
    EXPECT_EQ(files_.GetFileSize(At("beta.log")), 1);

    // A search of the working directory, entry by entry.
    const std::string working = files_.GetWorkingDirectory();
    ASSERT_TRUE(files_.ChangeDirectory(At("")));
    std::vector<std::string> found;
    for (bool more = files_.ListDirectory("*", KFileHandler::kFilesAndDirectories); more;
         more = files_.ListDirectoryNext())
        found.push_back(files_.GetFoundName());
    EXPECT_EQ(files_.EndListDirectory(), 0);
    ASSERT_TRUE(files_.ChangeDirectory(working));
    std::sort(found.begin(), found.end());
    EXPECT_EQ(found, (std::vector<std::string>{"Alpha.LOG", "Sub.log", "beta.log", "gamma.txt"}));
}

TEST_F(FileHandlerWindows, CopyReplacesAndNeverDestroysTheSource)
{
    const std::string source = dir_.Write("source.txt", "the source");
    dir_.Write("target.txt", "old");
    MakeReadOnly(At("target.txt"));
    EXPECT_TRUE(files_.Copy(At("source.txt"), At("target.txt"), false));
    EXPECT_EQ(ReadFileBytes(At("target.txt")), "the source");

    // Into a directory: the copy takes the source's name.
    dir_.MakeDir("into");
    EXPECT_TRUE(files_.Copy(At("source.txt"), At("into"), false));
    EXPECT_EQ(ReadFileBytes(At("into\\source.txt")), "the source");

    // Onto itself, by another spelling of its name: refused, and the file is whole.
    EXPECT_FALSE(files_.Copy(At("source.txt"), At("SOURCE.TXT"), false));
    EXPECT_EQ(ReadFileBytes(source), "the source");

    EXPECT_FALSE(files_.Copy(At("missing.txt"), At("target.txt"), false));
    EXPECT_FALSE(files_.Copy(At("source.txt"), At("no such dir\\target.txt"), false));
}

// A file may take an entry's place where nothing is and over a file, a read-only one among them
// (a replacement takes the flag off for its move), but not over a directory, nor over a file
// that another program holds open without leave to remove it.
TEST_F(FileHandlerWindows, WhatAFileMayReplace)
{
    EXPECT_TRUE(KFileSystem::MayReplace(At("missing.txt")));
    dir_.Write("plain.txt", "x");
    EXPECT_TRUE(KFileSystem::MayReplace(At("plain.txt")));
    dir_.Write("locked.txt", "x");
    MakeReadOnly(At("locked.txt"));
    EXPECT_TRUE(KFileSystem::MayReplace(At("locked.txt")));
    dir_.MakeDir("folder");
    EXPECT_FALSE(KFileSystem::MayReplace(At("folder")));
    const HANDLE held = CreateFileA(At("plain.txt").c_str(), GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                                    FILE_ATTRIBUTE_NORMAL, nullptr);
    ASSERT_NE(held, INVALID_HANDLE_VALUE);
    EXPECT_FALSE(KFileSystem::MayReplace(At("plain.txt")));
    CloseHandle(held);
    EXPECT_TRUE(KFileSystem::MayReplace(At("plain.txt")));
}

TEST_F(FileHandlerWindows, MoveAndRenameReplaceWhatIsThere)
{
    dir_.Write("a.txt", "first");
    dir_.Write("b.txt", "second");
    EXPECT_TRUE(files_.Move(At("a.txt"), At("b.txt"), false));
    EXPECT_FALSE(PathExists(At("a.txt")));
    EXPECT_EQ(ReadFileBytes(At("b.txt")), "first");

    dir_.Write("c.txt", "third");
    EXPECT_EQ(files_.Rename(At("c.txt"), At("b.txt")), 0);
    EXPECT_EQ(ReadFileBytes(At("b.txt")), "third");
    EXPECT_EQ(files_.Rename(At("c.txt"), At("d.txt")), 1901);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 1901);
}

// A conversion writes a new file of its own beside the file and moves it into place: another
// file of the directory, whatever its name, stays as it was.
TEST_F(FileHandlerWindows, LineEndConversionsTouchNothingButTheFile)
{
    dir_.Write("fhu2d.img", "somebody's image");
    dir_.Write("notes.txt", "a\r\nb\r\n");
    EXPECT_TRUE(files_.ConvertToLfLineEnds(At("notes.txt")));
    EXPECT_EQ(ReadFileBytes(At("notes.txt")), "a\nb\n");
    // A read-only file stays read-only.
    MakeReadOnly(At("notes.txt"));
    EXPECT_TRUE(files_.ConvertToCrLfLineEnds(At("notes.txt")));
    EXPECT_EQ(ReadFileBytes(At("notes.txt")), "a\r\nb\r\n");
    EXPECT_NE(GetFileAttributesA(At("notes.txt").c_str()) & FILE_ATTRIBUTE_READONLY, 0u);
    SetFileAttributesA(At("notes.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_EQ(ReadFileBytes(At("fhu2d.img")), "somebody's image");
    std::vector<std::string> names;
    for (const auto& entry : std::filesystem::directory_iterator(dir_.Path()))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    EXPECT_EQ(names, (std::vector<std::string>{"fhu2d.img", "notes.txt"}));
}

TEST_F(FileHandlerWindows, DirectoriesAreMadeAndRemovedWhole)
{
    EXPECT_TRUE(files_.MakeDirectory(At("one\\two\\three")));
    EXPECT_TRUE(files_.DirectoryExists(At("one\\two\\three")));
    dir_.Write("one/two/file.txt", "x");
    MakeReadOnly(At("one\\two\\file.txt"));
    EXPECT_TRUE(files_.DeleteDirectory(At("one")));
    EXPECT_FALSE(PathExists(At("one")));
}

// A folder named through the prefix that hands a path to the system as it is ("\\?\C:\...", as a
// program started so finds its own) keeps the prefix through every operation: what is made,
// found and copied lies where the path says, not in a folder "\?\C:\..." of the current drive.
TEST_F(FileHandlerWindows, PrefixedPathsReachTheirOwnFolder)
{
    const std::string prefixed = "\\\\?\\" + At("");
    EXPECT_TRUE(files_.MakeDirectory(prefixed + "made\\below"));
    EXPECT_TRUE(files_.DirectoryExists(At("made\\below")));
    dir_.Write("made/below/table.csv", "x");
    EXPECT_TRUE(files_.FileExists(prefixed + "made\\below\\*.csv"));
    EXPECT_TRUE(files_.Copy(prefixed + "made\\below\\table.csv", prefixed + "made", false));
    EXPECT_EQ(ReadFileBytes(At("made\\table.csv")), "x");

    std::string path = prefixed + "made\\.\\below\\..\\table.csv";
    EXPECT_TRUE(files_.NormalizePath(path));
    EXPECT_EQ(path, prefixed + "made\\table.csv");
    std::string parent;
    EXPECT_TRUE(files_.GetParentPath(path, parent));
    EXPECT_EQ(parent, prefixed + "made");
    EXPECT_EQ(files_.GetAbsolutePath(parent + "\\..\\made"), prefixed + "made");

    // A share's path, as text: its two separators stay.
    EXPECT_EQ(files_.CombinePath("\\\\fileserver\\share\\tools", "ErrorMap.csv"),
              "\\\\fileserver\\share\\tools\\ErrorMap.csv");
    EXPECT_TRUE(files_.GetParentPath("\\\\fileserver\\share\\Fernlift.exe", parent));
    EXPECT_EQ(parent, "\\\\fileserver\\share\\");
}

TEST_F(FileHandlerWindows, ReadOnlyFilesFailTheWriteCheck)
{
    dir_.Write("locked.txt", "x");
    MakeReadOnly(At("locked.txt"));
    EXPECT_EQ(files_.CheckPermissions(At("locked.txt"), 4), 0);
    EXPECT_EQ(files_.CheckPermissions(At("locked.txt"), 2), 1900);
    EXPECT_EQ(files_.CheckPermissions(At("missing.txt"), 0), 1900);
    SetFileAttributesA(At("locked.txt").c_str(), FILE_ATTRIBUTE_NORMAL);
}
