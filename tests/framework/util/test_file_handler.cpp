#include "util/KFileDescriptor.h"
#include "util/KFileHandler.h"
#include "util/KFileSystem.h"
#include "util/KFileReplacement.h"
#include "util/KNewFile.h"

#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "framework/util/other_user.h"
#include "framework/util/running_process.h"
#include "framework/util/syscall_fault.h"
#include "framework/util/temp_dir.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "util/KPathList.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <poll.h>
#include <random>
#include <sched.h>
#include <string>
#include <sys/mount.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <sys/wait.h>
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

// The names in the directory, sorted.
Strings Entries(const std::string& directory)
{
    Strings names;
    for (const auto& entry : std::filesystem::directory_iterator(directory))
        names.push_back(entry.path().filename().string());
    std::sort(names.begin(), names.end());
    return names;
}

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

// A copy or a move to a name where a symbolic link stands replaces the link and writes nothing
// through it, whatever it names: the file it names keeps its bytes and mode, the directory it
// names stays empty, and the new file is runnable. Only a directory that stands at the name
// itself takes the source's name inside it.
TEST_F(FileHandlerTest, CopiesAndMovesReplaceALinkAtTheDestination)
{
    TempDir outside;
    for (const bool toDirectory : {false, true}) {
        for (const bool move : {false, true}) {
            SCOPED_TRACE(std::string(move ? "a move" : "a copy") + " to a link to a " + (toDirectory ? "directory" : "file"));
            const std::string named = toDirectory ? outside.MakeDir("named") : outside.Write("named", "keep me");
            ASSERT_EQ(::chmod(named.c_str(), toDirectory ? 0700 : 0600), 0);
            dir_.Write("source", "new");
            ASSERT_EQ(::symlink(named.c_str(), (dir_ / "link").c_str()), 0);
            EXPECT_TRUE(move ? handler_.Move("source", "link", false) : handler_.Copy("source", "link", false));
            struct stat status;
            ASSERT_EQ(::lstat((dir_ / "link").c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            EXPECT_EQ(status.st_mode & 07777, 0755u);
            EXPECT_EQ(ReadFileBytes(dir_ / "link"), "new");
            if (toDirectory) {
                EXPECT_EQ(Entries(named), Strings {});
            } else {
                EXPECT_EQ(ReadFileBytes(named), "keep me");
            }
            EXPECT_EQ(Mode(named), toDirectory ? 0700u : 0600u);
            ASSERT_EQ(::unlink((dir_ / "link").c_str()), 0);
            std::filesystem::remove(named);
        }
    }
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
        EXPECT_EQ(Entries(dir_.Path()), Strings {"text; with blank.txt"});
    }
    EXPECT_FALSE(handler_.ConvertToLfLineEnds("missing"));
}

// A conversion writes its new file under a name of its own beside the file and renames it into
// place: whatever else stands in the directory stays as it was, a link there is never written
// through, and the file keeps its permissions.
TEST_F(FileHandlerTest, LineEndConversionsTouchNothingButTheFile)
{
    TempDir outside;
    struct Case {
        const char* what;
        std::function<void()> prepare;
        std::function<void()> check;
    };
    const Case cases[] = {
        {"a file of the conversions' old work name",
         [&] { dir_.Write("fhu2d.img", "somebody's image"); },
         [&] { EXPECT_EQ(ReadFileBytes(dir_ / "fhu2d.img"), "somebody's image"); }},
        {"a link at that name",
         [&] { ASSERT_EQ(::symlink(outside.Write("victim", "keep me").c_str(), (dir_ / "fhu2d.img").c_str()), 0); },
         [&] {
             EXPECT_EQ(ReadFileBytes(outside / "victim"), "keep me");
             struct stat status;
             ASSERT_EQ(::lstat((dir_ / "fhu2d.img").c_str(), &status), 0);
             EXPECT_TRUE(S_ISLNK(status.st_mode));
         }},
        {"a file only its owner may read", [&] { ::chmod((dir_ / "notes.txt").c_str(), 0600); },
         [&] { EXPECT_EQ(Mode(dir_ / "notes.txt"), 0600u); }},
    };
    const std::pair<bool (KFileHandler::*)(const std::string&), std::string> conversions[] = {
        {&KFileHandler::ConvertToLfLineEnds, "a\nb\n"}, {&KFileHandler::ConvertToCrLfLineEnds, "a\r\nb\r\n"}};
    for (const Case& c : cases) {
        for (const auto& conversion : conversions) {
            SCOPED_TRACE(testing::Message() << c.what << ", to " << conversion.second.size() << " bytes");
            std::filesystem::remove(dir_ / "fhu2d.img");
            dir_.Write("notes.txt", "a\r\nb\n");
            c.prepare();
            const Strings before = Entries(dir_.Path());
            EXPECT_TRUE((handler_.*conversion.first)("notes.txt"));
            EXPECT_EQ(ReadFileBytes(dir_ / "notes.txt"), conversion.second);
            struct stat status;
            ASSERT_EQ(::lstat((dir_ / "notes.txt").c_str(), &status), 0);
            EXPECT_TRUE(S_ISREG(status.st_mode));
            c.check();
            EXPECT_EQ(Entries(dir_.Path()), before);
        }
    }
}

// A file system of its own, of the size given: a tmpfs mounted on a directory of the test in a
// private mount namespace of the test process, which nothing outside it sees. Needs root, as
// the test network does.
class FileHandlerBesideATmpfs : public FileHandlerTest {
protected:
    explicit FileHandlerBesideATmpfs(const char* options) : options_(options) {}

    void SetUp() override
    {
        FileHandlerTest::SetUp();
        small_ = dir_.MakeDir("small");
        ASSERT_EQ(::unshare(CLONE_NEWNS), 0) << "a private mount namespace needs root: " << std::strerror(errno);
        ASSERT_EQ(::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr), 0) << std::strerror(errno);
        ASSERT_EQ(::mount("tmpfs", small_.c_str(), "tmpfs", 0, options_), 0) << std::strerror(errno);
        mounted_ = true;
    }
    void TearDown() override
    {
        if (mounted_) {
            EXPECT_EQ(::umount(small_.c_str()), 0) << std::strerror(errno);
        }
        FileHandlerTest::TearDown();
    }

    const char* options_;
    std::string small_;
    bool mounted_ = false;
};

// A file system of 64 KiB: a write that does not fit fails as on a full disk.
class FileHandlerOnAFullDisk : public FileHandlerBesideATmpfs {
protected:
    FileHandlerOnAFullDisk() : FileHandlerBesideATmpfs("size=64k") {}
};

// A file's bytes in a failure message: a long one cut short, with its size.
std::string Shown(const std::string& bytes)
{
    return bytes.size() <= 40 ? bytes : bytes.substr(0, 20) + "... (" + std::to_string(bytes.size()) + " bytes)";
}

