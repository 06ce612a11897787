// The message event handler over a network object connected to a peer in a child process.

#include "error/KErrorHandler.h"
#include "message/KMessageString.h"
#include "net/KMessageEventHandler.h"
#include "net/KPendingReplyList.h"
#include "socket/KSocket.h"
#include "util/KTime.h"
#include "net_peer_support.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <thread>
#include <vector>

using framepeer::Frame;
using framepeer::FrameWithLength;
using framepeer::PeerContext;
using framepeer::U16;
using framepeer::WireText;

namespace {

const uint16_t kString = 153;

// The owner: notes every message it reacts to, and refuses the one with a chosen number.
struct Owner {
    struct Seen {
        uint16_t number;
        uint16_t replyTo;
        std::string text;
    };
    std::vector<Seen> seen;
    uint16_t refuse = 0;

    int ReactToEvent(KMessage* message)
    {
        auto* text = dynamic_cast<KMessageString*>(message);
        seen.push_back({message->GetMessageNumber(), message->GetReplyToNumber(), text ? text->GetString() : ""});
        if (refuse != 0 && message->GetMessageNumber() == refuse) {
            KErrorHandler::GetInstance()->SetRootError(77, "refused by the owner");
            return 77;
        }
        return 0;
    }

    std::vector<uint16_t> Numbers() const
    {
        std::vector<uint16_t> numbers;
        for (const Seen& s : seen)
            numbers.push_back(s.number);
        return numbers;
    }
};

using Handler = KMessageEventHandler<Owner>;

// Reads one request and answers with the frames the reply function builds from its number.
framepeer::PeerProcess::Body Answers(std::function<std::string(uint16_t request)> reply)
{
    return [reply](PeerContext& c) {
        std::string frame;
        framepeer::Header h;
        if (!framepeer::ReadFrame(c.descriptor, frame, h, 10000))
            return 1;
        for (char byte : reply(h.messageNumber)) {  // byte by byte: the wait sees it arrive in pieces
            if (!framepeer::WriteAll(c.descriptor, std::string(1, byte)))
                return 2;
        }
        return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 3;
    };
}

class EventHandler : public NetPeerTest {
protected:
    void StartNonBlocking(framepeer::PeerProcess::Body body)
    {
        NetOptions options;
        options.nonBlocking = true;
        Start(std::move(body), options);
        handler = std::make_unique<Handler>(&owner, net.get());
    }

    // Sends a request and returns its number.
    uint16_t Request(const std::string& text = "request")
    {
        KMessageString request(text, 0);
        EXPECT_EQ(net->Send(&request), 0);
        return request.GetMessageNumber();
    }

    // Polls until the owner has seen the count of messages (the peer writes byte by byte, so
    // the last ones may still be on their way) or 10 s have passed; the last poll's result.
    template <class Poll>
    int PollUntilSeen(std::size_t count, Poll poll)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
        int result = 0;
        do
            result = poll();
        while (result == 0 && owner.seen.size() < count && std::chrono::steady_clock::now() < deadline);
        return result;
    }

    void TearDown() override
    {
        handler.reset();
        NetPeerTest::TearDown();
    }

    Owner owner;
    std::unique_ptr<Handler> handler;
};

TEST_F(EventHandler, ReplyComesAfterTheOwnerReactedToEverythingBefore)
{
    StartNonBlocking(Answers([](uint16_t request) {
        return Frame(kString, 10, 0, WireText("unrelated")) + Frame(kString, 11, static_cast<uint16_t>(request + 1), WireText("other reply"))
               + Frame(kString, 12, request, WireText("reply"));
    }));
    const KMillisecondStamp before = KGetMillisecondStamp();
    const uint16_t request = Request();
    ASSERT_EQ(handler->WaitForReply(request, 10000), 0);
    EXPECT_EQ(owner.Numbers(), (std::vector<uint16_t> {10, 11, 12}));
    EXPECT_EQ(owner.seen.back().text, "reply");
    EXPECT_EQ(handler->GetPendingReplies().GetCount(), 0u);
    EXPECT_GE(GetElapsedMilliseconds(before), GetElapsedMilliseconds(*handler->GetLastReceiptTime()));
}

