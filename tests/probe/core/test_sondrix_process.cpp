// The probe process Sondrix end to end: the program itself, started as "Sondrix 0" in a
// working directory with its settings file, against the fake serial-interface daemon (timing
// board and touch probe on /tmp/serif), the fake configuration service and the fake
// application PC. Each suite is a test of its own for CTest, in a private network with a /tmp
// of its own: a start of the program takes seconds on a loaded machine, and the suites run side
// by side.

#include "framework/net/net_test_support.h"
#include "framework/util/temp_dir.h"
#include "long_spans.h"
#include "netns/other_host.h"
#include "peers/config_service_peer.h"
#include "peers/fake_peer_programs.h"
#include "peers/frame_peer.h"
#include "peers/frame_wire.h"
#include "peers/peer_program.h"
#include "peers/serif_daemon_process.h"

#include <gtest/gtest-spi.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <dirent.h>
#include <functional>
#include <fstream>
#include <map>
#include <memory>
#include <utility>
#include <sstream>
#include <string>
#include <sched.h>
#include <sys/mount.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>
#include <vector>

using framepeer::PeerProgram;

namespace {

const char* const kSettingsNmb = "T850ProbeConfigNMB.xml";
const char* const kSettingsVrx = "T850ProbeConfigVRX.xml";
const std::string kSettings = "<KArchiveXML version=\"2.0\">\n  <BaudRate>10</BaudRate>\n  <WordLength>0</WordLength>\n"
                              "  <StopBits>0</StopBits>\n  <Parity>0</Parity>\n</KArchiveXML>\n";
// Long enough for a loaded machine; the exchanges themselves take a few hundred ms.
const int kWaitMs = 30000;

bool Exists(const std::string& path)
{
    struct stat info {};
    return lstat(path.c_str(), &info) == 0;
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The names in the directory, "." and ".." left out.
std::vector<std::string> Entries(const std::string& directory)
{
    std::vector<std::string> names;
    if (DIR* dir = opendir(directory.c_str())) {
        while (const dirent* entry = readdir(dir)) {
            const std::string name = entry->d_name;
            if (name != "." && name != "..")
                names.push_back(name);
        }
        closedir(dir);
    }
    return names;
}

// Leaves a unix socket file at the path (its socket closed).
void BindUnixSocket(const std::string& path)
{
    const int descriptor = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    ASSERT_GE(descriptor, 0);
    ASSERT_LT(path.size(), sizeof address.sun_path);
    std::memcpy(address.sun_path, path.c_str(), path.size());
    EXPECT_EQ(0, bind(descriptor, reinterpret_cast<const sockaddr*>(&address), sizeof address)) << std::strerror(errno);
    close(descriptor);
}

// The installation: the daemon with its probe, the configuration service and the PC, and a
// working directory for Sondrix with the NMB port's settings file.
class SondrixProcess : public ::testing::Test {
protected:
    void StartPeers(const std::vector<std::string>& daemonLines = {}, const std::vector<std::string>& pcLines = {})
    {
        StartDaemon(daemonLines);
        StartConfigAndPc(pcLines);
    }

    // The daemon, in place of the one there may be (which is stopped first).
    void StartDaemon(const std::vector<std::string>& lines = {})
    {
        daemon_.reset();
        // A Nimbar probe (serial number 2345) on the board's strober ports.
        std::vector<std::string> arguments {"--socket", "/tmp/serif", "--stdin", "--time", "-e", "probe serial 2345"};
        for (const std::string& line : lines) {
            arguments.push_back("-e");
            arguments.push_back(line);
        }
        daemon_ = std::make_unique<PeerProgram>(serifpeer::FakeDaemonProgram(), arguments);
        ASSERT_TRUE(Await(*daemon_, "listening"));
    }

    void StartConfigAndPc(const std::vector<std::string>& pcLines = {})
    {
        config_ = StartOnPcHost(framepeer::FakeConfigServiceProgram(), {});
        ASSERT_TRUE(Await(*config_, "listening"));
        std::vector<std::string> pcArguments {"--time"};
        for (const std::string& line : pcLines) {
            pcArguments.push_back("-e");
            pcArguments.push_back(line);
        }
        pc_ = StartOnPcHost(framepeer::FakeApplicationPcProgram(), pcArguments);
        ASSERT_TRUE(Await(*pc_, "listening"));
    }

    // On this host, or through the PC host's launcher where a test gave one.
    std::unique_ptr<PeerProgram> StartOnPcHost(const std::string& program, std::vector<std::string> arguments) const
    {
        if (pcHost_.empty())
            return std::make_unique<PeerProgram>(program, arguments);
        arguments.insert(arguments.begin(), program);
        arguments.insert(arguments.begin(), pcHost_.begin() + 1, pcHost_.end());
        return std::make_unique<PeerProgram>(pcHost_.front(), arguments);
    }

    // Its standard error goes to a file of the test's own (StandardError), its standard output is read
    // as its lines. The shell execs the program: signals reach it.
    void StartSondrix(const std::vector<std::string>& arguments = {"0"}, const char* program = K_SONDRIX)
    {
        sondrix_ = LaunchSondrix(work_.Path(), errors_ / "stderr", arguments, program);
    }
    static std::unique_ptr<PeerProgram> LaunchSondrix(const std::string& workingDirectory, const std::string& errorFile,
                                                      const std::vector<std::string>& arguments = {"0"},
                                                      const char* program = K_SONDRIX)
    {
        std::vector<std::string> shell {"-c", "exec \"$@\" 2>\"$0\"", errorFile, program};
        shell.insert(shell.end(), arguments.begin(), arguments.end());
        return std::make_unique<PeerProgram>("/bin/sh", shell, workingDirectory);
    }

    // What the last Sondrix started wrote to its standard error (or what the file holds), line
    // by line.
    std::vector<std::string> StandardError() const { return StandardError(errors_ / "stderr"); }
    static std::vector<std::string> StandardError(const std::string& errorFile)
    {
        std::istringstream text(ReadFile(errorFile));
        std::vector<std::string> lines;
        for (std::string line; std::getline(text, line);)
            lines.push_back(line);
        return lines;
    }

    // The one line of standard error with which the last Sondrix ended (or the one the file
    // holds); a failure, and "", where it wrote none or more, so that the checks of its text
    // after it fail and the suite goes on.
    std::string EndLine() const { return EndLine(errors_ / "stderr"); }
    static std::string EndLine(const std::string& errorFile)
    {
        const std::vector<std::string> lines = StandardError(errorFile);
        EXPECT_EQ(1u, lines.size()) << "standard error should hold one end line: " << ::testing::PrintToString(lines);
        return lines.size() == 1 ? lines.front() : std::string();
    }

    // The end line, which must start so.
    std::string ExpectEndLine(const std::string& start) const
    {
        const std::string line = EndLine();
        if (!line.empty()) {
            EXPECT_EQ(0u, line.rfind(start, 0)) << line;
        }
        return line;
    }

    // Starts everything and waits until the PC has been told of the probe.
    void StartConnected(const std::vector<std::string>& daemonLines = {}, const std::vector<std::string>& pcLines = {})
    {
        StartPeers(daemonLines, pcLines);
        StartSondrix();
        ASSERT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
    }

    // Reads what every program has printed so far. The daemon prints several lines per step of
    // Sondrix: a pipe left unread fills and stops it.
    void Drain()
    {
        for (PeerProgram* program : {daemon_.get(), config_.get(), pc_.get(), sondrix_.get()}) {
            if (program)
                program->Lines(0);
        }
    }

    // A line of the program that starts with the prefix, every program being read meanwhile.
    bool Await(PeerProgram& program, const std::string& prefix, PeerProgram::Line& line, int timeoutMs = kWaitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            if (program.WaitForLine(prefix, line, 20))
                return true;
            Drain();
            if (std::chrono::steady_clock::now() >= deadline)
                return false;
        }
    }
    bool Await(PeerProgram& program, const std::string& prefix, int timeoutMs = kWaitMs)
    {
        PeerProgram::Line line;
        return Await(program, prefix, line, timeoutMs);
    }

    // The program's exit code, or -1 when it has not ended by itself in time.
    int AwaitExit(PeerProgram& program, int timeoutMs = kWaitMs)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int code = program.WaitForExit(20);
            if (code >= 0 || std::chrono::steady_clock::now() >= deadline)
                return code;
            Drain();
        }
    }

    // The process's first line comes after it took over its signals; a signal sent before
    // (a slow start on a loaded machine) would meet the default action instead.
    void AwaitHandlers() { AwaitHandlers(*sondrix_); }
    void AwaitHandlers(PeerProgram& sondrix) { ASSERT_TRUE(Await(sondrix, "T850Probe - connecting to timingboard", kWaitMs)); }

    void Pause(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        while (std::chrono::steady_clock::now() < end) {
            Drain();
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    TempDir work_;
    TempDir errors_;
    // The words that start the configuration service and the PC on a host of their own.
    std::vector<std::string> pcHost_;
    std::unique_ptr<PeerProgram> daemon_;
    std::unique_ptr<PeerProgram> config_;
    std::unique_ptr<PeerProgram> pc_;
    std::unique_ptr<PeerProgram> sondrix_;

    void SetUp() override { work_.Write(kSettingsNmb, kSettings); }

    // What every program printed, where a test failed.
    void TearDown() override
    {
        if (!HasFailure())
            return;
        const std::pair<const char*, PeerProgram*> programs[] = {
            {"daemon", daemon_.get()}, {"config", config_.get()}, {"pc", pc_.get()}, {"sondrix", sondrix_.get()}};
        for (const auto& program : programs) {
            if (!program.second)
                continue;
            const std::vector<PeerProgram::Line>& lines = program.second->Lines(100);
            // The daemon's lines are many; its last ones tell most.
            const std::size_t first = lines.size() > 200 ? lines.size() - 200 : 0;
            for (std::size_t i = first; i < lines.size(); ++i)
                std::fprintf(stderr, "%s: %s\n", program.first, lines[i].text.substr(0, 200).c_str());
        }
        for (const std::string& line : StandardError())
            std::fprintf(stderr, "sondrix's standard error: %s\n", line.c_str());
    }
};

// The command line.
class SondrixCommandLine : public SondrixProcess {};

// Standard error takes one line: what was given, and the usage.
TEST_F(SondrixCommandLine, BadArgumentsExitOneAndCreateNoFile)
{
    const std::vector<std::pair<std::vector<std::string>, std::string>> cases = {
        {{}, "no argument"}, {{"0", "1"}, "\"0\" \"1\""}, {{"3"}, "\"3\""}, {{"01"}, "\"01\""}, {{"-x"}, "\"-x\""},
        {{" 0"}, "\" 0\""}, {{""}, "\"\""}, {{"-dx"}, "\"-dx\""}, {{"-d", "x"}, "\"-d\" \"x\""},
        {{"0\n1"}, "\"0\\x0A1\""},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(::testing::PrintToString(c.first));
        StartSondrix(c.first);
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
        EXPECT_TRUE(sondrix_->Lines().empty());
        ExpectEndLine("Sondrix: ends with 1: bad arguments (" + c.second
                      + "); usage: Sondrix 0|1|2 (the probe on the NMB, VRX1 or VRX2 port), or Sondrix -d (every "
                        "error code with its text into SondrixErrorCodes.lmx)");
        EXPECT_EQ(Entries(work_.Path()), std::vector<std::string>{kSettingsNmb});
    }
}

TEST_F(SondrixCommandLine, DashDExportsTheErrorCodesOrExitsOneWhenItCannot)
{
    for (const char* argument : {"-d", " -d more words"}) {
        SCOPED_TRACE(argument);
        StartSondrix({argument});
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 0);
        const std::string file = work_ / "SondrixErrorCodes.lmx";
        // Encrypted: hex text only.
        const std::string exported = ReadFile(file);
        EXPECT_GT(exported.size(), 1000u);
        EXPECT_EQ(exported.find_first_not_of("0123456789ABCDEF\r\n"), std::string::npos);
        std::remove(file.c_str());
    }
    // A directory where the file should go: the export cannot be written.
    work_.MakeDir("SondrixErrorCodes.lmx");
    StartSondrix({"-d"});
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
    ExpectEndLine("Sondrix: ends with 1: the error codes could not be written to SondrixErrorCodes.lmx: ");
}

