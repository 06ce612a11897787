/*
 * Checks how the message classes turn their fields into body bytes and back. A table pairs
 * hand-written wire bytes with functions that build the message to send and the one to decode
 * into, and four tests walk that table: encoding, decoding, cutting the body short and adding a
 * byte. The remaining tests cover class registration, length limits, messages that travel one way,
 * constructors, construction log records and the byte buffer of KMessageNBytes. A failed decode
 * shows both in its result and in the error tree that KErrorHandler holds for all tests, so the
 * truncation test clears the root before each attempt.
 */
#include "error/KErrorHandler.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "message/KMessageAcceptor2Connector_accept.h"
#include "message/KMessageAcknowledgement.h"
#include "message/KMessageByte.h"
#include "message/KMessageConnector2Acceptor_manifest.h"
#include "message/KMessageConnector2Acceptor_token.h"
#include "message/KMessageCorvelConfig2Remote_echoReply.h"
#include "message/KMessageEmpty.h"
#include "message/KMessageNBytes.h"
#include "message/KMessageReader.h"
#include "message/KMessageRemote2CorvelConfig_echoRequest.h"
#include "message/KMessageRemote2CorvelConfig_echoRoute.h"
#include "message/KMessageString.h"
#include "message/KMessageUnsignedLong.h"
#include "message/KMessageUnsignedShort.h"
#include "message/KMessageWriter.h"
#include "framework/message/message_body_support.h"

#include "framework/log/event_log_support.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <memory>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The text a default echo request carries. It is 39 characters long, which the table writes as the
// length bytes 39, 0, and which makes the default body 41 bytes.
const std::string kEchoRequestText = "<Request><Version>2</Version></Request>";
const std::string kEchoReplyText =
    "<EchoReply><Version>2</Version><IpAddressRemote>10.0.0.2</IpAddressRemote></EchoReply>";
const std::string kRouteText = "<Route><Version>2</Version><IpAddressRemote>10.0.0.2</IpAddressRemote>"
                               "<IpAddressConfig>10.0.0.1</IpAddressConfig></Route>";
// Exactly 20 characters, so its length appears in the manifest bytes as 0x14, 0x00. Changing the
// text means changing that row as well.
const std::string kTwentyBytes = "<Description></Desc>";
// The explicit length 18 keeps the zero byte in the middle, where a plain literal would end the
// string. "Full" is a literal of its own because F is a hex digit and would otherwise be read as
// part of the \xA7 escape. The whole text is 18 + 2 + 4 = 24 bytes.
const std::string kRefusal = std::string("1422\xA7Refused\0here\xA7", 18) + "2\xA7" + "Full";

// One row of the table. The tests skip a row whose function for their direction is empty. With an
// empty check, a decode is judged by its result, its byte count, the body length and, if the
// message can be sent, by encoding it again.
struct Golden {
    const char* name;
    std::function<MessagePtr()> sent;      // as a sender builds it; none for a message only received
    Bytes body;                            // the wire bytes, written out by hand
    std::function<MessagePtr()> received;  // the decode target; none for a message only sent
    std::function<void(KMessage&)> check;  // the decoded values
};

// Casts by reference, so a message of the wrong class throws std::bad_cast and fails the test
// instead of being read as something else. A base class works too: the echo messages are read as
// KMessageString.
template <typename T>
T& As(KMessage& message)
{
    return dynamic_cast<T&>(message);
}

