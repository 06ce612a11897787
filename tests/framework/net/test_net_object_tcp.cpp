// Message framing on TCP, across two processes: the network object here, a peer that writes
// and reads raw framed bytes in a child process.

#include "error/KErrorMap.h"
#include "log/KLogger.h"
#include "message/KMessageEmpty.h"
#include "message/KMessageNBytes.h"
#include "message/KMessageString.h"
#include "message/KMessageUnsignedLong.h"
#include "message/KMessageUnsignedShort.h"
#include "message/KMessageWriter.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net_peer_support.h"
#include "socket/KSocketTCP.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <ostream>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <tuple>
#include <unistd.h>
#include <vector>

using framepeer::Frame;
using framepeer::FrameWithLength;
using framepeer::PeerContext;
using framepeer::U16;
using framepeer::U32;
using framepeer::WireText;

namespace {

const uint16_t kEmpty = 151;
const uint16_t kString = 153;
const uint16_t kUnsignedShort = 155;
const uint16_t kUnsignedLong = 159;

// A wait time-out that nothing but what the wait is for ends within a test's life: a call that
// waited it out would not return, where a bound on the time taken would move with the load.
const int32_t kDaySeconds = 24 * 3600;

// Writes the bytes, then stays until the test closes the connection.
framepeer::PeerProcess::Body Writes(const std::string& bytes)
{
    return [bytes](PeerContext& c) {
        if (!framepeer::WriteAll(c.descriptor, bytes))
            return 1;
        return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
    };
}

// A message whose encoder refuses, as one that meets a value it cannot write.
class RefusingMessage : public KMessageString {
public:
    RefusingMessage() : KMessageString("refused", 0) {}
    int Encode(KMessageWriter&) const override
    {
        KErrorHandler::GetInstance()->SetRootError(15067, "refused");
        return 15067;
    }
};

// A faulty message: its body length announces more than its encoder writes, so the rest of
// the frame would be stale bytes of an earlier message.
class ShortEncodingMessage : public KMessageString {
public:
    ShortEncodingMessage() : KMessageString("short", 0) {}
    uint16_t BodyLength() const override { return static_cast<uint16_t>(KMessageString::BodyLength() + 3); }
};

class NetObjectTCP : public NetPeerTest {};

TEST_F(NetObjectTCP, SentMessagesCarryTheHeaderAndNumbersFromTwo)
{
    Start([](PeerContext& c) {
        std::string bytes;
        if (!framepeer::ReadExactly(c.descriptor, 13 + 8, bytes, 10000))
            return 1;
        c.Report(bytes);
        return 0;
    });
    KMessageString text("abc", 5);
    KMessageEmpty empty;
    ASSERT_EQ(net->Send(&text), 0);
    ASSERT_EQ(net->Send(&empty), 0);
    EXPECT_EQ(text.GetMessageNumber(), 2);
    EXPECT_EQ(empty.GetMessageNumber(), 3);
    EXPECT_EQ(text.GetString(), "abc");

    std::string wire;
    ASSERT_TRUE(peer->ReadReport(21, wire));
    EXPECT_EQ(wire, Frame(kString, 2, 5, WireText("abc")) + Frame(kEmpty, 3, 0, ""));
    EXPECT_EQ(wire.substr(0, 8), std::string("\x0d\x00\x99\x00\x02\x00\x05\x00", 8));
}

TEST_F(NetObjectTCP, ReceivedMessagesAreCreatedByClassNumber)
{
    Start(Writes(Frame(kString, 7, 3, WireText("hello")) + Frame(kUnsignedShort, 8, 0, U16(0xBEEF))
                 + Frame(kUnsignedLong, 0xFFFF, 0xFFFE, U32(0x01020304))));

    auto text = ReceiveAs<KMessageString>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetString(), "hello");
    EXPECT_EQ(text->GetMessageNumber(), 7);
    EXPECT_EQ(text->GetReplyToNumber(), 3);

    auto value = ReceiveAs<KMessageUnsignedShort>();
    ASSERT_TRUE(value);
    EXPECT_EQ(value->GetValue(), 0xBEEF);

    auto wide = ReceiveAs<KMessageUnsignedLong>();
    ASSERT_TRUE(wide);
    EXPECT_EQ(wide->GetValue(), 0x01020304u);
    EXPECT_EQ(wide->GetMessageNumber(), 0xFFFF);
    EXPECT_EQ(wide->GetReplyToNumber(), 0xFFFE);
}

