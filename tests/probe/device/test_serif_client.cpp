#include "peers/serif_daemon_process.h"
#include "peers/serif_peer.h"
#include "probe/device/serif.h"
#include "probe/device/serif_log.h"
#include "manual_clock.h"
#include "serif_test_support.h"

#include <gtest/gtest.h>

#include <cerrno>
#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstring>
#include <deque>
#include <dirent.h>
#include <fstream>
#include <poll.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

using serifpeer::DaemonProcess;
using serifpeer::SocketDirectory;

std::string OwnSocketPath()
{
    char path[64];
    std::snprintf(path, sizeof path, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
    return path;
}

int OpenDescriptorCount()
{
    int count = 0;
    if (DIR* directory = opendir("/proc/self/fd")) {
        while (readdir(directory) != nullptr)
            ++count;
        closedir(directory);
    }
    return count;
}

// A message announcing the whole body; of a body longer than the record only what fits is kept.
serif_msg Command(uint32_t id, const std::string& body)
{
    serif_msg message {};
    message.msg_id = id;
    message.length = static_cast<uint32_t>(body.size());
    std::memcpy(message.data, body.data(), std::min(body.size(), sizeof message.data));
    return message;
}

std::string Body(const serif_msg& message)
{
    return std::string(reinterpret_cast<const char*>(message.data), message.length);
}

class SerifClient : public ::testing::Test {
protected:
    void TearDown() override
    {
        EXPECT_FALSE(clock_.SatOut()) << "a wait for the daemon ended only when its clock gave up standing still";
        EXPECT_FALSE(acceptClock_.SatOut()) << "a connect ended only when its clock gave up standing still";
        if (descriptor_ >= 0)
            serif_close(descriptor_);
        struct stat own {};
        if (lstat(OwnSocketPath().c_str(), &own) == 0 && S_ISSOCK(own.st_mode))
            unlink(OwnSocketPath().c_str());
    }

    // Starts the daemon with the script and connects to it.
    DaemonProcess& Start(const std::vector<std::string>& script = {})
    {
        daemon_ = std::make_unique<DaemonProcess>(directory_.Path("serif"), script);
        EXPECT_TRUE(daemon_->IsListening());
        return *daemon_;
    }

    int Connect()
    {
        descriptor_ = ConnectAnother();
        return descriptor_;
    }

    // A connection to the daemon whose wait for the accept reply is measured on a clock that
    // stands still: it ends with what the daemon sends or its close, however late a loaded
    // machine makes them (a silent daemon's wait has a test of its own).
    int ConnectAnother()
    {
        acceptClock_.Hold();
        return serif_connect_path(directory_.Path("serif").c_str(), &acceptClock_);
    }

    // A stream whose waits are measured on the daemon's clock, which stands still from now on:
    // every wait ends with the daemon's answer however late a loaded machine makes it.
    serif_stream Stream()
    {
        clock_.Hold();
        serif_stream stream;
        stream.clock = &clock_;
        return stream;
    }

    SocketDirectory directory_;
    std::unique_ptr<DaemonProcess> daemon_;
    DaemonSilenceClock clock_ {daemon_};
    DaemonSilenceClock acceptClock_ {daemon_};
    int descriptor_ = -1;
};

TEST(SerifPaths, Port2HasItsOwnDaemon)
{
    EXPECT_STREQ("/tmp/serif2", serif_daemon_path(2));
    for (const int port : {0, 1, 3, -1, 255})
        EXPECT_STREQ("/tmp/serif", serif_daemon_path(port)) << port;
}

// The connection to the daemon and the client's own socket.
class SerifConnect : public SerifClient {};

TEST_F(SerifConnect, ConnectResultFollowsTheAcceptReply)
{
    struct Case {
        const char* script;
        int expected;
    };
    const Case cases[] = {
        {"accept normal", 0},
        {"accept refuse", -7},   // second word 1
        {"accept short", -6},    // 4 bytes, then closed
        {"accept close", -6},    // closed without a byte
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script);
        Start({c.script});
        const int before = OpenDescriptorCount();
        const int result = Connect();
        if (c.expected == 0) {
            EXPECT_GE(result, 0);
            EXPECT_TRUE(daemon_->WaitForLine("client connected"));
        } else {
            EXPECT_EQ(c.expected, result);
            // A failed connect closes its socket: attempts repeated as the probe process
            // repeats them use up no descriptors.
            for (int attempt = 0; attempt < 20; ++attempt)
                ASSERT_EQ(c.expected, Connect());
            EXPECT_EQ(before, OpenDescriptorCount());
        }
        if (descriptor_ >= 0)
            serif_close(descriptor_);
        descriptor_ = -1;
        daemon_.reset();
    }
}

