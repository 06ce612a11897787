// The link to the application PC in the test network, against the fake configuration service
// and the fake application PC as programs of their own: the search and the connection sequence
// in order, the retries, the protocol fallback, lifetick supervision, a PC that closes, forged
// datagrams, the share of a step that what comes in may take, the reports and commands both
// ways, the PC's dump order and the host route.

#include "error/KErrorHandler.h"
#include "framework/net/net_test_support.h"
#include "framework/util/temp_dir.h"
#include "movable_system_clock.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "net/KRouteTable.h"
#include "net/KRouterHelper.h"
#include "peers/config_service_peer.h"
#include "peers/frame_peer.h"
#include "peers/fake_peer_programs.h"
#include "peers/peer_program.h"
#include "probe/core/KConnectionToCorvelState.h"
#include "probe/core/KConnectionToCorvelStateConnected.h"
#include "probe/core/KConnectionToCorvelStateConnecting.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSystemInfoProbe.h"
#include "probe/device/KProbeMetaCommunicator.h"
#include "probe/device/manual_clock.h"
#include "recording_probe_side.h"
#include "socket/KSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <deque>
#include <functional>
#include <memory>
#include <string>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <thread>
#include <unistd.h>
#include <utility>
#include <vector>

using framepeer::ConfigServiceEvent;
using framepeer::PeerProgram;
using Link = KSondrixConnectionToCorvel;
using Line = PeerProgram::Line;
using Calls = std::vector<std::string>;

namespace {

const int kRetryInterval = 400;
// A retry interval no test waits out: the link asks no more.
const int kNeverAgain = 3600000;
const int kConnectionReplyTimeout = 15000;

// An eight-byte datagram that holds no message: its header says it is shorter than a header.
const std::string kJunk("\x04\x00\xBE\x01\x02\x00\x00\x00", 8);

// What the link did, in order, as its event log shows it.
std::vector<std::string> LinkActionsSince(uint32_t first)
{
    const KLogger* logger = KLogger::GetInstance();
    std::vector<std::string> actions;
    for (uint32_t k = first; k != logger->GetCount() + 1; ++k) {
        const KLogRecord& r = logger->GetRecords()[k % logger->GetCapacity()];
        if (r.eventType == kLogConstruction) {
            switch (r.classNumber) {
            case 445: actions.push_back("driverAlive"); break;
            case 446: actions.push_back("acknowledgement"); break;
            case 443: actions.push_back("registerWithDriver"); break;
            case 455: actions.push_back("requestConnection"); break;
            case 454: actions.push_back("replyToRequestConnection"); break;
            case 435: actions.push_back("probeConnected"); break;
            default: break;
            }
        } else if (r.eventType == kLogTimingPoint && r.classNumber == Link::kClassNumber && r.number == 7) {
            actions.push_back("command connection");
        }
    }
    return actions;
}

// The log times, in ms, of the link's connection attempts since the record. The log stamps the
// wall clock to the millisecond, the link measures its interval on its own clock: attempts more
// than the interval apart on the link's clock may stand the interval apart in the log, no less.
std::vector<int64_t> AttemptTimesSince(uint32_t first)
{
    const KLogger* logger = KLogger::GetInstance();
    std::vector<int64_t> times;
    for (uint32_t k = first; k != logger->GetCount() + 1; ++k) {
        const KLogRecord& r = logger->GetRecords()[k % logger->GetCapacity()];
        if (r.eventType == kLogTimingPoint && r.classNumber == 428 && r.number == 0)
            times.push_back(static_cast<int64_t>(r.seconds) * 1000 + r.microseconds / 1000);
    }
    return times;
}

uint32_t NextRecord()
{
    return KLogger::GetInstance()->GetCount() + 1;
}

// Whether the link gave a PC's connection up since the record. The step that gives it up also
// looks for the PC, and may be connected again when it ends.
bool ConnectionGivenUpSince(uint32_t first)
{
    const KLogger* logger = KLogger::GetInstance();
    for (uint32_t k = first; k != logger->GetCount() + 1; ++k) {
        const KLogRecord& r = logger->GetRecords()[k % logger->GetCapacity()];
        if (r.eventType == kLogTimingPoint && r.classNumber == KConnectionToCorvelStateConnected::kClassNumber
            && r.number == 1)
            return true;
    }
    return false;
}

// How many failures with the code were dismissed since the record.
int DismissedSince(uint32_t first, int code)
{
    const KLogger* logger = KLogger::GetInstance();
    int count = 0;
    for (uint32_t k = first; k != logger->GetCount() + 1; ++k) {
        const KLogRecord& r = logger->GetRecords()[k % logger->GetCapacity()];
        count += r.eventType == kLogDismissedError && r.code == code;
    }
    return count;
}

// How many errors the event log records since the record: roots, cascades and dismissals.
int ErrorRecordsSince(uint32_t first)
{
    const KLogger* logger = KLogger::GetInstance();
    int count = 0;
    for (uint32_t k = first; k != logger->GetCount() + 1; ++k) {
        const int32_t type = logger->GetRecords()[k % logger->GetCapacity()].eventType;
        count += type == kLogRootError || type == kLogCascadeError || type == kLogDismissedError;
    }
    return count;
}

// Whether an error line of the PC has the root and top codes: what failed, and what gave up;
// the layers between may change.
::testing::AssertionResult HasRootAndTop(const Line& line, int root, int top)
{
    const std::size_t at = line.text.find("codes=");
    std::vector<int> codes;
    if (at != std::string::npos) {
        const std::string list = line.text.substr(at + 6, line.text.find(' ', at) - at - 6);
        for (std::size_t from = 0; from < list.size(); from = list.find(':', from) + 1) {
            codes.push_back(std::atoi(list.c_str() + from));
            if (list.find(':', from) == std::string::npos)
                break;
        }
    }
    if (!codes.empty() && codes.front() == root && codes.back() == top)
        return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "wanted root " << root << " and top " << top << ": " << line.text;
}

// A clock that stands still but for the link's waits for the configuration service's answer, and
// hands the test those moments: each wait of at least kServiceMs on the link's configuration
// connection runs the next of the test's actions (the service answers, a sender of junk sends),
// blocks until what it sent has come, and takes kServiceMs of this clock, however long that
// took. A shorter wait on that connection passes its time with nothing sent; every other wait
// blocks on the connection as the system's clock does, and no time passes. So a step connects
// in its wait on any machine when the wait is long enough for a service that answers within
// kServiceMs, and never when it is not.
class ServiceWaitClock : public ManualClock {
public:
    static constexpr int kServiceMs = 5;

    explicit ServiceWaitClock(Link& link) : link_(link) {}

    bool WaitForInput(KInputWait& input, int milliseconds) const override
    {
        KInputWait* const config = link_.GetConfigConnection();
        if (!config || &input != config)
            return input.WaitForInput(milliseconds);
        if (milliseconds < kServiceMs || actions.empty()) {
            Sleep(milliseconds);
            return input.WaitForInput(0);
        }
        const std::function<void()> action = actions.front();
        actions.pop_front();
        action();
        const bool came = input.WaitForInput(10000);
        Sleep(kServiceMs);
        return came;
    }

    mutable std::deque<std::function<void()>> actions;

private:
    Link& link_;
};

class LinkNetwork : public ::testing::Test {
protected:
    // With recorded routes the link's router helper reads the real tables but runs its
    // commands through the recording runner, which refuses them.
    explicit LinkNetwork(bool recordedRoutes = false) : link(recordedRoutes ? RecordingHelper() : nullptr)
    {
        info.SetSerialNumber("NMB-2001");
        info.SetSoftwareVersion("3.0.40");
        link.SetConnectionToProbe(&probe);
        link.SetConnectRetryInterval(kRetryInterval);
        // A fake PC slowed by a loaded machine still answers within this; the tests of a
        // request left unanswered set their own.
        link.SetConnectionReplyTimeout(kConnectionReplyTimeout);
        link.SetProcessEnd([this](int status) { endStatus.push_back(status); });
    }