// The settings file.
class SondrixSettingsFile : public SondrixProcess {};

// The end line names each cause with its code, root first, and the file it is about.
TEST_F(SondrixSettingsFile, AnUnreadableSettingsFileExitsOneBeforeAnyDeviceOrNetworkActivity)
{
    StartPeers();
    struct Case {
        const char* name;
        std::function<void(const TempDir&)> prepare;
        std::string cause;
    };
    const Case cases[] = {
        {"no file", [](const TempDir& dir) { std::remove((dir / kSettingsNmb).c_str()); },
         "The file T850ProbeConfigNMB.xml does not exist (KARCHIVEXML_OPEN_NOFILEFORREADING)"},
        {"no document", [](const TempDir& dir) { dir.Write(kSettingsNmb, "<KArchiveXML version=\"2.0\"><BaudRate>"); },
         "The XML document in the file T850ProbeConfigNMB.xml is not well-formed. Offending text: "},
        // The text of these causes has no place for the file and the reason: they follow it.
        {"a directory",
         [](const TempDir& dir) {
             std::remove((dir / kSettingsNmb).c_str());
             dir.MakeDir(kSettingsNmb);
         },
         "1121 KArchiveXML::Open() Error (KARCHIVEXML_OPEN) (filepath: T850ProbeConfigNMB.xml) (reason: a directory, "
         "not a regular file)"},
        {"a unix socket",
         [](const TempDir& dir) {
             std::remove((dir / kSettingsNmb).c_str());
             BindUnixSocket(dir / kSettingsNmb);
         },
         std::string("KArchiveXML::Open() Error (KARCHIVEXML_OPEN) (filepath: T850ProbeConfigNMB.xml) (reason: ")
             + std::strerror(ENXIO) + ")"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.prepare(work_);
        StartSondrix();
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
        const std::string line =
            ExpectEndLine("Sondrix: ends with 1: the settings file T850ProbeConfigNMB.xml cannot be read: 11");
        EXPECT_EQ(std::string::npos, line.find_first_of("\xA7\t")) << line;
        EXPECT_EQ(std::string::npos, line.find("${")) << line;
        EXPECT_NE(std::string::npos, line.find(c.cause)) << c.cause;
        std::remove((work_ / kSettingsNmb).c_str());
    }
    // A connection and a query of the test's own, once the runs are over: the daemon and the
    // service take theirs in turn, so that one of Sondrix's would have come before them, however
    // late either reads.
    const int own = socket(AF_UNIX, SOCK_STREAM, 0);
    ASSERT_GE(own, 0);
    sockaddr_un daemon {};
    daemon.sun_family = AF_UNIX;
    std::strcpy(daemon.sun_path, "/tmp/serif");
    EXPECT_EQ(0, connect(own, reinterpret_cast<const sockaddr*>(&daemon), sizeof daemon)) << std::strerror(errno);
    EXPECT_TRUE(Await(*daemon_, "client connected"));
    close(own);
    EXPECT_EQ(1u, daemon_->LinesStartingWith("client connected").size()) << "Sondrix connected to the daemon";
    const int query = framepeer::OpenUdp(0);
    ASSERT_GE(query, 0);
    EXPECT_TRUE(framepeer::SendDatagram(query, framepeer::kConfigServicePort,
                                        framepeer::Frame(framepeer::kClassProbeDriverAlive, 4711, 0, "")));
    EXPECT_TRUE(Await(*config_, "driverAlive from 127.0.0.1:"));
    close(query);
    EXPECT_EQ(1u, config_->LinesStartingWith("driverAlive").size()) << "Sondrix asked for the PC";
}

TEST_F(SondrixSettingsFile, ASettingsFileWithoutKeysStillStarts)
{
    work_.Write(kSettingsNmb, "<KArchiveXML version=\"2.0\"/>");
    StartPeers();
    StartSondrix();
    EXPECT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
}

// A byte that is no number is said in one line that names it and the file, and taken as the
// archive reads it: the probe's serial line is configured with it.
TEST_F(SondrixSettingsFile, AByteThatIsNoNumberIsSaidAndTakenAsRead)
{
    work_.Write(kSettingsNmb, "<KArchiveXML version=\"2.0\"><BaudRate>fast</BaudRate><WordLength>0</WordLength>"
                              "<StopBits>0</StopBits><Parity>0</Parity></KArchiveXML>");
    StartPeers();
    StartSondrix();
    EXPECT_TRUE(Await(*daemon_, "strober-config port=1 byte=0", kWaitMs));
    EXPECT_EQ(StandardError(), std::vector<std::string> {"Sondrix: the settings file T850ProbeConfigNMB.xml gives "
                                                         "BaudRate \"fast\", which is not a number: it is read as 0"});
}

// The start against the daemon's timing board and probe, the configuration service and the PC.
class SondrixStart : public SondrixProcess {};

TEST_F(SondrixStart, ConnectsToThePcAndReportsTheProbe)
{
    StartPeers();
    StartSondrix();
    PeerProgram::Line line;
    ASSERT_TRUE(Await(*config_, "driverAlive from", kWaitMs));
    ASSERT_TRUE(Await(*config_, "registerWithDriver from", line, kWaitMs));
    EXPECT_NE(line.text.find("2345"), std::string::npos) << line.text;
    ASSERT_TRUE(Await(*pc_, "requestConnection", line, kWaitMs));
    EXPECT_NE(line.text.find("serial=NMB-2345"), std::string::npos) << line.text;
    ASSERT_TRUE(Await(*pc_, "probeConnected", line, kWaitMs));
    EXPECT_NE(line.text.find("2345"), std::string::npos) << line.text;
    // The exterior-button LED blinks as the sign that the probe is connected.
    EXPECT_TRUE(Await(*daemon_, "probe command=50 ", kWaitMs));
}

TEST_F(SondrixStart, ATimingBoardWithTooOldSoftwareExitsOne)
{
    StartPeers({"board core-version 1.3"});
    StartSondrix();
    EXPECT_TRUE(Await(*sondrix_, "TimingBoard software too old", kWaitMs));
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
    ExpectEndLine("Sondrix: ends with 1: the timing board's software is too old: core 1.3, extension 1.8; Sondrix "
                  "needs core 1.4 and extension 1.8 or later");
}

// What happens at the probe reaches the PC.
class SondrixProbeEvents : public SondrixProcess {};

TEST_F(SondrixProbeEvents, AButtonPressArrivesAsButtonEvent)
{
    StartConnected();
    daemon_->Send("probe press 1");
    EXPECT_TRUE(Await(*pc_, "buttonEvent id=", kWaitMs));
    const auto events = pc_->LinesStartingWith("buttonEvent");
    ASSERT_FALSE(events.empty());
    EXPECT_NE(events.front().text.find("button=1 event=0"), std::string::npos) << events.front().text;
    daemon_->Send("probe release 1");
    PeerProgram::Line released;
    ASSERT_TRUE(Await(*pc_, "buttonEvent id=", released, kWaitMs));
    EXPECT_NE(released.text.find("button=1 event="), std::string::npos) << released.text;
}

// A PC that sends without pause gets no more of a step than its share: the probe side still
// polls the daemon at every step, and a press reaches the PC while the flood goes on. The press
// comes once the link answered the request at the head of the flood, with the flood waiting
// behind it: a step that took all that is pending would not end before the flood does.
TEST_F(SondrixProbeEvents, AButtonPressReachesThePcWhileThePcFloodsTheLink)
{
    StartConnected();
    const auto polls = [this] {
        PeerProgram::Line line;
        daemon_->Send("count");
        return Await(*daemon_, "count polls=", line) ? std::stol(line.text.substr(12)) : -1L;
    };
    ASSERT_TRUE(pc_->Send("flood lifetick"));
    ASSERT_TRUE(Await(*pc_, "lifetick id="));
    const long before = polls();
    daemon_->Send("probe press 0");
    PeerProgram::Line event;
    const bool reported = Await(*pc_, "buttonEvent id=", event);
    const long after = polls();
    pc_->Send("flood stop");
    PeerProgram::Line stopped;
    ASSERT_TRUE(Await(*pc_, "flood stopped sent=", stopped));
    ASSERT_TRUE(reported);
    EXPECT_NE(event.text.find("button=0 event=0"), std::string::npos) << event.text;
    EXPECT_GT(after, before);
    // The PC kept writing all the while (the first write of a flood holds 65536 messages).
    EXPECT_GT(std::stol(stopped.text.substr(19)), 100000L) << stopped.text;
}

// The sends of the probe command that the daemon has seen so far, once it has seen so many, as
// the daemon stamped them.
std::vector<int64_t> SendsOnceSeen(PeerProgram& daemon, const std::string& command, std::size_t count,
                                   const std::function<void()>& drain)
{
    std::vector<int64_t> sends;
    for (int wait = 0; wait < kWaitMs / 20 && sends.size() < count; ++wait) {
        if (wait > 0)
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        drain();
        sends.clear();
        for (const PeerProgram::Line& line : daemon.LinesStartingWith("probe command=" + command + " "))
            sends.push_back(line.time);
    }
    return sends;
}

// The sends of a command the probe never takes, by the daemon's clock: three in a row, then none
// until the item's own next try, half a minute after the third failure at the earliest (the test
// build waits 300 ms for each answer).
void ExpectThreeThenAWait(const std::vector<int64_t>& sends)
{
    ASSERT_GE(sends.size(), 3u);
    for (std::size_t k = 3; k < sends.size(); ++k)
        EXPECT_GE(sends[k] - sends[2], 30000 + 300) << "send " << k + 1;
}

// A probe that never answers the three-coloured LED's off, which Sondrix sends by itself at each
// identification, costs only that command: it goes out three times and then waits half a minute
// at least, without a word to the PC; the PC's command for the acquisition LED reaches the probe,
// and a press and its release reach the PC. Judged by the daemon's own stamps.
TEST_F(SondrixProbeEvents, AProbeThatNeverAnswersOneCommandCostsOnlyThatCommand)
{
    StartPeers({"probe mute 55"});
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
    ASSERT_TRUE(pc_->Send("send setFeedbackLed 0 -1 400 -1"));
    EXPECT_TRUE(Await(*daemon_, "probe command=48 ", kWaitMs));
    ASSERT_EQ(3u, SendsOnceSeen(*daemon_, "55", 3, [this] { Drain(); }).size());
    daemon_->Send("probe press 1");
    PeerProgram::Line pressed;
    ASSERT_TRUE(Await(*pc_, "buttonEvent id=", pressed, kWaitMs));
    EXPECT_NE(pressed.text.find("button=1 event=0"), std::string::npos) << pressed.text;
    daemon_->Send("probe release 1");
    ASSERT_TRUE(Await(*pc_, "buttonEvent id=", kWaitMs));
    ExpectThreeThenAWait(SendsOnceSeen(*daemon_, "55", 3, [this] { Drain(); }));
    for (const PeerProgram::Line& line : pc_->LinesStartingWith("error"))
        EXPECT_EQ(std::string::npos, line.text.find("40313")) << line.text;
}

// A PC that repeats its command to a probe that never takes it (the acquisition LED's lighting)
// holds the loop no longer than one that sends it once: the command goes out three times, and
// then waits half a minute at least, however often the PC asks again; the PC hears once for each
// of its commands that it is not carried out (40311), and a press reaches it meanwhile. Each
// command goes once the PC heard of the one before; judged by the daemon's own stamps.
TEST_F(SondrixProbeEvents, APcThatRepeatsItsCommandToAProbeThatNeverTakesItHoldsTheLoopNoLonger)
{
    StartPeers({"probe mute 48"});
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
    const int kCommands = 12;
    for (int k = 0; k < kCommands; ++k) {
        ASSERT_TRUE(pc_->Send("send setFeedbackLed 0 -1 400 -1"));
        PeerProgram::Line told;
        ASSERT_TRUE(Await(*pc_, "error ", told, kWaitMs)) << "command " << k + 1;
        const std::size_t from = told.text.find("codes=") + 6;
        const std::string codes = ":" + told.text.substr(from, told.text.find(' ', from) - from) + ":";
        EXPECT_NE(std::string::npos, codes.find(":40311:")) << told.text;
        if (k == kCommands / 2)
            daemon_->Send("probe press 1");
    }
    // The press reached the PC among the notices.
    const auto pressed = [this] {
        const std::vector<PeerProgram::Line> events = pc_->LinesStartingWith("buttonEvent id=");
        return std::any_of(events.begin(), events.end(),
                           [](const PeerProgram::Line& line) { return line.text.find("button=1 event=0") != std::string::npos; });
    };
    for (int wait = 0; wait < kWaitMs / 20 && !pressed(); ++wait)
        Pause(20);
    EXPECT_TRUE(pressed());
    ExpectThreeThenAWait(SendsOnceSeen(*daemon_, "48", 3, [this] { Drain(); }));
    // One notice for each command, none more.
    ASSERT_TRUE(pc_->Send("send getLifetick"));
    ASSERT_TRUE(Await(*pc_, "lifetick id=", kWaitMs));
    EXPECT_EQ(static_cast<std::size_t>(kCommands), pc_->LinesStartingWith("error ").size());
}

TEST_F(SondrixProbeEvents, UnpluggingTheProbeReachesThePcAndPluggingItBackReconnects)
{
    // The probe is given up after 20 unanswered commands: the test build waits 300 ms for each
    // answer instead of 2500.
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*pc_, "probeConnected"));
    daemon_->Send("probe unplug");
    ASSERT_TRUE(Await(*pc_, "probeDisconnected", kWaitMs));
    daemon_->Send("probe plug");
    EXPECT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
    // The link stayed connected: one connection request only.
    EXPECT_EQ(pc_->LinesStartingWith("requestConnection").size(), 1u);
}