// A copy or move that runs out of room leaves the old destination whole, the source where it
// was and nothing of its own beside them.
TEST_F(FileHandlerOnAFullDisk, ACopyOrMoveThatDoesNotFitChangesNothing)
{
    const std::string big(100 * 1024, 'x');
    const std::string source = dir_.Write("source.bin", big);
    struct Case {
        const char* what;
        bool move;
        std::string destination;
    };
    const Case cases[] = {
        {"a copy", false, small_ + "/dest.bin"},
        {"a move", true, small_ + "/dest.bin"},
        {"a copy into the directory", false, small_},
        {"a move into the directory", true, small_},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string old = c.destination == small_ ? small_ + "/source.bin" : c.destination;
        std::filesystem::remove(small_ + "/dest.bin");
        std::filesystem::remove(small_ + "/source.bin");
        { std::ofstream(old, std::ios::binary) << "the old destination"; }
        const bool done = c.move ? handler_.Move(source, c.destination, false) : handler_.Copy(source, c.destination, false);
        EXPECT_FALSE(done);
        EXPECT_EQ(Shown(ReadFileBytes(old)), "the old destination");
        EXPECT_EQ(ReadFileBytes(source).size(), big.size());
        EXPECT_EQ(Entries(small_), Strings {old.substr(small_.size() + 1)});
    }

    // What fits goes across: a move copies, then removes its source.
    std::filesystem::remove(small_ + "/source.bin");
    dir_.Write("source.bin", "small");
    EXPECT_TRUE(handler_.Copy(source, small_ + "/dest.bin", false));
    EXPECT_EQ(ReadFileBytes(small_ + "/dest.bin"), "small");
    EXPECT_TRUE(handler_.Move(source, small_ + "/moved.bin", false));
    EXPECT_EQ(ReadFileBytes(small_ + "/moved.bin"), "small");
    EXPECT_FALSE(PathExists(source));
    EXPECT_EQ(Mode(small_ + "/moved.bin"), 0755u);

    // A conversion that does not fit leaves the file as it was.
    const std::string lines(24 * 1024, '\n');
    { std::ofstream(small_ + "/lines.txt", std::ios::binary) << lines; }
    EXPECT_FALSE(handler_.ConvertToCrLfLineEnds(small_ + "/lines.txt"));
    EXPECT_EQ(ReadFileBytes(small_ + "/lines.txt"), lines);
    EXPECT_EQ(Entries(small_), (Strings {"dest.bin", "lines.txt", "moved.bin"}));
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

// A replacement replaces a link at the name without looking through it: the file it names
// stays as it was, and the new file takes none of that file's permissions.
TEST(FileReplacement, ALinkIsNeverLookedThrough)
{
    const mode_t mask = ::umask(0);
    ::umask(mask);
    const uint32_t fresh = 0666 & ~static_cast<uint32_t>(mask);
    TempDir outside;
    TempDir dir;
    const std::string victim = outside.Write("victim", "keep me");
    ASSERT_EQ(::chmod(victim.c_str(), 0604), 0);
    ASSERT_EQ(::symlink(victim.c_str(), (dir / "file").c_str()), 0);

    std::string reason;
    ASSERT_TRUE(KFileReplacement::Replace(dir / "file", "new", reason)) << reason;
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    struct stat status;
    ASSERT_EQ(::stat(victim.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0604u);
    ASSERT_EQ(::lstat((dir / "file").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(status.st_mode & 07777, fresh);
    EXPECT_EQ(ReadFileBytes(dir / "file"), "new");
}

// The names of new files cannot be guessed to be taken first: another user who fills the names
// that follow the one a replacement just used, with files, links and directories, stops no
// later replacement.
TEST(NewFile, NamesTakenAheadStopNothing)
{
    TempDir dir;
    std::string reason;
    std::string used;
    {
        KFileReplacement peek(dir / "file");
        ASSERT_TRUE(peek.Begin(reason)) << reason;
        const Strings entries = Entries(dir.Path());
        ASSERT_EQ(entries.size(), 1u);
        used = entries[0];
    }
    const std::string prefix = used.substr(0, used.rfind('.') + 1);
    const unsigned long number = std::stoul(used.substr(prefix.size()));
    for (unsigned long next = number + 1; next <= number + 300; ++next) {
        const std::string taken = dir / (prefix + std::to_string(next));
        if (next % 3 == 0) {
            ASSERT_EQ(::symlink("elsewhere", taken.c_str()), 0);
        } else if (next % 3 == 1) {
            ASSERT_EQ(::mkdir(taken.c_str(), 0700), 0);
        } else {
            dir.Write(prefix + std::to_string(next), "taken");
        }
    }
    EXPECT_TRUE(KFileReplacement::Replace(dir / "file", "new", reason)) << reason;
    EXPECT_EQ(ReadFileBytes(dir / "file"), "new");
}

// What killed processes left of the new files of several names, in one directory: a name's new
// file, and new files made beside new files in turn, at any depth, go once every process their
// names hold has ended and nothing has written them for the leftover age; anything else stays.
TEST(NewFile, LeftoversOfTheNamesGoAtAnyDepthOnceTheirProcessesEnded)
{
    const int64_t age = KNewFile::kLeftoverAgeSeconds;
    const pid_t ended = EndedProcess();
    ASSERT_GT(ended, 0);
    const RunningProcess running;
    ASSERT_GT(running.Pid(), 0);
    const std::string dead = std::to_string(ended);
    const std::string runs = std::to_string(running.Pid());
    const std::string self = std::to_string(getpid());

    TempDir dir;
    const std::vector<std::string> removed = {
        "image.tmp." + dead + ".1",
        "dirresult.txt.tmp." + dead + ".0",
        "dirresult.txt.tmp." + dead + ".0.tmp." + dead + ".2",
        "dirresult.txt.tmp." + dead + ".0.tmp." + dead + ".2.tmp." + dead + ".5",
    };
    const std::vector<std::string> kept = {
        "image",
        "dirresult.txt",
        "image.tmp." + runs + ".1",
        "image.tmp." + self + ".1",
        "dirresult.txt.tmp." + dead + ".0.tmp." + runs + ".2",
        "dirresult.txt.tmp." + runs + ".0.tmp." + dead + ".2",
        "other.tmp." + dead + ".1",
        "animage.tmp." + dead + ".1",
        "image.tmp." + dead + ".1.old",
        "image.tmp." + dead + ".1.tmp." + dead,
        "image.tmp." + dead + ".1.tmp.",
        "image.tmp." + dead + ".1.bak." + dead + ".2",
        "image.tmp." + dead + ".01",
        "image.tmp." + dead,
    };
    const std::string young = "image.tmp." + dead + ".3";
    std::vector<std::string> all = removed;
    all.insert(all.end(), kept.begin(), kept.end());
    for (const std::string& name : all)
        dir.Write(name, "partial");
    ASSERT_TRUE(std::filesystem::create_directory(dir / ("image.tmp." + dead + ".7")));
    all.push_back("image.tmp." + dead + ".7");
    const std::time_t now = std::time(nullptr);
    for (const std::string& name : all) {
        const timeval times[2] = {{now - age, 0}, {now - age, 0}};
        ASSERT_EQ(::utimes((dir / name).c_str(), times), 0) << name;
    }
    dir.Write(young, "partial");
    const timeval youngTimes[2] = {{now - age + 60, 0}, {now - age + 60, 0}};
    ASSERT_EQ(::utimes((dir / young).c_str(), youngTimes), 0);

    KNewFile::RemoveLeftovers(dir.Path(), {"image", "dirresult.txt"});
    std::vector<std::string> expected = kept;
    expected.push_back("image.tmp." + dead + ".7");
    expected.push_back(young);
    std::sort(expected.begin(), expected.end());
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(dir.Path()))
        left.push_back(entry.path().filename().string());
    std::sort(left.begin(), left.end());
    EXPECT_EQ(left, expected);
}

namespace {

// The entry's permission bits (a link not followed), and its bytes.
struct Seen {
    bool there = false;
    mode_t mode = 0;
    std::string bytes;
};

Seen Look(const std::string& path)
{
    Seen seen;
    struct stat status;
    seen.there = ::lstat(path.c_str(), &status) == 0;
    seen.mode = seen.there ? status.st_mode & 07777 : 0;
    seen.bytes = ReadFileBytes(path);
    return seen;
}

// Whether both paths name one file (links not followed).
bool SameFile(const std::string& a, const std::string& b)
{
    struct stat first;
    struct stat second;
    return ::lstat(a.c_str(), &first) == 0 && ::lstat(b.c_str(), &second) == 0 && first.st_dev == second.st_dev
           && first.st_ino == second.st_ino;
}

// The new files that the programs made in the directory and have not yet put in place.
Strings NewFilesIn(const std::string& directory)
{
    Strings found;
    for (const std::string& name : Entries(directory))
        if (name.find(".tmp.") != std::string::npos)
            found.push_back(name);
    return found;
}

int ExitCode(int status)
{
    return WIFEXITED(status) ? WEXITSTATUS(status) : -1;
}

}

// A file that the programs make is readable and writable by its owner alone from its first
// moment, and gets its mode (and, where it keeps one, its owner) only once it holds all its
// bytes, just before it takes its place: a user who watches the directory can open nothing of it
// that the finished file would not let them, whatever the umask. Seen from this process at the
// first change of a mode or an owner that the writing process makes.
TEST(NewFiles, AreTheirOwnersAloneUntilWholeAndTakeTheirModeOnlyThen)
{
    struct Row {
        const char* what;
        mode_t umask;
        const char* name;       // of the file written in the directory
        mode_t old;             // the mode of the file that stands there before; 0 for none
        mode_t final;
        std::function<bool(const std::string&)> write;  // in the writing process, given the directory
    };
    const std::string secret = "the user's secret settings";
    const Row rows[] = {
        {"a settings save over a file kept private, umask 022", 022, "settings.xml", 0600, 0600,
         [&secret](const std::string& directory) {
             KArchiveXML archive(directory + "/settings.xml", 0, false, "");
             return archive.Open(false) == 0 && archive.WriteObject("secret", secret) == 0 && archive.Close() == 0;
         }},
        {"the user message table over a private one, umask 002", 002, "ErrorMap.csv", 0600, 0600,
         [](const std::string& directory) {
             KErrorHandler tree;
             tree.FillDefaultMessageTable();
             return ::chdir(directory.c_str()) == 0 && tree.WriteErrorMapFile();
         }},
        {"a copy, made runnable, umask 077", 077, "copy.bin", 0, 0755,
         [&secret](const std::string& directory) {
             const std::string source = directory + "/../source.bin";
             { std::ofstream(source, std::ios::binary) << secret; }
             return KFileHandler().Copy(source, directory + "/copy.bin", false);
         }},
        {"a file made anew, umask 000", 0, "new.txt", 0, 0666,
         [&secret](const std::string& directory) {
             std::string reason;
             return KFileReplacement::Replace(directory + "/new.txt", secret, reason);
         }},
    };
    const std::vector<int> calls = syscallfault::Joined({syscallfault::ModeChanges(), syscallfault::OwnerChanges()});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir top;
        const std::string directory = top.MakeDir("shared");
        const std::string path = directory + "/" + row.name;
        if (row.old != 0) {
            top.Write(std::string("shared/") + row.name, row.name == std::string("settings.xml")
                                                              ? "<?xml version=\"1.0\"?>\r\n<KArchiveXML version=\"2.0\"/>\r\n"
                                                              : "0;0;old\n");
            ASSERT_EQ(::chmod(path.c_str(), row.old), 0);
        }
        std::vector<Seen> first;
        const int status = syscallfault::Watch(
            calls,
            [&row, &directory] {
                ::umask(row.umask);
                return row.write(directory) ? 0 : 1;
            },
            [&first, &directory](pid_t, const syscallfault::Call&) {
                if (!first.empty())
                    return;
                for (const std::string& name : NewFilesIn(directory))
                    first.push_back(Look(directory + "/" + name));
            });
        EXPECT_EQ(ExitCode(status), 0) << status;
        const Seen done = Look(path);
        EXPECT_EQ(done.mode, row.final);
        ASSERT_EQ(first.size(), 1u) << "the new file when its mode or owner first changed";
        EXPECT_EQ(first[0].mode, 0600u);
        EXPECT_TRUE(first[0].bytes == done.bytes) << "not yet whole: " << first[0].bytes.size() << " of "
                                                   << done.bytes.size() << " bytes";
        EXPECT_EQ(NewFilesIn(directory), Strings {});
    }
}

// A move makes runnable the file it moves, and nothing that stands at its destination's name
// afterwards: another user who renames a hard link of the user's private file over the
// destination the moment the move's rename has returned leaves that file as it was. The move
// then reports that it failed: the file it moved no longer stands at the destination, and it
// stays at its source as it was.
TEST(FileHandlerMoves, AMoveMakesRunnableOnlyTheFileItMoves)
{
    TempDir dir;
    const std::string source = dir.Write("source.bin", "moved");
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    const std::string own = dir.Write("own.bin", "the user's group file");
    ASSERT_EQ(::chmod(own.c_str(), 0660), 0);
    ASSERT_EQ(::link(own.c_str(), (dir / "hard").c_str()), 0);
    bool swapped = false;
    const int status = syscallfault::Watch(
        syscallfault::Renames(), [&] { return KFileHandler().Move(source, dir / "out.bin", false) ? 0 : 1; },
        {},
        [&](pid_t, const syscallfault::Call&, int64_t result) {
            if (swapped || result != 0)
                return;
            swapped = ::rename((dir / "hard").c_str(), (dir / "out.bin").c_str()) == 0;
        });
    ASSERT_TRUE(swapped);
    EXPECT_EQ(ExitCode(status), 1) << status;
    EXPECT_EQ(Look(own).mode, 0660u);
    EXPECT_EQ(Look(own).bytes, "the user's group file");
    EXPECT_EQ(Look(source).mode, 0600u);
    EXPECT_EQ(Look(source).bytes, "moved");
    EXPECT_EQ(Entries(dir.Path()), (Strings {"out.bin", "own.bin", "source.bin"}));
}

// A move hands on the file it holds only while that file has no name but the source's. Another
// user who may write to the source's directory takes the source's name from the file as the move
// opens it, or as the move puts it in place: a file of theirs renamed over a second name of the
// user's group file (which then has its first name alone), or the user's own file renamed to
// another name beside it. The destination is then a copy, a file of the user's with that one
// name, and the file held keeps its mode and its name. Each moment is the move's own system call
// (the open's return, the rename into place), so that no race decides it.
TEST(FileHandlerMoves, AFileWhoseSourceNameIsTakenMeanwhileIsCopied)
{
    enum Moment { kOpened, kPlacing };
    struct Row {
        const char* what;
        Moment moment;
        bool groupFile;  // the source is a second name of the group file; else the user's own file
        mode_t moved;    // the destination's mode
    };
    const Row rows[] = {
        {"another file renamed over the group file's second name as the move opens it", kOpened, true, 0600},
        {"the user's file renamed away as the move opens it", kOpened, false, 0600},
        {"the user's file renamed away as the move puts it in place", kPlacing, false, 0755},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string from = dir.MakeDir("from");
        const std::string group = dir.Write("group.bin", "the user's group file");
        ASSERT_EQ(::chmod(group.c_str(), 0660), 0);
        const std::string source = from + "/source.bin";
        const std::string held = row.groupFile ? group : from + "/elsewhere";
        if (row.groupFile) {
            ASSERT_EQ(::link(group.c_str(), source.c_str()), 0);
        } else {
            dir.Write("from/source.bin", "the user's file");
            ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
        }
        const std::string bytes = ReadFileBytes(source);
        const mode_t mode = Look(source).mode;
        const std::string real = std::filesystem::canonical(source).string();
        const std::string destination = dir / "out.bin";
        bool taken = false;
        const auto take = [&] {
            taken = true;
            if (row.groupFile)
                return ::rename(dir.Write("other.bin", "another file").c_str(), source.c_str()) == 0;
            return ::rename(source.c_str(), held.c_str()) == 0;
        };
        const std::vector<int> renames = syscallfault::Renames();
        const int status = syscallfault::Watch(
            syscallfault::Joined({{__NR_openat}, renames}),
            [&] { return KFileSystem::MoveFile(source, destination) ? 0 : 1; },
            [&](pid_t, const syscallfault::Call& call) {
                if (!taken && row.moment == kPlacing && call.number == __NR_renameat2) {
                    EXPECT_TRUE(take());
                }
            },
            [&](pid_t child, const syscallfault::Call& call, int64_t result) {
                if (taken || row.moment != kOpened || call.number != __NR_openat || result < 0)
                    return;
                std::error_code error;
                const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(result);
                if (std::filesystem::read_symlink(link, error).string() == real) {
                    EXPECT_TRUE(take());
                }
            });
        ASSERT_TRUE(taken);
        EXPECT_EQ(ExitCode(status), 0) << status;
        struct stat placed {};
        ASSERT_EQ(::lstat(destination.c_str(), &placed), 0);
        EXPECT_EQ(Look(destination).bytes, bytes);
        EXPECT_EQ(Look(destination).mode, row.moved);
        EXPECT_EQ(placed.st_nlink, 1u);
        EXPECT_EQ(placed.st_uid, ::geteuid());
        EXPECT_FALSE(SameFile(destination, held));
        EXPECT_EQ(Look(held).bytes, bytes);
        EXPECT_EQ(Look(held).mode, mode);
    }
}

// Without /proc (a mount namespace that hides it), a move still makes the moved file runnable,
// and a file made anew, whose umask cannot be read there, is its owner's alone. Needs root.
TEST(FileHandlerMoves, WithoutProcAMoveSetsItsModeAndANewFileIsPrivate)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "hiding /proc needs a mount namespace of the test's own: root";
    TempDir dir;
    const std::string source = dir.Write("source.bin", "moved");
    ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        ::umask(022);
        if (!otheruser::MountPrivateTmpfs("/proc") || ::access("/proc/self/status", F_OK) == 0)
            ::_exit(10);
        std::string reason;
        const bool moved = KFileHandler().Move(source, dir / "moved.bin", false);
        const bool made = KFileReplacement::Replace(dir / "new.txt", "new", reason);
        ::_exit((moved ? 0 : 1) | (made ? 0 : 2));
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    ASSERT_NE(ExitCode(status), 10) << "/proc could not be hidden";
    EXPECT_EQ(ExitCode(status), 0);
    EXPECT_EQ(Look(dir / "moved.bin").mode, 0755u);
    EXPECT_EQ(Look(dir / "moved.bin").bytes, "moved");
    EXPECT_EQ(Look(dir / "new.txt").mode, 0600u);
}

// A save or a move reports success only once its directory is on the disk: after the rename
// that puts the file in place, the directory is synced (or every file system is) before the
// operation returns.
TEST(FileReplacement, ASuccessComesOnlyOnceTheDirectoryIsOnTheDisk)
{
    struct Row {
        const char* what;
        std::function<bool(const std::string&)> write;
    };
    const Row rows[] = {
        {"a settings save",
         [](const std::string& directory) {
             KArchiveXML archive(directory + "/settings.xml", 0, false, "");
             return archive.Open(false) == 0 && archive.WriteObject("v", 2) == 0 && archive.Close() == 0;
         }},
        {"a move", [](const std::string& directory) {
             const std::string source = directory + "/source.bin";
             { std::ofstream(source, std::ios::binary) << "moved"; }
             return KFileHandler().Move(source, directory + "/moved.bin", false);
         }},
    };
    const std::vector<int> calls = syscallfault::Joined({syscallfault::Renames(), syscallfault::Syncs()});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string real = std::filesystem::canonical(dir.Path()).string();
        // What was synced since the last rename: "sync", or the path of a descriptor synced.
        Strings synced;
        const int status = syscallfault::Watch(
            calls, [&row, &dir] { return row.write(dir.Path()) ? 0 : 1; },
            [&synced](pid_t child, const syscallfault::Call& call) {
                if (call.number == __NR_sync) {
                    synced.push_back("sync");
                } else if (call.number == __NR_fsync || call.number == __NR_fdatasync || call.number == __NR_syncfs) {
                    const std::string link = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(call.args[0]);
                    std::error_code error;
                    synced.push_back(std::filesystem::read_symlink(link, error).string());
                } else {
                    synced.clear();
                }
            });
        EXPECT_EQ(ExitCode(status), 0) << status;
        EXPECT_TRUE(std::find(synced.begin(), synced.end(), real) != synced.end()
                    || std::find(synced.begin(), synced.end(), "sync") != synced.end())
            << "synced after the last rename: " << testing::PrintToString(synced);
    }
}

