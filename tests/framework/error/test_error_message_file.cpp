// Where each deliverable finds its user message table. The program copies itself beside the
// files of each case and runs the copy from another working directory, so the table is looked
// for beside a real executable, as in the field.
#include "error/KErrorHandler.h"
#include "framework/util/other_user.h"
#include "framework/util/temp_dir.h"
#include "util/KFileHandler.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <string>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace {

const char* const kBegin = "@@message@@";
const char* const kEnd = "@@end@@";

struct Outcome {
    bool read = false;
    bool stayed = false;
    std::string message;
};

// Runs the program's copy in bin with work as working directory and reads what the child case
// below reports. With removedWorkingDirectory the child first moves into a directory that it
// then removes: a reader that changed directory could not come back there.
Outcome RunCopy(const TempDir& root, bool removedWorkingDirectory = false)
{
    const std::string program = root / "bin/program";
    const std::string work = root / "work";
    int pipeFds[2];
    if (::pipe(pipeFds) != 0)
        return {};
    const pid_t pid = ::fork();
    if (pid == 0) {
        ::dup2(pipeFds[1], 1);
        ::close(pipeFds[0]);
        ::close(pipeFds[1]);
        if (removedWorkingDirectory)
            ::setenv("K_TEST_REMOVED_CWD", "1", 1);
        if (::chdir(work.c_str()) == 0) {
            const char* argv[] = {program.c_str(), "--gtest_filter=UserMessageChild.DISABLED_Report",
                                  "--gtest_also_run_disabled_tests", nullptr};
            ::execv(program.c_str(), const_cast<char* const*>(argv));
        }
        ::_exit(127);
    }
    ::close(pipeFds[1]);
    std::string output;
    char buffer[4096];
    for (ssize_t got; (got = ::read(pipeFds[0], buffer, sizeof buffer)) > 0;)
        output.append(buffer, static_cast<std::size_t>(got));
    ::close(pipeFds[0]);
    int status = 0;
    ::waitpid(pid, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << output;

    Outcome outcome;
    // The report: two flags, '|', the message.
    std::size_t begin = output.find(kBegin);
    const std::size_t end = output.find(kEnd);
    if (begin == std::string::npos || end == std::string::npos || begin + std::strlen(kBegin) + 3 > end) {
        ADD_FAILURE() << output;
        return outcome;
    }
    begin += std::strlen(kBegin);
    outcome.read = output[begin] == '1';
    outcome.stayed = output[begin + 1] == '1';
    outcome.message = output.substr(begin + 3, end - begin - 3);
    return outcome;
}

// A directory with the program's copy in bin and an empty working directory beside it.
void Prepare(const TempDir& root)
{
    root.MakeDir("bin");
    root.MakeDir("bin/settings");
    root.MakeDir("work");
    KFileHandler files;
    ASSERT_TRUE(files.Copy(KFileSystem::GetExecutablePath(), root / "bin/program", false));
}

const char* const kOwnName =
#if defined(KBUILD_API)
    "api";
#elif defined(KBUILD_LAUNCHER)
    "launcher";
#else
    "probe";
#endif

}

// Run only as the copy: reads the table and reports.
TEST(UserMessageChild, DISABLED_Report)
{
    if (std::getenv("K_TEST_REMOVED_CWD") != nullptr) {
        ASSERT_EQ(::mkdir("gone", 0755), 0);
        ASSERT_EQ(::chdir("gone"), 0);
        ASSERT_EQ(::rmdir("../gone"), 0);
    }
    struct stat before;
    ASSERT_EQ(::stat(".", &before), 0);
    KErrorHandler* tree = KErrorHandler::GetInstance();
    tree->SetRootError(1900, "$who=\"child\"");
    const bool read = tree->ReadErrorMapFile();
    const std::string message = tree->GetErrorMessage(-1);
    struct stat after;
    const bool stayed = ::stat(".", &after) == 0 && after.st_dev == before.st_dev && after.st_ino == before.st_ino;
    std::printf("%s%d%d|%s%s\n", kBegin, read ? 1 : 0, stayed ? 1 : 0, message.c_str(), kEnd);
}

TEST(UserMessageFile, TheTableBesideTheProgram)
{
    TempDir root;
    Prepare(root);
    root.Write("bin/ErrorMap.csv", "1900;0;beside the program, ${who}\n");
    root.Write("work/ErrorMap.csv", "1900;0;in the working directory\n");
    root.Write("bin/settings/CorvelAPIErrorMap.cfg", "Other.csv\r\n");
    root.Write("bin/Other.csv", "1900;0;named by the configuration\n");
    root.Write("bin/settings/Other.csv", "1900;0;beside the configuration\n");
    root.Write("bin/ ", "Other.csv\n");  // a file of the launcher's name, which names no file

    const std::string own = kOwnName;
    const std::string expected = own == "api" ? "named by the configuration\nError Codes: 1900"
                                              : "beside the program, child\nError Codes: 1900";
    for (bool removed : {false, true}) {
        const Outcome outcome = RunCopy(root, removed);
        EXPECT_TRUE(outcome.read) << removed;
        EXPECT_TRUE(outcome.stayed) << removed;
        EXPECT_EQ(outcome.message, expected) << removed;
    }
}