// The PC's commands reach the probe, or end the process.
class SondrixPcCommands : public SondrixProcess {};

TEST_F(SondrixPcCommands, ASetBeeperFromThePcReachesTheProbeAsItsCommands)
{
    StartConnected();
    // For 600 ms, steps of 100 ms at frequency values 200 and 150 in turn: the frequency, the
    // beeper on, the next frequencies, the beeper off at the end.
    pc_->Send("send setBeeper 600 200 100 150 100");
    EXPECT_TRUE(Await(*daemon_, "probe command=42 data=", kWaitMs));
    EXPECT_TRUE(Await(*daemon_, "probe command=40 ", kWaitMs));
    EXPECT_TRUE(Await(*daemon_, "probe command=42 data=", kWaitMs));
    EXPECT_TRUE(Await(*daemon_, "probe command=41 ", kWaitMs));
}

TEST_F(SondrixPcCommands, DumpLogWritesTheDumpWhereThePcSaysAndExitsZero)
{
    StartConnected();
    const std::string target = work_.MakeDir("dumps") + "/";
    pc_->Send("send dumpLog " + target);
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 0);
    EXPECT_NE(ReadFile(target + "Sondrix.log").find("<KArchiveXML"), std::string::npos);
}

// The signals that end the process.
class SondrixSignals : public SondrixProcess {
protected:
    // A stop whose event log cannot be dumped is no clean stop: Sondrix in each working
    // directory (which holds its settings file), side by side, ended by the signal, must say so
    // in one line, the reason given, end with 1 and leave the directory as it found it, nothing
    // of the dump in it, whole or in part.
    void ExpectStopsThatLoseTheDump(const std::vector<std::pair<std::string, int>>& runs, const std::string& reason)
    {
        struct Run {
            std::vector<std::string> before;
            TempDir errors;
            std::unique_ptr<PeerProgram> sondrix;
        };
        std::vector<std::unique_ptr<Run>> started;
        for (const auto& run : runs) {
            started.push_back(std::make_unique<Run>());
            started.back()->before = Entries(run.first);
            std::sort(started.back()->before.begin(), started.back()->before.end());
            started.back()->sondrix = LaunchSondrix(run.first, started.back()->errors / "stderr");
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            AwaitHandlers(*started[i]->sondrix);
            started[i]->sondrix->Signal(runs[i].second);
        }
        for (std::size_t i = 0; i < runs.size(); ++i) {
            const int signal = runs[i].second;
            const std::string name = signal == SIGINT ? "SIGINT (terminal interrupt signal)" : "SIGTERM (termination signal)";
            Run& run = *started[i];
            SCOPED_TRACE(name + " in " + runs[i].first);
            EXPECT_TRUE(Await(*run.sondrix, " -- " + name.substr(0, name.find(' ')) + " received -- ", kWaitMs));
            EXPECT_EQ(AwaitExit(*run.sondrix, kWaitMs), 1);
            EXPECT_EQ(EndLine(run.errors / "stderr"),
                      "Sondrix: ends with 1: signal " + std::to_string(signal) + ", " + name
                          + ", the event log not dumped into SondrixNMB.log: 1134 KArchiveXML::Close() Error Could not "
                            "save the archive to file (KARCHIVEXML_CLOSE_SAVE_FAILED) (filepath: SondrixNMB.log) "
                            "(reason: "
                          + reason + ")");
            std::vector<std::string> after = Entries(runs[i].first);
            std::sort(after.begin(), after.end());
            EXPECT_EQ(after, run.before);
        }
    }
};

