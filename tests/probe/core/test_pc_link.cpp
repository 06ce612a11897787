// The link to the application PC without a network: its states and their changes, the PC's
// answer to the connection request, what counts as a lost connection, the commands handed on
// to the probe side (a recording stand-in), the event-log names, and the dump the PC orders.

#include "error/KErrorHandler.h"
#include "framework/socket/socket_test_support.h"
#include "framework/util/temp_dir.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "probe/core/KConnectionToCorvelStateConnected.h"
#include "probe/core/KConnectionToCorvelStateConnecting.h"
#include "probe/core/KConnectionToCorvelStateIdle.h"
#include "probe/core/KMessageApplicationPC2Sondrix_dumpLog.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSystemInfoProbe.h"
#include "recording_probe_side.h"

#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <map>
#include <memory>
#include <string>
#include <vector>

using Link = KSondrixConnectionToCorvel;
using Calls = std::vector<std::string>;

namespace {

// Fixture that joins a fresh link to a recording probe side and plants a sentinel in the error
// tree. The tree belongs to the shared KErrorHandler instance, so it has to be set up anew for
// each test. Tests then read three things: the return value, the codes left in the tree, and what
// the probe side or the process-end handler recorded.
class LinkTest : public ::testing::Test {
protected:
    LinkTest()
    {
        link.SetConnectionToProbe(&probe);
        // The handler only notes the status, so DumpLog returns to the test and the test can go
        // on. A link without a handler is covered by the death test at the end.
        link.SetProcessEnd([this](int status) { endStatus.push_back(status); });
        PlantSentinel();
    }

