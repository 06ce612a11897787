// The link to the application PC while the probe falls silent, through Sondrix's main loop over
// the real probe side and link: the fake serial-interface daemon with its board and probe served
// in the test's own thread on the clock it is (probe/device/clocked_daemon.h), the link on the
// same clock over a real connection to the fake application PC, which the test serves from its
// own thread as well, what either side wrote in the other's socket before the other looks. So
// the 48 s of a probe given up pass at once, and every PC line is stamped with the moment the
// PC saw it. For each PC: how long the probe side holds the loop at a time, when the probe is
// given up, and what becomes of the PC's session.

#include "error/KErrorHandler.h"
#include "error_tree_text.h"
#include "net/KNetObjectEthernetTCP.h"
#include "peers/application_pc_peer.h"
#include "peers/serif_daemon_process.h"
#include "peers/tcp_delivery.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSondrixGraph.h"
#include "probe/core/KSondrixMainLoop.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "probe/device/clocked_daemon.h"
#include "socket/KSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

namespace {

using Link = KSondrixConnectionToCorvel;
using Meta = KProbeMetaCommunicatorTMB;

const int kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
const int kStep = KSondrixMainLoop::kStepPeriodMs + 1;
const int kPeriod = static_cast<int>(Link::kDefaultLifetickRequestPeriod);
const int kTimeout = static_cast<int>(Link::kDefaultLifetickTimeout);
// The probe is unplugged this long after the start, well after it was found.
const int kUnplugMs = 5000;
// How long the loop runs after that, past the probe given up.
const int kAfterUnplugMs = 60000;

// What the PC does while the probe is silent.
enum class Pc {
    kAsks,      // asks for a lifetick again each time its last request was answered
    kAnswers,   // only answers the link's requests
    kMute,      // sends one message more as the probe falls silent, then nothing at all
    kScripted,  // sends the test's messages at their moments, and answers the link's requests
};

// A line at its moment, in milliseconds after the start.
struct Timed {
    int64_t afterStartMs;
    std::string line;
};

class PcLinkThroughASilentProbe : public ::testing::Test {
protected:
    // A line of the PC, at the moment the test served it.
    struct Line {
        int64_t at;
        std::string text;
    };

    // What one run saw, on the daemon's clock.
    struct Run {
        int64_t start = 0;
        int64_t end = 0;                // the main loop's end
        int64_t unplugged = 0;
        std::vector<Line> pcLines;
        int64_t longestHold = 0;        // the longest step of the probe side from the unplug on
        int64_t probeLost = -1;         // the end of the probe side's step that gave it up
        int64_t pcGivenUp = -1;         // the link's step that gave the PC up
        int64_t lastMessage = -1;       // the mute PC's last message
        std::vector<int64_t> linkSteps;
        std::vector<int64_t> asked;     // the PC's lifetick requests
        std::vector<int64_t> answered;  // and the answers to them, in order
    };

    // The main loop's graph: its steps are the test's.
    class SteppedGraph : public KSondrixGraph {
    public:
        explicit SteppedGraph(PcLinkThroughASilentProbe& test) : test_(test) {}
        int GoProbeSide() override { return test_.GoProbeSide(); }
        int GoLink() override { return test_.GoLink(); }

    private:
        PcLinkThroughASilentProbe& test_;
    };

    void SetUp() override { KErrorHandler::DestroyAll(); }

    void TearDown() override
    {
        if (HasFailure()) {
            for (const Line& line : run_.pcLines)
                std::fprintf(stderr, "pc %lld: %s\n", static_cast<long long>(line.at - run_.unplugged),
                             line.text.c_str());
        }
        End();
    }