// A plain kill (SIGTERM, which supervisors and container runtimes send too) and a hang-up
// (SIGHUP: the terminal Sondrix was started from closed, an ssh session dropped) end the process
// as SIGINT does: the line that names it, the dump, status 0, and nothing on standard error.
TEST_F(SondrixSignals, SigintSigtermAndSighupWriteTheLogDumpAndExitZero)
{
    StartConfigAndPc();
    for (const auto& signal :
         {std::make_pair(SIGINT, "SIGINT"), std::make_pair(SIGTERM, "SIGTERM"), std::make_pair(SIGHUP, "SIGHUP")}) {
        SCOPED_TRACE(signal.second);
        std::remove((work_ / "SondrixNMB.log").c_str());
        StartDaemon();
        StartSondrix();
        ASSERT_TRUE(Await(*pc_, "probeConnected"));
        sondrix_->Signal(signal.first);
        EXPECT_TRUE(Await(*sondrix_, std::string(" -- ") + signal.second + " received -- ", kWaitMs));
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 0);
        const std::string dump = ReadFile(work_ / "SondrixNMB.log");
        EXPECT_NE(dump.find("<KArchiveXML"), std::string::npos);
        EXPECT_NE(dump.find("Sondrix"), std::string::npos);
        EXPECT_TRUE(StandardError().empty()) << ::testing::PrintToString(StandardError());
    }
    // An end without its line is a failure of the check, not of the suite.
    EXPECT_NONFATAL_FAILURE((void)ExpectEndLine("Sondrix: ends with 1: a step failed ").find(" s after "),
                            "standard error should hold one end line");
}

