#ifndef CLOCKED_SONDRIX_H
#define CLOCKED_SONDRIX_H

// Sondrix's main loop over the real probe side and link, on the clock of the fake serial-interface
// daemon with its board and probe (probe/device/clocked_daemon.h), served in the test's own
// thread: the link over real connections to the fake application PC, and, where it searches,
// to the fake configuration service, both served from the test's thread as well, what either
// side wrote in the other's socket before the other looks. So minutes of a silent probe pass at
// once, every PC line is stamped with the moment the PC saw it, and a run gives one verdict on
// any machine. A test derives from it and looks at each step through the hooks.
//
// The service answers on the daemon's clock, a delay the test may set after each query, and
// datagrams the test sends to the link's configuration connection go at moments of that clock
// too. The link's wait for the service's answer lets its time pass on that clock up to its
// length, serving what falls due on the way, and ends as soon as something has come: a wait
// sees only what was sent by its end, so a wait too short for the answer is seen to be.

#include "error/KErrorHandler.h"
#include "error_tree_text.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "peers/application_pc_peer.h"
#include "peers/config_service_peer.h"
#include "peers/serif_daemon_process.h"
#include "peers/tcp_delivery.h"
#include "probe/core/KConnectionToCorvelStateConnecting.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSondrixGraph.h"
#include "probe/core/KSondrixMainLoop.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "probe/device/clocked_daemon.h"
#include "socket/KSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
#include <memory>
#include <poll.h>
#include <string>
#include <unistd.h>
#include <utility>
#include <vector>

class ClockedSondrix : public ::testing::Test {
public:
    using Link = KSondrixConnectionToCorvel;

    static constexpr int kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
    static constexpr int kStep = KSondrixMainLoop::kStepPeriodMs + 1;
    // The longest a probe side's step holds the loop, a look for the last answer and a wait,
    // with the loop's period before the link's step.
    static constexpr int kHold = 2 * kAnswerMs + kStep;

protected:

    // A line of the PC, at the moment the test served it, and how many of the link's steps had
    // begun then.
    struct Line {
        int64_t at;
        std::string text;
        uint64_t step = 0;
    };

