// The text archive's streams and writers.
#include "launcher/archive/KArchiveM.h"

#include "error/KErrorReport.h"
#include "geometry/FltMatrix.h"
#include "launcher/archive/KArchiveMErrors.h"

#include <algorithm>
#include <cmath>
#include <cstdarg>
#include <cstdio>
#include <ostream>
#include <utility>

using namespace KArchiveMError;

namespace {

// Digits after the point until SetPrecision is called: 2.5 is written as 2.5000.
const uint16_t kDefaultDecimals = 4;

// A printf text of any length: most values fit the buffer, a huge double at many decimals
// takes a second pass into a string of its own size.
std::string Format(const char* format, ...)
{
    char buffer[200];
    va_list arguments;
    va_start(arguments, format);
    // The first vsnprintf uses up its argument list, so the second pass needs a copy made
    // beforehand.
    va_list again;
    va_copy(again, arguments);
    // The length returned is that of the whole text without its NUL, even when the buffer cut it:
    // 199 characters fit, 200 take the second pass.
    const int length = std::vsnprintf(buffer, sizeof buffer, format, arguments);
    va_end(arguments);
    std::string text;
    // A negative length means that the formatting failed; the text is then empty.
    if (length < 0) {
        text.clear();
    } else if (static_cast<std::size_t>(length) < sizeof buffer) {
        text.assign(buffer, static_cast<std::size_t>(length));
    } else {
        // One more for the NUL that vsnprintf writes; the resize after the call takes it off
        // again.
        text.resize(static_cast<std::size_t>(length) + 1);
        std::vsnprintf(&text[0], text.size(), format, again);
        text.resize(static_cast<std::size_t>(length));
    }
    va_end(again);
    return text;
}

// A text is written up to its first NUL, as a C text would be.
std::string Visible(const std::string& text)
{
    // Without a NUL, find gives npos and substr takes the whole text.
    return text.substr(0, text.find('\0'));
}

}

KArchiveM::KArchiveM()
    : KArchive(0, std::string())
{
    SetPrecision(kDefaultDecimals);
}

KArchiveM::~KArchiveM() = default;

const std::string& KArchiveM::GetArchiveType()
{
    static const std::string type("M");
    return type;
}

void KArchiveM::SelectInputStream(std::istream* stream)
{
    input_ = stream;
}

// Forgets the names written so far, so a name is unique for one selection, not for the archive's
// life. A null stream may be selected: the writers then report kWriteObjectNoOutputStream. Any
// other stream must stay alive while it is selected.
void KArchiveM::SelectOutputStream(std::ostream* stream)
{
    output_ = stream;
    writtenNames_.clear();
}

void KArchiveM::SetPrecision(uint16_t decimals)
{
    decimals_ = decimals;
}

// Takes the name for this selection and writes "name = "; an anonymous value needs neither.
// False, with the refusal reported, when the name was written before.
bool KArchiveM::BeginStatement(const std::string& name, int alreadyWrittenCode, int& result)
{
    if (name.empty())
        return true;
    // The list is shared by all kinds of value, while the code comes from the caller: an array "a"
    // after a scalar "a" is refused with kWriteArrayAlreadyWritten.
    if (std::find(writtenNames_.begin(), writtenNames_.end(), name) != writtenNames_.end()) {
        result = K_ROOT_ERROR(alreadyWrittenCode);
        return false;
    }
    // Taken before the value is written, so a name stays used until the next selection even when
    // an element after it fails.
    writtenNames_.push_back(name);
    *output_ << name << " = ";
    return true;
}

// Elements inside brackets are anonymous and get neither semicolon nor line end here; the array or
// matrix around them writes the separators.
void KArchiveM::EndStatement(const std::string& name)
{
    if (!name.empty())
        WriteLine(";");
}

void KArchiveM::WriteLine(const char* text)
{
    *output_ << text << '\n';
    // Every line is flushed, so a named statement has left the stream's buffer when its writer
    // returns.
    output_->flush();
}

// The number and text overloads for a single value end here. The name "x" with the text "5" gives
// the line "x = 5;", an empty name just "5", which is how arrays and matrices write their
// elements. The stream is checked first because BeginStatement writes to it unchecked.
int KArchiveM::WriteScalar(const std::string& name, const std::string& text)
{
    if (output_ == nullptr)
        return K_ROOT_ERROR(kWriteObjectNoOutputStream);
    int result = 0;
    if (!BeginStatement(name, kWriteObjectAlreadyWritten, result))
        return result;
    *output_ << text;
    EndStatement(name);
    return 0;
}

// The overloads for objects go straight to NotImplemented: they neither look at the stream nor
// take the name.
int KArchiveM::WriteObject(std::string, KAnyObject*)
{
    return NotImplemented();
}