namespace {

// Runs the body in a child process as the user (root: as the test's user), with the user's
// group and, when given, one more, at the umask; true when the body did. False where the child
// could not become the user.
bool AsUser(uid_t user, gid_t alsoIn, mode_t mask, const std::function<bool()>& body)
{
    const pid_t child = ::fork();
    if (child == 0) {
        ::umask(mask);
        ::_exit(user == 0 || otheruser::Become(user, alsoIn) ? (body() ? 0 : 1) : 2);
    }
    int status = 0;
    return child > 0 && ::waitpid(child, &status, 0) == child && ExitCode(status) == 0;
}

// The entry's owner, group and mode ("4241:4241 600"), a link not followed.
std::string OwnerAndMode(const std::string& path)
{
    struct stat status;
    if (::lstat(path.c_str(), &status) != 0)
        return "nothing";
    char mode[8];
    std::snprintf(mode, sizeof mode, "%o", static_cast<unsigned>(status.st_mode & 07777));
    return std::to_string(status.st_uid) + ":" + std::to_string(status.st_gid) + " " + mode;
}

std::string OwnedBy(uid_t user, mode_t mode)
{
    char text[8];
    std::snprintf(text, sizeof text, "%o", static_cast<unsigned>(mode));
    return std::to_string(user) + ":" + std::to_string(user) + " " + text;
}

// Whether the file can be opened so, without waiting.
bool Opens(const std::string& path, int flags)
{
    const int fd = ::open(path.c_str(), flags | O_NONBLOCK | O_NOFOLLOW | O_CLOEXEC);
    if (fd >= 0)
        ::close(fd);
    return fd >= 0;
}

const char kEmptyArchive[] = "<?xml version=\"1.0\"?>\r\n<KArchiveXML version=\"2.0\"/>\r\n";

// The saves that take over the mode of the file at their name.
struct Save {
    const char* what;
    const char* name;
    std::function<bool(const std::string& directory)> write;
};

std::vector<Save> Saves()
{
    return {
        {"a settings save", "settings.xml",
         [](const std::string& directory) {
             KArchiveXML archive(directory + "/settings.xml", 0, false, "");
             return archive.Open(false) == 0 && archive.WriteObject("secret", std::string("SECRET")) == 0
                    && archive.Close() == 0;
         }},
        {"the user message table", "ErrorMap.csv",
         [](const std::string& directory) {
             KErrorHandler tree;
             tree.FillDefaultMessageTable();
             return ::chdir(directory.c_str()) == 0 && tree.WriteErrorMapFile();
         }},
    };
}

}