    // Declared before the link, which holds a pointer to it: members are destroyed in reverse
    // order, so the probe side outlives the link.
    RecordingProbeSide probe;
    Link link;
    std::vector<int> endStatus;
};

// The records of the event log from the index on.
std::vector<KLogRecord> RecordsSince(uint32_t first)
{
    // The logger's records form a ring: record number k lies in slot k % capacity, and GetCount()
    // is the number of the latest one. With a capacity of 100, first 98 and count 101, the loop
    // reads slots 98, 99, 0 and 1. The caller must read before the ring has come round again, or
    // older slots already hold newer records.
    const KLogger* logger = KLogger::GetInstance();
    std::vector<KLogRecord> records;
    // Compared with != rather than <, so the loop also ends correctly where the 32-bit number
    // wraps to 0. This needs first to be at most one past the latest record, which is what
    // NextRecord() gives.
    for (uint32_t k = first; k != logger->GetCount() + 1; ++k)
        records.push_back(logger->GetRecords()[k % logger->GetCapacity()]);
    return records;
}

// Taken before the action under test, this is the number its first record will get. If nothing is
// logged afterwards, RecordsSince() starts at its own end and returns an empty list.
uint32_t NextRecord()
{
    return KLogger::GetInstance()->GetCount() + 1;
}

// Lists the names sorted, since readdir promises no order and the tests compare whole lists. A
// directory that cannot be opened gives an empty list, just like an empty one, so a missing
// directory can be compared before and after a call too.
std::vector<std::string> DirectoryEntries(const std::string& path)
{
    std::vector<std::string> names;
    DIR* directory = opendir(path.c_str());
    if (!directory)
        return names;
    while (const dirent* entry = readdir(directory)) {
        const std::string name = entry->d_name;
        if (name != "." && name != "..")
            names.push_back(name);
    }
    closedir(directory);
    std::sort(names.begin(), names.end());
    return names;
}

TEST_F(LinkTest, StartsIdleWithTheDefaultsAndNamesItselfInTheEventLog)
{
    EXPECT_EQ(link.GetStateIndex(), Link::kIdle);
    EXPECT_EQ(link.GetProtocolVersion(), 1);
    EXPECT_EQ(link.GetLifetickRequestPeriod(), 10000u);
    EXPECT_EQ(link.GetLifetickTimeout(), 20000u);
    EXPECT_EQ(link.GetCommandConnection(), nullptr);
    EXPECT_EQ(link.GetConfigConnection(), nullptr);
    EXPECT_EQ(link.GetCommandMessageEventHandler(), nullptr);
    EXPECT_EQ(link.GetConfigMessageEventHandler(), nullptr);
    EXPECT_EQ(link.GetSystemInfoProbe(), nullptr);
    EXPECT_EQ(link.GetPeerAddress(), "");

    const KLogger* logger = KLogger::GetInstance();
    ASSERT_NE(logger, nullptr);
    const std::map<int32_t, std::string> classes = logger->CopyNameTable(KLogger::Classes);
    // These entries must be present under exactly these numbers; other classes in the table are
    // not looked at, so registering more names does not break the test.
    const std::map<int32_t, std::string> expected = {
        {424, "KConnectionToCorvel"},
        {425, "KConnectionToCorvelState"},
        {426, "KConnectionToCorvelStateIdle"},
        {427, "KConnectionToCorvelStateConnected"},
        {428, "KConnectionToCorvelStateConnecting"},
        {423, "KSystemInfoProbe"},
        {436, "KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed"},
        {437, "KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed"},
        {438, "KMessageApplicationPC2Sondrix_setFeedbackLed"},
        {439, "KMessageApplicationPC2Sondrix_setBeeper"},
        {440, "KMessageApplicationPC2Sondrix_setSettings"},
        {430, "KMessageSondrix2ApplicationPC_probeAlarm"},
        {431, "KMessageSondrix2ApplicationPC_temperatureEvent"},
        {432, "KMessageSondrix2ApplicationPC_buttonEvent"},
        {433, "KMessageSondrix2ApplicationPC_newTipNumber"},
        {434, "KMessageSondrix2ApplicationPC_probeDisconnected"},
        {435, "KMessageSondrix2ApplicationPC_probeConnected"},
    };
    for (const auto& entry : expected) {
        // Must be an ASSERT: at() on the next line would throw for a number that is not in the
        // table.
        ASSERT_EQ(classes.count(entry.first), 1u) << entry.first;
        EXPECT_EQ(classes.at(entry.first), entry.second);
    }

    // States and timing points are keyed by class number and number together.
    const std::map<int32_t, std::string> states = logger->CopyNameTable(KLogger::States);
    const std::map<int32_t, std::string> points = logger->CopyNameTable(KLogger::TimingPoints);
    // Searches by text alone, because the keys combine two numbers and the test does not rely on
    // how they are put together.
    auto contains = [](const std::map<int32_t, std::string>& table, const std::string& text) {
        return std::any_of(table.begin(), table.end(), [&](const auto& entry) { return entry.second == text; });
    };
    for (const char* name : {"CONNECTIONTOCORVELSTATE_CONNECTING()", "CONNECTIONTOCORVELSTATE_CONNECTED",
                             "KConnectionToCorvelStateIdle"})
        EXPECT_TRUE(contains(states, name)) << name;
    for (const char* name : {"CreateConfigMessageEventHandler()", "Connect Retry - currenttime_ms in argument",
                             "Go() - driverReply received", "Check() - lifeTick request sent/not sent",
                             "TransitionTo(KConnectionToCorvelStateConnecting)"})
        EXPECT_TRUE(contains(points, name)) << name;
}

TEST_F(LinkTest, EveryStateAcceptsEveryChangeThatNeedsNoConnection)
{
    // Taken before the first change, so that records from the link's construction are not counted.
    const uint32_t first = NextRecord();
    // Idle to Connected and back needs no connection; so do the changes to the same state.
    for (int index : {Link::kIdle, Link::kConnecting, Link::kIdle, Link::kConnected, Link::kConnected,
                      Link::kConnecting, Link::kConnecting, Link::kIdle}) {
        EXPECT_EQ(link.ChangeState(index), 0) << index;
        EXPECT_EQ(link.GetStateIndex(), index);
    }
    // A change to the same state is logged like any other: the link starts in Idle, so the list's
    // first entry is already Idle to Idle, and its eight entries give eight records. The class
    // number keeps out state changes logged by other objects.
    int changes = 0;
    for (const KLogRecord& record : RecordsSince(first))
        changes += record.eventType == kLogStateChange && record.classNumber == Link::kClassNumber;
    EXPECT_EQ(changes, 8);
    EXPECT_TRUE(TreeIsSentinel());

    // An index that names no state is refused, and the link keeps the state it had.
    EXPECT_EQ(link.ChangeState(3), Link::kErrorChangeState);
    EXPECT_EQ(link.ChangeState(-1), Link::kErrorChangeState);
    EXPECT_EQ(link.GetStateIndex(), Link::kIdle);

    // Connecting to Connected runs the connection sequence, which has nothing to register
    // with: the change fails and the link stays.
    ASSERT_EQ(link.ChangeState(Link::kConnecting), 0);
    EXPECT_EQ(link.ChangeState(Link::kConnected), Link::kErrorChangeState);
    // TreeCodes() lists the root cause first and the code of the outermost call last; each level
    // the failure passes on its way up adds one code.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {44302, 42800, 42405}));
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
}

TEST_F(LinkTest, IdleWaitsForAProbeAndTheProbeRecordIsKeptWhileItIsConnected)
{
    KSystemInfoProbe info;
    // GetState now answers that no probe is connected, so a step leaves the link in Idle.
    probe.state = 0;
    EXPECT_EQ(link.Go(), 0);
    EXPECT_EQ(link.GetStateIndex(), Link::kIdle);

    // Idle drops the probe side's reports.
    EXPECT_EQ(link.OnButtonEvent(2, 1), 0);
    EXPECT_EQ(link.OnTemperatureEvent(30, 0), 0);
    EXPECT_EQ(link.OnNewTipNumber(4), 0);
    EXPECT_EQ(link.OnProbeAlarm("<Alarm/>"), 0);
    EXPECT_EQ(link.OnError(), 0);
    EXPECT_EQ(link.OnProbeDisconnected(), 0);
    EXPECT_TRUE(TreeIsSentinel());

    // A probe that connects sends the link searching; it goes back when the probe goes.
    EXPECT_EQ(link.OnProbeConnected(&info), 0);
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    // The link keeps the caller's pointer, not a copy, so the record must live until the
    // disconnection, which clears the pointer.
    EXPECT_EQ(link.GetSystemInfoProbe(), &info);
    EXPECT_EQ(link.OnProbeDisconnected(), 0);
    EXPECT_EQ(link.GetStateIndex(), Link::kIdle);
    EXPECT_EQ(link.GetSystemInfoProbe(), nullptr);

    // A step finds the probe connected, and another finds it gone.
    probe.state = 1;
    // No report is made this time: the step asks the probe side for its state and follows the
    // answer in both directions.
    EXPECT_EQ(link.Go(), 0);
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    probe.state = 0;
    EXPECT_EQ(link.Go(), 0);
    EXPECT_EQ(link.GetStateIndex(), Link::kIdle);

    // No record: refused, and nothing changes.
    EXPECT_EQ(link.OnProbeConnected(nullptr), Link::kErrorOnProbeConnected);
    EXPECT_EQ(link.GetStateIndex(), Link::kIdle);

    // Without a probe side no probe counts as connected.
    Link alone;
    EXPECT_EQ(alone.IsProbeConnected(), 0);
}

TEST_F(LinkTest, ConnectedWithoutAWorkingConnectionReportsTheFailureOfAReport)
{
    // Going straight from Idle to Connected skips the connection sequence, which leaves a link
    // that is Connected but has no command connection to send on.
    ASSERT_EQ(link.ChangeState(Link::kConnected), 0);
    // No command connection is no lost connection: the failure travels up and the link stays.
    EXPECT_EQ(link.OnButtonEvent(2, 1), Link::kErrorOnButtonEvent);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {43200, 42701, 42401}));
    EXPECT_EQ(link.OnProbeDisconnected(), Link::kErrorOnProbeDisconnected);
    // The second failure starts a tree with its own root, so none of the codes of the button event
    // remain.
    EXPECT_EQ(TreeCodes(), (std::vector<int> {43400, 42705, 42413}));
    // The link would leave Connected for a lost connection, but a report that merely could not be
    // sent does not move it, even when it says that the probe is gone.
    EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
}

