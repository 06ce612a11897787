/*
 * Runs the fake daemon as a child process and keeps a temporary directory for its socket. Script
 * lines become arguments of the program, and the constructor blocks until the program prints that
 * it listens or the bound passes. After that a test steers it with lines through Apply and reads
 * its output back, both by way of program_, which holds the process.
 */
#include "peers/serif_daemon_process.h"

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <ftw.h>
#include <sys/stat.h>

namespace serifpeer {

namespace {

// A single script line "accept none" gives --socket PATH --stdin -e "accept none": each line stays
// one argument.
std::vector<std::string> Arguments(const std::string& socketPath, const std::vector<std::string>& scriptLines)
{
    std::vector<std::string> arguments = {"--socket", socketPath, "--stdin"};
    for (const std::string& line : scriptLines) {
        arguments.push_back("-e");
        arguments.push_back(line);
    }
    return arguments;
}

// The wait for the program to listen ends as soon as it says so or ends; the bound only keeps
// a program that hangs from holding the test, and is far beyond a start on a loaded machine
// with sanitizers.
const int kStartBoundMs = 60000;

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
    // mkdtemp writes the final name over the X's, so this must be a writable array. When it fails,
    // directory_ stays empty and the destructor removes nothing.
    char pattern[] = "/tmp/serif-test-XXXXXX";
    if (mkdtemp(pattern) != nullptr)
        directory_ = pattern;
}

SocketDirectory::~SocketDirectory()
{
    // FTW_DEPTH visits what a directory holds before the directory, as remove takes only empty
    // ones; FTW_PHYS has a link removed itself and not followed.
    if (!directory_.empty())
        nftw(directory_.c_str(), RemoveEntry, 8, FTW_DEPTH | FTW_PHYS);
}

DaemonProcess::DaemonProcess(const std::string& socketPath, const std::vector<std::string>& scriptLines)
    : program_(FakeDaemonProgram(), Arguments(socketPath, scriptLines))
{
    listening_ = program_.WaitForLine("listening ", kStartBoundMs);
}

DaemonProcess::~DaemonProcess() = default;

bool DaemonProcess::WaitForLine(const std::string& prefix, std::string& line, int timeoutMs)
{
    framepeer::PeerProgram::Line found;
    if (!program_.WaitForLine(prefix, found, timeoutMs))
        return false;
    line = found.text;
    return true;
}

bool DaemonProcess::WaitForLine(const std::string& prefix, int timeoutMs)
{
    return program_.WaitForLine(prefix, timeoutMs);
}

const std::vector<std::string>& DaemonProcess::Lines(int settleMs)
{
    const std::vector<framepeer::PeerProgram::Line>& lines = program_.Lines(settleMs);
    // Copies only the lines that texts_ lacks, which counts on program_ adding lines at the end
    // and dropping none.
    for (std::size_t k = texts_.size(); k < lines.size(); ++k)
        texts_.push_back(lines[k].text);
    return texts_;
}

std::vector<std::string> DaemonProcess::LinesStartingWith(const std::string& prefix, int settleMs)
{
    std::vector<std::string> found;
    for (const framepeer::PeerProgram::Line& line : program_.LinesStartingWith(prefix, settleMs))
        found.push_back(line.text);
    return found;
}

bool DaemonProcess::Apply(const std::string& line, int timeoutMs)
{
    // Counted before sending, so that the reply to an earlier equal line is not taken for this
    // one: with 12 lines so far, the search starts at index 12.
    const std::size_t from = program_.Lines().size();
    if (!program_.Send(line))
        return false;
    const std::string applied = "applied " + line;
    const std::string refused = "refused " + line + ":";
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (std::size_t next = from;;) {
        const std::vector<framepeer::PeerProgram::Line>& lines = program_.Lines(1);
        for (; next < lines.size(); ++next) {
            if (lines[next].text == applied)
                return true;
            if (lines[next].text.compare(0, refused.size(), refused) == 0)
                return false;
        }
        // Checked after the lines were looked through, so even a timeout of 0 finds a reply that
        // is already there.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
    }
}

void DaemonProcess::Kill()
{
    program_.Kill();
}

void DaemonProcess::Signal(int signal)
{
    program_.Signal(signal);
}

int DaemonProcess::Stop(int timeoutMs)
{
    return program_.Stop(timeoutMs);
}

int DaemonProcess::WaitForExit(int timeoutMs)
{
    return program_.WaitForExit(timeoutMs);
}

}
