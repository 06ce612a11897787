// The timing board against the fake serial-interface daemon and its board, in their own
// process.

#include "clocked_daemon.h"
#include "manual_clock.h"
#include "probe/device/KTimingBoard.h"
#include "serif_test_support.h"
#include "timed_probe.h"

#include <climits>
#include <cstdlib>
#include <fstream>
#include <functional>
#include <numeric>
#include <random>
#include <sstream>
#include <unistd.h>

namespace {

using Board = KTimingBoard;

class TimingBoard : public SerifDaemonTest {
protected:
    // Starts the daemon and connects a board to it whose waits for the daemon's and the board's
    // answers end only with the answer, or at once when the daemon has written a line that
    // starts with the silence ("board mute" for the board's answers, any other for its own).
    std::unique_ptr<Board> Connected(const std::vector<std::string>& script = {}, const std::string& silence = "")
    {
        StartDaemon(script);
        auto board = std::make_unique<Board>(SocketPath());
        SetClocks(*board, silence);
        EXPECT_EQ(0, board->ConnectToPeer()) << ErrorTreeText();
        ResetErrors();
        return board;
    }

    void SetClocks(Board& board, const std::string& silence)
    {
        daemonClock_.Hold();
        answerClock_.Hold();
        if (!silence.empty())
            (silence.rfind("board mute", 0) == 0 ? answerClock_ : daemonClock_).PassOnceShown(silence);
        board.SetDaemonClock(daemonClock_);
        board.SetAnswerClock(answerClock_);
    }

    // Sends the byte out of the strober port to a probe that echoes it, and reads it back.
    static void ExpectEcho(Board& board, uint16_t opcode, uint8_t byte)
    {
        ASSERT_EQ(0, board.SendToStroberPort(opcode, 1, &byte));
        uint8_t answer = 0;
        uint8_t status = 0;
        ASSERT_EQ(0, board.ReceiveFromStroberPort(1, &answer, 2500, status));
        EXPECT_EQ(byte, answer);
    }

    void TearDown() override
    {
        EXPECT_FALSE(answerClock_.SatOut()) << "a wait for the board ended only when its clock gave up standing still";
        SerifDaemonTest::TearDown();
    }

    DaemonSilenceClock answerClock_ {daemon_};
};

TEST_F(TimingBoard, ANewBoardKnowsNothingAndHasNoConnection)
{
    Board board(SocketPath());
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetHardwareSerialNumber());
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetDeviceId());
    EXPECT_EQ("Undefined", board.GetSystemInfo()->GetCoreCodeVersion());
    EXPECT_EQ(nullptr, board.GetConnectionToControllerInterface());
    EXPECT_EQ(nullptr, board.GetAuxiliaryObject());
    EXPECT_EQ(2, board.GetInterfaceCode());
    EXPECT_EQ(0, board.QueryBoardByte());
    EXPECT_EQ(0, board.WaitForReply(2, 10));
    EXPECT_EQ(0, board.ReactToAllPendingEvents());
    EXPECT_EQ(0, board.Initialise());
}

TEST_F(TimingBoard, TheBaseReportsWhatItDoesNotImplement)
{
    KControllerInterfaceBase base;
    EXPECT_EQ(1, base.ConnectToPeer());
    EXPECT_EQ(std::vector<int>({1}), ErrorCodes());
    for (const std::function<int()>& operation :
         std::vector<std::function<int()>> {[&] { return base.DisconnectFromPeer(); },
                                            [&] { return base.ReactToAllPendingEvents(); },
                                            [&] { return base.WaitForReply(2, 10); },
                                            [&] { return base.Initialise(); },
                                            [&] { return base.GenerateEvent(nullptr); },
                                            [&] { return base.ReactToEvent(nullptr); }})
        EXPECT_EQ(1, operation());
    for (const std::function<int()>& operation :
         std::vector<std::function<int()>> {[&] { return base.SetLed(4, 1); }, [&] { return base.StartMeasuring(); },
                                            [&] { return base.StopMeasuring(); }, [&] { return base.StartStream(); },
                                            [&] { return base.StopStream(); }})
        EXPECT_EQ(0, operation());
    EXPECT_EQ(0, base.QueryBoardByte());
    EXPECT_EQ(2, base.GetInterfaceCode());
}

TEST_F(TimingBoard, ConnectingIdentifiesTheBoard)
{
    auto board = Connected({"board device-id 12345", "board serial 4711", "board core-version 1.4",
                            "board extension-version 1.8"});
    KSystemInfoTimingBoard* record = board->GetSystemInfo();
    EXPECT_EQ("12345", record->GetDeviceId());
    EXPECT_EQ("4711", record->GetHardwareSerialNumber());
    EXPECT_EQ("1.4", record->GetCoreCodeVersion());
    EXPECT_EQ("1.8", record->GetExtensionCodeVersion());
    EXPECT_FLOAT_EQ(1.8f, board->GetExtensionVersionNumber());
    EXPECT_EQ((std::vector<std::string> {"259:", "261:", "264:", "512:"}), Commands());

    std::string serial;
    ASSERT_EQ(0, board->GetSerialNr(serial));
    EXPECT_EQ("4711", serial);
    std::string version;
    ASSERT_EQ(0, board->GetSoftwareVersion(version));
    EXPECT_EQ("Core code v1.4 extension code v1.8", version);
}

TEST_F(TimingBoard, WithoutADaemonConnectingFailsAndLeavesTheBoardDisconnected)
{
    Board board(SocketPath());
    testing::internal::CaptureStdout();
    EXPECT_EQ(12300, board.ConnectToPeer());
    testing::internal::GetCapturedStdout();
    EXPECT_EQ(std::vector<int>({2604, 2600, 12300}), ErrorCodes());
    EXPECT_EQ(nullptr, board.GetConnectionToControllerInterface());
}

TEST_F(TimingBoard, ConnectingAgainDropsTheOldConnectionFirst)
{
    auto board = Connected();
    EXPECT_EQ(0, board->ConnectToPeer()) << ErrorTreeText();
    EXPECT_TRUE(daemon_->WaitForLine("client closed"));
    EXPECT_TRUE(daemon_->WaitForLine("client connected"));
    EXPECT_EQ(0, daemon_->LinesStartingWith("client refused", 0).size());
    EXPECT_EQ(0, board->DisconnectFromPeer());
    EXPECT_EQ(nullptr, board->GetConnectionToControllerInterface());
    EXPECT_TRUE(daemon_->WaitForLine("client closed"));
}