TEST_F(SondrixSignals, SigintOnTheSecondVrxPortDumpsUnderItsName)
{
    // No daemon: the process looks for the timing board until the signal.
    work_.Write(kSettingsVrx, kSettings);
    StartSondrix({"2"});
    AwaitHandlers();
    sondrix_->Signal(SIGINT);
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 0);
    EXPECT_TRUE(Exists(work_ / "SondrixVRX2.log"));
}

// The files the process writes at fixed names in its working directory take the place of what
// stands there: a symbolic link is replaced itself, and the file it names stays as it was.
TEST_F(SondrixSignals, TheDumpAndTheExportReplaceALinkAtTheirNameAndNeverWriteThroughIt)
{
    struct Case {
        const char* name;
        std::function<void()> run;
        std::string written;  // what the file holds, at its start
    };
    const Case cases[] = {
        {"SondrixNMB.log",
         [this] {
             StartSondrix({"0"});
             AwaitHandlers();
             sondrix_->Signal(SIGINT);
         },
         "<KArchiveXML"},
        {"SondrixErrorCodes.lmx", [this] { StartSondrix({"-d"}); }, ""},
    };
    TempDir elsewhere;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string victim = elsewhere.Write(std::string(c.name) + ".target", "keep me");
        const std::string name = work_ / c.name;
        ASSERT_EQ(symlink(victim.c_str(), name.c_str()), 0);
        c.run();
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 0);
        const std::string kept = ReadFile(victim);
        EXPECT_TRUE(kept == "keep me") << kept.size() << " bytes: " << kept.substr(0, 40);
        struct stat status {};
        ASSERT_EQ(lstat(name.c_str(), &status), 0);
        EXPECT_TRUE(S_ISREG(status.st_mode));
        const std::string written = ReadFile(name);
        EXPECT_GT(written.size(), 1000u);
        EXPECT_EQ(written.compare(0, c.written.size(), c.written), 0) << written.substr(0, 40);
    }
    EXPECT_EQ(Entries(elsewhere.Path()).size(), 2u);
}

// A directory at the dump's name: SIGINT (Ctrl-C) and SIGTERM (a plain kill, systemctl stop)
// each end the process with the line that says why the event log was not dumped, and 1. The
// directory stays as it was, empty.
TEST_F(SondrixSignals, AStopWhoseDumpMeetsADirectoryAtItsNameSaysWhyAndEndsWithOne)
{
    TempDir interrupted;
    TempDir terminated;
    for (const TempDir* work : {&interrupted, &terminated}) {
        work->Write(kSettingsNmb, kSettings);
        work->MakeDir("SondrixNMB.log");
    }
    ExpectStopsThatLoseTheDump({{interrupted.Path(), SIGINT}, {terminated.Path(), SIGTERM}}, "Is a directory");
    EXPECT_TRUE(Entries(interrupted / "SondrixNMB.log").empty());
    EXPECT_TRUE(Entries(terminated / "SondrixNMB.log").empty());
}

// A working directory on a full file system (a tmpfs of 1 MiB; the dump of a whole event log is
// about 6.5 MB) loses the dump with the same line and 1, and keeps no part of it. The tmpfs is
// mounted in a private mount namespace of the test's own, which needs root, as the test network
// does.
TEST_F(SondrixSignals, AStopOnAFullFileSystemSaysWhyEndsWithOneAndLeavesNoPartOfTheDump)
{
    if (::unshare(CLONE_NEWNS) != 0 || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0)
        GTEST_SKIP() << "a private mount namespace needs root: " << std::strerror(errno);
    // A tmpfs on a directory of the test's, unmounted before the directory goes.
    struct SmallFileSystem {
        TempDir directory;
        bool mounted = ::mount("tmpfs", directory.Path().c_str(), "tmpfs", 0, "size=1m") == 0;
        ~SmallFileSystem()
        {
            if (mounted) {
                EXPECT_EQ(::umount(directory.Path().c_str()), 0) << std::strerror(errno);
            }
        }
    };
    SmallFileSystem interrupted;
    SmallFileSystem terminated;
    for (const SmallFileSystem* work : {&interrupted, &terminated}) {
        ASSERT_TRUE(work->mounted) << std::strerror(errno);
        work->directory.Write(kSettingsNmb, kSettings);
    }
    ExpectStopsThatLoseTheDump({{interrupted.directory.Path(), SIGINT}, {terminated.directory.Path(), SIGTERM}},
                               "No space left on device");
}

// Every other signal that would end the process by default leaves the dump too. SIGQUIT (what
// Ctrl-\ sends on a terminal) ends it as SIGTERM does, with 0; the others with 128 + the signal
// number and the one line on standard error that names the signal and where the dump went. A
// SIGPIPE before each is ignored.
TEST_F(SondrixSignals, EveryOtherSignalThatWouldEndItLeavesTheDumpAndSaysWhich)
{
    const struct {
        int signal;
        std::string name;
        std::string meaning;  // empty: an end with 0, and nothing on standard error
    } cases[] = {
        {SIGQUIT, "SIGQUIT", ""},
        {SIGUSR1, "SIGUSR1", "user-defined signal 1"},
        {SIGUSR2, "SIGUSR2", "user-defined signal 2"},
        {SIGALRM, "SIGALRM", "alarm clock"},
        {SIGXCPU, "SIGXCPU", "CPU time limit exceeded"},
        {SIGXFSZ, "SIGXFSZ", "file size limit exceeded"},
        {SIGVTALRM, "SIGVTALRM", "virtual timer expired"},
        {SIGPROF, "SIGPROF", "profiling timer expired"},
        {SIGSTKFLT, "SIGSTKFLT", "stack fault on coprocessor"},
        {SIGPWR, "SIGPWR", "power failure"},
        {SIGRTMAX, "SIGRTMAX", "real-time signal"},
    };
    // A process for each, side by side, each in a directory of its own: each writes the dump of
    // its whole event log, which takes a while. No daemon: each looks for the timing board until
    // its signal.
    struct Run {
        TempDir work;
        TempDir errors;
        std::unique_ptr<PeerProgram> sondrix;
    };
    std::vector<std::unique_ptr<Run>> runs;
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        runs.push_back(std::make_unique<Run>());
        runs[i]->work.Write(kSettingsNmb, kSettings);
        runs[i]->sondrix = LaunchSondrix(runs[i]->work.Path(), runs[i]->errors / "stderr");
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        SCOPED_TRACE(cases[i].name);
        AwaitHandlers(*runs[i]->sondrix);
        runs[i]->sondrix->Signal(SIGPIPE);
        runs[i]->sondrix->Signal(cases[i].signal);
    }
    for (std::size_t i = 0; i < std::size(cases); ++i) {
        const auto& c = cases[i];
        Run& run = *runs[i];
        SCOPED_TRACE(c.name);
        EXPECT_TRUE(Await(*run.sondrix, " -- " + c.name + " received -- ", kWaitMs));
        const int status = c.meaning.empty() ? 0 : 128 + c.signal;
        EXPECT_EQ(AwaitExit(*run.sondrix, kWaitMs), status);
        EXPECT_EQ(ReadFile(run.work / "SondrixNMB.log").rfind("<KArchiveXML", 0), 0u);
        if (c.meaning.empty()) {
            EXPECT_TRUE(StandardError(run.errors / "stderr").empty());
        } else {
            EXPECT_EQ(EndLine(run.errors / "stderr"), "Sondrix: ends with " + std::to_string(status) + ": signal "
                                                          + std::to_string(c.signal) + ", " + c.name + " (" + c.meaning
                                                          + "), the event log dumped into SondrixNMB.log");
        }
    }
}