TEST_F(LinkTest, TheAnswerToTheConnectionRequest)
{
    // The rows run in order on one link, so versionAfter carries over from row to row. A refused
    // protocol lowers the version by one, whatever the serial number's answer: 1 becomes 0, then
    // the unsigned 16-bit value wraps to 65535, then 65534. A refused serial number alone leaves
    // it, and so does the acceptance in the last row.
    struct Case {
        uint16_t serialNumberOk;
        uint16_t protocolOk;
        int result;
        uint16_t versionAfter;
    };
    // Any non-zero value means yes, as the row with 7 and 2 shows.
    const Case cases[] = {
        {1, 1, 0, 1},
        {7, 2, 0, 1},
        {0, 1, Link::kErrorConnectionNotAccepted, 1},
        {1, 0, Link::kErrorConnectionNotAccepted, 0},
        {0, 0, Link::kErrorConnectionNotAccepted, 65535},
        {1, 0, Link::kErrorConnectionNotAccepted, 65534},
        {1, 1, 0, 65534},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.serialNumberOk) + "," + std::to_string(c.protocolOk));
        // A refusal leaves its code in the tree, so the sentinel is planted again for each row;
        // otherwise an accepted row after a refused one would find the old code.
        PlantSentinel();
        EXPECT_EQ(link.HandleReplyToRequestConnection(c.serialNumberOk, c.protocolOk), c.result);
        EXPECT_EQ(link.GetProtocolVersion(), c.versionAfter);
        if (c.result == 0) {
            EXPECT_TRUE(TreeIsSentinel());
        } else {
            EXPECT_EQ(TreeCodes(), std::vector<int> {c.result});
            // The text is the same for each refusal, also where only the serial number was
            // refused.
            EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find("protocol-mismatch"), std::string::npos);
        }
    }
}

