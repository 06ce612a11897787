// Matrices in the XML archive: typed matrices as one element with a text row per matrix row,
// and FltMatrix values as their bracket text.
#include "archive/KArchiveXML.h"

#include "archive/KArchiveValueText.h"
#include "archive/KArchiveVariant.h"
#include "error/KErrorReport.h"
#include "geometry/FltMatrix.h"

#include <locale>
#include <sstream>

namespace {

// Turns a row-major matrix into padded, semicolon-separated row texts and back. WriteMatrix
// formats every row with RowText before WriteMatrixElement adds anything to the document;
// ReadMatrix fetches the rows by name, cuts them with SplitRow and converts each token with the
// SetFromToken overload for the element type. RowText and SplitRow therefore have to agree on
// separator and padding. FltMatrix takes another path: it writes and parses its own text through a
// stream, and the archive stores that as a single string value.
const int kReadMatrixFailed = 1135;
const int kReadMatrixInvalidSize = 1136;
const int kReadMatrixNoMemory = 1137;
const int kReadMatrixNotFound = 1138;
const int kReadNoTarget = 1112;
const int kWriteMatrixFailed = 1118;
const int kWriteMatrixInvalidSize = 1119;
const int kInvalidTagName = 1144;
const int kNoFltMatrix = 1146;

const char kMatrixTag[] = "MATRIX";
// A minimum, not a limit: a longer element is written whole and simply makes its row longer.
const std::size_t kFieldWidth = 20;
const char kSeparator[] = "; ";

const int kFloatDigits = 6;
const int kDoubleDigits = 16;

// A size that is no whole number of rows, or no row length at all.
bool IsValidShape(int columns, int size)
{
    // The test for columns comes first because a remainder by zero is undefined. With 3 columns a
    // size of 12 gives 4 rows and a size of 10 is refused, as 10 % 3 is 1; a size of 0 is a valid
    // matrix without rows.
    return columns > 0 && size >= 0 && size % columns == 0;
}

std::string RowName(int index)
{
    return "row" + std::to_string(index);
}

// An element's written form, before it is right-aligned in its field. A character is
// written as itself, except the zero character, which would end the row text: it is written
// as 0, which reads back as 0.
std::string ElementText(char value)
{
    return value == '\0' ? std::string("0") : std::string(1, value);
}

std::string ElementText(unsigned char value)
{
    return ElementText(static_cast<char>(value));
}

std::string ElementText(short value)
{
    return std::to_string(value);
}

std::string ElementText(int value)
{
    return std::to_string(value);
}

// The text holds a signed 32-bit number whatever the width of long on the platform: a 64-bit long
// of 4294967297 is written as 1. The unsigned long overload narrows in the same way.
std::string ElementText(long value)
{
    return std::to_string(static_cast<int32_t>(value));
}

std::string ElementText(unsigned short value)
{
    return std::to_string(value);
}

std::string ElementText(unsigned int value)
{
    return std::to_string(value);
}

std::string ElementText(unsigned long value)
{
    return std::to_string(static_cast<uint32_t>(value));
}

std::string ElementText(float value)
{
    return KArchiveValueText::FormatFloating(value, kFloatDigits);
}

std::string ElementText(double value)
{
    return KArchiveValueText::FormatFloating(value, kDoubleDigits);
}

std::string ElementText(const std::string& value)
{
    return value;
}

// Right-aligns each element in its field. The ints 1, 2, 3 give three fields of 20 characters and
// two separators of 2, a text of 64 characters.
template <class T>
std::string RowText(const T* row, int columns)
{
    std::string text;
    for (int j = 0; j < columns; ++j) {
        const std::string element = ElementText(row[j]);
        // The sizes are unsigned, so without this test a longer element would make the subtraction
        // wrap to a huge count.
        if (element.size() < kFieldWidth)
            text.append(kFieldWidth - element.size(), ' ');
        text += element;
        // No separator follows the last element, since SplitRow would take it for the start of one
        // more, empty token.
        if (j + 1 < columns)
            text += kSeparator;
    }
    return text;
}

// The row text's values, split at every ";". Numbers are written padded, so every blank
// goes first; a text keeps its blanks.
std::vector<std::string> SplitRow(std::string text, bool keepBlanks)
{
    // With the padding gone, a number starts at the first character of its token, where the
    // conversion looks for it: "   1;    2" becomes "1;2".
    if (!keepBlanks) {
        std::string packed;
        for (const char c : text) {
            if (c != ' ' && c != '\t' && c != '\r' && c != '\n')
                packed += c;
        }
        text.swap(packed);
    }
    std::vector<std::string> tokens;
    std::size_t start = 0;
    for (;;) {
        // There is always one token more than there are semicolons: "1;;3" gives "1", "" and "3",
        // and an empty text gives one empty token.
        const std::size_t end = text.find(';', start);
        tokens.push_back(text.substr(start, end == std::string::npos ? std::string::npos : end - start));
        if (end == std::string::npos)
            return tokens;
        start = end + 1;
    }
}

// A token that starts with no number stands for its first character's code.
template <class T>
T CharacterCode(const std::string& token)
{
    // Going through unsigned char keeps codes above 127 positive where char is signed: the byte
    // 0xE9 becomes 233 in an int, not -23.
    return static_cast<T>(static_cast<unsigned char>(token[0]));
}

// Tells numbers from characters by IntegerLength: "65" is parsed as a number, while "A" has no
// leading number and gives its code, also 65.
template <class T>
void SetSigned(const std::string& token, T& element)
{
    if (KArchiveValueText::IntegerLength(token) > 0)
        element = static_cast<T>(KArchiveValueText::ParseSigned(token));
    else
        element = CharacterCode<T>(token);
}

template <class T>
void SetUnsigned(const std::string& token, T& element)
{
    if (KArchiveValueText::IntegerLength(token) > 0)
        element = static_cast<T>(KArchiveValueText::ParseUnsigned(token));
    else
        element = CharacterCode<T>(token);
}

// An empty token leaves the element as it is.
void SetElement(const std::string& token, char& element) { SetSigned(token, element); }
// The narrow unsigned types share the signed path, and the cast in SetSigned wraps a negative
// result: -1 would be stored as 255 here.
void SetElement(const std::string& token, unsigned char& element) { SetSigned(token, element); }
void SetElement(const std::string& token, short& element) { SetSigned(token, element); }
void SetElement(const std::string& token, unsigned short& element) { SetSigned(token, element); }
void SetElement(const std::string& token, int& element) { SetSigned(token, element); }
void SetElement(const std::string& token, long& element) { SetSigned(token, element); }
// From unsigned int upwards the unsigned parser is used, because the upper half of the range does
// not fit a signed number of the same width.
void SetElement(const std::string& token, unsigned int& element) { SetUnsigned(token, element); }
void SetElement(const std::string& token, unsigned long& element) { SetUnsigned(token, element); }

// Only the leading part that DecimalLength accepts is parsed. With no such part the first
// character's code is stored, so "x" gives 120.
void SetElement(const std::string& token, float& element)
{
    const std::size_t length = KArchiveValueText::DecimalLength(token);
    element = length > 0 ? KArchiveValueText::ParseFloat(token.substr(0, length)) : CharacterCode<float>(token);
}

void SetElement(const std::string& token, double& element)
{
    const std::size_t length = KArchiveValueText::DecimalLength(token);
    element = length > 0 ? KArchiveValueText::ParseDouble(token.substr(0, length)) : CharacterCode<double>(token);
}

// Without the check, an empty token would reach CharacterCode and overwrite the element with 0.
template <class T>
void SetFromToken(const std::string& token, T& element)
{
    if (!token.empty())
        SetElement(token, element);
}

// Overload resolution prefers this to the template for strings. It strips the padding and the
// separator's blank: "abc" in a second column is preceded by 17 + 1 blanks. Blanks at the start of
// the original text go with them, while trailing ones stay. Unlike a number, an empty token does
// overwrite the element, with an empty string.
void SetFromToken(const std::string& token, std::string& element)
{
    const std::size_t first = token.find_first_not_of(' ');
    element = first == std::string::npos ? std::string() : token.substr(first);
}

// Tells SplitRow to keep blanks; only the std::string specialisation answers true.
template <class T>
constexpr bool IsText()
{
    return false;
}

template <>
constexpr bool IsText<std::string>()
{
    return true;
}

}

