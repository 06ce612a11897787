// The Corvel messages across a real connection: a fake Corvel server in another process,
// written from the wire layout alone, takes what the client sends and sends what the server
// does; the client side polls its connection through an event handler, as the connection
// client will.

#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "framework/net/net_peer_support.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_acknowledgment.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_disconnect.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDisable.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionStart.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToNotifications.h"
#include "recording_corvel_client.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

using framepeer::PeerContext;

namespace {

using Calls = std::vector<std::string>;

// Turns a body written as bytes into the string that framepeer::Frame and Text take. Both
// iterators are used, so zero bytes inside the body are kept.
std::string Str(const Bytes& bytes)
{
    return std::string(bytes.begin(), bytes.end());
}

// "abc" in the compressed document format.
const Bytes kCodedAbc = {0x03, 0x00, 0x00, 0x00, 0x78, 0xDA, 0x4B, 0x4C, 0x4A, 0x06, 0x00, 0x02, 0x4D, 0x01, 0x27};

// One value as it travels under flags 13, with status and timestamp 0: 17 bytes.
Bytes Value1D(double value)
{
    return Body().U8(1).F64(value).U32(0).U32(0);
}

// Start() launches the peer process and gives the connected socket to the client. The tests then
// send through the client or call ReactToNext() for one message at a time, and TearDown() ends the
// peer and checks its exit code, which is how a failure on the peer's side reaches the test.
class CorvelExchangeTest : public testing::Test {
protected:
    void Start(framepeer::PeerProcess::Body body)
    {
        NetOptions options;
        // With no blocking and no wait, a poll that finds nothing returns at once. The waiting is
        // done by ReactToNext(), which polls until its deadline.
        options.nonBlocking = true;
        options.waitMicroseconds = 0;
        std::unique_ptr<KNetObjectEthernetTCP> connection;
        ConnectToPeer(std::move(body), options, connection, peer);
        client.SetConnection(std::move(connection));
    }

    // Reacts to what the server sends until a message was handled or the deadline passed.
    int ReactToNext() { return ReactToNextWithin(*client.handler); }

    void TearDown() override
    {
        // The connection has to go first: the peer's bodies end by waiting for the client to
        // close, so calling Finish() before this would leave the peer waiting until its limit and
        // returning a code other than 0.
        client.SetConnection(nullptr);
        // Null when the test did not get as far as starting a peer.
        if (peer) {
            EXPECT_EQ(peer->Finish(), 0);
        }
    }

