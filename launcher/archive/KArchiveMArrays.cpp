// The text archive's array and matrix readers. The caller's buffer is written only once the
// value text has shown the count (and for a matrix the row length) the caller asked for.
#include "launcher/archive/KArchiveM.h"

#include "error/KErrorReport.h"
#include "launcher/archive/KArchiveMErrors.h"
#include "launcher/archive/KArchiveMTokens.h"

#include <vector>

using namespace KArchiveMError;

// Looks the statement up with FindValueOfKind, splits its text into elements and converts each
// through the GetValue overload for T. The template body is visible in this unit alone, so an
// overload for a new element type belongs here and needs a matching GetValue.
template <class T>
int KArchiveM::ReadArray(std::string settingName, T* values, int size)
{
    std::string text;
    // Without an input stream 1000126 comes back as it is; another failed lookup becomes
    // kReadArray, and a plain or quoted value becomes kReadArrayTypeMismatch.
    if (const int result = FindValueOfKind(settingName, text, kBracketed, kReadArray, kReadArrayTypeMismatch))
        return result;
    // Rows and a transpose mark do not matter to an array: the values count in text order.
    const KArchiveMTokens elements(text, KArchiveMTokens::kElementDelimiters);
    // Must come before the first store: the caller's buffer holds size values, and k below runs as
    // far as the element count.
    if (elements.Count() != size)
        return K_CASCADE_ERROR(kReadArrayInvalidSize);
    int k = 0;
    int result = 0;
    elements.ForEach([&](const std::string& token) {
        T value;
        if (GetValue(token, value) != 0) {
            // The code tells where the conversion failed: an int array showing 1 x gives 1000110,
            // because x is the second element, while x 1 gives 1000116.
            result = K_CASCADE_ERROR(k == 0 ? kReadArraySyntaxError : kReadObjectSyntaxError);
            return false;
        }
        values[k++] = value;
        return true;
    });
    return result;
}

// Works like ReadArray, but splits the text a second time by rows to learn its shape, and turns a
// transposed text round after storing it.
template <class T>
int KArchiveM::ReadMatrix(std::string settingName, T* values, int columns, int size)
{
    std::string text;
    if (const int result = FindValueOfKind(settingName, text, kBracketed, kReadArray, kReadArrayTypeMismatch))
        return result;
    const KArchiveMTokens elements(text, KArchiveMTokens::kElementDelimiters);
    const int count = elements.Count();
    // From here on count equals size, so the copy and the reordering below stay within the
    // caller's buffer.
    if (count != size)
        return K_ROOT_ERROR(kReadMatrixInvalidSize);
    const int rows = KArchiveMTokens(text, KArchiveMTokens::kRowDelimiters).Count();
    // No row at all (an empty bracket pair): nothing to divide, nothing to store.
    if (rows == 0)
        return 0;
    // Keeps the division below exact: 5 values in 2 rows are refused, 6 give a row length of 3.
    if (count % rows != 0)
        return K_ROOT_ERROR(kReadMatrixNoMatrix);
    const int rowLength = count / rows;
    const bool transposed = KArchiveMTokens::IsTransposed(text);
    // With 2 rows of 3 values shown, columns must be 3; with a transpose mark the same text is a 3
    // x 2 matrix and columns must be 2.
    if ((transposed ? rows : rowLength) != columns)
        return K_ROOT_ERROR(kReadMatrixInvalidNumColumns);

    int k = 0;
    int result = 0;
    elements.ForEach([&](const std::string& token) {
        T value;
        // For long, unsigned long and double this branch is not taken, since their GetValue
        // returns 0 for whatever text it gets.
        if (GetValue(token, value) != 0) {
            result = K_CASCADE_ERROR(kReadObjectSyntaxError);
            return false;
        }
        values[k++] = value;
        return true;
    });
    if (result != 0 || !transposed)
        return result;
    // The text shows the transpose: its rows are the matrix's columns.
    std::vector<T> shown(values, values + count);
    // Needs the copy, as values[1] is overwritten before its old content is used for i = 2. Shown
    // rows 1 2 3 and 4 5 6 (rows = 2, rowLength = 3) take shown[0], [3], [1], [4], [2], [5] and
    // become 1 4, 2 5, 3 6.
    for (int i = 0; i < count; ++i)
        values[i] = shown[(i % rows) * rowLength + i / rows];
    return 0;
}

// Elements are decimal numbers, not characters: 65 gives the char with that code, and 300 keeps
// its low 8 bits, 44.
int KArchiveM::ReadObject(std::string settingName, char* values, int size)
{
    return ReadArray(settingName, values, size);
}

int KArchiveM::ReadObject(std::string settingName, short* values, int size)
{
    return ReadArray(settingName, values, size);
}

int KArchiveM::ReadObject(std::string settingName, int* values, int size)
{
    return ReadArray(settingName, values, size);
}

// Values saturate at 32 bits even where long is wider: 3000000000 is stored as 2147483647.
int KArchiveM::ReadObject(std::string settingName, long* values, int size)
{
    return ReadArray(settingName, values, size);
}

int KArchiveM::ReadObject(std::string settingName, float* values, int size)
{
    return ReadArray(settingName, values, size);
}

// An element without a number is stored as 0 here, whereas the float reader reports it as an
// error.
int KArchiveM::ReadObject(std::string settingName, double* values, int size)
{
    return ReadArray(settingName, values, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned char* values, int size)
{
    return ReadArray(settingName, values, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned short* values, int size)
{
    return ReadArray(settingName, values, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned int* values, int size)
{
    return ReadArray(settingName, values, size);
}

// Both 5000000000 and -1 give 4294967295, the first by saturation and the second by negation
// modulo 2^32.
int KArchiveM::ReadObject(std::string settingName, unsigned long* values, int size)
{
    return ReadArray(settingName, values, size);
}

// size counts the values of the whole matrix, not its rows: 2 rows of 3 are read with columns 3
// and size 6.
int KArchiveM::ReadObject(std::string settingName, char* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, short* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, int* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, long* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, float* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, double* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned char* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned short* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned int* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

int KArchiveM::ReadObject(std::string settingName, unsigned long* values, int columns, int size)
{
    return ReadMatrix(settingName, values, columns, size);
}

// Texts are written as arrays but not read back; bool values are not stored at all.
int KArchiveM::ReadObject(std::string, std::string*, int)
{
    return NotImplemented();
}

int KArchiveM::ReadObject(std::string, std::string*, int, int)
{
    return NotImplemented();
}

// No lookup takes place, so the input stream keeps its position and the buffer its content,
// whether or not the name exists.
int KArchiveM::ReadObject(std::string, bool*, int)
{
    return NotImplemented();
}

int KArchiveM::ReadObject(std::string, bool*, int, int)
{
    return NotImplemented();
}