TEST_F(TimingBoard, AFailedIdentificationKeepsTheConnection)
{
    StartDaemon({"board refuse 261 6"});
    Board board(SocketPath());
    EXPECT_EQ(12300, board.ConnectToPeer());
    EXPECT_EQ(std::vector<int>({32604, 12301, 17001, 12303, 32100, 12302, 12317, 12300}), ErrorCodes());
    EXPECT_NE(nullptr, board.GetConnectionToControllerInterface());
}

TEST_F(TimingBoard, EveryCommandCarriesItsOpcodeAndData)
{
    struct Case {
        std::function<int(Board&)> operation;
        std::vector<std::string> commands;
    };
    const std::vector<Case> cases = {
        {[](Board& b) { return b.SetTimingBoardMode(7); }, {"514:07"}},
        {[](Board& b) { return b.SetExposureClockPrescale(0x1234); }, {"515:3412"}},
        {[](Board& b) { return b.SetExposureClockDutyCycle(50); }, {"516:32"}},
        {[](Board& b) { return b.SetCycleClockLeader(0xABCD); }, {"517:cdab"}},
        {[](Board& b) { return b.SetCycleClockTrailer(0x01020304); }, {"518:04030201"}},
        {[](Board& b) { return b.SetDarkImageMode(1); }, {"519:01"}},
        {[](Board& b) { return b.SetTriggerMode(2); }, {"520:02"}},
        {[](Board& b) { return b.UseSyncCycleClockIn(true); }, {"521:00"}},
        {[](Board& b) { return b.UseSyncCycleClockIn(false); }, {"521:01"}},
        {[](Board& b) { return b.InvertCycleClockIn(1); }, {"522:01"}},
        {[](Board& b) { return b.UseSampleEnableIn(false); }, {"523:01"}},
        {[](Board& b) { return b.InvertSampleIn(3); }, {"524:03"}},
        {[](Board& b) { return b.UseSyncSampleEnableIn(true); }, {"525:00"}},
        {[](Board& b) { return b.InvertSampleEnableIn(1); }, {"526:01"}},
        {[](Board& b) { return b.SetInternSampleEnableIn(9); }, {"527:09"}},
        {[](Board& b) { return b.UseInternSampleIn(true); }, {"528:00"}},
        {[](Board& b) { return b.UseInternSampleEnableIn(false); }, {"529:01"}},
        {[](Board& b) { return b.InvertTriggerOut(1); }, {"530:01"}},
        {[](Board& b) { return b.InvertSampleEnableOut(0); }, {"531:00"}},
        {[](Board& b) { return b.StartTiming(0x11223344); }, {"533:44332211"}},
        {[](Board& b) { return b.StopTiming(1); }, {"534:01"}},
        {[](Board& b) { return b.SetLed(4, 1); }, {"535:0401"}},
        {[](Board& b) { return b.Beep(300, 2); }, {"536:2c0102"}},
        {[](Board& b) { return b.Buzzer(1); }, {"537:01"}},
        {[](Board& b) { return b.StartMeasuring(); }, {"533:00000000"}},
        {[](Board& b) { return b.StopMeasuring(); }, {"534:00", "536:640001"}},
        {[](Board& b) { return b.StartStream(); }, {"527:01"}},
        {[](Board& b) { return b.StopStream(); }, {"527:00"}},
    };
    auto board = Connected();
    std::size_t seen = Commands().size();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.commands.front());
        EXPECT_EQ(0, c.operation(*board));
        const std::vector<std::string> all = Commands(0);
        EXPECT_EQ(c.commands, std::vector<std::string>(all.begin() + static_cast<long>(seen), all.end()));
        seen = all.size();
    }
}

TEST_F(TimingBoard, ARefusedCommandLeavesTheWholeChain)
{
    auto board = Connected({"board refuse 535 3"});
    EXPECT_EQ(12306, board->SetLed(4, 1));
    EXPECT_EQ(std::vector<int>({32608, 12301, 17001, 12303, 32100, 12302, 12306}), ErrorCodes());
}

TEST_F(TimingBoard, AnUnansweredCommandFailsWithinItsWait)
{
    auto board = Connected({"board mute 537"}, "board mute opcode=537");
    EXPECT_EQ(12334, board->Buzzer(1));
    EXPECT_EQ(std::vector<int>({17003, 12303, 32100, 12302, 12334}), ErrorCodes());
}

TEST_F(TimingBoard, StopTimingRefusesAModeAboveOneWithoutSending)
{
    auto board = Connected();
    const std::size_t before = Commands().size();
    EXPECT_EQ(12311, board->StopTiming(2));
    EXPECT_EQ(std::vector<int>({12309, 12311}), ErrorCodes());
    EXPECT_EQ(before, Commands().size());
}

TEST_F(TimingBoard, StopMeasuringStopsAtAFailedStopWithoutBeeping)
{
    auto board = Connected({"board refuse 534 4"});
    EXPECT_EQ(12338, board->StopMeasuring());
    EXPECT_EQ(std::vector<int>({32600, 12301, 17001, 12303, 32100, 12302, 12311, 12338}), ErrorCodes());
    EXPECT_TRUE(CommandData(536).empty());
}

TEST_F(TimingBoard, TheQueriedByteIsReadAsASignedByte)
{
    for (const auto& [byte, expected] : {std::pair<int, int> {255, 65535}, {7, 7}, {128, 65408}}) {
        auto board = Connected({"board query-byte " + std::to_string(byte)});
        EXPECT_EQ(expected, board->QueryBoardByte());
        EXPECT_EQ(std::vector<std::string>({"00"}), CommandData(538));
    }
}

TEST_F(TimingBoard, TheExposureSequenceGoesEntryByEntryAndLightsItsPorts)
{
    auto board = Connected();
    const std::size_t before = Commands().size();
    Board::ExposureSequence sequence {};
    sequence[0] = {2, 5, 0};
    sequence[1] = {0, 1, 1};
    sequence[2] = {3, 1, 1};   // after the last entry: neither sent nor lit
    ASSERT_EQ(0, board->SetExposureSequence(sequence));
    const std::vector<std::string> all = Commands();
    EXPECT_EQ((std::vector<std::string> {"532:ff", "532:00050002", "532:01010100", "535:0400", "535:0700",
                                         "535:0800", "535:0500", "535:0600", "535:0501"}),
              std::vector<std::string>(all.begin() + static_cast<long>(before), all.end()));
}

