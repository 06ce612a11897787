// The cycle message: its grid decoded from bytes written out by hand, the body length the
// transport checks, every truncation and every count the body cannot hold, and the reaction
// that hands the rows on one at a time.

#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "launcher/corvel/KMessageCorvelServer2CorvelClient_cycle.h"
#include "launcher/corvel/KValue.h"
#include "recording_corvel_client.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using Calls = std::vector<std::string>;
using Cycle = KMessageCorvelServer2CorvelClient_cycle;

// The sum of 1, 4 and 8. The cases below show the parts: flags 1 bring the payload alone, and
// flags 12 bring status and timestamp without it. A one-dimensional value under 13 takes 1 + 8 + 4
// + 4 = 17 bytes, the figure behind most lengths in these tests.
const uint16_t kAll = 13;  // payload, status, timestamp

// The fixed part of the body: 2 + 4 + 2 + 2 + 2 = 12 bytes. The expected lengths below start from
// this 12. The row and column counts are written as given, so a test can announce a grid that the
// bytes after it do not match.
Body Header(uint16_t channel, uint32_t value, uint16_t rows, uint16_t columns, uint16_t flags)
{
    return Body().U16(channel).U32(value).U16(rows).U16(columns).U16(flags);
}

// A one-dimensional value under flags 13.
Bytes Value1D(double value, int32_t status, int32_t timestamp)
{
    return Body().U8(1).F64(value).U32(static_cast<uint32_t>(status)).U32(static_cast<uint32_t>(timestamp));
}

// Two rows of three one-dimensional values under flags 13.
Bytes TwoByThree()
{
    return Header(5, 7, 2, 3, kAll)
        .Append(Value1D(1.5, 1, 10))
        .Append(Value1D(2.5, 2, 20))
        .Append(Value1D(3.5, 3, 30))
        .Append(Value1D(-1, 4, 40))
        .Append(Value1D(-2, 5, 50))
        .Append(Value1D(-3, 6, 60));
}

// The cast names the receiver type, because messages have ReactToEvent overloads for more than one
// kind of receiver and the recording client has to be taken as a connection client.
int React(Cycle& cycle, RecordingCorvelClient& client)
{
    return cycle.ReactToEvent(static_cast<KCorvelConnectionClient*>(&client));
}

// Hands back the number of bytes really read. The tests compare it apart from BodyLength(), which
// is computed from the grid and can differ from it when the rows are of unlike kinds.
int DecodeInto(Cycle& cycle, const Bytes& body, std::size_t& consumed)
{
    return Decode(cycle, body, consumed);
}

}

TEST(CorvelCycle, Defaults)
{
    // Made through the class number, as for a received message. The grid is empty, so the length
    // is the 12 bytes of the fixed part and asking for a cell gives null.
    const MessagePtr created = Created(1373);
    ASSERT_NE(created, nullptr);
    const auto& cycle = dynamic_cast<const Cycle&>(*created);
    EXPECT_EQ(cycle.GetChannel(), 65535);
    EXPECT_EQ(cycle.GetLongValue(), 0u);
    EXPECT_EQ(cycle.GetRowCount(), 0);
    EXPECT_EQ(cycle.GetColumnCount(), 0);
    EXPECT_EQ(cycle.GetFlags(), 0);
    EXPECT_EQ(cycle.BodyLength(), 12);
    EXPECT_EQ(cycle.GetCell(0, 0), nullptr);
}

