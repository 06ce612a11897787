// The probe transport and identification against the fake probe behind the fake timing
// board, in their own process: which probe is connected and whether it suits its port, the
// recovery of unanswered commands and its trace, the timing board's firmware check, and the
// fake probe's changes while it runs.

#include "framework/util/temp_dir.h"
#include "manual_clock.h"
#include "probe_steps.h"
#include "probe_test_support.h"

#include <algorithm>
#include <atomic>
#include <chrono>
#include <climits>
#include <cstdlib>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iostream>
#include <iterator>
#include <sstream>
#include <sys/stat.h>
#include <thread>
#include <unistd.h>

namespace {

class ProbeMetaCommunicator : public ProbeTest {
protected:
    void TearDown() override
    {
        if (!previousDirectory_.empty() && chdir(previousDirectory_.c_str()) != 0)
            ADD_FAILURE() << "cannot go back to " << previousDirectory_;
        ProbeTest::TearDown();
    }

    // Works in the private directory, where the trace goes.
    void WorkInPrivateDirectory()
    {
        char here[PATH_MAX];
        ASSERT_NE(nullptr, getcwd(here, sizeof here));
        previousDirectory_ = here;
        ASSERT_EQ(0, chdir(directory_.Path("").c_str()));
    }

    // The trace file's text; absent is not empty.
    static bool ReadTrace(std::string& text)
    {
        std::ifstream file(KProbeMetaCommunicator::kTraceFile);
        if (!file)
            return false;
        text.assign(std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>());
        return true;
    }

    // The number of daemon lines starting so.
    std::size_t Count(const std::string& prefix) { return daemon_->LinesStartingWith(prefix, 0).size(); }

