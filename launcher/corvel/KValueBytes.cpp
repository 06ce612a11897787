/*
 * Turns the binary form of a value into an object and tells how many bytes that form takes.
 * ReadValueFromBytes reads the type code, takes the object from ReadPayload or, without a payload,
 * from CreateValue, and then adds status and timestamp as the flags say. GetEncodedValueSize adds
 * up the same parts through PayloadSize, so a change to the layout has to be made in both paths.
 */
#include "launcher/corvel/KValueBytes.h"

#include "launcher/corvel/KValue1D.h"
#include "launcher/corvel/KValue3D.h"
#include "launcher/corvel/KValue6D.h"
#include "launcher/corvel/KValueCentroid.h"
#include "launcher/corvel/KValueTime.h"
#include "message/KMessageReader.h"

using namespace KValueFlags;

namespace {

// Reads the fields in wire order without testing the single reads; the caller asks the reader once
// at the end and drops the object if one failed. An unknown type consumes nothing and gives null.
std::unique_ptr<KValue> ReadPayload(int type, KMessageReader& reader)
{
    switch (type) {
    case KValue::k1D: {
        double value = 0;
        reader.ReadDouble(value);
        return std::unique_ptr<KValue>(new KValue1D(value, KValue::NoQuality()));
    }
    case KValue::k3D: {
        double x = 0;
        double y = 0;
        double z = 0;
        reader.ReadDouble(x);
        reader.ReadDouble(y);
        reader.ReadDouble(z);
        return std::unique_ptr<KValue>(new KValue3D(Vector(x, y, z, 1.0), KValue::NoQuality()));
    }
    case KValue::k6D: {
        Frame frame;
        for (int r = 0; r < 3; ++r)
            reader.ReadDouble(frame(r, 3));
        // The column is the outer loop, so the nine numbers arrive as (0,0), (1,0), (2,0), (0,1)
        // and so on; swapping the loops would transpose the rotation.
        for (int c = 0; c < 3; ++c)
            for (int r = 0; r < 3; ++r)
                reader.ReadDouble(frame(r, c));
        return std::unique_ptr<KValue>(new KValue6D(frame, KValue::NoQuality()));
    }
    case KValue::kTime: {
        KValueTime::Bytes value{};
        reader.ReadBytes(value.data(), value.size());
        return std::unique_ptr<KValue>(new KValueTime(value, KValueTime::Bytes{}));
    }
    case KValue::kCentroid: {
        double value = 0;
        double quality = 0;
        uint16_t minIntensity = 0;
        uint16_t maxIntensity = 0;
        reader.ReadDouble(value);
        reader.ReadDouble(quality);
        reader.ReadU16(minIntensity);
        reader.ReadU16(maxIntensity);
        return std::unique_ptr<KValue>(new KValueCentroid(value, quality, minIntensity, maxIntensity));
    }
    default:
        return nullptr;
    }
}

int PayloadSize(int type)
{
    // These sizes must match what ReadPayload consumes: 6D is 3 + 9 doubles, 12 * 8 = 96, and the
    // centroid is 8 + 8 + 2 + 2 = 20.
    switch (type) {
    case KValue::k1D:
    case KValue::kTime:
        return 8;
    case KValue::k3D:
        return 24;
    case KValue::k6D:
        return 96;
    case KValue::kCentroid:
        return 20;
    default:
        return 0;
    }
}

}

std::unique_ptr<KValue> CreateValue(int type)
{
    switch (type) {
    case KValue::k1D:
        return std::unique_ptr<KValue>(new KValue1D);
    case KValue::k3D:
        return std::unique_ptr<KValue>(new KValue3D);
    case KValue::k6D:
        return std::unique_ptr<KValue>(new KValue6D);
    case KValue::kTime:
        return std::unique_ptr<KValue>(new KValueTime);
    case KValue::kCentroid:
        return std::unique_ptr<KValue>(new KValueCentroid);
    default:
        return nullptr;
    }
}

int ReadValueFromBytes(uint16_t flags, KMessageReader& reader, std::unique_ptr<KValue>& out)
{
    out.reset();
    uint8_t type = 0;
    reader.ReadU8(type);
    std::unique_ptr<KValue> value = (flags & kPayload) != 0 ? ReadPayload(type, reader) : CreateValue(type);
    if ((flags & kStatus) != 0) {
        // The read stands before the null test in the condition, so the word is consumed even
        // without an object and the reader stays in step for what follows.
        int32_t status = 0;
        if (reader.ReadI32(status) && value)
            value->SetStatus(status);
    }
    if ((flags & kTimestamp) != 0) {
        int32_t timestamp = 0;
        if (reader.ReadI32(timestamp) && value)
            value->SetTimestamp(timestamp);
    }
    // The value reaches out only past this test. A return of 0 can still leave out null, when the
    // type is unknown, so callers have to check both.
    if (reader.Failed())
        return reader.Result();
    out = std::move(value);
    return 0;
}

int GetEncodedValueSize(uint16_t flags, int type)
{
    // Starts with the type byte. A 6D value with payload, status and timestamp takes 1 + 96 + 4 +
    // 4 = 105 bytes.
    int size = 1;
    if ((flags & kPayload) != 0)
        size += PayloadSize(type);
    if ((flags & kStatus) != 0)
        size += 4;
    if ((flags & kTimestamp) != 0)
        size += 4;
    return size;
}
