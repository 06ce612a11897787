/*
 * Checks that the message writer and reader agree on one byte layout and refuse whatever does not
 * fit. A table of sample fields pairs a wire image with a function that writes it and one that
 * reads it back; the first three tests run that table through exact, shortened and again shortened
 * buffers. The later tests take single rules: sticky failure, counts that overflow, null buffers,
 * text length limits, floating values, and records. Refused reads show up as 15066 and refused
 * writes as 15067, both in the cursor's own result and in the shared KErrorHandler, whose root is
 * what the most recent failure left.
 */
#include "error/KErrorHandler.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <limits>
#include <string>
#include <vector>

using Bytes = std::vector<uint8_t>;

namespace {

// One value of each kind and its wire bytes: little-endian whatever the host, IEEE-754 images.
struct Field {
    // Shown in assertion messages, so a failure inside the loops tells which table row caused it.
    const char* name;
    // Serves as the expected output of write and as the input of readBack; its size also sets the
    // buffer sizes, so a wrong byte count here breaks the short-buffer tests too.
    Bytes bytes;
    // Must issue a single writer call: the short-write test expects nothing at all to be written,
    // which two calls in a row would not guarantee.
    bool (*write)(KMessageWriter&);
    bool (*readBack)(KMessageReader&);  // reads one value and says whether it is the expected one
};

// Values are picked so that swapped bytes or a lost sign show: 0x1234 must come out as 34 12, and
// -2 as FE FF. Text carries a two-byte length first, so "a\0c" is 03 00 followed by three bytes,
// the zero among them. The runs and the record are written as raw bytes, so for them it is the
// reader's decoding that is tested. A new row is picked up by the three table tests without
// further changes.
const Field kFields[] = {
    {"u8", {0xAB}, [](KMessageWriter& w) { return w.WriteU8(0xAB); },
     [](KMessageReader& r) { uint8_t v = 0; return r.ReadU8(v) && v == 0xAB; }},
    {"u16", {0x34, 0x12}, [](KMessageWriter& w) { return w.WriteU16(0x1234); },
     [](KMessageReader& r) { uint16_t v = 0; return r.ReadU16(v) && v == 0x1234; }},
    {"i16", {0xFE, 0xFF}, [](KMessageWriter& w) { return w.WriteI16(-2); },
     [](KMessageReader& r) { int16_t v = 0; return r.ReadI16(v) && v == -2; }},
    {"u32", {0x78, 0x56, 0x34, 0x12}, [](KMessageWriter& w) { return w.WriteU32(0x12345678); },
     [](KMessageReader& r) { uint32_t v = 0; return r.ReadU32(v) && v == 0x12345678; }},
    {"i32", {0x00, 0x00, 0x00, 0x80}, [](KMessageWriter& w) { return w.WriteI32(INT32_MIN); },
     [](KMessageReader& r) { int32_t v = 0; return r.ReadI32(v) && v == INT32_MIN; }},
    {"float", {0x00, 0x00, 0xC0, 0xBF}, [](KMessageWriter& w) { return w.WriteFloat(-1.5f); },
     [](KMessageReader& r) { float v = 0; return r.ReadFloat(v) && v == -1.5f; }},
    {"double", {0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0xF0, 0x3F}, [](KMessageWriter& w) { return w.WriteDouble(1.0); },
     [](KMessageReader& r) { double v = 0; return r.ReadDouble(v) && v == 1.0; }},
    {"text", {0x03, 0x00, 'a', 0x00, 'c'}, [](KMessageWriter& w) { return w.WriteString(std::string("a\0c", 3)); },
     [](KMessageReader& r) { std::string v; return r.ReadString(v) && v == std::string("a\0c", 3); }},
    {"empty text", {0x00, 0x00}, [](KMessageWriter& w) { return w.WriteString(""); },
     [](KMessageReader& r) { std::string v = "old"; return r.ReadString(v) && v.empty(); }},
    {"bytes", {0x01, 0xFF, 0x7F}, [](KMessageWriter& w) { const uint8_t b[] = {1, 0xFF, 0x7F}; return w.WriteBytes(b, 3); },
     [](KMessageReader& r) { uint8_t b[3] = {}; return r.ReadBytes(b, 3) && b[0] == 1 && b[1] == 0xFF && b[2] == 0x7F; }},
    {"u16 run", {0x34, 0x12, 0xFF, 0x00, 0x00, 0x80},
     [](KMessageWriter& w) { const uint8_t b[] = {0x34, 0x12, 0xFF, 0x00, 0x00, 0x80}; return w.WriteBytes(b, 6); },
     [](KMessageReader& r) { uint16_t v[3] = {}; return r.ReadU16Array(v, 3) && v[0] == 0x1234 && v[1] == 0xFF && v[2] == 0x8000; }},
    {"float run", {0x00, 0x00, 0xC0, 0xBF, 0x00, 0x00, 0x80, 0x3F},
     [](KMessageWriter& w) { const uint8_t b[] = {0x00, 0x00, 0xC0, 0xBF, 0x00, 0x00, 0x80, 0x3F}; return w.WriteBytes(b, 8); },
     [](KMessageReader& r) { float v[2] = {}; return r.ReadFloatArray(v, 2) && v[0] == -1.5f && v[1] == 1.0f; }},
    // A record taken whole: a u16, a u32, a float and a double at their offsets.
    {"record", {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0xBF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F},
     [](KMessageWriter& w) {
         const uint8_t b[] = {0x34, 0x12, 0x78, 0x56, 0x34, 0x12, 0x00, 0x00, 0xC0, 0xBF, 0, 0, 0, 0, 0, 0, 0xF0, 0x3F};
         return w.WriteBytes(b, 18);
     },
     [](KMessageReader& r) {
         // The fields are packed without padding: 2 + 4 + 4 + 8 = 18 bytes, at offsets 0, 2, 6 and
         // 10. The u32 therefore starts at an offset that is not a multiple of four.
         KMessageRecord<18> v;
         return r.TakeRecord(v) && v.U16(0) == 0x1234 && v.U32(2) == 0x12345678 && v.Float(6) == -1.5f
                && v.Double(10) == 1.0;
     }},
};

}