    std::string previousDirectory_;
};

// The client's own socket file of a forked child that ends the process.
void RemoveOwnSocket()
{
    char own[64];
    std::snprintf(own, sizeof own, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
    unlink(own);
}

TEST_F(ProbeMetaCommunicator, EachProbeKindIdentifiesOnItsPorts)
{
    struct Case {
        std::vector<std::string> lines;
        int port;
        int result;
        std::vector<int> tree;
        uint16_t type = 0;
        std::string serial = {};
        uint16_t markers = 0;
        int tip = 0;
        uint16_t portNumber = 0;
        int buttons = 0;   // of the command set: it keeps the probe's own kind
    };
    const uint16_t none = 65535;
    const std::vector<Case> cases = {
        {{"probe serial 1000"}, Meta::kPortVrx1, 0, {}, 1, "BRV-1000", 20, 3, 1, 2},
        {{"probe serial 1999"}, Meta::kPortVrx1, 0, {}, 1, "BRV-1999", 20, 3, 1, 2},
        {{"probe serial 2000"}, Meta::kPortNmb, 0, {}, 0, "NMB-2000", 9, 3, 0, 5},
        {{"probe serial 3999", "probe tip 0"}, Meta::kPortNmb, 0, {}, 0, "NMB-3999", 9, 12, 0, 5},
        // A Nimbar with tip 11 is a BrevisQR: reported as a Brevis on any port...
        {{"probe tip 11"}, Meta::kPortVrx2, 0, {}, 1, "NMB-2345", 9, 11, none, 5},
        {{"probe tip 11"}, Meta::kPortVrx1, 0, {}, 1, "NMB-2345", 9, 11, 1, 5},
        // ... except on the NMB port, where tip 11 is no tip.
        {{"probe tip 11"}, Meta::kPortNmb, 0, {}, 0, "NMB-2345", 9, 12, 0, 5},
        {{"probe serial 999"}, Meta::kPortNmb, 45602, {45210, 45602}},
        {{"probe serial 4000"}, Meta::kPortVrx1, 45602, {45210, 45602}},
        {{"probe serial 0"}, Meta::kPortNmb, 45602, {45210, 45602}},
        // A Brevis on the NMB or the VRX2 port, a Nimbar on VRX2.
        {{"probe serial 1500"}, Meta::kPortNmb, 45602, {45211, 45602}},
        {{"probe serial 1500"}, Meta::kPortVrx2, 45602, {45211, 45602}},
        {{"probe serial 2500"}, Meta::kPortVrx2, 45602, {45212, 45602}},
        // A Nimbar on VRX1 without tip 11 already fails reading its tip.
        {{"probe serial 2500"}, Meta::kPortVrx1, 45602, {45124, 45202, 45602}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.front() + " on port " + std::to_string(c.port));
        Meta& meta = Connect(c.lines, c.port);
        EXPECT_EQ(c.result, meta.SetSystemInfoProbe());
        EXPECT_EQ(c.tree, ErrorCodes());
        const KSystemInfoProbe& record = *meta.GetSystemInfoProbe();
        if (c.result != 0) {
            EXPECT_EQ("", meta.GetProbeSerialNumberText());
            continue;
        }
        EXPECT_EQ(c.type, record.GetProbeType());
        EXPECT_EQ(c.serial, record.GetSerialNumber());
        EXPECT_EQ(c.serial, meta.GetProbeSerialNumberText());
        EXPECT_EQ(c.markers, record.GetNumberOfMarkers());
        EXPECT_EQ(0, record.GetMarkerOffset());
        EXPECT_EQ(c.tip, record.GetTipNumber());
        EXPECT_EQ(c.portNumber, record.GetPortNumber());
        EXPECT_EQ("2.9", record.GetProbeSoftwareVersion());
        EXPECT_EQ("Oct 22 2008", record.GetSoftwareBuildDate());
        EXPECT_EQ("3.0.40", record.GetSoftwareVersion());
        EXPECT_EQ("", record.GetIPAddress());
        EXPECT_EQ("12345", record.GetSystemInfoTimingBoard().GetDeviceId());
        EXPECT_EQ("1.8", record.GetSystemInfoTimingBoard().GetExtensionCodeVersion());
        ASSERT_NE(nullptr, meta.GetProbeCommunicator());
        EXPECT_EQ(c.buttons, meta.GetProbeCommunicator()->GetNumberOfButtons());
    }
}

TEST_F(ProbeMetaCommunicator, IdentificationAsksVersionSerialAndTipOnThePortsStroberPort)
{
    const std::vector<std::pair<int, std::string>> ports = {
        {Meta::kPortNmb, "1"}, {Meta::kPortVrx1, "2"}, {Meta::kPortVrx2, "3"}};
    for (const auto& port : ports) {
        Meta& meta = Connect({"probe version 200.5", "probe tip 11"}, port.first);
        ASSERT_EQ(0, meta.ConfigureProbePort());
        EXPECT_TRUE(daemon_->WaitForLine("strober-config port=" + port.second + " byte=10"));
        ASSERT_EQ(0, meta.SetSystemInfoProbe()) << port.second;
        EXPECT_EQ((std::vector<std::string> {"1", "2", "17", "16", "34"}), NewProbeCommands());
        EXPECT_EQ(5u, daemon_->LinesStartingWith("strober-send port=" + port.second, 0).size());
        // Software versions are signed bytes.
        EXPECT_EQ("-56.5", meta.GetSystemInfoProbe()->GetProbeSoftwareVersion());
    }
}

TEST_F(ProbeMetaCommunicator, AFailedIdentificationForgetsTheLastProbe)
{
    Meta& meta = Connect({"probe serial 2001"});
    ASSERT_EQ(0, meta.SetSystemInfoProbe());
    EXPECT_EQ("NMB-2001", meta.GetProbeSerialNumberText());
    Change("probe serial 4001");
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    EXPECT_EQ(std::vector<int>({45210, 45602}), ErrorCodes());
    EXPECT_EQ(nullptr, meta.GetProbeCommunicator());
    EXPECT_EQ("", meta.GetProbeSerialNumberText());
    // The record keeps what it had.
    EXPECT_EQ("NMB-2001", meta.GetSystemInfoProbe()->GetSerialNumber());

    // A probe on the wrong port leaves the command set it made for its tip.
    Change("probe serial 1001");
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    EXPECT_EQ(std::vector<int>({45211, 45602}), ErrorCodes());
    EXPECT_NE(nullptr, meta.GetProbeCommunicator());
    EXPECT_EQ("", meta.GetProbeSerialNumberText());
}

// An identification replaces the command set, and with it a recovery under way: its commands
// go out as they are, none refused and no recovery beep among them, and nothing is recovered
// any longer.
TEST_F(ProbeMetaCommunicator, AnIdentificationForgetsARecoveryUnderWay)
{
    Meta& meta = Connect({"probe drop 1 32"});
    meta.SetProbeAnswerClock(silence_);
    const uint8_t buttons = 32;
    uint8_t answer = 0;
    uint8_t status = 0;
    meta.BeginStep();
    EXPECT_EQ(45218, meta.SendAndReceive(1, &buttons, 1, &answer, status));
    meta.EndStep();
    ASSERT_TRUE(meta.IsRecovering());
    ResetErrors();
    EXPECT_EQ(0, meta.SetSystemInfoProbe()) << ErrorTreeText();
    EXPECT_FALSE(meta.IsRecovering());
    EXPECT_EQ((std::vector<std::string> {"32", "1", "2", "17", "16", "34"}), NewProbeCommands());
}

TEST_F(ProbeMetaCommunicator, APortCodeWithoutAStroberPortIsRefused)
{
    Meta& meta = Connect({}, Meta::kPortNone);
    EXPECT_EQ(45607, meta.ConfigureProbePort());
    EXPECT_EQ(std::vector<int>({45607}), ErrorCodes());
    const uint8_t command = 32;
    EXPECT_EQ(45606, meta.SendMessageToProbe(1, &command));
    EXPECT_EQ(std::vector<int>({45606}), ErrorCodes());
    ResetErrors();
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    EXPECT_EQ(std::vector<int>({45606, 45214, 45202, 45602}), ErrorCodes());

    // No waiting mends a port without a strober port: the command is given up at its first
    // failure. (How long a silent probe is tried: test_probe_hiccups.cpp.)
    uint8_t answer = 0;
    uint8_t status = 0;
    EXPECT_EQ(45206, meta.SendAndReceive(1, &command, 1, &answer, status));
    EXPECT_EQ(std::vector<int>({45607, 45206}), ErrorCodes());
    EXPECT_EQ(std::vector<std::string>(), NewProbeCommands());
}

TEST_F(ProbeMetaCommunicator, RecoveriesResendTheCommandAndAreTracedOnRequest)
{
    struct Case {
        std::vector<std::string> lines;
        bool trace;
        uint8_t command;
        uint16_t answerCount;
        int result;
        std::vector<std::string> received;
        std::string written;   // "-" for no trace file at all
    };
    // A failed exchange that a recovery mended is dismissed: the tree holds what the last call
    // that left the command to the next step said, and nothing above it.
    const std::vector<int> dismissed = {KProbeMetaCommunicator::kErrorNotAnswering};
    const std::vector<Case> cases = {
        {{}, true, 26, 2, 0, {"26"}, "-"},
        {{"probe drop 1 26"}, false, 26, 2, 0, {"26", "46 17", "26"}, "-"},
        {{"probe drop 1 26"}, true, 26, 2, 0, {"26", "46 17", "26"}, "command: [1] 26  answer: [2] 25 -128 \n"},
        {{"probe drop 2 26"}, true, 26, 2, 0, {"26", "46 17", "26", "46 17", "26"},
         "command: [1] 26  answer: [2] 25 -128 \n"},
        {{"probe drop 3"}, true, 26, 2, 0, {"26", "46 17", "46 17", "46 17", "26"},
         "command: [1] 26  answer: [2] 25 -128 \n"},
        {{"probe drop 1 48"}, true, 48, 0, 0, {"48", "46 17", "48"}, "command: [1] 48  answer: [0] \n"},
        {{"probe drop 1 16", "probe serial 0xff00"}, true, 16, 1, 0, {"16", "46 17", "16"},
         "command: [1] 16  answer: [1] -1 \n"},
        // The probe takes the recoveries but never answers the command: that is a failure once
        // the recovery's time has run out (how long: test_probe_hiccups.cpp), the command sent
        // again after each recovery, and nothing is traced.
        {{"probe mute 26"}, true, 26, 2, 45206, {}, ""},
    };
    WorkInPrivateDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.empty() ? std::string("answered") : c.lines.front());
        std::remove(KProbeMetaCommunicator::kTraceFile);
        Meta& meta = Connect(c.lines, Meta::kPortNmb, c.trace);
        meta.SetProbeAnswerClock(silence_);
        uint8_t answer[2] = {0xAA, 0xAA};
        uint8_t status = 0x33;
        EXPECT_EQ(c.result, SendOverSteps(meta, 1, &c.command, c.answerCount, answer, status));
        const std::vector<std::string> received = NewProbeCommands();
        if (c.result == 0) {
            EXPECT_EQ(c.received, received);
            EXPECT_EQ(c.received.size() == 1 ? std::vector<int>() : dismissed, ErrorCodes());
            EXPECT_EQ(0, status);
        } else {
            // The command and the recovery in turns, until the command went unanswered once
            // too late.
            EXPECT_GE(received.size(), 3u);
            EXPECT_EQ(1u, received.size() % 2);
            for (std::size_t i = 0; i < received.size(); ++i)
                EXPECT_EQ(i % 2 == 0 ? "26" : "46 17", received[i]) << i;
            EXPECT_EQ(std::vector<int>({12347, 45601, 45206}), ErrorCodes());
        }
        if (c.result == 0 && c.command == 26) {
            EXPECT_EQ(std::vector<uint8_t>({0x19, 0x80}), std::vector<uint8_t>(answer, answer + 2));
        }
        std::string written;
        EXPECT_EQ(c.written != "-", ReadTrace(written));
        if (c.written != "-") {
            EXPECT_EQ(c.written, written);
        }
    }