// The peer writes one byte per command; the blocking object keeps what has come between calls.
TEST_F(NetObjectTCP, BytesSentOneAtATimeArriveAsOneMessage)
{
    const std::string frame = Frame(kString, 9, 0, WireText("piecemeal"));
    // The pieces come as slowly as the test asks for them: a receive time-out of a minute lets
    // them, however loaded the machine.
    NetOptions options;
    options.receiveTimeout = 60000;
    Start(
        [frame](PeerContext& c) {
            for (char byte : frame) {
                if (c.WaitForCommand() < 0 || !framepeer::WriteAll(c.descriptor, std::string(1, byte)))
                    return 1;
            }
            return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
        },
        options);

    for (std::size_t i = 0; i + 1 < frame.size(); ++i) {
        peer->Command('n');
        KMessage* message = nullptr;
        // The client API's build keeps no event log.
        KLogger* log = KLogger::GetInstance();
        const uint32_t logged = log ? log->GetCount() : 0;
        ASSERT_EQ(net->Receive(message), KNetObject::kErrorNoIncomingData) << "byte " << i;
        EXPECT_EQ(message, nullptr);
        EXPECT_EQ(TreeCodes(), std::vector<int> {2000});
        EXPECT_EQ(log ? log->GetCount() : 0, logged);  // an empty wait is not logged
    }
    peer->Command('n');
    auto text = ReceiveAs<KMessageString>();
    ASSERT_TRUE(text);
    EXPECT_EQ(text->GetString(), "piecemeal");
    EXPECT_EQ(text->GetMessageNumber(), 9);
}

TEST_F(NetObjectTCP, TheWaitTimeOutCanBeChanged)
{
    const std::string frame = Frame(kString, 4, 0, WireText("awaited"));
    Start([frame](PeerContext& c) {
        if (c.WaitForCommand() < 0 || !framepeer::WriteAll(c.descriptor, frame))
            return 1;
        return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
    });

    struct Case {
        int32_t seconds;
        int32_t microseconds;
        int32_t expectedSeconds;
        int32_t expectedMicroseconds;
    };
    const Case cases[] = {{30, 0, 30, 0}, {0, 999999, 0, 999999}, {0, 1000000, 1, 0}, {2, 2500000, 4, 500000},
                          {0, 0, 0, 0}};
    for (const Case& c : cases) {
        net->SetWaitTimeOut(c.seconds, c.microseconds);
        EXPECT_EQ(net->GetWaitSeconds(), c.expectedSeconds) << c.seconds << " s " << c.microseconds << " us";
        EXPECT_EQ(net->GetWaitMicroseconds(), c.expectedMicroseconds) << c.seconds << " s " << c.microseconds << " us";
    }

    // No wait: nothing there is reported at once.
    KMessage* message = nullptr;
    EXPECT_EQ(net->Receive(message), KNetObject::kErrorNoIncomingData);
    EXPECT_EQ(message, nullptr);

    // A long wait: one receive takes the message the peer sends only now.
    net->SetWaitTimeOut(30, 0);
    peer->Command('n');
    EXPECT_EQ(net->Receive(message), 0);
    std::unique_ptr<KMessage> owned(message);
    auto* text = dynamic_cast<KMessageString*>(owned.get());
    ASSERT_NE(text, nullptr);
    EXPECT_EQ(text->GetString(), "awaited");
}

// A blocking object that reads first takes what has arrived without asking, and waits only
// when nothing has: up to its wait time-out, not at all with a time-out of 0.
TEST_F(NetObjectTCP, ReadingFirstWaitsOnlyWhenNothingHasArrived)
{
    NetOptions options;
    options.readFirst = true;
    const std::string first = Frame(kString, 2, 0, WireText("there"));
    const std::string second = Frame(kString, 3, 0, WireText("awaited"));
    Start(
        [first, second](PeerContext& c) {
            if (!framepeer::WriteAll(c.descriptor, first) || c.WaitForCommand() < 0
                || !framepeer::WriteAll(c.descriptor, second))
                return 1;
            return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
        },
        options);
    auto there = ReceiveAs<KMessageString>();
    ASSERT_TRUE(there);
    EXPECT_EQ(there->GetString(), "there");

    KMessage* message = nullptr;
    EXPECT_EQ(net->Receive(message), KNetObject::kErrorNoIncomingData) << "after the wait of 20 ms";
    net->SetWaitTimeOut(0, 0);
    EXPECT_EQ(net->Receive(message), KNetObject::kErrorNoIncomingData) << "without a wait";
    EXPECT_EQ(message, nullptr);

    net->SetWaitTimeOut(30, 0);
    peer->Command('n');
    auto awaited = ReceiveAs<KMessageString>();
    ASSERT_TRUE(awaited);
    EXPECT_EQ(awaited->GetString(), "awaited");
    EXPECT_FALSE(net->IsConnectionLost());
}

