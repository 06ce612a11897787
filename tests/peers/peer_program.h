#ifndef PEER_PROGRAM_H
#define PEER_PROGRAM_H

// A fake peer's program as a child process of a test: its lines read back as they come, lines
// written to its standard input, and its end. The child dies with the test.

#include <sys/types.h>

#include <cstdint>
#include <string>
#include <vector>

namespace framepeer {

class PeerProgram {
public:
    // One output line; time is the "[MS] " stamp of a program started with --time, else -1.
    struct Line {
        int64_t time = -1;
        std::string text;
    };

    PeerProgram(const std::string& program, const std::vector<std::string>& arguments);
    // The same, run in the directory.
    PeerProgram(const std::string& program, const std::vector<std::string>& arguments, const std::string& directory);
    // Stops the program when it still runs.
    ~PeerProgram();
    PeerProgram(const PeerProgram&) = delete;
    PeerProgram& operator=(const PeerProgram&) = delete;

    // Looks through the lines after the last one found for one that starts with the prefix;
    // false when none comes before the deadline.
    bool WaitForLine(const std::string& prefix, Line& line, int timeoutMs = 10000);
    bool WaitForLine(const std::string& prefix, int timeoutMs = 10000);

    // Every line so far (what is pending is read first, until nothing has come for the given
    // time), and those that start with the prefix.
    const std::vector<Line>& Lines(int settleMs = 0);
    std::vector<Line> LinesStartingWith(const std::string& prefix, int settleMs = 0);

    // A line to the program's standard input; false when it could not be written whole (a
    // program that has ended costs the test no SIGPIPE).
    bool Send(const std::string& line);

    // SIGKILL at once, and wait for it.
    void Kill();

    // Sends the signal, waiting for nothing.
    void Signal(int signal);

    // SIGTERM; the exit code, or -1 when it had to be killed or was not running.
    int Stop(int timeoutMs = 5000);

    // Waits for the program to end by itself; its exit code, or -1 after the deadline.
    int WaitForExit(int timeoutMs = 5000);

private:
    bool ReadMore(int timeoutMs);
    int Reap(int timeoutMs);

    pid_t pid_ = -1;
    int input_ = -1;
    int output_ = -1;
    std::string partial_;
    std::vector<Line> lines_;
    std::size_t cursor_ = 0;
    int exitCode_ = -1;
};

}

#endif
