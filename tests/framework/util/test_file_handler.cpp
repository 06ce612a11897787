#include "util/KFileHandler.h"

#include "error/KErrorHandler.h"
#include "framework/util/temp_dir.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "util/KPathList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>
#include <vector>

namespace {

const KLogRecord& LastRecord()
{
    KLogger* logger = KLogger::GetInstance();
    return logger->GetRecords()[logger->GetCount() % logger->GetCapacity()];
}

// What a user is shown for each failure.
const char* RootText(int code)
{
    switch (code) {
    case 1900: return "KFileHandler::CheckPermissions() Error \n\t Incorrect permissions on file. (KFILEHANDLER_CHECKPERMISSIONS_FALSE)";
    case 1901: return "KFileHandler::Rename() Error \n\t Renaming resource failed. (KFILEHANDLER_RENAME_RENAMEFAILED)";
    case 1902: return "KFileHandler::DeleteFile() Error \n\t Removing the file failed. (KFILEHANDLER_DELETEFILE_REMOVEFAILED)";
    default: return "";
    }
}

// The failure's entry in the tree, with its own text, and its event in the log.
void ExpectRootError(int code, const KFileHandler& handler)
{
    KErrorHandler* tree = KErrorHandler::GetInstance();
    EXPECT_EQ(tree->GetLastIndex(), 0);
    EXPECT_EQ(tree->GetRootErrorCode(), code);
    EXPECT_EQ(tree->GetRootErrorText(), RootText(code));
    const KLogRecord& record = LastRecord();
    EXPECT_EQ(record.eventType, kLogRootError);
    EXPECT_EQ(record.code, code);
    EXPECT_EQ(record.classNumber, 19);
    EXPECT_EQ(record.object, KLogger::Identity(&handler));
}

}

TEST(FileHandler, CheckPermissions)
{
    TempDir dir;
    const std::string file = dir.Write("with blank; and \"quote\".xml", "x");
    KFileHandler handler;
    KErrorHandler::GetInstance()->SetRootError(77, "earlier");
    for (int mode : {0, 1, 2, 4, 6, 8})
        EXPECT_EQ(handler.CheckPermissions(file, mode), 0) << mode;
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 77);  // success leaves the tree alone

    for (int mode : {1, 2, 4}) {
        EXPECT_EQ(handler.CheckPermissions(dir / "missing", mode), 1900) << mode;
        ExpectRootError(1900, handler);
    }

    if (::geteuid() != 0) {
        ::chmod(file.c_str(), 0444);
        EXPECT_EQ(handler.CheckPermissions(file, 4), 0);
        EXPECT_EQ(handler.CheckPermissions(file, 2), 1900);
        EXPECT_EQ(handler.CheckPermissions(file, 1), 0);  // existence only
        ::chmod(file.c_str(), 0);
        EXPECT_EQ(handler.CheckPermissions(file, 4), 1900);
        EXPECT_EQ(handler.CheckPermissions(file, 1), 0);
    }
}

TEST(FileHandler, RenameAndDeleteFile)
{
    TempDir dir;
    const std::string from = dir.Write("a $(x) `y`", "data");
    const std::string to = dir / "b;rm -rf c";
    KFileHandler handler;
    EXPECT_EQ(handler.Rename(from, to), 0);
    EXPECT_FALSE(PathExists(from));
    EXPECT_EQ(ReadFileBytes(to), "data");

    EXPECT_EQ(handler.Rename(from, to), 1901);
    ExpectRootError(1901, handler);

    EXPECT_EQ(handler.DeleteFile(to), 0);
    EXPECT_FALSE(PathExists(to));
    EXPECT_EQ(handler.DeleteFile(to), 1902);
    ExpectRootError(1902, handler);
}

namespace {

// Each test runs in a fresh temporary directory and gets its working directory back.
class FileHandlerTest : public testing::Test {
protected:
    void SetUp() override
    {
        start_ = handler_.GetWorkingDirectory();
        ASSERT_EQ(::chdir(dir_.Path().c_str()), 0);
        // The temporary directory may be reached through a link; compare against its real path.
        here_ = handler_.GetWorkingDirectory();
    }
    void TearDown() override { ASSERT_EQ(::chdir(start_.c_str()), 0); }

    std::string At(const std::string& name) const { return here_ + "/" + name; }

    static std::vector<std::string> Sorted(const KPathList& list)
    {
        std::vector<std::string> names;
        for (int i = 0; i < list.GetCount(); ++i)
            names.push_back(list.GetAt(i));
        std::sort(names.begin(), names.end());
        return names;
    }

