// Values as the cycle message carries them: golden bytes of every kind, the sizes under every
// flags word, the defaults of a value without payload, and every truncation.
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "launcher/corvel/KValueBytes.h"
#include "message/KMessageReader.h"
#include "value_fields.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <limits>
#include <string>

namespace {

// The value is 1 + 4 + 8. Flag 2 is left out because it adds no bytes, as the size table below
// shows for 2 and 15.
const uint16_t kAll = 13;  // payload, status, timestamp
const int kTooShort = KMessageReader::kErrorBodyTooShort;

// A result of 0 does not promise a value: an unknown type also gives 0 and leaves the pointer
// null. Tests therefore check the result and the pointer separately.
struct Decoded {
    int result;
    std::unique_ptr<KValue> value;
    std::size_t consumed;
};

// Decodes from a heap copy of exactly the bytes, so that a read past them is caught.
Decoded DecodeValue(uint16_t flags, const Bytes& bytes)
{
    const Bytes copy(bytes);
    KMessageReader reader(copy.data(), copy.size());
    Decoded d;
    d.result = ReadValueFromBytes(flags, reader, d.value);
    // The reader and the copied bytes end with this function, so the returned value has to hold
    // its own data.
    d.consumed = reader.Consumed();
    return d;
}

// Status comes first, then the timestamp, four bytes each. The casts keep the bit pattern, so -1
// goes out as four 0xFF bytes.
Bytes StatusAndTimestamp(int32_t status, int32_t timestamp)
{
    return Body().U32(static_cast<uint32_t>(status)).U32(static_cast<uint32_t>(timestamp));
}

// The bytes are spelled out by hand while the fields come from a value built through constructors
// and setters, so neither side is derived from the other.
struct Golden {
    const char* what;
    Bytes bytes;  // under flags 13
    std::string fields;
};

// One value of each kind under flags 13, written out from the layout.
std::vector<Golden> GoldenValues()
{
    // The 1D, 3D and 6D payloads hold no quality, so infinity is what a decoded value of these
    // kinds must report.
    const double inf = std::numeric_limits<double>::infinity();
    KValue1D one(1.5, inf);
    one.SetStatus(7);
    one.SetTimestamp(9);
    // Only three of the four coordinates travel, 24 bytes in all. The fourth has to come out as 1.
    KValue3D point(Vector(1, -2, 3, 1), inf);
    point.SetStatus(-1);
    point.SetTimestamp(INT32_MIN);
    KValue6D pose(TurnedFrame(), inf);
    pose.SetStatus(0);
    pose.SetTimestamp(100000);
    // Just the first array is in the payload, as eight raw bytes. The second is the quality and
    // keeps its default.
    KValueTime time({1, 2, 3, 4, 5, 6, 7, 0xC8}, {});
    time.SetStatus(1);
    time.SetTimestamp(2);
    // Here the quality does travel: 8 + 8 bytes for the two doubles and 2 + 2 for the intensities
    // make a payload of 20. 65535 is the largest intensity that two bytes can hold.
    KValueCentroid centroid(12.5, 0.75, 3, 65535);
    centroid.SetStatus(32767);
    centroid.SetTimestamp(-1);
    // Other tests pick entries by position, 2 for the 6D value and 4 for the centroid, so keep the
    // order when adding kinds.
    return {
        {"1D", Body().U8(1).F64(1.5).Append(StatusAndTimestamp(7, 9)), Fields(one)},
        {"3D", Body().U8(2).F64(1).F64(-2).F64(3).Append(StatusAndTimestamp(-1, INT32_MIN)), Fields(point)},
        {"6D, translation first, then the rotation column by column",
         Body()
             .U8(3)
             .F64(2).F64(3).F64(6)     // translation
             .F64(0).F64(1).F64(0)     // column 0
             .F64(-1).F64(0).F64(0)    // column 1
             .F64(0).F64(0).F64(1)     // column 2
             .Append(StatusAndTimestamp(0, 100000)),
         Fields(pose)},
        {"time", Body().Append({0x04, 1, 2, 3, 4, 5, 6, 7, 0xC8}).Append(StatusAndTimestamp(1, 2)), Fields(time)},
        {"centroid", Body().U8(5).F64(12.5).F64(0.75).U16(3).U16(65535).Append(StatusAndTimestamp(32767, -1)),
         Fields(centroid)},
    };
}

}

TEST(ValueBytes, GoldenOneDimensional)
{
    // Written as raw bytes, without the Body helper, to pin the byte order itself. Numbers go low
    // byte first: 1.5 is 0x3FF8000000000000, so F8 3F comes last. The length is 1 + 8 + 4 + 4 =
    // 17.
    const Bytes bytes = {0x01, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0x3F,
                         0x07, 0x00, 0x00, 0x00, 0x09, 0x00, 0x00, 0x00};
    const Decoded d = DecodeValue(kAll, bytes);
    ASSERT_EQ(d.result, 0);
    ASSERT_TRUE(d.value);
    EXPECT_EQ(d.consumed, 17u);
    EXPECT_EQ(d.value->GetType(), 1);
    EXPECT_EQ(d.value->GetValue(), 1.5);
    EXPECT_EQ(d.value->GetQuality(), std::numeric_limits<double>::infinity());
    EXPECT_EQ(d.value->GetStatus(), 7);
    EXPECT_EQ(d.value->GetTimestamp(), 9);
}

