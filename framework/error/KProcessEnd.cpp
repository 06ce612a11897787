/*
 * Turns the calling thread's error tree into one readable line and writes a program's closing
 * message to standard error. Each entry is split into its text and its trailing values, the
 * placeholders are filled, and the result is squeezed onto one line behind the entry's code. The
 * tree is only read here, so the texts can be asked for repeatedly.
 */
#include "error/KProcessEnd.h"

#include "error/KErrorHandler.h"

#include <cstdio>
#include <iostream>
#include <sstream>

namespace {

// One entry's text ($name="value" assignments in parentheses at its end) as one readable line.
std::string ReadableCause(const std::string& entry)
{
    std::string text = entry;
    std::string values;
    // The last "($" is taken, so an earlier one stays part of the text. An entry 'No ${f}
    // ($f="a")' splits into 'No ${f} ' and '$f="a"', without the parentheses.
    const std::size_t open = entry.rfind("($");
    if (open != std::string::npos && entry.back() == ')') {
        text = entry.substr(0, open);
        values = entry.substr(open + 1, entry.size() - open - 2);
    }
    std::string line = KErrorHandler::ReplaceVariables(text, values);
    for (std::size_t at = values.find('$'); at != std::string::npos;) {
        const std::size_t equals = values.find("=\"", at);
        const std::size_t close = equals == std::string::npos ? equals : values.find('"', equals + 2);
        if (close == std::string::npos)
            break;
        const std::string name = values.substr(at + 1, equals - at - 1);
        // The test looks at text, because in line the placeholders have already been replaced.
        if (text.find("${" + name + "}") == std::string::npos)
            line += " (" + name + ": " + values.substr(equals + 2, close - equals - 2) + ")";
        // Going on behind the closing quote keeps a '$' inside a value from being read as the next
        // name.
        at = values.find('$', close + 1);
    }
    return KProcessEnd::OneLine(line);
}

// The entry at the index as one readable line, its code first.
std::string EntryText(int index)
{
    const KErrorHandler* errors = KErrorHandler::GetInstance();
    return std::to_string(errors->GetErrorCodeAt(index)) + " " + ReadableCause(errors->GetErrorTextAt(index));
}

}

std::string KProcessEnd::OneLine(const std::string& text)
{
    std::string line;
    std::istringstream words(text);
    for (std::string word; words >> word;)
        line += (line.empty() ? "" : " ") + word;
    return line;
}

std::string KProcessEnd::Quoted(const std::string& text)
{
    std::string quoted = "\"";
    for (const char c : text) {
        const auto byte = static_cast<unsigned char>(c);
        if (byte >= 0x20 && byte < 0x7F && byte != '\\') {
            quoted += c;
        } else {
            // Room for the backslash, the x, two digits and the terminator. The unsigned byte
            // keeps the number to two digits: a line feed becomes \x0A.
            char escaped[5];
            std::snprintf(escaped, sizeof escaped, "\\x%02X", byte);
            quoted += escaped;
        }
    }
    return quoted + "\"";
}

std::string KProcessEnd::ErrorTreeText()
{
    std::string text;
    for (int i = 0; i <= KErrorHandler::GetInstance()->GetLastIndex(); ++i)
        text += (text.empty() ? "" : "; ") + EntryText(i);
    return text;
}

std::string KProcessEnd::RootErrorText()
{
    return KErrorHandler::GetInstance()->GetLastIndex() < 0 ? std::string() : EntryText(0);
}

void KProcessEnd::Write(const std::string& program, int status, const std::string& why)
{
    // Flushing first keeps earlier output ahead of the message when both streams reach the same
    // terminal.
    std::cout << std::flush;
    std::cerr << program << ": ends with " << status << ": " << why << std::endl;
}

void KProcessEnd::WriteWithErrors(const std::string& program, int status, const std::string& why)
{
    const std::string errors = ErrorTreeText();
    Write(program, status, errors.empty() ? why : why + ": " + errors);
}