// size counts all elements, not rows: 3 columns and a size of 6 give two rows, the second starting
// at values + 3. The row texts are complete before the document is touched.
template <class T>
int KArchiveXML::WriteMatrix(std::string settingName, const T* values, int columns, int size)
{
    if (!IsValidShape(columns, size))
        return K_ROOT_ERROR(kWriteMatrixInvalidSize);
    // An element under a name that is no tag would make the whole document unreadable.
    if (!settingName.empty() && !IsValidTagName(settingName))
        return K_ROOT_ERROR(kInvalidTagName);
    if (values == nullptr && size > 0)
        return K_ROOT_ERROR(kWriteMatrixFailed);
    const int rows = size / columns;
    std::vector<std::string> rowTexts;
    rowTexts.reserve(rows);
    for (int i = 0; i < rows; ++i)
        rowTexts.push_back(RowText(values + static_cast<std::ptrdiff_t>(i) * columns, columns));
    if (WriteMatrixElement(settingName, rows, rowTexts) != 0)
        return K_CASCADE_ERROR(kWriteMatrixFailed);
    return 0;
}

// Independent of the element type, so it need not be a template. It relies on the caller for a
// valid tag name and for at least rows entries in rowTexts.
int KArchiveXML::WriteMatrixElement(const std::string& settingName, int rows, const std::vector<std::string>& rowTexts)
{
    const bool anonymous = settingName.empty();
    NextReference();
    PlaceElement(anonymous ? kMatrixTag : settingName, std::string(), anonymous);
    EnterElement();
    for (int i = 0; i < rows; ++i) {
        if (WriteObject(RowName(i), rowTexts[i]) != 0) {
            LeaveElement();
            return K_CASCADE_ERROR(kWriteMatrixFailed);
        }
    }
    LeaveElement();
    return 0;
}