    // The daemon with its probe, the PC, and the probe side and the link on them, the link
    // connected to the PC straight away (its search is test_pc_link_network's). The probe is
    // unplugged kUnplugMs after the start, and the main loop runs until kAfterUnplugMs after
    // that, unless the probe's lines, the PC's messages and the end are given.
    void Begin(Pc kind, const std::vector<Timed>& probe = {{kUnplugMs, "probe unplug"}},
               const std::vector<Timed>& pc = {}, int64_t endMs = kUnplugMs + kAfterUnplugMs)
    {
        End();
        kind_ = kind;
        run_ = Run();
        pcScript_ = pc;
        daemon_ = std::make_unique<ClockedDaemon>(directory_.Path("serif"), std::vector<std::string>());
        ASSERT_TRUE(daemon_->IsListening());
        run_.start = daemon_->Milliseconds();
        run_.end = run_.start + endMs;
        run_.unplugged = run_.start + kUnplugMs;
        for (const Timed& line : probe)
            daemon_->ApplyAt(run_.start + line.afterStartMs, line.line);
        pc_ = std::make_unique<framepeer::FakeApplicationPc>("127.0.0.1", framepeer::kApplicationPcPort, output_);
        ASSERT_TRUE(pc_->Listen());

        meta_ = std::make_unique<Meta>(KDiagnosticModeFlag(), directory_.Path("serif"));
        meta_->SetPortCode(Meta::kPortNmb);
        meta_->SetTimingBoardClocks(*daemon_, *daemon_);
        meta_->SetProbeAnswerClock(*daemon_);
        probe_ = std::make_unique<KConnectionToProbe>(meta_.get(), *daemon_);
        link_ = std::make_unique<Link>();
        link_->SetClock(*daemon_);
        probe_->SetConnectionToCorvel(link_.get());
        link_->SetConnectionToProbe(probe_.get());
        link_->SetPeerAddress("127.0.0.1");
        ASSERT_EQ(0, link_->OpenCommandConnection()) << ErrorTreeText();
        ASSERT_EQ(0, link_->ChangeState(Link::kConnected)) << ErrorTreeText();
    }

    // Runs the main loop until its end; whether no step failed.
    bool RunMainLoop()
    {
        KSondrixMainLoop loop([this] { return std::make_unique<SteppedGraph>(*this); },
                              [this] { return daemon_->Milliseconds() >= run_.end; },
                              KSondrixMainLoop::kRebuildAgeMs, *daemon_);
        testing::internal::CaptureStdout();
        const KSondrixMainLoop::End end = loop.Run();
        testing::internal::GetCapturedStdout();
        return end == KSondrixMainLoop::End::kInterrupted && loop.GetBuildCount() == 1;
    }

    void End()
    {
        probe_.reset();
        link_.reset();
        meta_.reset();
        pc_.reset();
        daemon_.reset();
        ClockedDaemon::RemoveClientSocket();
    }

    int GoProbeSide()
    {
        const int64_t begun = daemon_->Milliseconds();
        const int result = probe_->Go();
        if (begun >= run_.unplugged) {
            run_.longestHold = std::max(run_.longestHold, daemon_->Milliseconds() - begun);
            if (run_.probeLost < 0 && probe_->GetState() == KConnectionToProbe::kConnecting)
                run_.probeLost = daemon_->Milliseconds();
        }
        return result;
    }

    int GoLink()
    {
        Settle();
        const int result = link_->Go();
        run_.linkSteps.push_back(daemon_->Milliseconds());
        if (run_.pcGivenUp < 0 && link_->GetStateIndex() != Link::kConnected)
            run_.pcGivenUp = daemon_->Milliseconds();
        Settle();
        ActAsPc();
        return result;
    }

    // What the link wrote reaches the PC, which reads it and answers, and what the PC wrote
    // reaches the link, before the clock moves on.
    void Settle()
    {
        const KNetObjectEthernetTCP* connection = link_->GetCommandConnection();
        const int link = connection ? connection->GetSocket()->GetDescriptor() : -1;
        const auto connected = [&] {
            const int pc = pc_->GetConnectionDescriptor();
            return pc >= 0 && link >= 0 && framepeer::AreEndsOfOneConnection(pc, link);
        };
        if (connected()) {
            EXPECT_TRUE(framepeer::WaitDelivered(link, pc_->GetConnectionDescriptor(), 5000));
        }
        pc_->Serve();
        if (connected()) {
            EXPECT_TRUE(framepeer::WaitDelivered(pc_->GetConnectionDescriptor(), link, 5000));
        }
    }