int KArchiveM::WriteObject(std::string, KAnyObject&)
{
    return NotImplemented();
}

int KArchiveM::WriteObject(std::string, KAnyObject**)
{
    return NotImplemented();
}

// A char is written as a number, so 'A' gives 65. The step through signed char makes the byte 0xFF
// come out as -1 on every platform, whether plain char is signed there or not.
int KArchiveM::WriteObject(std::string settingName, char value)
{
    return WriteObject(std::move(settingName), static_cast<int>(static_cast<signed char>(value)));
}

int KArchiveM::WriteObject(std::string settingName, short value)
{
    return WriteObject(std::move(settingName), static_cast<int>(value));
}

int KArchiveM::WriteObject(std::string settingName, int value)
{
    return WriteScalar(settingName, Format("%d", value));
}

// A long is a 32-bit value in every archive; a wider one keeps its low 32 bits.
int KArchiveM::WriteObject(std::string settingName, long value)
{
    // Padded with spaces on the left to ten characters, so 42 gets eight of them; only -1000000000
    // and below are longer. Where long has 64 bits, 4294967298 is written as 2.
    return WriteScalar(settingName, Format("%10d", static_cast<int>(static_cast<int32_t>(value))));
}

int KArchiveM::WriteObject(std::string settingName, float value)
{
    // The widening is exact, so many decimals show the float's own value: 0.1f at ten decimals is
    // 0.1000000015.
    return WriteObject(std::move(settingName), static_cast<double>(value));
}

int KArchiveM::WriteObject(std::string settingName, double value)
{
    // A NaN keeps its sign on every platform: Windows' C runtime would drop it.
    if (std::isnan(value))
        return WriteScalar(settingName, std::signbit(value) ? "-nan" : "nan");
    // Fixed notation, rounded to the current decimals: at 4 of them 3.14159 becomes 3.1416 and
    // 0.00001 becomes 0.0000.
    return WriteScalar(settingName, Format("%.*f", decimals_, value));
}

int KArchiveM::WriteObject(std::string settingName, std::string value)
{
    return WriteScalar(settingName, "'" + Visible(value) + "'");
}

// Goes through unsigned int for the same reason as char goes through int: the stream gets the
// digits 200, not the byte 200.
int KArchiveM::WriteObject(std::string settingName, unsigned char value)
{
    return WriteObject(std::move(settingName), static_cast<unsigned int>(value));
}

int KArchiveM::WriteObject(std::string settingName, unsigned short value)
{
    return WriteObject(std::move(settingName), static_cast<unsigned int>(value));
}

int KArchiveM::WriteObject(std::string settingName, unsigned int value)
{
    return WriteScalar(settingName, Format("%u", value));
}

int KArchiveM::WriteObject(std::string settingName, unsigned long value)
{
    // The largest value, 4294967295, fills the ten characters exactly, so an unsigned long has the
    // same width whatever its value.
    return WriteScalar(settingName, Format("%10u", static_cast<unsigned int>(static_cast<uint32_t>(value))));
}

// The shape comes from the matrix itself, so there is no size to check as in WriteMatrix. A matrix
// without rows leaves only the brackets.
int KArchiveM::WriteObject(std::string settingName, const FltMatrix& matrix)
{
    if (output_ == nullptr)
        return K_ROOT_ERROR(kWriteObjectNoOutputStream);
    int result = 0;
    if (!BeginStatement(settingName, kWriteObjectAlreadyWritten, result))
        return result;
    WriteLine("[ ");
    for (int r = 0; r < matrix.GetNumberOfRows(); ++r) {
        for (int c = 0; c < matrix.GetNumberOfColumns(); ++c) {
            // The empty name keeps the element out of the name list and free of "name = "; its
            // type picks the overload and so the number format.
            if (WriteObject(std::string(), matrix(r, c)) != 0)
                return K_CASCADE_ERROR(kWriteArray);
            *output_ << ' ';
        }
        WriteLine(";");
    }
    *output_ << ']';
    EndStatement(settingName);
    return 0;
}

int KArchiveM::WriteObject(std::string, KAnyObject**, int)
{
    return NotImplemented();
}

int KArchiveM::WriteObject(std::string, KAnyObject*, int, int)
{
    return NotImplemented();
}

// Behind the list overloads for numbers. The values 1, 2, 3 under the name "v" give the lines "v =
// [ ", "1", "2", "3" and "]';". A size of 0 writes the brackets with nothing between them.
template <class T>
int KArchiveM::WriteArray(std::string settingName, const T* values, int size)
{
    if (output_ == nullptr)
        return K_ROOT_ERROR(kWriteObjectNoOutputStream);
    int result = 0;
    if (!BeginStatement(settingName, kWriteArrayAlreadyWritten, result))
        return result;
    WriteLine("[ ");
    for (int i = 0; i < size; ++i) {
        if (WriteObject(std::string(), values[i]) != 0)
            return K_CASCADE_ERROR(kWriteArray);
        WriteLine("");
    }
    // The values stand in one column: the quote transposes the list the rows show.
    *output_ << "]'";
    EndStatement(settingName);
    return 0;
}