    static void SetTime(const std::string& path, time_t seconds)
    {
        const struct timeval times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimes(path.c_str(), times), 0);
    }

    static mode_t Mode(const std::string& path)
    {
        struct stat st;
        return ::stat(path.c_str(), &st) == 0 ? (st.st_mode & 07777) : 0;
    }

    TempDir dir_;
    KFileHandler handler_;
    std::string start_;
    std::string here_;
};

using Strings = std::vector<std::string>;

std::string DirectoryOf(const std::string& path)
{
    const std::size_t slash = path.rfind('/');
    return slash == 0 ? "/" : path.substr(0, slash);
}

TEST_F(FileHandlerTest, DirectoriesAreExaminedWithoutEnteringThem)
{
    ASSERT_TRUE(handler_.MakeDirectory("one/two three/fo;ur"));
    ASSERT_TRUE(handler_.MakeDirectory(At("abs/x/y")));
    EXPECT_TRUE(handler_.MakeDirectory("one"));  // exists already
    const mode_t mask = ::umask(0);
    ::umask(mask);
    EXPECT_EQ(Mode(At("one/two three")), 0755u & ~mask);
    dir_.Write("file", "x");
    EXPECT_FALSE(handler_.MakeDirectory("file/sub"));
    EXPECT_TRUE(handler_.MakeDirectory("single\"name"));
    EXPECT_TRUE(handler_.DirectoryExists("single\"name"));

    for (const char* path : {"one", "one/two three/fo;ur", "", "."})
        EXPECT_TRUE(handler_.DirectoryExists(path)) << path;
    for (const char* path : {"file", "missing", "one/missing"})
        EXPECT_FALSE(handler_.DirectoryExists(path)) << path;
    EXPECT_TRUE(handler_.DirectoryExists(At("abs/x")));
    EXPECT_EQ(handler_.GetWorkingDirectory(), here_);

    EXPECT_TRUE(handler_.ChangeDirectory("one/two three"));
    EXPECT_EQ(handler_.GetWorkingDirectory(), At("one/two three"));
    EXPECT_TRUE(handler_.ChangeDirectory(At("abs")));
    EXPECT_EQ(handler_.GetWorkingDirectory(), At("abs"));
    EXPECT_FALSE(handler_.ChangeDirectory("nowhere"));
    EXPECT_EQ(handler_.GetWorkingDirectory(), At("abs"));
    EXPECT_EQ(handler_.GetWorkingDirectoryName(), ".");
}

TEST_F(FileHandlerTest, ExecutableDirectoryComesFromTheRunningImage)
{
    const std::string directory = handler_.GetExecutableDirectory();
    ASSERT_FALSE(directory.empty());
    EXPECT_TRUE(handler_.FileExists(directory + "/test_file_handler"));
    EXPECT_EQ(handler_.GetWorkingDirectory(), here_);
    EXPECT_TRUE(handler_.ChangeToExecutableDirectory());
    EXPECT_EQ(handler_.GetWorkingDirectory(), directory);
}

TEST_F(FileHandlerTest, PathText)
{
    struct Case {
        const char* path;
        std::string absolute;
    };
    const Case cases[] = {
        {"", here_},
        {"x/../y", At("y")},
        {"./a b/;c", At("a b/;c")},
        {"/p/./q/../r", "/p/r"},
        {"..", DirectoryOf(here_)},
    };
    for (const Case& c : cases) {
        std::string path = c.path;
        EXPECT_TRUE(handler_.MakeAbsolute(path));
        EXPECT_EQ(path, c.absolute) << c.path;
        EXPECT_EQ(handler_.GetAbsolutePath(c.path), c.absolute) << c.path;
    }

    std::string part = "-";
    EXPECT_FALSE(handler_.GetDirectoryPart("name", part));
    EXPECT_EQ(part, "-");
    EXPECT_TRUE(handler_.GetDirectoryPart("/a/b/name", part));
    EXPECT_EQ(part, "/a/b/");
    std::string slashes = "a\\b/c\\";
    KFileHandler::ToForwardSlashes(slashes);
    EXPECT_EQ(slashes, "a/b/c/");
    EXPECT_EQ(handler_.CombinePath("/base", "sub/../x"), "/base/x");
    EXPECT_TRUE(handler_.IsAbsolutePath("/x"));
    EXPECT_FALSE(handler_.ContainsSeparator("x\\y"));
}