TEST(MessageCursor, EachKindHasItsWireForm)
{
    for (const Field& f : kFields) {
        // Buffers of exactly the field's size: a step past either end is caught by the sanitizer.
        Bytes out(f.bytes.size());
        KMessageWriter writer(out.data(), out.size());
        // A field that exactly fills the buffer has to be accepted, which catches a bounds test
        // that is off by one towards refusing.
        EXPECT_TRUE(f.write(writer)) << f.name;
        EXPECT_EQ(writer.Written(), f.bytes.size()) << f.name;
        EXPECT_EQ(out, f.bytes) << f.name;

        Bytes in = f.bytes;
        KMessageReader reader(in.data(), in.size());
        EXPECT_TRUE(f.readBack(reader)) << f.name;
        // Consumed and Remaining are both checked because a reader could return the right value
        // and still advance by the wrong amount.
        EXPECT_EQ(reader.Consumed(), in.size()) << f.name;
        EXPECT_EQ(reader.Remaining(), 0u) << f.name;
        EXPECT_EQ(reader.Result(), 0) << f.name;
    }
}

TEST(MessageCursor, EveryShortReadFailsWithoutMovingOrReadingPastTheEnd)
{
    for (const Field& f : kFields) {
        // Tries all proper prefixes, from no bytes up to one missing. For the five-byte text this
        // covers a cut inside the length (1), right after it (2), and inside the characters (3 and
        // 4).
        for (std::size_t size = 0; size < f.bytes.size(); ++size) {
            Bytes in(f.bytes.begin(), f.bytes.begin() + size);
            KMessageReader reader(in.data(), in.size());
            EXPECT_FALSE(f.readBack(reader)) << f.name << " in " << size;
            // readBack also returns false when a value merely differs, so the failed state is what
            // proves that the read itself was refused.
            EXPECT_TRUE(reader.Failed());
            EXPECT_EQ(reader.Consumed(), 0u) << f.name << " in " << size;
            EXPECT_EQ(reader.Result(), 15066);
            EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 15066);
        }
    }
    // Looks at the root left by the last refusal of the loops; the text belongs to code 15066.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KMessage::Decode(): Error \n\t The message body ends before the fields it announces. "
              "(KMESSAGE_DECODE_BODYTOOSHORT)");
}

