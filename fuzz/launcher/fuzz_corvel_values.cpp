// The Corvel server's values from outside: one after another from the bytes of a cycle
// message, and from the statements of their text form.
//
// Bytes: each value takes exactly the bytes its type and the flags call for (the status and
// time-stamp words of an unknown type too), or, cut short, fails with no value handed out.
// Text: a value that reads writes a text that reads again to a value writing the same text
// (a frame's text need only read again, and one from the bytes, whose rotation need not be
// one, not even that);
// a refused text leaves the value as it was. Every value read either way clones and assigns
// to a value of its kind that writes the same text.
//
// Input: a byte choosing bytes (even) or text (odd); for bytes the 16-bit flags word and the
// values' bytes, for text the type code and the text.

#include "fuzz_support.h"
#include "launcher/corvel/KValue.h"
#include "launcher/corvel/KValueBytes.h"
#include "message/KMessageReader.h"

#include <cstdint>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

std::string Written(const KValue& value)
{
    std::ostringstream out;
    fuzz::Check(value.WriteOn(out) == 0, "a value does not write");
    return out.str();
}

// Reads the text into a new value of the type; the text is the caller's copy, as ReadFrom
// changes it.
std::unique_ptr<KValue> ReadText(int type, std::string text, int32_t timestamp)
{
    std::unique_ptr<KValue> value = CreateValue(type);
    if (value->ReadFrom(text, timestamp) != 0)
        return nullptr;
    return value;
}

void CheckCopies(const KValue& value)
{
    const std::string text = Written(value);
    fuzz::Check(Written(*value.Clone()) == text, "a clone writes another text");
    const std::unique_ptr<KValue> assigned = CreateValue(value.GetType());
    fuzz::Check(assigned->AssignFrom(value) == 0, "a value does not assign to its own kind");
    fuzz::Check(Written(*assigned) == text, "an assigned value writes another text");
}

// A value's text reads again; from then on the text stays as it is. A frame's rotation is
// made a rotation again on each reading, which may move its last digits (or the sign of a
// zero): its text need only read back.
void CheckText(const KValue& value)
{
    CheckCopies(value);
    const std::string once = Written(value);
    const std::unique_ptr<KValue> again = ReadText(value.GetType(), once, value.GetTimestamp());
    fuzz::Check(again != nullptr, "a value's text does not read");
    if (value.GetType() == KValue::k6D)
        return;
    const std::string twice = Written(*again);
    const std::unique_ptr<KValue> third = ReadText(value.GetType(), twice, value.GetTimestamp());
    fuzz::Check(third != nullptr && Written(*third) == twice, "a value's text changes each time it is read");
}

void FromBytes(const uint8_t* data, std::size_t size)
{
    if (size < 2)
        return;
    const uint16_t flags = static_cast<uint16_t>(data[0] | data[1] << 8);
    const std::vector<uint8_t> bytes(data + 2, data + size);
    KMessageReader reader(bytes.data(), bytes.size());
    while (reader.Consumed() < bytes.size()) {
        const std::size_t before = reader.Consumed();
        const int type = bytes[before];
        fuzz::ClearErrors();
        std::unique_ptr<KValue> value = CreateValue(1);
        const int result = ReadValueFromBytes(flags, reader, value);
        if (result != 0) {
            fuzz::Check(value == nullptr, "a value cut short is handed out");
            fuzz::Check(fuzz::LastError() == result, "a value cut short leaves another error");
            fuzz::Check(reader.Consumed() <= bytes.size(), "a value is read past the bytes");
            return;
        }
        fuzz::Check(reader.Consumed() - before == static_cast<std::size_t>(GetEncodedValueSize(flags, type)),
                    "a value takes other bytes than its size");
        if (value == nullptr) {
            fuzz::Check(type < KValue::k1D || type > KValue::kCentroid, "a value of a known type is not made");
            continue;
        }
        fuzz::Check(value->GetType() == type, "a value of another type is made");
        // A frame's rotation from the bytes need not be one, which its text reader refuses.
        if (type == KValue::k6D)
            CheckCopies(*value);
        else
            CheckText(*value);
    }
}

void FromText(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return;
    const int type = KValue::k1D + data[0] % 5;
    std::string text(reinterpret_cast<const char*>(data + 1), size - 1);
    const std::unique_ptr<KValue> value = CreateValue(type);
    const std::string before = Written(*value);
    fuzz::ClearErrors();
    const int result = value->ReadFrom(text, 12345);
    if (result != 0) {
        fuzz::Check(fuzz::LastError() == result, "a refused text leaves another error");
        fuzz::Check(Written(*value) == before, "a refused text changes the value");
        return;
    }
    fuzz::Check(value->GetTimestamp() == 12345, "a text's value does not take the time stamp given");
    CheckText(*value);
}

}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    if (data[0] % 2 == 0)
        FromBytes(data + 1, size - 1);
    else
        FromText(data + 1, size - 1);
    return 0;
}