TEST_F(FileHandlerTest, FilesAndSearches)
{
    dir_.Write("a.log", "12345");
    dir_.Write("b c.log", "");
    dir_.Write("x.txt", "");
    dir_.MakeDir("sub.log");
    dir_.MakeDir("sub2");
    dir_.Write("sub.log/deep.log", "");
    dir_.Write("sub2/other.log", "");
    ASSERT_EQ(::symlink("..", (dir_ / "sub2/up").c_str()), 0);  // a loop for the recursive search

    struct Exists {
        std::string path;
        bool exists;
    };
    const Exists exists[] = {
        {"a.log", true},      {At("b c.log"), true}, {"sub.log", false}, {"missing", false},
        {"*.log", true},      {At("*.bak"), false},  {"sub.log/*.log", true}, {"sub.log/../x.txt", true},
        {"sub2/up/a.log", true},
    };
    for (const Exists& e : exists)
        EXPECT_EQ(handler_.FileExists(e.path), e.exists) << e.path;

    EXPECT_EQ(handler_.GetFileSize("a.log"), 5);
    EXPECT_EQ(handler_.GetFileSize("missing"), 0);
    SetTime(At("a.log"), 1234567);
    EXPECT_EQ(handler_.GetModificationTime("a.log"), 1234567);
    EXPECT_EQ(handler_.GetModificationTime("missing"), -1);
    EXPECT_EQ(handler_.GetModificationTime("sub.log"), -1);

    uint64_t freeBytes = 1;
    uint64_t totalBytes = 0;
    EXPECT_TRUE(handler_.GetFreeSpace("sub.log", freeBytes));
    EXPECT_TRUE(handler_.GetTotalSpace("a.log", totalBytes));
    EXPECT_GT(totalBytes, 0u);
    EXPECT_LE(freeBytes, totalBytes);
    EXPECT_FALSE(handler_.GetFreeSpace("missing", freeBytes));
    EXPECT_EQ(freeBytes, 0u);

    // The search of the working directory, by kind.
    const Strings expected[] = {{"a.log", "b c.log"}, {"sub.log"}, {"a.log", "b c.log", "sub.log"}};
    for (int kind = 0; kind < 3; ++kind) {
        Strings found;
        for (bool more = handler_.ListDirectory("*.log", kind); more; more = handler_.ListDirectoryNext())
            found.push_back(handler_.GetFoundName());
        EXPECT_EQ(handler_.EndListDirectory(), 0);
        std::sort(found.begin(), found.end());
        EXPECT_EQ(found, expected[kind]) << kind;
    }
    EXPECT_FALSE(handler_.ListDirectoryNext());
    EXPECT_EQ(handler_.EndListDirectory(), 0);

    KPathList list;
    EXPECT_EQ(handler_.FindFiles(".", list, "*.log"), 2);
    EXPECT_EQ(handler_.FindDirectories(here_, list, "*"), 2);
    EXPECT_EQ(Sorted(list), (Strings {At("a.log"), At("b c.log"), At("sub.log"), At("sub2")}));
    for (const char* pattern : {"", "sub.log/*", "*/x"})
        EXPECT_EQ(handler_.FindEntries(".", list, 2, pattern), 0) << pattern;
    EXPECT_EQ(handler_.FindFiles("missing", list, "*"), 0);

    KPathList all;
    EXPECT_EQ(handler_.FindFilesRecursive(".", all, "*.log"), 4);
    EXPECT_EQ(Sorted(all), (Strings {At("a.log"), At("b c.log"), At("sub.log/deep.log"), At("sub2/other.log")}));
    EXPECT_EQ(handler_.FindEntriesRecursive(".", all, 0, "a/b"), 0);
    EXPECT_EQ(handler_.GetWorkingDirectory(), here_);
}