    // Each troubled command appends its own line.
    std::remove(KProbeMetaCommunicator::kTraceFile);
    Meta& meta = Connect({"probe drop 1 32", "probe drop 1 34", "probe buttons 5"}, Meta::kPortNmb, true);
    meta.SetProbeAnswerClock(silence_);
    uint8_t answer = 0;
    uint8_t status = 0;
    const uint8_t buttons = 32;
    const uint8_t tip = 34;
    EXPECT_EQ(0, SendOverSteps(meta, 1, &buttons, 1, &answer, status));
    EXPECT_EQ(0, SendOverSteps(meta, 1, &buttons, 1, &answer, status));
    EXPECT_EQ(0, SendOverSteps(meta, 1, &tip, 1, &answer, status));
    std::string written;
    ASSERT_TRUE(ReadTrace(written));
    EXPECT_EQ("command: [1] 32  answer: [1] 5 \ncommand: [1] 34  answer: [1] 30 \n", written);
}

// The trace is appended at its own name only, to a regular file of the user's with that one name:
// a link, a hard link, a FIFO (with a reader or without one), a directory or another user's file
// standing there is refused, so that what it names stays as it was, and nothing waits for a FIFO.
// The commands go as they go without a trace, and the refusal is said once on standard error,
// with its reason, however many troubled commands follow.
TEST_F(ProbeMetaCommunicator, TheTraceIsWrittenOnlyToAFileOfItsOwn)
{
    enum Entry { kLink, kDanglingLink, kHardLink, kFifo, kFifoWithReader, kDirectory, kOthersFile };
    struct Case {
        const char* what;
        Entry entry;
        const char* reason;
    };
    const Case cases[] = {
        {"a link to a file", kLink, "a symbolic link stands at the path"},
        {"a dangling link", kDanglingLink, "a symbolic link stands at the path"},
        {"a hard link of the user's file", kHardLink, "the file has more than one name (a hard link)"},
        {"a FIFO without a reader", kFifo, "No such device or address"},
        {"a FIFO with a reader", kFifoWithReader, "not a regular file"},
        {"a directory", kDirectory, "Is a directory"},
        {"another user's file", kOthersFile, "the file belongs to another user"},
    };
    TempDir outside;
    const std::string file = outside.Write("private", "the user's file");
    ASSERT_EQ(0, chmod(file.c_str(), 0600));
    const std::string trace = KProbeMetaCommunicator::kTraceFile;
    WorkInPrivateDirectory();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        if (c.entry == kOthersFile && geteuid() != 0) {
            std::cout << "[ SKIPPED  ] " << c.what << ": needs root, to give the file to another user\n";
            continue;
        }
        std::filesystem::remove_all(trace);
        int reader = -1;
        switch (c.entry) {
        case kLink: ASSERT_EQ(0, symlink(file.c_str(), trace.c_str())); break;
        case kDanglingLink: ASSERT_EQ(0, symlink((outside / "missing").c_str(), trace.c_str())); break;
        case kHardLink: ASSERT_EQ(0, link(file.c_str(), trace.c_str())); break;
        case kFifo: ASSERT_EQ(0, mkfifo(trace.c_str(), 0600)); break;
        case kFifoWithReader:
            ASSERT_EQ(0, mkfifo(trace.c_str(), 0600));
            reader = open(trace.c_str(), O_RDONLY | O_NONBLOCK);
            ASSERT_GE(reader, 0);
            break;
        case kDirectory: ASSERT_EQ(0, mkdir(trace.c_str(), 0700)); break;
        case kOthersFile:
            { std::ofstream(trace) << "another user's trace"; }
            ASSERT_EQ(0, chown(trace.c_str(), 4242, 4242));
            break;
        }
        // A FIFO that held the opener would hold the exchange for good: should it, the watchdog
        // lets it go after a while, for as long as it takes, and says so.
        std::atomic<bool> done {false};
        std::atomic<bool> held {false};
        std::thread watchdog([&] {
            for (int waited = 0; waited < 20000 && !done; waited += 10)
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
            while (!done) {
                held = true;
                const int release = open(trace.c_str(), O_RDONLY | O_NONBLOCK);
                std::this_thread::sleep_for(std::chrono::milliseconds(10));
                close(release);
            }
        });
        testing::internal::CaptureStderr();
        Meta& meta = Connect({"probe drop 1 26", "probe drop 1 34"}, Meta::kPortNmb, true);
        meta.SetProbeAnswerClock(silence_);
        const uint8_t command = 26;
        uint8_t answer[2] = {0, 0};
        uint8_t status = 0;
        EXPECT_EQ(0, SendOverSteps(meta, 1, &command, 2, answer, status));
        const uint8_t tip = 34;
        EXPECT_EQ(0, SendOverSteps(meta, 1, &tip, 1, answer + 1, status));
        done = true;
        watchdog.join();
        const std::string said = testing::internal::GetCapturedStderr();
        EXPECT_FALSE(held) << "opening the trace waited for a reader of the FIFO";
        EXPECT_EQ(std::vector<std::string>({"26", "46 17", "26", "34", "46 17", "34"}), NewProbeCommands());
        EXPECT_EQ(std::vector<uint8_t>({0x19, 30}), std::vector<uint8_t>(answer, answer + 2));
        EXPECT_EQ("The probe trace probe.log cannot be written: " + std::string(c.reason) + "\n", said);

        EXPECT_EQ("the user's file", ReadFileBytes(file));
        struct stat mode {};
        ASSERT_EQ(0, stat(file.c_str(), &mode));
        EXPECT_EQ(0600u, mode.st_mode & 07777);
        EXPECT_FALSE(PathExists(outside / "missing"));
        if (reader >= 0) {
            char byte = 0;
            EXPECT_LE(read(reader, &byte, 1), 0) << "the trace went into the FIFO";
            close(reader);
        }
        if (c.entry == kDirectory) {
            EXPECT_TRUE(std::filesystem::is_empty(trace));
        }
        if (c.entry == kOthersFile) {
            EXPECT_EQ("another user's trace", ReadFileBytes(trace));
        }
    }
    std::filesystem::remove_all(trace);
}

