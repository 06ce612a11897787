/*
 * Runs a program as a child process, feeds its standard input through one pipe and splits what
 * comes from its standard output through another into lines. ReadMore does all the reading: whole
 * lines go to lines_, and an unfinished one waits in partial_. WaitForLine moves cursor_ forward
 * through lines_, while Lines and LinesStartingWith leave it where it is. Reap collects the child
 * and keeps its exit code, which a later Stop or WaitForExit returns again.
 */
#include "peers/peer_program.h"

#include "peers/frame_peer.h"

#include <cerrno>
#include <chrono>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <pthread.h>
#include <sys/prctl.h>
#include <sys/wait.h>
#include <thread>
#include <unistd.h>

namespace framepeer {

namespace {

using Clock = std::chrono::steady_clock;

// "[1500] ready" gives time 1500 and text "ready". When the bracket holds no number, stoll throws
// before the text is cut, and the line stays whole.
PeerProgram::Line ParseLine(const std::string& text)
{
    PeerProgram::Line line;
    line.text = text;
    if (text.size() > 2 && text[0] == '[') {
        const std::size_t end = text.find("] ");
        if (end != std::string::npos) {
            try {
                line.time = std::stoll(text.substr(1, end - 1));
                line.text = text.substr(end + 2);
            } catch (const std::exception&) {
                line.time = -1;
            }
        }
    }
    return line;
}

}

PeerProgram::PeerProgram(const std::string& program, const std::vector<std::string>& arguments)
    : PeerProgram(program, arguments, "")
{
}

PeerProgram::PeerProgram(const std::string& program, const std::vector<std::string>& arguments,
                         const std::string& directory)
{
    int toChild[2];
    int fromChild[2];
    if (pipe2(toChild, O_CLOEXEC) != 0)
        return;
    if (pipe2(fromChild, O_CLOEXEC) != 0) {
        close(toChild[0]);
        close(toChild[1]);
        return;
    }
    std::vector<char*> argv;
    argv.push_back(const_cast<char*>(program.c_str()));
    for (const std::string& argument : arguments)
        argv.push_back(const_cast<char*>(argument.c_str()));
    argv.push_back(nullptr);

    const pid_t parent = getpid();
    pid_ = fork();
    if (pid_ == 0) {
        // The program must not outlive a test that dies.
        prctl(PR_SET_PDEATHSIG, SIGKILL);
        // If the parent died before prctl took effect, its death sends no signal any more; the
        // child then has another parent and ends by itself.
        if (getppid() != parent)
            _exit(127);
        dup2(toChild[0], STDIN_FILENO);
        dup2(fromChild[1], STDOUT_FILENO);
        // The directory changes before execv, so a relative program path is looked up from the new
        // one.
        if (!directory.empty() && chdir(directory.c_str()) != 0)
            _exit(127);
        execv(argv[0], argv.data());
        _exit(127);
    }
    // As long as the parent held the child's writing end open, reading would never meet the end of
    // the output.
    close(toChild[0]);
    close(fromChild[1]);
    input_ = toChild[1];
    output_ = fromChild[0];
    if (pid_ < 0) {
        close(input_);
        close(output_);
        input_ = output_ = -1;
    }
}

PeerProgram::~PeerProgram()
{
    Stop();
    if (input_ >= 0)
        close(input_);
    if (output_ >= 0)
        close(output_);
}

bool PeerProgram::ReadMore(int timeoutMs)
{
    if (output_ < 0)
        return false;
    pollfd entry {output_, POLLIN, 0};
    const int ready = poll(&entry, 1, timeoutMs);
    if (ready <= 0)
        return false;
    char buffer[4096];
    const ssize_t n = read(output_, buffer, sizeof buffer);
    if (n <= 0) {
        close(output_);
        output_ = -1;
        return false;
    }
    partial_.append(buffer, static_cast<std::size_t>(n));
    // One read can bring several lines or part of one: "ab", a newline and "cd" add the line "ab"
    // and leave "cd" for the next read.
    std::size_t end;
    while ((end = partial_.find('\n')) != std::string::npos) {
        lines_.push_back(ParseLine(partial_.substr(0, end)));
        partial_.erase(0, end + 1);
    }
    return true;
}

bool PeerProgram::WaitForLine(const std::string& prefix, Line& line, int timeoutMs)
{
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        // Lines passed over are not looked at again: after a1, b1, a2, waiting for "b" and then
        // for "a" finds a2.
        for (; cursor_ < lines_.size(); ++cursor_) {
            if (lines_[cursor_].text.compare(0, prefix.size(), prefix) == 0) {
                line = lines_[cursor_++];
                return true;
            }
        }
        // Asked only after the search, so that lines that came before the output ended are still
        // found.
        if (output_ < 0)
            return false;
        const int remaining = RemainingMs(deadline);
        if (!ReadMore(remaining) && remaining == 0)
            return false;
    }
}

