/*
 * Gives a command-line program its output lines, its options and a way to be stopped, with the
 * text conversions these need. CommonOptions::Parse walks the arguments with an OptionLine, takes
 * the options it knows, offers the others to the caller's function and hands back the first error.
 * Output prints each line or passes it to a sink. StopDescriptor turns SIGTERM and SIGINT into a
 * readable descriptor, through a pipe that the signal handler writes to.
 */
#include "peers/peer_program_support.h"

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <ctime>
#include <fcntl.h>
#include <fstream>
#include <iostream>
#include <sstream>
#include <unistd.h>

namespace peerprogram {

namespace {

int stopPipe[2] = {-1, -1};

// Does nothing but write, which a signal handler may call, and restores errno for the code it
// interrupted. The pipe does not block, so a full one cannot hang the handler; it is readable by
// then anyway.
void OnStopSignal(int)
{
    const int saved = errno;
    const char byte = 0;
    const ssize_t written = write(stopPipe[1], &byte, 1);
    static_cast<void>(written);
    errno = saved;
}

}

int64_t MonotonicMs()
{
    timespec now {};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

void Output::Line(const std::string& text) const
{
    Line(text, MonotonicMs());
}

void Output::Line(const std::string& text, int64_t time) const
{
    // A sink gets the bare text, without the time stamp, and nothing is printed.
    if (sink_) {
        sink_(text);
        return;
    }
    if (timeStamps_)
        std::cout << '[' << time << "] ";
    // endl flushes, so that a reader at the other end of a pipe gets the line at once.
    std::cout << text << std::endl;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

// On failure bytes keeps its old value. "4f" gives 4 and 15, joined to the one byte 0x4F; an empty
// string gives no bytes and succeeds.
bool FromHex(const std::string& hex, std::string& bytes)
{
    auto value = [](char c) {
        if (c >= '0' && c <= '9')
            return c - '0';
        if (c >= 'a' && c <= 'f')
            return c - 'a' + 10;
        if (c >= 'A' && c <= 'F')
            return c - 'A' + 10;
        return -1;
    };
    if (hex.size() % 2 != 0)
        return false;
    std::string result;
    for (std::size_t i = 0; i < hex.size(); i += 2) {
        const int high = value(hex[i]);
        const int low = value(hex[i + 1]);
        if (high < 0 || low < 0)
            return false;
        result += static_cast<char>(high << 4 | low);
    }
    bytes = result;
    return true;
}

std::string Printable(const std::string& text)
{
    std::string out;
    for (unsigned char c : text) {
        switch (c) {
        case '\r': out += "\\r"; break;
        case '\n': out += "\\n"; break;
        case '\t': out += "\\t"; break;
        // The backslash is doubled so that an escape in the result cannot be mistaken for text
        // that came that way.
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
                // Room for the backslash, the x, two digits and the closing zero.
                char escaped[5];
                std::snprintf(escaped, sizeof escaped, "\\x%02x", c);
                out += escaped;
            }
        }
    }
    return out;
}

std::vector<std::string> Words(const std::string& line)
{
    std::istringstream in(line);
    std::vector<std::string> words;
    std::string word;
    while (in >> word)
        words.push_back(word);
    return words;
}

bool ParseInteger(const std::string& word, int64_t low, int64_t high, int64_t& value)
{
    if (word.empty() || word.size() > 20)
        return false;
    std::size_t i = word[0] == '-' || word[0] == '+' ? 1 : 0;
    if (i == word.size())
        return false;
    int64_t result = 0;
    for (; i < word.size(); ++i) {
        // The limit is tested before the digit is added, so that result * 10 + 9 still fits into
        // 64 bits and the sum never overflows.
        if (word[i] < '0' || word[i] > '9' || result > (INT64_MAX - 9) / 10)
            return false;
        result = result * 10 + (word[i] - '0');
    }
    if (word[0] == '-')
        result = -result;
    if (result < low || result > high)
        return false;
    value = result;
    return true;
}

bool ReadScript(const std::string& path, std::vector<std::string>& lines, std::string& error)
{
    std::ifstream in(path);
    if (!in) {
        error = "cannot read the script " + path;
        return false;
    }
    std::string line;
    // Lines are added to those already there, so repeated --script and -e options keep their order
    // on the command line. Blank lines and those whose first word starts with # are dropped.
    while (std::getline(in, line)) {
        const std::vector<std::string> words = Words(line);
        if (!words.empty() && words[0][0] != '#')
            lines.push_back(line);
    }
    return true;
}

OptionLine::OptionLine(std::vector<std::string> arguments) : arguments_(std::move(arguments))
{
}

OptionLine::OptionLine(int argc, char** argv) : OptionLine(std::vector<std::string>(argv + 1, argv + argc))
{
}

bool OptionLine::Next()
{
    // An error ends the walk just as the last argument does, so the caller's loop needs no check
    // of its own.
    if (Failed() || next_ >= arguments_.size())
        return false;
    option_ = arguments_[next_++];
    return true;
}

// False means either another option or a missing value; the second also records an error. The next
// argument is taken as the value even if it looks like an option.
bool OptionLine::Takes(const char* name, std::string& value)
{
    if (option_ != name)
        return false;
    if (next_ >= arguments_.size()) {
        Fail("option " + option_ + " needs a value");
        return false;
    }
    value = arguments_[next_++];
    return true;
}

bool OptionLine::TakesInteger(const char* name, int64_t low, int64_t high, int64_t& value)
{
    std::string text;
    if (!Takes(name, text))
        return false;
    // A bad number still returns true, because the option was recognised; the recorded error ends
    // the walk at the next call of Next.
    if (!ParseInteger(text, low, high, value))
        Fail("option " + option_ + " takes a whole number from " + std::to_string(low) + " to " + std::to_string(high)
             + ": " + text);
    return true;
}

void OptionLine::Unknown()
{
    Fail("unknown option " + option_);
}

void OptionLine::Fail(const std::string& error)
{
    // The first error wins. A final "-e" without its value fails in Takes and can fall through to
    // Unknown, whose message must not replace the better one.
    if (error_.empty())
        error_ = error;
}

bool CommonOptions::Parse(int argc, char** argv, const Other& other, std::string& error)
{
    OptionLine line(argc, argv);
    while (line.Next()) {
        std::string value;
        if (line.Is("--help") || line.Is("-h")) {
            // Help ends the parsing with success, and the arguments after it are not looked at.
            help = true;
            return true;
        }
        if (line.Is("--time")) {
            output.SetTimeStamps(true);
        } else if (line.Takes("-e", value)) {
            script.push_back(value);
        } else if (line.Takes("--script", value)) {
            if (!ReadScript(value, script, error))
                return false;
        } else if (!other(line)) {
            line.Unknown();
        }
    }
    error = line.Error();
    return !line.Failed();
}

int StopDescriptor()
{
    // The first call makes the pipe before it installs the handlers, which write to it; later
    // calls return the same descriptor.
    if (stopPipe[0] < 0) {
        if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        // With SIGPIPE ignored, writing to a closed pipe or connection fails with EPIPE instead of
        // ending the program.
        signal(SIGPIPE, SIG_IGN);
    }
    return stopPipe[0];
}

}