// Each says on standard error which signal ended the process. SIGABRT is also what abort()
// raises (a failed assertion, the C library finding its heap broken), SIGFPE what an integer
// division by zero raises.
TEST_F(SondrixSignals, FaultSignalsEndTheProcessWithANonZeroStatus)
{
    const std::pair<int, const char*> signals[] = {{SIGSEGV, "SIGSEGV"}, {SIGBUS, "SIGBUS"}, {SIGILL, "SIGILL"},
                                                   {SIGSYS, "SIGSYS"},   {SIGTRAP, "SIGTRAP"}, {SIGABRT, "SIGABRT"},
                                                   {SIGFPE, "SIGFPE"}};
    for (const auto& signal : signals) {
        SCOPED_TRACE(signal.second);
        StartSondrix();
        AwaitHandlers();
        sondrix_->Signal(signal.first);
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 128 + signal.first);
        ExpectEndLine("Sondrix: ends with " + std::to_string(128 + signal.first) + ": signal "
                      + std::to_string(signal.first) + ", " + signal.second + " (");
    }
}

// An exception that nobody catches ends the process through std::terminate as SIGABRT does: one
// line, which names the exception, and 134, not the C++ runtime's lines and a death by the signal.
TEST_F(SondrixSignals, AnExceptionNobodyCatchesEndsItAsSigabrtDoes)
{
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    AwaitHandlers();
    sondrix_->Send("escape");
    ASSERT_TRUE(Await(*sondrix_, "escaping"));
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 128 + SIGABRT);
    EXPECT_EQ(EndLine(), "Sondrix: ends with 134: signal 6, SIGABRT (process abort signal): an exception was not caught "
                         "(\"nobody catches this\")");
}

// Faults that end the daemon's connection for good: a daemon that went, and answers after
// which the stream is out of step. Each with what the error the PC gets says happened. A null
// line kills the daemon and starts another; any other is given to the running daemon.
struct StreamFault {
    const char* name;
    const char* line;
    const char* named;
};

const StreamFault kStreamFaults[] = {
    {"the daemon killed and started again", nullptr, "the daemon closed the connection"},
    {"a poll answered with a header announcing 241 bytes", "once poll oversize", "announced more than the largest body"},
    {"a poll answered with a header cut after 10 bytes", "once poll cut", "stopped partway"},
    {"a poll answered with a length field one short of the body", "once poll short", "stopped partway"},
    {"a return message longer than allowed", "once return oversize", "announced more than the largest body"},
};

// The PC hears of the failure with the pass of the probe side that meets it.
const std::size_t kMostErrorsPerFault = 2;

class SondrixDaemonFaults : public SondrixProcess {
protected:
    void Inject(const StreamFault& fault)
    {
        if (fault.line == nullptr) {
            daemon_->Kill();
            StartDaemon();
            return;
        }
        ASSERT_TRUE(daemon_->Send(fault.line));
        ASSERT_TRUE(Await(*daemon_, std::string("applied ") + fault.line));
    }

    std::size_t Errors() { return pc_->LinesStartingWith("error id=", 200).size(); }
};

// A failed step rebuilds the objects when the last build is older than the rebuild age, and ends
// the process with 1 when it is younger.
class SondrixRebuild : public SondrixDaemonFaults {};

TEST_F(SondrixRebuild, AFailureSoonAfterABuildExitsOneAndALaterOneRebuilds)
{
    // The rebuild age is the real one: the test program's main loop is moved past it.
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*sondrix_, "graph built", kWaitMs));
    sondrix_->Send("fail");
    EXPECT_TRUE(Await(*sondrix_, "step failed", kWaitMs));
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
    const std::string line = ExpectEndLine("Sondrix: ends with 1: a step failed ");
    EXPECT_NE(std::string::npos, line.find(" s after the objects were built (a failure within 600 s of their build ends "
                                           "Sondrix, a later one builds them anew)"))
        << line;

    for (const char* fault : {"fail", "throw"}) {
        SCOPED_TRACE(fault);
        StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
        ASSERT_TRUE(Await(*sondrix_, "graph built", kWaitMs));
        ASSERT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
        sondrix_->Send("age 600001");
        ASSERT_TRUE(Await(*sondrix_, "aged", kWaitMs));
        sondrix_->Send(fault);
        ASSERT_TRUE(Await(*sondrix_, "graph built", kWaitMs));
        // The new graph connects anew.
        EXPECT_TRUE(Await(*pc_, "probeConnected", kWaitMs));
        sondrix_->Send(fault);
        EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
        EXPECT_EQ(sondrix_->LinesStartingWith("graph built").size(), 2u);
        ExpectEndLine(std::string("Sondrix: ends with 1: a step ")
                      + (fault == std::string("throw") ? "threw \"breakpoint triggered\" " : "failed "));
    }
}

// Sondrix runs for months: a failure 25, 30 and 50 days after the last build (the test program's
// main loop is moved so far on each time) builds anew, as one 11 minutes after it does, and one
// right after a build still ends the process with 1.
TEST_F(SondrixRebuild, AFailureMonthsAfterTheLastBuildRebuilds)
{
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*sondrix_, "graph built", kWaitMs));
    std::size_t builds = 1;
    for (const int64_t days : {25, 30, 50}) {
        SCOPED_TRACE(std::to_string(days) + " days");
        const std::string age = std::to_string(days * kDayMs);
        sondrix_->Send("age " + age);
        ASSERT_TRUE(Await(*sondrix_, "aged " + age, kWaitMs));
        sondrix_->Send("fail");
        ASSERT_TRUE(Await(*sondrix_, "step failed", kWaitMs));
        ASSERT_TRUE(Await(*sondrix_, "graph built", kWaitMs));
        ++builds;
        EXPECT_EQ(-1, sondrix_->WaitForExit(0));
    }
    sondrix_->Send("fail");
    EXPECT_EQ(AwaitExit(*sondrix_, kWaitMs), 1);
    EXPECT_EQ(sondrix_->LinesStartingWith("graph built").size(), builds);
}

