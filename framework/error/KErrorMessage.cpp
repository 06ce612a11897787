#include "error/KErrorHandler.h"

#include "error/KErrorMap.h"
#include "util/KFileReplacement.h"
#include "util/KFileSystem.h"

#include <algorithm>
#include <cstring>
#include <fstream>
#include <limits>

namespace {

// A table text is read up to this many characters; a longer line ends the reading.
const std::streamsize kMaxRowText = 4095;

// The table file writes a line break inside a text as this byte.
const char kLineBreakByte = '\xA7';

// The $name="value" assignments of a text, the first one of each name winning.
std::map<std::string, std::string> Assignments(const std::string& source)
{
    std::map<std::string, std::string> values;
    for (std::size_t dollar = source.find('$'); dollar != std::string::npos; dollar = source.find('$', dollar + 1)) {
        if (dollar + 1 < source.size() && source[dollar + 1] == '{')
            continue;
        const std::size_t equals = source.find('=', dollar + 1);
        if (equals == std::string::npos || equals == dollar + 1)
            continue;
        const std::size_t open = equals + 1;
        if (open + 1 >= source.size() || source[open] != '"')
            continue;
        const std::size_t close = source.find('"', open + 1);
        if (close == std::string::npos)
            continue;
        values.emplace(source.substr(dollar + 1, equals - dollar - 1), source.substr(open + 1, close - open - 1));
    }
    return values;
}

}

std::string KErrorHandler::ReplaceVariables(const std::string& message, const std::string& source)
{
    const std::map<std::string, std::string> values = Assignments(source);

    std::size_t dollar = message.find('$');
    std::string result = message.substr(0, dollar);
    while (dollar != std::string::npos) {
        std::size_t next = dollar + 2;
        if (dollar + 1 == message.size())
            return result;
        if (message[dollar + 1] == '{') {
            const std::size_t close = message.find('}', dollar + 2);
            if (close == std::string::npos)
                return result + message.substr(dollar);
            const auto value = values.find(message.substr(dollar + 2, close - dollar - 2));
            if (close > dollar + 2 && value != values.end())
                result += value->second;
            else
                result += message.substr(dollar, close - dollar + 1);
            next = close + 1;
        } else {
            // "$$" writes one dollar sign; any other character behind it is dropped.
            result += '$';
        }
        dollar = message.find('$', next);
        result += message.substr(next, dollar == std::string::npos ? std::string::npos : dollar - next);
    }
    return result;
}

std::string KErrorHandler::GetErrorMessage(int lineLength)
{
    if (!tableRead_)
        ReadErrorMapFile();

    // A row applies when the tree holds its number; its text is filled from the text of the
    // entry that holds it first, and then from the root's.
    int index = 0;
    auto applies = [this, &index](const MessageRow& row) { return FindError(row.first, index) == 1; };
    auto filled = [this](const std::string& text, int entry) {
        return ReplaceVariables(ReplaceVariables(text, GetErrorTextAt(entry)), GetRootErrorText());
    };

    std::string message;
    bool found = false;
    const int root = GetRootErrorCode();
    const auto rows = messageTable_.equal_range(root);
    const std::string* defaultText = nullptr;
    for (auto it = rows.first; it != rows.second && !found; ++it) {
        if (it->second.first == 0) {
            defaultText = &it->second.second;
        } else if (applies(it->second)) {
            message = filled(it->second.second, index);
            found = true;
        }
    }
    if (!found && defaultText != nullptr) {
        message = ReplaceVariables(*defaultText, GetRootErrorText());
        found = true;
    }
    if (!found) {
        const auto anyRoot = messageTable_.equal_range(0);
        for (auto it = anyRoot.first; it != anyRoot.second && !found; ++it) {
            if (applies(it->second)) {
                message = filled(it->second.second, index);
                found = true;
            }
        }
    }

    std::string result = found ? message + "\n" : std::string();
    return result + "Error Codes: " + GetErrorCodeList(lineLength);
}

bool KErrorHandler::ReadErrorMapFile(const std::string& path)
{
    messageTable_.clear();
    tableRead_ = true;

    KFileSystem::Status status;
    if (KFileSystem::GetStatus(path, status) && status.isDirectory)
        return false;
    std::ifstream in(path);
    if (!in)
        return false;

    // Line by line: code ";" number ";" text to the end of the line. A line that does not
    // start with a number, or a text too long for a row, ends the reading.
    char text[kMaxRowText + 1];
    while (in.good()) {
        int code = 0;
        int number = 0;
        text[0] = '\0';
        in >> code;
        in.ignore(std::numeric_limits<std::streamsize>::max(), ';');
        in >> number;
        in.ignore(std::numeric_limits<std::streamsize>::max(), ';');
        in.getline(text, sizeof text);
        std::string row(text);
        if (!row.empty() && row.back() == '\r')
            row.pop_back();
        std::replace(row.begin(), row.end(), kLineBreakByte, '\n');
        if (!row.empty())
            messageTable_.emplace(code, MessageRow(number, row));
    }
    return true;
}

bool KErrorHandler::WriteErrorMapFile() const
{
    std::string table;
    for (const auto& row : messageTable_) {
        std::string text = row.second.second;
        std::replace(text.begin(), text.end(), '\n', kLineBreakByte);
        table += std::to_string(row.first) + ';' + std::to_string(row.second.first) + ';' + text + '\n';
    }
    // A table its user made read-only is left alone, as a settings file is.
    std::string reason;
    return KFileReplacement::Replace("ErrorMap.csv", table, reason, KFileReplacement::Keeps::kUnwritableFile);
}

void KErrorHandler::FillDefaultMessageTable()
{
    messageTable_.clear();
    KErrorMap* map = KErrorMap::GetInstance();
    for (int code = map->GetFirstRootEntry(); code != 4; code = map->GetNextRootEntry())
        messageTable_.emplace(code, MessageRow(0, map->GetText(code)));
}