// A wait that nothing ends runs its limit on the clock it is given, at least and less than
// twice over: a clock that passes a part of the limit at every reading, so that the verdict is
// the same however long the machine takes between the readings.
TEST_F(SerifConnect, ASilentDaemonEndsTheConnectWithinItsLimit)
{
    Start({"accept none"});
    ManualClock clock;
    clock.AdvanceEachReading(SERIF_ACCEPT_WAIT_MS / 4);
    const int64_t start = clock.Milliseconds();
    descriptor_ = serif_connect_path(directory_.Path("serif").c_str(), &clock);
    EXPECT_EQ(-5, descriptor_);
    EXPECT_GE(clock.Milliseconds() - start, SERIF_ACCEPT_WAIT_MS);
    EXPECT_LT(clock.Milliseconds() - start, 2 * SERIF_ACCEPT_WAIT_MS);
    EXPECT_TRUE(daemon_->WaitForLine("client closed"));
}

TEST_F(SerifConnect, NoDaemonFailsTheConnectWithoutKeepingDescriptors)
{
    const int before = OpenDescriptorCount();
    for (int attempt = 0; attempt < 20; ++attempt)
        ASSERT_EQ(-4, serif_connect_path(directory_.Path("nobody").c_str()));
    EXPECT_EQ(before, OpenDescriptorCount());
}

TEST_F(SerifConnect, ASecondClientIsRefusedWhileOneIsConnected)
{
    Start();
    ASSERT_GE(Connect(), 0);
    EXPECT_EQ(-7, ConnectAnother());
    EXPECT_TRUE(daemon_->WaitForLine("client refused: another client is connected"));
}

TEST_F(SerifConnect, TheOwnSocketIsPrivate)
{
    Start();
    ASSERT_GE(Connect(), 0);
    struct stat own {};
    ASSERT_EQ(0, lstat(OwnSocketPath().c_str(), &own));
    EXPECT_TRUE(S_ISSOCK(own.st_mode));
    EXPECT_EQ(0700u, own.st_mode & 07777u);
}

TEST_F(SerifConnect, OnlyASocketIsRemovedUnderTheOwnName)
{
    Start();
    // A socket left behind under the name goes.
    ASSERT_GE(Connect(), 0);
    serif_close(descriptor_);
    descriptor_ = -1;
    daemon_->WaitForLine("client closed");
    ASSERT_GE(Connect(), 0);
    serif_close(descriptor_);
    descriptor_ = -1;
    daemon_->WaitForLine("client closed");

    // Any other file stays as it is, and the connection fails at the bind.
    unlink(OwnSocketPath().c_str());
    {
        std::ofstream file(OwnSocketPath());
        file << "not a socket";
    }
    EXPECT_EQ(-2, Connect());
    std::ifstream file(OwnSocketPath());
    std::string content;
    std::getline(file, content);
    EXPECT_EQ("not a socket", content);
    unlink(OwnSocketPath().c_str());
}

