#ifndef PEER_PROGRAM_SUPPORT_H
#define PEER_PROGRAM_SUPPORT_H

// What the fake peers' programs share: their output of one readable line per event, their
// script lines, and their stop on SIGTERM or SIGINT. Nothing of the framework is used.

#include <cstdint>
#include <functional>
#include <string>
#include <utility>
#include <vector>

namespace peerprogram {

// Milliseconds of the system's monotonic clock: the same clock in every process, so that the
// lines of several peers can be put in order.
int64_t MonotonicMs();

// Writes each line to standard output at once, optionally behind "[MS] " (MonotonicMs), or
// hands it to a sink (a peer served in a test's own thread, whose lines the test stamps).
class Output {
public:
    using Sink = std::function<void(const std::string& text)>;

    explicit Output(bool timeStamps = false) : timeStamps_(timeStamps) {}
    explicit Output(Sink sink) : timeStamps_(false), sink_(std::move(sink)) {}
    void SetTimeStamps(bool on) { timeStamps_ = on; }
    void Line(const std::string& text) const;
    // With the time taken before the event: a message is stamped before it is sent, so that a
    // reader measuring from it never sees a wait shorter than it was.
    void Line(const std::string& text, int64_t time) const;

private:
    bool timeStamps_;
    Sink sink_;
};

// Bytes as lower-case hex digits, two per byte.
std::string Hex(const std::string& bytes);
// Hex digits (of either case, an even count) as bytes; false for anything else.
bool FromHex(const std::string& hex, std::string& bytes);
// A text on one line: CR, LF, tab and backslash escaped as \r, \n, \t, \\ and every other byte
// outside printable ASCII as \xNN.
std::string Printable(const std::string& text);

// The words of a line, split at blanks.
std::vector<std::string> Words(const std::string& line);
// A whole decimal integer (a sign allowed) within [low, high].
bool ParseInteger(const std::string& word, int64_t low, int64_t high, int64_t& value);

// The lines of a script file, without blank lines and lines starting with '#'.
bool ReadScript(const std::string& path, std::vector<std::string>& lines, std::string& error);

// The options every program takes: --time (stamped lines), --script FILE and -e LINE (script
// lines, in the order given).
struct CommonOptions {
    Output output;
    std::vector<std::string> script;
    // "--help" or "-h" was given: the program prints its usage and ends with 0.
    bool help = false;

    // Reads every argument: these itself, the program's own through `other`, which gets an
    // argument and the one after it (null at the end) and answers how many of the two it took
    // (1 or 2), or 0 for an argument it does not know. false with the reason otherwise.
    using Other = std::function<int(const std::string& argument, const char* next)>;
    bool Parse(int argc, char** argv, const Other& other, std::string& error);
};

// A descriptor that becomes readable once SIGTERM or SIGINT has arrived (installed once).
int StopDescriptor();

}

#endif