// A wait that times out leaves no entry; the late reply is reacted to like any message and a
// second wait is not disturbed by it.
TEST_F(EventHandler, TimedOutWaitLeavesNothingBehind)
{
    StartNonBlocking([](PeerContext& c) {
        std::string frame;
        framepeer::Header first, second;
        if (!framepeer::ReadFrame(c.descriptor, frame, first, 10000) || c.WaitForCommand() < 0
            || !framepeer::ReadFrame(c.descriptor, frame, second, 10000))
            return 1;
        const std::string late = Frame(kString, 20, first.messageNumber, WireText("late"));
        const std::string reply = Frame(kString, 21, second.messageNumber, WireText("second reply"));
        return framepeer::WriteAll(c.descriptor, late + reply) && framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 2;
    });
    const uint16_t first = Request("first");
    EXPECT_EQ(handler->WaitForReply(first, 30), 17003);
    EXPECT_EQ(TreeCodes(), std::vector<int> {17003});
    EXPECT_EQ(handler->GetPendingReplies().GetCount(), 0u);
    EXPECT_EQ(handler->WaitForReply(first, -1), 17003);  // a negative time-out ends after one pass
    EXPECT_EQ(handler->GetPendingReplies().GetCount(), 0u);

    peer->Command('g');
    const uint16_t second = Request("second");
    ASSERT_EQ(handler->WaitForReply(second, 10000), 0);
    EXPECT_EQ(owner.Numbers(), (std::vector<uint16_t> {20, 21}));
    EXPECT_EQ(handler->GetPendingReplies().GetCount(), 0u);
}

TEST_F(EventHandler, FailedReactionEndsTheWait)
{
    StartNonBlocking(Answers([](uint16_t request) {
        return Frame(kString, 30, 0, WireText("refused")) + Frame(kString, 31, request, WireText("reply"));
    }));
    owner.refuse = 30;
    const uint16_t request = Request();
    EXPECT_EQ(handler->WaitForReply(request, 10000), 17001);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {77, 17001}));
    EXPECT_EQ(owner.Numbers(), std::vector<uint16_t> {30});
    EXPECT_EQ(handler->GetPendingReplies().GetCount(), 0u);

    // The reply is still there for the next polls.
    EXPECT_EQ(PollUntilSeen(2, [this] { return handler->ReactToAllPendingEvents(); }), 0);
    EXPECT_EQ(owner.Numbers(), (std::vector<uint16_t> {30, 31}));
}

// A message that failed to decode is deleted by the handler (the leak check would see it).
TEST_F(EventHandler, FailedReceiveDeletesWhatItLeftBehind)
{
    StartNonBlocking(Answers([](uint16_t) {
        const std::string truncated = FrameWithLength(12, kString, 40, 0, U16(10) + "ab");
        return truncated + truncated + Frame(kString, 41, 0, WireText("fine"));
    }));
    const uint16_t request = Request();
    EXPECT_EQ(handler->WaitForReply(request, 10000), 17001);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {15066, 2105, 17001}));
    EXPECT_EQ(handler->GetPendingReplies().GetCount(), 0u);

    // The third frame may still be on its way on a loaded machine: poll until it is there.
    int result = Handler::kNothingPending;
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (result == Handler::kNothingPending && std::chrono::steady_clock::now() < deadline) {
        result = handler->ReactToPendingEvent();
        if (result == Handler::kNothingPending)
            KSleep(1);
    }
    EXPECT_EQ(result, 17004);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {15066, 2105, 17004}));
    EXPECT_TRUE(owner.seen.empty());

    // The message after them is whole again; taking it lets the peer finish its writes.
    EXPECT_EQ(PollUntilSeen(1, [this] {
                  const int result = handler->ReactToPendingEvent();
                  return result == Handler::kNothingPending ? 0 : result;
              }),
              0);
    EXPECT_EQ(owner.Numbers(), std::vector<uint16_t> {41});
}

TEST_F(EventHandler, PollingReactsToEveryMessageInOrder)
{
    StartNonBlocking([](PeerContext& c) {
        std::string five;
        for (uint16_t n = 50; n < 55; ++n)
            five += Frame(kString, n, 0, WireText("m"));
        return c.WaitForCommand() >= 0 && framepeer::WriteAll(c.descriptor, five)
                       && framepeer::WaitForClose(c.descriptor, 10000)
                   ? 0
                   : 1;
    });
    KErrorHandler::GetInstance()->SetRootError(77, "sentinel");
    EXPECT_EQ(handler->ReactToPendingEvent(), Handler::kNothingPending);
    EXPECT_EQ(TreeCodes(), std::vector<int> {77});
    EXPECT_EQ(handler->ReactToAllPendingEvents(), 0);
    EXPECT_EQ(handler->ReactToSomePendingEvents(20), 0);
    EXPECT_TRUE(owner.seen.empty());

    peer->Command('s');
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (owner.seen.size() < 5 && std::chrono::steady_clock::now() < deadline)
        ASSERT_EQ(handler->ReactToAllPendingEvents(), 0);
    EXPECT_EQ(owner.Numbers(), (std::vector<uint16_t> {50, 51, 52, 53, 54}));
}