bool PeerProgram::WaitForLine(const std::string& prefix, int timeoutMs)
{
    Line line;
    return WaitForLine(prefix, line, timeoutMs);
}

const std::vector<PeerProgram::Line>& PeerProgram::Lines(int settleMs)
{
    // The deadline is set once and covers all the reads together, which end at the first one that
    // brings nothing.
    const auto deadline = Clock::now() + std::chrono::milliseconds(settleMs);
    while (ReadMore(RemainingMs(deadline))) {
    }
    return lines_;
}

std::vector<PeerProgram::Line> PeerProgram::LinesStartingWith(const std::string& prefix, int settleMs)
{
    std::vector<Line> found;
    for (const Line& line : Lines(settleMs)) {
        if (line.text.compare(0, prefix.size(), prefix) == 0)
            found.push_back(line);
    }
    return found;
}

bool PeerProgram::Send(const std::string& line)
{
    if (input_ < 0)
        return false;
    const std::string bytes = line + "\n";
    // A program that has ended must not take the test with it through SIGPIPE.
    sigset_t pipeSignal;
    sigset_t previous;
    sigemptyset(&pipeSignal);
    sigaddset(&pipeSignal, SIGPIPE);
    pthread_sigmask(SIG_BLOCK, &pipeSignal, &previous);
    bool written = true;
    for (std::size_t done = 0; done < bytes.size();) {
        const ssize_t n = write(input_, bytes.data() + done, bytes.size() - done);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            written = false;
            break;
        }
        done += static_cast<std::size_t>(n);
    }
    // The failed write left SIGPIPE pending for this thread. It is taken here, without waiting,
    // because restoring the mask would otherwise deliver it.
    if (!written && errno == EPIPE) {
        const timespec none {};
        sigtimedwait(&pipeSignal, nullptr, &none);
    }
    pthread_sigmask(SIG_SETMASK, &previous, nullptr);
    return written;
}

// Returns -2 when the child was not collected, because the deadline passed or waitpid failed; -1
// stands for an end by a signal.
int PeerProgram::Reap(int timeoutMs)
{
    if (pid_ <= 0)
        return exitCode_;
    const auto deadline = Clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        int status = 0;
        const pid_t done = waitpid(pid_, &status, WNOHANG);
        if (done == pid_) {
            pid_ = -1;
            exitCode_ = WIFEXITED(status) ? WEXITSTATUS(status) : -1;
            return exitCode_;
        }
        if (done < 0 || Clock::now() >= deadline)
            return -2;
        // Keep the pipe drained, so that a program writing its last lines does not block.
        if (!ReadMore(10))
            std::this_thread::sleep_for(std::chrono::milliseconds(5));
    }
}

void PeerProgram::Signal(int signal)
{
    // The check matters: kill with -1 would signal every process that the test has permission to
    // reach.
    if (pid_ > 0)
        kill(pid_, signal);
}

void PeerProgram::Kill()
{
    if (pid_ <= 0)
        return;
    kill(pid_, SIGKILL);
    Reap(5000);
    // Set even when Reap found an exit code or ran out of time: after Kill the program counts as
    // killed.
    pid_ = -1;
    exitCode_ = -1;
}

int PeerProgram::Stop(int timeoutMs)
{
    if (pid_ <= 0)
        return exitCode_;
    kill(pid_, SIGTERM);
    const int code = Reap(timeoutMs);
    if (code != -2)
        return code;
    Kill();
    return -1;
}

// After the deadline the program is left running; -1 also stands for an end by a signal.
int PeerProgram::WaitForExit(int timeoutMs)
{
    const int code = Reap(timeoutMs);
    return code == -2 ? -1 : code;
}

}