TEST_F(LinkTest, WhatCountsAsALostConnection)
{
    struct Case {
        std::vector<int> tree;
        bool lost;
    };
    // Each tree is listed from its root up, and the position matters. 4024 counts as the root, as
    // in {4024, 17004}, but not above another root, as in {17004, 4024}. 2111 counts above the
    // root: {4021} alone is no lost connection, while {4021, 2111} is one.
    const Case cases[] = {
        {{4001}, true},  {{4008}, true},  {{4018}, true},  {{4020}, true},       {{4023}, true},
        {{4024}, true},  {{4027}, true},  {{4052}, true},  {{4024, 17004}, true}, {{4021}, false},
        {{4022}, false}, {{4033}, false}, {{4034}, false}, {{4021, 2111}, true},  {{2105, 2111, 17004}, true},
        {{17003}, false}, {{42421, 45501}, false}, {{17004, 4024}, false},
    };
    KErrorHandler* tree = KErrorHandler::GetInstance();
    // Each case in a step of its own, whose line it writes.
    probe.state = 0;
    for (const Case& c : cases) {
        // A step writes only its first failure and its first lost connection, so without a new
        // step the later cases would print nothing. With no probe connected the step stays in Idle
        // and does not start searching for the PC.
        ASSERT_EQ(link.Go(), 0);
        tree->SetRootError(c.tree[0], "root");
        for (std::size_t k = 1; k < c.tree.size(); ++k)
            tree->SetError(c.tree[k], "cascade");
        testing::internal::CaptureStdout();
        EXPECT_EQ(link.IsConnectionError(), c.lost) << c.tree[0];
        const std::string printed = testing::internal::GetCapturedStdout();
        // The line lists the tree's codes and reads the same whether or not the connection counts
        // as lost.
        EXPECT_EQ(printed, "Error occurred: " + tree->GetErrorCodeList(-1) + "\n");
    }
}

// A failure that persists (a PC that sends only what cannot be read) is judged once for every
// message: standard output takes the step's first failure and its first lost connection, each
// step anew, from the probe side's reports to the end of the link's step.
TEST_F(LinkTest, AStepWritesOneLineOfItsFailuresAndOneOfALostConnection)
{
    KErrorHandler* tree = KErrorHandler::GetInstance();
    // SetRootError starts a new tree each time, so every root is judged alone. Only the printed
    // lines matter here; the verdict is covered by the test above.
    const auto judge = [&](int root) {
        tree->SetRootError(root, "root");
        return link.IsConnectionError();
    };
    // In the third row 2100 is written as the first failure and 4024 as the first lost connection,
    // and the rest is silent. In the fourth row 4024 is both at once, so it takes one line and the
    // 2100 after it gets none.
    const struct {
        const char* what;
        std::vector<int> roots;  // judged in one step
        std::vector<int> written;
    } rows[] = {
        {"one failure", {2100}, {2100}},
        {"a failure for each of many messages", {2100, 2100, 15066, 2107, 2100}, {2100}},
        {"failures, then a lost connection, twice", {2100, 2107, 4024, 2100, 4052}, {2100, 4024}},
        {"a lost connection first", {4024, 2100, 4024}, {4024}},
    };
    probe.state = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // Runs before the capture starts, so that the captured text holds only what the judging
        // writes.
        ASSERT_EQ(link.Go(), 0);
        testing::internal::CaptureStdout();
        for (const int root : row.roots)
            judge(root);
        const std::string printed = testing::internal::GetCapturedStdout();
        std::string expected;
        for (const int root : row.written)
            expected += "Error occurred: " + std::to_string(root) + "\n";
        EXPECT_EQ(printed, expected);
    }
}