// A wait for input with nothing coming runs its whole time, given in milliseconds (a wait that
// took them for microseconds would end at once); one ends with the message that comes during it:
// the wait is of a day, so that nothing but the message ends it within the test's life.
TEST_F(NetObjectTCP, WaitForInputRunsItsTimeAndEndsWithTheMessage)
{
    const std::string message = Frame(kString, 2, 0, WireText("came"));
    Start([message](PeerContext& c) {
        if (c.WaitForCommand() < 0 || !framepeer::WriteAll(c.descriptor, message))
            return 1;
        return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
    });
    constexpr int kQuietWaitMs = 250;
    const auto before = std::chrono::steady_clock::now();
    EXPECT_TRUE(net->WaitForInput(kQuietWaitMs));
    EXPECT_GE(std::chrono::duration_cast<std::chrono::microseconds>(std::chrono::steady_clock::now() - before).count(),
              kQuietWaitMs * 1000);

    peer->Command('m');
    ASSERT_TRUE(net->WaitForInput(kDaySeconds * 1000));
    auto came = ReceiveAs<KMessageString>();
    ASSERT_TRUE(came);
    EXPECT_EQ(came->GetString(), "came");
}

// Once the connection is closed, a receive fails at once with a lost connection's code,
// whatever its wait time-out, instead of waiting on a socket that is gone: the wait is of a day,
// so that a receive that waited would not return within the test's life.
TEST(NetObjectTCPClosed, AReceiveOnAClosedConnectionFailsAtOnce)
{
    for (bool readFirst : {false, true}) {
        SCOPED_TRACE(readFirst ? "reading first" : "waiting first");
        NetOptions options;
        options.readFirst = readFirst;
        std::unique_ptr<KNetObjectEthernetTCP> net;
        std::unique_ptr<framepeer::PeerProcess> peer;
        ConnectToPeer([](PeerContext&) { return 0; }, options, net, peer);
        KMessage* message = nullptr;
        EXPECT_EQ(ReceiveWithin(*net, message), KNetObjectEthernet::kErrorClosedByPeer);
        ASSERT_TRUE(net->IsConnectionLost());

        net->SetWaitTimeOut(kDaySeconds, 0);
        for (int call = 0; call < 2; ++call) {
            PlantSentinel();
            EXPECT_EQ(net->Receive(message), KNetObjectEthernet::kErrorReceive);
            EXPECT_TRUE(KSocket::IsConnectionLostRootError());
            EXPECT_EQ(message, nullptr);
        }
        net.reset();
        EXPECT_EQ(peer->Finish(), 0);
    }
}

TEST_F(NetObjectTCP, TwoMessagesInOneWriteArriveAsTwoThenThePeerCloses)
{
    Start([](PeerContext& c) {
        return framepeer::WriteAll(c.descriptor, Frame(kString, 2, 0, WireText("first"))
                                                     + Frame(kString, 3, 0, WireText("second")))
                   ? 0
                   : 1;
    });
    auto first = ReceiveAs<KMessageString>();
    auto second = ReceiveAs<KMessageString>();
    ASSERT_TRUE(first && second);
    EXPECT_EQ(first->GetString(), "first");
    EXPECT_EQ(second->GetString(), "second");

    KMessage* message = nullptr;
    EXPECT_EQ(ReceiveWithin(*net, message), KNetObjectEthernet::kErrorClosedByPeer);
    EXPECT_EQ(message, nullptr);
    EXPECT_TRUE(net->IsConnectionLost());
    EXPECT_TRUE(net->IsOpen());
}

// Refused messages are consumed whole, so the next one is received normally.
struct Refusal {
    const char* name;
    std::string frame;
    std::vector<int> tree;
    bool leavesMessage;
};

class NetObjectTCPRefusal : public NetPeerTest, public testing::WithParamInterface<Refusal> {};

TEST_P(NetObjectTCPRefusal, IsConsumedAndTheStreamStaysInStep)
{
    const Refusal& r = GetParam();
    Start(Writes(r.frame + Frame(kString, 40, 0, WireText("next"))));

    KMessage* message = nullptr;
    EXPECT_EQ(ReceiveWithin(*net, message), r.tree.back());
    EXPECT_EQ(TreeCodes(), r.tree);
    EXPECT_EQ(message != nullptr, r.leavesMessage);
    delete message;

    auto next = ReceiveAs<KMessageString>();
    ASSERT_TRUE(next);
    EXPECT_EQ(next->GetString(), "next");
    EXPECT_FALSE(net->IsConnectionLost());
}

