// Arrays of scalar values in the XML archive: one element whose children cell0, cell1, ...
// are named scalar values, written and read by the archive's own scalar operations.
#include "archive/KArchiveXML.h"

#include "error/KErrorReport.h"

#include <memory>

namespace {

// Stores a C array as one element and reads it back either into a buffer the caller has sized or
// into a newly allocated array. The overloads further down only fix the element type and hand over
// to the templates. For a read, LocateArray finds the element and counts its children, then
// ReadCells enters it and fetches the cells by name. The position in the document is shared state,
// so every EnterElement is paired with a LeaveElement, on failure as well as on success.
const int kReadArrayFailed = 1128;
const int kReadFixedArrayFailed = 1109;
const int kReadFixedArrayNoMemory = 1110;
const int kReadFixedArraySizeMismatch = 1111;
const int kWriteArrayFailed = 1116;
const int kReadFixedArrayNotFound = 1141;
const int kReadArrayNotFound = 1142;
const int kReadArrayNoMemory = 1143;
const int kInvalidTagName = 1144;

// Takes the place of an empty setting name. WriteArray and LocateArray must use the same tag, or
// unnamed arrays could no longer be found.
const char kArrayTag[] = "ARRAY";

// Counts from zero, so three values become cell0, cell1 and cell2. Writing and reading both build
// their names here; a change would make arrays in existing archives unreadable.
std::string CellName(int index)
{
    return "cell" + std::to_string(index);
}

}

// Makes all its checks before it touches the document, so a refused call leaves no half-made
// element behind. A size of zero passes even with null values and writes an element without cells.
template <class T>
int KArchiveXML::WriteArray(std::string settingName, const T* values, int size)
{
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? kArrayTag : settingName;
    // An element under a name that is no tag would make the whole document unreadable.
    if (!IsValidTagName(tag))
        return K_ROOT_ERROR(kInvalidTagName);
    if (values == nullptr && size > 0)
        return K_ROOT_ERROR(kWriteArrayFailed);
    NextReference();
    PlaceElement(tag, std::string(), anonymous);

    EnterElement();
    for (int i = 0; i < size; ++i) {
        // The type of values[i] selects the scalar overload. When a cell fails, the element is
        // left before the error goes up, so that the caller's next write does not land inside this
        // array.
        if (WriteObject(CellName(i), values[i]) != 0) {
            LeaveElement();
            return K_CASCADE_ERROR(kWriteArrayFailed);
        }
    }
    LeaveElement();
    return 0;
}

// Both readers start here. Each passes its own not found code, so that the error tells which kind
// of read failed; count is set only on success.
int KArchiveXML::LocateArray(const std::string& settingName, int notFoundCode, int& count)
{
    PlaceSearch();
    const std::string tag = settingName.empty() ? kArrayTag : settingName;
    if (!FindMatchingChild(settingName, tag))
        return K_ROOT_ERROR(notFoundCode);
    count = CountChildElements();
    return 0;
}

// Needs a successful LocateArray just before, since it enters the element found there, and room
// for count elements in values. If cell2 fails, values[0] and values[1] have already been
// overwritten.
template <class T>
int KArchiveXML::ReadCells(T* values, int count, int failedCode)
{
    EnterElement();
    for (int j = 0; j < count; ++j) {
        if (ReadObject(CellName(j), &values[j]) != 0) {
            LeaveElement();
            return K_CASCADE_ERROR(failedCode);
        }
    }
    LeaveElement();
    return 0;
}

template <class T>
int KArchiveXML::ReadFixedArray(std::string settingName, T* values, int size)
{
    int count = 0;
    const int code = LocateArray(settingName, kReadFixedArrayNotFound, count);
    if (code != 0)
        return code;
    // The sizes must agree exactly: four stored cells are refused for a buffer of five as well as
    // for one of three, before any element is changed.
    if (count != size)
        return K_ROOT_ERROR(kReadFixedArraySizeMismatch);
    if (values == nullptr)
        return K_ROOT_ERROR(kReadFixedArrayNoMemory);
    return ReadCells(values, count, kReadFixedArrayFailed);
}

// Gives the caller an array of the stored length. *values must be null or come from new[], because
// a successful read with cells releases it with delete[]; the caller later frees the new array the
// same way.
template <class T>
int KArchiveXML::ReadArray(std::string settingName, T** values, int* size)
{
    int count = 0;
    const int code = LocateArray(settingName, kReadArrayNotFound, count);
    if (code != 0)
        return code;
    if (values == nullptr || size == nullptr)
        return K_ROOT_ERROR(kReadArrayNoMemory);
    if (count == 0) {
        if (*values == nullptr)
            return K_ROOT_ERROR(kReadArrayNoMemory);
        return 0;
    }
    // The cells go into a new array that replaces the caller's only once all are read: a
    // failure leaves the caller's array and size as they were.
    std::unique_ptr<T[]> made(new T[count]());
    const int read = ReadCells(made.get(), count, kReadArrayFailed);
    if (read != 0)
        return read;
    // delete[] accepts null, so a first read may start with a null *values. Without release, made
    // would free the very array just handed to the caller.
    delete[] *values;
    *values = made.release();
    *size = count;
    return 0;
}

// The template bodies are visible only in this file, so each element type needs an overload here
// to instantiate them. The characters are single values, one cell each: size alone sets how many
// are written, not a terminating zero.
int KArchiveXML::WriteObject(std::string settingName, const char* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const short* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const int* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const long* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const float* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const double* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const std::string* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned char* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned short* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned int* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

int KArchiveXML::WriteObject(std::string settingName, const unsigned long* values, int size)
{
    return WriteArray(std::move(settingName), values, size);
}

// The single pointer selects the read into a fixed buffer, where size is the exact number of cells
// expected.
int KArchiveXML::ReadObject(std::string settingName, char* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, short* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, int* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, long* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, float* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, double* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, std::string* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned char* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned short* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned int* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned long* values, int size)
{
    return ReadFixedArray(std::move(settingName), values, size);
}

// The double pointer selects the allocating read; size is purely an output here, and its incoming
// value is not used.
int KArchiveXML::ReadObject(std::string settingName, char** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned char** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, short** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned short** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, int** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned int** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, long** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned long** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, float** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, double** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}

int KArchiveXML::ReadObject(std::string settingName, std::string** values, int* size)
{
    return ReadArray(std::move(settingName), values, size);
}