// The table is built on the first call and shared by the tests after that. It stores functions,
// not messages, so a decode in one test cannot leave values behind for another.
const std::vector<Golden>& Goldens()
{
    // Some rows test more than their name says. "empty string" decodes into a message that already
    // holds "old", so the decoder must replace the text even when the new length is 0. The strings
    // with a zero byte show that the length prefix, not a terminator, ends a text. The manifest
    // body is two 4-byte numbers and three texts, the last one empty: 4 + 4 + (2 + 3) + (2 + 20) +
    // 2 = 37 bytes.
    static const std::vector<Golden> goldens = {
        {"empty", [] { return MessagePtr(new KMessageEmpty(5)); }, {}, [] { return Created(151); }, nullptr},
        {"acknowledgement", [] { return MessagePtr(new KMessageAcknowledgement(5)); }, {},
         [] { return Created(152); }, nullptr},
        {"string", [] { return MessagePtr(new KMessageString("abc", 0)); }, {0x03, 0x00, 0x61, 0x62, 0x63},
         [] { return Created(153); }, [](KMessage& m) { EXPECT_EQ(As<KMessageString>(m).GetString(), "abc"); }},
        {"empty string", [] { return MessagePtr(new KMessageString("", 0)); }, {0x00, 0x00},
         [] { return MessagePtr(new KMessageString("old", 0)); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageString>(m).GetString(), ""); }},
        {"string with zero bytes", [] { return MessagePtr(new KMessageString(std::string("a\0\xA7", 3), 0)); },
         {0x03, 0x00, 0x61, 0x00, 0xA7}, [] { return Created(153); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageString>(m).GetString(), std::string("a\0\xA7", 3)); }},
        {"unsigned short", [] { return MessagePtr(new KMessageUnsignedShort(4660, 0)); }, {0x34, 0x12},
         [] { return Created(155); }, [](KMessage& m) { EXPECT_EQ(As<KMessageUnsignedShort>(m).GetValue(), 4660); }},
        {"byte", [] { return MessagePtr(new KMessageByte(171, 0)); }, {0xAB}, [] { return Created(157); }, nullptr},
        {"n bytes",
         [] {
             // Room for four bytes but two set: the body must be the 2 bytes counted, not the
             // capacity of 4.
             auto m = std::make_unique<KMessageNBytes>(4, 0);
             m->SetByte(0, 0x10);
             m->SetByte(1, 0x20);
             return MessagePtr(m.release());
         },
         {0x10, 0x20},
         [] {
             // The count is not on the wire: the serial daemon's header gives it before decoding.
             MessagePtr m = Created(158);
             // A default object has a count of 0 and would read nothing, so the decode and
             // truncation tests depend on this call.
             As<KMessageNBytes>(*m).SetLength(2);
             return m;
         },
         nullptr},
        {"unsigned long", [] { return MessagePtr(new KMessageUnsignedLong(65536, 0)); }, {0x00, 0x00, 0x01, 0x00},
         [] { return Created(159); }, [](KMessage& m) { EXPECT_EQ(As<KMessageUnsignedLong>(m).GetValue(), 65536u); }},
        {"unsigned long, high bit", [] { return MessagePtr(new KMessageUnsignedLong(0xDEADBEEF, 0)); },
         {0xEF, 0xBE, 0xAD, 0xDE}, [] { return Created(159); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageUnsignedLong>(m).GetValue(), 0xDEADBEEFu); }},
        {"echo request", [] { return MessagePtr(new KMessageRemote2CorvelConfig_echoRequest); },
         Concat({{39, 0}, Bytes(kEchoRequestText.begin(), kEchoRequestText.end())}), [] { return Created(1360); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageString>(m).GetString(), kEchoRequestText); }},
        {"echo reply", [] { return MessagePtr(new KMessageCorvelConfig2Remote_echoReply(kEchoReplyText, 40000)); },
         Text(kEchoReplyText), [] { return Created(1361); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageString>(m).GetString(), kEchoReplyText); }},
        {"echo reply, version 1", [] { return MessagePtr(new KMessageCorvelConfig2Remote_echoReply(3)); },
         {0x00, 0x00}, [] { return Created(1361); }, nullptr},
        {"route notice", [] { return MessagePtr(new KMessageRemote2CorvelConfig_echoRoute(kRouteText, 9)); },
         Text(kRouteText), [] { return Created(1377); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageString>(m).GetString(), kRouteText); }},
        {"manifest", [] { return MessagePtr(new KMessageConnector2Acceptor_manifest(2, 2, "3.1", kTwentyBytes)); },
         Concat({{0x02, 0x00, 0x00, 0x00}, {0x02, 0x00, 0x00, 0x00}, {0x03, 0x00, '3', '.', '1'}, {0x14, 0x00},
                 Bytes(kTwentyBytes.begin(), kTwentyBytes.end()), {0x00, 0x00}}),
         nullptr, nullptr},
        {"manifest, large values",
         [] { return MessagePtr(new KMessageConnector2Acceptor_manifest(0x01020304, 0xFFFFFFFF, "", "b")); },
         {0x04, 0x03, 0x02, 0x01, 0xFF, 0xFF, 0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00, 'b', 0x00, 0x00}, nullptr, nullptr},
        {"accept, granted", nullptr, {0x00, 0x00, 0x00, 0x00, 0x07, 0x00, 0x00, 0x00}, [] { return Created(1423); },
         [](KMessage& m) {
             // The eight bytes are an empty refusal, an empty text, the token 7 and one more empty
             // text, two bytes each.
             auto& accept = As<KMessageAcceptor2Connector_accept>(m);
             EXPECT_EQ(accept.GetRefusal(), "");
             EXPECT_EQ(accept.GetText(), "");
             EXPECT_EQ(accept.GetToken(), 7);
         }},
        {"accept, refused", nullptr, Concat({Text(kRefusal), Text("abc"), {0x01, 0x02}, Text("z")}),
         [] { return Created(1423); },
         [](KMessage& m) {
             // The token bytes 01 02 are little-endian: 1 + 2 * 256 = 513. The closing text "z"
             // has no check here, but the decode test's byte count fails if it is not read.
             auto& accept = As<KMessageAcceptor2Connector_accept>(m);
             EXPECT_EQ(accept.GetRefusal(), kRefusal);
             EXPECT_EQ(accept.GetText(), "abc");
             EXPECT_EQ(accept.GetToken(), 513);
         }},
        {"token", [] { return MessagePtr(new KMessageConnector2Acceptor_token(513)); }, {0x01, 0x02},
         [] { return Created(1424); },
         [](KMessage& m) { EXPECT_EQ(As<KMessageConnector2Acceptor_token>(m).GetValue(), 513); }},
    };
    return goldens;
}

}

