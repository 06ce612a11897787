// The daemon's network object against the fake daemon in its own process.

#include "message/KMessageString.h"
#include "probe/device/KMessageController2TimingBoard_CommandWithData.h"
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"
#include "probe/device/KNetObjectRS232LinuxSerif.h"
#include "clocked_daemon.h"
#include "serif_test_support.h"

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

namespace {

using Net = KNetObjectRS232LinuxSerif;
using Answer = KMessageTimingBoard2Controller_commandWithData;
using Command = KMessageController2TimingBoard_CommandWithData;

std::string Bytes(const Answer& answer)
{
    KMessageReader reader = answer.GetBodyReader();
    std::string bytes(reader.Remaining(), '\0');
    reader.ReadBytes(reinterpret_cast<uint8_t*>(&bytes[0]), bytes.size());
    return bytes;
}

// The waits for the daemon are measured on the daemon's clock, which stands still until a test
// lets it pass: every answer is waited for however late a loaded machine makes it.
class NetObjectSerif : public SerifDaemonTest {
protected:
    std::unique_ptr<Net> Open()
    {
        auto net = std::make_unique<Net>(256, 256, SocketPath());
        EXPECT_TRUE(net->IsOpen()) << ErrorTreeText();
        daemonClock_.Hold();
        net->SetClock(daemonClock_);
        return net;
    }
};

// The failure is in the error tree alone: the probe process tries again every second while the
// daemon is away, and writes its own bounded line of it.
TEST_F(NetObjectSerif, AFailedConnectionLeavesAnObjectThatIsNotOpen)
{
    struct Case {
        const char* script;   // null: no daemon at all
        std::vector<int> tree;
        std::string rootText;
    };
    const Case cases[] = {
        {nullptr, {2604, 2600}, "serif_connect failed ["},
        {"accept refuse", {2606, 2600}, "Failed to connect: another client is already connected "},
        {"accept short", {2605, 2600}, "Failed to connect: incompatible server version"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script ? c.script : "no daemon");
        ResetErrors();
        if (c.script)
            StartDaemon({c.script});
        else
            daemon_.reset();
        testing::internal::CaptureStdout();
        Net net(256, 256, SocketPath());
        const std::string output = testing::internal::GetCapturedStdout();
        EXPECT_FALSE(net.IsOpen());
        EXPECT_EQ(c.tree, ErrorCodes());
        EXPECT_EQ("", output);
        EXPECT_NE(std::string::npos, KErrorHandler::GetInstance()->GetErrorTextAt(0).find(c.rootText));
    }
}

TEST_F(NetObjectSerif, ACommandGoesOutWithItsNumberAndItsAnswerComesBack)
{
    StartDaemon({"board device-id 12345"});
    auto net = Open();

    Command command(259, 0, nullptr, 0);
    ASSERT_EQ(0, net->Send(&command));
    EXPECT_EQ(2, command.GetMessageNumber());
    EXPECT_TRUE(daemon_->WaitForLine("command id=2 reply=0 opcode=259 data="));

    KMessage* received = nullptr;
    ASSERT_EQ(0, net->Receive(received)) << ErrorTreeText();
    std::unique_ptr<KMessage> owned(received);
    auto* answer = dynamic_cast<Answer*>(received);
    ASSERT_NE(nullptr, answer);
    EXPECT_EQ(2, answer->GetReplyToNumber());
    EXPECT_NE(0, answer->GetMessageNumber());
    EXPECT_EQ(std::string("\x04\x01\x39\x30", 4), Bytes(*answer));

    // Nothing more: the slot stays empty.
    received = nullptr;
    EXPECT_EQ(0, net->Receive(received)) << ErrorTreeText();
    EXPECT_EQ(nullptr, received);
}

TEST_F(NetObjectSerif, AReceivedMessageKeepsTheDaemonsNumbers)
{
    StartDaemon({"deliver 7 5 0d0401", "deliver 65543 65541 0001"});
    auto net = Open();

    // The slot's answer is reused.
    auto slot = std::make_unique<Answer>();
    KMessage* received = slot.get();
    ASSERT_EQ(0, net->Receive(received)) << ErrorTreeText();
    EXPECT_EQ(slot.get(), received);
    EXPECT_EQ(7, slot->GetMessageNumber());
    EXPECT_EQ(5, slot->GetReplyToNumber());
    EXPECT_EQ(std::string("\x0d\x04\x01", 3), Bytes(*slot));

    // Numbers are cut to 16 bits.
    ASSERT_EQ(0, net->Receive(received)) << ErrorTreeText();
    EXPECT_EQ(7, slot->GetMessageNumber());
    EXPECT_EQ(5, slot->GetReplyToNumber());
    EXPECT_EQ(std::string("\x00\x01", 2), Bytes(*slot));
}

TEST_F(NetObjectSerif, ASlotOfAnotherClassIsRefused)
{
    StartDaemon({"deliver 7 5 0100"});
    auto net = Open();
    KMessageString text("x", 0);
    KMessage* received = &text;
    EXPECT_EQ(Net::kErrorReceiveWrongClass, net->Receive(received));
    EXPECT_EQ(std::vector<int>({2615}), ErrorCodes());
}

TEST_F(NetObjectSerif, TheLargestBodyGoesAndALargerOneIsRefusedBeforeItTakesANumber)
{
    StartDaemon({"strober echo"});
    auto net = Open();

    // A body of 241 bytes. A send that took it would write it past the daemon's record, so it
    // is tried in a child process: what that damages ends the child, and this test reports it.
    std::vector<uint8_t> data(SERIFMSG_MAXLEN - 1, 0x5A);
    EXPECT_EXIT(
        {
            Command tooLong(1033, static_cast<uint16_t>(data.size()), data.data(), 0);
            const int result = net->Send(&tooLong);
            std::string tree;
            for (int code : ErrorCodes())
                tree += " " + std::to_string(code);
            std::fprintf(stderr, "result %d, tree%s, message number %u, next number %u\n", result, tree.c_str(),
                         tooLong.GetMessageNumber(), net->GetNextMessageNumber());
            std::_Exit(0);
        },
        ::testing::ExitedWithCode(0), "result 2610, tree 2610, message number 0, next number 2\n");

    Command largest(1033, static_cast<uint16_t>(data.size() - 1), data.data(), 0);
    ASSERT_EQ(0, net->Send(&largest));
    EXPECT_EQ(2, largest.GetMessageNumber());
    EXPECT_EQ(1u, CommandData(1033).size());
    EXPECT_EQ(2u * 238, CommandData(1033)[0].size());
}

TEST_F(NetObjectSerif, ASilentOrBrokenDaemonGivesTheCodesOfItsFault)
{
    struct Case {
        const char* script;
        bool receive;
        int result;
        std::vector<int> tree;
        const char* silence;   // the daemon's line after which the wait ends; null: none ends
    };
    // A silent daemon leaves the connection as it was; a stream out of step loses it for good.
    // Each wait ends with the daemon's answer or its silence, never by the clock's giving up
    // (the fixture's check).
    const Case cases[] = {
        {"return silent", false, 2613, {2613}, "return withheld"},
        {"return oversize", false, 2608, {2608}, nullptr},
        {"poll silent", true, 2617, {2617}, "poll unanswered"},
        {"poll oversize", true, 2618, {2618}, nullptr},
        {"once poll cut", true, 2618, {2618}, "poll answer cut"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        StartDaemon({c.script, "deliver 7 5 0100"});
        auto net = Open();
        if (c.silence)
            daemonClock_.PassOnceShown(c.silence);
        ResetErrors();
        Command command(259, 0, nullptr, 0);
        KMessage* received = nullptr;
        EXPECT_EQ(c.result, c.receive ? net->Receive(received) : net->Send(&command));
        EXPECT_EQ(nullptr, received);
        EXPECT_EQ(c.tree, ErrorCodes());
        EXPECT_EQ(c.tree.front() != 2613 && c.tree.front() != 2617, net->IsConnectionLost());
    }
}

// A daemon that stalls past the wait answers late: the late return is dropped when it comes,
// and no later call reads it or the late answer to a poll as its own. The board's message that
// the late answer to the poll carries is not lost: the next receive hands it over, before the
// poll's own.
TEST_F(NetObjectSerif, AnAnswerThatMissedItsWaitIsNeverTakenForALaterOne)
{
    StartDaemon({"return late 259", "poll late"});
    auto net = Open();
    ResetErrors();
    const auto expectAnswer = [&](uint16_t replyTo, const std::string& bytes) {
        KMessage* received = nullptr;
        ASSERT_EQ(0, net->Receive(received)) << ErrorTreeText();
        std::unique_ptr<KMessage> owned(received);
        auto* answer = dynamic_cast<Answer*>(received);
        ASSERT_NE(nullptr, answer);
        EXPECT_EQ(replyTo, answer->GetReplyToNumber());
        EXPECT_EQ(bytes, Bytes(*answer));
    };

    daemonClock_.PassOnceShown("return held");
    Command identity(259, 0, nullptr, 0);
    EXPECT_EQ(Net::kErrorSendNoAnswer, net->Send(&identity));
    EXPECT_EQ(std::vector<int>({2613}), ErrorCodes());
    ResetErrors();
    daemonClock_.Hold();
    Command serial(261, 0, nullptr, 0);
    ASSERT_EQ(0, net->Send(&serial));

    // The first poll's answer, the board's answer to 259, is held until the next poll.
    daemonClock_.PassOnceShown("poll answer held");
    KMessage* received = nullptr;
    EXPECT_EQ(Net::kErrorReceiveNoAnswer, net->Receive(received));
    EXPECT_EQ(std::vector<int>({2617}), ErrorCodes());
    EXPECT_EQ(nullptr, received);
    ResetErrors();
    daemonClock_.Hold();

    expectAnswer(identity.GetMessageNumber(), serifpeer::U16(260) + serifpeer::U16(12345));
    expectAnswer(serial.GetMessageNumber(), serifpeer::U16(262) + serifpeer::U16(4711));
    ASSERT_EQ(0, net->Receive(received)) << ErrorTreeText();
    EXPECT_EQ(nullptr, received);

    Command version(264, 0, nullptr, 0);
    ASSERT_EQ(0, net->Send(&version));
    expectAnswer(version.GetMessageNumber(), std::string("\x09\x01\x01\x04", 4));
    EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
    EXPECT_EQ(2u, daemon_->LinesStartingWith("held answer sent", 200).size());
    EXPECT_EQ(1u, daemon_->LinesStartingWith("client connected", 0).size());
}

// The daemon served in this thread on its own clock, which passes whenever the object waits
// for an answer that is not there: a lost answer costs no time of the machine.
class NetObjectSerifClocked : public SerifDaemonTest {
protected:
    std::unique_ptr<Net> Open(const std::vector<std::string>& lines)
    {
        clocked_ = std::make_unique<ClockedDaemon>(SocketPath(), lines);
        EXPECT_TRUE(clocked_->IsListening());
        auto net = std::make_unique<Net>(256, 256, SocketPath(), *clocked_);
        EXPECT_TRUE(net->IsOpen()) << ErrorTreeText();
        ResetErrors();
        return net;
    }

    // Receives the next message, which must be the board's answer to the command.
    void ExpectAnswer(Net& net, uint16_t command, const std::string& bytes)
    {
        KMessage* received = nullptr;
        ASSERT_EQ(0, net.Receive(received)) << ErrorTreeText();
        std::unique_ptr<KMessage> owned(received);
        auto* answer = dynamic_cast<Answer*>(received);
        ASSERT_NE(nullptr, answer);
        EXPECT_EQ(command, answer->GetReplyToNumber());
        EXPECT_EQ(bytes, Bytes(*answer));
    }

    std::unique_ptr<ClockedDaemon> clocked_;
};

// A return message lost for good: order pairs every later answer with the call before, so that
// calls fail while the daemon answers them. Once they have gone on so for over a second the
// object gives the stream up and connects anew by itself: the call that gives up fails as a
// call without its answer does, the connection is not lost, and the calls after it are in step
// on the new connection. Where connecting anew fails, the connection is lost for good, and the
// error says how long calls went unanswered and why the new connection failed.
TEST_F(NetObjectSerifClocked, ALostReturnMessageConnectsAnewAndNothingElse)
{
    for (const bool daemonGone : {false, true}) {
        SCOPED_TRACE(daemonGone ? "the daemon's socket gone" : "the daemon there");
        auto net = Open({"once return lost"});
        Command identity(259, 0, nullptr, 0);
        EXPECT_EQ(Net::kErrorSendNoAnswer, net->Send(&identity));
        if (daemonGone) {
            ASSERT_EQ(0, unlink(SocketPath().c_str()));
        }
        // Each poll gets the answer the daemon gave to the call before, which order takes for
        // that call's; its own never comes.
        const int64_t begins = clocked_->Milliseconds();
        int calls = 0;
        for (; calls < 20 && clocked_->LinesStartingWith("client closed").empty() && !net->IsConnectionLost(); ++calls) {
            ResetErrors();
            KMessage* received = nullptr;
            EXPECT_EQ(Net::kErrorReceiveNoAnswer, net->Receive(received));
            EXPECT_EQ(std::vector<int>({2617}), ErrorCodes());
            EXPECT_EQ(nullptr, received);
        }
        const int64_t gaveUp = clocked_->Milliseconds() - begins;
        EXPECT_GT(gaveUp, SERIF_OUT_OF_STEP_MS);
        EXPECT_LE(gaveUp, SERIF_OUT_OF_STEP_MS + SERIF_ANSWER_WAIT_MS);
        EXPECT_EQ(daemonGone, net->IsConnectionLost());
        if (daemonGone) {
            ResetErrors();
            KMessage* received = nullptr;
            EXPECT_EQ(Net::kErrorClosed, net->Receive(received));
            EXPECT_EQ(std::vector<int>({2618}), ErrorCodes());
            const std::string text = KErrorHandler::GetInstance()->GetErrorTextAt(0);
            EXPECT_NE(std::string::npos, text.find("calls went without their own answer for 1.")) << text;
            EXPECT_NE(std::string::npos, text.find("connecting anew failed: serif_connect returned -4")) << text;
            EXPECT_EQ(std::string::npos, text.find("socket already closed")) << text;
            continue;
        }
        EXPECT_EQ(2u, clocked_->LinesStartingWith("client connected").size());
        ResetErrors();
        Command serial(261, 0, nullptr, 0);
        ASSERT_EQ(0, net->Send(&serial)) << ErrorTreeText();
        ExpectAnswer(*net, serial.GetMessageNumber(), serifpeer::U16(262) + serifpeer::U16(4711));
        EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
    }
}

// A connection made anew is a new client to the daemon: its messages are numbered from 2 again,
// as the daemon checks. A board message that came as a poll's late answer and was kept is not
// lost with the old connection: the next receive hands it over, answering none of the new
// connection's messages, whose numbers the old one gave its own.
TEST_F(NetObjectSerifClocked, AConnectionMadeAnewIsANewClientAndKeepsTheBoardsMessages)
{
    auto net = Open({"poll late"});
    Command identity(259, 0, nullptr, 0);
    ASSERT_EQ(0, net->Send(&identity)) << ErrorTreeText();
    // The poll's answer, the board's answer to 259, comes only ahead of the next message's: the
    // poll fails, and the next command, which gets its own return message, shows it was the
    // poll's.
    KMessage* received = nullptr;
    EXPECT_EQ(Net::kErrorReceiveNoAnswer, net->Receive(received));
    ResetErrors();
    Command serial(261, 0, nullptr, 0);
    ASSERT_EQ(0, net->Send(&serial)) << ErrorTreeText();
    ASSERT_EQ(1u, clocked_->LinesStartingWith("held answer sent").size());

    // A return message lost for good: commands go on without their own answers until the stream
    // is given up and the object connects anew.
    ASSERT_TRUE(clocked_->Apply("once return lost"));
    for (int calls = 0; calls < 20 && clocked_->LinesStartingWith("client connected").size() == 1; ++calls) {
        Command version(264, 0, nullptr, 0);
        EXPECT_EQ(Net::kErrorSendNoAnswer, net->Send(&version));
        ResetErrors();
    }
    ASSERT_EQ(2u, clocked_->LinesStartingWith("client connected").size());
    EXPECT_FALSE(net->IsConnectionLost());

    ExpectAnswer(*net, 0, serifpeer::U16(260) + serifpeer::U16(12345));
    Command again(261, 0, nullptr, 0);
    ASSERT_EQ(0, net->Send(&again)) << ErrorTreeText();
    EXPECT_EQ(2, again.GetMessageNumber());
    ExpectAnswer(*net, 2, serifpeer::U16(262) + serifpeer::U16(4711));
    EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
    EXPECT_TRUE(clocked_->LinesStartingWith("command out of turn").empty())
        << clocked_->LinesStartingWith("command out of turn").front().text;
}

// A daemon that answers nothing stalls, and the calls it leaves unanswered are all it costs, until
// it has answered no call for kUselessMilliseconds: then the connection is lost for good, and the
// error says for how long the daemon answered nothing. A call the daemon answers puts that off.
TEST_F(NetObjectSerifClocked, ADaemonThatAnswersNothingForTwentySecondsIsLost)
{
    auto net = Open({"stall 15000"});
    const int64_t begins = clocked_->Milliseconds();
    // The stall's polls fail; the first after it gets the answers owed and its own.
    KMessage* received = nullptr;
    while (net->Receive(received) == Net::kErrorReceiveNoAnswer)
        ResetErrors();
    EXPECT_EQ(nullptr, received);
    EXPECT_GE(clocked_->Milliseconds() - begins, 15000);
    EXPECT_FALSE(net->IsConnectionLost());

    const int64_t silent = clocked_->Milliseconds();
    ASSERT_TRUE(clocked_->Apply("stall 60000"));
    while (!net->IsConnectionLost()) {
        ResetErrors();
        EXPECT_EQ(Net::kErrorReceiveNoAnswer, net->Receive(received));
    }
    EXPECT_GT(clocked_->Milliseconds() - silent, Net::kUselessMilliseconds);
    EXPECT_LE(clocked_->Milliseconds() - silent, Net::kUselessMilliseconds + SERIF_ANSWER_WAIT_MS);
    ResetErrors();
    EXPECT_EQ(Net::kErrorClosed, net->Receive(received));
    EXPECT_EQ(std::vector<int>({2618}), ErrorCodes());
    const std::string text = KErrorHandler::GetInstance()->GetErrorTextAt(0);
    EXPECT_NE(std::string::npos, text.find("the daemon answered no call in time for 20.")) << text;
    EXPECT_EQ(1u, clocked_->LinesStartingWith("client connected").size());
}

TEST_F(NetObjectSerif, ADaemonKilledMidExchangeIsAnError)
{
    StartDaemon({"die-on 1033"});
    auto net = Open();
    const uint8_t probeCommand = 0x20;
    Command fatal(1033, 1, &probeCommand, 0);
    EXPECT_NE(0, net->Send(&fatal));
    EXPECT_EQ(3, daemon_->WaitForExit());

    // The connection is lost: every later call fails at once, and never with a signal.
    EXPECT_TRUE(net->IsConnectionLost());
    Command next(259, 0, nullptr, 0);
    ResetErrors();
    EXPECT_EQ(Net::kErrorSend, net->Send(&next));
    EXPECT_EQ(std::vector<int>({2618, 2608}), ErrorCodes());
    ResetErrors();
    KMessage* received = nullptr;
    EXPECT_EQ(Net::kErrorClosed, net->Receive(received));
    EXPECT_EQ(std::vector<int>({2618}), ErrorCodes());
    EXPECT_EQ(nullptr, received);
}

TEST_F(NetObjectSerif, ThereIsNothingToWaitForBetweenPolls)
{
    StartDaemon();
    auto net = Open();
    bool ready = true;
    EXPECT_EQ(1, net->WaitForIncomingData(ready));
    EXPECT_FALSE(ready);
    EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
    EXPECT_FALSE(net->IsConnectionLost());
}

}