    // Starts both fakes with their lines stamped, and lets the probe connect.
    void Start(std::vector<std::string> serviceArguments, std::vector<std::string> pcArguments)
    {
        serviceArguments.insert(serviceArguments.begin(), "--time");
        service = std::make_unique<PeerProgram>(framepeer::FakeConfigServiceProgram(), serviceArguments);
        ASSERT_TRUE(service->WaitForLine("listening 225.0.0.37:10000"));
        ASSERT_NO_FATAL_FAILURE(StartPc(pcArguments));
    }

    // The same with the PC alone: the test serves the configuration service itself.
    void StartPc(std::vector<std::string> pcArguments)
    {
        pcArguments.insert(pcArguments.begin(), "--time");
        pc = std::make_unique<PeerProgram>(framepeer::FakeApplicationPcProgram(), pcArguments);
        ASSERT_TRUE(pc->WaitForLine("listening 0.0.0.0:50012"));
        ASSERT_EQ(link.OnProbeConnected(&info), 0);
    }

    // Runs the link's steps, about every 20 ms, until the condition holds; false after the
    // deadline. Every step must succeed.
    bool RunUntil(const std::function<bool()>& done, int timeoutMs = 20000)
    {
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            EXPECT_EQ(link.Go(), 0) << ErrorTreeText();
            if (done())
                return true;
            if (std::chrono::steady_clock::now() > deadline)
                return false;
            std::this_thread::sleep_for(std::chrono::milliseconds(20));
        }
    }

    void RunFor(int milliseconds)
    {
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(milliseconds);
        RunUntil([&] { return std::chrono::steady_clock::now() > end; });
    }

    // Runs the link until the program shows a line with the prefix (after the last one found).
    bool RunUntilLine(PeerProgram& program, const std::string& prefix, Line& line, int timeoutMs = 20000)
    {
        return RunUntil([&] { return program.WaitForLine(prefix, line, 0); }, timeoutMs);
    }

    bool RunUntilLine(PeerProgram& program, const std::string& prefix, int timeoutMs = 20000)
    {
        Line line;
        return RunUntilLine(program, prefix, line, timeoutMs);
    }

    bool RunUntilConnected() { return RunUntilLine(*pc, "probeConnected") && link.GetStateIndex() == Link::kConnected; }

    // Starts the fakes with a service that leaves the first query unanswered, and keeps the
    // link's configuration connection of that query open for a forger: its port, and the
    // query's number.
    void StartHeldAtTheFirstQuery(uint16_t& port, uint16_t& queryNumber)
    {
        Start({"-e", "ignore 1"}, {});
        ASSERT_TRUE(RunUntil([&] { return link.GetConfigConnection() != nullptr; }));
        link.SetConnectRetryInterval(60000);
        port = framepeer::LocalPort(link.GetConfigConnection()->GetSocket()->GetDescriptor());
        Line query;
        ASSERT_TRUE(service->WaitForLine("driverAlive unanswered", query));
        queryNumber = static_cast<uint16_t>(std::stoi(query.text.substr(query.text.find("id=") + 3)));
    }

    // Sends the filler to the link's configuration port, count times or (-1) as often as its
    // receive buffer holds beside one more datagram, then the last datagram, all of the filler's
    // size, and waits until every one of them waits at the socket: the kernel charges the same
    // for each.
    void FillConfigPort(const std::string& filler, int count, const std::string& last)
    {
        ASSERT_EQ(filler.size(), last.size());
        ASSERT_NE(link.GetConfigConnection(), nullptr);
        const int socket = link.GetConfigConnection()->GetSocket()->GetDescriptor();
        const uint16_t port = framepeer::LocalPort(socket);
        uint32_t held = 0;
        uint32_t limit = 0;
        ASSERT_TRUE(framepeer::ReceiveQueue(socket, held, limit));
        ASSERT_EQ(held, 0u) << "the link's configuration port holds datagrams already";
        const int forger = framepeer::OpenUdpAt("0.0.0.0", 0);
        ASSERT_GE(forger, 0);
        // What waits there once it holds the bytes, or after 10 s.
        const auto waitFor = [&](uint32_t bytes) {
            for (int k = 0; k < 10000 && framepeer::ReceiveQueue(socket, held, limit) && held < bytes; ++k)
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            return held;
        };
        ASSERT_TRUE(framepeer::SendDatagramTo(forger, "192.0.2.1", port, filler));
        const uint32_t each = waitFor(1);
        ASSERT_GT(each, 0u);
        const int fillers = count >= 0 ? count : static_cast<int>(limit / each) - 1;
        for (int k = 1; k < fillers; ++k)
            ASSERT_TRUE(framepeer::SendDatagramTo(forger, "192.0.2.1", port, filler));
        ASSERT_TRUE(framepeer::SendDatagramTo(forger, "192.0.2.1", port, last));
        close(forger);
        const uint32_t all = each * static_cast<uint32_t>(fillers + 1);
        ASSERT_EQ(waitFor(all), all) << held / each << " of " << fillers + 1 << " datagrams came";
    }

    // A datagram to the link's configuration connection from a socket of the test's.
    void SendToConfigConnection(const std::string& datagram)
    {
        const int forger = framepeer::OpenUdpAt("0.0.0.0", 0);
        const uint16_t port = framepeer::LocalPort(link.GetConfigConnection()->GetSocket()->GetDescriptor());
        EXPECT_TRUE(framepeer::SendDatagramTo(forger, "192.0.2.1", port, datagram));
        close(forger);
    }

    // The answer to the link's last query, as the service's would come from this host.
    std::string AnswerToTheLastQuery()
    {
        return framepeer::Frame(446, 99, link.GetConfigConnection()->GetMessageCounter(), "");
    }

    // Waits for the PC's next "sent NAME" line of each name, in order, and until every byte of
    // those messages is waiting at the link's command connection, nothing more.
    void WaitUntilSentIsAtTheLink(const std::vector<std::string>& names)
    {
        std::size_t bytes = 0;
        for (const std::string& name : names) {
            Line sent;
            ASSERT_TRUE(pc->WaitForLine("sent " + name + " ", sent));
            bytes += 8 + (sent.text.size() - sent.text.find("body=") - 5) / 2;
        }
        const int socket = link.GetCommandConnection()->GetSocket()->GetDescriptor();
        int unread = 0;
        for (int k = 0; k < 10000 && unread < static_cast<int>(bytes); ++k) {
            ASSERT_EQ(ioctl(socket, FIONREAD, &unread), 0);
            std::this_thread::sleep_for(std::chrono::milliseconds(1));
        }
        ASSERT_EQ(unread, static_cast<int>(bytes));
    }

    // A clock for the command handler that stands still at the system's present reading: the
    // link measures the PC's silence on the system's clock from the handler's receipt stamps, so
    // no silence seems to pass, and a step's budget runs out only as the test moves it.
    void StillHandlerClock(ManualClock& clock)
    {
        const KMillisecondStamp system = KClock::System().Now();
        clock.Advance(int64_t {system.seconds} * 1000 + system.milliseconds - clock.Milliseconds());
        link.GetCommandMessageEventHandler()->SetClock(clock);
    }

    // What the fakes saw, where a test failed.
    void TearDown() override
    {
        if (!HasFailure())
            return;
        const std::pair<const char*, PeerProgram*> fakes[] = {{"service", service.get()}, {"pc", pc.get()}};
        for (const auto& fake : fakes) {
            if (fake.second) {
                for (const Line& line : fake.second->Lines(100))
                    std::fprintf(stderr, "%s: %s\n", fake.first, line.text.c_str());
            }
        }
    }

    std::unique_ptr<KRouterHelperBase> RecordingHelper()
    {
        auto helper = std::make_unique<KRouterHelper>();
        helper->SetCommandRunner(&runner);
        runner.answer = [](const std::vector<std::string>&) { return false; };
        return helper;
    }