TEST_F(TimingBoard, TheStartupConfigurationIsCopiedFromTheFileConfig)
{
    auto board = Connected();
    char previous[PATH_MAX];
    ASSERT_NE(nullptr, getcwd(previous, sizeof previous));
    ASSERT_EQ(0, chdir(directory_.Path("").c_str()));

    EXPECT_EQ(12336, board->WriteStartupConfig());
    EXPECT_EQ(std::vector<int>({12336}), ErrorCodes());
    EXPECT_EQ(std::vector<std::string>({""}), CommandData(270));
    EXPECT_EQ(std::vector<std::string>({"39"}), CommandData(266));
    EXPECT_TRUE(CommandData(269).empty());

    std::ofstream(directory_.Path("config"), std::ios::binary) << std::string("0123456789abcdefXYZW");
    EXPECT_EQ(0, board->WriteStartupConfig());
    const std::vector<std::string> blocks = CommandData(269);
    ASSERT_EQ(8u, blocks.size());
    EXPECT_EQ("007210" + serifpeer::Hex("0123456789abcdef"), blocks[0]);
    EXPECT_EQ("107210" + serifpeer::Hex("XYZW") + std::string(24, 'f'), blocks[1]);
    EXPECT_EQ("707210" + std::string(32, 'f'), blocks[7]);
    EXPECT_EQ(1u, CommandData(272).size());
    ASSERT_EQ(0, chdir(previous));
}

TEST_F(TimingBoard, AStroberRoundTripCarriesTheProbesBytesAndStatus)
{
    auto board = Connected({"strober chunk 1", "strober reply 0x88 a1b2"});
    ASSERT_EQ(0, board->ConfigStroberPort(1024, 10, 0, 0, 0));
    EXPECT_TRUE(daemon_->WaitForLine("strober-config port=1 byte=10"));
    ASSERT_EQ(0, board->ConfigStroberPort(1025, 0x10, 0x04, 0x02, 0x01));
    EXPECT_TRUE(daemon_->WaitForLine("strober-config port=2 byte=23"));

    const uint8_t probeCommand[] = {0x20, 0x01};
    ASSERT_EQ(0, board->SendToStroberPort(1033, sizeof probeCommand, probeCommand));
    EXPECT_TRUE(daemon_->WaitForLine("strober-send port=1 bytes=2001"));
    uint8_t answer[3] = {0, 0, 0xEE};
    uint8_t status = 0;
    ASSERT_EQ(0, board->ReceiveFromStroberPort(2, answer, 2500, status));
    EXPECT_EQ(0xA1, answer[0]);
    EXPECT_EQ(0xB2, answer[1]);
    EXPECT_EQ(0xEE, answer[2]);
    EXPECT_EQ(0x88, status);
}

TEST_F(TimingBoard, TheStroberPortNeverWritesPastTheExpectedCount)
{
    auto board = Connected({"strober reply 0 0102030405"});
    const uint8_t probeCommand = 0x20;
    ASSERT_EQ(0, board->SendToStroberPort(1034, 1, &probeCommand));
    uint8_t answer[4] = {0, 0, 0xEE, 0xEE};
    uint8_t status = 0xFF;
    ASSERT_EQ(0, board->ReceiveFromStroberPort(2, answer, 2500, status));
    EXPECT_EQ((std::vector<uint8_t> {1, 2, 0xEE, 0xEE}), std::vector<uint8_t>(answer, answer + 4));
    EXPECT_EQ(0, status);
}

TEST_F(TimingBoard, AStroberSendSkipsAnswersToOtherMessages)
{
    auto board = Connected({"board stray 1035", "strober echo"});
    ExpectEcho(*board, 1035, 0x30);
}

TEST_F(TimingBoard, StroberFailuresGiveTheirCodes)
{
    // The silence: the daemon's line after which the wait it leaves unanswered ends.
    struct Case {
        std::vector<std::string> script;
        std::string silence;
        bool config;
        int result;
        std::vector<int> tree;
    };
    const std::vector<Case> cases = {
        {{"board refuse 1033 3"}, "", false, 12342, {32608, 12343, 12342}},
        {{"board refuse 1024 3"}, "", true, 12341, {32608, 12344, 12341}},
        {{"board mute 1033"}, "board mute opcode=1033", false, 12342, {12347, 12342}},
        {{"return silent 1033"}, "return withheld", false, 12342, {2613, 12342}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.script.front());
        auto board = Connected(c.script, c.silence);
        const uint8_t byte = 0x20;
        EXPECT_EQ(c.result, c.config ? board->ConfigStroberPort(1024, 10, 0, 0, 0) : board->SendToStroberPort(1033, 1, &byte));
        EXPECT_EQ(c.tree, ErrorCodes());
    }

    // A run of bytes the daemon cannot carry is refused before it goes.
    auto board = Connected();
    const std::vector<uint8_t> tooMany(SERIFMSG_MAXLEN - 1, 0x20);
    EXPECT_EQ(12342, board->SendToStroberPort(1033, static_cast<uint16_t>(tooMany.size()), tooMany.data()));
    EXPECT_EQ(std::vector<int>({2610, 12342}), ErrorCodes());
}

// The time the pauses after so many empty polls of one wait take together.
int PausedAfter(int emptyPolls)
{
    int paused = 0;
    for (int i = 0; i < emptyPolls; ++i)
        paused += Board::EmptyPollPause(i);
    return paused;
}

// The board's answer to a strober-port command is waited for 1000 ms and no longer. The
// board holds its answer back for a number of polls, and the answer clock passes only with the
// pause after each of them: the answer comes when those pauses have passed.
TEST_F(TimingBoard, AStroberAnswerIsWaitedForOneSecondAndNoLonger)
{
    int lastInTime = 0;
    while (PausedAfter(lastInTime + 1) <= Board::kStroberAnswerWaitMilliseconds)
        ++lastInTime;
    struct Case {
        uint16_t opcode;
        int emptyPolls;
        int result;
        std::vector<int> tree;
    };
    const Case cases[] = {
        {1033, lastInTime, 0, {}},                          // at 1000 ms
        {1033, lastInTime + 1, 12342, {12347, 12342}},      // one pause later
        {1024, lastInTime, 0, {}},
        {1024, lastInTime + 1, 12341, {12347, 12341}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.opcode) + " after " + std::to_string(c.emptyPolls) + " empty polls");
        ManualClock clock;
        auto board = Connected({"board slow " + std::to_string(c.opcode) + " " + std::to_string(c.emptyPolls)});
        board->SetAnswerClock(clock);
        const uint8_t byte = 0x20;
        EXPECT_EQ(c.result, c.opcode == 1024 ? board->ConfigStroberPort(c.opcode, 10, 0, 0, 0)
                                             : board->SendToStroberPort(c.opcode, 1, &byte));
        EXPECT_EQ(c.tree, ErrorCodes());
        // The wait polled on every round, and gave up only with the answer still held back.
        EXPECT_EQ(static_cast<std::size_t>(c.emptyPolls), daemon_->LinesStartingWith("poll answered empty").size());
    }
}