TEST_F(ProbeMetaCommunicator, SerialNumberAndVersionComeWithoutRecovery)
{
    Meta& meta = Connect({"probe serial 0x1234", "probe version 2.10"});
    uint16_t serial = 0;
    ASSERT_EQ(0, meta.GetProbeSerialNumber(serial));
    EXPECT_EQ(0x1234, serial);
    std::string version;
    ASSERT_EQ(0, meta.GetProbeSoftwareVersion(version));
    EXPECT_EQ("2.10", version);
    EXPECT_TRUE(meta.IsProbeConnectionOk());
    EXPECT_EQ((std::vector<std::string> {"17", "16", "1", "2", "17", "16"}), NewProbeCommands());

    // Command 3 goes out alone; its answer never passes for the next command's.
    EXPECT_EQ(0, meta.ResetError());
    ASSERT_EQ(0, meta.GetProbeSerialNumber(serial));
    EXPECT_EQ(0x1234, serial);
    EXPECT_EQ((std::vector<std::string> {"3", "17", "16"}), NewProbeCommands());

    meta.SetProbeAnswerMilliseconds(30);
    Change("probe unplug");
    EXPECT_EQ(45213, meta.GetProbeSerialNumber(serial));
    EXPECT_EQ(0, serial);
    EXPECT_EQ(std::vector<int>({12347, 45601, 45213}), ErrorCodes());
    EXPECT_FALSE(meta.IsProbeConnectionOk());
    EXPECT_EQ(45214, meta.GetProbeSoftwareVersion(version));
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    EXPECT_EQ(std::vector<int>({12347, 45601, 45214, 45202, 45602}), ErrorCodes());
    EXPECT_EQ((std::vector<std::string> {"17", "17", "1", "1"}), NewProbeCommands());
}