TEST(CorvelCycle, TwoRowsOfThreeAreHandedOnRowByRowAndReleased)
{
    Cycle cycle;
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeInto(cycle, TwoByThree(), consumed), 0);
    // 12 bytes of fixed part and 6 values of 17 bytes: 12 + 102 = 114.
    EXPECT_EQ(consumed, 114u);
    EXPECT_EQ(cycle.BodyLength(), 114);
    EXPECT_EQ(cycle.GetChannel(), 5);
    EXPECT_EQ(cycle.GetLongValue(), 7u);
    EXPECT_EQ(cycle.GetRowCount(), 2);
    EXPECT_EQ(cycle.GetColumnCount(), 3);
    EXPECT_EQ(cycle.GetFlags(), kAll);
    ASSERT_NE(cycle.GetCell(1, 2), nullptr);
    // Cells lie row after row, so row 1, column 2 is the sixth value written, the -3. Indexes past
    // either count, and negative ones, give null.
    EXPECT_EQ(cycle.GetCell(1, 2)->GetValue(), -3);
    EXPECT_EQ(cycle.GetCell(2, 0), nullptr);
    EXPECT_EQ(cycle.GetCell(0, 3), nullptr);
    EXPECT_EQ(cycle.GetCell(-1, 0), nullptr);

    RecordingCorvelClient client;
    EXPECT_EQ(React(cycle, client), 0);
    // The logged form is channel, value and number of cells, then each cell as
    // kind:value/status/timestamp. Two rows make two calls with the same channel and value.
    EXPECT_EQ(client.calls, (Calls {"OnCycle(5,7,3,1:1.5/1/10,1:2.5/2/20,1:3.5/3/30)",
                                    "OnCycle(5,7,3,1:-1/4/40,1:-2/5/50,1:-3/6/60)"}));
    // A row that was handed on no longer belongs to the message, so its cells read as null while
    // the row and column counts are not what tells a caller so.
    for (int row = 0; row < 2; ++row)
        for (int column = 0; column < 3; ++column)
            EXPECT_EQ(cycle.GetCell(row, column), nullptr);
    // The length stays what was received; a second reaction has nothing left to hand on.
    EXPECT_EQ(cycle.BodyLength(), 114);
    EXPECT_EQ(React(cycle, client), 0);
    EXPECT_EQ(client.calls.size(), 2u);
}