TEST_F(SerifClient, CommandsAreReturnedAndTheirAnswersPolled)
{
    Start();
    ASSERT_GE(Connect(), 0);
    serif_stream stream = Stream();

    serif_msg empty {};
    ASSERT_EQ(0, serif_receive(descriptor_, &empty, &stream));
    EXPECT_EQ(0u, empty.msg_id);

    const serif_msg command = Command(2, std::string("\x03\x01", 2));
    ASSERT_EQ(0, serif_send(descriptor_, &command, &stream));
    EXPECT_TRUE(daemon_->WaitForLine("command id=2 reply=0 opcode=259 data="));

    serif_msg answer {};
    ASSERT_EQ(0, serif_receive(descriptor_, &answer, &stream));
    EXPECT_NE(0u, answer.msg_id);
    EXPECT_EQ(2u, answer.reply_id);
    EXPECT_EQ(std::string("\x04\x01\x39\x30", 4), Body(answer));
}

TEST_F(SerifClient, TheLargestBodyTravelsAndALargerOneIsRefusedUnsent)
{
    Start({"strober echo"});
    ASSERT_GE(Connect(), 0);

    std::string body = serifpeer::U16(1033) + std::string(SERIFMSG_MAXLEN - 2, '\x5A');
    serif_msg largest = Command(3, body);
    serif_stream stream = Stream();
    ASSERT_EQ(0, serif_send(descriptor_, &largest, &stream));
    EXPECT_TRUE(daemon_->WaitForLine("strober-send port=1 bytes=5a5a"));

    serif_msg tooLarge = Command(4, body + "x");
    EXPECT_EQ(-3, serif_msg_send(descriptor_, &tooLarge));
    tooLarge.length = 0xFFFFFFFFu;
    EXPECT_EQ(-3, serif_send(descriptor_, &tooLarge));
    // The daemon takes its messages in turn: what the refused ones had sent would come before
    // the next one's line, however late the daemon reads.
    const serif_msg next = Command(5, serifpeer::U16(259));
    ASSERT_EQ(0, serif_send(descriptor_, &next, &stream));
    EXPECT_TRUE(daemon_->WaitForLine("command id=5 "));
    EXPECT_EQ(0u, daemon_->LinesStartingWith("command id=4", 0).size());
    EXPECT_EQ(0u, daemon_->LinesStartingWith("malformed", 0).size());
}

// The daemon pauses after each piece of a message: the five pauses within a header alone last
// longer than the wait for the rest of a message would on the steady clock. That wait is
// measured on the stream's clock too, which stands still here: the pieces are joined however
// slowly they come.
TEST_F(SerifClient, MessagesThatArriveInPiecesAreReadWhole)
{
    const std::string body(SERIFMSG_MAXLEN, '\x11');
    const int pauseMs = SERIF_ANSWER_WAIT_MS / 4;
    Start({"trickle " + std::to_string(pauseMs), "deliver 7 5 " + serifpeer::Hex(body)});
    ASSERT_GE(Connect(), 0);
    serif_stream stream = Stream();

    serif_msg delivered {};
    ASSERT_EQ(0, serif_receive(descriptor_, &delivered, &stream));
    EXPECT_EQ(7u, delivered.msg_id);
    EXPECT_EQ(5u, delivered.reply_id);
    EXPECT_EQ(body, Body(delivered));

    const serif_msg command = Command(9, serifpeer::U16(261));
    ASSERT_EQ(0, serif_send(descriptor_, &command, &stream));
    serif_msg answer {};
    ASSERT_EQ(0, serif_receive(descriptor_, &answer, &stream));
    EXPECT_EQ(9u, answer.reply_id);
    EXPECT_EQ(serifpeer::U16(262) + serifpeer::U16(4711), Body(answer));
}

// One call against a daemon that holds every answer back and lets the oldest go at the moments
// the table says: just before the call begins, or when its message comes (its own answer the
// newest held then).
struct Step {
    bool poll;
    std::size_t before;   // answers let go just before the call
    std::size_t within;   // answers let go when its message comes
    int result;
    std::size_t owed;     // answers the stream owes after it
};

struct PairingCase {
    const char* name;
    std::vector<Step> steps;
};

