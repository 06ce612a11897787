// The text archive's statement lookup, its scalar, text and FltMatrix readers and the value
// conversions they share with the array and matrix readers.
#include "launcher/archive/KArchiveM.h"

#include "error/KErrorReport.h"
#include "geometry/FltMatrix.h"
#include "geometry/MatrixText.h"
#include "launcher/archive/KArchiveMErrors.h"
#include "launcher/archive/KArchiveMTokens.h"

#include <cctype>
#include <cstdint>
#include <cstdlib>
#include <istream>
#include <limits>
#include <sstream>
#include <type_traits>

using namespace KArchiveMError;

namespace {

const int kCtrlZ = 26;

bool IsBlankCharacter(int c)
{
    return c == kCtrlZ || (c != std::char_traits<char>::eof() && std::isspace(static_cast<unsigned char>(c)));
}

// Whether the name just matched ends there. A longer name that begins with it (ab in abc)
// goes on with another character; the name of a statement is followed by a blank, its "=",
// a comment or the end of the input.
bool EndsName(int next)
{
    return next == std::char_traits<char>::eof() || IsBlankCharacter(next) || next == '=' || next == '/';
}

// A 32-bit strtoul: too large a magnitude gives the largest value, whatever the sign; a
// minus sign negates modulo 2^32. No digits give 0.
uint32_t ToUnsigned32(const char* text)
{
    while (std::isspace(static_cast<unsigned char>(*text)))
        ++text;
    const bool negative = *text == '-';
    if (*text == '-' || *text == '+')
        ++text;
    if (!std::isdigit(static_cast<unsigned char>(*text)))
        return 0;
    const unsigned long long magnitude = std::strtoull(text, nullptr, 10);
    if (magnitude > UINT32_MAX)
        return UINT32_MAX;
    const uint32_t low = static_cast<uint32_t>(magnitude);
    return negative ? 0u - low : low;
}

int32_t ToSigned32(const char* text)
{
    const long long value = std::strtoll(text, nullptr, 10);
    return value > INT32_MAX ? INT32_MAX : value < INT32_MIN ? INT32_MIN : static_cast<int32_t>(value);
}

}

// What a formatted scan ("%d", or "%u" for an unsigned type) makes of the text: the number
// it starts with (after blanks), of which the variable keeps the low bits.
template <class T>
int KArchiveM::GetInteger(const std::string& text, T& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    // char is scanned as "%d" also where the platform's char has no sign.
    const unsigned long long number = std::is_signed<T>::value || std::is_same<T, char>::value
        ? static_cast<unsigned long long>(std::strtoll(start, &end, 10))
        : std::strtoull(start, &end, 10);
    if (end == start)
        return K_ROOT_ERROR(kGetValueSyntaxError);
    value = static_cast<T>(number);
    return 0;
}

bool KArchiveM::IsBlank(const char* text)
{
    if (text == nullptr)
        return false;
    for (; *text != '\0'; ++text) {
        if (!IsBlankCharacter(static_cast<unsigned char>(*text)))
            return false;
    }
    return true;
}

int KArchiveM::GetValueString(const std::string& name, std::string& value, int& kind)
{
    if (input_ == nullptr)
        return K_ROOT_ERROR(kReadObjectNoInputStream);
    std::istream& in = *input_;
    // Whatever an earlier read left (the end of the input included) must not hide the
    // statements: the search always starts from a clean stream at the top.
    in.clear();
    in.seekg(0);

    const KTextToken token(name.c_str(), 1);
    bool found = false;
    while (in.good()) {
        MatrixTextExpectToken(in, token);
        if (!in.fail() && (name.empty() || EndsName(in.peek()))) {
            found = true;
            break;
        }
        // The match went back to where the line's text begins: only that line is passed.
        in.clear();
        in.ignore(std::numeric_limits<std::streamsize>::max(), '\n');
    }
    if (!found) {
        in.clear();
        return K_ROOT_ERROR(kGetValueStringObjectNotFound);
    }

    MatrixTextSkipToToken(in, KTextSearchToken('='));
    if (in.fail()) {
        in.clear();
        return K_ROOT_ERROR(kGetValueStringSyntaxError);
    }
    if (ReadValueString(value, kind) != 0)
        return K_CASCADE_ERROR(kGetValueString);
    return 0;
}

int KArchiveM::ReadValueString(std::string& value, int& kind)
{
    std::istream& in = *input_;
    MatrixTextSkipBlanks(in);
    value.clear();
    if (in.good() && in.peek() == '[') {
        in.get();
        value = "[";
        std::string line;
        for (;;) {
            std::getline(in, line);
            if (in.eof())
                return K_ROOT_ERROR(kReadValueStringEndOfFile);
            const std::size_t close = line.find(']');
            if (close == std::string::npos) {
                value += line;
                value += ' ';
                continue;
            }
            value.append(line, 0, close + 1);
            std::size_t quotes = 0;
            while (close + 1 + quotes < line.size() && line[close + 1 + quotes] == '\'')
                ++quotes;
            if (quotes % 2 == 1)
                value += '\'';
            break;
        }
        kind = kBracketed;
        return 0;
    }
    if (in.good())
        std::getline(in, value);
    kind = value.find('\'') == std::string::npos ? kPlain : kQuoted;
    return 0;
}