TEST(MessageBodies, EncodeGivesExactlyTheWireBytes)
{
    for (const Golden& g : Goldens()) {
        if (!g.sent)
            continue;
        MessagePtr message = g.sent();
        // Compared separately because Encode sizes its buffer from BodyLength and then trims the
        // output to what was written. A length that is too large would not show in the bytes
        // alone.
        EXPECT_EQ(message->BodyLength(), g.body.size()) << g.name;
        int result = -1;
        EXPECT_EQ(Encode(*message, result), g.body) << g.name;
        EXPECT_EQ(result, 0) << g.name;
    }
}

TEST(MessageBodies, DecodeOfTheWireBytesGivesTheValuesBack)
{
    for (const Golden& g : Goldens()) {
        if (!g.received)
            continue;
        MessagePtr message = g.received();
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(*message, g.body, consumed), 0) << g.name;
        EXPECT_EQ(consumed, g.body.size()) << g.name;
        // The length is now worked out from the decoded fields, so it must agree with the bytes
        // that arrived.
        EXPECT_EQ(message->BodyLength(), g.body.size()) << g.name;
        if (g.check)
            g.check(*message);
        // Encoding the decoded object again catches lost values in rows that have no check, such
        // as "byte" and "n bytes".
        if (g.sent) {
            int result = -1;
            EXPECT_EQ(Encode(*message, result), g.body) << g.name << " encoded again";
        }
    }
}

TEST(MessageBodies, EveryTruncationFailsWithinTheBody)
{
    for (const Golden& g : Goldens()) {
        if (!g.received)
            continue;
        // Runs over the cuts from 0 to one byte short of the body, so rows with an empty body are
        // not exercised here. For "string", a cut to 2 leaves a length of 3 with no text behind
        // it, and a cut to 4 leaves two of the three characters.
        for (std::size_t size = 0; size < g.body.size(); ++size) {
            MessagePtr message = g.received();
            // Without this reset, the 15066 recorded for the previous cut would satisfy the root
            // check below even if this decode recorded nothing.
            KErrorHandler::GetInstance()->SetRootError(0, "");
            std::size_t consumed = 0;
            const Bytes truncated(g.body.begin(), g.body.begin() + size);
            EXPECT_EQ(Decode(*message, truncated, consumed), 15066) << g.name << " cut to " << size;
            EXPECT_LE(consumed, size);
            EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 15066) << g.name << " cut to " << size;
        }
    }
}

TEST(MessageBodies, BytesAfterTheFieldsAreLeftForTheLengthCheck)
{
    // The body reads only its own fields; its length then falls short of what arrived, which is
    // how the transport tells a badly encoded message.
    for (const Golden& g : Goldens()) {
        if (!g.received)
            continue;
        MessagePtr message = g.received();
        Bytes longer = g.body;
        // For "string" this makes six bytes. The decode still succeeds, and both the bytes read
        // and BodyLength stay at 5.
        longer.push_back(0x5A);
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(*message, longer, consumed), 0) << g.name;
        EXPECT_EQ(consumed, g.body.size()) << g.name;
        EXPECT_EQ(message->BodyLength(), g.body.size()) << g.name;
    }
}