TEST_F(ProbeMetaCommunicator, AnAbsentWirelessProbeIsAFailureOnlyBeforeItIsKnown)
{
    // Unknown: the serial-number request fails and the probe's error is reset.
    Meta& meta = Connect({"probe wireless down"});
    uint16_t serial = 7;
    EXPECT_EQ(45216, meta.GetProbeSerialNumber(serial));
    EXPECT_EQ(0, serial);
    EXPECT_EQ(std::vector<int>({45216}), ErrorCodes());
    EXPECT_EQ((std::vector<std::string> {"17", "3"}), NewProbeCommands());
    std::string version = "x";
    EXPECT_EQ(45215, meta.GetProbeSoftwareVersion(version));
    EXPECT_EQ("x", version);
    EXPECT_EQ(std::vector<int>({45215}), ErrorCodes());
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    EXPECT_EQ(std::vector<int>({45215, 45202, 45602}), ErrorCodes());

    // Known: the request succeeds with the serial 0, and nothing is reset.
    Change("probe wireless up");
    ASSERT_EQ(0, meta.SetSystemInfoProbe());
    NewProbeCommands();
    Change("probe wireless down");
    ResetErrors();
    serial = 7;
    EXPECT_EQ(0, meta.GetProbeSerialNumber(serial));
    EXPECT_EQ(0, serial);
    EXPECT_EQ(std::vector<int>(), ErrorCodes());
    EXPECT_TRUE(meta.IsProbeConnectionOk());
    EXPECT_EQ((std::vector<std::string> {"17", "17"}), NewProbeCommands());
}