TEST(CorvelCycle, BodyLengthsOfTheEdges)
{
    struct Case {
        const char* name;
        Bytes body;
        uint16_t length;
        Calls calls;
    };
    // A value takes one byte for its kind plus what the flags select. Under 13 the kinds 1 to 5
    // take 17, 33, 105, 17 and 29 bytes; a kind outside that range has no payload and takes 1 + 4
    // + 4 = 9, and is logged as a dash. Rows without columns still make one call each, with 0
    // cells.
    const Case cases[] = {
        {"no rows", Header(1, 2, 0, 3, kAll), 12, {}},
        {"no columns, three rows", Header(1, 2, 3, 0, kAll), 12, {"OnCycle(1,2,0)", "OnCycle(1,2,0)", "OnCycle(1,2,0)"}},
        {"flags 0: one byte a value, defaults of the kind",
         Header(1, 2, 2, 2, 0).U8(1).U8(2).U8(5).U8(4), 16,
         {"OnCycle(1,2,2,1:-nan/32767/-1,2:-nan/32767/-1)", "OnCycle(1,2,2,5:-nan/32767/-1,4:0/32767/-1)"}},
        {"a first-row cell of type 0 counts 9 bytes under flags 13",
         Header(1, 2, 1, 2, kAll).U8(0).U32(3).U32(4).Append(Value1D(8, 0, 0)), 12 + 9 + 17,
         {"OnCycle(1,2,2,-,1:8/0/0)"}},
        {"a type beyond 5 too", Header(1, 2, 1, 1, kAll).U8(9).U32(3).U32(4), 12 + 9, {"OnCycle(1,2,1,-)"}},
        {"every kind in one row",
         Header(1, 2, 1, 5, kAll)
             .Append(Value1D(1, 0, 0))
             .U8(2).F64(1).F64(2).F64(3).U32(0).U32(0)
             .U8(3).Append(Bytes(96, 0)).U32(0).U32(0)
             .U8(4).Append(Bytes(8, 0)).U32(0).U32(0)
             .U8(5).F64(0.5).F64(0.25).U16(1).U16(2).U32(0).U32(0),
         12 + 17 + 33 + 105 + 17 + 29, {}},
        {"status and timestamp only", Header(1, 2, 1, 1, 12).U8(1).U32(6).U32(9), 12 + 9, {"OnCycle(1,2,1,1:-nan/6/9)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Cycle cycle;
        std::size_t consumed = 0;
        ASSERT_EQ(DecodeInto(cycle, c.body, consumed), 0);
        EXPECT_EQ(consumed, c.body.size());
        EXPECT_EQ(cycle.BodyLength(), c.length);
        RecordingCorvelClient client;
        EXPECT_EQ(React(cycle, client), 0);
        // An empty list means that the calls are not compared for this case; decode, lengths and
        // the result of the reaction are still checked.
        if (!c.calls.empty()) {
            EXPECT_EQ(client.calls, c.calls);
        }
    }
}

TEST(CorvelCycle, TheBodyLengthCountsEveryRowWithTheFirstRowsKinds)
{
    // A column whose kinds differ from row to row: the length the transport compares is not
    // what was read, so the message fails its length check.
    Cycle mixed;
    std::size_t consumed = 0;
    // Flags 1 leave the kind byte and the payload: 1 + 8 = 9 bytes in the first row and 1 + 24 =
    // 25 in the second. So 46 bytes are read, while the length takes the first row's 9 twice and
    // comes to 30.
    const Bytes body = Header(1, 2, 2, 1, 1).U8(1).F64(1).U8(2).F64(1).F64(2).F64(3);
    ASSERT_EQ(DecodeInto(mixed, body, consumed), 0);
    EXPECT_EQ(consumed, 12u + 9 + 25);
    EXPECT_EQ(mixed.BodyLength(), 12 + 2 * 9);

    // Each column's product is taken modulo 65536: a pose first, then 999 values of no kind.
    Body many = Header(1, 2, 1000, 1, 1).U8(3).Append(Bytes(96, 0));
    for (int i = 1; i < 1000; ++i)
        many.U8(7);
    Cycle wrapped;
    ASSERT_EQ(DecodeInto(wrapped, many, consumed), 0);
    EXPECT_EQ(consumed, 12u + 97 + 999);
    // The only column starts with a kind of 97 bytes, so its product is 1000 * 97 = 97000, which
    // is 31464 modulo 65536, and the length is 31476. Really read were 12 + 97 + 999 = 1108 bytes.
    EXPECT_EQ(wrapped.BodyLength(), 12 + (1000 * 97) % 65536);
}

TEST(CorvelCycle, AFailingHandlerStopsAtItsRowAndTheRestStayWithTheMessage)
{
    const Bytes body = Header(3, 4, 3, 1, kAll).Append(Value1D(1, 0, 0)).Append(Value1D(2, 0, 0)).Append(Value1D(3, 0, 0));
    Cycle cycle;
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeInto(cycle, body, consumed), 0);

    RecordingCorvelClient client;
    client.result = 4711;
    // Lets just the second call fail with 4711. The calls after it succeed, which is what allows
    // the second reaction below to finish.
    client.failingCall = 2;
    // The handler's 4711 stays at the root and the reaction's own code goes on top. The failing
    // call is logged too, but its row is kept: a row leaves the message when its call has
    // succeeded.
    EXPECT_EQ(React(cycle, client), 137302);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {4711, 137302}));
    EXPECT_EQ(client.calls, (Calls {"OnCycle(3,4,1,1:1/0/0)", "OnCycle(3,4,1,1:2/0/0)"}));
    EXPECT_EQ(cycle.GetCell(0, 0), nullptr);
    ASSERT_NE(cycle.GetCell(1, 0), nullptr);
    ASSERT_NE(cycle.GetCell(2, 0), nullptr);
    EXPECT_EQ(cycle.GetCell(2, 0)->GetValue(), 3);

    // Reacting again hands on what is left, never a row that is gone.
    EXPECT_EQ(React(cycle, client), 0);
    // The row with value 2 appears twice, once refused and once accepted, so a handler that fails
    // must expect to see the same row again.
    EXPECT_EQ(client.calls, (Calls {"OnCycle(3,4,1,1:1/0/0)", "OnCycle(3,4,1,1:2/0/0)", "OnCycle(3,4,1,1:2/0/0)",
                                    "OnCycle(3,4,1,1:3/0/0)"}));
    EXPECT_EQ(cycle.GetCell(2, 0), nullptr);

    // A message destroyed with rows it never handed on releases them (the sanitizer build
    // reports what leaks).
    Cycle kept;
    ASSERT_EQ(DecodeInto(kept, body, consumed), 0);
    RecordingCorvelClient refusing;
    // Without a failing call set, the very first call is refused, so all three rows are still with
    // the message when it is destroyed at the end of the test.
    refusing.result = 4711;
    EXPECT_EQ(React(kept, refusing), 137302);
}