    // Another address of this host's eth0, from which a peer can answer (the tests of the
    // program share one network).
    static void AddAddress(const std::string& address)
    {
        ASSERT_TRUE(KCommandRunner::GetSystemRunner()->Run(
            {"/sbin/ip", "address", "replace", address + "/24", "dev", "eth0"}));
    }

    RecordingRunner runner;
    RecordingProbeSide probe;
    KSystemInfoProbe info;
    Link link;
    std::vector<int> endStatus;
    std::unique_ptr<PeerProgram> service;
    std::unique_ptr<PeerProgram> pc;
};


TEST_F(LinkNetwork, FindsThePCAndConnectsInTheOrderOfTheExchange)
{
    const uint32_t first = NextRecord();
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());

    // The link's own order, from its event log: the successful attempt from its driverAlive.
    std::vector<std::string> actions = LinkActionsSince(first);
    const auto last = std::find(actions.rbegin(), actions.rend(), "driverAlive");
    ASSERT_NE(last, actions.rend());
    actions.erase(actions.begin(), last.base() - 1);
    EXPECT_EQ(actions, (std::vector<std::string> {"driverAlive", "acknowledgement", "command connection",
                                                  "registerWithDriver", "requestConnection",
                                                  "replyToRequestConnection", "probeConnected"}));

    // What the peers saw, each in its own order.
    Line alive, answer, registration;
    ASSERT_TRUE(service->WaitForLine("driverAlive from 192.0.2.1:", alive));
    ASSERT_TRUE(service->WaitForLine("acknowledgement to 192.0.2.1:", answer));
    ASSERT_TRUE(service->WaitForLine("registerWithDriver from 192.0.2.1:", registration));
    EXPECT_NE(registration.text.find("document=<Probe>\\r\\n<SerialNumber>NMB-2001</SerialNumber>\\r\\n"
                                     "<SoftwareVersion>3.0.40</SoftwareVersion>\\r\\n</Probe>\\r\\n"),
              std::string::npos)
        << registration.text;
    const std::vector<Line> pcLines = pc->Lines();
    std::vector<std::string> seen;
    for (const Line& line : pcLines)
        seen.push_back(line.text.substr(0, line.text.find(' ')));
    EXPECT_EQ(seen, (std::vector<std::string> {"listening", "connected", "requestConnection",
                                               "replyToRequestConnection", "probeConnected"}));
    EXPECT_NE(pcLines[2].text.find("serial=NMB-2001 protocol=1"), std::string::npos) << pcLines[2].text;
    EXPECT_NE(pcLines[4].text.find("<ProtocolVersion>1</ProtocolVersion>"), std::string::npos);
    EXPECT_NE(pcLines[4].text.find("<SerialNumber>NMB-2001</SerialNumber>"), std::string::npos);
    // The answer was taken within the wait: the request was made once.
    EXPECT_EQ(pc->LinesStartingWith("requestConnection").size(), 1u);

    EXPECT_EQ(link.GetPeerAddress(), "192.0.2.1");
    EXPECT_EQ(link.GetConfigConnection(), nullptr);
    ASSERT_NE(link.GetCommandConnection(), nullptr);
    EXPECT_TRUE(link.GetCommandConnection()->IsOpen());

    // Opening the configuration connection again replaces it.
    ASSERT_EQ(link.OpenConfigConnection(), 0);
    ASSERT_EQ(link.OpenConfigConnection(), 0);
    EXPECT_NE(link.GetConfigConnection(), nullptr);
    EXPECT_NE(link.GetConfigMessageEventHandler(), nullptr);
    link.CloseConfigConnection();
    EXPECT_EQ(link.GetConfigConnection(), nullptr);
    EXPECT_EQ(link.GetConfigMessageEventHandler(), nullptr);
}

TEST_F(LinkNetwork, AsksAgainAfterTheRetryIntervalUntilTheServiceAnswers)
{
    const uint32_t first = NextRecord();
    Start({"-e", "ignore 2"}, {});
    ASSERT_TRUE(RunUntilConnected());

    // Each query more than the interval after the one before.
    const std::vector<Line> queries = service->LinesStartingWith("driverAlive from");
    ASSERT_EQ(queries.size(), 3u);
    EXPECT_EQ(service->LinesStartingWith("driverAlive unanswered").size(), 2u);
    const std::vector<int64_t> attempts = AttemptTimesSince(first);
    ASSERT_EQ(attempts.size(), 3u);
    for (std::size_t k = 1; k < attempts.size(); ++k)
        EXPECT_GE(attempts[k] - attempts[k - 1], kRetryInterval);
}

// What the configuration service answered is read before the link asks again, and asking again
// throws no answer away: with steps further apart than the retry interval (a probe side held by
// a silent probe), each step asks anew, and the step after the answers came connects, whichever
// query they answer, the first of three among them, answered only after the third went out.
TEST_F(LinkNetwork, TheStepAfterTheServiceAnsweredConnects)
{
    ASSERT_NO_FATAL_FAILURE(StartPc({}));
    link.SetConnectRetryInterval(1);
    const struct {
        int queries;      // before the service answers
        bool firstOnly;   // only the first query is answered
    } cases[] = {{1, false}, {3, false}, {3, true}};
    for (const auto& c : cases) {
        SCOPED_TRACE(std::to_string(c.queries) + " queries before the answers" + (c.firstOnly ? ", the first answered" : ""));
        int queries = 0;
        int answers = 0;
        framepeer::ConfigService* service = nullptr;
        framepeer::ConfigService answering(framepeer::ConfigServiceOptions(), [&](const ConfigServiceEvent& event) {
            queries += event.kind == ConfigServiceEvent::Query;
            answers += event.kind == ConfigServiceEvent::Answer;
            if (c.firstOnly && queries > 1)
                service->SetSilent(true);
        });
        service = &answering;
        ASSERT_TRUE(answering.Listen());
        for (int k = 0; k < c.queries; ++k) {
            KSleep(2);
            ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
            ASSERT_NE(link.GetConfigConnection(), nullptr);
        }
        ASSERT_TRUE(framepeer::WaitReadable(answering.GetDescriptor(),
                                            std::chrono::steady_clock::now() + std::chrono::seconds(10)));
        ASSERT_EQ(answering.Serve(), 0);
        ASSERT_TRUE(framepeer::WaitReadable(link.GetConfigConnection()->GetSocket()->GetDescriptor(),
                                            std::chrono::steady_clock::now() + std::chrono::seconds(10)));
        KSleep(2);
        ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
        EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
        EXPECT_GE(queries, 1);
        EXPECT_LE(queries, c.queries);
        if (c.firstOnly) {
            EXPECT_EQ(answers, 1);
        }
        ASSERT_TRUE(pc->WaitForLine("probeConnected"));
        // Back to the search for the next case.
        pc->Send("close");
        ASSERT_TRUE(RunUntil([&] { return link.GetStateIndex() == Link::kConnecting; }));
    }
}

TEST_F(LinkNetwork, AProtocolRefusalLowersTheOfferedVersion)
{
    const uint32_t first = NextRecord();
    Start({}, {"-e", "protocol 0"});
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetProtocolVersion(), 0);

    const std::vector<Line> requests = pc->LinesStartingWith("requestConnection id=");
    ASSERT_EQ(requests.size(), 2u);
    EXPECT_NE(requests[0].text.find("protocol=1"), std::string::npos);
    EXPECT_NE(requests[1].text.find("protocol=0"), std::string::npos);
    const std::vector<Line> replies = pc->LinesStartingWith("replyToRequestConnection");
    ASSERT_EQ(replies.size(), 2u);
    EXPECT_NE(replies[0].text.find("protocol-ok=0"), std::string::npos);
    // The next attempt asks the service again, more than the retry interval after the first.
    EXPECT_EQ(service->LinesStartingWith("driverAlive from").size(), 2u);
    const std::vector<int64_t> attempts = AttemptTimesSince(first);
    ASSERT_EQ(attempts.size(), 2u);
    EXPECT_GE(attempts[1] - attempts[0], kRetryInterval);
    EXPECT_NE(pc->LinesStartingWith("probeConnected")[0].text.find("<ProtocolVersion>0</ProtocolVersion>"),
              std::string::npos);
}