TEST_F(ProbeMetaCommunicator, ConnectingReportsOnStandardOutput)
{
    KDiagnosticModeFlag flag;
    Meta meta(flag, SocketPath());
    testing::internal::CaptureStdout();
    EXPECT_EQ(45604, meta.ConnectToProbe());
    const std::string failed = testing::internal::GetCapturedStdout();
    // The line names the root of the failure: the daemon's socket is not there.
    EXPECT_EQ(0u, failed.find("T850Probe - connecting to timingboard... failed! 2604 ")) << failed;
    EXPECT_NE(std::string::npos, failed.find("serif_connect failed [No such file or directory]")) << failed;
    EXPECT_EQ(failed.size() - 1, failed.find('\n')) << failed;
    EXPECT_EQ(std::vector<int>({2604, 2600, 12300, 45604}), ErrorCodes());
    EXPECT_FALSE(meta.IsConnected());

    // Firmware versions are numbers: 1.10 is newer than 1.4.
    StartDaemon({"board core-version 1.10", "board extension-version 1.8"});
    daemonClock_.Hold();
    meta.SetTimingBoardClocks(daemonClock_, daemonClock_);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, meta.ConnectToProbe());
    EXPECT_EQ("T850Probe - connecting to timingboard... OK\n", testing::internal::GetCapturedStdout());
    EXPECT_TRUE(meta.IsConnected());

    EXPECT_EQ(0, meta.DisconnectFromProbe());
    EXPECT_FALSE(meta.IsConnected());
    EXPECT_TRUE(daemon_->WaitForLine("client closed"));
}