TEST(MessageBodies, ClassesAreRegisteredWithTheirDefaults)
{
    struct Case {
        int number;
        const char* name;
        int base;
        uint16_t bodyLength;  // of the default object
    };
    // The default lengths follow from empty fields: 41 is 2 + 39 for the echo request's built-in
    // text, 14 is two 4-byte numbers and three empty texts, and 8 is three empty texts and a
    // 2-byte token. KMessageNBytes starts at 0 because its count is 0.
    const Case cases[] = {
        {151, "KMessageEmpty", 150, 0},
        {152, "KMessageAcknowledgement", 151, 0},
        {153, "KMessageString", 150, 2},
        {155, "KMessageUnsignedShort", 150, 2},
        {157, "KMessageByte", 150, 1},
        {158, "KMessageNBytes", 150, 0},
        {159, "KMessageUnsignedLong", 150, 4},
        {1360, "KMessageRemote2CorvelConfig_echoRequest", 153, 41},
        {1361, "KMessageCorvelConfig2Remote_echoReply", 153, 2},
        {1377, "KMessageRemote2CorvelConfig_echoRoute", 153, 2},
        {1422, "KMessageConnector2Acceptor_manifest", 151, 14},
        {1423, "KMessageAcceptor2Connector_accept", 151, 8},
        {1424, "KMessageConnector2Acceptor_token", 155, 2},
    };
    for (const Case& c : cases) {
        const KClassInfo* info = KAnyObject::GetClassInfo(c.number);
        ASSERT_NE(info, nullptr) << c.number;
        EXPECT_STREQ(info->name, c.name);
        // Must stop the test on null, since the next line reads through the base pointer.
        ASSERT_NE(info->base, nullptr);
        EXPECT_EQ(info->base->classNumber, c.base) << c.name;
        EXPECT_EQ(KAnyObject::IsKindOf(c.number, 150), 1) << c.name;

        MessagePtr message = Created(c.number);
        ASSERT_NE(message, nullptr) << c.name;
        EXPECT_EQ(message->GetClassID(), c.number);
        EXPECT_EQ(message->GetReplyToNumber(), 0) << c.name;
        EXPECT_EQ(message->BodyLength(), c.bodyLength) << c.name;
    }
    // These two numbers lie between registered ones and must stay unregistered, in which case the
    // lookup gives null.
    EXPECT_EQ(KAnyObject::GetClassInfo(154), nullptr);
    EXPECT_EQ(KAnyObject::GetClassInfo(156), nullptr);
}

TEST(MessageBodies, TextBodyLengthNeverWraps)
{
    struct Case {
        std::size_t textLength;
        uint16_t bodyLength;
    };
    // The transport sends bodies of at most 65527 bytes: 65525 is the longest text that fits,
    // and every longer one must report more than that.
    const Case cases[] = {{0, 2}, {65525, 65527}, {65526, 65528}, {65533, 65535},
                          {65534, 65535}, {65535, 65535}, {65536, 65535}, {200000, 65535}};
    // The length is the text plus 2, held at 65535 once it no longer fits 16 bits. 65533 gives
    // exactly 65535, while 65534 would wrap to 0 and 65536 to 2, the length of an empty text. The
    // text itself must stay uncut.
    for (const Case& c : cases) {
        KMessageString message(std::string(c.textLength, 't'), 0);
        EXPECT_EQ(message.BodyLength(), c.bodyLength) << c.textLength;
        EXPECT_EQ(message.GetString().size(), c.textLength);
    }
}

TEST(MessageBodies, ManifestBodyLengthNeverWraps)
{
    struct Case {
        std::size_t first, second;
        uint16_t bodyLength;
    };
    // The fixed part is 14 bytes. 65000 + 521 + 14 is exactly 65535, and one character more would
    // wrap to 0. 30000 + 40000 + 14 = 70014 would wrap to 4478, a believable length, so the sum
    // has to be limited as a whole and not text by text.
    const Case cases[] = {{0, 0, 14}, {3, 20, 37}, {65520, 0, 65534}, {65000, 521, 65535},
                          {65000, 522, 65535}, {30000, 40000, 65535}, {65535, 65535, 65535}};
    for (const Case& c : cases) {
        KMessageConnector2Acceptor_manifest manifest(2, 2, std::string(c.first, 'a'), std::string(c.second, 'b'));
        EXPECT_EQ(manifest.BodyLength(), c.bodyLength) << c.first << " + " << c.second;
    }
}