TEST_F(FileHandlerTest, CopyMoveAndDeleteTakeNamesLiterally)
{
    const std::string names[] = {"src; touch pwned", "$(touch pwned)", "`touch pwned`", "a'b\"c d", "-rf *"};
    dir_.MakeDir("dest dir");
    for (const std::string& name : names) {
        dir_.Write(name, "content of " + name);
        EXPECT_TRUE(handler_.Copy(name, "dest dir/" + name + " copy", false)) << name;
        EXPECT_EQ(ReadFileBytes(dir_ / ("dest dir/" + name + " copy")), "content of " + name);
        EXPECT_EQ(Mode(dir_ / ("dest dir/" + name + " copy")), 0755u);
        EXPECT_TRUE(handler_.Move(name, At("dest dir/" + name), false)) << name;
        EXPECT_FALSE(PathExists(dir_ / name));
        EXPECT_EQ(ReadFileBytes(dir_ / ("dest dir/" + name)), "content of " + name);
    }
    EXPECT_FALSE(PathExists(dir_ / "pwned"));
    EXPECT_FALSE(PathExists(dir_ / "touch"));

    // Into a directory, the source keeps its name.
    dir_.Write("plain", "p");
    EXPECT_TRUE(handler_.Copy("plain", "dest dir", false));
    EXPECT_EQ(ReadFileBytes(dir_ / "dest dir/plain"), "p");

    EXPECT_TRUE(handler_.DeleteDirectory("dest dir"));
    EXPECT_FALSE(PathExists(dir_ / "dest dir"));
    EXPECT_FALSE(handler_.DeleteDirectory("dest dir"));
}

TEST_F(FileHandlerTest, CopyAndMoveRefuseWhatWouldLoseData)
{
    dir_.Write("old", "old data");
    dir_.Write("new", "new data");
    SetTime(At("old"), 1000);
    SetTime(At("new"), 2000);

    EXPECT_FALSE(handler_.Copy("missing", "x", false));
    EXPECT_FALSE(handler_.Copy("new", "no/such/dir/x", false));
    EXPECT_FALSE(handler_.Copy("", "x", false));
    EXPECT_FALSE(handler_.Copy("new", "", false));

    // Only if newer: the older destination is replaced, a newer or equal one is kept.
    EXPECT_FALSE(handler_.Copy("old", "new", true));
    EXPECT_EQ(ReadFileBytes(dir_ / "new"), "new data");
    EXPECT_FALSE(handler_.Move("old", "new", true));
    EXPECT_TRUE(PathExists(dir_ / "old"));
    EXPECT_TRUE(handler_.Copy("new", "old", true));
    EXPECT_EQ(ReadFileBytes(dir_ / "old"), "new data");

    // A file onto itself, by any name.
    dir_.Write("self", "keep me");
    ASSERT_EQ(::link((dir_ / "self").c_str(), (dir_ / "hard").c_str()), 0);
    for (const char* other : {"self", "./self", "hard"}) {
        EXPECT_FALSE(handler_.Copy("self", other, false)) << other;
        EXPECT_FALSE(handler_.Move("self", other, false)) << other;
        EXPECT_EQ(ReadFileBytes(dir_ / "self"), "keep me") << other;
    }

    // A move replaces an existing file.
    EXPECT_TRUE(handler_.Move("old", "new", false));
    EXPECT_EQ(ReadFileBytes(dir_ / "new"), "new data");
    EXPECT_FALSE(PathExists(dir_ / "old"));
}

TEST_F(FileHandlerTest, DeletingNeverFollowsLinks)
{
    TempDir outside;
    outside.Write("precious", "x");
    dir_.MakeDir("tree");
    dir_.MakeDir("tree/inner");
    dir_.Write("tree/inner/f", "");
    ASSERT_EQ(::symlink(outside.Path().c_str(), (dir_ / "tree/inner/link").c_str()), 0);
    dir_.Write("file;x", "");

    EXPECT_TRUE(handler_.Delete("tree"));
    EXPECT_FALSE(PathExists(dir_ / "tree"));
    EXPECT_TRUE(PathExists(outside / "precious"));

    EXPECT_FALSE(handler_.DeleteDirectory("file;x"));
    EXPECT_FALSE(handler_.RemoveFile("missing"));
    EXPECT_TRUE(handler_.RenameFile("file;x", "renamed"));
    EXPECT_FALSE(handler_.RenameFile("file;x", "again"));
    EXPECT_TRUE(handler_.Delete("renamed"));
    EXPECT_FALSE(handler_.Delete("renamed"));
    dir_.Write("r", "");
    EXPECT_TRUE(handler_.RemoveFile("r"));
}