// A char pointer with a size is a list of numbers, not a text: 'A' and 'B' give the rows 65 and
// 66, and a NUL does not end it.
int KArchiveM::WriteObject(std::string settingName, const char* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const short* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const int* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const long* values, int size)
{
    return WriteArray(settingName, values, size);
}

// The elements reach the double overload one by one, so the current decimals and the NaN texts
// hold in lists too.
int KArchiveM::WriteObject(std::string settingName, const float* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const double* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const unsigned char* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const unsigned short* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const unsigned int* values, int size)
{
    return WriteArray(settingName, values, size);
}

int KArchiveM::WriteObject(std::string settingName, const unsigned long* values, int size)
{
    return WriteArray(settingName, values, size);
}

// Texts take two passes, one to find the common width and one to write the rows. The closing
// bracket has no quote behind it, unlike in WriteArray, because each row already is one text.
int KArchiveM::WriteObject(std::string settingName, const std::string* values, int size)
{
    if (output_ == nullptr)
        return K_ROOT_ERROR(kWriteObjectNoOutputStream);
    std::size_t width = 0;
    for (int i = 0; i < size; ++i)
        width = std::max(width, Visible(values[i]).size());
    // True for a size of 0 and for texts that are all empty. It is tested before BeginStatement,
    // so the refusal writes nothing and leaves the name free.
    if (width == 0)
        return K_ROOT_ERROR(kWriteObjectStringArrayEmpty);
    int result = 0;
    if (!BeginStatement(settingName, kWriteArrayAlreadyWritten, result))
        return result;
    WriteLine("[ ");
    for (int i = 0; i < size; ++i) {
        // Rows of equal length, so that the texts form a character matrix.
        std::string row = Visible(values[i]);
        // With "ab" and "abcd" the width is 4 and the first row becomes 'ab  '. The text is cut at
        // its NUL before this; padding behind a NUL would be lost when the row is written.
        row.resize(width, ' ');
        if (WriteObject(std::string(), row) != 0)
            return K_CASCADE_ERROR(kWriteArray);
        WriteLine("");
    }
    *output_ << ']';
    EndStatement(settingName);
    return 0;
}

// Behind the matrix overloads for numbers. The size is the count of all values, not of rows: 1, 2,
// 3, 4 in 2 columns under the name "m" give the lines "m = [ ", "1 2 ;", "3 4 ;" and "];".
template <class T>
int KArchiveM::WriteMatrix(std::string settingName, const T* values, int columns, int size)
{
    if (output_ == nullptr)
        return K_ROOT_ERROR(kWriteObjectNoOutputStream);
    // Without a column there is no row length to divide the values into.
    if (columns < 1 || size % columns != 0)
        return K_ROOT_ERROR(kWriteMatrixInvalidSize);
    // The size was checked first, so a refused matrix has not used up its name.
    int result = 0;
    if (!BeginStatement(settingName, kWriteMatrixAlreadyWritten, result))
        return result;
    WriteLine("[ ");
    const int rows = size / columns;
    for (int r = 0; r < rows; ++r) {
        for (int c = 0; c < columns; ++c) {
            // The values lie row by row: with 3 columns, row 1 and column 2 are the value at index
            // 5.
            if (WriteObject(std::string(), values[r * columns + c]) != 0)
                return K_CASCADE_ERROR(kWriteArray);
            *output_ << ' ';
        }
        WriteLine(";");
    }
    *output_ << ']';
    EndStatement(settingName);
    return 0;
}

// Here and in the overloads below the columns come before the size. Both are int, so the compiler
// does not notice a swap: 3 and 6 give two rows of three, while 6 and 3 are refused, as 3 % 6 is
// not 0.
int KArchiveM::WriteObject(std::string settingName, const char* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const short* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const int* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const long* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const float* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const double* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

// Texts can be written as a list but not as a matrix.
int KArchiveM::WriteObject(std::string, const std::string*, int, int)
{
    return NotImplemented();
}

int KArchiveM::WriteObject(std::string settingName, const unsigned char* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const unsigned short* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

int KArchiveM::WriteObject(std::string settingName, const unsigned int* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}

// Each element takes exactly ten characters, so the columns stand straight under each other, which
// the narrower unsigned types do not ensure.
int KArchiveM::WriteObject(std::string settingName, const unsigned long* values, int columns, int size)
{
    return WriteMatrix(settingName, values, columns, size);
}
