#ifndef KSIGNALLINE_H
#define KSIGNALLINE_H

#include <cstddef>
#include <string>
#include <vector>

// The signals that end a program unless it takes them, and the line on standard error that says
// which one ended it: "PROGRAM: ends with STATUS: signal N, NAME (MEANING)", with a reason
// behind it where one is given. Write makes and writes the line with only the calls a signal
// handler may make (no allocation, no stream, no formatting by the C library), so that a
// handler that must end the program at once says why too.
//
// The platform's file (KSignalLinePosix.cpp, KSignalLineWindows.cpp) knows its signals, their
// names and how to write to standard error.
class KSignalLine {
public:
    // Every signal whose default action ends the process and that a handler can take, in
    // ascending order: on Linux the real-time signals too, and SIGPIPE apart, which every
    // program of the tree but the client API's library ignores (a write to a connection its peer
    // dropped fails with an error instead).
    static std::vector<int> EndingSignals();

    // The exit status of an end by the signal.
    static int Status(int signal) { return 128 + signal; }

    // "SIGUSR1"; a real-time signal as the shell's kill -l names it ("SIGRTMIN+3", "SIGRTMAX-2");
    // "signal N" for one the platform does not name.
    static std::string Name(int signal);
    // "signal 10, SIGUSR1 (user-defined signal 1)".
    static std::string Describe(int signal);

    // Writes "PROGRAM: ends with STATUS: signal N, NAME (MEANING)" and, when a reason is given,
    // ": " and the reason, its line breaks and tabs made blanks, as one line on standard error.
    // Safe in a signal handler.
    static void Write(const char* program, int status, int signal, const char* reason = nullptr);

private:
    struct SignalText {
        int signal;
        const char* name;
        const char* meaning;
        // Whether a program takes it (EndingSignals).
        bool taken;
    };

    // The platform's: its signals that end a process by default, but for the real-time ones,
    // which run from the first to the last (false where there are none); the bytes written to
    // standard error with one call a signal handler may make.
    static const SignalText* PlatformSignals(std::size_t& count);
    static bool RealTimeSignals(int& first, int& last);
    static void WriteStandardError(const char* text, std::size_t size);

    // The platform's text of the signal; null for one it does not name.
    static const SignalText* Find(int signal);
    static bool IsRealTime(int signal);
    // "signal N, NAME (MEANING)" at the end, as far as the buffer goes; the end after it.
    static char* AppendDescription(char* end, const char* bufferEnd, int signal);
    static char* AppendName(char* end, const char* bufferEnd, int signal);
};

#endif