// An owner that deals with a failed message itself has the polling read on: a reaction it could
// not carry out, or a message that came whole and cannot be read, costs only itself, and what
// came behind it is reacted to in the same call. A stream out of step still ends the polling.
TEST_F(EventHandler, PollingGoesOnPastAMessageTheOwnerDealtWith)
{
    struct Row {
        const char* what;
        std::string failing;               // the message between "a" (70) and "after" (72)
        std::vector<uint16_t> reactedTo;
        std::vector<int> dealtWith;        // the error tree the owner was handed
        std::vector<int> left;             // the error tree after the call, which ended with 17000
    };
    const Row rows[] = {
        {"a reaction the owner refused", Frame(kString, 71, 0, WireText("refused")), {70, 71, 72},
         {77, 17004, 17000}, {}},
        {"a body shorter than its text", FrameWithLength(12, kString, 71, 0, U16(10) + "ab"), {70, 72},
         {15066, 2105, 17004, 17000}, {}},
        {"a body longer than its text", Frame(kString, 71, 0, WireText("b") + "zz"), {70, 72},
         {2107, 17004, 17000}, {}},
        {"a class that no message has", Frame(999, 71, 0, "ab"), {70, 72}, {2100, 17004, 17000}, {}},
        {"a header shorter than itself: out of step", FrameWithLength(4, kString, 71, 0, ""), {70}, {},
         {2107, 17004, 17000}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        handler.reset();
        net.reset();
        if (peer) {
            ASSERT_EQ(peer->Finish(), 0);
        }
        owner = Owner();
        owner.refuse = 71;
        const std::string frames = Frame(kString, 70, 0, WireText("a")) + row.failing
            + Frame(kString, 72, 0, WireText("after"));
        StartNonBlocking([frames](PeerContext& c) {
            return framepeer::WriteAll(c.descriptor, frames) && framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 1;
        });
        const int socket = net->GetSocket()->GetDescriptor();
        int unread = 0;
        for (int k = 0; k < 10000 && unread < static_cast<int>(frames.size()); ++k) {
            ASSERT_EQ(ioctl(socket, FIONREAD, &unread), 0);
            KSleep(1);
        }
        ASSERT_EQ(unread, static_cast<int>(frames.size()));

        std::vector<std::vector<int>> dealtWith;
        const int result = handler->ReactToSomePendingEvents(0, [] { return true; }, [&] {
            dealtWith.push_back(TreeCodes());
            return true;
        });
        EXPECT_EQ(owner.Numbers(), row.reactedTo);
        if (row.left.empty()) {
            EXPECT_EQ(result, 0);
            EXPECT_EQ(dealtWith, std::vector<std::vector<int>> {row.dealtWith});
        } else {
            EXPECT_EQ(result, 17000);
            EXPECT_TRUE(dealtWith.empty());
            EXPECT_EQ(TreeCodes(), row.left);
        }
    }
}

// With a peer that never stops sending, only the budget ends the call.
TEST_F(EventHandler, BudgetEndsPollingOfAFlood)
{
    StartNonBlocking([](PeerContext& c) {
        std::string burst;
        for (int i = 0; i < 100; ++i)
            burst += Frame(kString, static_cast<uint16_t>(i + 2), 0, WireText("flood"));
        if (!framepeer::WriteAll(c.descriptor, burst))
            return 1;
        c.Report("f");
        while (framepeer::WriteAll(c.descriptor, burst)) {
        }
        return 0;  // the test closed the connection
    });
    std::string flooding;
    ASSERT_TRUE(peer->ReadReport(1, flooding));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (owner.seen.empty() && std::chrono::steady_clock::now() < deadline)
        ASSERT_EQ(handler->ReactToSomePendingEvents(20), 0);
    EXPECT_FALSE(owner.seen.empty());
}

TEST_F(EventHandler, BlockingConnectionReportsAnEmptyWaitAsFailure)
{
    Start([](PeerContext& c) { return framepeer::WaitForClose(c.descriptor, 10000) ? 0 : 1; });
    handler = std::make_unique<Handler>(&owner, net.get());
    EXPECT_EQ(handler->ReactToPendingEvent(), 17004);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2000, 17004}));
    EXPECT_EQ(handler->ReactToAllPendingEvents(), 17000);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2000, 17004, 17000}));
    EXPECT_EQ(handler->WaitForReply(2, 10000), 17001);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {2000, 17001}));
}