// Order alone pairs answers with calls, against the fake daemon program: with k answers owed a
// call's own is the (k+1)-th after its message, and a call that gets fewer within its wait fails
// and owes its own. A call never takes another call's answer, a poll never returns a return
// message, and every poll that succeeds returns the board's answer that the daemon took for it;
// the board's answer to a poll that failed is handed over as a late one once a later call got
// its own. After the steps a command and polls for every board answer left, each to its own
// command, all succeed. (The calls here hear nothing while they fail; how long calls may fail
// while answers come is a matter of time, which the exploration on virtual time checks.)
TEST_F(SerifClient, EveryCallGetsItsOwnAnswerOrFails)
{
    const bool cmd = false;
    const bool poll = true;
    const PairingCase cases[] = {
        {"late, late, then both ahead of the own",
         {{cmd, 0, 0, -8, 1}, {cmd, 0, 0, -8, 2}, {cmd, 0, 3, 0, 0}, {poll, 0, 1, 0, 0}}},
        {"a late answer waiting when the next call begins", {{cmd, 0, 0, -8, 1}, {cmd, 1, 1, 0, 0}, {poll, 0, 1, 0, 0}}},
        // The late board's answer is neither the command's return nor the next poll's answer.
        {"a poll's answer late", {{cmd, 0, 1, 0, 0}, {poll, 0, 0, -8, 1}, {cmd, 0, 2, 0, 0}, {poll, 0, 1, 0, 0}}},
        {"four late, one in time, four late",
         {{cmd, 0, 0, -8, 1}, {poll, 0, 0, -8, 2}, {cmd, 0, 0, -8, 3}, {poll, 0, 0, -8, 4}, {cmd, 0, 5, 0, 0},
          {poll, 0, 0, -8, 1}, {cmd, 0, 0, -8, 2}, {poll, 0, 0, -8, 3}, {cmd, 0, 0, -8, 4}, {poll, 0, 5, 0, 0}}},
    };
    for (const PairingCase& c : cases) {
        SCOPED_TRACE(c.name);
        // Command k has message number k + 2 and opcode 2000 + k, which the board answers with
        // error 3.
        std::string plan = "hold answers";
        for (const Step& step : c.steps)
            plan += " " + std::to_string(step.within);
        Start({plan});
        ASSERT_GE(Connect(), 0);
        serif_stream stream = Stream();
        // The commands whose board answer the daemon still has, oldest first: each poll that
        // reaches it takes the first. The board answers that polls which failed took, oldest first.
        std::deque<uint32_t> board;
        std::deque<uint32_t> taken;
        auto expectBoardAnswer = [&](const serif_msg& answer, uint32_t command) {
            if (command == 0) {
                EXPECT_EQ(0u, answer.msg_id);
                return;
            }
            EXPECT_NE(0u, answer.msg_id);
            EXPECT_EQ(command, answer.reply_id);
            EXPECT_EQ(serifpeer::U16(serifpeer::kWordUnknownOpcode), Body(answer));
        };
        auto takeBoardAnswer = [&]() {
            const uint32_t command = board.empty() ? 0 : board.front();
            if (!board.empty())
                board.pop_front();
            return command;
        };
        auto expectLateAnswers = [&]() {
            for (const serif_msg& late : stream.late_messages) {
                ASSERT_FALSE(taken.empty());
                expectBoardAnswer(late, taken.front());
                taken.pop_front();
            }
            stream.late_messages.clear();
        };
        int messages = 0;
        for (std::size_t k = 0; k < c.steps.size(); ++k) {
            const Step& step = c.steps[k];
            SCOPED_TRACE("call " + std::to_string(k + 1));
            for (std::size_t i = 0; i < step.before; ++i)
                ASSERT_TRUE(daemon_->Apply("release 1"));
            // The daemon writes what it lets go before its line on the message: from then on the
            // wait ends once nothing more is there.
            clock_.PassOnceShown("message " + std::to_string(++messages) + " ");
            serif_msg message {};
            if (step.poll) {
                EXPECT_EQ(step.result, serif_receive(descriptor_, &message, &stream));
                const uint32_t command = takeBoardAnswer();
                if (step.result == 0)
                    expectBoardAnswer(message, command);
                else if (command != 0)
                    taken.push_back(command);
            } else {
                message = Command(static_cast<uint32_t>(k + 2), serifpeer::U16(static_cast<uint16_t>(2000 + k)));
                EXPECT_EQ(step.result, serif_send(descriptor_, &message, &stream));
                board.push_back(message.msg_id);
            }
            EXPECT_EQ(step.owed, stream.owed.size());
            expectLateAnswers();
        }
        EXPECT_FALSE(stream.closed);
        EXPECT_TRUE(taken.empty());

        clock_.Hold();
        const serif_msg last = Command(99, serifpeer::U16(1999));
        ASSERT_EQ(0, serif_send(descriptor_, &last, &stream));
        board.push_back(last.msg_id);
        while (!board.empty()) {
            serif_msg answer {};
            ASSERT_EQ(0, serif_receive(descriptor_, &answer, &stream));
            expectBoardAnswer(answer, takeBoardAnswer());
        }
        serif_msg nothing {};
        ASSERT_EQ(0, serif_receive(descriptor_, &nothing, &stream));
        EXPECT_EQ(0u, nothing.msg_id);
        EXPECT_TRUE(stream.owed.empty());
        EXPECT_FALSE(stream.closed);
        if (HasFailure()) {
            for (const std::string& line : daemon_->Lines(100))
                std::fprintf(stderr, "daemon: %s\n", line.c_str());
            return;
        }
        serif_close(descriptor_);
        descriptor_ = -1;
        daemon_.reset();
    }
}

