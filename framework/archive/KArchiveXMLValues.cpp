/*
 * Stores single values, strings and int-to-string maps as child elements and reads single values
 * back. Each write overload turns its value into text for WriteValue, which checks the request
 * before it touches the document. Each read overload goes through ReadValue, where FindValue
 * locates the text and a small converter stores it in the caller's variable. With an empty setting
 * name the type tag becomes the element name, so the write and read overloads of a type have to
 * use the same tag. A read whose element is not found leaves the caller's variable unchanged.
 */
#include "archive/KArchiveXML.h"

#include "archive/KArchiveValueText.h"
#include "archive/KArchiveVariant.h"
#include "error/KErrorReport.h"

namespace {

const int kReadNoTarget = 1112;
const int kReadNotFound = 1113;
const int kWriteReadOnly = 1115;
const int kWriteContainerFailed = 1127;
const int kInvalidTagName = 1144;
const int kNulInText = 1150;

// An IEEE float is sure to hold 6 decimal digits and a double 15, so a decimal of that length
// survives a trip through the type.
const int kFloatDigits = 6;
const int kDoubleDigits = 15;

}

// All checks come before NextReference, so a refused value uses no number and changes no element.
int KArchiveXML::WriteValue(const std::string& settingName, const char* typeTag, const std::string& text)
{
    if (readOnly_)
        return K_ROOT_ERROR(kWriteReadOnly);
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? typeTag : settingName;
    if (!IsValidTagName(tag))
        return K_ROOT_ERROR(kInvalidTagName);
    // The document would keep the text only up to the NUL, and the file would say less than
    // what was written.
    if (text.find('\0') != std::string::npos)
        return K_ROOT_ERROR(kNulInText);
    // Runs for named values too, so the numbering depends on every value written, not just on the
    // unnamed ones.
    NextReference();
    PlaceElement(tag, text, anonymous);
    return 0;
}

// The resulting view may point into joined or into the document's own text. It holds only while
// joined lives and the document is not changed.
int KArchiveXML::FindValue(const std::string& settingName, const char* typeTag, bool keepPlace, bool haveTarget,
                           std::string& joined, std::string_view& text)
{
    // Both branches are views, so no temporary string arises that the view would outlive.
    const std::string_view tag = settingName.empty() ? std::string_view(typeTag) : std::string_view(settingName);
    // The search starts again at the first child unless the overload asks to keep its place and
    // both sequential switches are on. Then it goes on from the current child, which suits values
    // read in the order they were written.
    if (!(keepPlace && kArchiveSequentialRead && sequentialRead_))
        document_.ResetChildPos();
    if (!FindMatchingChild(settingName, tag))
        return K_ROOT_ERROR(kReadNotFound);
    // Tested after the search, so a null target with no matching element reports kReadNotFound,
    // not kReadNoTarget.
    if (!haveTarget)
        return K_ROOT_ERROR(kReadNoTarget);
    text = document_.ChildData(joined);
    return 0;
}

int KArchiveXML::WriteObject(std::string settingName, char value)
{
    // A char is stored as a number, not as a character: 'A' gives "65". The cast makes byte 0xFF
    // "-1" even where plain char is unsigned, so the text does not depend on the platform.
    return WriteValue(settingName, "CHAR", std::to_string(static_cast<signed char>(value)));
}

int KArchiveXML::WriteObject(std::string settingName, short value)
{
    return WriteValue(settingName, "SHORT", std::to_string(value));
}

int KArchiveXML::WriteObject(std::string settingName, int value)
{
    return WriteValue(settingName, "INT", std::to_string(value));
}

int KArchiveXML::WriteObject(std::string settingName, long value)
{
    // long has 64 bits on some platforms and 32 on others; the file keeps 32. A long of 4294967297
    // is written as "1".
    return WriteValue(settingName, "LONG", std::to_string(static_cast<int32_t>(value)));
}

int KArchiveXML::WriteObject(std::string settingName, float value)
{
    return WriteValue(settingName, "FLOAT", KArchiveValueText::FormatFloating(value, kFloatDigits));
}

int KArchiveXML::WriteObject(std::string settingName, double value)
{
    return WriteValue(settingName, "DOUBLE", KArchiveValueText::FormatFloating(value, kDoubleDigits));
}

int KArchiveXML::WriteObject(std::string settingName, bool value)
{
    return WriteValue(settingName, "BOOL", value ? "true" : "false");
}

int KArchiveXML::WriteObject(std::string settingName, std::string value)
{
    return WriteValue(settingName, "TEXT", value);
}

int KArchiveXML::WriteObject(std::string settingName, unsigned char value)
{
    return WriteValue(settingName, "UCHAR", std::to_string(value));
}

int KArchiveXML::WriteObject(std::string settingName, unsigned short value)
{
    return WriteValue(settingName, "USHORT", std::to_string(value));
}

int KArchiveXML::WriteObject(std::string settingName, unsigned int value)
{
    return WriteValue(settingName, "UINT", std::to_string(value));
}

