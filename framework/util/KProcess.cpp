/*
 * Cuts a command line into words at blanks; quotes have no special meaning, and words beyond the
 * limit are dropped.
 */
#include "util/KProcess.h"

namespace {

const std::size_t kMaxWords = 14;

}

std::vector<std::string> KSplitCommandLine(const std::string& commandLine)
{
    std::vector<std::string> words;
    std::size_t pos = 0;
    while (words.size() < kMaxWords) {
        pos = commandLine.find_first_not_of(' ', pos);
        if (pos == std::string::npos)
            break;
        const std::size_t end = commandLine.find(' ', pos);
        words.push_back(commandLine.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        // After the last word this is npos, and the next search ends the loop.
        pos = end;
    }
    return words;
}