// The fake daemon keeps the order of its answers however late it comes to them: the answer
// held for a stall that ended while the daemon was stopped goes out ahead of the answer to the
// message that came meanwhile. (It wrote the newer answer first, so that a client that pairs
// answers by order took every answer after it for the call before, and a command's return for
// the board's answer to a poll.)
TEST_F(SerifClient, TheAnswersOfAStallKeepTheirOrderBehindADaemonThatComesLate)
{
    Start({"stall 1000 after 1"});
    ASSERT_GE(Connect(), 0);
    const serif_msg first = Command(2, serifpeer::U16(259));
    ASSERT_EQ(0, serif_msg_send(descriptor_, &first));
    ASSERT_TRUE(daemon_->WaitForLine("command id=2 "));
    daemon_->Signal(SIGSTOP);
    // Stopped, the daemon stays past the stall's end on its own clock, however loaded the machine;
    // a stall longer than the test takes to stop it keeps the daemon from sending first.
    std::this_thread::sleep_for(std::chrono::milliseconds(1200));
    const serif_msg second = Command(3, serifpeer::U16(259));
    const int sent = serif_msg_send(descriptor_, &second);
    const int sendErrno = errno;
    daemon_->Signal(SIGCONT);
    if (sent != 0) {
        // What the daemon did, to tell why a send to a stopped daemon failed.
        for (const std::string& line : daemon_->Lines(100))
            std::fprintf(stderr, "daemon: %s\n", line.c_str());
    }
    ASSERT_EQ(0, sent) << std::strerror(sendErrno);
    for (const uint32_t id : {2u, 3u}) {
        pollfd entry {descriptor_, POLLIN, 0};
        ASSERT_EQ(1, poll(&entry, 1, 60000));
        serif_msg answer {};
        ASSERT_EQ(0, serif_msg_receive(descriptor_, &answer));
        EXPECT_EQ(id, answer.msg_id);
        EXPECT_EQ(id, answer.reply_id);
    }
}