int KArchiveXML::WriteObject(std::string settingName, unsigned long value)
{
    // Cut to 32 bits like the signed long: 4294967301 is written as "5".
    return WriteValue(settingName, "ULONG", std::to_string(static_cast<uint32_t>(value)));
}

template <class T, class Convert>
int KArchiveXML::ReadValue(const std::string& settingName, const char* typeTag, bool keepPlace, T* value,
                           Convert convert)
{
    // Converted from the document's own text; a text in pieces is joined first.
    std::string joined;
    std::string_view text;
    // FindValue is told whether value is null and then returns a nonzero code, so the dereference
    // below is reached only with a real target.
    const int code = FindValue(settingName, typeTag, keepPlace, value != nullptr, joined, text);
    if (code == 0)
        convert(text, *value);
    return code;
}

namespace {

// Integers that the type holds fewer bits of keep the low bits of the 32-bit value.
template <class T>
void ToNarrow(std::string_view text, T& value)
{
    // "300" read into an unsigned char gives 44, and "-1" read into an unsigned short gives 65535.
    // Out-of-range text is not reported as an error.
    value = static_cast<T>(KArchiveValueText::ParseSigned(text));
}

template <class T>
void ToUnsigned(std::string_view text, T& value)
{
    value = KArchiveValueText::ParseUnsigned(text);
}

void ToFloat(std::string_view text, float& value)
{
    value = KArchiveValueText::ParseFloat(text);
}

void ToDouble(std::string_view text, double& value)
{
    value = KArchiveValueText::ParseDouble(text);
}

void ToBool(std::string_view text, bool& value)
{
    // ParseBool is handed the target itself instead of returning a value, so what it does with
    // other text decides whether the old value stays.
    KArchiveValueText::ParseBool(text, value);
}

void ToText(std::string_view text, std::string& value)
{
    // Copies the characters, since the view ends with the read while the caller keeps the string.
    value.assign(text.data(), text.size());
}

}

int KArchiveXML::ReadObject(std::string settingName, char* value)
{
    return ReadValue(settingName, "CHAR", false, value, ToNarrow<char>);
}

int KArchiveXML::ReadObject(std::string settingName, short* value)
{
    return ReadValue(settingName, "SHORT", false, value, ToNarrow<short>);
}

int KArchiveXML::ReadObject(std::string settingName, int* value)
{
    // INT and TEXT pass true here and can read on from the current child; the other types start at
    // the first child each time.
    return ReadValue(settingName, "INT", true, value, ToNarrow<int>);
}

int KArchiveXML::ReadObject(std::string settingName, long* value)
{
    return ReadValue(settingName, "LONG", false, value, ToNarrow<long>);
}

int KArchiveXML::ReadObject(std::string settingName, float* value)
{
    return ReadValue(settingName, "FLOAT", false, value, ToFloat);
}

int KArchiveXML::ReadObject(std::string settingName, double* value)
{
    return ReadValue(settingName, "DOUBLE", false, value, ToDouble);
}

int KArchiveXML::ReadObject(std::string settingName, bool* value)
{
    return ReadValue(settingName, "BOOL", false, value, ToBool);
}

int KArchiveXML::ReadObject(std::string settingName, std::string* value)
{
    return ReadValue(settingName, "TEXT", true, value, ToText);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned char* value)
{
    return ReadValue(settingName, "UCHAR", false, value, ToNarrow<unsigned char>);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned short* value)
{
    return ReadValue(settingName, "USHORT", false, value, ToNarrow<unsigned short>);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned int* value)
{
    return ReadValue(settingName, "UINT", false, value, ToUnsigned<unsigned int>);
}

int KArchiveXML::ReadObject(std::string settingName, unsigned long* value)
{
    return ReadValue(settingName, "ULONG", false, value, ToUnsigned<unsigned long>);
}

int KArchiveXML::WriteInt(std::string settingName, int value)
{
    return WriteObject(settingName, value);
}

int KArchiveXML::ReadIntInto(std::string settingName, int* value)
{
    return ReadObject(settingName, value);
}

// Entries are numbered by position, not by key, and a map runs in ascending key order. {3: "a", 7:
// "b"} becomes key0 = 3, data0 = a, key1 = 7, data1 = b.
int KArchiveXML::WriteContainer(std::string settingName, const std::map<int, std::string>& values)
{
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? "STLCONTAINER" : settingName;
    // An element under a name that is no tag would make the whole document unreadable.
    if (!IsValidTagName(tag))
        return K_ROOT_ERROR(kInvalidTagName);
    NextReference();
    PlaceElement(tag, std::string(), anonymous);

    EnterElement();
    int i = 0;
    for (const auto& entry : values) {
        const std::string index = std::to_string(i++);
        // If the key fails, its data is not attempted. Pairs written earlier stay in the document,
        // and the element is left before returning so that later writes go to the caller's level.
        if (WriteInt("key" + index, entry.first) != 0 || WriteObject("data" + index, entry.second) != 0) {
            LeaveElement();
            return K_CASCADE_ERROR(kWriteContainerFailed);
        }
    }
    LeaveElement();
    return 0;
}