TEST_F(LinkTest, ThePCsCommandsGoToTheProbeSide)
{
    EXPECT_EQ(link.ActivateThreeColouredFeedbackLed(true), 0);
    EXPECT_EQ(link.SetThreeColouredFeedbackLed(1), 0);
    EXPECT_EQ(link.SetFeedbackLed(1, 1200, 400, 150), 0);
    EXPECT_EQ(link.SetBeeper(-1, {{44, 100}, {0, 50}}), 0);
    // The first five values go on to the probe side; the last two, 5000 and 8000, are the lifetick
    // period and timeout, which the link keeps for itself.
    EXPECT_EQ(link.SetSettings(2, 500, 3000, 77, 3, 5000, 8000), 0);
    EXPECT_EQ(probe.calls, (Calls {"ActivateThreeColouredFeedbackLed(1)", "SetThreeColouredFeedbackLed(1)",
                                   "SetFeedbackLed(1,1200,400,150)", "SetBeeper(-1,[44,100],[0,50])",
                                   "SetSettings(2,500,3000,77,3)"}));
    EXPECT_EQ(link.GetLifetickRequestPeriod(), 5000u);
    EXPECT_EQ(link.GetLifetickTimeout(), 8000u);
    EXPECT_TRUE(TreeIsSentinel());

    // A refusal of the probe side comes back with the command's code on top; the lifetick
    // values stay as they were.
    probe.result = 40009;
    EXPECT_EQ(link.SetSettings(1, 1, 1, 1, 1, 100, 200), Link::kErrorSetSettings);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {40009, 42410}));
    EXPECT_EQ(link.GetLifetickRequestPeriod(), 5000u);
    EXPECT_EQ(link.GetLifetickTimeout(), 8000u);
    const std::vector<std::pair<int, std::function<int()>>> refused = {
        {Link::kErrorActivateThreeColouredFeedbackLed, [&] { return link.ActivateThreeColouredFeedbackLed(false); }},
        {Link::kErrorSetThreeColouredFeedbackLed, [&] { return link.SetThreeColouredFeedbackLed(0); }},
        {Link::kErrorSetFeedbackLed, [&] { return link.SetFeedbackLed(0, 0, 0, 0); }},
        {Link::kErrorSetBeeper, [&] { return link.SetBeeper(10, {{1, 1}}); }},
    };
    for (const auto& command : refused) {
        EXPECT_EQ(command.second(), command.first);
        EXPECT_EQ(TreeCodes(), (std::vector<int> {40009, command.first}));
    }

    // Without a probe side the command fails with its own code.
    Link alone;
    // Nothing was asked, so there is no cause beneath: the command's own code is the root and
    // stands alone.
    EXPECT_EQ(alone.SetBeeper(10, {{1, 1}}), Link::kErrorSetBeeper);
    EXPECT_EQ(TreeCodes(), std::vector<int> {Link::kErrorSetBeeper});
}