// A daemon that stays away is tried every second for good: its line is written the first time
// and then once a minute with the tries since, on the clock of the reports, over two minutes and
// again after a connection.
TEST_F(ProbeMetaCommunicator, ADaemonThatStaysAwayIsReportedOnceAMinute)
{
    KDiagnosticModeFlag flag;
    Meta meta(flag, SocketPath());
    ManualClock clock;
    meta.SetReportClock(clock);
    const auto tryFor = [&](int seconds) {
        std::vector<std::string> lines;
        for (int second = 0; second < seconds; ++second) {
            testing::internal::CaptureStdout();
            EXPECT_EQ(45604, meta.ConnectToProbe());
            const std::string printed = testing::internal::GetCapturedStdout();
            if (!printed.empty()) {
                // The root's text stands between the start and the count.
                const std::size_t root = printed.find(" 2604 ");
                const std::size_t count = printed.find(" (", printed.find("(KNETOBJECTRS232LINUXSERIF_CONNECT)"));
                lines.push_back(std::to_string(second) + ": " + printed.substr(0, root)
                                + (count == std::string::npos ? "" : printed.substr(count, printed.size() - count - 1)));
            }
            clock.Advance(1000);
        }
        return lines;
    };
    const std::vector<std::string> expected = {
        "0: T850Probe - connecting to timingboard... failed!",
        "60: T850Probe - connecting to timingboard... failed! (60 tries since the last report)",
        "120: T850Probe - connecting to timingboard... failed! (60 tries since the last report)",
    };
    EXPECT_EQ(expected, tryFor(121));

    // A connection ends the failure: the next one is written at once.
    StartDaemon();
    daemonClock_.Hold();
    meta.SetTimingBoardClocks(daemonClock_, daemonClock_);
    testing::internal::CaptureStdout();
    EXPECT_EQ(0, meta.ConnectToProbe());
    EXPECT_EQ("T850Probe - connecting to timingboard... OK\n", testing::internal::GetCapturedStdout());
    EXPECT_EQ(0, meta.DisconnectFromProbe());
    daemon_.reset();
    EXPECT_EQ(std::vector<std::string> {"0: T850Probe - connecting to timingboard... failed!"}, tryFor(59));
}

// A probe that its port does not take is named with its type, serial number, tip and port, and
// what the port takes; while the same probe stays refused, once a minute with the count of
// identifications since. Another refused probe is named at once, and a probe taken ends it.
TEST_F(ProbeMetaCommunicator, ARefusedProbeIsNamedOnceAMinute)
{
    struct Case {
        std::vector<std::string> lines;
        int port;
        std::string named;
    };
    const Case cases[] = {
        {{"probe serial 1500"}, Meta::kPortNmb,
         "Probe refused: a Brevis (serial number 1500, tip 3) on port 0 (NMB), which takes a Nimbar or a BrevisQR; "
         "a Brevis goes on port 1 (VRX1)"},
        {{"probe serial 1500"}, Meta::kPortVrx2,
         "Probe refused: a Brevis (serial number 1500, tip 3) on port 2 (VRX2), which takes a BrevisQR only; a "
         "Brevis goes on port 1 (VRX1)"},
        {{"probe serial 2500"}, Meta::kPortVrx1,
         "Probe refused: a Nimbar (serial number 2500, tip 3) on port 1 (VRX1), which takes a Brevis or a BrevisQR; "
         "a Nimbar goes on port 0 (NMB)"},
        {{"probe serial 2500", "probe tip 0"}, Meta::kPortVrx2,
         "Probe refused: a Nimbar (serial number 2500, tip 12) on port 2 (VRX2), which takes a BrevisQR only; a "
         "Nimbar goes on port 0 (NMB)"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.named);
        Meta& meta = Connect(c.lines, c.port);
        ManualClock clock;
        meta.SetReportClock(clock);
        const auto identify = [&meta] {
            testing::internal::CaptureStdout();
            EXPECT_EQ(45602, meta.SetSystemInfoProbe());
            return testing::internal::GetCapturedStdout();
        };
        EXPECT_EQ(c.named + "\n", identify());
        for (int k = 0; k < 3; ++k) {
            clock.Advance(19000);
            EXPECT_EQ("", identify());
        }
        clock.Advance(3000);
        EXPECT_EQ(c.named + " (4 identifications since the last report)\n", identify());
    }
    // Another refused probe at once; a probe the port takes ends the refusal, which a probe
    // refused again then begins anew.
    Meta& meta = Connect({"probe serial 1500"}, Meta::kPortNmb);
    ManualClock clock;
    meta.SetReportClock(clock);
    testing::internal::CaptureStdout();
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    Change("probe serial 1501");
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    Change("probe serial 2345");
    EXPECT_EQ(0, meta.SetSystemInfoProbe());
    Change("probe serial 1501");
    EXPECT_EQ(45602, meta.SetSystemInfoProbe());
    const std::string printed = testing::internal::GetCapturedStdout();
    std::istringstream lines(printed);
    std::vector<std::string> serials;
    for (std::string line; std::getline(lines, line);)
        serials.push_back(line.substr(line.find("serial number "), 19));
    EXPECT_EQ((std::vector<std::string> {"serial number 1500,", "serial number 1501,", "serial number 1501,"}), serials)
        << printed;
}