INSTANTIATE_TEST_SUITE_P(
    Frames, NetObjectTCPRefusal,
    testing::Values(
        Refusal {"UnregisteredClass", Frame(9999, 2, 0, "abcd"), {2100}, false},
        Refusal {"ObjectThatIsNoMessage", Frame(10, 2, 0, ""), {2100}, false},
        Refusal {"NegativeClassNumber", Frame(0x8000 | kString, 2, 0, WireText("x")), {2100}, false},
        // The text announces ten bytes, the message holds two.
        Refusal {"TruncatedBody", FrameWithLength(12, kString, 2, 0, U16(10) + "ab"), {15066, 2105}, true},
        Refusal {"BodyLongerThanDecoded", Frame(kUnsignedShort, 2, 0, U16(1) + U16(2)), {2107}, true},
        Refusal {"BodyShorterThanDecoded", Frame(kUnsignedLong, 2, 0, U16(1)), {15066, 2105}, true}),
    [](const testing::TestParamInfo<Refusal>& info) { return std::string(info.param.name); });

// A header that cannot describe a message leaves no way back into step: the connection goes,
// and the same bytes are never reported again.
TEST_F(NetObjectTCP, HeaderShorterThanItselfIsAFramingError)
{
    Start(Writes(FrameWithLength(4, kString, 2, 0, "") + Frame(kString, 3, 0, WireText("lost"))));
    KMessage* message = nullptr;
    EXPECT_EQ(ReceiveWithin(*net, message), KNetObjectEthernet::kErrorBadlyEncoded);
    EXPECT_EQ(TreeCodes(), std::vector<int> {2107});
    EXPECT_EQ(message, nullptr);
    EXPECT_TRUE(net->IsConnectionLost());
    EXPECT_NE(net->Receive(message), 0);
    EXPECT_EQ(message, nullptr);
}

TEST_F(NetObjectTCP, MessageLongerThanTheMaximumGetsItsOwnError)
{
    NetOptions options;
    options.maximumMessageLength = 256;
    Start(Writes(Frame(kString, 2, 0, WireText(std::string(300, 'x')))), options);
    KMessage* message = nullptr;
    EXPECT_EQ(ReceiveWithin(*net, message), KNetObjectEthernet::kErrorMessageTooLong);
    EXPECT_EQ(TreeCodes(), std::vector<int> {2112});
    EXPECT_EQ(message, nullptr);
    EXPECT_TRUE(net->IsConnectionLost());
}

// Many refused messages in a row move the read position on without ever overrunning the
// receive buffer of five maximum message lengths.
TEST_F(NetObjectTCP, LongRunOfRefusedMessagesStaysInsideTheBuffer)
{
    NetOptions options;
    options.maximumMessageLength = 64;
    std::string bytes;
    for (int i = 0; i < 200; ++i)
        bytes += Frame(9999, static_cast<uint16_t>(i + 2), 0, std::string(40, 'r'));
    bytes += Frame(kString, 300, 0, WireText("after"));
    Start(Writes(bytes), options);
    for (int i = 0; i < 200; ++i) {
        KMessage* message = nullptr;
        ASSERT_EQ(ReceiveWithin(*net, message), 2100) << i;
    }
    auto after = ReceiveAs<KMessageString>();
    ASSERT_TRUE(after);
    EXPECT_EQ(after->GetString(), "after");
}

TEST_F(NetObjectTCP, ReceiveDecodesInPlaceOrReplacesAMessageOfAnotherClass)
{
    Start(Writes(Frame(kString, 2, 0, WireText("in place")) + Frame(kString, 3, 0, WireText("replaced"))));

    KMessageString mine;
    KMessage* message = &mine;
    ASSERT_EQ(ReceiveWithin(*net, message), 0);
    EXPECT_EQ(message, &mine);
    EXPECT_EQ(mine.GetString(), "in place");

    KMessageUnsignedShort other(77);
    message = &other;
    ASSERT_EQ(ReceiveWithin(*net, message), 0);
    ASSERT_NE(message, &other);
    std::unique_ptr<KMessage> created(message);
    EXPECT_EQ(dynamic_cast<KMessageString&>(*created).GetString(), "replaced");
    EXPECT_EQ(other.GetValue(), 77);
}