// A non-blocking network object on which nothing ever arrives; it counts the polls.
class SilentNetObject : public KNetObject {
public:
    SilentNetObject() : KNetObject(0, 0, 0, 0) {}
    bool IsOpen() const override { return true; }
    int Send(KMessage*) override { return 0; }
    int Receive(KMessage*&) override
    {
        ++polls;
        return 0;
    }
    int WaitForIncomingData(bool& ready) override
    {
        ready = false;
        return 0;
    }
    bool IsConnectionLost() const override { return false; }
    int polls = 0;
};

TEST(EventHandlerVariant, PauseBetweenEmptyPolls)
{
    // The client API pauses a millisecond after each empty poll, so a wait can poll at most
    // about once per millisecond of its time-out, however slow the machine. The probe process
    // only yields, which no bound on a loaded machine can tell from a pause: there the wait
    // just has to end with its time-out.
    Owner owner;
    SilentNetObject silent;
    Handler handler(&owner, &silent);
    EXPECT_EQ(handler.WaitForReply(2, 50), 17003);
    EXPECT_GE(silent.polls, 1);
#if !defined(KBUILD_PROBE)
    EXPECT_LE(silent.polls, 60) << "the client API polled without pausing";
#endif
}

// A network object that counts its receives.
class CountingReceives : public KNetObjectEthernetTCP {
public:
    using KNetObjectEthernetTCP::KNetObjectEthernetTCP;
    int Receive(KMessage*& message) override
    {
        ++receives;
        return KNetObjectEthernetTCP::Receive(message);
    }
    int receives = 0;
};

// On the system clock a wait for a reply blocks on the socket between empty polls and wakes as
// the reply comes, 50 ms after the request: it receives twice at most (nothing, then the reply),
// where a pause of a millisecond after each empty poll receives about fifty times, and polling
// without pause thousands of times.
TEST(EventHandlerWait, WakesAsTheReplyComes)
{
    uint16_t port = 0;
    const int listener = framepeer::ListenLoopback(0, port);
    ASSERT_GE(listener, 0);
    framepeer::PeerProcess peer(listener, [](PeerContext& c) {
        const int accepted = framepeer::AcceptOne(c.descriptor, 10000);
        std::string frame;
        framepeer::Header h;
        if (accepted < 0 || !framepeer::ReadFrame(accepted, frame, h, 10000))
            return 1;
        std::this_thread::sleep_for(std::chrono::milliseconds(50));
        if (!framepeer::WriteAll(accepted, Frame(kString, 10, h.messageNumber, WireText("reply"))))
            return 2;
        return framepeer::WaitForClose(accepted, 10000) ? 0 : 3;
    });
    {
        CountingReceives net("127.0.0.1", port, 1024, 1024, true, false, 0, 0, 5, 0, 2000, 1000);
        ASSERT_TRUE(net.IsOpen());
        Owner owner;
        Handler handler(&owner, &net);
        KMessageString request("request", 0);
        ASSERT_EQ(net.Send(&request), 0);
        EXPECT_EQ(handler.WaitForReply(request.GetMessageNumber(), 10000), 0);
        ASSERT_EQ(owner.seen.size(), 1u);
        EXPECT_EQ(owner.seen[0].text, "reply");
        EXPECT_LE(net.receives, 2);
    }
    EXPECT_EQ(peer.Finish(), 0);
}

TEST(PendingReplyList, NewestEntryIsFoundAndRemovalMovesTheLast)
{
    KPendingReplyList list;
    list.Insert(5);
    list.Insert(6);
    list.Insert(5);
    list.Insert(7);
    EXPECT_EQ(list.Find(5), 3);
    EXPECT_EQ(list.Find(9), 0);

    EXPECT_FALSE(list.EraseIfReplied(5));
    list.SetReplied(5);                    // marks the newest 5 only
    list.SetReplied(9);                    // none: nothing
    EXPECT_TRUE(list.EraseIfReplied(5));   // 7 moves into its place
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Find(7), 3);
    EXPECT_EQ(list.Find(5), 1);
    EXPECT_FALSE(list.EraseIfReplied(5));  // the older 5 was never replied

    list.EraseAt(list.Find(5));
    list.EraseAt(0);
    list.EraseAt(7);
    EXPECT_EQ(list.GetCount(), 2u);
    EXPECT_EQ(list.Find(6), 2);
    EXPECT_EQ(list.Find(7), 1);
}

}