// A save or a move whose directory cannot be put on the disk once the new file stands in place
// (the directory's fsync fails) reports no success. A save says what it is: the new file is in
// place, not yet sure on the disk (1134 and 1120, its detail saying so). A move leaves its source
// as it was, its name, its mode and its links, and the destination as it was: a file of the user's
// own with one name, which the move hands on itself, and the copy of a file with a second name
// are both taken back from the destination, and the old destination put back.
TEST(FileReplacement, ADirectoryNotSyncedAfterTheRenameIsReportedWithTheFileInPlace)
{
    if (!syscallfault::kCanFailThisCall)
        GTEST_SKIP() << "failing one call of a traced process needs x86-64's registers";
    struct Row {
        const char* what;
        bool secondName;  // the source has a second name beside it
        std::function<int(const std::string&)> write;  // in the writing process: 0 as expected
        const char* saved;                              // what the destination then holds, in part
    };
    const auto move = [](const std::string& directory) {
        return KFileSystem::MoveFile(directory + "/source.bin", directory + "/settings.xml") ? 1 : 0;
    };
    const Row rows[] = {
        {"a settings save", false,
         [](const std::string& directory) {
             KArchiveXML archive(directory + "/settings.xml", 0, false, "");
             if (archive.Open(false) != 0 || archive.WriteObject("v", 2) != 0 || archive.Close() != 1120)
                 return 1;
             const KErrorHandler* tree = KErrorHandler::GetInstance();
             const std::string text = tree->GetRootErrorText();
             return tree->GetRootErrorCode() == 1134 && text.find("in place but not yet sure on the disk") != std::string::npos
                        ? 0
                        : 2;
         },
         "<v>2</v>"},
        {"a move of the user's file with one name", false, move, kEmptyArchive},
        {"a move of a file with a second name", true, move, kEmptyArchive},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        const std::string path = dir.Write("settings.xml", kEmptyArchive);
        const std::string source = dir.Write("source.bin", "moved");
        ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
        Strings entries {"settings.xml", "source.bin"};
        if (row.secondName) {
            ASSERT_EQ(::link(source.c_str(), (dir / "second.bin").c_str()), 0);
            entries.insert(entries.begin(), "second.bin");
        }
        int failed = 0;
        const int status = syscallfault::Watch(
            syscallfault::Syncs(), [&row, &dir] { return row.write(dir.Path()); },
            [&failed](pid_t child, const syscallfault::Call& call) {
                struct stat status;
                const std::string named = "/proc/" + std::to_string(child) + "/fd/" + std::to_string(call.args[0]);
                if (call.number == __NR_fsync && ::stat(named.c_str(), &status) == 0 && S_ISDIR(status.st_mode)
                    && syscallfault::FailThisCall(child, EIO))
                    ++failed;
            });
        ASSERT_GT(failed, 0) << "no directory's fsync was failed";
        EXPECT_EQ(ExitCode(status), 0) << status;
        EXPECT_NE(ReadFileBytes(path).find(row.saved), std::string::npos) << ReadFileBytes(path);
        struct stat left;
        ASSERT_EQ(::lstat(source.c_str(), &left), 0);
        EXPECT_EQ(ReadFileBytes(source), "moved");
        EXPECT_EQ(left.st_mode & 07777, 0600u);
        EXPECT_EQ(left.st_nlink, row.secondName ? 2u : 1u);
        EXPECT_EQ(Entries(dir.Path()), entries);
    }
}

// Another user in the user's group hard-links a group file of the user's (660), or one that all
// may write (666), at a save's name in a sticky directory or in a directory of the user's group,
// before the user's first save there. The save takes nothing of that file: it is the user's own,
// but has another name, which another user may have planted. The saved file has the mode that
// the umask gives a file made anew, the user's own group, and the linked file stays as it was: the
// other user writes nothing of it, and reads it only where the umask lets everybody read. As
// root, the user and the other user being users other than root.
TEST(FileReplacement, APlantedHardLinkHandsOnNothing)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "two users other than root need root";
    const uid_t user = otheruser::kUser;
    const uid_t other = otheruser::kOther;
    for (const bool sticky : {true, false}) {
        for (const mode_t mask : {077, 022}) {
            for (const mode_t linked : {0660, 0666}) {
                for (const Save& save : Saves()) {
                    char row[160];
                    std::snprintf(row, sizeof row, "%s over a planted link of a %o file, in a %s directory, umask %03o",
                                  save.what, static_cast<unsigned>(linked), sticky ? "sticky" : "group",
                                  static_cast<unsigned>(mask));
                    SCOPED_TRACE(row);
                    TempDir top;
                    ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
                    const std::string directory = top.MakeDir("shared");
                    if (sticky) {
                        ASSERT_EQ(::chmod(directory.c_str(), 01777), 0);
                    } else {
                        ASSERT_EQ(::chown(directory.c_str(), user, user), 0);
                        ASSERT_EQ(::chmod(directory.c_str(), 0770), 0);
                    }
                    const std::string group = top.Write("shared/group.bin", kEmptyArchive);
                    ASSERT_EQ(::chown(group.c_str(), user, user), 0);
                    ASSERT_EQ(::chmod(group.c_str(), linked), 0);
                    const std::string path = directory + "/" + save.name;
                    ASSERT_TRUE(AsUser(other, user, 022, [&] { return ::link(group.c_str(), path.c_str()) == 0; }));

                    ASSERT_TRUE(AsUser(user, static_cast<gid_t>(-1), mask, [&] { return save.write(directory); }));
                    EXPECT_EQ(OwnerAndMode(path), OwnedBy(user, 0666 & ~mask));
                    EXPECT_EQ(OwnerAndMode(group), OwnedBy(user, linked));
                    EXPECT_EQ(ReadFileBytes(group), kEmptyArchive);
                    EXPECT_FALSE(AsUser(other, user, 022, [&] { return Opens(path, O_WRONLY); }));
                    EXPECT_EQ(AsUser(other, user, 022, [&] { return Opens(path, O_RDONLY); }), mask == 022);
                }
            }
        }
    }
}

// Root's save over another user's file keeps that file's mode and owner only where no user but
// that one may write to the directory: in a sticky directory that everybody may write to, the
// file may be one the other user left there to read what root saves.
TEST(FileReplacement, RootKeepsAnotherUsersFileOnlyWhereNoOtherUserMayHavePutIt)
{
    if (::geteuid() != 0)
        GTEST_SKIP() << "another user's file needs root";
    struct Row {
        const char* what;
        mode_t directoryMode;
        uid_t directoryOwner;
        uid_t fileOwner;
        mode_t fileMode;
        std::string saved;
    };
    const uid_t user = otheruser::kUser;
    const uid_t other = otheruser::kOther;
    const Row rows[] = {
        {"another user's 666 file in a sticky directory", 01777, 0, other, 0666, "0:0 600"},
        {"another user's 666 file in a directory all may write to", 0777, 0, other, 0666, "0:0 600"},
        {"a user's 640 file in the user's own directory", 0755, user, user, 0640, OwnedBy(user, 0640)},
        {"a user's 640 file in a directory of root's", 0755, 0, user, 0640, OwnedBy(user, 0640)},
    };
    for (const Row& row : rows) {
        for (const Save& save : Saves()) {
            SCOPED_TRACE(std::string(save.what) + " by root over " + row.what);
            TempDir top;
            ASSERT_EQ(::chmod(top.Path().c_str(), 0755), 0);
            const std::string directory = top.MakeDir("shared");
            ASSERT_EQ(::chown(directory.c_str(), row.directoryOwner, row.directoryOwner), 0);
            ASSERT_EQ(::chmod(directory.c_str(), row.directoryMode), 0);
            const std::string path = top.Write(std::string("shared/") + save.name, kEmptyArchive);
            ASSERT_EQ(::chown(path.c_str(), row.fileOwner, row.fileOwner), 0);
            ASSERT_EQ(::chmod(path.c_str(), row.fileMode), 0);

            ASSERT_TRUE(AsUser(0, static_cast<gid_t>(-1), 077, [&] { return save.write(directory); }));
            EXPECT_EQ(OwnerAndMode(path), row.saved);
            if (row.fileOwner == other) {
                EXPECT_FALSE(AsUser(other, static_cast<gid_t>(-1), 022, [&] { return Opens(path, O_RDONLY); }));
            }
        }
    }
}