    // The PC's own messages, after the link's step: each waits for the link's next step. The
    // mute PC sends its last one at the last step before the probe falls silent.
    void ActAsPc()
    {
        const int64_t now = daemon_->Milliseconds();
        if (pc_->GetConnectionDescriptor() < 0)
            return;
        if (kind_ == Pc::kScripted) {
            for (; !pcScript_.empty() && run_.start + pcScript_.front().afterStartMs <= now; pcScript_.erase(pcScript_.begin()))
                Apply(pcScript_.front().line);
        } else if (kind_ == Pc::kAsks && run_.answered.size() == run_.asked.size()) {
            Apply("send getLifetick");
            run_.asked.push_back(now);
        } else if (kind_ == Pc::kMute && run_.lastMessage < 0 && now + kStep >= run_.unplugged) {
            Apply("send getLifetick");
            Apply("silent");
            run_.lastMessage = now;
        }
    }

    void Apply(const std::string& line)
    {
        std::string error;
        EXPECT_TRUE(pc_->Apply(line, error)) << line << ": " << error;
    }

    void OnPcLine(const std::string& text)
    {
        const int64_t now = daemon_ ? daemon_->Milliseconds() : 0;
        run_.pcLines.push_back({now, text});
        if (text.rfind("lifetick id=", 0) == 0)
            run_.answered.push_back(now);
    }

    // When the first PC line that starts so came, or -1.
    int64_t FirstPcLine(const std::string& prefix) const
    {
        for (const Line& line : run_.pcLines)
            if (line.text.compare(0, prefix.size(), prefix) == 0)
                return line.at;
        return -1;
    }

    std::size_t PcLines(const std::string& prefix) const
    {
        return static_cast<std::size_t>(std::count_if(run_.pcLines.begin(), run_.pcLines.end(), [&](const Line& line) {
            return line.text.compare(0, prefix.size(), prefix) == 0;
        }));
    }

    serifpeer::SocketDirectory directory_;
    Run run_;
    std::vector<Timed> pcScript_;
    peerprogram::Output output_ {[this](const std::string& text) { OnPcLine(text); }};
    std::unique_ptr<ClockedDaemon> daemon_;
    std::unique_ptr<framepeer::FakeApplicationPc> pc_;
    std::unique_ptr<Meta> meta_;
    std::unique_ptr<KConnectionToProbe> probe_;
    std::unique_ptr<Link> link_;
    Pc kind_ = Pc::kAnswers;
};

// From the first command the probe leaves unanswered, the probe side holds the main loop for
// one exchange at a time, a look for the last one's answer and a wait: the link's steps come
// round between, read the PC's messages and answer them. The probe is still given up after 20
// answer times, and the PC hears of it. A PC that asks for lifeticks has each answered within
// the hold; a PC that only answers the link's requests is kept; a PC that answers nothing is
// given up within its time-out and two holds of its last message.
TEST_F(PcLinkThroughASilentProbe, ThePcsMessagesAreAnsweredBetweenTheHeldSteps)
{
    const int64_t hold = 2 * kAnswerMs + kStep;
    const struct {
        Pc kind;
        const char* name;
    } cases[] = {{Pc::kAsks, "a PC that asks"}, {Pc::kAnswers, "a PC that answers"}, {Pc::kMute, "a mute PC"}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Begin(c.kind));
        ASSERT_TRUE(RunMainLoop()) << ErrorTreeText();
        const int64_t found = FirstPcLine("probeConnected");
        ASSERT_GE(found, 0);
        ASSERT_LT(found, run_.unplugged);

        // The probe side held the loop for one exchange at a time, and gave the probe up when
        // it always did.
        EXPECT_LE(run_.longestHold, hold);
        EXPECT_GT(run_.probeLost - run_.unplugged, (KProbeMetaCommunicator::kUnansweredAnswerTimes - 2) * kAnswerMs);
        EXPECT_LE(run_.probeLost - run_.unplugged, KProbeMetaCommunicator::kUnansweredAnswerTimes * kAnswerMs);

        if (c.kind == Pc::kMute) {
            // Given up once its time-out has passed since the link's step that read its last
            // message, and within two holds more (the request and the give-up each wait for a
            // step); here within its time-out and two holds of sending it, too.
            ASSERT_GE(run_.lastMessage, 0);
            const auto read = std::upper_bound(run_.linkSteps.begin(), run_.linkSteps.end(), run_.lastMessage);
            ASSERT_NE(read, run_.linkSteps.end());
            ASSERT_GE(run_.pcGivenUp, 0);
            EXPECT_GT(run_.pcGivenUp - *read, kTimeout);
            EXPECT_LE(run_.pcGivenUp - *read, kTimeout + 2 * hold);
            EXPECT_LE(run_.pcGivenUp - run_.lastMessage, kTimeout + 2 * hold);
            continue;
        }
        // The PC kept its one session throughout and heard that the probe was lost.
        EXPECT_EQ(-1, run_.pcGivenUp);
        EXPECT_EQ(1u, PcLines("connected from"));
        EXPECT_EQ(0u, PcLines("closed"));
        const int64_t told = FirstPcLine("probeDisconnected");
        EXPECT_GE(told, run_.probeLost);
        EXPECT_LE(told, run_.probeLost + kStep);
        if (c.kind == Pc::kAnswers) {
            // Asked once the link had heard nothing for the period, every time.
            EXPECT_GE(PcLines("lifetick sent"), static_cast<std::size_t>(kAfterUnplugMs / (kPeriod + hold)));
            continue;
        }
        // Every request answered, each within the hold that followed it, one a hold while the
        // probe was silent.
        ASSERT_GE(run_.answered.size() + 1, run_.asked.size());
        int64_t longest = 0;
        std::size_t whileSilent = 0;
        for (std::size_t k = 0; k < run_.answered.size(); ++k) {
            longest = std::max(longest, run_.answered[k] - run_.asked[k]);
            whileSilent += run_.answered[k] > run_.unplugged ? 1 : 0;
        }
        EXPECT_LE(longest, hold);
        EXPECT_GE(whileSilent, static_cast<std::size_t>(kAfterUnplugMs / hold));
    }
}

