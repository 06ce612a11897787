#include "peers/serif_daemon_process.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fcntl.h>
#include <ftw.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace serifpeer {

namespace {

using Clock = std::chrono::steady_clock;

int RemainingMs(Clock::time_point deadline)
{
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - Clock::now()).count();
    return left > 0 ? static_cast<int>(left) : 0;
}

int RemoveEntry(const char* path, const struct stat*, int, struct FTW*)
{
    return remove(path);
}

}

const char* FakeDaemonProgram()
{
    return K_FAKE_SERIF_DAEMON;
}

SocketDirectory::SocketDirectory()
{
    char pattern[] = "/tmp/serif-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        directory_ = pattern;
}

SocketDirectory::~SocketDirectory()
{
    if (!directory_.empty())
        nftw(directory_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

DaemonProcess::DaemonProcess(const std::string& socketPath, const std::vector<std::string>& scriptLines)
{
    int pipeEnds[2] = {-1, -1};
    int inputEnds[2] = {-1, -1};
    if (pipe2(pipeEnds, O_CLOEXEC) != 0)
        return;
    if (pipe2(inputEnds, O_CLOEXEC) != 0) {
        close(pipeEnds[0]);
        close(pipeEnds[1]);
        return;
    }
    std::vector<std::string> arguments = {FakeDaemonProgram(), "--socket", socketPath, "--stdin"};
    for (const std::string& line : scriptLines) {
        arguments.push_back("-e");
        arguments.push_back(line);
    }
    std::vector<char*> argv;
    for (std::string& argument : arguments)
        argv.push_back(argument.data());
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // A test that dies must not leave the daemon behind, holding the test's output open.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        if (getppid() != parent)
            _exit(127);
        dup2(pipeEnds[1], STDOUT_FILENO);
        dup2(inputEnds[0], STDIN_FILENO);
        execv(argv[0], argv.data());
        _exit(127);
    }
    close(pipeEnds[1]);
    close(inputEnds[0]);
    output_ = pipeEnds[0];
    input_ = inputEnds[1];
    listening_ = pid_ > 0 && WaitForLine("listening ");
}

DaemonProcess::~DaemonProcess()
{
    Stop();
    if (output_ >= 0)
        close(output_);
    if (input_ >= 0)
        close(input_);
}

bool DaemonProcess::WriteInput(const std::string& text)
{
    // A program that has ended must not take the test with it through SIGPIPE.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool written = true;
    for (std::size_t done = 0; done < text.size();) {
        const ssize_t n = write(input_, text.data() + done, text.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    if (!written && errno == EPIPE) {
        const timespec none {};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

bool DaemonProcess::Apply(const std::string& line, int timeoutMs)
{
    if (input_ < 0)
        return false;
    const std::size_t from = lines_.size();
    if (!WriteInput(line + "\n"))
        return false;
    const std::string applied = "applied " + line;
    const std::string refused = "refused " + line + ":";
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (std::size_t next = from;;) {
        for (; next < lines_.size(); ++next) {
            if (lines_[next] == applied)
                return true;
            if (lines_[next].compare(0, refused.size(), refused) == 0)
                return false;
        }
        if (!ReadMore(RemainingMs(deadline)) && (ended_ || RemainingMs(deadline) == 0))
            return false;
    }
}

bool DaemonProcess::ReadMore(int timeoutMs)
{
    if (output_ < 0)
        return false;
    pollfd entry {output_, POLLIN, 0};
    const int ready = poll(&entry, 1, timeoutMs);
    if (ready <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n == 0)
        ended_ = true;
    if (n <= 0)
        return false;
    partial_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = partial_.find('\n')) != std::string::npos;) {
        lines_.push_back(partial_.substr(0, end));
        partial_.erase(0, end + 1);
    }
    return true;
}

bool DaemonProcess::WaitForLine(const std::string& prefix, std::string& line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        for (; cursor_ < lines_.size(); ++cursor_) {
            if (lines_[cursor_].compare(0, prefix.size(), prefix) == 0) {
                line = lines_[cursor_++];
                return true;
            }
        }
        if (!ReadMore(RemainingMs(deadline)) && (ended_ || RemainingMs(deadline) == 0))
            return false;
    }
}

bool DaemonProcess::WaitForLine(const std::string& prefix, int timeoutMs)
{
    std::string line;
    return WaitForLine(prefix, line, timeoutMs);
}

const std::vector<std::string>& DaemonProcess::Lines(int settleMs)
{
    while (ReadMore(settleMs)) {
    }
    return lines_;
}

std::vector<std::string> DaemonProcess::LinesStartingWith(const std::string& prefix, int settleMs)
{
    std::vector<std::string> found;
    for (const std::string& line : Lines(settleMs))
        if (line.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    return found;
}

int DaemonProcess::Reap(int timeoutMs)
{
    if (pid_ <= 0)
        return exitCode_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    int status = 0;
    pid_t done = 0;
    while ((done = waitpid(pid_, &status, WNOHANG)) == 0 && RemainingMs(deadline) > 0)
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
    if (done == 0)
        return -1;
    pid_ = -1;
    exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
    return exitCode_;
}

void DaemonProcess::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    Reap(5000);
    exitCode_ = -1;
}

int DaemonProcess::Stop(int timeoutMs)
{
    if (pid_ <= 0)
        return exitCode_;
    kill(pid_, SIGTERM);
    if (Reap(timeoutMs) == -1 && pid_ > 0)
        Kill();
    return exitCode_;
}

int DaemonProcess::WaitForExit(int timeoutMs)
{
    return Reap(timeoutMs);
}

}