    RecordingCorvelClient client;
    std::unique_ptr<framepeer::PeerProcess> peer;
};

// The fake server's side: writes the frames, then waits until the client has gone.
framepeer::PeerProcess::Body Sends(const std::string& frames)
{
    // The frames are captured by copy, since the body runs after this function has returned. The
    // exit code tells what went wrong: 1 for a failed write, 2 for a client that did not close in
    // time.
    return [frames](PeerContext& context) {
        if (!framepeer::WriteAll(context.descriptor, frames))
            return 1;
        return framepeer::WaitForClose(context.descriptor, 20000) ? 0 : 2;
    };
}

TEST_F(CorvelExchangeTest, TheServerReceivesTheClientsMessagesAsTheyAreLaidOut)
{
    struct Sent {
        std::function<MessagePtr()> make;
        int classNumber;
        uint16_t replyTo;
        Bytes body;
    };
    // The document expected from the remote update message. The empty last argument of its
    // constructor shows up as the empty Parameters element, and lines end in carriage return and
    // line feed.
    const std::string document = "<RemoteUpdateConfiguration>\r\n<DeviceId>Dravnet driver</DeviceId>\r\n"
                                 "<SerialNumber>C0412</SerialNumber>\r\n<Parameters/>\r\n</RemoteUpdateConfiguration>\r\n";
    // The bodies are little-endian, and the order on the wire is not the order of the
    // constructor's arguments. The subscription made from 0x01020304 and 0x0506 sends the 16-bit
    // value first: 06 05, then 04 03 02 01. The remote update sends its document first and the id
    // 2 last.
    const std::vector<Sent> sent = {
        {[] { return MessagePtr(new KMessageCorvelClient2CorvelServer_subscribeToNotifications(0x01020304, 0x0506)); },
         1383, 0, {0x06, 0x05, 0x04, 0x03, 0x02, 0x01}},
        {[] { return MessagePtr(new KMessageCorvelClient2CorvelServer_queueGlobalActionDisable(0)); }, 1390, 0,
         {0x00, 0x00}},
        {[] { return MessagePtr(new KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe(1)); }, 1387, 0,
         {0x01, 0x00}},
        {[] {
             return MessagePtr(
                 new KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate(2, "Dravnet driver", "C0412", ""));
         },
         1404, 0, Concat({Text(document), {0x02, 0x00}})},
        {[] {
             // Four different parts make the order visible: the value 7, then member B with 2,
             // then member A with 1, then the text as its length 1 and the byte 0x78. B goes ahead
             // of A, so the two must not be swapped to follow their names.
             auto* m = new KMessageCorvelClient2CorvelServer_queueOutputActionStart;
             m->GetValue() = 7;
             m->GetMemberA() = 1;
             m->GetMemberB() = 2;
             m->GetText() = "x";
             return MessagePtr(m);
         },
         1397, 0, {0x07, 0x00, 0x02, 0x00, 0x01, 0x00, 0x01, 0x00, 0x78}},
        {[] { return MessagePtr(new KMessageCorvelClient2CorvelServer_acknowledgment(9)); }, 1382, 9, {}},
        {[] { return MessagePtr(new KMessageCorvelClient2CorvelServer_disconnect); }, 1381, 0, {}},
    };
    // The peer only reads and passes the raw frames back; the comparisons are made in the test's
    // own process, where a failed expectation counts.
    Start([count = sent.size()](PeerContext& context) {
        for (std::size_t i = 0; i < count; ++i) {
            framepeer::Header header;
            std::string frame;
            if (!framepeer::ReadFrame(context.descriptor, frame, header, 10000))
                return 1;
            context.ReportTagged('F', frame);
        }
        return framepeer::WaitForClose(context.descriptor, 20000) ? 0 : 2;
    });
    for (const Sent& s : sent) {
        SCOPED_TRACE(s.classNumber);
        const MessagePtr message = s.make();
        // One message is sent and its report read before the next is made, so each frame is
        // compared with the message it came from.
        ASSERT_EQ(message->GenerateEvent(static_cast<KCorvelConnectionClient*>(&client)), 0);
        char tag = 0;
        std::string frame;
        ASSERT_TRUE(peer->ReadTaggedReport(tag, frame));
        framepeer::Header header;
        ASSERT_TRUE(framepeer::ParseHeader(frame, 0, header));
        // The total length in the header counts the header itself. The body begins at byte 8,
        // which is where the comparison below starts.
        EXPECT_EQ(header.totalLength, frame.size());
        EXPECT_EQ(header.classNumber, s.classNumber);
        EXPECT_EQ(header.messageNumber, message->GetMessageNumber());
        // 9 for the acknowledgment, which carries the number it answers, and 0 for the messages
        // that answer nothing.
        EXPECT_EQ(header.replyTo, s.replyTo);
        EXPECT_EQ(Bytes(frame.begin() + 8, frame.end()), s.body);
    }
}

TEST_F(CorvelExchangeTest, TheAcknowledgmentCompletesTheClientsWait)
{
    Start([](PeerContext& context) {
        framepeer::Header header;
        std::string frame;
        // A frame of another class ends the peer with 1, which TearDown() reports.
        if (!framepeer::ReadFrame(context.descriptor, frame, header, 10000) || header.classNumber != 1383)
            return 1;
        // A state change comes first and is reacted to while the client waits.
        const std::string out = framepeer::Frame(1371, 2, 0, framepeer::U16(2))
            + framepeer::Frame(1365, 3, header.messageNumber, "");
        if (!framepeer::WriteAll(context.descriptor, out))
            return 2;
        return framepeer::WaitForClose(context.descriptor, 20000) ? 0 : 3;
    });
    KMessageCorvelClient2CorvelServer_subscribeToNotifications subscription(0, 0);
    // The peer answers with the number it read from this frame's header, and WaitForReply() is
    // given the same number, so the message must have been sent before the wait can be matched to
    // it.
    ASSERT_EQ(subscription.GenerateEvent(static_cast<KCorvelConnectionClient*>(&client)), 0);
    // Empties the tree after the send, so the 0 found at the end speaks for the wait alone.
    ClearErrors();
    EXPECT_EQ(client.handler->WaitForReply(subscription.GetMessageNumber(), 10000), 0);
    // The state change reached the client during the wait, while the acknowledgment itself calls
    // nothing and so leaves no entry.
    EXPECT_EQ(client.calls, Calls {"OnStateChange(2)"});
    EXPECT_EQ(ErrorCodes(), std::vector<int> {0});
}

TEST_F(CorvelExchangeTest, TheServersMessagesReachTheClient)
{
    // Code and text alternate, with 0xA7 between them. The literal is split after each escape
    // because a hex escape takes in all hex digits that follow, so the 1 of 137002 would otherwise
    // become part of it.
    const std::string tree = std::string("4020\xA7" "Lost\xA7" "137002\xA7" "Upper");
    struct Received {
        int classNumber;
        Bytes body;
        int result;
        std::vector<int> codes;
        Calls calls;
    };
    // The error message is the one whose reaction fails: its own 136602 stands over the server's
    // entries and the handler adds 17004. The failed result carries the same tree but returns 0,
    // leaving 136802 on top without a 17004. Both cycle rows come out of a single message, as two
    // calls.
    const std::vector<Received> received = {
        {1371, {0x03, 0x00}, 0, {0}, {"OnStateChange(3)"}},
        {1375, {0x11, 0x00}, 0, {0}, {"OnGrantMeasurementHandle(17)"}},
        {1369, Concat({{0x04, 0x00, 0x0F, 0x00}, kCodedAbc}), 0, {0}, {"OnResultDocument(4,0,abc)"}},
        {1368, Concat({{0x05, 0x00}, Text(tree)}), 0, {4020, 137002, 136802}, {"OnResult(5,136802)"}},
        {1366, Text(tree), 17004, {4020, 137002, 136602, 17004}, {}},
        {1374, Body().U16(1).U32(2).Append(Text("note")), 0, {0}, {"OnFeedbackMessage(1,2,note)"}},
        {1373, Body().U16(6).U32(1).U16(2).U16(1).U16(13).Append(Value1D(0.5)).Append(Value1D(1.5)), 0, {0},
         {"OnCycle(6,1,1,1:0.5/0/0)", "OnCycle(6,1,1,1:1.5/0/0)"}},
        {1376, {0x11, 0x00}, 0, {0}, {"OnRevokeMeasurementHandle(17)"}},
        {1364, {}, 0, {0}, {"OnServerDisconnect()"}},
    };
    std::string frames;
    uint16_t number = 2;
    for (const Received& r : received)
        frames += framepeer::Frame(static_cast<uint16_t>(r.classNumber), number++, 0, Str(r.body));
    // All frames are written in one go, so several may be waiting at the client at once. Each
    // ReactToNext() below must still take exactly one of them.
    Start(Sends(frames));
    for (const Received& r : received) {
        SCOPED_TRACE(r.classNumber);
        client.calls.clear();
        ClearErrors();
        EXPECT_EQ(ReactToNext(), r.result);
        EXPECT_EQ(ErrorCodes(), r.codes);
        EXPECT_EQ(client.calls, r.calls);
    }
}

TEST_F(CorvelExchangeTest, AMessageThatFailsItsDecodeIsDroppedAndTheNextIsReceived)
{
    Bytes corrupt = kCodedAbc;
    // Index 7 lies behind the four length bytes and the two bytes of zlib header, so the damage is
    // in the packed data and the prefix stays believable.
    corrupt[7] ^= 0xFF;
    struct Refused {
        const char* name;
        int classNumber;
        Bytes body;
        std::vector<int> codes;
    };
    // Two ways to be refused: a decode that fails leaves its own codes with 2105 above them, while
    // a body that decodes but disagrees with BodyLength() gives 2107 alone. The cycle with unlike
    // rows is of the second sort: 46 bytes were read and the length says 30. In both the handler
    // adds 17004 on top.
    const std::vector<Refused> refused = {
        {"a notification of no event class", 1372, Body().U16(9999).U32(0), {137202, 2105, 17004}},
        {"a notification of a message class", 1372, Body().U16(1371).U16(3), {137202, 2105, 17004}},
        {"a result document that does not inflate", 1369, Concat({{0x04, 0x00}, Text(Str(corrupt))}),
         {1100206, 2105, 17004}},
        {"a result document too short for its length", 1370, Concat({{0x04, 0x00}, Text("ab"), Text("")}),
         {1100206, 2105, 17004}},
        {"a cycle whose grid runs past its body", 1373, Body().U16(6).U32(1).U16(2).U16(3).U16(13).Append(Value1D(1)),
         {15066, 137304, 2105, 17004}},
        {"a cycle whose rows differ in kind", 1373,
         Body().U16(6).U32(1).U16(2).U16(1).U16(1).U8(1).F64(1).U8(2).F64(1).F64(2).F64(3), {2107, 17004}},
        {"a text longer than the body", 1374, Body().U16(1).U32(2).U16(40).U8('x'), {15066, 2105, 17004}},
    };
    // Each refused message is followed by a state change that names its place.
    std::string frames;
    uint16_t number = 2;
    for (std::size_t i = 0; i < refused.size(); ++i) {
        frames += framepeer::Frame(static_cast<uint16_t>(refused[i].classNumber), number++, 0, Str(refused[i].body));
        // The state counts from 100, so the message after refusal i must report 100 + i. A lost or
        // doubled message would show as the wrong number.
        frames += framepeer::Frame(1371, number++, 0, framepeer::U16(static_cast<uint16_t>(100 + i)));
    }
    Start(Sends(frames));
    for (std::size_t i = 0; i < refused.size(); ++i) {
        const Refused& r = refused[i];
        SCOPED_TRACE(r.name);
        client.calls.clear();
        ClearErrors();
        // The failure is reported to the caller, but the client hears nothing of the message.
        EXPECT_EQ(ReactToNext(), 17004);
        EXPECT_EQ(ErrorCodes(), r.codes);
        EXPECT_TRUE(client.calls.empty());
        // The next message on the connection comes whole.
        ClearErrors();
        // Some of the refused bodies are given up partway, such as the notification whose class
        // number is rejected with four more bytes behind it. Those bytes must not be taken for the
        // start of the next frame.
        EXPECT_EQ(ReactToNext(), 0);
        EXPECT_EQ(client.calls, Calls {"OnStateChange(" + std::to_string(100 + i) + ")"});
    }
}

}