TEST_F(LinkTest, DumpLogWritesTheEventLogWhereThePCSaysAndEndsTheProcess)
{
    TempDir dir;
    // The slash has to be part of the argument, since the link adds only the file name.
    EXPECT_EQ(link.DumpLog(dir.Path() + "/"), 0);
    EXPECT_EQ(endStatus, std::vector<int> {0});
    const std::string dump = ReadFileBytes(dir / "Sondrix.log");
    EXPECT_NE(dump.find("<KArchiveXML"), std::string::npos) << dump.substr(0, 40);
    EXPECT_NE(dump.find("Sondrix"), std::string::npos);
    // Nothing is left behind but the dump.
    EXPECT_EQ(DirectoryEntries(dir.Path()), std::vector<std::string> {"Sondrix.log"});

    // The name is appended as it stands: without a trailing slash the dump lands beside.
    const std::string sub = dir.MakeDir("logs");
    EXPECT_EQ(link.DumpLog(sub), 0);
    EXPECT_TRUE(PathExists(dir / "logsSondrix.log"));
    EXPECT_TRUE(DirectoryEntries(sub).empty());

    // An earlier dump, a regular file, is replaced.
    dir.Write("Sondrix.log", "old");
    EXPECT_EQ(link.DumpLog(dir.Path() + "/"), 0);
    EXPECT_NE(ReadFileBytes(dir / "Sondrix.log"), "old");
    // One status for each of the three dumps: the process end is requested after every successful
    // one.
    EXPECT_EQ(endStatus, (std::vector<int> {0, 0, 0}));
}

TEST_F(LinkTest, DumpLogNeverWritesThroughWhatStandsAtItsPlace)
{
    // Five places where the dump must fail: a symbolic link to an existing file, a link to
    // nothing, a directory and a named pipe, each bearing the dump's name, and a directory that
    // does not exist.
    TempDir dir;
    const std::string victim = dir.Write("victim", "keep me");
    const std::string linkDir = dir.MakeDir("link");
    ASSERT_EQ(symlink(victim.c_str(), (linkDir + "/Sondrix.log").c_str()), 0);
    const std::string dangling = dir.MakeDir("dangling");
    // Creating a file through this link would make "nowhere" appear, which is checked after the
    // loop.
    ASSERT_EQ(symlink((dir / "nowhere").c_str(), (dangling + "/Sondrix.log").c_str()), 0);
    const std::string directory = dir.MakeDir("directory");
    dir.MakeDir("directory/Sondrix.log");
    const std::string fifo = dir.MakeDir("fifo");
    // Opening a pipe for writing normally blocks until a reader comes, and there is none here, so
    // an implementation that simply opened it would hang the test.
    ASSERT_EQ(mkfifo((fifo + "/Sondrix.log").c_str(), 0600), 0);

    for (const std::string& place : {linkDir, dangling, directory, fifo, dir / "missing"}) {
        SCOPED_TRACE(place);
        // Comparing the listing before and after also catches a temporary file left behind by a
        // failed dump.
        const std::vector<std::string> before = DirectoryEntries(place);
        EXPECT_EQ(link.DumpLog(place + "/"), Link::kErrorDumpLog);
        EXPECT_EQ(TreeCodes(), std::vector<int> {Link::kErrorDumpLog});
        EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find(place + "/Sondrix.log"), std::string::npos);
        EXPECT_EQ(DirectoryEntries(place), before);
    }
    EXPECT_EQ(ReadFileBytes(victim), "keep me");
    EXPECT_FALSE(PathExists(dir / "nowhere"));
    // The process end is requested only after a dump succeeds, so a refused path cannot stop the
    // process.
    EXPECT_TRUE(endStatus.empty());

    // The PC's command tops the refusal with its own code; the process goes on.
    KMessageApplicationPC2Sondrix_dumpLog command(linkDir + "/", 0);
    EXPECT_EQ(command.ReactToEvent(static_cast<KConnectionToCorvel*>(&link)), 44201);
    EXPECT_EQ(TreeCodes(), (std::vector<int> {Link::kErrorDumpLog, 44201}));
    EXPECT_TRUE(endStatus.empty());
}

TEST(LinkDeathTest, DumpLogEndsTheProcessWithStatusZero)
{
    TempDir dir;
    // This link has no process-end handler, so DumpLog itself must exit. The statement runs in a
    // child process, and if DumpLog returned, the test would fail because the child did not exit.
    // The dump can be checked afterwards because it lies on disk, in a directory the parent made.
    EXPECT_EXIT(
        {
            Link link;
            link.DumpLog(dir.Path() + "/");
        },
        testing::ExitedWithCode(0), "");
    EXPECT_TRUE(PathExists(dir / "Sondrix.log"));
}

}