// A clock that passes 1 ms at every reading and the time of every pause, which it writes down.
class PauseCountingClock : public ManualClock {
public:
    PauseCountingClock() { AdvanceEachReading(1); }

    void Sleep(int milliseconds) const override
    {
        pauses.push_back(milliseconds);
        paused += milliseconds;
        ManualClock::Sleep(milliseconds);
    }

    // The pauses written down since the last call.
    std::vector<int> Take() const
    {
        std::vector<int> taken;
        taken.swap(pauses);
        return taken;
    }

    mutable std::vector<int> pauses;
    mutable int paused = 0;
};

// The wait for the probe's bytes takes what is there at once, and pauses on its clock after
// every poll that brought nothing: a probe that never answers costs a poll per pause, not a
// processor that polls without end.
TEST_F(TimingBoard, TheProbesBytesAreTakenAtOnceAndAnEmptyPortPolledWithPauses)
{
    auto board = Connected({"strober echo"});
    const auto polls = [this]() {
        EXPECT_TRUE(daemon_->Apply("count"));
        std::string line;
        EXPECT_TRUE(daemon_->WaitForLine("count polls=", line));
        return std::stoi(line.substr(line.find('=') + 1));
    };
    PauseCountingClock clock;
    board->SetStroberAnswerClock(clock);
    ExpectEcho(*board, 1033, 0x20);
    EXPECT_EQ(std::vector<int>(), clock.pauses);

    const int before = polls();
    uint8_t answer = 0;
    uint8_t status = 0;
    EXPECT_EQ(12347, board->ReceiveFromStroberPort(1, &answer, 2500, status));
    EXPECT_EQ(std::vector<int>({12347}), ErrorCodes());
    const int empty = polls() - before;
    EXPECT_EQ(static_cast<std::size_t>(empty), clock.pauses.size());
    EXPECT_EQ(PausedAfter(empty), clock.paused);
    EXPECT_EQ((std::vector<int> {1, 2, 4, 8, 16, 16}), (std::vector<int> {Board::EmptyPollPause(0), Board::EmptyPollPause(1),
                                                   Board::EmptyPollPause(2), Board::EmptyPollPause(3), Board::EmptyPollPause(4),
                                                   Board::EmptyPollPause(40)}));
    EXPECT_LE(empty, 2500 / Board::kLongestEmptyPollPauseMilliseconds + 5);
}

// Every wait for the strober port, for the probe's bytes as for the board's answer to a
// strober-port command, pauses 1 ms after its first empty poll and doubles the pause after
// each further one up to 16 ms, however many empty polls it makes: two such waits in turn,
// on a port where nothing comes, pause alike, each from 1 ms on, and none pauses longer.
TEST_F(TimingBoard, EachStroberWaitPausesFromOneMillisecondUpToSixteen)
{
    struct Case {
        const char* name;
        const char* script;
        int result;
        std::function<int(Board&)> wait;
        std::function<void(Board&, const KClock&)> setClock;
    };
    const auto strober = [](Board& board, const KClock& clock) { board.SetStroberAnswerClock(clock); };
    const auto answers = [](Board& board, const KClock& clock) { board.SetAnswerClock(clock); };
    const uint8_t byte = 0x20;
    const Case cases[] = {
        {"the probe's bytes", "", 12347,
         [](Board& board) {
             uint8_t answer = 0;
             uint8_t status = 0;
             return board.ReceiveFromStroberPort(1, &answer, 2500, status);
         },
         strober},
        {"a strober-port send", "board mute 1033", 12342,
         [&byte](Board& board) { return board.SendToStroberPort(1033, 1, &byte); }, answers},
        {"a strober-port configuration", "board mute 1024", 12341,
         [](Board& board) { return board.ConfigStroberPort(1024, 10, 0, 0, 0); }, answers},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Connected({c.script});
        PauseCountingClock clock;
        c.setClock(*board, clock);
        EXPECT_EQ(c.result, c.wait(*board));
        const std::vector<int> first = clock.Take();
        EXPECT_EQ(c.result, c.wait(*board));
        const std::vector<int> second = clock.Take();

        ASSERT_GT(first.size(), 10u);
        std::vector<int> doubling;
        for (std::size_t i = 0; i < first.size(); ++i)
            doubling.push_back(i < 4 ? 1 << i : 16);
        EXPECT_EQ(doubling, first);
        EXPECT_EQ(first, second);
    }
}