TEST_F(LinkNetwork, ARefusedSerialNumberOrAMissingAnswerKeepsTheLinkSearching)
{
    link.SetConnectionReplyTimeout(600);
    Start({}, {"-e", "serial-ok 0"});
    ASSERT_TRUE(RunUntilLine(*pc, "replyToRequestConnection"));
    ASSERT_TRUE(RunUntilLine(*pc, "requestConnection id="));
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    EXPECT_EQ(link.GetProtocolVersion(), 1);

    pc->Send("request silent");
    ASSERT_TRUE(RunUntilLine(*pc, "requestConnection unanswered"));
    ASSERT_TRUE(RunUntilLine(*pc, "requestConnection unanswered"));
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);

    pc->Send("request answer");
    pc->Send("serial-ok 1");
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetProtocolVersion(), 1);
    for (const Line& line : pc->LinesStartingWith("requestConnection id="))
        EXPECT_NE(line.text.find("protocol=1"), std::string::npos);
}

TEST_F(LinkNetwork, LifetickRequestsComeAtTheSetPeriodAndSilenceEndsTheConnection)
{
    Start({}, {"-e", "after 0 send setSettings 1 500 2000 1000 2 300 2000"});
    ASSERT_TRUE(RunUntilConnected());
    ASSERT_TRUE(RunUntil([&] { return link.GetLifetickTimeout() == 2000u; }));
    EXPECT_EQ(probe.calls, Calls {"SetSettings(1,500,2000,1000,2)"});
    EXPECT_EQ(link.GetLifetickRequestPeriod(), 300u);

    // Answered requests: each comes more than the period after the PC's last message.
    for (int k = 0; k < 3; ++k)
        ASSERT_TRUE(RunUntilLine(*pc, "lifetick sent"));
    int64_t lastSent = -1;
    int requests = 0;
    for (const Line& line : pc->Lines()) {
        const bool fromPC = line.text.rfind("sent ", 0) == 0 || line.text.rfind("lifetick sent", 0) == 0
            || line.text.rfind("replyToRequestConnection", 0) == 0;
        if (line.text.rfind("getLifetick id=", 0) == 0) {
            ++requests;
            ASSERT_GE(lastSent, 0);
            EXPECT_GE(line.time - lastSent, 300) << line.text;
            EXPECT_LT(line.time - lastSent, 300 + 3000) << line.text;
        }
        if (fromPC)
            lastSent = line.time;
    }
    EXPECT_GE(requests, 3);

    // A silent PC is asked once; past the time-out, counted from the PC's last message, the
    // link gives the connection up and finds the PC again. (The step that gives it up would look
    // for it at once, and might be connected again before the PC has seen the close: here it
    // looks only once the PC has.)
    link.SetConnectRetryInterval(kNeverAgain);
    pc->Send("silent");
    Line closed;
    ASSERT_TRUE(RunUntilLine(*pc, "closed by peer", closed));
    link.SetConnectRetryInterval(kRetryInterval);
    int unanswered = 0;
    bool silent = false;
    for (const Line& line : pc->Lines()) {
        if (line.text == "closed by peer")
            break;
        silent = silent || line.text == "silent";
        if (line.text.rfind("lifetick sent", 0) == 0)
            lastSent = line.time;
        unanswered += silent && line.text.rfind("getLifetick", 0) == 0;
    }
    EXPECT_EQ(unanswered, 2);  // the request and that it went unanswered
    EXPECT_GE(closed.time - lastSent, 2000);

    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetLifetickRequestPeriod(), 300u);
    ASSERT_TRUE(RunUntilLine(*pc, "lifetick sent"));
}

// The PC is given up at its time-out of silence, counted from its last message, and only once
// it was asked: a step that comes later than the time-out, because the process was held, asks
// first and gives the PC up once the request has gone unanswered for the time-out less the
// period, and a PC that answers keeps its connection. With the defaults of 10 s and 20 s, on a
// clock that the test moves on in leaps: each bound holds to the leap, both ways.
TEST_F(LinkNetwork, ThePcIsGivenUpAtItsTimeOutOnlyOnceAsked)
{
    MovableSystemClock clock;
    link.SetClock(clock);
    Start({}, {});
    const int period = static_cast<int>(Link::kDefaultLifetickRequestPeriod);
    const int timeout = static_cast<int>(Link::kDefaultLifetickTimeout);
    const int kLeap = 100;
    // Real time that the steps between two leaps may take on a loaded machine, far less than
    // the period that a PC given the whole time-out after the request would have more.
    const int kSlack = 1000;
    struct Case {
        const char* name;
        int heldMs;      // before the first step
        bool answers;
        int givenUpMs;   // at the least, after the PC's last message, or after the request when held
    };
    const Case cases[] = {
        {"a mute PC, stepped in time", 0, false, timeout + 1},
        {"a mute PC, stepped late", timeout + 5000, false, timeout - period},
        {"a PC that answers, stepped late", timeout + 5000, true, 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(RunUntilConnected());
        if (!c.answers) {
            pc->Send("silent");
            ASSERT_TRUE(pc->WaitForLine("silent"));
        }
        const std::size_t unanswered = pc->LinesStartingWith("getLifetick unanswered").size();
        KMillisecondStamp from = *link.GetCommandMessageEventHandler()->GetLastReceiptTime();
        clock.Advance(c.heldMs);
        if (c.heldMs > 0)
            from = clock.Now();
        ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
        if (c.heldMs > 0) {
            ASSERT_EQ(link.GetStateIndex(), Link::kConnected) << "given up without being asked";
            ASSERT_TRUE(pc->WaitForLine("getLifetick id="));
        }
        if (c.answers) {
            // The answer read, the PC is kept, and not asked again before the period.
            ASSERT_TRUE(pc->WaitForLine("lifetick sent"));
            const int socket = link.GetCommandConnection()->GetSocket()->GetDescriptor();
            int unread = 0;
            for (int k = 0; k < 1000 && unread == 0; ++k) {
                ASSERT_EQ(ioctl(socket, FIONREAD, &unread), 0);
                std::this_thread::sleep_for(std::chrono::milliseconds(1));
            }
            const std::size_t asked = pc->LinesStartingWith("getLifetick id=").size();
            for (int passed = 0; passed < period - kSlack; passed += kLeap) {
                ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
                clock.Advance(kLeap);
            }
            EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
            EXPECT_EQ(pc->LinesStartingWith("getLifetick id=").size(), asked);
            continue;
        }
        // The step that gives the PC up would look for it at once, and might be connected
        // again before the PC has seen the close: here it does not look.
        link.SetConnectRetryInterval(kNeverAgain);
        const uint32_t mark = NextRecord();
        for (int k = 0; k < 1000 && !ConnectionGivenUpSince(mark); ++k) {
            clock.Advance(kLeap);
            ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
        }
        const int givenUp = clock.ElapsedSince(from);
        EXPECT_GE(givenUp, c.givenUpMs);
        EXPECT_LE(givenUp, c.givenUpMs + kLeap + kSlack);
        ASSERT_TRUE(RunUntilLine(*pc, "closed by peer"));
        EXPECT_EQ(pc->LinesStartingWith("getLifetick unanswered").size(), unanswered + 1);
        link.SetConnectRetryInterval(kRetryInterval);
    }
}

// Lifetick values the link cannot supervise with are refused whole, the PC is told why, and the
// values in force stay, on this connection and the next.
TEST_F(LinkNetwork, LifetickValuesItCannotSuperviseWithAreRefused)
{
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());
    pc->Send("send setSettings 1 500 2000 1000 2 300 2000");
    ASSERT_TRUE(RunUntil([&] { return link.GetLifetickTimeout() == 2000u; }));

    struct Case {
        const char* name;
        int period;
        int timeout;
    };
    const Case cases[] = {
        {"a silent PC would never be given up", 1000, -1},
        {"the PC would never be asked", -1, -1},
        {"every connection would be given up at once", 0, 0},
        {"a period of 0", 0, 2000},
        {"a time-out of 0", 300, 0},
        {"a time-out as long as the period", 1000, 1000},
        {"a time-out shorter than the period", 1000, 999},
        {"the longest period, with no time-out past it", 2147483647, 2147483647},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::string period = std::to_string(c.period);
        const std::string timeout = std::to_string(c.timeout);
        pc->Send("send setSettings 2 100 100 5 1 " + period + " " + timeout);
        Line line;
        ASSERT_TRUE(RunUntilLine(*pc, "error", line));
        EXPECT_NE(line.text.find("codes=44000:42411:17004:17000:42709:42707 "), std::string::npos) << line.text;
        EXPECT_NE(line.text.find("$lifetickRequestPeriod=\"" + period + "\" $lifetickTimeout=\"" + timeout + "\""),
                  std::string::npos)
            << line.text;
        EXPECT_EQ(link.GetLifetickRequestPeriod(), 300u);
        EXPECT_EQ(link.GetLifetickTimeout(), 2000u);
        EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
    }
    // Nothing of a refused command reached the probe side.
    EXPECT_EQ(probe.calls, Calls {"SetSettings(1,500,2000,1000,2)"});

    // The old values still supervise the PC, and the next connection as well (which the step
    // that finds the connection gone may already make).
    ASSERT_TRUE(RunUntilLine(*pc, "lifetick sent"));
    pc->Send("close");
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetLifetickRequestPeriod(), 300u);
    EXPECT_EQ(link.GetLifetickTimeout(), 2000u);
    ASSERT_TRUE(RunUntilLine(*pc, "lifetick sent"));
}