// A daemon that went, or a stream out of step, closes the stream: the call that meets it fails,
// and every later one fails at once without a byte to the daemon.
TEST_F(SerifClient, AnEndedOrOutOfStepStreamIsClosedForGood)
{
    struct Case {
        std::vector<std::string> script;
        bool poll;
        int result;
        const char* cut;   // the daemon's line after which the rest of a message never comes
    };
    const Case cases[] = {
        {{"once poll oversize"}, true, -3, nullptr},
        {{"once poll cut"}, true, -1, "poll answer cut"},
        {{"once return oversize"}, false, -3, nullptr},
        {{"die-on 259"}, false, -1, nullptr},
        // The call reads the message one byte short; the next finds the byte left over, the
        // start of a header whose rest never comes.
        {{"once poll short", "deliver 7 5 010203"}, true, 0, nullptr},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.front());
        Start(c.script);
        ASSERT_GE(Connect(), 0);
        serif_stream stream = Stream();
        if (c.cut)
            clock_.PassOnceShown(c.cut);
        serif_msg message = c.poll ? serif_msg {} : Command(2, serifpeer::U16(259));
        EXPECT_EQ(c.result, c.poll ? serif_receive(descriptor_, &message, &stream)
                                   : serif_send(descriptor_, &message, &stream));
        if (c.result == 0) {
            EXPECT_EQ(std::string("\x01\x02", 2), Body(message));
            clock_.Pass();
            serif_msg next {};
            EXPECT_EQ(-1, serif_receive(descriptor_, &next, &stream));
        }
        EXPECT_TRUE(stream.closed);
        const std::size_t seen = daemon_->LinesStartingWith("command", 200).size();
        const serif_msg command = Command(3, serifpeer::U16(261));
        EXPECT_EQ(-1, serif_send(descriptor_, &command, &stream));
        serif_msg poll {};
        EXPECT_EQ(-1, serif_receive(descriptor_, &poll, &stream));
        EXPECT_EQ(seen, daemon_->LinesStartingWith("command", 200).size());
        serif_close(descriptor_);
        descriptor_ = -1;
        daemon_.reset();
    }
}

// The wait runs its limit on the stream's clock, as the connect's does on its own (above);
// without a stream it is the steady clock's, and ends the same way.
TEST_F(SerifClient, ASilentDaemonEndsEveryWaitWithinItsLimit)
{
    struct Case {
        const char* script;
        bool poll;
    };
    for (const Case& c : {Case {"return silent", false}, Case {"poll silent", true}}) {
        SCOPED_TRACE(c.script);
        Start({c.script});
        ASSERT_GE(Connect(), 0);
        const auto call = [&](serif_stream* stream) {
            serif_msg message = Command(c.poll ? 0 : 2, c.poll ? "" : serifpeer::U16(259));
            return c.poll ? serif_receive(descriptor_, &message, stream) : serif_send(descriptor_, &message, stream);
        };
        ManualClock clock;
        clock.AdvanceEachReading(SERIF_ANSWER_WAIT_MS / 5);
        serif_stream stream;
        stream.clock = &clock;
        const int64_t start = clock.Milliseconds();
        EXPECT_EQ(-8, call(&stream));
        EXPECT_GE(clock.Milliseconds() - start, SERIF_ANSWER_WAIT_MS);
        EXPECT_LT(clock.Milliseconds() - start, 2 * SERIF_ANSWER_WAIT_MS);
        EXPECT_EQ(-8, call(nullptr));
        serif_close(descriptor_);
        descriptor_ = -1;
        daemon_.reset();
    }
}

TEST_F(SerifClient, AnOversizedAnswerIsRefusedAndTheStreamGivenUp)
{
    for (const char* script : {"return oversize", "poll oversize"}) {
        SCOPED_TRACE(script);
        Start({script, "deliver 7 5 00"});
        ASSERT_GE(Connect(), 0);
        const bool poll = std::string(script) == "poll oversize";
        serif_msg message = poll ? serif_msg {} : Command(2, serifpeer::U16(259));
        serif_stream stream = Stream();
        EXPECT_EQ(-3, poll ? serif_receive(descriptor_, &message, &stream) : serif_send(descriptor_, &message, &stream));
        // The unread body must never be taken for the next header, also by a call without the
        // stream.
        serif_msg next {};
        EXPECT_LT(serif_receive(descriptor_, &next), 0);
        serif_close(descriptor_);
        descriptor_ = -1;
        daemon_.reset();
    }
}