// The caller's columns and size decide what is read: a missing row or a short one is an error, but
// further rows or tokens in the archive are ignored. Rows are converted one by one, so a failure
// in row2 leaves the first two already filled in.
template <class T>
int KArchiveXML::ReadMatrix(std::string settingName, T* values, int columns, int size)
{
    if (!IsValidShape(columns, size))
        return K_ROOT_ERROR(kReadMatrixInvalidSize);
    const int rows = size / columns;
    PlaceSearch();
    if (!FindMatchingChild(settingName, settingName.empty() ? kMatrixTag : settingName))
        return K_ROOT_ERROR(kReadMatrixNotFound);
    // Asked only after the search, so a missing element is reported first. Null is refused even
    // for a size of 0, which WriteMatrix accepts.
    if (values == nullptr)
        return K_ROOT_ERROR(kReadMatrixNoMemory);

    EnterElement();
    for (int i = 0; i < rows; ++i) {
        std::string text;
        if (ReadObject(RowName(i), &text) != 0) {
            LeaveElement();
            return K_CASCADE_ERROR(kReadMatrixFailed);
        }
        const std::vector<std::string> tokens = SplitRow(text, IsText<T>());
        // A short row is refused whole: its values are never taken from elsewhere.
        if (tokens.size() < static_cast<std::size_t>(columns)) {
            LeaveElement();
            return K_ROOT_ERROR(kReadMatrixFailed);
        }
        T* const row = values + static_cast<std::ptrdiff_t>(i) * columns;
        for (int j = 0; j < columns; ++j)
            SetFromToken(tokens[j], row[j]);
    }
    LeaveElement();
    return 0;
}

int KArchiveXML::WriteObject(std::string settingName, const FltMatrix& matrix)
{
    if (!kArchiveStoresFltMatrix)
        return NotImplemented();
    std::ostringstream text;
    // A new stream takes the global locale, which could write a decimal comma or group digits. The
    // classic locale keeps the text the same everywhere, and the reader sets it too.
    text.imbue(std::locale::classic());
    matrix.WriteText(text);
    return WriteObject(std::move(settingName), text.str());
}

int KArchiveXML::ReadObject(std::string settingName, FltMatrix* matrix)
{
    if (!kArchiveStoresFltMatrix)
        return NotImplemented();
    std::string text;
    const int code = ReadObject(std::move(settingName), &text);
    if (code != 0)
        return code;
    // The text is read first, so an error in reading it takes precedence over a missing target.
    if (matrix == nullptr)
        return K_ROOT_ERROR(kReadNoTarget);
    std::istringstream in(text);
    in.imbue(std::locale::classic());
    if (!matrix->ReadText(in))
        return K_ROOT_ERROR(kNoFltMatrix);
    return 0;
}

// The additional int separates the matrix overloads from the array ones. Mind the order: columns
// comes before the total size, and swapping the two still compiles.
int KArchiveXML::WriteObject(std::string settingName, const char* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const short* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const int* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const long* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const float* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const double* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const std::string* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned char* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned short* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned int* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned long* values, int columns, int size)
{
    return WriteMatrix(std::move(settingName), values, columns, size);
}

// The reading overloads allocate nothing: values must already have room for size elements.
int KArchiveXML::ReadObject(std::string settingName, char* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, short* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, int* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, long* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, float* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, double* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, std::string* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned char* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned short* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned int* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned long* values, int columns, int size)
{
    return ReadMatrix(std::move(settingName), values, columns, size);
}