    void SetUp() override { KErrorHandler::DestroyAll(); }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const Line& line : pcLines_)
                std::fprintf(stderr, "pc %lld: %s\n", static_cast<long long>(line.at - shownFrom_), line.text.c_str());
        }
        End();
    }

    // The daemon with its probe (and the daemon lines), the PC, and the probe side and the link
    // on them. The link is connected to the PC straight away, or, searching, finds it through
    // the configuration service once the probe side has found the probe.
    void Begin(const std::vector<std::string>& daemonLines, bool searching)
    {
        End();
        pcLines_.clear();
        // Queries of an earlier run's link went to no service of this one.
        searchRecord_ = KLogger::GetInstance()->GetCount() + 1;
        daemon_ = std::make_unique<ClockedDaemon>(directory_.Path("serif"), daemonLines);
        ASSERT_TRUE(daemon_->IsListening());
        linkClock_ = std::make_unique<ServingClock>(*this);
        ASSERT_TRUE(BringPcBack());

        meta_ = std::make_unique<KProbeMetaCommunicatorTMB>(KDiagnosticModeFlag(), directory_.Path("serif"));
        meta_->SetPortCode(KProbeMetaCommunicatorTMB::kPortNmb);
        meta_->SetTimingBoardClocks(*daemon_, *daemon_);
        meta_->SetProbeAnswerClock(*daemon_);
        probe_ = std::make_unique<KConnectionToProbe>(meta_.get(), *daemon_);
        link_ = std::make_unique<Link>();
        link_->SetClock(*linkClock_);
        probe_->SetConnectionToCorvel(link_.get());
        link_->SetConnectionToProbe(probe_.get());
        if (searching) {
            service_ = std::make_unique<framepeer::ConfigService>(
                framepeer::ConfigServiceOptions(), [this](const framepeer::ConfigServiceEvent& event) {
                    // An answer goes at its moment: the link reads nothing between that and
                    // the next time the test serves.
                    if (event.kind == framepeer::ConfigServiceEvent::Answer)
                        serviceAnswers_.push_back(event.due >= 0 ? event.due : daemon_->Milliseconds());
                    if (event.kind == framepeer::ConfigServiceEvent::Query)
                        OnServiceQuery(daemon_->Milliseconds());
                });
            service_->SetAnswerClock([this] { return daemon_->Milliseconds(); }, serviceDelayMs_);
            ASSERT_TRUE(service_->Listen());
            return;
        }
        link_->SetPeerAddress("127.0.0.1");
        ASSERT_EQ(0, link_->OpenCommandConnection()) << ErrorTreeText();
        ASSERT_EQ(0, link_->ChangeState(Link::kConnected)) << ErrorTreeText();
    }

    // Runs the main loop until done() holds at the start of a step; whether no step failed.
    bool RunMainLoop(const std::function<bool()>& done)
    {
        KSondrixMainLoop loop([this] { return std::make_unique<SteppedGraph>(*this); }, done,
                              KSondrixMainLoop::kRebuildAgeMs, *daemon_);
        // Sondrix writes to standard output at every failed step; a check that failed meanwhile
        // is written there too, and shown.
        const bool failed = HasFailure();
        testing::internal::CaptureStdout();
        const KSondrixMainLoop::End end = loop.Run();
        const std::string written = testing::internal::GetCapturedStdout();
        if (!failed && HasFailure())
            std::fprintf(stderr, "%s", written.c_str());
        return end == KSondrixMainLoop::End::kInterrupted && loop.GetBuildCount() == 1;
    }

    void End()
    {
        probe_.reset();
        link_.reset();
        meta_.reset();
        pc_.reset();
        service_.reset();
        daemon_.reset();
        linkClock_.reset();
        serviceAnswers_.clear();
        configDatagrams_.clear();
        if (sender_ >= 0)
            close(sender_);
        sender_ = -1;
        ClockedDaemon::RemoveClientSocket();
    }

    // What the test looks at after the probe side's step (begun when it began) and after the
    // link's.
    virtual void AfterProbeSide(int64_t /*begun*/) {}
    virtual void AfterLink() {}
    // What the test does each time the link reads its clock during its step: a PC of its own
    // writes what falls due meanwhile (WriteToLinkNow), which the link reads in that step, as it
    // reads what a PC sent while a command of its waited for the probe.
    virtual void WhileLinkSteps() {}
    // The configuration service took a query of the link's, at that moment.
    virtual void OnServiceQuery(int64_t /*at*/) {}

    // How long after a query the service's answer goes, on the daemon's clock, for the runs
    // begun from now on; 0 (at once) unless set.
    void SetServiceAnswerDelay(int milliseconds) { serviceDelayMs_ = milliseconds; }

    // A datagram for the link's configuration connection, sent from a socket of the test's at
    // that moment of the daemon's clock (as soon as the test serves, for a moment past); dropped
    // when the link has no configuration connection then.
    void SendToConfigConnectionAt(int64_t moment, const std::string& datagram)
    {
        configDatagrams_.push_back({moment, datagram});
    }

    // The PC goes: its connection and its port close, and its configuration service answers
    // nobody. It comes back listening, and the service answers again.
    void SendPcAway()
    {
        pc_.reset();
        if (service_)
            service_->SetSilent(true);
    }
    bool BringPcBack()
    {
        pc_ = std::make_unique<framepeer::FakeApplicationPc>("0.0.0.0", framepeer::kApplicationPcPort, output_);
        if (service_)
            service_->SetSilent(false);
        return pc_->Listen();
    }

    // A line for the PC to act on now; false when there is no PC.
    void ApplyToPc(const std::string& line)
    {
        std::string error;
        ASSERT_TRUE(pc_ != nullptr) << line;
        EXPECT_TRUE(pc_->Apply(line, error)) << line << ": " << error;
    }

    // The same, while the link's step runs (WhileLinkSteps): what the PC wrote is there for the
    // link's next reading.
    void WriteToLinkNow(const std::string& line)
    {
        ApplyToPc(line);
        const KNetObjectEthernetTCP* connection = link_->GetCommandConnection();
        if (connection && PcConnected()) {
            EXPECT_TRUE(framepeer::WaitDelivered(pc_->GetConnectionDescriptor(), connection->GetSocket()->GetDescriptor(), 5000));
        }
    }

    bool PcConnected() const { return pc_ && pc_->GetConnectionDescriptor() >= 0; }

    // The PC's lines that start so, and when the first came (-1 for none).
    std::vector<Line> PcLines(const std::string& prefix) const
    {
        std::vector<Line> found;
        for (const Line& line : pcLines_)
            if (line.text.compare(0, prefix.size(), prefix) == 0)
                found.push_back(line);
        return found;
    }
    int64_t FirstPcLine(const std::string& prefix) const
    {
        const std::vector<Line> found = PcLines(prefix);
        return found.empty() ? -1 : found.front().at;
    }

    // When the configuration service sent its answers.
    const std::vector<int64_t>& ServiceAnswers() const { return serviceAnswers_; }

    // What the link wrote reaches the PC, which reads it and answers, and what the PC wrote
    // reaches the link; the queries of a searching link reach the service, which answers them,
    // and the answers reach the link; all before the clock moves on.
    void Settle()
    {
        const KNetObjectEthernetTCP* connection = link_->GetCommandConnection();
        const int link = connection ? connection->GetSocket()->GetDescriptor() : -1;
        const auto connected = [&] {
            const int pc = pc_ ? pc_->GetConnectionDescriptor() : -1;
            return pc >= 0 && link >= 0 && framepeer::AreEndsOfOneConnection(pc, link);
        };
        if (connected()) {
            EXPECT_TRUE(framepeer::WaitDelivered(link, pc_->GetConnectionDescriptor(), 5000));
        }
        if (pc_)
            pc_->Serve();
        if (connected()) {
            EXPECT_TRUE(framepeer::WaitDelivered(pc_->GetConnectionDescriptor(), link, 5000));
        }
        SettleSearch();
    }

    int64_t shownFrom_ = 0;
    std::vector<Line> pcLines_;
    std::unique_ptr<ClockedDaemon> daemon_;
    std::unique_ptr<KProbeMetaCommunicatorTMB> meta_;
    std::unique_ptr<KConnectionToProbe> probe_;
    std::unique_ptr<Link> link_;