// Any message of the PC that carries the request's number as its reply-to ends the wait for the
// answer, but only the PC's reply accepts the connection: with another one the attempt fails as
// a refused one does, and the next comes after the retry interval.
TEST_F(LinkNetwork, OnlyThePCsReplyAcceptsTheConnection)
{
    const uint32_t first = NextRecord();
    Start({}, {"-e", "request answer-with lifetick"});
    const std::pair<const char*, const char*> answers[] = {
        {"lifetick", "lifetick"},
        {"getLifetick", "getLifetick"},
        {"setThreeColouredFeedbackLed 1", "setThreeColouredFeedbackLed"},
    };
    for (const auto& answer : answers) {
        SCOPED_TRACE(answer.first);
        pc->Send(std::string("request answer-with ") + answer.first);
        const std::string sent = std::string("sent ") + answer.second + " id=";
        ASSERT_TRUE(RunUntil([&] { return pc->LinesStartingWith(sent).size() >= 2; }));
        EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    }
    EXPECT_TRUE(pc->LinesStartingWith("probeConnected").empty());
    EXPECT_EQ(link.GetProtocolVersion(), 1);

    // Each request was answered with its own number, and the attempts came no faster than
    // after refusals.
    const std::vector<Line> lines = pc->Lines();
    for (std::size_t k = 0; k + 1 < lines.size(); ++k) {
        const std::string& request = lines[k].text;
        if (request.rfind("requestConnection id=", 0) != 0)
            continue;
        const std::string id = request.substr(21, request.find(' ', 21) - 21);
        EXPECT_EQ(lines[k + 1].text.rfind("sent ", 0), 0u) << lines[k + 1].text;
        EXPECT_NE(lines[k + 1].text.find(" reply-to=" + id + " "), std::string::npos) << lines[k + 1].text;
    }
    const std::vector<int64_t> attempts = AttemptTimesSince(first);
    ASSERT_GE(attempts.size(), 6u);
    for (std::size_t k = 1; k < attempts.size(); ++k)
        EXPECT_GE(attempts[k] - attempts[k - 1], kRetryInterval);

    pc->Send("request answer");
    ASSERT_TRUE(RunUntilConnected());
}

TEST_F(LinkNetwork, APCThatClosesMidExchangeIsSurvived)
{
    link.SetConnectionReplyTimeout(1000);
    Start({}, {"-e", "close-on requestConnection"});
    // Closed while the link waits for the answer: it searches again and gets in.
    ASSERT_TRUE(RunUntilLine(*pc, "closed on requestConnection"));
    ASSERT_TRUE(RunUntilConnected());

    // Closed while connected: found, and the PC reached again (by the step that found it gone
    // when the last query is more than a retry interval old).
    pc->Send("close");
    ASSERT_TRUE(RunUntilConnected());

    // Closed just before the link reports: the reports that fail find the lost connection.
    pc->Send("close");
    ASSERT_TRUE(pc->WaitForLine("closed"));
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (link.GetStateIndex() == Link::kConnected && std::chrono::steady_clock::now() < deadline) {
        EXPECT_EQ(link.OnButtonEvent(0, 1), 0);
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_GE(pc->LinesStartingWith("connected from").size(), 4u);
}

TEST_F(LinkNetwork, ReportsReachThePCAndItsCommandsTheProbeSide)
{
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());

    EXPECT_EQ(link.OnButtonEvent(2, 1), 0);
    EXPECT_EQ(link.OnTemperatureEvent(-12, 1), 0);
    EXPECT_EQ(link.OnNewTipNumber(11), 0);
    EXPECT_EQ(link.OnProbeAlarm("<Alarm><Condition>I2C</Condition></Alarm>"), 0);
    KErrorHandler::GetInstance()->SetRootError(4020, "A");
    KErrorHandler::GetInstance()->SetError(40022, "B");
    EXPECT_EQ(link.OnError(), 0);
    Line line;
    ASSERT_TRUE(pc->WaitForLine("buttonEvent", line));
    EXPECT_NE(line.text.find("button=1 event=2"), std::string::npos) << line.text;
    ASSERT_TRUE(pc->WaitForLine("temperatureEvent", line));
    EXPECT_NE(line.text.find("sensor=1 temperature=-12"), std::string::npos) << line.text;
    ASSERT_TRUE(pc->WaitForLine("newTipNumber", line));
    EXPECT_NE(line.text.find("tip=11"), std::string::npos);
    ASSERT_TRUE(pc->WaitForLine("probeAlarm", line));
    EXPECT_NE(line.text.find("document=<Alarm><Condition>I2C</Condition></Alarm>"), std::string::npos);
    ASSERT_TRUE(pc->WaitForLine("error", line));
    EXPECT_NE(line.text.find("codes=4020:40022 text=4020\\xa7A\\xa740022\\xa7B"), std::string::npos) << line.text;

    // The probe goes and comes back while the link stays connected.
    EXPECT_EQ(link.OnProbeDisconnected(), 0);
    EXPECT_EQ(link.GetSystemInfoProbe(), nullptr);
    EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
    EXPECT_EQ(link.OnProbeConnected(&info), 0);
    ASSERT_TRUE(pc->WaitForLine("probeDisconnected"));
    ASSERT_TRUE(pc->WaitForLine("probeConnected", line));
    EXPECT_NE(line.text.find("<ProtocolVersion>0</ProtocolVersion>"), std::string::npos);

    // The PC's commands, reacted to at the link's steps.
    for (const char* command : {"send activateThreeColouredFeedbackLed 1", "send setThreeColouredFeedbackLed 0",
                                "send setFeedbackLed 0 1200 400 150", "send setBeeper 1000 44 100 0 50",
                                "send getLifetick"})
        pc->Send(command);
    ASSERT_TRUE(RunUntilLine(*pc, "lifetick id=", line));
    EXPECT_NE(line.text.find("reply-to=0"), std::string::npos);
    ASSERT_TRUE(RunUntil([&] { return probe.calls.size() == 4; }));
    EXPECT_EQ(probe.calls, (Calls {"ActivateThreeColouredFeedbackLed(1)", "SetThreeColouredFeedbackLed(0)",
                                   "SetFeedbackLed(0,1200,400,150)", "SetBeeper(1000,[44,100],[0,50])"}));

    // A command the probe side refuses is reported to the PC; the link stays.
    probe.result = 40008;
    pc->Send("send setBeeper 1000 44 100");
    ASSERT_TRUE(RunUntilLine(*pc, "error", line));
    EXPECT_NE(line.text.find("codes=40008:42409:43900:42411:17004:17000:42709:42707"), std::string::npos)
        << line.text;
    EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
}