namespace {

// Two file systems: the test's directory, and a tmpfs of 16 MiB beside it.
class FileHandlerAcrossFileSystems : public FileHandlerBesideATmpfs {
protected:
    FileHandlerAcrossFileSystems() : FileHandlerBesideATmpfs("size=16m") {}

    // The places of a row's moves: a directory that everybody may write to, the user's files
    // beside it that the links name (a private file and a group file), and the destination's
    // directory: on the test's file system, on the tmpfs, or the destination on the tmpfs and
    // the rest on the test's.
    struct Ends {
        std::string from;
        std::string privateFile;
        std::string group;
        std::string to;
    };
    Ends MakeEnds(const std::string& name, int place)
    {
        const std::string fromTop = place == 2 ? small_ : dir_.Path();
        const std::string toTop = place == 0 ? dir_.Path() : small_;
        Ends ends {fromTop + "/" + name + ".from", fromTop + "/" + name + ".private", fromTop + "/" + name + ".group",
                   toTop + "/" + name + ".to"};
        EXPECT_EQ(::mkdir(ends.from.c_str(), 0777), 0);
        EXPECT_EQ(::chmod(ends.from.c_str(), 0777), 0);
        EXPECT_EQ(::mkdir(ends.to.c_str(), 0700), 0);
        { std::ofstream(ends.privateFile, std::ios::binary) << "the user's private file"; }
        { std::ofstream(ends.group, std::ios::binary) << "the user's group file"; }
        EXPECT_EQ(::chmod(ends.privateFile.c_str(), 0600), 0);
        EXPECT_EQ(::chmod(ends.group.c_str(), 0660), 0);
        return ends;
    }

    static const char* PlaceName(int place)
    {
        const char* const names[] = {"on one file system (the test's)", "across file systems", "on one tmpfs"};
        return names[place];
    }

    // Plants at the name a symbolic link to the private file, or a hard link of the group file.
    static bool Plant(const Ends& ends, const std::string& at, bool hard)
    {
        return hard ? ::link(ends.group.c_str(), at.c_str()) == 0 : ::symlink(ends.privateFile.c_str(), at.c_str()) == 0;
    }

    // Whether the user's files are as they were.
    static bool UsersFilesKept(const Ends& ends)
    {
        return Look(ends.privateFile).mode == 0600 && Look(ends.privateFile).bytes == "the user's private file"
               && Look(ends.group).mode == 0660 && Look(ends.group).bytes == "the user's group file";
    }

    // The files a move takes: the user's private file with its one name, which the move hands on
    // itself, and one with a second name beside it, which the move copies.
    enum Kind { kOwn, kSecondName };
    static const char* KindName(Kind kind)
    {
        return kind == kOwn ? "the user's file with one name" : "a file with a second name";
    }

    static constexpr const char* kMoved = "the file moved";
    static constexpr const char* kOld = "the old destination";