// What the PC was told succeeded is what the probe shows, through a recovery of the probe. A
// command that only changes a model (a single-colour LED's) is taken at once and carried out
// once the probe answers, also when the probe left the command's first send unanswered; one
// that must reach the probe at once (a colour of the three-coloured LED) while the probe is
// being recovered is refused with an error, and changes nothing: the LED shows what it showed,
// and the commands after it act on that. A colour the LED falls back to by itself after its
// hold time is shown, however the probe answered its first send.
TEST_F(PcLinkThroughASilentProbe, WhatThePcWasToldIsWhatTheProbeShowsThroughARecovery)
{
    const std::string on = "send setFeedbackLed ";
    const std::string activate = "send activateThreeColouredFeedbackLed ";
    const std::string colour = "send setThreeColouredFeedbackLed ";
    struct Case {
        const char* name;
        std::vector<Timed> probe;
        std::vector<Timed> pc;
        std::string shows;     // the probe's LEDs at the end
        std::size_t errors;    // the errors the PC heard
    };
    const Case cases[] = {
        {"the exterior-button LED on, the answer to its first send dropped", {{5000, "probe drop 1 50"}},
         {{5000, on + "1 -1 400 -1"}}, "acquisition=off exterior=on colour=off", 0},
        {"the acquisition LED on, the answer to its first send dropped", {{5000, "probe drop 1 48"}},
         {{5000, on + "0 -1 400 -1"}}, "acquisition=on exterior=off colour=off", 0},
        {"red for its hold time, the answer to green after it dropped", {{6000, "probe drop 1 53"}},
         {{5000, activate + "1"}, {6000, colour + "1"}}, "acquisition=off exterior=off colour=green", 0},
        {"the same, then off", {{6000, "probe drop 1 53"}},
         {{5000, activate + "1"}, {6000, colour + "1"}, {20000, activate + "0"}},
         "acquisition=off exterior=off colour=off", 0},
        {"red refused while the probe is silent, then off", {{5000, "probe unplug"}, {20000, "probe plug"}},
         {{4000, activate + "1"}, {8000, colour + "1"}, {35000, activate + "0"}},
         "acquisition=off exterior=off colour=off", 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Begin(Pc::kScripted, c.probe, c.pc, 40000));
        ASSERT_TRUE(RunMainLoop()) << ErrorTreeText();
        EXPECT_EQ(1u, PcLines("probeConnected"));
        EXPECT_EQ(0u, PcLines("probeDisconnected"));
        EXPECT_EQ(c.errors, PcLines("error"));
        const std::string shows = daemon_->Probe().Showing().Text();
        EXPECT_EQ(c.shows, shows.substr(0, shows.find(" beeper=")));
        if (HasFailure())
            return;
    }
}

}