TEST(UserMessageFile, NoTable)
{
    TempDir root;
    Prepare(root);
    root.Write("work/ErrorMap.csv", "1900;0;in the working directory\n");
    const Outcome outcome = RunCopy(root);
    EXPECT_FALSE(outcome.read);
    EXPECT_TRUE(outcome.stayed);
    EXPECT_EQ(outcome.message, "Error Codes: 1900");
}

#if defined(KBUILD_API)
TEST(UserMessageFile, TheConfigurationNamesAnAbsoluteOrMissingTable)
{
    TempDir root;
    Prepare(root);
    root.Write("bin/ErrorMap.csv", "1900;0;beside the program\n");
    const std::string elsewhere = root.Write("elsewhere.csv", "1900;0;elsewhere\n");
    root.Write("bin/settings/CorvelAPIErrorMap.cfg", elsewhere + "\nsecond line\n");
    Outcome outcome = RunCopy(root);
    EXPECT_TRUE(outcome.read);
    EXPECT_TRUE(outcome.stayed);
    EXPECT_EQ(outcome.message, "elsewhere\nError Codes: 1900");

    // A named table that is missing is not replaced by the default one.
    root.Write("bin/settings/CorvelAPIErrorMap.cfg", "missing.csv");
    outcome = RunCopy(root);
    EXPECT_FALSE(outcome.read);
    EXPECT_TRUE(outcome.stayed);
    EXPECT_EQ(outcome.message, "Error Codes: 1900");
}
#endif

// Writing the table replaces a link at its name, and writes nothing through it: the file the
// link names keeps its bytes and mode.
TEST(UserMessageFile, WritingTheTableReplacesALinkAtItsName)
{
    TempDir root;
    const std::string named = root.Write("named", "keep me");
    ASSERT_EQ(::chmod(named.c_str(), 0600), 0);
    const std::string work = root.MakeDir("work");
    ASSERT_EQ(::symlink(named.c_str(), (root / "work/ErrorMap.csv").c_str()), 0);
    char here[4096];
    ASSERT_NE(::getcwd(here, sizeof here), nullptr);
    ASSERT_EQ(::chdir(work.c_str()), 0);
    KErrorHandler tree;
    tree.FillDefaultMessageTable();
    const bool written = tree.WriteErrorMapFile();
    ASSERT_EQ(::chdir(here), 0);

    EXPECT_TRUE(written);
    struct stat status;
    ASSERT_EQ(::lstat((root / "work/ErrorMap.csv").c_str(), &status), 0);
    EXPECT_TRUE(S_ISREG(status.st_mode));
    EXPECT_EQ(ReadFileBytes(root / "work/ErrorMap.csv").rfind("0;0;No Error (T850_SUCCESS)\n", 0), 0u);
    EXPECT_EQ(ReadFileBytes(named), "keep me");
    ASSERT_EQ(::stat(named.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0600u);
}

// A table that its user made read-only is left as it is, as a settings file's save leaves it:
// writing the table fails, and nothing else stands in the directory afterwards. The writer runs
// without root's right to ignore permissions (as another user when the tests run as root).
TEST(UserMessageFile, AReadOnlyTableIsLeftAlone)
{
    TempDir root;
    const std::string work = root.MakeDir("work");
    const std::string table = root.Write("work/ErrorMap.csv", "1900;0;the user's own text\n");
    ASSERT_EQ(::chmod(table.c_str(), 0444), 0);
    if (::geteuid() == 0) {
        ASSERT_EQ(::chown(work.c_str(), otheruser::kUser, otheruser::kUser), 0);
        ASSERT_EQ(::chown(table.c_str(), otheruser::kUser, otheruser::kUser), 0);
    }
    const pid_t child = ::fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
        if ((::geteuid() == 0 && !otheruser::Become(otheruser::kUser)) || ::chdir(work.c_str()) != 0)
            ::_exit(10);
        KErrorHandler tree;
        tree.FillDefaultMessageTable();
        ::_exit(tree.WriteErrorMapFile() ? 1 : 0);
    }
    int status = 0;
    ASSERT_EQ(::waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "the table was written: " << status;
    EXPECT_EQ(ReadFileBytes(table), "1900;0;the user's own text\n");
    struct stat mode;
    ASSERT_EQ(::stat(table.c_str(), &mode), 0);
    EXPECT_EQ(mode.st_mode & 07777, 0444u);
    std::vector<std::string> left;
    for (const auto& entry : std::filesystem::directory_iterator(work))
        left.push_back(entry.path().filename().string());
    EXPECT_EQ(left, std::vector<std::string> {"ErrorMap.csv"});
}