int KArchiveM::FindValue(const std::string& name, std::string& value, int& kind, int lookupFailedCode)
{
    if (input_ == nullptr)
        return K_ROOT_ERROR(kReadObjectNoInputStream);
    if (GetValueString(name, value, kind) != 0)
        return K_CASCADE_ERROR(lookupFailedCode);
    return 0;
}

int KArchiveM::FindValueOfKind(const std::string& name, std::string& value, int kind, int lookupFailedCode,
                               int mismatchCode)
{
    int found = kPlain;
    if (const int result = FindValue(name, value, found, lookupFailedCode))
        return result;
    if (found != kind)
        return K_ROOT_ERROR(mismatchCode);
    return 0;
}

int KArchiveM::GetValue(const std::string& text, char& value)
{
    return GetInteger(text, value);
}

int KArchiveM::GetValue(const std::string& text, unsigned char& value)
{
    return GetInteger(text, value);
}

int KArchiveM::GetValue(const std::string& text, short& value)
{
    return GetInteger(text, value);
}

int KArchiveM::GetValue(const std::string& text, unsigned short& value)
{
    return GetInteger(text, value);
}

int KArchiveM::GetValue(const std::string& text, int& value)
{
    return GetInteger(text, value);
}

int KArchiveM::GetValue(const std::string& text, unsigned int& value)
{
    return GetInteger(text, value);
}

int KArchiveM::GetValue(const std::string& text, long& value)
{
    value = ToSigned32(text.c_str());
    return 0;
}

int KArchiveM::GetValue(const std::string& text, unsigned long& value)
{
    value = ToUnsigned32(text.c_str());
    return 0;
}

int KArchiveM::GetValue(const std::string& text, float& value)
{
    const char* start = text.c_str();
    char* end = nullptr;
    const float number = std::strtof(start, &end);
    if (end == start)
        return K_ROOT_ERROR(kGetValueSyntaxError);
    value = number;
    return 0;
}

int KArchiveM::GetValue(const std::string& text, double& value)
{
    value = std::strtod(text.c_str(), nullptr);
    return 0;
}

int KArchiveM::GetValue(const std::string& text, FltMatrix& matrix)
{
    const KArchiveMTokens elements(text, KArchiveMTokens::kElementDelimiters);
    const int count = elements.Count();
    if (count == 0) {
        matrix.Resize(0, 0);
        return 0;
    }
    const int rows = KArchiveMTokens(text, KArchiveMTokens::kRowDelimiters).Count();
    if (rows == 0 || count % rows != 0)
        return K_ROOT_ERROR(kGetValueNoMatrix);
    const int columns = count / rows;
    matrix.Resize(rows, columns);
    int k = 0;
    elements.ForEach([&](const std::string& token) {
        matrix(k / columns, k % columns) = std::strtod(token.c_str(), nullptr);
        ++k;
        return true;
    });
    if (KArchiveMTokens::IsTransposed(text))
        matrix.Transpose();
    return 0;
}

template <class T>
int KArchiveM::ReadScalar(const std::string& name, T* value)
{
    std::string text;
    if (const int result = FindValueOfKind(name, text, kPlain, kReadObject, kReadObjectTypeMismatch))
        return result;
    T converted{};
    if (GetValue(text, converted) != 0)
        return K_CASCADE_ERROR(kReadObjectSyntaxError);
    *value = converted;
    return 0;
}

int KArchiveM::ReadObject(std::string settingName, char* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, short* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, int* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, long* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, float* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, double* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, unsigned char* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, unsigned short* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, unsigned int* value)
{
    return ReadScalar(settingName, value);
}

int KArchiveM::ReadObject(std::string settingName, unsigned long* value)
{
    return ReadScalar(settingName, value);
}

// The characters from the first quote to the next one, or to the end of the value: a text
// has no escapes and no line ends.
int KArchiveM::ReadObject(std::string settingName, std::string* value)
{
    std::string text;
    if (const int result = FindValueOfKind(settingName, text, kQuoted, kReadObject, kReadObjectTypeMismatch))
        return result;
    std::istringstream in(text);
    MatrixTextSkipToToken(in, KTextSearchToken('\''));
    // A quote that stands only in a comment opens no text.
    if (in.fail())
        return K_ROOT_ERROR(kReadObjectTypeMismatch);
    std::string quoted;
    std::getline(in, quoted, '\'');
    *value = quoted;
    return 0;
}

int KArchiveM::ReadObject(std::string settingName, FltMatrix* matrix)
{
    std::string text;
    int kind = kPlain;
    if (const int result = FindValue(settingName, text, kind, kReadObject))
        return result;
    if (kind == kQuoted)
        return K_ROOT_ERROR(kReadObjectTypeMismatch);
    if (kind == kPlain) {
        double number = 0.0;
        GetValue(text, number);
        matrix->Resize(1, 1);
        (*matrix)(0, 0) = number;
        return 0;
    }
    if (GetValue(text, *matrix) != 0)
        return K_CASCADE_ERROR(kReadObjectSyntaxError);
    return 0;
}

int KArchiveM::ReadObject(std::string, KAnyObject*&)
{
    return NotImplemented();
}

int KArchiveM::ReadObject(std::string, KAnyObject&)
{
    return NotImplemented();
}

int KArchiveM::ReadObject(std::string, KAnyObject**)
{
    return NotImplemented();
}

int KArchiveM::ReadObject(std::string, KAnyObject**, int)
{
    return 0;
}

int KArchiveM::ReadObject(std::string, KAnyObject*, int, int)
{
    return 0;
}