// The end says why on standard error, after the line the firmware check writes.
TEST_F(ProbeMetaCommunicator, OldTimingBoardFirmwareEndsTheProcess)
{
    const std::vector<std::vector<std::string>> cases = {
        {"board core-version 1.3", "board extension-version 1.8", "core 1.3, extension 1.8"},
        {"board core-version 1.4", "board extension-version 1.7", "core 1.4, extension 1.7"},
        {"board core-version 2.0", "board extension-version 1.0", "core 2.0, extension 1.0"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.back());
        StartDaemon({c[0], c[1]});
        KDiagnosticModeFlag flag;
        Meta meta(flag, SocketPath());
        daemonClock_.Hold();
        meta.SetTimingBoardClocks(daemonClock_, daemonClock_);
        EXPECT_EXIT(
            {
                std::atexit(RemoveOwnSocket);
                dup2(STDERR_FILENO, STDOUT_FILENO);
                meta.ConnectToProbe();
            },
            ::testing::ExitedWithCode(1),
            "OK\nTimingBoard software too old\nSondrix: ends with 1: the timing board's software is too old: " + c.back()
                + "; Sondrix needs core 1.4 and extension 1.8 or later\n");
    }
}

TEST_F(ProbeMetaCommunicator, TheFakeProbeChangesWhileItRuns)
{
    // Unplugged and plugged back, another probe.
    Meta& meta = Connect();
    ASSERT_EQ(0, meta.SetSystemInfoProbe());
    Change("probe unplug");
    // Only the unplugged probe's silence is waited for briefly.
    meta.SetProbeAnswerMilliseconds(30);
    EXPECT_FALSE(meta.IsProbeConnectionOk());
    meta.SetProbeAnswerMilliseconds(Meta::kProbeAnswerMilliseconds);
    Change("probe serial 2999");
    Change("probe plug");
    ASSERT_EQ(0, meta.SetSystemInfoProbe());
    EXPECT_EQ("NMB-2999", meta.GetProbeSerialNumberText());

    // Lines that are no probe lines, or no lines at all, are refused and change nothing.
    EXPECT_FALSE(daemon_->Apply("probe serial"));
    EXPECT_FALSE(daemon_->Apply("probe press 8"));
    EXPECT_FALSE(daemon_->Apply("board serial 5"));
    EXPECT_FALSE(daemon_->Apply("probe temperature 0 300"));
    EXPECT_FALSE(daemon_->Apply("probe wireless down x"));
    EXPECT_FALSE(daemon_->Apply("probe wireless down 1 256"));
    EXPECT_FALSE(daemon_->Apply("probe on 46"));
    EXPECT_FALSE(daemon_->Apply("probe on 46 serial"));

    // A timed line: a button pressed a moment after the start, which the probe shows from
    // then on, whenever the daemon gets to it.
    Meta& timed = Connect({"at 200 probe press 1"});
    ASSERT_EQ(0, timed.SetSystemInfoProbe());
    ASSERT_TRUE(daemon_->WaitForLine("applied probe press 1", 60000));
    uint8_t buttons = 0;
    ASSERT_EQ(0, timed.GetProbeCommunicator()->GetButtonStates(buttons));
    EXPECT_EQ(0x02, buttons);
}

TEST_F(ProbeMetaCommunicator, TheFakeDaemonRefusesProbeScriptsThatCannotWork)
{
    for (const std::vector<std::string>& script : std::vector<std::vector<std::string>> {
             {"probe plug", "strober echo"}, {"at 10 probe bogus"}, {"at x probe plug"}, {"at -5 probe plug"},
             {"at 10 board serial 5"}, {"probe version 2"}}) {
        serifpeer::DaemonProcess daemon(SocketPath(), script);
        EXPECT_FALSE(daemon.IsListening()) << script.back();
        EXPECT_EQ(2, daemon.WaitForExit()) << script.back();
    }
}

}