// The probe's answers name no command, and its answer to a command comes after the board's
// acknowledgement of the next one when the probe holds it back (probe late). An answer no
// wait took (a wait gave up on it, or nothing waited for it) that has not come when the next
// command goes out leaves the port out of step, and the next answer stands only when the port
// stays quiet after it: the late answer and the next one, one after the other, fail that wait
// with 12347 alone, and so does an answer longer than asked for; the first answer that comes
// alone puts the port in step again, and the waits after it take their answers at once.
TEST_F(TimingBoard, AfterAnAnswerNoWaitTookTheNextStandsOnlyAlone)
{
    struct Step {
        uint8_t command;
        bool receive;
        int result;
        int answer;     // the byte taken, when the wait succeeds
        bool settles;   // whether the wait polls a quiet port after the answer
    };
    struct Case {
        const char* name;
        std::vector<std::string> script;
        std::vector<Step> steps;
    };
    const Case cases[] = {
        {"a wait that gave up",
         {"probe late 34"},
         {{34, true, 12347, 0, false}, {17, true, 12347, 0, false}, {17, true, 0, 0x29, true}, {16, true, 0, 0x09, false}}},
        {"a command no wait took the answer of",
         {"probe late 34"},
         {{34, false, 0, 0, false}, {17, true, 12347, 0, false}, {17, true, 0, 0x29, true}, {16, true, 0, 0x09, false}}},
        {"an answer longer than asked for",
         {"probe drop 1 34", "probe answer 17 2929"},
         {{34, true, 12347, 0, false}, {17, true, 12347, 0, false}, {16, true, 0, 0x09, true}, {17, true, 0, 0x29, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        auto board = Connected(c.script);
        PauseCountingClock clock;
        board->SetStroberAnswerClock(clock);
        for (const Step& step : c.steps) {
            SCOPED_TRACE("command " + std::to_string(step.command));
            ResetErrors();
            ASSERT_EQ(0, board->SendToStroberPort(1033, 1, &step.command)) << ErrorTreeText();
            if (!step.receive)
                continue;
            clock.Take();
            uint8_t answer = 0xEE;
            uint8_t status = 0;
            EXPECT_EQ(step.result, board->ReceiveFromStroberPort(1, &answer, 2500, status));
            const std::vector<int> pauses = clock.Take();
            if (step.result != 0) {
                EXPECT_EQ(std::vector<int>({12347}), ErrorCodes());
                continue;
            }
            EXPECT_EQ(step.answer, answer);
            EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
            if (step.settles) {
                EXPECT_GE(std::accumulate(pauses.begin(), pauses.end(), 0), Board::kStroberSettleMilliseconds);
            } else {
                EXPECT_EQ(std::vector<int>(), pauses);
            }
        }
    }
}

// The timing board against the fake daemon in a thread of the test, with the timed probe on its
// strober ports: the probe answers by the clock the board's strober waits pause on.
class TimedStroberPort : public SerifDaemonTest {
protected:
    static constexpr int kHeld = TimedProbe::kHeld;
    static constexpr int kDropped = TimedProbe::kDropped;

    struct Command {
        bool waited;    // a wait for its answer follows the send
        int moment;     // its answer's: ms after the send, kHeld or kDropped
        int gap;        // ms that pass before the send
    };
    struct Outcome {
        int sent = -1;
        int64_t sendMs = 0;
        int result = -1;    // the wait's
        int64_t waitMs = 0;
        int byte = -1;      // the byte a wait that succeeded took
        std::vector<int> tree;
    };

    void SetUp() override
    {
        SerifDaemonTest::SetUp();
        ASSERT_TRUE(daemonThread_.IsListening());
    }

    // A new board connected to the daemon, whose strober waits pause on the probe's clock.
    std::unique_ptr<Board> Connected()
    {
        daemonClock_.Hold();
        auto board = std::make_unique<Board>(SocketPath());
        board->SetDaemonClock(daemonClock_);
        board->SetAnswerClock(daemonClock_);
        board->SetStroberAnswerClock(clock_);
        EXPECT_EQ(0, board->ConnectToPeer()) << ErrorTreeText();
        return board;
    }

    // The commands in turn from a new board: command i carries the byte i + 1, which its
    // answer repeats, and each wait waits answerMs for it.
    std::vector<Outcome> Run(const std::vector<Command>& commands, int answerMs)
    {
        std::vector<int> moments;
        for (const Command& command : commands)
            moments.push_back(command.moment);
        probe_.Plan(moments);
        const std::unique_ptr<Board> connected = Connected();
        Board& board = *connected;
        std::vector<Outcome> outcomes;
        for (std::size_t i = 0; i < commands.size(); ++i) {
            ResetErrors();
            clock_.Advance(commands[i].gap);
            Outcome outcome;
            const uint8_t byte = static_cast<uint8_t>(i + 1);
            int64_t start = clock_.Milliseconds();
            outcome.sent = board.SendToStroberPort(1033, 1, &byte);
            outcome.sendMs = clock_.Milliseconds() - start;
            if (outcome.sent == 0 && commands[i].waited) {
                start = clock_.Milliseconds();
                uint8_t answer = 0;
                uint8_t status = 0;
                outcome.result = board.ReceiveFromStroberPort(1, &answer, answerMs, status);
                outcome.waitMs = clock_.Milliseconds() - start;
                if (outcome.result == 0)
                    outcome.byte = answer;
            }
            outcome.tree = ErrorCodes();
            outcomes.push_back(outcome);
        }
        return outcomes;
    }

    // The commands and what became of them, one line each, for the message of a failure.
    static std::string Trace(const std::vector<Command>& commands, const std::vector<Outcome>& outcomes)
    {
        std::ostringstream text;
        for (std::size_t i = 0; i < commands.size() && i < outcomes.size(); ++i) {
            const Command& c = commands[i];
            const Outcome& o = outcomes[i];
            text << "\n  command " << i + 1 << " after " << c.gap << " ms, " << (c.waited ? "waited for" : "not waited for")
                 << ", answer "
                 << (c.moment == kHeld ? std::string("held") : c.moment == kDropped ? std::string("dropped")
                                                                                     : "at " + std::to_string(c.moment) + " ms")
                 << ": sent " << o.sent << " in " << o.sendMs << " ms";
            if (c.waited)
                text << ", wait " << o.result << " in " << o.waitMs << " ms, byte " << o.byte;
        }
        return text.str();
    }

    ManualClock clock_;
    TimedProbe probe_ {clock_};
    DaemonThread daemonThread_ {SocketPath(), probe_};
};

// Answers that come after their wait gave up, by the probe's clock. The answer a wait gave up
// on is looked for before the next command goes out, for as long again as the wait lasted: it
// is dropped as soon as it comes, and the port is in step again; one that does not come
// leaves the port out of step, so that the next answer stands only when nothing follows it.
// No wait takes another command's answer, and the time looked is paid only after a wait that
// failed. The answer time is the probe's own, 2500 ms.
TEST_F(TimedStroberPort, AnAnswerThatCameAfterItsWaitIsNotTakenForTheNextCommands)
{
    const int kAnswerMs = 2500;
    const int kLongest = Board::kLongestEmptyPollPauseMilliseconds;
    struct Step {
        Command command;
        int result;
        int64_t leastSendMs;    // the time the send took, looking for an owed answer
        int64_t mostSendMs;
        bool settles;           // whether a wait that succeeds waits for quiet after its answer
    };
    struct Case {
        const char* name;
        std::vector<Step> steps;
    };
    const int late = kAnswerMs + 150;
    const Case cases[] = {
        {"every answer 150 ms after the answer time",
         {{{true, late, 0}, 12347, 0, 0, false},
          {{true, late, 0}, 12347, 150 - kLongest, 150 + kLongest, false},
          {{true, late, 0}, 12347, 150 - kLongest, 150 + kLongest, false},
          {{true, late, 0}, 12347, 150 - kLongest, 150 + kLongest, false}}},
        {"a late answer, and the next one 200 ms after it",
         {{{true, kAnswerMs + 100, 0}, 12347, 0, 0, false},
          {{true, 300, 0}, 0, 100 - kLongest, 100 + kLongest, false},
          {{true, 10, 0}, 0, 0, 0, false}}},
        {"a command nothing waits for, answered 100 ms after it, and the next one 300 ms after it",
         {{{true, 10, 0}, 0, 0, 0, false},
          {{false, 100, 0}, 0, 0, 0, false},
          {{true, 300, 0}, 0, 100, 100 + kLongest, false}}},
        {"a command nothing waits for, answered at once",
         {{{true, 10, 0}, 0, 0, 0, false},
          {{false, 0, 0}, 0, 0, 0, false},
          {{true, 10, 0}, 0, 0, 0, false}}},
        {"a dropped command",
         {{{true, kDropped, 0}, 12347, 0, 0, false},
          {{true, 10, 0}, 0, kAnswerMs, kAnswerMs + kLongest, true},
          {{true, 10, 0}, 0, 0, 0, false}}},
        {"an answer held back until the next one",
         {{{true, kHeld, 0}, 12347, 0, 0, false},
          {{true, 10, 0}, 12347, kAnswerMs, kAnswerMs + kLongest, false},
          {{true, 10, 0}, 0, 0, 0, true},
          {{true, 10, 0}, 0, 0, 0, false}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<Command> commands;
        for (const Step& step : c.steps)
            commands.push_back(step.command);
        const std::vector<Outcome> outcomes = Run(commands, kAnswerMs);
        ASSERT_EQ(c.steps.size(), outcomes.size());
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const Step& step = c.steps[i];
            const Outcome& outcome = outcomes[i];
            SCOPED_TRACE("command " + std::to_string(i + 1) + Trace(commands, outcomes));
            EXPECT_EQ(0, outcome.sent);
            EXPECT_GE(outcome.sendMs, step.leastSendMs);
            EXPECT_LE(outcome.sendMs, step.mostSendMs);
            if (!step.command.waited)
                continue;
            EXPECT_EQ(step.result, outcome.result);
            if (outcome.result != 0) {
                EXPECT_EQ(std::vector<int>({12347}), outcome.tree);
                continue;
            }
            EXPECT_EQ(static_cast<int>(i + 1), outcome.byte);
            EXPECT_EQ(std::vector<int>(), outcome.tree);
            if (step.settles) {
                EXPECT_GE(outcome.waitMs, step.command.moment + Board::kStroberSettleMilliseconds);
            } else {
                EXPECT_LE(outcome.waitMs, step.command.moment + kLongest);
            }
        }
    }
}

// The answer a wait gave up on is the probe's bytes that come first after it, whatever brings
// them: an answer that comes while the port is configured again, and is dropped there, is not
// looked for before the next command, which goes out at once and gets its own answer.
TEST_F(TimedStroberPort, AnAnswerOwedThatCameDuringAConfigurationIsNotLookedForAgain)
{
    const int kAnswerMs = 100;
    probe_.Plan({kAnswerMs + 10, 5});
    const std::unique_ptr<Board> connected = Connected();
    Board& board = *connected;
    const uint8_t first = 1;
    ASSERT_EQ(0, board.SendToStroberPort(1033, 1, &first));
    uint8_t answer = 0;
    uint8_t status = 0;
    EXPECT_EQ(12347, board.ReceiveFromStroberPort(1, &answer, kAnswerMs, status));
    // The late answer is due by the time the configuration goes out.
    clock_.Advance(20);
    ResetErrors();
    ASSERT_EQ(0, board.ConfigStroberPort(1024, 10, 0, 0, 0)) << ErrorTreeText();
    const uint8_t second = 2;
    const int64_t before = clock_.Milliseconds();
    ASSERT_EQ(0, board.SendToStroberPort(1033, 1, &second)) << ErrorTreeText();
    EXPECT_EQ(before, clock_.Milliseconds());
    EXPECT_EQ(0, board.ReceiveFromStroberPort(1, &answer, kAnswerMs, status)) << ErrorTreeText();
    EXPECT_EQ(second, answer);
}

// The rule over seeded schedules of a probe that answers each command once and in order, each
// answer at a drawn moment: within its wait, after it by up to one more answer time, held
// back until the probe's next answer, or never; now and then a command goes out that nothing
// waits for, and time passes between commands. A wait that succeeds took its own command's
// answer; one that fails fails with 12347 alone. Without answers held back, every wait whose
// answer comes within it succeeds. A send after a wait that succeeded goes out at once, and
// no send looks for an owed answer longer than the answer time.
//
// In a third of the schedules answers also come past that bound, up to one and a half answer
// times after their wait gave up, and the promise is the one for such answers: a wait that
// succeeds took its own command's answer or an earlier command's, never further back than the
// number of answers that came so late before it.
TEST_F(TimedStroberPort, NoWaitTakesAnotherCommandsAnswerOverSeededSchedules)
{
    const int kAnswerMs = 100;
    const int kLongest = Board::kLongestEmptyPollPauseMilliseconds;
    const int kSchedules = 450;
    const int kCommands = 10;
    int pastTheBound = 0;
    int takenFromBefore = 0;
    for (uint32_t seed = 1; seed <= kSchedules && !HasFailure(); ++seed) {
        std::mt19937 random(seed);
        const bool withHeld = seed % 3 == 1;
        const bool withPast = seed % 3 == 2;
        const auto draw = [&random](int most) { return static_cast<int>(random() % static_cast<unsigned>(most + 1)); };
        std::vector<Command> commands;
        for (int i = 0; i < kCommands; ++i) {
            Command command {i == 0 || draw(5) != 0, 0, draw(2) == 0 ? draw(kAnswerMs) : 0};
            const int kind = draw(19);
            if (kind < 3)
                command.moment = kDropped;
            else if (kind < 5 && withHeld)
                command.moment = kHeld;
            else if (kind < 5 && withPast && command.waited)
                command.moment = 2 * kAnswerMs + kLongest + 1 + draw(kAnswerMs / 2 - kLongest - 1);
            else if (kind < 9 && command.waited)
                command.moment = kAnswerMs + 1 + draw(kAnswerMs - 1);
            else
                command.moment = draw(command.waited ? kAnswerMs - kLongest : kAnswerMs);
            commands.push_back(command);
        }
        const std::vector<Outcome> outcomes = Run(commands, kAnswerMs);
        ASSERT_EQ(commands.size(), outcomes.size());
        int past = 0;
        for (std::size_t i = 0; i < outcomes.size(); ++i) {
            const Command& command = commands[i];
            const Outcome& outcome = outcomes[i];
            SCOPED_TRACE("seed " + std::to_string(seed) + ", command " + std::to_string(i + 1) + Trace(commands, outcomes));
            ASSERT_EQ(0, outcome.sent);
            EXPECT_LE(outcome.sendMs, kAnswerMs + kLongest);
            if (i > 0 && commands[i - 1].waited && outcomes[i - 1].result == 0) {
                EXPECT_EQ(0, outcome.sendMs);
            }
            if (command.waited) {
                if (outcome.result == 0) {
                    EXPECT_LE(outcome.byte, static_cast<int>(i + 1));
                    EXPECT_GE(outcome.byte, static_cast<int>(i + 1) - past);
                    takenFromBefore += outcome.byte != static_cast<int>(i + 1) ? 1 : 0;
                } else {
                    EXPECT_EQ(12347, outcome.result);
                    EXPECT_EQ(std::vector<int>({12347}), outcome.tree);
                }
                if (!withHeld && !withPast && command.moment >= 0 && command.moment <= kAnswerMs - kLongest) {
                    EXPECT_EQ(0, outcome.result);
                }
            }
            if (command.moment > 2 * kAnswerMs) {
                ++past;
                ++pastTheBound;
            }
        }
    }
    // The schedules put the promise past the bound to the test.
    EXPECT_GT(pastTheBound, 0);
    EXPECT_GT(takenFromBefore, 0);
}

// An answer owed when the daemon's connection is given up and made anew went with the old
// connection: the daemon sends a new client nothing it held for the old one. It is not looked
// for on the new one, and the next command goes out at once and gets its own answer. The port
// is out of step: an owed answer that a probe gives so late that it comes on the new connection,
// just ahead of the next command's own, fails that wait instead of being taken for it, and the
// command after it gets its own. The daemon, served in this thread on its clock, loses the
// owed command's return message for good; the configurations that follow go without their own
// answers until the stream is given up. The same holds for a connection the board makes anew
// itself (ConnectToPeer), whose numbers start again as the one before's did: a wait that gave
// up on the probe leaves the answer owed.
TEST_F(TimingBoard, AnAnswerOwedOnAConnectionGivenUpIsNotLookedForOnTheNewOne)
{
    const int kAnswerMs = 2500;
    struct Case {
        const char* name;
        int owedMoment;     // the owed answer's, after its command's send
        int nextResult;     // the next command's wait
        bool byTheBoard;    // the new connection is the board's ConnectToPeer
    };
    const Case cases[] = {
        {"the owed answer never given", TimedProbe::kDropped, 0, false},
        {"the owed answer given 1.5 s after its command", 1500, Board::kErrorStroberNothingReceived, false},
        {"the board connecting anew, the owed answer never given", TimedProbe::kDropped, 0, true},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        std::unique_ptr<ClockedDaemon> daemon;
        TimedProbe probe([&daemon] { return daemon->Milliseconds(); });
        probe.Plan({10, c.owedMoment, 10, 10});
        daemon = std::make_unique<ClockedDaemon>(SocketPath(), std::vector<std::string>(), probe);
        ASSERT_TRUE(daemon->IsListening());
        Board board(SocketPath());
        board.SetDaemonClock(*daemon);
        board.SetAnswerClock(*daemon);
        board.SetStroberAnswerClock(*daemon);
        ASSERT_EQ(0, board.ConnectToPeer()) << ErrorTreeText();
        uint8_t bytes[] = {1, 2, 3, 4};
        uint8_t answer = 0;
        uint8_t status = 0;
        ASSERT_EQ(0, board.SendToStroberPort(1033, 1, &bytes[0])) << ErrorTreeText();
        ASSERT_EQ(0, board.ReceiveFromStroberPort(1, &answer, kAnswerMs, status)) << ErrorTreeText();

        if (c.byTheBoard) {
            ASSERT_EQ(0, board.SendToStroberPort(1033, 1, &bytes[1])) << ErrorTreeText();
            EXPECT_EQ(Board::kErrorStroberNothingReceived, board.ReceiveFromStroberPort(1, &answer, kAnswerMs, status));
            ResetErrors();
            ASSERT_EQ(0, board.ConnectToPeer()) << ErrorTreeText();
        } else {
            ASSERT_TRUE(daemon->Apply("once return lost"));
            const int64_t owed = daemon->Milliseconds();
            EXPECT_EQ(Board::kErrorSendToStroberPort, board.SendToStroberPort(1033, 1, &bytes[1]));
            for (int calls = 0; calls < 20 && daemon->LinesStartingWith("client connected").size() == 1; ++calls) {
                ResetErrors();
                EXPECT_EQ(Board::kErrorConfigStroberPort, board.ConfigStroberPort(1024, 10, 0, 0, 0));
            }
            // The new connection comes before the owed answer could.
            EXPECT_LT(daemon->Milliseconds() - owed, 1500);
        }
        ASSERT_EQ(2u, daemon->LinesStartingWith("client connected").size());

        ResetErrors();
        const int64_t before = daemon->Milliseconds();
        ASSERT_EQ(0, board.SendToStroberPort(1033, 1, &bytes[2])) << ErrorTreeText();
        EXPECT_EQ(before, daemon->Milliseconds());
        EXPECT_EQ(c.nextResult, board.ReceiveFromStroberPort(1, &answer, kAnswerMs, status));
        if (c.nextResult == 0) {
            EXPECT_EQ(bytes[2], answer);
        } else {
            EXPECT_EQ(std::vector<int>({c.nextResult}), ErrorCodes());
        }
        ResetErrors();
        ASSERT_EQ(0, board.SendToStroberPort(1033, 1, &bytes[3])) << ErrorTreeText();
        EXPECT_EQ(0, board.ReceiveFromStroberPort(1, &answer, kAnswerMs, status)) << ErrorTreeText();
        EXPECT_EQ(bytes[3], answer);
        ResetErrors();
    }
}

// The probe's answer that a wait gave up on because the daemon stalled on its poll comes as the
// late answer to that poll, ahead of the next message's own once the stall ends: it is handed
// over, taken as the answer owed by the configuration that follows, and the next command goes
// out without a look for it and gets its own answer.
TEST_F(TimingBoard, AnAnswerOwedThatCameAsALateAnswerIsNotLookedForAgain)
{
    auto board = Connected({"strober echo"}, "");
    const uint8_t first = 0x20;
    ASSERT_EQ(0, board->SendToStroberPort(1033, 1, &first)) << ErrorTreeText();
    ASSERT_TRUE(daemon_->Apply("stall 300 after 1"));
    daemonClock_.PassOnceShown("stall begins");
    PauseCountingClock clock;
    board->SetStroberAnswerClock(clock);
    uint8_t answer = 0;
    uint8_t status = 0;
    EXPECT_EQ(12347, board->ReceiveFromStroberPort(1, &answer, 2500, status));
    daemonClock_.Hold();
    ResetErrors();
    ASSERT_EQ(0, board->ConfigStroberPort(1024, 10, 0, 0, 0)) << ErrorTreeText();
    clock.Take();
    const uint8_t second = 0x30;
    ASSERT_EQ(0, board->SendToStroberPort(1033, 1, &second)) << ErrorTreeText();
    EXPECT_EQ(std::vector<int>(), clock.Take());
    EXPECT_EQ(0, board->ReceiveFromStroberPort(1, &answer, 2500, status)) << ErrorTreeText();
    EXPECT_EQ(second, answer);
}

// A strober send whose return message the daemon sends only after the next message has come:
// the send fails, and the next exchange gets its own answer and the probe's bytes for it.
TEST_F(TimingBoard, AReturnThatMissedItsWaitIsNotTakenForTheNextAnswer)
{
    auto board = Connected({"return late 1033", "strober echo"}, "return held");
    const uint8_t first = 0x20;
    EXPECT_EQ(12342, board->SendToStroberPort(1033, 1, &first));
    EXPECT_EQ(std::vector<int>({2613, 12342}), ErrorCodes());
    ResetErrors();
    daemonClock_.Hold();

    ExpectEcho(*board, 1033, 0x30);
    EXPECT_EQ(-1, KErrorHandler::GetInstance()->GetLastIndex());
}

// The wait for the probe's bytes is measured on its clock, which passes only with the wait's
// readings and pauses.
TEST_F(TimingBoard, NothingFromTheStroberPortEndsInTime)
{
    // The daemon answers every poll, but nothing comes: the wait runs its time, and not twice.
    auto board = Connected();
    PauseCountingClock clock;
    board->SetStroberAnswerClock(clock);
    uint8_t answer[2] = {};
    uint8_t status = 0;
    int64_t start = clock.Milliseconds();
    EXPECT_EQ(12347, board->ReceiveFromStroberPort(2, answer, 300, status));
    EXPECT_GE(clock.Milliseconds() - start, 300);
    EXPECT_LT(clock.Milliseconds() - start, 600);
    EXPECT_EQ(std::vector<int>({12347}), ErrorCodes());

    // The daemon leaves a poll unanswered: the first one ends the wait, before any pause.
    // (Identifying the board fails the same way, but the connection stays.)
    StartDaemon({"poll silent"});
    board = std::make_unique<Board>(SocketPath());
    SetClocks(*board, "poll unanswered");
    EXPECT_EQ(12300, board->ConnectToPeer());
    board->SetStroberAnswerClock(clock);
    clock.Take();
    ResetErrors();
    EXPECT_EQ(12347, board->ReceiveFromStroberPort(2, answer, 60000, status));
    EXPECT_EQ(std::vector<int>(), clock.Take());
    EXPECT_EQ(std::vector<int>({12347}), ErrorCodes());
}

// Looking for the answer a wait gave up on polls the daemon: a daemon that leaves that poll
// unanswered fails the send before the command goes out, and the answer stays owed.
TEST_F(TimingBoard, ASendThatCannotLookForTheOwedAnswerFailsUnsent)
{
    StartDaemon({"poll silent"});
    Board board(SocketPath());
    SetClocks(board, "poll unanswered");
    EXPECT_EQ(12300, board.ConnectToPeer());
    ResetErrors();
    uint8_t answer = 0;
    uint8_t status = 0;
    EXPECT_EQ(12347, board.ReceiveFromStroberPort(1, &answer, 2500, status));
    for (int i = 0; i < 2; ++i) {
        ResetErrors();
        const uint8_t byte = 0x20;
        EXPECT_EQ(12342, board.SendToStroberPort(1033, 1, &byte));
        EXPECT_EQ(std::vector<int>({12347, 12342}), ErrorCodes());
    }
    EXPECT_TRUE(CommandData(1033).empty());
}

TEST_F(TimingBoard, WithoutAConnectionTheStroberPortRefuses)
{
    Board board(SocketPath());
    uint8_t byte = 0;
    EXPECT_EQ(12341, board.ConfigStroberPort(1024, 10, 0, 0, 0));
    EXPECT_EQ(std::vector<int>({32610, 12341}), ErrorCodes());
    EXPECT_EQ(12342, board.SendToStroberPort(1033, 1, &byte));
    EXPECT_EQ(std::vector<int>({32610, 12342}), ErrorCodes());
    EXPECT_EQ(12345, board.ReceiveFromStroberPort(1, &byte, 100, byte));
    EXPECT_EQ(std::vector<int>({32610, 12345}), ErrorCodes());
}

// The waits for the daemon's and the board's answers stand still until the daemon closes: one
// that did not end with the close would sit out the clocks' 60 s, which the fixture fails.
TEST_F(TimingBoard, ADaemonKilledMidExchangeGivesErrorsNotAHang)
{
    auto board = Connected({"die-on 1033"});
    PauseCountingClock clock;
    board->SetStroberAnswerClock(clock);
    const uint8_t byte = 0x20;
    EXPECT_EQ(12342, board->SendToStroberPort(1033, 1, &byte));
    EXPECT_EQ(3, daemon_->WaitForExit());
    // The connection is lost for good: every later exchange fails at once.
    EXPECT_TRUE(board->IsConnectionLost());
    uint8_t answer = 0;
    uint8_t status = 0;
    EXPECT_EQ(12345, board->ReceiveFromStroberPort(1, &answer, 500, status));
    EXPECT_EQ(std::vector<int>({2618, 12345}), ErrorCodes());
    EXPECT_EQ(std::vector<int>(), clock.Take());
    std::string serial;
    EXPECT_EQ(12317, board->GetSerialNr(serial));
    EXPECT_EQ(std::vector<int>({2618, 2608, 32100, 12302, 12317}), ErrorCodes());
    // A new connection goes on.
    StartDaemon();
    EXPECT_EQ(0, board->ConnectToPeer()) << ErrorTreeText();
    EXPECT_FALSE(board->IsConnectionLost());
}

}