private:
    // The main loop's graph: its steps are the test's.
    class SteppedGraph : public KSondrixGraph {
    public:
        explicit SteppedGraph(ClockedSondrix& test) : test_(test) {}
        int GoProbeSide() override
        {
            const int64_t begun = test_.daemon_->Milliseconds();
            const int result = test_.probe_->Go();
            test_.AfterProbeSide(begun);
            return result;
        }
        int GoLink() override
        {
            ++test_.linkSteps_;
            test_.Settle();
            test_.linkStepping_ = true;
            const int result = test_.link_->Go();
            test_.linkStepping_ = false;
            test_.Settle();
            test_.AfterLink();
            return result;
        }

    private:
        ClockedSondrix& test_;
    };

    // The link's clock: the daemon's. While the link waits for an answer of the PC (the
    // connection request's), the PC is served and time moves on a millisecond at a time; while
    // it waits on its configuration connection, time moves on to what falls due within the
    // wait, and the wait ends once something came or its length has passed.
    class ServingClock : public KClock {
    public:
        explicit ServingClock(ClockedSondrix& test) : test_(test) {}
        KMillisecondStamp Now() const override
        {
            const KMillisecondStamp now = test_.daemon_->Now();
            if (test_.linkStepping_) {
                // Not again from within.
                test_.linkStepping_ = false;
                test_.WhileLinkSteps();
                test_.linkStepping_ = true;
            }
            return now;
        }
        // What falls due meanwhile on the configuration connection goes, so that a wait that
        // pauses between polls sees it as one that blocks.
        void Sleep(int milliseconds) const override
        {
            test_.daemon_->Sleep(milliseconds);
            test_.SettleSearch();
        }
        bool WaitForInput(KInputWait& input, int milliseconds) const override
        {
            const KNetObjectEthernetUDP* config = test_.link_->GetConfigConnection();
            if (config && &input == static_cast<const KInputWait*>(config) && config->GetSocket()) {
                test_.WaitForConfigInput(config->GetSocket()->GetDescriptor(), milliseconds);
                return true;
            }
            test_.Settle();
            test_.daemon_->Advance(1);
            return true;
        }

    private:
        ClockedSondrix& test_;
    };

    // Up to the milliseconds on the daemon's clock, until the descriptor has something to read:
    // the service's answers and the test's datagrams go at their moments on the way.
    void WaitForConfigInput(int descriptor, int milliseconds)
    {
        const int64_t end = daemon_->Milliseconds() + std::max(milliseconds, 0);
        for (;;) {
            Settle();
            pollfd entry {descriptor, POLLIN, 0};
            const int64_t now = daemon_->Milliseconds();
            if (poll(&entry, 1, 0) > 0 || now >= end)
                return;
            int64_t next = end;
            for (const int64_t due : {service_ ? service_->NextAnswerDue() : int64_t {-1}, NextConfigDatagram()})
                if (due > now && due < next)
                    next = due;
            daemon_->Advance(static_cast<int>(next - now));
        }
    }

    // When the next of the test's datagrams is due; -1 when none is.
    int64_t NextConfigDatagram() const
    {
        int64_t next = -1;
        for (const auto& datagram : configDatagrams_)
            if (next < 0 || datagram.first < next)
                next = datagram.first;
        return next;
    }

    // Sends the test's datagrams that are due to the link's configuration connection; whether
    // any went.
    bool SendDueConfigDatagrams()
    {
        const KNetObjectEthernetUDP* config = link_->GetConfigConnection();
        const uint16_t port = config && config->GetSocket() ? framepeer::LocalPort(config->GetSocket()->GetDescriptor()) : 0;
        bool sent = false;
        const int64_t now = daemon_->Milliseconds();
        for (auto datagram = configDatagrams_.begin(); datagram != configDatagrams_.end();) {
            if (datagram->first > now) {
                ++datagram;
                continue;
            }
            if (port != 0) {
                if (sender_ < 0)
                    sender_ = framepeer::OpenUdp(0);
                EXPECT_TRUE(framepeer::SendDatagram(sender_, port, datagram->second));
                sent = true;
            }
            datagram = configDatagrams_.erase(datagram);
        }
        return sent;
    }

    // A query the link sent reaches the service, and its answer the link.
    void SettleSearch()
    {
        const uint32_t queries = CountSince(searchRecord_, KConnectionToCorvelStateConnecting::kClassNumber, kQueryPoint);
        searchRecord_ = KLogger::GetInstance()->GetCount() + 1;
        if (!service_)
            return;
        const auto soon = [] { return std::chrono::steady_clock::now() + std::chrono::seconds(5); };
        if (queries > 0) {
            EXPECT_TRUE(framepeer::WaitReadable(service_->GetDescriptor(), soon()));
        }
        const std::size_t answered = serviceAnswers_.size();
        EXPECT_EQ(service_->Serve(), 0);
        const bool datagrams = SendDueConfigDatagrams();
        const KNetObjectEthernetUDP* config = link_->GetConfigConnection();
        if ((serviceAnswers_.size() > answered || datagrams) && config) {
            EXPECT_TRUE(framepeer::WaitReadable(config->GetSocket()->GetDescriptor(), soon()));
        }
    }

    // How many timing points of the class and number were logged from the record on.
    static uint32_t CountSince(uint32_t first, int classNumber, int number)
    {
        const KLogger* logger = KLogger::GetInstance();
        uint32_t count = 0;
        for (uint32_t k = first; k != logger->GetCount() + 1; ++k) {
            const KLogRecord& r = logger->GetRecords()[k % logger->GetCapacity()];
            count += r.eventType == kLogTimingPoint && r.classNumber == classNumber && r.number == number;
        }
        return count;
    }

    // The Connecting state's timing point of a query to the service.
    static constexpr int kQueryPoint = 4;

    serifpeer::SocketDirectory directory_;
    peerprogram::Output output_ {[this](const std::string& text) {
        pcLines_.push_back({daemon_ ? daemon_->Milliseconds() : 0, text, linkSteps_});
    }};
    std::unique_ptr<ServingClock> linkClock_;
    std::unique_ptr<framepeer::FakeApplicationPc> pc_;
    std::unique_ptr<framepeer::ConfigService> service_;
    std::vector<int64_t> serviceAnswers_;
    uint32_t searchRecord_ = 1;
    int serviceDelayMs_ = 0;
    std::vector<std::pair<int64_t, std::string>> configDatagrams_;
    int sender_ = -1;
    uint64_t linkSteps_ = 0;
    bool linkStepping_ = false;
};

#endif