TEST_F(FileHandlerTest, LineEndConversions)
{
    const std::string longRun(998, 'x');
    struct Case {
        std::string in;
        std::string lf;
        std::string crlf;
    };
    const Case cases[] = {
        {"", "", ""},
        {"a\r\nb\r\n", "a\nb\n", "a\r\nb\r\n"},
        {"a\nb\n", "a\nb\n", "a\r\nb\r\n"},
        {"a\rb\r", "a\nb\n", "a\rb\r"},            // a lone CR ends a line; the byte after it stays
        {"\r\r\n\n", "\n\n\n", "\r\r\n\r\n"},
        {"no end", "no end", "no end"},
        {longRun + "y\r\nz", longRun + "y\nz", longRun + "y\r\nz"},
        {longRun + "\r\r\n", longRun + "\n\n", longRun + "\r\r\n"},
        {std::string("\0\r\n\xff", 4), std::string("\0\n\xff", 3), std::string("\0\r\n\xff", 4)},
    };
    for (const Case& c : cases) {
        const std::string file = dir_.Write("text; with blank.txt", c.in);
        EXPECT_TRUE(handler_.ConvertToLfLineEnds(file));
        EXPECT_EQ(ReadFileBytes(file), c.lf);
        dir_.Write("text; with blank.txt", c.in);
        EXPECT_TRUE(handler_.ConvertToCrLfLineEnds("text; with blank.txt"));
        EXPECT_EQ(ReadFileBytes(file), c.crlf);
        EXPECT_FALSE(PathExists(dir_ / "fhu2d.img"));
    }
    EXPECT_FALSE(handler_.ConvertToLfLineEnds("missing"));

    // When the replacement cannot be written, the file stays as it was.
    dir_.MakeDir("fhu2d.img");
    const std::string file = dir_.Write("kept.txt", "a\r\nb");
    EXPECT_FALSE(handler_.ConvertToLfLineEnds(file));
    EXPECT_EQ(ReadFileBytes(file), "a\r\nb");
}

TEST_F(FileHandlerTest, NumberedNames)
{
    struct Case {
        Strings existing;
        std::string path;
        int digits;
        int lowest;
        bool ok;
        std::string result;  // below the directory
    };
    const Case cases[] = {
        {{}, "log/run.txt", 2, 0, true, "log/run01.txt"},
        {{"run01.txt"}, "log/run.txt", 2, 0, true, "log/run02.txt"},
        {{"run03.txt", "run01.txt", "run02.txt"}, "log/run.txt", 0, 0, true, "log/run04.txt"},
        {{"run05.txt"}, "log/run.txt", 2, 0, true, "log/run07.txt"},
        {{"run01.txt", "run02.txt", "other.txt", "run.log"}, "log/run.txt", 2, 0, true, "log/run03.txt"},
        {{}, "log/run.txt", 3, 10, true, "log/run010.txt"},
        {{"run1.txt", "run2.txt", "run3.txt", "run4.txt", "run5.txt", "run6.txt", "run7.txt", "run8.txt",
          "run9.txt"},
         "log/run.txt", 1, 0, false, "log/run.txt"},
        {{}, "log/trace", 2, 0, true, "log/trace01"},
        {{"x.a01.b"}, "log/x.a.b", 2, 0, true, "log/x.a02.b"},
        {{}, "log/run.txt", -1, 0, false, "log/run.txt"},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        scratch.MakeDir("log");
        for (const std::string& name : c.existing)
            scratch.Write("log/" + name, "");
        std::string path = scratch / c.path;
        EXPECT_EQ(handler_.MakeNumberedName(path, c.digits, c.lowest), c.ok) << c.path << " " << c.existing.size();
        EXPECT_EQ(path, scratch / c.result) << c.path << " " << c.existing.size();
    }

    // A name alone counts in the working directory.
    dir_.Write("solo01.dat", "");
    std::string solo = "solo.dat";
    EXPECT_TRUE(handler_.MakeNumberedName(solo, 2, 0));
    EXPECT_EQ(solo, "solo02.dat");
}

TEST_F(FileHandlerTest, NextNumberedNames)
{
    struct Case {
        Strings existing;
        int digits;
        int lowest;
        bool ok;
        std::string result;
        int number;
    };
    const Case cases[] = {
        {{}, 2, 0, true, "log_00trace.txt", 0},
        {{"log_03trace.txt", "log_00trace.txt", "log_10other.txt"}, 2, 0, true, "log_04trace.txt", 4},
        {{"log_03trace.txt"}, 3, 7, true, "log_007trace.txt", 7},
        {{"log_9trace.txt"}, 1, 0, false, "", -1},
        {{}, 1, 12, false, "", -1},
    };
    for (const Case& c : cases) {
        TempDir scratch;
        for (const std::string& name : c.existing)
            scratch.Write(name, "");
        std::string output;
        int number = -1;
        EXPECT_EQ(handler_.NextNumberedName(scratch / "log_", "trace.txt", output, c.digits, &number, c.lowest), c.ok);
        EXPECT_EQ(output, c.ok ? scratch / c.result : "");
        EXPECT_EQ(number, c.number);
    }
}

}
