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

const int kFloatDigits = 6;
const int kDoubleDigits = 15;

}

int KArchiveXML::WriteValue(const std::string& settingName, const char* typeTag, const std::string& text)
{
    if (readOnly_)
        return K_ROOT_ERROR(kWriteReadOnly);
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? typeTag : settingName;
    if (!IsValidTagName(tag))
        return K_ROOT_ERROR(kInvalidTagName);
    NextReference();
    PlaceElement(tag, text, anonymous);
    return 0;
}

int KArchiveXML::FindValue(const std::string& settingName, const char* typeTag, bool keepPlace, bool haveTarget,
                           std::string& text)
{
    const std::string tag = settingName.empty() ? typeTag : settingName;
    if (!(keepPlace && kArchiveSequentialRead && sequentialRead_))
        document_.ResetChildPos();
    do {
        if (!document_.FindChildElem(tag))
            return K_ROOT_ERROR(kReadNotFound);
    } while (!IsMatchingElement(settingName, tag));
    if (!haveTarget)
        return K_ROOT_ERROR(kReadNoTarget);
    text = document_.GetChildData();
    return 0;
}

int KArchiveXML::WriteObject(std::string settingName, char value)
{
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
    return WriteValue(settingName, "ULONG", std::to_string(static_cast<uint32_t>(value)));
}

int KArchiveXML::ReadObject(std::string settingName, char* value)
{
    std::string text;
    const int code = FindValue(settingName, "CHAR", false, value != nullptr, text);
    if (code == 0)
        *value = static_cast<char>(KArchiveValueText::ParseSigned(text));
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, short* value)
{
    std::string text;
    const int code = FindValue(settingName, "SHORT", false, value != nullptr, text);
    if (code == 0)
        *value = static_cast<short>(KArchiveValueText::ParseSigned(text));
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, int* value)
{
    std::string text;
    const int code = FindValue(settingName, "INT", true, value != nullptr, text);
    if (code == 0)
        *value = KArchiveValueText::ParseSigned(text);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, long* value)
{
    std::string text;
    const int code = FindValue(settingName, "LONG", false, value != nullptr, text);
    if (code == 0)
        *value = KArchiveValueText::ParseSigned(text);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, float* value)
{
    std::string text;
    const int code = FindValue(settingName, "FLOAT", false, value != nullptr, text);
    if (code == 0)
        *value = KArchiveValueText::ParseFloat(text);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, double* value)
{
    std::string text;
    const int code = FindValue(settingName, "DOUBLE", false, value != nullptr, text);
    if (code == 0)
        *value = KArchiveValueText::ParseDouble(text);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, bool* value)
{
    std::string text;
    const int code = FindValue(settingName, "BOOL", false, value != nullptr, text);
    if (code == 0)
        KArchiveValueText::ParseBool(text, *value);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, std::string* value)
{
    std::string text;
    const int code = FindValue(settingName, "TEXT", true, value != nullptr, text);
    if (code == 0)
        value->swap(text);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, unsigned char* value)
{
    std::string text;
    const int code = FindValue(settingName, "UCHAR", false, value != nullptr, text);
    if (code == 0)
        *value = static_cast<unsigned char>(KArchiveValueText::ParseSigned(text));
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, unsigned short* value)
{
    std::string text;
    const int code = FindValue(settingName, "USHORT", false, value != nullptr, text);
    if (code == 0)
        *value = static_cast<unsigned short>(KArchiveValueText::ParseSigned(text));
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, unsigned int* value)
{
    std::string text;
    const int code = FindValue(settingName, "UINT", false, value != nullptr, text);
    if (code == 0)
        *value = KArchiveValueText::ParseUnsigned(text);
    return code;
}

int KArchiveXML::ReadObject(std::string settingName, unsigned long* value)
{
    std::string text;
    const int code = FindValue(settingName, "ULONG", false, value != nullptr, text);
    if (code == 0)
        *value = KArchiveValueText::ParseUnsigned(text);
    return code;
}

int KArchiveXML::WriteInt(std::string settingName, int value)
{
    return WriteObject(settingName, value);
}

int KArchiveXML::ReadIntInto(std::string settingName, int* value)
{
    return ReadObject(settingName, value);
}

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
        if (WriteInt("key" + index, entry.first) != 0 || WriteObject("data" + index, entry.second) != 0) {
            LeaveElement();
            return K_CASCADE_ERROR(kWriteContainerFailed);
        }
    }
    LeaveElement();
    return 0;
}