TEST(MessageBodies, HandshakeMessagesTravelOneWayOnly)
{
    // A complete manifest body with the numbers 2 and 2 and three empty texts. Because it is well
    // formed, the refusal comes from the message class and not from a short body.
    const Bytes body = {0x02, 0, 0, 0, 0x02, 0, 0, 0, 0, 0, 0, 0, 0, 0};
    KMessageConnector2Acceptor_manifest manifest;
    std::size_t consumed = 0;
    EXPECT_EQ(Decode(manifest, body, consumed), 1);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), "Not (yet) Implemented (T850_NOT_IMPLEMENTED)");

    KMessageAcceptor2Connector_accept accept;
    int result = 0;
    // The default accept reports 8 bytes, so the writer had room. The result is empty because the
    // refused encode wrote nothing.
    EXPECT_TRUE(Encode(accept, result).empty());
    EXPECT_EQ(result, 1);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 1);
}

TEST(MessageBodies, ConstructorsSetTextsAndNumbers)
{
    KMessageRemote2CorvelConfig_echoRequest request;
    EXPECT_EQ(request.GetString(), kEchoRequestText);
    EXPECT_EQ(request.GetReplyToNumber(), 0);

    // A lone number is the reply-to number here and leaves the text empty. 40000 is above the
    // signed 16-bit range, so it must come back unsigned.
    KMessageCorvelConfig2Remote_echoReply reply(40000);
    EXPECT_EQ(reply.GetString(), "");
    EXPECT_EQ(reply.GetReplyToNumber(), 40000);

    KMessageRemote2CorvelConfig_echoRoute route;
    EXPECT_EQ(route.GetString(), "");
    EXPECT_EQ(route.GetReplyToNumber(), 0);

    // For the token, the constructor's number is the value instead, and the reply-to number stays
    // 0. 65535 is the largest value its two bytes can hold.
    KMessageConnector2Acceptor_token token(65535);
    EXPECT_EQ(token.GetValue(), 65535);
    EXPECT_EQ(token.GetReplyToNumber(), 0);

    KMessageString text("shared", 12);
    // GetString gives access to the stored text itself, so the change must show up in Print, which
    // puts a line break before the text.
    text.GetString() += " and changed";
    std::ostringstream out;
    text.Print(out);
    EXPECT_EQ(out.str(), "\nshared and changed");
}

TEST(MessageBodies, HandshakeConstructionsAreLoggedUnnamed)
{
    K_REQUIRE_EVENT_LOG();
    KLogger* logger = KLogger::GetInstance();
    ASSERT_NE(logger, nullptr);
    // The records form a ring, and the newest one sits at the count modulo the capacity. The
    // lambda returns a copy, so later log entries cannot change a record already taken.
    const auto lastRecord = [logger] { return logger->GetRecords()[logger->GetCount() % logger->GetCapacity()]; };
    // Each maker hands over its message while the object still exists, so the newest record can be
    // matched to its address before the destructor runs.
    const std::vector<std::function<void(std::function<void(const KMessage&)>)>> makers = {
        [](auto seen) { KMessageRemote2CorvelConfig_echoRequest m; seen(m); },
        [](auto seen) { KMessageCorvelConfig2Remote_echoReply m(1); seen(m); },
        [](auto seen) { KMessageCorvelConfig2Remote_echoReply m("t", 1); seen(m); },
        [](auto seen) { KMessageRemote2CorvelConfig_echoRoute m; seen(m); },
        [](auto seen) { KMessageRemote2CorvelConfig_echoRoute m("t", 1); seen(m); },
        [](auto seen) { KMessageConnector2Acceptor_manifest m; seen(m); },
        [](auto seen) { KMessageConnector2Acceptor_manifest m(2, 2, "a", "b"); seen(m); },
        [](auto seen) { KMessageAcceptor2Connector_accept m; seen(m); },
        [](auto seen) { KMessageConnector2Acceptor_token m(4); seen(m); },
    };
    for (const auto& make : makers) {
        make([&](const KMessage& m) {
            const KLogRecord record = lastRecord();
            EXPECT_EQ(record.eventType, kLogConstruction) << m.GetClassName();
            // The newest record must bear the message's own class number, not that of a base such
            // as 153.
            EXPECT_EQ(record.classNumber, m.GetClassID());
            EXPECT_EQ(record.object, KLogger::Identity(&m));
        });
    }
    // The connector names the manifest, accept and token when it is built; the echo messages
    // stay unnamed.
    const auto classes = logger->CopyNameTable(KLogger::Classes);
    // By now all six classes have been constructed, so this also shows that constructing a message
    // does not register its class name.
    for (int number : {1360, 1361, 1377, 1422, 1423, 1424})
        EXPECT_EQ(classes.count(number), 0u) << number;
}