TEST_F(NetObjectTCP, PreallocatedMessagesTakeTheLastOfTheirClass)
{
    Start(Writes(Frame(kString, 2, 0, WireText("s")) + Frame(kUnsignedLong, 3, 0, U32(42))));

    KMessageString first;
    KMessageString last;
    KMessageUnsignedShort value;
    std::vector<KMessage*> messages {&first, &value, &last};
    uint32_t index = 0;
    const int result = net->Receive(messages, index);
    if (result == KNetObject::kErrorNoIncomingData || (result == 0 && index == KNetObjectEthernet::kNoIndex)) {
        // Not there yet (a loaded machine can hold the peer past the receive time-out): wait for it.
        ASSERT_EQ(ReceiveWithin(*net, messages[2]), 0);
    } else {
        ASSERT_EQ(result, 0);
        EXPECT_EQ(index, 2u);
    }
    EXPECT_EQ(last.GetString(), "s");
    EXPECT_EQ(first.GetString(), "");

    // No message of the class: refused, and the same message is met again.
    index = 0;
    EXPECT_EQ(net->Receive(messages, index), KNetObjectEthernet::kErrorNotPreallocated);
    EXPECT_EQ(index, KNetObjectEthernet::kNoIndex);
    KMessageUnsignedLong wide;
    messages.push_back(&wide);
    ASSERT_EQ(net->Receive(messages, index), 0);
    EXPECT_EQ(index, 3u);
    EXPECT_EQ(wide.GetValue(), 42u);
    EXPECT_EQ(wide.GetMessageNumber(), 3);
}

// A begun message whose rest does not come within the receive time-out leaves the stream out
// of step, whichever way the object waits: it is closed once the time-out has passed since the
// message was first found waiting, counted across the calls that report "no incoming data"
// meanwhile and not renewed by bytes that still leave the message short. A wait longer than
// the time-out is cut to it (a wait of a day, not cut, would outlast the test). No part of the
// message is ever handed out.
struct Waiting {
    const char* name;
    bool nonBlocking;
    bool readFirst;
    int32_t waitSeconds;
    int32_t waitMicroseconds;
};

// What the peer does after the first 409 bytes of a message of 410.
enum class Then { Nothing, Trickles, SendsTheRestTooLate };

using PartialCase = std::tuple<Waiting, Then>;

void PrintTo(const Waiting& waiting, std::ostream* out)
{
    *out << waiting.name;
}

void PrintTo(Then then, std::ostream* out)
{
    const char* names[] = {"ThenNothing", "ThenTrickles", "ThenTheRestTooLate"};
    *out << names[static_cast<int>(then)];
}

std::string PartialCaseName(const testing::TestParamInfo<PartialCase>& info)
{
    return testing::PrintToString(std::get<0>(info.param)) + testing::PrintToString(std::get<1>(info.param));
}

class NetObjectTCPPartialMessage : public NetPeerTest,
                                   public testing::WithParamInterface<PartialCase> {
protected:
    static constexpr int kReceiveTimeout = 150;

    static framepeer::PeerProcess::Body Peer(Then then)
    {
        const std::string frame = Frame(kString, 2, 0, WireText(std::string(400, 'x')));
        return [frame, then](PeerContext& c) {
            if (c.WaitForCommand() < 0)
                return 1;
            if (then == Then::Trickles) {
                // A byte every 20 ms: the message would be whole after 8 s. Once the object has
                // closed the connection, a write fails.
                if (!framepeer::WriteAll(c.descriptor, frame.substr(0, 9)))
                    return 2;
                for (std::size_t at = 9; at + 1 < frame.size(); ++at) {
                    usleep(20000);
                    if (!framepeer::WriteAll(c.descriptor, frame.substr(at, 1)))
                        return 0;
                }
                return 3;
            }
            if (!framepeer::WriteAll(c.descriptor, frame.substr(0, frame.size() - 1)))
                return 4;
            if (then == Then::SendsTheRestTooLate) {
                if (c.WaitForCommand() < 0)
                    return 5;
                // Into a connection the object has closed: whether the write is taken does not matter.
                framepeer::WriteAll(c.descriptor, frame.substr(frame.size() - 1) + Frame(kString, 3, 0, WireText("next")));
            }
            return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 6;
        };
    }
};

TEST_P(NetObjectTCPPartialMessage, ClosesTheConnectionAfterTheReceiveTimeOut)
{
    const Waiting& waiting = std::get<0>(GetParam());
    const Then then = std::get<1>(GetParam());
    NetOptions options;
    options.nonBlocking = waiting.nonBlocking;
    options.readFirst = waiting.readFirst;
    options.receiveTimeout = kReceiveTimeout;
    Start(Peer(then), options);
    net->SetWaitTimeOut(waiting.waitSeconds, waiting.waitMicroseconds);

    KMessage* message = nullptr;
    if (waiting.nonBlocking) {
        EXPECT_EQ(net->Receive(message), 0) << "nothing pending";
    }
    peer->Command('w');
    const auto start = std::chrono::steady_clock::now();
    const auto elapsedMs = [start] {
        return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now() - start).count();
    };
    // As an application polls: "nothing yet" is asked again a little later.
    int result = 0;
    std::vector<int> results;
    do {
        result = net->Receive(message);
        results.push_back(result);
        ASSERT_EQ(message, nullptr) << "a part of the message was handed out";
        usleep(1000);
    } while ((result == 0 || result == KNetObject::kErrorNoIncomingData) && elapsedMs() < 10000);
    const long long elapsed = elapsedMs();

    EXPECT_EQ(result, KNetObjectEthernet::kErrorReceiveTimeout)
        << "tree " << testing::PrintToString(TreeCodes()) << ", calls " << results.size();
    EXPECT_EQ(TreeCodes(), std::vector<int> {2115});
    EXPECT_TRUE(net->IsConnectionLost());
    EXPECT_GE(elapsed, kReceiveTimeout);

    if (then == Then::SendsTheRestTooLate)
        peer->Command('r');
    for (int call = 0; call < 2; ++call) {
        EXPECT_NE(net->Receive(message), 0) << call;
        EXPECT_EQ(message, nullptr) << call;
    }
}