// A build older than the rebuild age (the test program's main loop is moved past it) is
// rebuilt: the new objects connect to the daemon again, and the PC hears of the probe anew. So
// is each build after it, one fault after another in one process.
TEST_F(SondrixRebuild, AnOldBuildIsRebuiltAndConnectsAgain)
{
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*pc_, "probeConnected"));
    ASSERT_TRUE(Await(*daemon_, "client connected"));
    std::size_t builds = 1;
    for (const StreamFault& fault : kStreamFaults) {
        SCOPED_TRACE(fault.name);
        sondrix_->Send("age 600001");
        ASSERT_TRUE(Await(*sondrix_, "aged"));
        const std::size_t errors = Errors();

        Inject(fault);
        ASSERT_TRUE(Await(*sondrix_, "graph built"));
        ++builds;
        EXPECT_TRUE(Await(*daemon_, "client connected"));
        EXPECT_TRUE(Await(*pc_, "probeConnected"));
        EXPECT_EQ(-1, sondrix_->WaitForExit(0));
        EXPECT_EQ(builds, sondrix_->LinesStartingWith("graph built").size());
        EXPECT_LE(Errors() - errors, kMostErrorsPerFault);
    }
}

// A build younger than the rebuild age ends the process with 1, for its supervisor to start
// it again, and the PC's error says what became of the daemon's connection.
TEST_F(SondrixRebuild, AYoungBuildEndsTheProcessWithOne)
{
    StartConfigAndPc();
    for (const StreamFault& fault : kStreamFaults) {
        SCOPED_TRACE(fault.name);
        StartDaemon();
        StartSondrix();
        ASSERT_TRUE(Await(*pc_, "probeConnected"));
        const std::size_t errors = Errors();

        Inject(fault);
        EXPECT_EQ(1, AwaitExit(*sondrix_));
        // Standard error names what became of the daemon's connection, as the PC's error does.
        const std::string line = ExpectEndLine("Sondrix: ends with 1: a step failed ");
        EXPECT_NE(std::string::npos, line.find(fault.named)) << line;
        // What Sondrix sent the PC comes before the end of its connection, however late the PC
        // reads it.
        ASSERT_TRUE(Await(*pc_, "closed"));
        const std::vector<PeerProgram::Line> told = pc_->LinesStartingWith("error id=");
        EXPECT_LE(told.size() - errors, kMostErrorsPerFault);
        ASSERT_GT(told.size(), errors);
        EXPECT_NE(std::string::npos, told.back().text.find(fault.named)) << told.back().text;
        EXPECT_EQ(std::string::npos, told.back().text.find("socket already closed")) << told.back().text;
    }
}

// Hiccups of the daemon that cost the calls they touch and not the session: a stall, after
// which the daemon answers everything it owes, and a return message lost for good, after which
// the probe process connects to the daemon anew by itself. The process goes on without
// building its objects anew, the PC hears of nothing but a press made during the hiccup, and
// the probe stays connected.
TEST_F(SondrixDaemonFaults, AStallAndALostReturnMessageAreRiddenOut)
{
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*pc_, "probeConnected"));
    struct Hiccup {
        const char* line;
        std::size_t connections;
    };
    const Hiccup hiccups[] = {
        {"stall 1500 after 3", 1},
        {"once return lost", 2},
    };
    for (const Hiccup& hiccup : hiccups) {
        SCOPED_TRACE(hiccup.line);
        for (const std::string& line : {std::string(hiccup.line), std::string("probe press 1")}) {
            ASSERT_TRUE(daemon_->Send(line));
            ASSERT_TRUE(Await(*daemon_, "applied " + line));
        }
        PeerProgram::Line event;
        ASSERT_TRUE(Await(*pc_, "buttonEvent id=", event));
        EXPECT_NE(event.text.find("button=1 event=0"), std::string::npos) << event.text;
        daemon_->Send("probe release 1");
        ASSERT_TRUE(Await(*pc_, "buttonEvent id=", event));
        EXPECT_EQ(hiccup.connections, daemon_->LinesStartingWith("client connected", 200).size());
    }
    EXPECT_EQ(-1, sondrix_->WaitForExit(0));
    EXPECT_EQ(1u, sondrix_->LinesStartingWith("graph built").size());
    EXPECT_EQ(0u, Errors());
    EXPECT_EQ(0u, pc_->LinesStartingWith("probeDisconnected", 0).size());
}

// A Brevis plugged into the NMB port: every attempt to take the probe fails its pass of the
// probe side, and the PC hears of it once a second at most. (The test program gives up the
// unplugged probe within seconds.) Measured on the monotonic clock, which the PC stamps its lines
// with: each error was sent after the test plugged the probe in and before the PC stamped it, so
// errors of one root error, more than a second apart as sent, span at least as many seconds from
// the plug to the last one's stamp, however late any of them was sent or read.
TEST_F(SondrixDaemonFaults, APersistingFailureReachesThePcAtMostOnceASecond)
{
    // The bound docs/probe.md gives: the test's own, so that a changed interval fails it.
    const int64_t kReportIntervalMs = 1000;
    const std::size_t kErrors = 4;
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(Await(*pc_, "probeConnected"));
    daemon_->Send("probe unplug");
    ASSERT_TRUE(Await(*pc_, "probeDisconnected"));
    daemon_->Send("probe serial 1234");
    const int64_t plugged =
        std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch()).count();
    daemon_->Send("probe plug");
    // The failure persists: it is reported again and again.
    for (std::size_t k = 0; k < kErrors; ++k)
        ASSERT_TRUE(Await(*pc_, "error id=")) << k << " errors";
    // Each root error (the first code) on its own.
    std::map<std::string, std::vector<int64_t>> byRoot;
    for (const PeerProgram::Line& line : pc_->LinesStartingWith("error id=")) {
        const std::size_t codes = line.text.find("codes=") + 6;
        byRoot[line.text.substr(codes, line.text.find(':', codes) - codes)].push_back(line.time);
    }
    for (const auto& root : byRoot) {
        SCOPED_TRACE("root error " + root.first);
        const int64_t told = static_cast<int64_t>(root.second.size());
        ASSERT_GE(root.second.front(), plugged);
        EXPECT_GE(root.second.back() - plugged, (told - 1) * kReportIntervalMs)
            << told << " errors within " << root.second.back() - plugged << " ms of the plug";
    }
    EXPECT_EQ(-1, sondrix_->WaitForExit(0));
    EXPECT_EQ(1u, sondrix_->LinesStartingWith("graph built").size());
}


// What Sondrix writes while a failure persists is bounded: the first time, then once a minute with
// the count since. The test program's clock of those bounds is moved a minute on at a time; the
// counts themselves, which follow the machine's pace here, are checked on a clock the tests of
// the meta communicator and of the bound drive.
class SondrixReports : public SondrixProcess {
protected:
    void AMinuteLater()
    {
        ASSERT_TRUE(sondrix_->Send("report-age 60000"));
        ASSERT_TRUE(Await(*sondrix_, "report-aged 60000"));
    }

    // The count in a line that ends "(N WHAT since the last report)"; 0 without one.
    static long CountSince(const std::string& line)
    {
        const std::size_t open = line.rfind(" (");
        const std::size_t since = line.rfind(" since the last report)");
        return open == std::string::npos || since == std::string::npos || since < open
                   ? 0
                   : std::atol(line.c_str() + open + 2);
    }