    // A move in the ends: its source, of the kind, written just before (not yet on the disk), and
    // an old destination that is on the disk; nothing else in the source's and the destination's
    // directories.
    struct Move {
        std::string source;
        std::string second;  // the source's second name, for a file with one
        std::string destination;
        struct stat file {};  // the source's file
        struct stat old {};   // the old destination
    };
    static Move Prepare(const Ends& ends, Kind kind)
    {
        for (const std::string& directory : {ends.from, ends.to})
            for (const std::string& name : Entries(directory))
                std::filesystem::remove_all(directory + "/" + name);
        Move move {ends.from + "/source.bin", kind == kSecondName ? ends.from + "/second.bin" : "", ends.to + "/out.bin"};
        const int old = ::open(move.destination.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
        EXPECT_TRUE(old >= 0 && ::write(old, kOld, std::strlen(kOld)) == static_cast<ssize_t>(std::strlen(kOld))
                    && ::fsync(old) == 0);
        ::close(old);
        { std::ofstream(move.source, std::ios::binary) << kMoved; }
        EXPECT_EQ(::chmod(move.source.c_str(), 0600), 0);
        if (kind == kSecondName) {
            EXPECT_EQ(::link(move.source.c_str(), move.second.c_str()), 0);
        }
        EXPECT_EQ(::lstat(move.source.c_str(), &move.file), 0);
        EXPECT_EQ(::lstat(move.destination.c_str(), &move.old), 0);
        return move;
    }

    // Whether the source's name still names the file it named.
    static bool SourceNamesFile(const Move& move)
    {
        struct stat now {};
        return ::lstat(move.source.c_str(), &now) == 0 && now.st_dev == move.file.st_dev
               && now.st_ino == move.file.st_ino;
    }

    // Whether the source is as it was: its name, its bytes, its mode and its links.
    static bool SourceAsItWas(const Move& move)
    {
        struct stat now {};
        return SourceNamesFile(move) && ::lstat(move.source.c_str(), &now) == 0 && (now.st_mode & 07777) == 0600
               && now.st_nlink == move.file.st_nlink && ReadFileBytes(move.source) == kMoved;
    }

    // Runs the body for each kind of file, on one file system, across two and on one tmpfs, each
    // time in ends of its own named for the test.
    void ForEachKindAndPlace(const std::string& name, const std::function<void(const Ends&, Kind)>& body)
    {
        int number = 0;
        for (const int place : {0, 1, 2}) {
            for (const Kind kind : {kOwn, kSecondName}) {
                SCOPED_TRACE(std::string(KindName(kind)) + " " + PlaceName(place));
                body(MakeEnds(name + std::to_string(number++), place), kind);
            }
        }
    }

    // The move, in the watched child: 0 when it reports success.
    static std::function<int()> Moving(const Move& move)
    {
        return [move] { return KFileSystem::MoveFile(move.source, move.destination) ? 0 : 1; };
    }
};

// The calls by which a move changes what is on the disk or under a name.
std::vector<int> MoveSteps()
{
    return syscallfault::Joined({{__NR_openat, __NR_linkat, __NR_unlinkat}, syscallfault::Renames(),
                                 syscallfault::ModeChanges(), syscallfault::Syncs()});
}

// Those, and the looks at names and files between them.
std::vector<int> MoveStepsAndLooks()
{
    return syscallfault::Joined({MoveSteps(), {__NR_newfstatat, __NR_fstat}});
}

bool IsRename(int call)
{
    const std::vector<int> renames = syscallfault::Renames();
    return std::find(renames.begin(), renames.end(), call) != renames.end();
}


// A move takes the file it opened, and nothing renamed over its source's name afterwards:
// another user who swaps the source, once the move has begun (at its first rename), for a
// symbolic link to the user's private file or for a hard link of the user's group file gets
// neither moved nor made runnable, on one file system or across two. The file opened takes the
// destination's place, runnable; the link stays at the source's name as it was put there.
TEST_F(FileHandlerAcrossFileSystems, ASourceSwappedAfterItsOpenIsNeitherMovedNorChanged)
{
    int row = 0;
    for (const int place : {0, 1, 2}) {
        for (const bool hard : {false, true}) {
            SCOPED_TRACE(std::string("a ") + (hard ? "hard link" : "symbolic link") + " " + PlaceName(place));
            const Ends ends = MakeEnds("row" + std::to_string(row++), place);
            const std::string source = ends.from + "/source.bin";
            const std::string destination = ends.to + "/out.bin";
            const std::string planted = ends.from + "/planted";
            { std::ofstream(source, std::ios::binary) << "moved"; }
            { std::ofstream(destination, std::ios::binary) << "the old destination"; }
            ASSERT_EQ(::chmod(source.c_str(), 0600), 0);
            ASSERT_TRUE(Plant(ends, planted, hard));
            bool swapped = false;
            const int status = syscallfault::Watch(
                syscallfault::Renames(), [&] { return KFileSystem::MoveFile(source, destination) ? 0 : 1; },
                [&](pid_t, const syscallfault::Call&) {
                    if (!swapped)
                        swapped = ::rename(planted.c_str(), source.c_str()) == 0;
                });
            ASSERT_TRUE(swapped);
            EXPECT_EQ(ExitCode(status), 0) << status;
            EXPECT_EQ(Look(destination).mode, 0755u);
            EXPECT_EQ(Look(destination).bytes, "moved");
            EXPECT_TRUE(UsersFilesKept(ends));
            struct stat left;
            ASSERT_EQ(::lstat(source.c_str(), &left), 0);
            EXPECT_TRUE(hard ? SameFile(source, ends.group) : S_ISLNK(left.st_mode)) << "the link at the source's name";
            EXPECT_EQ(Entries(ends.from), Strings {"source.bin"});
            EXPECT_EQ(Entries(ends.to), Strings {"out.bin"});
        }
    }
}

// A move hands the destination the file at its source only where that file is the user's own
// and has that one name. Another user, in a directory both may write to, puts at the source a
// file of theirs that everybody may write, with a second name; or one of theirs with one name; or
// a second name of the user's own group file: the move takes none of them itself (their owner,
// or the user who gave the second name, would write the destination through the other name at
// will), but copies it into a new file of the user's, the user's alone, and the file keeps its
// mode. Nor does it take a file of the user's own with one name that others may write to: a
// descriptor that one of them opened before would write the destination; the copy is runnable,
// and what is written through that descriptor afterwards reaches it not. The user's own private
// file with one name is the file moved, made runnable (across file systems a copy of it). On one
// file system, on one tmpfs and across the two, the user being another user than root.
TEST_F(FileHandlerAcrossFileSystems, ASourceWithAnotherNameOrOwnerIsCopiedNeverHandedOn)
{
    const uid_t user = otheruser::kUser;
    const uid_t other = otheruser::kOther;
    struct Row {
        const char* what;
        uid_t owner;
        mode_t mode;
        bool secondName;
        mode_t moved;  // the destination's mode
        bool itself;   // the destination is the file that stood at the source (on one file system)
    };
    const Row rows[] = {
        {"another user's 777 file with a second name", other, 0777, true, 0700, false},
        {"another user's 644 file with one name", other, 0644, false, 0600, false},
        {"the user's 660 group file with a second name", user, 0660, true, 0600, false},
        {"the user's 660 group file with one name", user, 0660, false, 0755, false},
        {"the user's 602 file with one name, which others may write", user, 0602, false, 0755, false},
        {"the user's 600 file with one name", user, 0600, false, 0755, true},
    };
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    int number = 0;
    for (const int place : {0, 1, 2}) {
        for (const Row& row : rows) {
            SCOPED_TRACE(std::string(row.what) + " " + PlaceName(place));
            const std::string name = "planted" + std::to_string(number++);
            const std::string fromTop = place == 2 ? small_ : dir_.Path();
            const std::string from = fromTop + "/" + name + ".from";
            const std::string to = (place == 0 ? dir_.Path() : small_) + "/" + name + ".to";
            ASSERT_EQ(::mkdir(from.c_str(), 0777), 0);
            ASSERT_EQ(::chmod(from.c_str(), 0777), 0);
            ASSERT_EQ(::mkdir(to.c_str(), 0700), 0);
            ASSERT_EQ(::chown(to.c_str(), user, user), 0);
            const std::string source = from + "/source.bin";
            const std::string file = row.secondName ? fromTop + "/" + name + ".file" : source;
            const std::string bytes = std::string("the file of ") + row.what;
            { std::ofstream(file, std::ios::binary) << bytes; }
            ASSERT_EQ(::chown(file.c_str(), row.owner, row.owner), 0);
            ASSERT_EQ(::chmod(file.c_str(), row.mode), 0);
            if (row.secondName) {
                ASSERT_EQ(::link(file.c_str(), source.c_str()), 0);
            }
            struct stat planted;
            ASSERT_EQ(::lstat(source.c_str(), &planted), 0);
            const std::string destination = to + "/out.bin";
            // Whoever may write to the file holds a descriptor of it, opened before the move.
            const KFileDescriptor writer(!row.secondName && (row.mode & 022) != 0 ? ::open(source.c_str(), O_WRONLY | O_CLOEXEC)
                                                                                : -1);

            EXPECT_TRUE(AsUser(user, static_cast<gid_t>(-1), 022, [&] { return KFileSystem::MoveFile(source, destination); }));
            if (writer.Get() >= 0) {
                EXPECT_EQ(::pwrite(writer.Get(), "written", 7, 0), 7);
            }
            struct stat moved {};
            ASSERT_EQ(::lstat(destination.c_str(), &moved), 0);
            EXPECT_EQ(OwnerAndMode(destination), OwnedBy(user, row.moved));
            EXPECT_EQ(moved.st_nlink, 1u);
            EXPECT_EQ(ReadFileBytes(destination), bytes);
            EXPECT_EQ(moved.st_dev == planted.st_dev && moved.st_ino == planted.st_ino, row.itself && place != 1);
            EXPECT_FALSE(Look(source).there);
            if (row.secondName) {
                EXPECT_EQ(OwnerAndMode(file), OwnedBy(row.owner, row.mode));
                EXPECT_EQ(ReadFileBytes(file), bytes);
            }
        }
    }
}

// 300 moves out of a directory that everybody may write to, while another process renames over
// each new source, at a random moment up to 2 ms after it shows, a symbolic link to the user's
// private file, a hard link of the user's group file, or a second name of a file that another
// user owns and everybody may write: on one file system, on one tmpfs, and across the two.
// Whatever the interleaving, each destination holds what its move took, and is a file of the
// user's own with that one name: the file put at the source, made runnable, or a copy, the
// user's alone, of the file that stood there when the move opened it (never that file itself,
// whose other name its owner, or a user who may write to it, would still write through); where
// the move failed, the old destination whole. No file of the user's, and not the other user's
// file, changes its mode. The outcomes are counted and printed. As root: the other user is
// another user id.
TEST_F(FileHandlerAcrossFileSystems, ALinkRenamedOverEachNewSourceMovesNothingElse)
{
    const int kMoves = 300;
    enum Planted { kSymbolicLink, kGroupLink, kTheirs };
    const char* const plantedNames[] = {"a symbolic link", "a hard link", "another user's file with two names"};
    ASSERT_EQ(::chmod(dir_.Path().c_str(), 0755), 0);
    int row = 0;
    for (const int place : {0, 1, 2}) {
        for (const Planted planted : {kSymbolicLink, kGroupLink, kTheirs}) {
            const std::string what = std::string(plantedNames[planted]) + " " + PlaceName(place);
            SCOPED_TRACE(what);
            const Ends ends = MakeEnds("race" + std::to_string(row++), place);
            const std::string source = ends.from + "/source.bin";
            const std::string destination = ends.to + "/out.bin";
            const std::string theirs = ends.from + "/../theirs" + std::to_string(row);
            { std::ofstream(destination, std::ios::binary) << "the old destination"; }
            { std::ofstream(theirs, std::ios::binary) << "the other user's file"; }
            ASSERT_EQ(::chown(theirs.c_str(), otheruser::kOther, otheruser::kOther), 0);
            ASSERT_EQ(::chmod(theirs.c_str(), 0777), 0);
            // What a move may have taken instead of the user's new source: the file the link
            // names, its bytes and its mode.
            const std::string taken = planted == kTheirs ? theirs : ends.group;
            const std::string takenBytes = ReadFileBytes(taken);
            const mode_t takenMode = Look(taken).mode;
            int stop[2];
            ASSERT_EQ(::pipe(stop), 0);
            const pid_t other = ::fork();
            ASSERT_GE(other, 0);
            if (other == 0) {
                ::close(stop[1]);
                if (planted == kTheirs && !otheruser::Become(otheruser::kOther))
                    ::_exit(1);
                const std::string at = ends.from + "/planted";
                std::mt19937 random(static_cast<unsigned>(row));
                struct stat own;
                ::stat(taken.c_str(), &own);
                ino_t swapped = 0;
                for (pollfd done {stop[0], POLLIN, 0}; ::poll(&done, 1, 0) == 0;) {
                    struct stat status;
                    if (::lstat(source.c_str(), &status) != 0 || !S_ISREG(status.st_mode) || status.st_ino == own.st_ino
                        || status.st_ino == swapped)
                        continue;
                    swapped = status.st_ino;
                    ::usleep(static_cast<useconds_t>(random() % 2000));
                    const bool made = planted == kTheirs ? ::link(theirs.c_str(), at.c_str()) == 0
                                                         : Plant(ends, at, planted == kGroupLink);
                    if (made)
                        ::rename(at.c_str(), source.c_str());
                    ::unlink(at.c_str());
                }
                ::_exit(0);
            }
            ::close(stop[0]);
            int movedOwn = 0;
            int movedCopy = 0;
            int failedWhole = 0;
            int raced = 0;  // something stood at the source's name once the move had returned
            Strings wrong;
            for (int move = 0; move < kMoves; ++move) {
                const std::string bytes = "moved " + std::to_string(move);
                // The user's new source, made where nothing stands, never written through a link.
                ::unlink(source.c_str());
                const int fd = ::open(source.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0600);
                if (fd >= 0) {
                    EXPECT_EQ(::write(fd, bytes.data(), bytes.size()), static_cast<ssize_t>(bytes.size()));
                    ::close(fd);
                }
                const Seen before = Look(destination);
                const bool moved = KFileSystem::MoveFile(source, destination);
                const Seen after = Look(destination);
                struct stat left;
                raced += ::lstat(source.c_str(), &left) == 0 ? 1 : 0;
                struct stat status {};
                const bool usersAlone = ::lstat(destination.c_str(), &status) == 0 && S_ISREG(status.st_mode)
                                        && status.st_nlink == 1 && status.st_uid == ::geteuid();
                if (moved && usersAlone && after.bytes == bytes && after.mode == 0755) {
                    ++movedOwn;
                } else if (moved && usersAlone && planted != kSymbolicLink && after.bytes == takenBytes
                           && after.mode == (takenMode & 0700) && !SameFile(destination, taken)) {
                    ++movedCopy;
                } else if (!moved && after.bytes == before.bytes && after.mode == before.mode) {
                    ++failedWhole;
                } else {
                    wrong.push_back(std::string(moved ? "moved" : "failed") + ": \"" + after.bytes + "\", mode "
                                    + std::to_string(after.mode) + ", " + std::to_string(status.st_nlink)
                                    + " names, owner " + std::to_string(status.st_uid));
                }
                if (!UsersFilesKept(ends) || Look(theirs).mode != 0777)
                    wrong.push_back("a file changed its mode at move " + std::to_string(move));
            }
            ::close(stop[1]);
            ::waitpid(other, nullptr, 0);
            std::cout << "[ FIGURES  ] " << what << ", " << kMoves << " moves: " << movedOwn
                      << " moved the user's file, " << movedCopy << " a copy of the file that stood at the source, "
                      << failedWhole << " failed with the old destination whole, " << wrong.size() << " otherwise; "
                      << raced << " found something at the source's name when they returned\n";
            EXPECT_EQ(wrong, Strings {});
            EXPECT_TRUE(UsersFilesKept(ends));
        }
    }
}


// A move ended at any of its steps, as a crash ends it, leaves the file it moves whole at a name
// of the user's: the source's or the destination's, never only at a new name beside the
// destination, which a later sweep takes for a leftover; and the destination holds the old file or
// the moved one, whole. The file moved was written just before the move; the old destination is
// on the disk. What a killed process leaves is what a crash of the machine leaves only where the
// bytes were on the disk before their names moved: each new file in the destination's directory
// (the file itself under a further name, or a copy) is synced before any rename there. The user's
// file with one name, handed on itself, and a file with a second name, copied; on one file
// system, across two and on one tmpfs.
TEST_F(FileHandlerAcrossFileSystems, AMoveEndedAtAnyStepLeavesTheFileWholeAtANameOfTheUsers)
{
    ForEachKindAndPlace("ended", [](const Ends& ends, Kind kind) {
        Move move = Prepare(ends, kind);
        std::vector<std::pair<dev_t, ino_t>> synced;
        Strings unsynced;
        int status = syscallfault::Watch(
            syscallfault::Joined({syscallfault::Renames(), syscallfault::Syncs()}), Moving(move),
            [&](pid_t child, const syscallfault::Call& call) {
                struct stat file;
                if (!IsRename(call.number)) {
                    if (::stat(syscallfault::DescriptorPath(child, call.args[0]).c_str(), &file) == 0)
                        synced.emplace_back(file.st_dev, file.st_ino);
                    return;
                }
                for (const std::string& name : NewFilesIn(ends.to)) {
                    if (::lstat((ends.to + "/" + name).c_str(), &file) == 0 && S_ISREG(file.st_mode)
                        && file.st_ino != move.old.st_ino
                        && std::find(synced.begin(), synced.end(), std::make_pair(file.st_dev, file.st_ino))
                               == synced.end())
                        unsynced.push_back(name.substr(0, name.find(".tmp.")));
                }
            });
        EXPECT_EQ(ExitCode(status), 0) << status;
        EXPECT_EQ(unsynced, Strings {}) << "renamed with bytes not yet on the disk";

        for (int step = 1;; ++step) {
            move = Prepare(ends, kind);
            int calls = 0;
            status = syscallfault::Watch(MoveSteps(), Moving(move), [&](pid_t child, const syscallfault::Call&) {
                if (++calls == step)
                    ::kill(child, SIGKILL);
            });
            const Seen source = Look(move.source);
            const Seen destination = Look(move.destination);
            EXPECT_TRUE(source.bytes == kMoved || destination.bytes == kMoved) << "ended at step " << step;
            EXPECT_TRUE(destination.bytes == kMoved || destination.bytes == kOld)
                << "ended at step " << step << ": \"" << destination.bytes << "\"";
            if (source.there) {
                EXPECT_EQ(source.mode, 0600u) << "ended at step " << step;
            }
            if (!WIFSIGNALED(status)) {
                EXPECT_EQ(ExitCode(status), 0) << status;
                break;
            }
        }
    });
}


// Another user who may write to the destination's directory takes the destination's name at a
// step of a move after the file was put there, and before the move removed the source's name:
// they rename what stands there away and put a directory of theirs at the name. The move fails,
// the source is as it was (its name, its bytes, its mode and its links) and nothing of the move's
// is left beside the destination: the source's name goes only once the destination is on the
// disk and still names the file put there. Taken at each step in turn (each call or look of the
// move after its rename into the destination's place), on one file system, across two and on one
// tmpfs.
TEST_F(FileHandlerAcrossFileSystems, ADestinationTakenAfterThePlacingFailsTheMoveWithTheSourceAsItWas)
{
    ForEachKindAndPlace("taken", [](const Ends& ends, Kind kind) {
        struct stat from {};
        ASSERT_EQ(::stat(ends.from.c_str(), &from), 0);
        int steps = 0;
        for (bool past = false; !past; ++steps) {
            const Move move = Prepare(ends, kind);
            int after = -1;  // the calls since the rename into the destination's place
            bool taken = false;
            const int status = syscallfault::Watch(
                MoveStepsAndLooks(), Moving(move), [&](pid_t child, const syscallfault::Call& call) {
                    if (after < 0) {
                        after = IsRename(call.number) ? 0 : -1;
                        return;
                    }
                    if (taken || after++ != steps)
                        return;
                    // The removal of the source's name, or anything after it, is past the step.
                    past = (call.number == __NR_unlinkat && syscallfault::DescriptorIs(child, call.args[0], from))
                           || !SourceNamesFile(move);
                    taken = !past && ::rename(move.destination.c_str(), (ends.to + "/aside").c_str()) == 0
                            && ::mkdir(move.destination.c_str(), 0777) == 0;
                });
            if (!taken) {
                past = true;
                continue;
            }
            SCOPED_TRACE("taken at step " + std::to_string(steps));
            EXPECT_EQ(ExitCode(status), 1) << status;
            // The name the other user gave the file by renaming it away is theirs.
            const bool aside = SameFile(move.source, ends.to + "/aside");
            struct stat now {};
            ASSERT_TRUE(SourceNamesFile(move) && ::lstat(move.source.c_str(), &now) == 0);
            EXPECT_EQ(now.st_mode & 07777, 0600u);
            EXPECT_EQ(now.st_nlink, move.file.st_nlink + (aside ? 1 : 0));
            EXPECT_EQ(Look(move.source).bytes, kMoved);
            // Seen by the look that follows the exchange, what stands at the destination is not
            // the move's and is exchanged back at once: the old destination is at its name again
            // and their directory at the move's new name. Seen by a later look, the old
            // destination goes and their directory stays at the destination.
            const Strings left = NewFilesIn(ends.to);
            if (steps == 0) {
                ASSERT_FALSE(std::filesystem::is_directory(move.destination)) << "their directory at the destination";
                EXPECT_EQ(Look(move.destination).bytes, kOld);
                EXPECT_TRUE(left.size() == 1 && std::filesystem::is_directory(ends.to + "/" + left[0]))
                    << testing::PrintToString(left);
            } else {
                EXPECT_TRUE(std::filesystem::is_directory(move.destination));
                EXPECT_EQ(left, Strings {});
            }
        }
        EXPECT_GT(steps, 2) << "steps between the placing and the source's removal";
    });
}

// A move places only its own file. Another user who may write to the destination's directory
// renames a file of theirs over the move's new name just before the exchange, which then puts
// theirs in the destination's place and the old destination at the new name: the move looks at
// what stands at the destination before anything else, exchanges it back at once and fails. The
// old destination stays at its name, whole; their file stays, whole, at the move's new name; the
// source is as it was. The user's file with one name, handed on itself, and a file with a second
// name, copied; on one file system, across two and on one tmpfs.
TEST_F(FileHandlerAcrossFileSystems, AFileRenamedOverTheNewNameBeforeTheExchangeLeavesTheOldDestination)
{
    ForEachKindAndPlace("intruded", [](const Ends& ends, Kind kind) {
        const Move move = Prepare(ends, kind);
        const std::string theirs = ends.to + ".theirs";
        { std::ofstream(theirs, std::ios::binary) << "another user's file"; }
        ASSERT_EQ(::chown(theirs.c_str(), otheruser::kOther, otheruser::kOther), 0);
        std::string at;  // the move's new name, which their file was renamed over
        const int status = syscallfault::Watch(
            syscallfault::Renames(), Moving(move), [&](pid_t, const syscallfault::Call& call) {
                if (!at.empty() || call.number != __NR_renameat2 || (call.args[4] & RENAME_EXCHANGE) == 0)
                    return;
                const Strings names = NewFilesIn(ends.to);
                if (names.size() == 1 && ::rename(theirs.c_str(), (ends.to + "/" + names[0]).c_str()) == 0)
                    at = names[0];
            });
        ASSERT_FALSE(at.empty()) << "no exchange to rename a file before";
        EXPECT_EQ(ExitCode(status), 1) << status;
        EXPECT_TRUE(SourceAsItWas(move)) << OwnerAndMode(move.source);
        struct stat now {};
        ASSERT_EQ(::lstat(move.destination.c_str(), &now), 0);
        EXPECT_TRUE(now.st_dev == move.old.st_dev && now.st_ino == move.old.st_ino) << "the old destination at its name";
        EXPECT_EQ(Look(move.destination).bytes, kOld);
        EXPECT_EQ(Look(ends.to + "/" + at).bytes, "another user's file");
        EXPECT_EQ(Entries(ends.to), (Strings {"out.bin", at}));
    });
}

// A move removes the source's name only once the destination's directory is on the disk: between
// the rename that puts the file in the destination's place and the removal of the source's name
// the destination's directory is synced, on a descriptor of its own. Without it a crash could
// take back the new entry at the destination after the source's name had gone. The user's file
// with one name, handed on itself, and a file with a second name, copied; on one file system,
// across two and on one tmpfs.
TEST_F(FileHandlerAcrossFileSystems, TheDestinationsDirectoryIsOnTheDiskBeforeTheSourcesNameGoes)
{
    ForEachKindAndPlace("synced", [](const Ends& ends, Kind kind) {
        const Move move = Prepare(ends, kind);
        struct stat to {};
        struct stat from {};
        ASSERT_EQ(::stat(ends.to.c_str(), &to), 0);
        ASSERT_EQ(::stat(ends.from.c_str(), &from), 0);
        Strings steps;
        const int status = syscallfault::Watch(
            syscallfault::Joined({syscallfault::Renames(), syscallfault::Syncs(), {__NR_unlinkat}}), Moving(move),
            [&](pid_t child, const syscallfault::Call& call) {
                if (IsRename(call.number))
                    steps.push_back("a rename");
                else if (call.number == __NR_fsync && syscallfault::DescriptorIs(child, call.args[0], to))
                    steps.push_back("the destination's directory synced");
                else if (call.number == __NR_unlinkat && syscallfault::DescriptorIs(child, call.args[0], from))
                    steps.push_back("the source's name removed");
            });
        EXPECT_EQ(ExitCode(status), 0) << status;
        EXPECT_EQ(steps, (Strings {"a rename", "the destination's directory synced", "the source's name removed"}));
    });
}

// A move never makes its file more open than it is while the file lies at the source's name: the
// user's private file, handed on itself, becomes runnable only once the destination's is its one
// name; across file systems only the copy is. Looked at at the entry and the return of each call
// and look of the move. A name given to the file (by the user, or by root) as the source's name
// goes keeps the file as it was: a file with another name is never made runnable.
TEST_F(FileHandlerAcrossFileSystems, AMoveNeverMakesItsFileMoreOpenWhileItLiesAtTheSource)
{
    int number = 0;
    for (const int place : {0, 1, 2}) {
        for (const bool named : {false, true}) {
            SCOPED_TRACE(std::string(named ? "a name given as the source's goes " : "") + PlaceName(place));
            const Ends ends = MakeEnds("open" + std::to_string(number++), place);
            const Move move = Prepare(ends, kOwn);
            const std::string given = ends.from + "/given.bin";
            struct stat from {};
            ASSERT_EQ(::stat(ends.from.c_str(), &from), 0);
            Strings wider;
            const auto look = [&](const char* when) {
                struct stat now {};
                if (::lstat(move.source.c_str(), &now) == 0 && now.st_ino == move.file.st_ino && (now.st_mode & 07777) != 0600)
                    wider.push_back(std::string(when) + ": the source " + OwnerAndMode(move.source));
                if (Look(given).there && Look(given).mode != 0600)
                    wider.push_back(std::string(when) + ": the name given " + OwnerAndMode(given));
            };
            const int status = syscallfault::Watch(
                MoveStepsAndLooks(), Moving(move),
                [&](pid_t child, const syscallfault::Call& call) {
                    look("at a call");
                    if (named && call.number == __NR_unlinkat && syscallfault::DescriptorIs(child, call.args[0], from)
                        && !Look(given).there) {
                        EXPECT_EQ(::link(move.source.c_str(), given.c_str()), 0);
                    }
                },
                [&](pid_t, const syscallfault::Call&, int64_t) { look("at a return"); });
            EXPECT_EQ(ExitCode(status), 0) << status;
            EXPECT_EQ(wider, Strings {});
            EXPECT_EQ(Look(move.destination).bytes, kMoved);
            EXPECT_EQ(Look(move.destination).mode, named && place != 1 ? 0600u : 0755u);
            EXPECT_FALSE(Look(move.source).there);
            if (named) {
                EXPECT_EQ(Look(given).mode, 0600u);
                EXPECT_EQ(Look(given).bytes, kMoved);
            }
        }
    }
}

// A move that fails once the file stands at the destination takes all of it back: the
// destination's directory cannot be put on the disk (its fsync fails), or the source's name
// cannot be removed (its unlink fails). The move fails; the source is as it was, its name, its
// bytes, its mode and its links; the destination holds the old file; and nothing of the move's is
// left beside it. The destination's directory renamed meanwhile, another put at its path, takes
// all of it just the same, and the other directory none. The user's file with one name, handed on
// itself, and a file with a second name, copied; on one file system and across two.
TEST_F(FileHandlerAcrossFileSystems, AMoveThatFailsAfterThePlacingTakesItAllBack)
{
    if (!syscallfault::kCanFailThisCall)
        GTEST_SKIP() << "failing one call of a traced process needs x86-64's registers";
    enum Fault { kNotSynced, kNotRemoved };
    int number = 0;
    for (const int place : {0, 1}) {
        for (const Fault fault : {kNotSynced, kNotRemoved}) {
            for (const Kind kind : {kOwn, kSecondName}) {
                for (const bool renamed : {false, true}) {
                    SCOPED_TRACE(std::string(fault == kNotSynced ? "the destination's directory not synced, "
                                                                 : "the source's name not removed, ")
                                 + KindName(kind) + (renamed ? ", the directory renamed meanwhile, " : ", ")
                                 + PlaceName(place));
                    const Ends ends = MakeEnds("undone" + std::to_string(number++), place);
                    const Move move = Prepare(ends, kind);
                    struct stat directory {};
                    ASSERT_EQ(::stat((fault == kNotSynced ? ends.to : ends.from).c_str(), &directory), 0);
                    const std::string moved = ends.to + ".renamed";
                    int failed = 0;
                    const int status = syscallfault::Watch(
                        {fault == kNotSynced ? __NR_fsync : __NR_unlinkat}, Moving(move),
                        [&](pid_t child, const syscallfault::Call& call) {
                            if (failed > 0 || !syscallfault::DescriptorIs(child, call.args[0], directory))
                                return;
                            if (renamed) {
                                EXPECT_EQ(::rename(ends.to.c_str(), moved.c_str()), 0);
                                EXPECT_EQ(::mkdir(ends.to.c_str(), 0700), 0);
                                std::ofstream(ends.to + "/out.bin", std::ios::binary) << "another directory's file";
                            }
                            if (syscallfault::FailThisCall(child, fault == kNotSynced ? EIO : EPERM))
                                ++failed;
                        });
                    ASSERT_EQ(failed, 1);
                    EXPECT_EQ(ExitCode(status), 1) << status;
                    EXPECT_TRUE(SourceAsItWas(move)) << OwnerAndMode(move.source);
                    const std::string kept = renamed ? moved : ends.to;
                    EXPECT_EQ(Look(kept + "/out.bin").bytes, kOld);
                    EXPECT_EQ(Entries(kept), Strings {"out.bin"});
                    if (renamed) {
                        EXPECT_EQ(Look(ends.to + "/out.bin").bytes, "another directory's file");
                        EXPECT_EQ(Entries(ends.to), Strings {"out.bin"});
                    }
                }
            }
        }
    }
}


// Where the file system exchanges no names (the system refuses RENAME_EXCHANGE and
// RENAME_NOREPLACE, as some do), a move hands on no file itself: it copies it, and the copy is
// renamed over the old destination. The move then takes the source's name, and the copy is the
// user's file, runnable. A move that fails after that, its source's name not removed, leaves the
// source as it was and the copy in the destination's place, whole.
TEST_F(FileHandlerAcrossFileSystems, WhereNoNamesAreExchangedAMoveCopiesAndAFailureLeavesTheCopyWhole)
{
    if (!syscallfault::kCanFailThisCall)
        GTEST_SKIP() << "failing one call of a traced process needs x86-64's registers";
    int number = 0;
    for (const bool removed : {true, false}) {
        SCOPED_TRACE(removed ? "moved" : "the source's name not removed");
        const Ends ends = MakeEnds("unexchanged" + std::to_string(number++), 0);
        const Move move = Prepare(ends, kOwn);
        struct stat from {};
        ASSERT_EQ(::stat(ends.from.c_str(), &from), 0);
        int failed = 0;
        const int status = syscallfault::Watch(
            {__NR_unlinkat},
            [&move] {
                return syscallfault::Fail({__NR_renameat2}, EINVAL) ? Moving(move)() : 2;
            },
            [&](pid_t child, const syscallfault::Call& call) {
                if (!removed && failed == 0 && syscallfault::DescriptorIs(child, call.args[0], from)
                    && syscallfault::FailThisCall(child, EPERM))
                    ++failed;
            });
        EXPECT_EQ(ExitCode(status), removed ? 0 : 1) << status;
        EXPECT_EQ(Look(move.destination).bytes, kMoved);
        EXPECT_EQ(Look(move.destination).mode, 0755u);
        EXPECT_FALSE(SameFile(move.destination, move.source));
        EXPECT_EQ(Entries(ends.to), Strings {"out.bin"});
        if (removed) {
            EXPECT_FALSE(Look(move.source).there);
        } else {
            EXPECT_EQ(failed, 1);
            EXPECT_TRUE(SourceAsItWas(move)) << OwnerAndMode(move.source);
        }
    }
}

}