INSTANTIATE_TEST_SUITE_P(
    EveryWait, NetObjectTCPPartialMessage,
    testing::Combine(testing::Values(Waiting {"NonBlocking", true, false, 0, 0},
                                     Waiting {"WaitingFirstShorterThanTheTimeOut", false, false, 0, 20000},
                                     Waiting {"WaitingFirstLongerThanTheTimeOut", false, false, kDaySeconds, 0},
                                     Waiting {"ReadingFirstShorterThanTheTimeOut", false, true, 0, 20000},
                                     Waiting {"ReadingFirstLongerThanTheTimeOut", false, true, kDaySeconds, 0},
                                     Waiting {"ReadingFirstWithoutAWait", false, true, 0, 0}),
                     testing::Values(Then::Nothing, Then::Trickles, Then::SendsTheRestTooLate)),
    PartialCaseName);

// A message that came whole ends the wait for its rest: the next message's pieces have the
// whole receive time-out again, however long the connection was quiet in between. The peer
// writes each message in two pieces, the second only once the object has taken the first from
// the socket, and stays quiet between the messages for longer than the time-out. A blocking
// object's receive waits for the rest within one call: the peer's second piece has to come
// within the time-out, which is long enough that only a stall of seconds could hold it past.
class NetObjectTCPMessageAfterAQuietSpell : public NetPeerTest, public testing::WithParamInterface<Waiting> {
protected:
    static constexpr int kReceiveTimeout = 2000;

    // Until the object has read everything that has come, or the deadline passes.
    void WaitUntilTaken() const
    {
        const int descriptor = net->GetSocket()->GetDescriptor();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int waiting = 0;
        while (ioctl(descriptor, FIONREAD, &waiting) == 0 && waiting > 0 && std::chrono::steady_clock::now() < deadline)
            usleep(200);
    }
};

TEST_P(NetObjectTCPMessageAfterAQuietSpell, ArrivesWithTheWholeReceiveTimeOut)
{
    const Waiting& waiting = GetParam();
    const std::vector<std::string> texts {"first", "second"};
    std::vector<std::string> pieces;
    for (std::size_t i = 0; i < texts.size(); ++i) {
        const std::string frame = Frame(kString, static_cast<uint16_t>(i + 2), 0, WireText(texts[i]));
        pieces.push_back(frame.substr(0, frame.size() / 2));
        pieces.push_back(frame.substr(frame.size() / 2));
    }
    NetOptions options;
    options.nonBlocking = waiting.nonBlocking;
    options.readFirst = waiting.readFirst;
    options.receiveTimeout = kReceiveTimeout;
    Start(
        [pieces](PeerContext& c) {
            for (const std::string& piece : pieces) {
                if (c.WaitForCommand() < 0 || !framepeer::WriteAll(c.descriptor, piece))
                    return 1;
                c.Report("w");
            }
            return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
        },
        options);
    net->SetWaitTimeOut(waiting.waitSeconds, waiting.waitMicroseconds);

    for (const std::string& text : texts) {
        SCOPED_TRACE(text);
        if (text != texts.front())
            usleep((kReceiveTimeout + 100) * 1000);
        std::string written;
        peer->Command('w');
        ASSERT_TRUE(peer->ReadReport(1, written));
        std::thread rest([this] {
            WaitUntilTaken();
            peer->Command('w');
        });
        KMessage* message = nullptr;
        const int result = ReceiveWithin(*net, message);
        rest.join();
        std::unique_ptr<KMessage> owned(message);
        ASSERT_EQ(result, 0) << "tree " << testing::PrintToString(TreeCodes());
        const auto* received = dynamic_cast<const KMessageString*>(owned.get());
        ASSERT_NE(received, nullptr);
        EXPECT_EQ(received->GetString(), text);
        ASSERT_TRUE(peer->ReadReport(1, written));
    }
    EXPECT_FALSE(net->IsConnectionLost());
}