// A command the probe side refuses (the probe silent) costs only its own answer: what the PC sent
// in a row is reacted to and answered in the one step that reads it, each refusal reported on its
// own and the lifetick request behind them answered with them, as it would have been alone.
TEST_F(LinkNetwork, EveryMessageAStepReadsIsAnsweredInThatStep)
{
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());
    ManualClock clock;
    StillHandlerClock(clock);
    const int kNotAnswering = 45218;
    probe.result = kNotAnswering;
    const std::size_t kRefused = 4;
    for (std::size_t k = 0; k < kRefused; ++k)
        ASSERT_TRUE(pc->Send("send setSettings 1 500 2000 " + std::to_string(k) + " 2 300 2000"));
    ASSERT_TRUE(pc->Send("send getLifetick"));
    std::vector<std::string> sent(kRefused, "setSettings");
    sent.push_back("getLifetick");
    ASSERT_NO_FATAL_FAILURE(WaitUntilSentIsAtTheLink(sent));

    ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
    // No step more: the PC hears of every refusal, in order, and then gets its lifetick.
    for (std::size_t k = 0; k < kRefused; ++k) {
        Line line;
        ASSERT_TRUE(pc->WaitForLine("error", line));
        EXPECT_TRUE(HasRootAndTop(line, kNotAnswering, KConnectionToCorvelStateConnected::kErrorGo));
    }
    ASSERT_TRUE(pc->WaitForLine("lifetick id="));
    EXPECT_EQ(probe.calls.size(), kRefused);
    EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
    // The refused values changed nothing of the link's supervision.
    EXPECT_EQ(link.GetLifetickRequestPeriod(), Link::kDefaultLifetickRequestPeriod);
}

// A message of the PC that came whole but cannot be read costs only itself as well: the PC hears
// of it with one error, and the lifetick request it sent behind it is answered in the same step.
// Standard output takes one line for the step, however many such messages it read.
TEST_F(LinkNetwork, AMessageThatCannotBeReadCostsOnlyItsOwnError)
{
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());
    ManualClock clock;
    StillHandlerClock(clock);
    const struct {
        const char* what;
        const char* raw;   // class, reply-to and body of a send raw line
        const char* name;  // in the PC's sent line
        int root;
        std::size_t count;  // sent one behind the other
    } rows[] = {
        {"a class the link does not know", "999 0 0102", "class 999", 2100, 1},
        {"a beeper sequence that says 5 steps and holds 1", "439 0 E803000005002C00000064000000", "setBeeper", 15066, 1},
        {"a colour of four bytes", "437 0 01000000", "setThreeColouredFeedbackLed", 2107, 1},
        {"forty messages of a class the link does not know", "999 0 0102", "class 999", 2100, 40},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        const std::size_t errors = pc->LinesStartingWith("error id=").size();
        for (std::size_t k = 0; k < row.count; ++k)
            ASSERT_TRUE(pc->Send(std::string("send raw ") + row.raw));
        ASSERT_TRUE(pc->Send("send getLifetick"));
        std::vector<std::string> sent(row.count, row.name);
        sent.push_back("getLifetick");
        ASSERT_NO_FATAL_FAILURE(WaitUntilSentIsAtTheLink(sent));

        testing::internal::CaptureStdout();
        const int result = link.Go();
        const std::string written = testing::internal::GetCapturedStdout();
        ASSERT_EQ(result, 0) << ErrorTreeText();
        // No step more: an error for each, then the lifetick, and no other error.
        for (std::size_t k = 0; k < row.count; ++k) {
            Line line;
            ASSERT_TRUE(pc->WaitForLine("error id=", line));
            EXPECT_TRUE(HasRootAndTop(line, row.root, KConnectionToCorvelStateConnected::kErrorGo));
        }
        ASSERT_TRUE(pc->WaitForLine("lifetick id="));
        EXPECT_EQ(pc->LinesStartingWith("error id=").size(), errors + row.count);
        EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
        EXPECT_EQ(std::count(written.begin(), written.end(), '\n'), 1) << written;
        // The codes, top first, of the first.
        const std::string root = ":" + std::to_string(row.root) + "\n";
        EXPECT_EQ(written.rfind("Error occurred: ", 0), 0u) << written;
        EXPECT_EQ(written.find(root), written.size() - root.size()) << written;
    }
    EXPECT_TRUE(probe.calls.empty());
}

// A command that held the link's step while the probe side waited for the probe's answer does
// not hold back what the PC sent behind it: that is read and answered in the same step, not a
// probe side's step later.
TEST_F(LinkNetwork, WhatCameWhileACommandHeldTheStepIsAnsweredInIt)
{
    MovableSystemClock clock;
    link.SetClock(clock);
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());
    probe.during = [&] { clock.Advance(KProbeMetaCommunicator::kProbeAnswerMilliseconds); };
    ASSERT_TRUE(pc->Send("send setThreeColouredFeedbackLed 1"));
    ASSERT_TRUE(pc->Send("send getLifetick"));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSentIsAtTheLink({"setThreeColouredFeedbackLed", "getLifetick"}));

    ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
    ASSERT_TRUE(pc->WaitForLine("lifetick id="));
    EXPECT_EQ(probe.calls, Calls {"SetThreeColouredFeedbackLed(1)"});
}

TEST_F(LinkNetwork, AReactionThatGivesTheConnectionUpEndsItsPolling)
{
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());
    // The probe side finds, while it carries out a command, that the PC is gone (as when the
    // probe disconnects and the report of it fails on a lost connection). The step that gave the
    // connection up would look for the PC at once and might be connected again: here it does not.
    link.SetConnectRetryInterval(kNeverAgain);
    probe.during = [&] { link.ChangeState(Link::kConnecting); };
    pc->Send("send setBeeper 1000 44 100");
    pc->Send("send setThreeColouredFeedbackLed 1");
    ASSERT_TRUE(pc->WaitForLine("sent setThreeColouredFeedbackLed"));
    ASSERT_TRUE(RunUntil([&] { return !probe.calls.empty(); }));
    probe.during = nullptr;
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    EXPECT_EQ(link.GetCommandConnection(), nullptr);
    // What the PC sent on the connection given up is not obeyed.
    RunFor(100);
    EXPECT_EQ(probe.calls, Calls {"SetBeeper(1000,[44,100])"});
    link.SetConnectRetryInterval(kRetryInterval);
    ASSERT_TRUE(RunUntilConnected());
}

TEST_F(LinkNetwork, AForgedDatagramChangesNothing)
{
    TempDir dir;
    uint16_t port = 0;
    uint16_t queryNumber = 0;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtTheFirstQuery(port, queryNumber));

    // PC commands as datagrams, an answer to no query, and bytes that are no message.
    const int forger = framepeer::OpenUdpAt("0.0.0.0", 0);
    ASSERT_GE(forger, 0);
    const std::vector<std::string> forged = {
        framepeer::Frame(442, 50, 0, framepeer::WireText(dir.Path() + "/")),
        framepeer::Frame(439, 51, 0, framepeer::U32(1000) + framepeer::U16(1) + framepeer::U32(44) + framepeer::U32(100)),
        framepeer::Frame(440, 52, 0, std::string(28, '\x01')),
        framepeer::Frame(446, 53, static_cast<uint16_t>(queryNumber + 100), ""),
        std::string("\x03\x00\xBE\x01", 4),
    };
    const uint32_t first = NextRecord();
    for (const std::string& datagram : forged)
        ASSERT_TRUE(framepeer::SendDatagramTo(forger, "192.0.2.1", port, datagram));
    close(forger);

    // The three commands are dropped, and the stray answer is passed over.
    auto dismissed = [&](int code) { return DismissedSince(first, code); };
    const bool passedOver = RunUntil([&] { return dismissed(42411) == 3 && dismissed(44601) == 1; }, 10000);
    ASSERT_TRUE(passedOver) << dismissed(42411) << " " << dismissed(44601);
    RunFor(100);
    EXPECT_TRUE(probe.calls.empty());
    EXPECT_TRUE(endStatus.empty());
    EXPECT_FALSE(PathExists(dir / "Sondrix.log"));
    EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
    EXPECT_EQ(link.GetPeerAddress(), "");
    EXPECT_EQ(link.GetCommandConnection(), nullptr);
    EXPECT_TRUE(pc->LinesStartingWith("connected").empty());

    // The service's answer to the next query still counts.
    link.SetConnectRetryInterval(kRetryInterval);
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetPeerAddress(), "192.0.2.1");
}