TEST(MessageCursor, EveryShortWriteFailsWithoutWriting)
{
    for (const Field& f : kFields) {
        for (std::size_t size = 0; size < f.bytes.size(); ++size) {
            // No sample image contains 0xEE, so a single stray byte would show. With three bytes
            // of room for the five-byte text, the length alone would fit, and it must still not be
            // written.
            Bytes out(size, 0xEE);
            KMessageWriter writer(out.data(), out.size());
            EXPECT_FALSE(f.write(writer)) << f.name << " in " << size;
            EXPECT_EQ(writer.Written(), 0u);
            EXPECT_EQ(out, Bytes(size, 0xEE)) << f.name << " in " << size;
            EXPECT_EQ(writer.Result(), 15067);
        }
    }
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KMessage::Encode(): Error \n\t The message body does not fit the space left for it. "
              "(KMESSAGE_ENCODE_BODYTOOLONG)");
}

TEST(MessageCursor, FailureIsStickyAndReportedOnce)
{
    const Bytes in = {0x01, 0x02, 0x03};
    KMessageReader reader(in.data(), in.size());
    uint32_t big = 7;
    EXPECT_FALSE(reader.ReadU32(big));
    // A refused number read sets its output to 0 rather than leaving the old 7, whereas a refused
    // string read further down leaves its target untouched.
    EXPECT_EQ(big, 0u);
    uint8_t small = 9;
    EXPECT_FALSE(reader.ReadU8(small));  // would fit, but the body is already refused
    EXPECT_EQ(small, 0);
    std::string text = "kept";
    EXPECT_FALSE(reader.ReadString(text));
    EXPECT_EQ(text, "kept");
    // Zero bytes would fit in any body, so false here can come only from the earlier failure.
    EXPECT_FALSE(reader.Require(0));
    EXPECT_EQ(reader.Consumed(), 0u);
    // Index 0 means the tree still holds just its root: the refusals that followed the first one
    // stacked nothing on top.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), 0);

    Bytes out(3);
    KMessageWriter writer(out.data(), out.size());
    EXPECT_FALSE(writer.WriteU32(1));
    // One byte would fit in the three that are free; the refusal comes from the failed WriteU32
    // before it.
    EXPECT_FALSE(writer.WriteU8(1));
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), 0);
}

TEST(MessageCursor, TextLongerThanItsBodyFailsWhole)
{
    // The length announces 6 bytes, 3 follow: nothing is taken, not even the length.
    const Bytes in = {0x06, 0x00, 'a', 'b', 'c'};
    KMessageReader reader(in.data(), in.size());
    std::string text = "before";
    EXPECT_FALSE(reader.ReadString(text));
    EXPECT_EQ(text, "before");
    EXPECT_EQ(reader.Consumed(), 0u);
    EXPECT_EQ(reader.Result(), 15066);
}