TEST_F(SerifClient, ADaemonThatDiesIsAnErrorNotASignal)
{
    // Dies on the command's arrival, before its return message.
    Start({"die-on 1033"});
    ASSERT_GE(Connect(), 0);
    const serif_msg fatal = Command(2, serifpeer::U16(1033) + "x");
    EXPECT_LT(serif_send(descriptor_, &fatal), 0);
    EXPECT_EQ(3, daemon_->WaitForExit());

    // Every later call fails at once: the write meets a closed peer (no SIGPIPE).
    const serif_msg command = Command(3, serifpeer::U16(259));
    EXPECT_EQ(-1, serif_send(descriptor_, &command));
    serif_msg poll {};
    EXPECT_EQ(-1, serif_receive(descriptor_, &poll));
}

// The daemon may have sent more behind an oversized header before the client refuses it:
// none of that may be read as the next message, even while the daemon's end stays open.
TEST(SerifStream, NothingBehindAnOversizedHeaderIsReadAsAMessage)
{
    int pair[2];
    ASSERT_EQ(0, socketpair(AF_UNIX, SOCK_STREAM, 0, pair));
    using serifpeer::U32;
    const std::string bytes = U32(7) + U32(5) + U32(0) + U32(SERIFMSG_MAXLEN + 1) + U32(8) + U32(5) + U32(0) + U32(1) + "x";
    ASSERT_EQ(static_cast<ssize_t>(bytes.size()), send(pair[1], bytes.data(), bytes.size(), 0));

    serif_msg message {};
    EXPECT_EQ(-3, serif_msg_receive(pair[0], &message));
    EXPECT_EQ(-1, serif_msg_receive(pair[0], &message));
    close(pair[0]);
    close(pair[1]);
}

TEST(SerifPrint, HexDumpOfAMessage)
{
    serif_msg message {};
    message.msg_id = 7;
    message.reply_id = 5;
    message.length = 18;
    const char body[] = "ABCDEFGHIJKLMNO\x01\x7f";
    std::memcpy(message.data, body, 18);
    message.data[17] = 'z';
    testing::internal::CaptureStdout();
    serif_msg_print(&message);
    std::fflush(stdout);
    EXPECT_EQ("Message ID:  7\t\t\tReply ID:    5\n"
              "Data length: 18 = 0x12\n"
              "0000  41 42 43 44 45 46 47 48 49 4a 4b 4c 4d 4e 4f 01 ABCDEFGHIJKLMNO.\n"
              "0010  7f 7a "
                  + std::string(14 * 3, ' ') + ".z\n",
              testing::internal::GetCapturedStdout());
}

TEST(SerifPrint, ConsoleReportsAddTheSystemTextAndALineEnd)
{
    testing::internal::CaptureStderr();
    errno = ENOENT;
    serif_console_ret("read %d/%d bytes", 3, 16);
    serif_console_msg("plain");
    EXPECT_EQ(std::string("read 3/16 bytes: ") + std::strerror(ENOENT) + "\nplain\n",
              testing::internal::GetCapturedStderr());

    testing::internal::CaptureStderr();
    serif_console_msg("%s", std::string(5000, 'x').c_str());
    EXPECT_EQ(4095u, testing::internal::GetCapturedStderr().size());
}

TEST(SerifPrintDeathTest, QuitReportsEndTheProcess)
{
    EXPECT_EXIT(serif_console_quit("gone"), ::testing::ExitedWithCode(1), "gone");
    EXPECT_EXIT(serif_log_sys("gone"), ::testing::ExitedWithCode(2), "");
}

}
