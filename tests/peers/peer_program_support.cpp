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
    if (sink_) {
        sink_(text);
        return;
    }
    if (timeStamps_)
        std::cout << '[' << time << "] ";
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
        case '\\': out += "\\\\"; break;
        default:
            if (c >= 0x20 && c < 0x7F) {
                out += static_cast<char>(c);
            } else {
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
    while (std::getline(in, line)) {
        const std::vector<std::string> words = Words(line);
        if (!words.empty() && words[0][0] != '#')
            lines.push_back(line);
    }
    return true;
}

bool CommonOptions::Parse(int argc, char** argv, const Other& other, std::string& error)
{
    for (int i = 1; i < argc; ++i) {
        const std::string argument = argv[i];
        const char* next = i + 1 < argc ? argv[i + 1] : nullptr;
        if (argument == "--help" || argument == "-h") {
            help = true;
            return true;
        }
        if (argument == "--time") {
            output.SetTimeStamps(true);
        } else if (argument == "-e" && next) {
            script.push_back(next);
            ++i;
        } else if (argument == "--script" && next) {
            if (!ReadScript(next, script, error))
                return false;
            ++i;
        } else {
            const int taken = other(argument, next);
            if (taken <= 0) {
                error = "bad argument " + argument;
                return false;
            }
            i += taken - 1;
        }
    }
    return true;
}

int StopDescriptor()
{
    if (stopPipe[0] < 0) {
        if (pipe2(stopPipe, O_CLOEXEC | O_NONBLOCK) != 0)
            return -1;
        struct sigaction action {};
        action.sa_handler = OnStopSignal;
        sigemptyset(&action.sa_mask);
        sigaction(SIGTERM, &action, nullptr);
        sigaction(SIGINT, &action, nullptr);
        signal(SIGPIPE, SIG_IGN);
    }
    return stopPipe[0];
}

}