    // The test network's interface under another name: the multicast route goes with it.
    static void RenameInterface(const std::string& from, const std::string& to)
    {
        const std::string command = "ip link set " + from + " down && ip link set " + from + " name " + to
                                    + " && ip link set " + to + " up && ip route replace 224.0.0.0/4 dev " + to;
        ASSERT_EQ(0, std::system(command.c_str())) << command;
    }

    void TearDown() override
    {
        SondrixProcess::TearDown();
        if (std::system("ip link show enp1s0 >/dev/null 2>&1") == 0)
            RenameInterface("enp1s0", "eth0");
    }
};

// No daemon for two minutes: one line at the first try, then one a minute with the tries since.
TEST_F(SondrixReports, ADaemonThatIsNotThereIsReportedOnceAMinute)
{
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    const std::string failed = "T850Probe - connecting to timingboard... failed! ";
    PeerProgram::Line line;
    ASSERT_TRUE(Await(*sondrix_, failed, line));
    EXPECT_NE(std::string::npos, line.text.find("serif_connect failed [No such file or directory]")) << line.text;
    EXPECT_EQ(0, CountSince(line.text)) << line.text;
    // Tried every second: not written again within the minute.
    Pause(3500);
    EXPECT_EQ(1u, sondrix_->LinesStartingWith("T850Probe").size());
    for (int minute = 1; minute <= 2; ++minute) {
        SCOPED_TRACE(minute);
        AMinuteLater();
        ASSERT_TRUE(Await(*sondrix_, failed, line));
        EXPECT_GE(CountSince(line.text), 1) << line.text;
        EXPECT_EQ(minute + 1u, sondrix_->LinesStartingWith("T850Probe").size());
    }
    // The daemon comes: the connection is written at once, and nothing ended the process.
    StartDaemon();
    EXPECT_TRUE(Await(*sondrix_, "T850Probe - connecting to timingboard... OK"));
    EXPECT_EQ(-1, sondrix_->WaitForExit(0));
    EXPECT_TRUE(StandardError().empty()) << ::testing::PrintToString(StandardError());
}

// A Brevis on the NMB port is tried at every step: one line names it, then one a minute with the
// identifications since. The PC is not looked for without a probe, and hears nothing.
TEST_F(SondrixReports, AProbeThePortDoesNotTakeIsNamedOnceAMinute)
{
    StartPeers({"probe serial 1500"});
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    const std::string refused = "Probe refused: a Brevis (serial number 1500, tip 3) on port 0 (NMB), which takes a "
                                "Nimbar or a BrevisQR; a Brevis goes on port 1 (VRX1)";
    PeerProgram::Line line;
    ASSERT_TRUE(Await(*sondrix_, "Probe refused: ", line));
    EXPECT_EQ(refused, line.text);
    Pause(3000);
    EXPECT_EQ(1u, sondrix_->LinesStartingWith("Probe refused: ").size());
    AMinuteLater();
    ASSERT_TRUE(Await(*sondrix_, "Probe refused: ", line));
    EXPECT_EQ(0u, line.text.rfind(refused + " (", 0)) << line.text;
    EXPECT_GE(CountSince(line.text), 1) << line.text;
    EXPECT_TRUE(sondrix_->LinesStartingWith("Error occurred").empty());
    EXPECT_TRUE(config_->LinesStartingWith("driverAlive").empty());
    EXPECT_EQ(-1, sondrix_->WaitForExit(0));
}

// No interface named eth... (today's systems name theirs enp1s0 and the like): a line says so at
// the start, and once a minute while the search finds none; the search itself writes nothing and
// sends nothing. Named eth0 again, the PC is reached.
TEST_F(SondrixReports, NoEthInterfaceIsSaidAtTheStartAndOnceAMinute)
{
    RenameInterface("eth0", "enp1s0");
    StartPeers();
    StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
    ASSERT_TRUE(sondrix_->Send("retry 200"));
    const std::string none = "No network interface whose name begins with \"eth\" has an IPv4 address: Sondrix looks "
                             "for the application PC on those interfaces alone";
    PeerProgram::Line line;
    ASSERT_TRUE(Await(*sondrix_, "No network interface", line));
    EXPECT_EQ(0u, line.text.rfind(none, 0)) << line.text;
    // The probe is there, and the search goes on every 200 ms.
    ASSERT_TRUE(Await(*daemon_, "probe command=50 "));
    Pause(3000);
    EXPECT_EQ(1u, sondrix_->LinesStartingWith("No network interface").size());
    AMinuteLater();
    ASSERT_TRUE(Await(*sondrix_, "No network interface", line));
    EXPECT_GE(CountSince(line.text), 1) << line.text;
    EXPECT_TRUE(sondrix_->LinesStartingWith("Error occurred").empty());
    EXPECT_TRUE(config_->LinesStartingWith("driverAlive").empty());

    RenameInterface("enp1s0", "eth0");
    EXPECT_TRUE(Await(*pc_, "probeConnected"));
    EXPECT_EQ(2u, sondrix_->LinesStartingWith("No network interface").size());
}

// The PC on another subnet than eth0's: on a host of its own on eth0's wire, which Sondrix
// reaches only through the host route that it adds to the PC on each connection. Each time
// the route is added again, the PC's traffic has left a neighbour entry for it: the
// configuration service's answer, from a host that asks for Sondrix's address first, before
// the first connection; the session itself before every later one.
class SondrixOtherSubnet : public SondrixProcess {
protected:
    // With the configuration service and the PC on the host: the first connection, then a drop
    // by the PC and a new connection, three times; then one host route to the PC, through eth0.
    void ConnectAndReconnect(OtherHost& host, const std::string& address, bool pcHostAsksForSondrix)
    {
        ASSERT_TRUE(host.IsReady());
        if (!pcHostAsksForSondrix) {
            ASSERT_TRUE(host.KnowEth0());
        }
        pcHost_ = host.Launcher();
        StartPeers();
        StartSondrix({"0"}, K_SONDRIX_FOR_TESTS);
        ASSERT_TRUE(sondrix_->Send("retry 200"));
        for (int connection = 0; connection < 4; ++connection) {
            SCOPED_TRACE(connection);
            PeerProgram::Line line;
            ASSERT_TRUE(Await(*pc_, "connected from ", line));
            EXPECT_EQ(line.text.rfind("connected from 192.0.2.1:", 0), 0u) << line.text;
            ASSERT_TRUE(Await(*pc_, "probeConnected"));
            if (connection < 3) {
                ASSERT_TRUE(pc_->Send("close"));
                ASSERT_TRUE(Await(*pc_, "closed"));
            }
        }
        const std::vector<KRouteEntry> found = KernelRoutesTo(address);
        ASSERT_EQ(found.size(), 1u);
        EXPECT_EQ(found[0].GetIface(), "eth0");
        EXPECT_EQ(found[0].GetMaskText(), "255.255.255.255");
    }

    // The programs go before their host does.
    void StopAll()
    {
        sondrix_.reset();
        pc_.reset();
        config_.reset();
        daemon_.reset();
    }
};

TEST_F(SondrixOtherSubnet, ThePcIsReachedAndReachedAgainAfterEveryDrop)
{
    struct Case {
        const char* what;
        const char* address;
        bool pcHostAsksForSondrix;
    };
    const Case cases[] = {
        {"the PC's host asks for Sondrix's address", "198.51.100.5", true},
        {"the PC's host knows Sondrix's address", "198.51.100.6", false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        OtherHost host(std::string(c.address) + "/24");
        ConnectAndReconnect(host, c.address, c.pcHostAsksForSondrix);
        StopAll();
    }
}

}
