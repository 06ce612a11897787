// The launcher's text archive reading statements from outside: every scalar, text, FltMatrix,
// array and matrix reader on the names the text's lines begin with (and the empty name).
//
// A scalar, text or FltMatrix read that fails leaves the variable as it was and its code in
// the error tree. What reads is written again: an integer or a text (one a statement can hold)
// reads back as it was; a float, double, FltMatrix, array or matrix writes a text that reads
// to a value writing the same text.

#include "fuzz_support.h"
#include "geometry/FltMatrix.h"
#include "launcher/archive/KArchiveM.h"

#include <cctype>
#include <cstdint>
#include <set>
#include <sstream>
#include <string>
#include <type_traits>
#include <vector>

namespace {

class Reader {
public:
    explicit Reader(const std::string& text) : in_(text) { archive_.SelectInputStream(&in_); }
    KArchiveM& operator*() { return archive_; }
    KArchiveM* operator->() { return &archive_; }

private:
    std::istringstream in_;
    KArchiveM archive_;
};

// The text of one statement "v" written by a new archive.
template <class Write>
std::string Statement(Write write)
{
    std::ostringstream out;
    KArchiveM archive;
    archive.SelectOutputStream(&out);
    fuzz::Check(write(archive) == 0, "a value read does not write");
    return out.str();
}

// The names the lines begin with, as the archive finds them, and the empty name.
std::vector<std::string> Names(const std::string& text)
{
    std::set<std::string> names = {""};
    std::istringstream lines(text);
    std::string line;
    while (names.size() < 6 && std::getline(lines, line)) {
        std::size_t at = line.find_first_not_of(" \t\x1a");
        if (at == std::string::npos || !(std::isalpha(static_cast<unsigned char>(line[at])) || line[at] == '_'))
            continue;
        std::size_t end = at;
        while (end < line.size() && (std::isalnum(static_cast<unsigned char>(line[end])) || line[end] == '_'))
            ++end;
        names.insert(line.substr(at, end - at));
    }
    return {names.begin(), names.end()};
}

bool Refused(int result)
{
    if (result == 0)
        return false;
    fuzz::Check(fuzz::LastError() == result, "a refused read leaves another error");
    return true;
}

template <class T>
void Scalar(const std::string& text, const std::string& name)
{
    Reader reader(text);
    const T sentinel = static_cast<T>(99);
    T value = sentinel;
    fuzz::ClearErrors();
    if (Refused(reader->ReadObject(name, &value))) {
        fuzz::Check(value == sentinel, "a refused scalar read changes the variable");
        return;
    }
    const std::string once = Statement([&](KArchiveM& a) { return a.WriteObject("v", value); });
    T again = sentinel;
    Reader back(once);
    fuzz::Check(back->ReadObject("v", &again) == 0, "a written scalar does not read");
    if (std::is_integral<T>::value) {
        fuzz::Check(again == value, "a written integer reads as another");
    } else {
        fuzz::Check(Statement([&](KArchiveM& a) { return a.WriteObject("v", again); }) == once,
                    "a written number writes another text when read");
    }
}

void Text(const std::string& text, const std::string& name)
{
    Reader reader(text);
    std::string value = "unchanged";
    fuzz::ClearErrors();
    if (Refused(reader->ReadObject(name, &value))) {
        fuzz::Check(value == "unchanged", "a refused text read changes the variable");
        return;
    }
    // A statement holds no quote, line end or NUL of its own.
    if (value.find_first_of(std::string("'\r\n\0", 4)) != std::string::npos)
        return;
    Reader back(Statement([&](KArchiveM& a) { return a.WriteObject("v", value); }));
    std::string again;
    fuzz::Check(back->ReadObject("v", &again) == 0 && again == value, "a written text reads as another");
}

std::string MatrixStatement(const FltMatrix& m)
{
    return Statement([&](KArchiveM& a) { return a.WriteObject("v", m); });
}

void Matrix(const std::string& text, const std::string& name)
{
    Reader reader(text);
    FltMatrix value(1, 1);
    value[0] = 42.0;
    const FltMatrix sentinel(value);
    fuzz::ClearErrors();
    if (Refused(reader->ReadObject(name, &value))) {
        fuzz::Check(value == sentinel, "a refused FltMatrix read changes the variable");
        return;
    }
    // Large matrices cost the run more than they find.
    if (value.GetNumberOfElements() > 4096)
        return;
    const std::string once = MatrixStatement(value);
    FltMatrix again;
    Reader back(once);
    fuzz::Check(back->ReadObject("v", &again) == 0, "a written FltMatrix does not read");
    fuzz::Check(MatrixStatement(again) == once, "a written FltMatrix writes another text when read");
}

// An array of the size, and a matrix of the size in rows of the columns (none when 0).
template <class T>
void Values(const std::string& text, const std::string& name, int size, int columns)
{
    Reader reader(text);
    std::vector<T> values(size > 0 ? size : 1, static_cast<T>(7));
    fuzz::ClearErrors();
    const int result = columns == 0 ? reader->ReadObject(name, values.data(), size)
                                    : reader->ReadObject(name, values.data(), columns, size);
    if (Refused(result))
        return;
    const auto write = [&](KArchiveM& a, const std::vector<T>& v) {
        return columns == 0 ? a.WriteObject("v", v.data(), size) : a.WriteObject("v", v.data(), columns, size);
    };
    const std::string once = Statement([&](KArchiveM& a) { return write(a, values); });
    std::vector<T> again(values.size(), static_cast<T>(7));
    Reader back(once);
    const int read = columns == 0 ? back->ReadObject("v", again.data(), size)
                                  : back->ReadObject("v", again.data(), columns, size);
    fuzz::Check(read == 0, "written values do not read");
    if (std::is_integral<T>::value)
        fuzz::Check(again == values, "written integers read as others");
    else
        fuzz::Check(Statement([&](KArchiveM& a) { return write(a, again); }) == once,
                    "written numbers write another text when read");
}

}

// Input: a byte giving an array size (low 4 bits) and matrix columns (upper 4 bits), then the
// text.
extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const int count = data[0] & 0x0F;
    const int columns = data[0] >> 4;
    const std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    for (const std::string& name : Names(text)) {
        Scalar<char>(text, name);
        Scalar<unsigned char>(text, name);
        Scalar<short>(text, name);
        Scalar<unsigned short>(text, name);
        Scalar<int>(text, name);
        Scalar<unsigned int>(text, name);
        Scalar<long>(text, name);
        Scalar<unsigned long>(text, name);
        Scalar<float>(text, name);
        Scalar<double>(text, name);
        Text(text, name);
        Matrix(text, name);
        Values<int>(text, name, count, 0);
        Values<double>(text, name, count, 0);
        Values<unsigned short>(text, name, count, 0);
        if (columns > 0) {
            Values<long>(text, name, count, columns);
            Values<float>(text, name, count, columns);
        }
        std::string value;
        int kind = 0;
        Reader reader(text);
        reader->GetValueString(name, value, kind);
    }
    return 0;
}