TEST(MessageCursor, RequireChecksACountAgainstWhatRemains)
{
    // Only the length matters here; the content is 24 zero bytes.
    const Bytes in(24);
    struct Case {
        std::size_t count, size;
        bool fits;
    };
    // The pairs are count and element size, set against 24 bytes: 2 x 12 and 3 x 8 fill them
    // exactly, 3 x 9 = 27 is too much. A size of 0 fits with any count, so a check that divides by
    // the size has to treat 0 apart. In the wrapping pair, half the range plus one, times 2, comes
    // to 0 in size_t arithmetic and would look as if it fitted.
    const Case cases[] = {
        {2, 12, true},
        {3, 8, true},
        {24, 1, true},
        {0, 100, true},
        {5, 0, true},
        {25, 1, false},
        {3, 9, false},
        // A product that wraps must not pass for a small one.
        {std::numeric_limits<std::size_t>::max() / 2 + 1, 2, false},
        {std::numeric_limits<std::size_t>::max(), std::numeric_limits<std::size_t>::max(), false},
    };
    for (const Case& c : cases) {
        // Needs a fresh reader per case, since one refusal would make the following cases fail as
        // well.
        KMessageReader reader(in.data(), in.size());
        EXPECT_EQ(reader.Require(c.count, c.size), c.fits) << c.count << " x " << c.size;
        EXPECT_EQ(reader.Failed(), !c.fits);
        EXPECT_EQ(reader.Consumed(), 0u);
    }

    KMessageReader reader(in.data(), in.size());
    uint32_t skip = 0;
    ASSERT_TRUE(reader.ReadU32(skip));
    // Four of the 24 bytes are gone, so 20 is the most that may pass. The check is made against
    // what remains, not against the whole body.
    EXPECT_TRUE(reader.Require(20));
    EXPECT_FALSE(reader.Require(21));
}

TEST(MessageCursor, EmptyAndNullBuffersHoldNothing)
{
    // A null pointer overrides the stated length of 16, so the cursor counts as empty.
    KMessageReader reader(nullptr, 16);
    EXPECT_EQ(reader.Remaining(), 0u);
    // Asking for zero bytes succeeds even with null on both sides. It has to come before ReadU8,
    // whose failure would make it false.
    EXPECT_TRUE(reader.ReadBytes(nullptr, 0));
    uint8_t v = 0;
    EXPECT_FALSE(reader.ReadU8(v));

    KMessageWriter writer(nullptr, 16);
    EXPECT_EQ(writer.Remaining(), 0u);
    EXPECT_TRUE(writer.WriteBytes(nullptr, 0));
    EXPECT_FALSE(writer.WriteU8(1));
}

TEST(MessageCursor, TextTooLongForItsLengthIsNeverCut)
{
    const std::string longest(65535, 'x');
    // Room for the length and 65536 characters, so the second text below would fit the space; only
    // its two-byte length field, which ends at 65535, can be the reason to refuse it.
    Bytes out(2 + 65536);
    KMessageWriter writer(out.data(), out.size());
    ASSERT_TRUE(writer.WriteString(longest));
    EXPECT_EQ(out[0], 0xFF);
    EXPECT_EQ(out[1], 0xFF);
    EXPECT_EQ(writer.Written(), 65537u);

    KMessageWriter other(out.data(), out.size());
    // Cut to 16 bits, 65536 would become a length of 0 followed by characters that no reader
    // expects.
    EXPECT_FALSE(other.WriteString(std::string(65536, 'y')));
    EXPECT_EQ(other.Written(), 0u);
    EXPECT_EQ(other.Result(), 15067);
}

TEST(MessageCursor, FloatingImagesCarryEveryBit)
{
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const double values[] = {0.0, -0.0, 3.141592653589793, std::numeric_limits<double>::denorm_min(),
                             std::numeric_limits<double>::infinity()};
    for (double d : values) {
        // Eight bytes for the double and four for the float, filled exactly.
        Bytes buffer(12);
        KMessageWriter writer(buffer.data(), buffer.size());
        ASSERT_TRUE(writer.WriteDouble(d));
        ASSERT_TRUE(writer.WriteFloat(nan));
        KMessageReader reader(buffer.data(), buffer.size());
        // Starts at 1, which is none of the tested values, so a read that stored nothing would be
        // noticed.
        double back = 1;
        float f = 0;
        ASSERT_TRUE(reader.ReadDouble(back));
        ASSERT_TRUE(reader.ReadFloat(f));
        // -0.0 and 0.0 compare equal, so the sign needs its own check; NaN is unequal even to
        // itself and is therefore tested with isnan.
        EXPECT_EQ(std::signbit(back), std::signbit(d));
        EXPECT_EQ(back, d);
        EXPECT_TRUE(std::isnan(f));
    }
}