TEST(MessageNBytes, CountFollowsTheBytesSet)
{
    KMessageNBytes message(4, 0);
    EXPECT_EQ(message.GetLength(), 0);
    message.SetByte(0, 0xA1);
    message.SetByte(1, 0xB2);
    EXPECT_EQ(message.GetLength(), 2);
    // Position 1 lies below the count, so its byte is replaced and the count stays at 2.
    message.SetByte(1, 0xC3);
    EXPECT_EQ(message.GetLength(), 2);
    int result = -1;
    EXPECT_EQ(Encode(message, result), (Bytes{0xA1, 0xC3}));

    // SetBytes leaves the count to the caller.
    const uint8_t run[] = {1, 2, 3};
    // Writes positions 1 to 3 while the count stays at 2. The bytes at 2 and 3 become part of the
    // body once SetLength raises the count to 4.
    message.SetBytes(1, 3, run);
    EXPECT_EQ(message.GetLength(), 2);
    EXPECT_EQ(message.SetLength(4), 0);
    EXPECT_EQ(Encode(message, result), (Bytes{0xA1, 1, 2, 3}));

    // Outside the buffer nothing is written and nothing changes.
    message.SetByte(4, 0xEE);
    // Positions 2 to 4 would pass the end of the 4-byte buffer by one. The whole run is refused,
    // not just its last byte: a partial copy would leave A1 1 1 2.
    message.SetBytes(2, 3, run);
    message.SetBytes(65535, 65535, run);
    EXPECT_EQ(message.GetLength(), 4);
    EXPECT_EQ(Encode(message, result), (Bytes{0xA1, 1, 2, 3}));
}

TEST(MessageNBytes, EachByteSetAtTheCountExtendsIt)
{
    KMessageNBytes message(6, 0);
    Bytes expected;
    // Position i equals the count at each step, so every call extends the body by one, up to the
    // full capacity of 6.
    for (uint16_t i = 0; i < 6; ++i) {
        message.SetByte(i, static_cast<uint8_t>(0x10 + i));
        expected.push_back(static_cast<uint8_t>(0x10 + i));
        EXPECT_EQ(message.GetLength(), i + 1) << "after the byte at " << i;
    }
    int result = -1;
    EXPECT_EQ(Encode(message, result), expected);
}

TEST(MessageNBytes, BufferGrowsOnlyWhenItMust)
{
    KMessageNBytes small(2, 0);
    small.SetByte(0, 0x11);
    small.SetByte(1, 0x22);
    // One more than the capacity of 2, so the buffer has to grow. The result 0 reports success.
    EXPECT_EQ(small.SetLength(3), 0);
    EXPECT_EQ(small.GetLength(), 3);
    small.SetByte(2, 0x33);  // the new capacity holds position 2
    EXPECT_EQ(small.GetLength(), 3);

    KMessageNBytes kept(3, 0);
    const uint8_t run[] = {7, 8, 9};
    kept.SetBytes(0, 3, run);
    kept.SetLength(3);
    // Shrinking lowers the count but keeps the buffer. That is why raising it to 3 again brings
    // back 8 and 9 without setting them anew.
    EXPECT_EQ(kept.SetLength(1), 0);
    int result = -1;
    EXPECT_EQ(Encode(kept, result), (Bytes{7}));
    kept.SetLength(3);
    EXPECT_EQ(Encode(kept, result), (Bytes{7, 8, 9}));

    // A default message has room for one byte, uses none and reads nothing.
    MessagePtr created = Created(158);
    std::size_t consumed = 1;
    // One byte is on offer, but the count of 0 decides how much is read, so the decode succeeds
    // and leaves it.
    EXPECT_EQ(Decode(*created, {0x42}, consumed), 0);
    EXPECT_EQ(consumed, 0u);
    EXPECT_EQ(created->BodyLength(), 0);
}