// Anyone can send to the configuration connection's port while the link searches, as fast as
// they like: a step takes no more of it than its share, a count of datagrams, so that the probe
// side's step comes round, and what is left waits for the next steps, the service's answer
// behind it all included. The share holds more than the port's receive buffer does with the
// system's default size; here the buffer is made larger than the share.
TEST_F(LinkNetwork, AStepOfTheSearchTakesOnlyItsShareOfWhatComesToTheConfigurationPort)
{
    uint16_t port = 0;
    uint16_t queryNumber = 0;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtTheFirstQuery(port, queryNumber));
    const int kBytes = 16 << 20;
    ASSERT_EQ(setsockopt(link.GetConfigConnection()->GetSocket()->GetDescriptor(), SOL_SOCKET, SO_RCVBUFFORCE,
                         &kBytes, sizeof kBytes),
              0);

    // Answers to no query, then the answer to the one the service left. A step's share, as
    // docs/probe.md gives it.
    const int kShare = 1024;
    const int kStray = 5 * kShare / 2;
    const std::string stray = framepeer::Frame(446, 100, static_cast<uint16_t>(queryNumber + 100), "");
    ASSERT_NO_FATAL_FAILURE(FillConfigPort(stray, kStray, framepeer::Frame(446, 99, queryNumber, "")));

    std::vector<int> passedOver;
    uint32_t first = NextRecord();
    ASSERT_TRUE(RunUntil([&] {
        passedOver.push_back(DismissedSince(first, 44601));
        first = NextRecord();
        return !link.GetPeerAddress().empty();
    }));
    EXPECT_EQ(passedOver, (std::vector<int> {kShare, kShare, kStray - 2 * kShare}));
    EXPECT_EQ(link.GetPeerAddress(), "192.0.2.1");
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(service->LinesStartingWith("driverAlive from").size(), 1u);
}

// Datagrams that hold no message cost only themselves: the step that finds them drops them and
// reads on, with one log line for all it dropped (the errors of each are not recorded), so that the service's answer behind them is
// acted on in that step. One, several, or a receive buffer full of them.
TEST_F(LinkNetwork, DatagramsThatCannotBeReadHoldBackNoAnswer)
{
    Start({"-e", "silent"}, {});
    const int kFull = -1;
    for (const int junk : {1, 20, kFull}) {
        SCOPED_TRACE(junk == kFull ? std::string("a receive buffer full") : std::to_string(junk) + " of them");
        // A query, and no more.
        link.SetConnectRetryInterval(kRetryInterval);
        ASSERT_TRUE(RunUntil([&] { return link.GetConfigConnection() != nullptr; }));
        link.SetConnectRetryInterval(kNeverAgain);
        ASSERT_NO_FATAL_FAILURE(FillConfigPort(kJunk, junk, AnswerToTheLastQuery()));

        const uint32_t first = NextRecord();
        ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
        EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
        // One line in the event log for all the step dropped.
        EXPECT_EQ(DismissedSince(first, KNetObjectEthernet::kErrorBadlyEncoded), 1);
        EXPECT_EQ(ErrorRecordsSince(first), 1);

        // Back to the search.
        ASSERT_TRUE(pc->Send("close"));
        ASSERT_TRUE(RunUntil([&] { return link.GetStateIndex() == Link::kConnecting; }));
    }
}

// The step that asks the service waits a moment for the answer, and a datagram that is not the
// answer ends no wait: the step connects when the answer comes within the wait, whatever came
// before it. The wait's moments are those of the test's clock.
TEST_F(LinkNetwork, TheStepThatAsksConnectsWhenTheAnswerComesWithinItsWait)
{
    ServiceWaitClock clock(link);
    link.SetClock(clock);
    link.SetConnectRetryInterval(kNeverAgain);
    framepeer::ConfigService service(framepeer::ConfigServiceOptions(), [](const ConfigServiceEvent&) {});
    ASSERT_TRUE(service.Listen());
    ASSERT_NO_FATAL_FAILURE(StartPc({}));
    const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(10); };
    // The link's first step on the clock: a first query of the process goes unanswered.
    ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
    if (link.GetConfigConnection()) {
        service.SetSilent(true);
        ASSERT_TRUE(framepeer::WaitReadable(service.GetDescriptor(), soon()));
        ASSERT_EQ(service.Serve(), 0);
        service.SetSilent(false);
    }

    const std::function<void()> answer = [&] {
        EXPECT_TRUE(framepeer::WaitReadable(service.GetDescriptor(), soon()));
        EXPECT_EQ(service.Serve(), 0);
    };
    const auto send = [&](const std::string& datagram) {
        return std::function<void()>([&, datagram] { SendToConfigConnection(datagram); });
    };
    const std::function<void()> junk = send(kJunk);
    const struct {
        const char* what;
        std::vector<std::function<void()>> during;  // the wait's moments
    } rows[] = {
        {"the answer", {answer}},
        {"junk, then the answer", {junk, answer}},
        {"junk three times, then the answer", {junk, junk, junk, answer}},
        {"an empty datagram, then the answer", {send(""), answer}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        clock.actions.assign(row.during.begin(), row.during.end());
        link.SetConnectRetryInterval(kRetryInterval);
        clock.Advance(kRetryInterval + 1);
        ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
        EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
        EXPECT_TRUE(clock.actions.empty());

        // Back to the search, which asks at the next row's step.
        link.SetConnectRetryInterval(kNeverAgain);
        ASSERT_TRUE(pc->Send("close"));
        ASSERT_TRUE(RunUntil([&] { return link.GetStateIndex() == Link::kConnecting; }));
    }
}

// A sender of junk wakes the wait for the service's answer at every datagram: the step writes
// to the event log what a step whose wait stayed quiet writes, and one line for all it dropped,
// however often the wait woke, and not even that within a second of the last such line. The
// wait's moments are those of the test's clock.
TEST_F(LinkNetwork, AWaitFullOfJunkCostsTheEventLogOneLineASecond)
{
    ServiceWaitClock clock(link);
    link.SetClock(clock);
    link.SetConnectRetryInterval(kRetryInterval);
    // No service: nobody answers.
    ASSERT_EQ(link.OnProbeConnected(&info), 0);
    for (int k = 0; k < 2 && !link.GetConfigConnection(); ++k) {
        clock.Advance(kRetryInterval + 1);
        ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
    }
    ASSERT_NE(link.GetConfigConnection(), nullptr);

    const std::function<void()> junk = [&] { SendToConfigConnection(kJunk); };
    // The moments of the wait at which something can come, each one of the clock's service times.
    const int kMoments = KConnectionToCorvelStateConnecting::kAnswerWaitMs / ServiceWaitClock::kServiceMs - 1;
    const int kSecond = KConnectionToCorvelStateConnecting::kUnreadableLogIntervalMs;
    const struct {
        const char* what;
        int junk;  // at the first moments of the wait
        int afterMs;  // the step after the last one
        int dropped;
    } rows[] = {
        {"a quiet wait", 0, kRetryInterval + 1, 0},
        {"junk at one moment", 1, kRetryInterval + 1, 1},
        {"junk at every moment, within the second", kMoments, kRetryInterval + 1, 0},
        {"junk at every moment, a second after the line", kMoments, kSecond, 1},
    };
    int quiet = -1;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        clock.actions.assign(static_cast<std::size_t>(row.junk), junk);
        clock.Advance(row.afterMs);
        const uint32_t first = NextRecord();
        ASSERT_EQ(link.Go(), 0) << ErrorTreeText();
        const int records = static_cast<int>(NextRecord() - first);
        EXPECT_TRUE(clock.actions.empty());
        EXPECT_EQ(link.GetStateIndex(), Link::kConnecting);
        EXPECT_EQ(ErrorRecordsSince(first), row.dropped);
        if (quiet < 0)
            quiet = records;
        EXPECT_EQ(records, quiet + row.dropped);
    }
}