INSTANTIATE_TEST_SUITE_P(EveryWait, NetObjectTCPMessageAfterAQuietSpell,
                         testing::Values(Waiting {"NonBlocking", true, false, 0, 0},
                                         Waiting {"WaitingFirstShorterThanTheTimeOut", false, false, 0, 20000},
                                         Waiting {"WaitingFirstLongerThanTheTimeOut", false, false, kDaySeconds, 0},
                                         Waiting {"ReadingFirstShorterThanTheTimeOut", false, true, 0, 20000},
                                         Waiting {"ReadingFirstLongerThanTheTimeOut", false, true, kDaySeconds, 0},
                                         Waiting {"ReadingFirstWithoutAWait", false, true, 0, 0}),
                         [](const testing::TestParamInfo<Waiting>& info) { return std::string(info.param.name); });

TEST_F(NetObjectTCP, MessageNumbersRunToTheTopThenStartAtOne)
{
    constexpr int count = 65535;
    Start([](PeerContext& c) {
        std::string bytes;
        if (!framepeer::ReadExactly(c.descriptor, 8u * count, bytes, 60000))
            return 1;
        uint16_t expected = 2;
        for (int i = 0; i < count; ++i) {
            framepeer::Header h;
            framepeer::ParseHeader(bytes, 8u * i, h);
            if (h.messageNumber != expected || h.totalLength != 8 || h.classNumber != kEmpty)
                return 2;
            expected = expected == 0xFFFF ? 1 : static_cast<uint16_t>(expected + 1);
        }
        return 0;
    });
    KMessageEmpty empty;
    for (int i = 0; i < count; ++i)
        ASSERT_EQ(net->Send(&empty), 0) << i;
    EXPECT_EQ(empty.GetMessageNumber(), 1);
    EXPECT_EQ(peer->Finish(), 0);
}

TEST_F(NetObjectTCP, SendLimitsAndEncodeFailures)
{
    NetOptions options;
    options.sendBufferSize = 256;
    Start([](PeerContext& c) {
        std::string first, second;
        framepeer::Header h1, h2;
        if (!framepeer::ReadFrame(c.descriptor, first, h1, 10000) || !framepeer::ReadFrame(c.descriptor, second, h2, 10000))
            return 1;
        c.Report(U16(h1.totalLength) + U16(h1.messageNumber) + U16(h2.totalLength) + U16(h2.messageNumber));
        return 0;
    }, options);

    KMessageNBytes bytes(65528);
    bytes.SetLength(65528);
    EXPECT_EQ(net->Send(&bytes), KNetObjectEthernet::kErrorLengthExceedsLimit);
    EXPECT_EQ(TreeCodes(), std::vector<int> {2114});
    EXPECT_EQ(bytes.GetMessageNumber(), 0);  // no number drawn

    bytes.SetLength(249);
    EXPECT_EQ(net->Send(&bytes), KNetObjectEthernet::kErrorSendBufferExceeded);
    EXPECT_EQ(TreeCodes(), std::vector<int> {2102});
    EXPECT_EQ(bytes.GetMessageNumber(), 0);

    bytes.SetLength(248);
    ASSERT_EQ(net->Send(&bytes), 0);
    EXPECT_EQ(bytes.GetMessageNumber(), 2);

    RefusingMessage refusing;
    EXPECT_EQ(net->Send(&refusing), KNetObjectEthernet::kErrorSend);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {15067, 2103}));
    EXPECT_EQ(refusing.GetMessageNumber(), 3);  // drawn and kept; nothing went out
    EXPECT_FALSE(net->IsConnectionLost());

    ShortEncodingMessage shortEncoding;
    EXPECT_EQ(net->Send(&shortEncoding), KNetObjectEthernet::kErrorSend);
    EXPECT_EQ(TreeCodes(), std::vector<int> {2103});
    EXPECT_FALSE(net->IsConnectionLost());

    // The peer's second frame is this one: neither refused message went out.
    KMessageEmpty empty;
    ASSERT_EQ(net->Send(&empty), 0);
    std::string report;
    ASSERT_TRUE(peer->ReadReport(8, report));
    EXPECT_EQ(report, U16(256) + U16(2) + U16(8) + U16(5));
}

// The largest message there is, echoed by the peer as it came.
TEST_F(NetObjectTCP, LargestMessageTravelsBothWays)
{
    NetOptions options;
    options.sendBufferSize = 65535;
    options.maximumMessageLength = 65535;
    Start([](PeerContext& c) {
        std::string frame;
        framepeer::Header h;
        if (!framepeer::ReadFrame(c.descriptor, frame, h, 10000) || h.totalLength != 65535)
            return 1;
        return framepeer::WriteAll(c.descriptor, frame) && framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
    }, options);

    std::string text(65525, ' ');
    for (std::size_t i = 0; i < text.size(); ++i)
        text[i] = static_cast<char>('a' + i * 7 % 26);
    KMessageString big(text, 0);
    ASSERT_EQ(big.BodyLength(), 65527);
    ASSERT_EQ(net->Send(&big), 0);
    auto echoed = ReceiveAs<KMessageString>();
    ASSERT_TRUE(echoed);
    EXPECT_EQ(echoed->GetString(), text);
}