// A look at a record moves nothing; a field beyond the record reads 0, and a record that could
// not be taken reads 0 everywhere.
TEST(MessageCursor, RecordsAreReadOnlyWithinThemselves)
{
    const Bytes in = {0x01, 0x02, 0x03, 0x04, 0x05};
    KMessageReader reader(in.data(), in.size());
    KMessageRecord<4> record;
    ASSERT_TRUE(reader.PeekRecord(record));
    EXPECT_EQ(reader.Consumed(), 0u);
    EXPECT_EQ(record.U32(0), 0x04030201u);
    EXPECT_EQ(record.U16(2), 0x0403);
    // Needs bytes 3 and 4. Byte 4 exists in the body as 0x05 but lies outside the four-byte
    // record, so the limit is the record and not the body.
    EXPECT_EQ(record.U16(3), 0) << "reaches past the record";
    EXPECT_EQ(record.U32(1), 0u);

    ASSERT_TRUE(reader.TakeRecord(record));
    EXPECT_EQ(reader.Consumed(), 4u);
    // One byte is left and four are needed. The record still held its earlier content, which the
    // failed take must clear, while the position stays at 4.
    EXPECT_FALSE(reader.TakeRecord(record));
    EXPECT_EQ(record.U16(0), 0);
    EXPECT_EQ(reader.Consumed(), 4u);
    EXPECT_EQ(reader.Result(), 15066);
}

// A run of records is taken whole or not at all; a record beyond the run reads 0.
TEST(MessageCursor, RunOfRecordsIsTakenWholeOrNotAtAll)
{
    const Bytes in = {0x01, 0x02, 0x03, 0x04, 0x05};
    KMessageReader reader(in.data(), in.size());
    KMessageRecords<2> records;
    // Three records of two bytes need 6 and the body has 5, so not even the two that would fit are
    // handed out.
    EXPECT_FALSE(reader.TakeRecords(records, 3));
    EXPECT_EQ(records.Count(), 0u);
    EXPECT_EQ(reader.Consumed(), 0u);
    EXPECT_EQ(reader.Result(), 15066);

    KMessageReader again(in.data(), in.size());
    ASSERT_TRUE(again.TakeRecords(records, 2));
    EXPECT_EQ(again.Consumed(), 4u);
    EXPECT_EQ(records[1].U16(0), 0x0403);
    // One byte is left over after the run, but it does not leak into a record past the end.
    EXPECT_EQ(records[2].U16(0), 0) << "beyond the run";
    KMessageReader huge(in.data(), in.size());
    // On a 64-bit size_t the count is 2^63 + 1; doubled, it wraps to 2, which would fit in five
    // bytes.
    EXPECT_FALSE(huge.TakeRecords(records, SIZE_MAX / 2 + 2)) << "a count whose bytes overflow";
}

TEST(MessageCursor, RunOfNumbersIsReadWholeOrLeftAsItWas)
{
    const Bytes in = {1, 0, 2, 0, 3};
    uint16_t values[3] = {7, 7, 7};
    KMessageReader reader(in.data(), in.size());
    EXPECT_FALSE(reader.ReadU16Array(values, 3));
    // The first two numbers, 1 and 2, are present in the body, yet the array keeps its 7s: unlike
    // a refused single number, a refused run does not clear its output.
    EXPECT_EQ(values[0], 7);
    EXPECT_EQ(values[2], 7);
    EXPECT_EQ(reader.Result(), 15066);

    // A count that would overflow the byte count is refused, not wrapped.
    KMessageReader huge(in.data(), in.size());
    EXPECT_FALSE(huge.ReadU16Array(values, SIZE_MAX / 2 + 2));
    EXPECT_EQ(huge.Consumed(), 0u);

    KMessageReader empty(nullptr, 0);
    EXPECT_TRUE(empty.ReadU16Array(values, 0));
    EXPECT_EQ(empty.Result(), 0);
}