TEST(ValueBytes, GoldenEveryKind)
{
    for (const Golden& g : GoldenValues()) {
        const Decoded d = DecodeValue(kAll, g.bytes);
        ASSERT_EQ(d.result, 0) << g.what;
        ASSERT_TRUE(d.value) << g.what;
        EXPECT_EQ(Fields(*d.value), g.fields) << g.what;
        EXPECT_EQ(d.consumed, g.bytes.size()) << g.what;
        // The size function must agree with both the handwritten bytes and what the reader
        // consumed, so a layout change has to be made in both places.
        EXPECT_EQ(static_cast<std::size_t>(GetEncodedValueSize(kAll, d.value->GetType())), g.bytes.size()) << g.what;
    }
    // The 6D value: 1 + 96 + 4 + 4 bytes, and its number is the translation's length.
    const Decoded pose = DecodeValue(kAll, GoldenValues()[2].bytes);
    EXPECT_EQ(pose.consumed, 105u);
    // The translation is 2, 3, 6, and the root of 4 + 9 + 36 is exactly 7, so an exact comparison
    // works.
    EXPECT_EQ(pose.value->GetValue(), 7.0);
}

TEST(ValueBytes, EncodedSizes)
{
    // A size is one type byte, plus the payload under flag 1, plus four bytes for each of flags 4
    // and 8. A 3D value under 13 takes 1 + 24 + 4 + 4 = 33. Types 0, 6 and 255 have no payload, so
    // under 13 they take 9.
    const struct {
        uint16_t flags;
        int sizes[8];  // types 0 to 6, then 255
    } table[] = {
        {0, {1, 1, 1, 1, 1, 1, 1, 1}},
        {2, {1, 1, 1, 1, 1, 1, 1, 1}},
        {1, {1, 9, 25, 97, 9, 21, 1, 1}},
        {4, {5, 5, 5, 5, 5, 5, 5, 5}},
        {12, {9, 9, 9, 9, 9, 9, 9, 9}},
        {13, {9, 17, 33, 105, 17, 29, 9, 9}},
        {15, {9, 17, 33, 105, 17, 29, 9, 9}},
    };
    const int types[8] = {0, 1, 2, 3, 4, 5, 6, 255};
    for (const auto& row : table)
        for (int i = 0; i < 8; ++i)
            EXPECT_EQ(GetEncodedValueSize(row.flags, types[i]), row.sizes[i])
                << "flags " << row.flags << " type " << types[i];
}

// Without the payload flag every kind comes with its defaults, followed only by the words
// the flags announce.
TEST(ValueBytes, DefaultsWithoutPayload)
{
    const Bytes negativeNaN = {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF8, 0xFF};
    const double inf = std::numeric_limits<double>::infinity();
    for (int type = 1; type <= 5; ++type) {
        // The extra 0xEE must stay unread; consuming exactly one byte proves it.
        const Decoded d = DecodeValue(0, {static_cast<uint8_t>(type), 0xEE});
        ASSERT_EQ(d.result, 0) << type;
        ASSERT_TRUE(d.value) << type;
        EXPECT_EQ(d.consumed, 1u);
        EXPECT_EQ(d.value->GetType(), type);
        EXPECT_EQ(d.value->GetStatus(), 32767);
        EXPECT_EQ(d.value->GetTimestamp(), -1);
    }

    const Decoded one = DecodeValue(12, Concat({{0x01}, StatusAndTimestamp(5, 6)}));
    ASSERT_EQ(one.result, 0);
    EXPECT_EQ(one.consumed, 9u);
    EXPECT_EQ(Fields(*one.value), Fields([] {
                  KValue1D v;
                  v.SetStatus(5);
                  v.SetTimestamp(6);
                  return v;
              }()));
    const double value = one.value->GetValue();
    // NaN never compares equal to itself, so the bytes are compared. This also pins the sign bit,
    // which an isnan check would miss.
    EXPECT_EQ(std::memcmp(&value, negativeNaN.data(), 8), 0);
    EXPECT_EQ(one.value->GetQuality(), inf);

    const Decoded point = DecodeValue(0, {0x02});
    const Vector& p = dynamic_cast<const KValue3D&>(*point.value).GetPoint();
    EXPECT_TRUE(std::isnan(p[0]) && std::isnan(p[1]) && std::isnan(p[2]));
    // With a fourth coordinate of 1 the default is a point, not a direction.
    EXPECT_EQ(p[3], 1.0);
    EXPECT_EQ(point.value->GetQuality(), inf);

    const Decoded pose = DecodeValue(0, {0x03});
    EXPECT_EQ(dynamic_cast<const KValue6D&>(*pose.value).GetFrame(), Frame());

    const Decoded time = DecodeValue(0, {0x04});
    EXPECT_EQ(Fields(*time.value), Fields(KValueTime(KValueTime::Bytes{}, KValueTime::Bytes{})));
    EXPECT_EQ(time.value->GetValue(), 0.0);
    // Unlike the other kinds, a time value has a default quality of 0, not infinity.
    EXPECT_EQ(time.value->GetQuality(), 0.0);

    const Decoded centroid = DecodeValue(0, {0x05});
    EXPECT_EQ(Fields(*centroid.value), Fields(KValueCentroid(KValue::NoValue(), inf, 0, 0)));

    // With the payload alone, the centroid keeps its default status and timestamp.
    const Decoded payloadOnly = DecodeValue(1, GoldenValues()[4].bytes);
    // The golden centroid has 29 bytes; without flags 4 and 8 the reader stops after 1 + 20 and
    // leaves the last two words alone.
    EXPECT_EQ(payloadOnly.consumed, 21u);
    EXPECT_EQ(payloadOnly.value->GetStatus(), 32767);
    EXPECT_EQ(payloadOnly.value->GetTimestamp(), -1);
    EXPECT_EQ(payloadOnly.value->GetQuality(), 0.75);
}

