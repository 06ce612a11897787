/*
 * Copies a built program into a fresh temporary directory and runs it as a child process, catching
 * what it writes in files. Run forks, rearranges descriptors in the child before exec, and then
 * polls from the parent: a round may release the paced clock, send a signal, collect the ended
 * child or kill it at the time limit. The catch files live in a ScratchDirectory local to the
 * call, so their texts are copied into the Outcome before it goes.
 */
#include "launcher/app/fernlift_run.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <thread>

namespace fs = std::filesystem;

namespace fernlifttest {

namespace {

// A run that has not ended by then is killed: every wait of the program is seconds long.
const auto kRunLimit = std::chrono::seconds(90);
// The debugger channel's descriptor in the program, and the paced clock's.
const int kDebugDescriptor = 9;
const int kClockDescriptor = 10;

// mkdtemp writes the chosen name over the six X's, so it needs a writable string; a failure gives
// an empty path, which the destructors check before removing anything.
std::string MakeDirectory()
{
    std::string pattern = (fs::temp_directory_path() / "fernlift.XXXXXX").string();
    return ::mkdtemp(&pattern[0]) != nullptr ? pattern : std::string();
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

}

ScratchDirectory::ScratchDirectory() : path_(MakeDirectory())
{
}

ScratchDirectory::~ScratchDirectory()
{
    // The error code overload keeps a failed removal from throwing out of the destructor.
    std::error_code ignored;
    if (!path_.empty())
        fs::remove_all(path_, ignored);
}

FernliftInstallation::FernliftInstallation(bool withLibrary, Program program)
    : directory_(MakeDirectory()), program_(program)
{
    // Either program is stored as "Fernlift", so Run needs no case for the paced one when it
    // builds the path.
    fs::copy_file(program == kPaced ? K_FERNLIFT_PACED_PROGRAM : K_FERNLIFT_PROGRAM, fs::path(directory_) / "Fernlift");
    if (withLibrary)
        fs::copy_file(K_ORVANEAPI_LIBRARY, fs::path(directory_) / fs::path(K_ORVANEAPI_LIBRARY).filename());
}

FernliftInstallation::~FernliftInstallation()
{
    std::error_code ignored;
    if (!directory_.empty())
        fs::remove_all(directory_, ignored);
}

void FernliftInstallation::AddFile(const std::string& name, const std::string& contents) const
{
    std::ofstream(fs::path(directory_) / name, std::ios::binary) << contents;
}

Outcome FernliftInstallation::Run(const std::vector<std::string>& arguments, const std::string& workingDirectory,
                                  const std::function<bool()>& releaseClock, const std::function<int()>& signal) const
{
    Outcome outcome;
    ScratchDirectory capture;
    const std::string outputFile = capture.Path() + "/output";
    const std::string errorFile = capture.Path() + "/error";
    const std::string debugFile = capture.Path() + "/debug";
    const std::string program = directory_ + "/Fernlift";
    const std::string directory = workingDirectory.empty() ? directory_ : workingDirectory;

    std::vector<std::string> words {program};
    words.insert(words.end(), arguments.begin(), arguments.end());
    // execv wants char pointers ended by a null; these point into words, which must not change or
    // go away before the exec.
    std::vector<char*> argv;
    for (std::string& word : words)
        argv.push_back(&word[0]);
    argv.push_back(nullptr);

    // The paced clock's descriptor: the test writes a byte to let it go.
    int clock[2] = {-1, -1};
    // Close-on-exec on the write end matters: a copy left open in the program would keep it from
    // seeing the end of the pipe when the parent closes its own.
    if (program_ == kPaced && ::pipe2(clock, O_CLOEXEC) != 0)
        return outcome;

    const auto start = std::chrono::steady_clock::now();
    const pid_t pid = ::fork();
    if (pid == 0) {
        if (clock[0] >= 0) {
            // Kept open across exec under its number: dup2 onto itself would keep close-on-exec.
            const bool kept = clock[0] == kClockDescriptor ? ::fcntl(clock[0], F_SETFD, 0) == 0
                                                           : ::dup2(clock[0], kClockDescriptor) >= 0;
            if (!kept)
                ::_exit(127);
            ::setenv("FERNLIFT_CLOCK_FD", std::to_string(kClockDescriptor).c_str(), 1);
        }
        // In a paced run the clock already holds descriptor 10 by now, so none of these opens can
        // be given that number.
        const int output = ::open(outputFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int error = ::open(errorFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int debug = ::open(debugFile.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        if (output < 0 || error < 0 || debug < 0 || ::dup2(output, STDOUT_FILENO) < 0 ||
            ::dup2(error, STDERR_FILENO) < 0 || ::dup2(debug, kDebugDescriptor) < 0 || ::chdir(directory.c_str()) != 0)
            ::_exit(127);
        ::setenv("K_DEBUG_OUTPUT_FD", std::to_string(kDebugDescriptor).c_str(), 1);
        ::execv(program.c_str(), argv.data());
        ::_exit(127);
    }
    if (clock[0] >= 0)
        ::close(clock[0]);
    if (pid < 0) {
        if (clock[1] >= 0)
            ::close(clock[1]);
        return outcome;
    }

    int status = 0;
    bool signalled = false;
    for (;;) {
        if (clock[1] >= 0 && !outcome.clockReleased && releaseClock && releaseClock())
            outcome.clockReleased = ::write(clock[1], "r", 1) == 1;
        // Zero means not yet, so the function is asked again each round until a kill succeeds;
        // after that it is not called.
        if (!signalled && signal) {
            if (const int number = signal())
                signalled = ::kill(pid, number) == 0;
        }
        // Looked at before the time limit, so a program that has ended by then still reports its
        // exit code; one ended by a signal gives -1.
        const pid_t ended = ::waitpid(pid, &status, WNOHANG);
        if (ended == pid) {
            outcome.exitCode = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            break;
        }
        if (std::chrono::steady_clock::now() - start > kRunLimit) {
            ::kill(pid, SIGKILL);
            ::waitpid(pid, &status, 0);
            break;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(20));
    }
    if (clock[1] >= 0)
        ::close(clock[1]);
    outcome.milliseconds =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    outcome.output = ReadFile(outputFile);
    outcome.error = ReadFile(errorFile);
    outcome.debug = ReadFile(debugFile);
    return outcome;
}

}