TEST(CorvelCycle, EveryTruncationIsRefusedWithoutAGrid)
{
    const Bytes body = TwoByThree();
    // The helper returns the sizes at which the expectation did not hold, so an empty list is the
    // pass. The reader's 15066 is expected at the root with the cycle's 137304 on top.
    EXPECT_EQ(BodyBoundsNotKept([] { return MessagePtr(new Cycle); }, body, 137304, {15066, 137304}),
              std::vector<std::size_t> {});

    // A cut within the last value: the rows read before it are gone too.
    Cycle cycle;
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeInto(cycle, Bytes(body.begin(), body.end() - 1), consumed), 137304);
    EXPECT_EQ(cycle.GetRowCount(), 0);
    EXPECT_EQ(cycle.GetCell(0, 0), nullptr);
}

TEST(CorvelCycle, CountsTheBodyCannotHoldAreRefusedBeforeTheGridIsMade)
{
    struct Case {
        const char* name;
        Bytes body;
    };
    // Under flags 0 a value needs at least its kind byte, so 6 values cannot fit in 5 bytes, and
    // 65535 * 65535 is over four thousand million cells for a body with nothing left. In the last
    // case the first value takes 17 of the 20 bytes and the second has 3 of its 17.
    const Case cases[] = {
        {"65535 x 65535 values in no bytes", Header(1, 2, 65535, 65535, 0)},
        {"six values in five bytes", Header(1, 2, 2, 3, 0).Append(Bytes(5, 1))},
        {"two values in 20 bytes, 34 needed", Header(1, 2, 1, 2, kAll).Append(Value1D(1, 0, 0)).U8(1).U8(0).U8(0)},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ClearErrors();
        Cycle cycle;
        std::size_t consumed = 0;
        EXPECT_EQ(DecodeInto(cycle, c.body, consumed), 137304);
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {15066, 137304}));
        EXPECT_EQ(cycle.GetRowCount(), 0);
        RecordingCorvelClient client;
        // A refused message has no rows, so a reaction to it succeeds without calling the client.
        EXPECT_EQ(React(cycle, client), 0);
        EXPECT_TRUE(client.calls.empty());
    }
}

TEST(CorvelCycle, ADecodeReplacesTheGrid)
{
    Cycle cycle;
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeInto(cycle, TwoByThree(), consumed), 0);
    ASSERT_EQ(DecodeInto(cycle, Header(9, 8, 1, 1, kAll).Append(Value1D(42, 1, 2)), consumed), 0);
    // The new grid of one value gives 12 + 17 = 29. Nothing of the former 114 is left, and the
    // second row that existed before now reads as null.
    EXPECT_EQ(cycle.BodyLength(), 12 + 17);
    EXPECT_EQ(cycle.GetCell(1, 0), nullptr);
    RecordingCorvelClient client;
    EXPECT_EQ(React(cycle, client), 0);
    EXPECT_EQ(client.calls, Calls {"OnCycle(9,8,1,1:42/1/2)"});

    // A failed decode leaves nothing of the grid before it.
    ASSERT_EQ(DecodeInto(cycle, TwoByThree(), consumed), 0);
    // Announces one value and ends after the fixed part. The decode before it had filled a grid,
    // so the null cell and the bare length of 12 show that a failure empties the message instead
    // of restoring the old state.
    EXPECT_EQ(DecodeInto(cycle, Header(1, 1, 1, 1, kAll), consumed), 137304);
    EXPECT_EQ(cycle.GetCell(0, 0), nullptr);
    EXPECT_EQ(cycle.BodyLength(), 12);
}