// An unknown type makes no value, reads no payload, and still consumes the status and
// timestamp words.
TEST(ValueBytes, UnknownType)
{
    // 0 and 6 lie just outside the known range of 1 to 5; the others are further away.
    for (uint8_t type : {0, 6, 7, 128, 255}) {
        EXPECT_FALSE(CreateValue(type));
        for (uint16_t flags : {0, 1, 4, 8, 13}) {
            // The 100 filler bytes give a payload read by mistake enough data to succeed, so it
            // would show up as a wrong count and not as a body that is too short.
            const Bytes bytes = Concat({{type}, StatusAndTimestamp(1, 2), Bytes(100, 0x11)});
            const Bytes copy(bytes);
            KMessageReader reader(copy.data(), copy.size());
            // The pointer starts out filled, so finding it null afterwards shows that the call
            // cleared it.
            std::unique_ptr<KValue> out(new KValue1D);
            EXPECT_EQ(ReadValueFromBytes(flags, reader, out), 0);
            EXPECT_FALSE(out) << int(type);
            EXPECT_EQ(reader.Consumed(), static_cast<std::size_t>(GetEncodedValueSize(flags, type)))
                << int(type) << " " << flags;
        }
    }
}

TEST(ValueBytes, EveryTruncationRefused)
{
    for (const Golden& g : GoldenValues()) {
        // The cuts run from no bytes at all, where even the type is absent, to one byte short of
        // the whole value.
        for (std::size_t keep = 0; keep < g.bytes.size(); ++keep) {
            // The error list is compared as a whole below, so codes from the previous round must
            // be gone.
            ClearErrors();
            const Bytes cut(g.bytes.begin(), g.bytes.begin() + static_cast<std::ptrdiff_t>(keep));
            const Bytes copy(cut);
            KMessageReader reader(copy.data(), copy.size());
            std::unique_ptr<KValue> out(new KValue1D);
            EXPECT_EQ(ReadValueFromBytes(kAll, reader, out), kTooShort) << g.what << keep;
            EXPECT_FALSE(out) << g.what << keep;
            EXPECT_EQ(ErrorCodes(), std::vector<int>{kTooShort}) << g.what << keep;
        }
    }
    // An unknown type cut inside its words is refused too.
    EXPECT_EQ(DecodeValue(kAll, {0x00, 1, 2, 3, 4, 5}).result, kTooShort);
}

// Values side by side, as a cycle row carries them.
TEST(ValueBytes, ValuesInARow)
{
    Bytes row;
    for (const Golden& g : GoldenValues())
        row = Concat({row, g.bytes});
    // Type 9 is unknown, but its nine bytes must still be consumed for the row to end with nothing
    // remaining.
    row = Concat({row, {0x09}, StatusAndTimestamp(0, 0)});
    // One reader runs through the whole row, so a wrong length in one value would shift all those
    // after it.
    KMessageReader reader(row.data(), row.size());
    for (const Golden& g : GoldenValues()) {
        std::unique_ptr<KValue> v;
        ASSERT_EQ(ReadValueFromBytes(kAll, reader, v), 0);
        EXPECT_EQ(Fields(*v), g.fields);
    }
    std::unique_ptr<KValue> none;
    EXPECT_EQ(ReadValueFromBytes(kAll, reader, none), 0);
    EXPECT_FALSE(none);
    EXPECT_EQ(reader.Remaining(), 0u);
}
