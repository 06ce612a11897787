#ifndef PEER_PROGRAM_SUPPORT_H
#define PEER_PROGRAM_SUPPORT_H

// What the fake peers' programs share: their output of one readable line per event, their
// script lines, and their stop on SIGTERM or SIGINT. Nothing of the framework is used.

#include <cstddef>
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

// A program's command line, read option by option: the program asks whether the option is one
// of its own, with a value or without, and an option it does not take is named as unknown, one
// of its own given last without its value as needing one. Every peer's program reads its
// options so:
//
//     OptionLine line(arguments);
//     while (line.Next()) {
//         std::string value;
//         if (line.Is("--flag"))
//             ...
//         else if (line.Takes("--name", value))
//             ...
//         else
//             line.Unknown();
//     }
//     if (line.Failed()) ... line.Error()
class OptionLine {
public:
    // The arguments after the program's name.
    explicit OptionLine(std::vector<std::string> arguments);
    OptionLine(int argc, char** argv);

    // Moves to the next option: false at the end of the line and once the reading failed.
    bool Next();
    const std::string& Option() const { return option_; }

    // Whether the option is this one, which takes no value.
    bool Is(const char* name) const { return option_ == name; }
    // Whether the option is this one, with the value that follows it, which it takes; false for
    // another option, and false with the error "option NAME needs a value" when nothing follows.
    bool Takes(const char* name, std::string& value);
    // The same for an option whose value is a whole decimal integer within [low, high]; one that
    // is not fails the reading.
    bool TakesInteger(const char* name, int64_t low, int64_t high, int64_t& value);

    // The option is none the program takes: "unknown option NAME", unless the reading already
    // failed.
    void Unknown();
    // The reading fails with the error (the first one stays).
    void Fail(const std::string& error);

    bool Failed() const { return !error_.empty(); }
    const std::string& Error() const { return error_; }

private:
    std::vector<std::string> arguments_;
    std::size_t next_ = 0;
    std::string option_;
    std::string error_;
};

// The options every program takes: --time (stamped lines), --script FILE and -e LINE (script
// lines, in the order given).
struct CommonOptions {
    Output output;
    std::vector<std::string> script;
    // "--help" or "-h" was given: the program prints its usage and ends with 0.
    bool help = false;

    // Reads every argument: these itself, the program's own through `other`, which answers
    // whether the option the line stands at is one of its own (taking its value from the line).
    // false with the reason otherwise.
    using Other = std::function<bool(OptionLine& line)>;
    bool Parse(int argc, char** argv, const Other& other, std::string& error);
};

// A descriptor that becomes readable once SIGTERM or SIGINT has arrived (installed once).
int StopDescriptor();

}

#endif