// A configuration connection whose socket failed is given up: the next query goes out on a new
// one, to which the service answers.
TEST_F(LinkNetwork, AConfigurationConnectionThatFailedIsReplaced)
{
    uint16_t port = 0;
    uint16_t queryNumber = 0;
    ASSERT_NO_FATAL_FAILURE(StartHeldAtTheFirstQuery(port, queryNumber));
    // The socket fails under the link: its descriptor becomes a stream socket never connected,
    // whose every read fails.
    const int stream = socket(AF_INET, SOCK_STREAM, 0);
    ASSERT_GE(stream, 0);
    ASSERT_GE(dup2(stream, link.GetConfigConnection()->GetSocket()->GetDescriptor()), 0);
    close(stream);

    link.SetConnectRetryInterval(kRetryInterval);
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(service->LinesStartingWith("driverAlive from").size(), 2u);
}

// Once connected, the PC may send as fast as it likes: a step reacts to no more of what it sent
// than the polling budget allows, so that the probe side's step comes round, and what is left
// waits for the next steps and is carried out in the order it was sent. The handler's clock
// moves a millisecond at every reading: the budget runs out after as many reactions on any
// machine.
TEST_F(LinkNetwork, AConnectedStepTakesOnlyItsShareOfWhatThePCSends)
{
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());
    ManualClock clock;
    StillHandlerClock(clock);
    clock.AdvanceEachReading(1);

    // Every command is waiting at the link's socket before its next step.
    const std::size_t kCommands = 50;
    for (std::size_t k = 0; k < kCommands; ++k)
        ASSERT_TRUE(pc->Send("send setThreeColouredFeedbackLed " + std::to_string(k)));
    ASSERT_NO_FATAL_FAILURE(WaitUntilSentIsAtTheLink(std::vector<std::string>(kCommands, "setThreeColouredFeedbackLed")));

    // Each reaction reads the clock at least once: no step reacts to more commands than the
    // budget has milliseconds.
    std::vector<std::size_t> reactedTo;
    std::size_t seen = 0;
    ASSERT_TRUE(RunUntil([&] {
        reactedTo.push_back(probe.calls.size() - seen);
        seen = probe.calls.size();
        return seen == kCommands;
    }));
    for (const std::size_t count : reactedTo)
        EXPECT_LE(count, KConnectionToCorvelState::kPollingBudget);
    Calls commands;
    for (std::size_t k = 0; k < kCommands; ++k)
        commands.push_back("SetThreeColouredFeedbackLed(" + std::to_string(k) + ")");
    EXPECT_EQ(probe.calls, commands);
    EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
}

// The PC's dumpLog as the PC sends it: the body's text (a 16-bit length and its bytes) in hex.
std::string DumpLogBody(const std::string& directory)
{
    static const char kDigits[] = "0123456789ABCDEF";
    std::string bytes;
    bytes += static_cast<char>(directory.size() & 0xFF);
    bytes += static_cast<char>(directory.size() >> 8);
    bytes += directory;
    std::string hex;
    for (const char c : bytes) {
        hex += kDigits[static_cast<unsigned char>(c) >> 4];
        hex += kDigits[static_cast<unsigned char>(c) & 0x0F];
    }
    return hex;
}

TEST_F(LinkNetwork, ThePCsDumpOrder)
{
    TempDir dir;
    const std::string victim = dir.Write("victim", "keep me");
    const std::string linked = dir.MakeDir("linked");
    ASSERT_EQ(symlink(victim.c_str(), (linked + "/Sondrix.log").c_str()), 0);
    const std::string passwd = dir.Write("passwd", "root:x:0:0:root:/root:/bin");
    Start({}, {});
    ASSERT_TRUE(RunUntilConnected());

    // A place the link may not write to is refused, reported to the PC, and the link stays; so
    // is a directory text that holds a NUL byte, which the file system would take for the end
    // of the name: "passwd\0" + "Sondrix.log" would name the file passwd.
    struct Refused {
        const char* what;
        std::string directory;
        std::string kept;
        std::string keeps;
        const char* says;
    };
    const Refused refused[] = {
        {"a link at the name", linked + "/", victim, "keep me", "symbolic link"},
        {"a NUL after a file's name", passwd + std::string(1, '\0'), passwd, "root:x:0:0:root:/root:/bin", "NUL byte"},
    };
    for (const Refused& r : refused) {
        SCOPED_TRACE(r.what);
        pc->Send("send raw 442 0 " + DumpLogBody(r.directory));
        Line line;
        ASSERT_TRUE(RunUntil([&] { return pc->WaitForLine("error", line, 0) || !endStatus.empty(); }));
        const std::string kept = ReadFileBytes(r.kept);
        EXPECT_TRUE(kept == r.keeps) << kept.size() << " bytes: " << kept.substr(0, 40);
        ASSERT_TRUE(endStatus.empty());
        EXPECT_NE(line.text.find("codes=42418:44201:42411:17004:17000:42709:42707"), std::string::npos) << line.text;
        EXPECT_NE(line.text.find(r.says), std::string::npos) << line.text;
        EXPECT_EQ(link.GetStateIndex(), Link::kConnected);
    }
    EXPECT_FALSE(PathExists(dir / "Sondrix.log"));

    pc->Send("send dumpLog " + dir.Path() + "/");
    ASSERT_TRUE(RunUntil([&] { return !endStatus.empty(); }));
    EXPECT_EQ(endStatus, std::vector<int> {0});
    EXPECT_NE(ReadFileBytes(dir / "Sondrix.log").find("<KArchiveXML"), std::string::npos);
}

class LinkWithRefusedRoutes : public LinkNetwork {
protected:
    LinkWithRefusedRoutes() : LinkNetwork(true) {}
};

TEST_F(LinkNetwork, AHostRouteLeadsToThePCThroughEth0)
{
    // The PC answers from a second address of the host, which the link routes to.
    AddAddress("192.0.2.2");
    Start({"--reply-from", "192.0.2.2"}, {});
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetPeerAddress(), "192.0.2.2");

    KRouteTable routes;
    ASSERT_TRUE(routes.ReadFromFile("/proc/net/route"));
    std::vector<KRouteEntry> found;
    ASSERT_TRUE(routes.FindByDestination("192.0.2.2", found));
    ASSERT_EQ(found.size(), 1u);
    EXPECT_EQ(found[0].GetIface(), "eth0");
    EXPECT_EQ(found[0].GetMaskText(), "255.255.255.255");
}

TEST_F(LinkWithRefusedRoutes, ARouteThatCannotBeAddedDoesNotStopTheConnection)
{
    AddAddress("192.0.2.3");
    Start({"--reply-from", "192.0.2.3"}, {});
    ASSERT_TRUE(RunUntilConnected());
    EXPECT_EQ(link.GetPeerAddress(), "192.0.2.3");
    ASSERT_FALSE(runner.commands.empty());
    EXPECT_EQ(runner.commands.back(),
              (std::vector<std::string> {"/sbin/route", "add", "-host", "192.0.2.3", "gw", "192.0.2.1", "metric", "10"}));
}

}