TEST(NetObjectTCPKinds, ServerAndAcceptedSocketCarryMessages)
{
    constexpr uint16_t port = 50110;
    // The server object listens and accepts in one call: its client connects once it listens.
    framepeer::PeerProcess client(-1, [](PeerContext& c) {
        if (!framepeer::WaitForListener(port, 10000))
            return 3;
        c.descriptor = framepeer::ConnectLoopback(port, 10000);
        if (c.descriptor < 0 || !framepeer::WriteAll(c.descriptor, Frame(kString, 2, 0, WireText("to server"))))
            return 1;
        return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
    });
    {
        KNetObjectEthernetTCP server(port, 1024, 1024, false, true, 5, 0, 10, 0);
        ASSERT_TRUE(server.IsOpen());
        EXPECT_EQ(server.GetAddress(), "Undefined");
        KMessage* message = nullptr;
        ASSERT_EQ(ReceiveWithin(server, message), 0);
        std::unique_ptr<KMessage> owned(message);
        EXPECT_EQ(dynamic_cast<KMessageString&>(*owned).GetString(), "to server");
    }
    EXPECT_EQ(client.Finish(), 0);

    KSocketTCP listener;
    ASSERT_EQ(listener.OpenServerSocket(port + 1, 1), 0);
    framepeer::PeerProcess second(-1, [](PeerContext& c) {
        c.descriptor = framepeer::ConnectLoopback(port + 1, 10000);
        std::string frame;
        framepeer::Header h;
        if (c.descriptor < 0 || !framepeer::ReadFrame(c.descriptor, frame, h, 10000))
            return 1;
        return frame == Frame(kString, 2, 0, WireText("from accepted")) ? 0 : 2;
    });
    KSocketTCP* accepted = nullptr;
    ASSERT_EQ(listener.AcceptConnection(&accepted, 10, 0), 0);
    ASSERT_NE(accepted, nullptr);
    KNetObjectEthernetTCP wrapped(std::unique_ptr<KSocketTCP>(accepted), 1024, 1024, true, false, 0, 0, 2000, 1000);
    ASSERT_TRUE(wrapped.IsOpen());
    KMessageString text("from accepted", 0);
    ASSERT_EQ(wrapped.Send(&text), 0);
    EXPECT_EQ(second.Finish(), 0);
}

// Without a socket every operation fails with its own code; nothing crashes.
TEST(NetObjectTCPKinds, ConstructorsWithoutSocket)
{
    KNetObjectEthernetTCP refused("127.0.0.1", 1, 1024, 1024, false, false, 0, 0, 2, 0, 2000, 1000);
    EXPECT_FALSE(refused.IsOpen());
    EXPECT_TRUE(refused.IsConnectionLost());
#if defined(KBUILD_API)
    // Through the client API's socket layer, whose text of the error is the root's details.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4031, 2201}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              KErrorMap::GetInstance()->GetTextWithDetails(
                  4031, "Windows socket error 10061 (WSAECONNREFUSED)\n \t Connection refused."));
#else
    EXPECT_EQ(TreeCodes(), (std::vector<int> {4031, 4202, 2201}));
#endif

    KNetObjectEthernetTCP noPort(0, 1024, 1024, false, false, 0, 0, 1, 0);
    EXPECT_FALSE(noPort.IsOpen());
    EXPECT_EQ(TreeCodes(), std::vector<int> {2205});

    KNetObjectEthernetTCP nullSocket(nullptr, 1024, 1024, true, false, 0, 0, 2000, 1000);
    EXPECT_FALSE(nullSocket.IsOpen());
    EXPECT_EQ(TreeCodes(), std::vector<int> {2204});
    EXPECT_EQ(nullSocket.GetAddress(), "Undefined");

    KMessageEmpty empty;
    EXPECT_EQ(refused.Send(&empty), KNetObjectEthernet::kErrorSend);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2207, 2103}));
    KMessage* message = nullptr;
    EXPECT_EQ(refused.Receive(message), KNetObjectEthernet::kErrorReceive);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2206, 2105}));
    EXPECT_EQ(nullSocket.Receive(message), KNetObjectEthernet::kErrorReceive);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2208, 2105}));
    EXPECT_EQ(message, nullptr);
    refused.Close();
}

}
