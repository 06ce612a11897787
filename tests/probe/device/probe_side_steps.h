#ifndef PROBE_SIDE_STEPS_H
#define PROBE_SIDE_STEPS_H

// The probe side stepped as the main loop steps it: the connection to the probe on its meta
// communicator, timing board and serif client, against the fake daemon with its board and the
// fake probe, all on one clock that the daemon moves (clocked_daemon.h), with a recording
// stand-in for the link. A test derives from it, starts the daemon with the probe's lines, and
// looks at what the probe received and showed and at what the link heard, each at its moment.

#include "clocked_daemon.h"
#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "peers/serif_daemon_process.h"
#include "probe/core/KSondrixMainLoop.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeLoopBound.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "probe/held_steps.h"
#include "probe_steps.h"
#include "recording_corvel_side.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class ProbeSideSteps : public ::testing::Test {
protected:
    using Meta = KProbeMetaCommunicatorTMB;
    using Connection = KConnectionToProbe;

    // What the link hears of a press of button 1.
    static constexpr const char* kPress = "OnButtonEvent(0,1)";
    // The main loop's step: one begins once more than 50 ms have passed since the last began.
    static constexpr int kStep = KSondrixMainLoop::kStepPeriodMs + 1;

    // A report to the link at the end of the step that made it.
    struct Report {
        int64_t at;
        std::string call;
    };

    void SetUp() override { KErrorHandler::DestroyAll(); }

    void TearDown() override
    {
        if (HasFailure() && daemon_) {
            const std::vector<ClockedDaemon::Line>& lines = daemon_->Lines();
            for (std::size_t i = lines.size() > 300 ? lines.size() - 300 : 0; i < lines.size(); ++i)
                std::fprintf(stderr, "daemon %lld: %s\n", static_cast<long long>(lines[i].at - kStart),
                             lines[i].text.c_str());
            for (const Report& report : reports_)
                std::fprintf(stderr, "link %lld: %s\n", static_cast<long long>(report.at - kStart), report.call.c_str());
        }
        connection_.reset();
        meta_.reset();
        daemon_.reset();
        ClockedDaemon::RemoveClientSocket();
    }

    // The daemon with the probe as the lines make it, and a meta communicator on it, not yet
    // connected to the timing board, on the daemon's clock.
    void StartDaemonAndMeta(const std::vector<std::string>& lines)
    {
        connection_.reset();
        meta_.reset();
        daemon_.reset();
        reports_.clear();
        daemon_ = std::make_unique<ClockedDaemon>(directory_.Path("serif"), lines);
        ASSERT_TRUE(daemon_->IsListening());
        meta_ = std::make_unique<Meta>(KDiagnosticModeFlag(), directory_.Path("serif"));
        meta_->SetPortCode(Meta::kPortNmb);
        meta_->SetTimingBoardClocks(*daemon_, *daemon_);
        meta_->SetProbeAnswerClock(*daemon_);
    }

    // The same, the meta communicator connected to the timing board.
    void StartMeta(const std::vector<std::string>& lines = {})
    {
        StartDaemonAndMeta(lines);
        testing::internal::CaptureStdout();
        const int connected = meta_->ConnectToProbe();
        testing::internal::GetCapturedStdout();
        ASSERT_EQ(0, connected) << ErrorTreeText();
        KErrorHandler::DestroyAll();
    }

    // The commands the probe has received: "COMMAND" or "COMMAND DATA".
    std::vector<std::string> ProbeCommands() const
    {
        std::vector<std::string> commands;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            const std::size_t command = line.text.find('=') + 1;
            std::string entry = line.text.substr(command, line.text.find(' ', command) - command);
            const std::size_t data = line.text.find(" data=");
            if (data != std::string::npos)
                entry += " " + line.text.substr(data + 6, line.text.find(' ', data + 6) - data - 6);
            commands.push_back(entry);
        }
        return commands;
    }

    // The command sent as the probe side's steps send it: its result; the calls, and the
    // longest of them. Every call that leaves the command to the next step says only that.
    int CommandOverSteps(uint8_t command, uint8_t& answer, std::size_t& calls, int64_t& longest)
    {
        calls = 0;
        longest = 0;
        int64_t begun = daemon_->Milliseconds();
        uint8_t status = 0;
        return SendOverSteps(*meta_, 1, &command, 1, &answer, status, [&](int result) {
            ++calls;
            longest = std::max(longest, daemon_->Milliseconds() - begun);
            begun = daemon_->Milliseconds();
            if (result == KProbeMetaCommunicator::kErrorNotAnswering) {
                EXPECT_EQ(std::vector<int>({KProbeMetaCommunicator::kErrorNotAnswering}), ErrorCodes());
            }
        });
    }

    // The daemon with the probe as the lines make it and the probe side on it, stepped until
    // the probe is connected and its connect blink is over; the reports so far are set aside.
    void Start(const std::vector<std::string>& lines = {})
    {
        StartDaemonAndMeta(lines);
        connection_ = std::make_unique<Connection>(meta_.get(), *daemon_);
        connection_->SetConnectionToCorvel(&link_);
        link_.New();
        errorsSeen_ = link_.errors.size();
        steps_.clear();
        lastStep_ = daemon_->Milliseconds() - kStep;
        longest_ = 0;
        testing::internal::CaptureStdout();
        const bool stepped = StepsUntil(daemon_->Milliseconds() + 3000);
        testing::internal::GetCapturedStdout();
        ASSERT_TRUE(stepped) << ErrorTreeText();
        ASSERT_EQ(Connection::kConnected, connection_->GetState());
        ASSERT_EQ(1u, reports_.size());
        EXPECT_EQ("OnProbeConnected(NMB-2345,type 0,markers 9,tip 3)", reports_.front().call);
        reports_.clear();
        longest_ = 0;
    }

    // One step at its time; false when it failed (the process would end, or build anew).
    bool Step()
    {
        const int64_t due = lastStep_ + kStep;
        if (daemon_->Milliseconds() < due)
            daemon_->Advance(static_cast<int>(due - daemon_->Milliseconds()));
        lastStep_ = daemon_->Milliseconds();
        const int result = connection_->Go();
        longest_ = std::max(longest_, daemon_->Milliseconds() - lastStep_);
        steps_.push_back({lastStep_, daemon_->Milliseconds() - lastStep_});
        for (const std::string& call : link_.New()) {
            std::string report = call;
            // What an error says, root first, as the link read it at the call.
            if (call == "OnError()")
                report += " " + link_.errors.at(errorsSeen_++);
            reports_.push_back({daemon_->Milliseconds(), report});
        }
        return result == 0;
    }

    // Steps until the moment, or until one fails; whether none failed.
    bool StepsUntil(int64_t moment)
    {
        while (daemon_->Milliseconds() < moment)
            if (!Step())
                return false;
        return true;
    }

    // The moment the next step begins.
    int64_t NextStep() const { return std::max(lastStep_ + kStep, daemon_->Milliseconds()); }

    // The reports, as their calls.
    std::vector<std::string> Calls() const
    {
        std::vector<std::string> calls;
        for (const Report& report : reports_)
            calls.push_back(report.call);
        return calls;
    }

    // The reports other than the probe's own readings: a press, a hold and a release of button
    // 1 and its 25 degrees on each sensor (any other reading is one of another command's answer),
    // and the probe lost or found.
    std::vector<std::string> Unexpected() const
    {
        std::vector<std::string> unexpected;
        for (const Report& report : reports_) {
            const std::string& call = report.call;
            const bool reading = call.rfind("OnButtonEvent(", 0) == 0 ? call.size() == 18 && call.compare(15, 3, ",1)") == 0
                                                                      : call.rfind("OnTemperatureEvent(25,", 0) == 0;
            if (!reading)
                unexpected.push_back(call);
        }
        return unexpected;
    }

    // Presses button 1 at the moment and steps until the later one: none may fail, and the link
    // may hear nothing but the probe's own readings, the press first. How long after the
    // moment the press reached the link.
    int64_t PressedAt(int64_t moment, int64_t until)
    {
        daemon_->ApplyAt(moment, "probe press 1");
        EXPECT_TRUE(StepsUntil(until)) << ErrorTreeText();
        EXPECT_EQ(std::vector<std::string>(), Unexpected());
        const int64_t pressed = FirstReport("OnButtonEvent(");
        EXPECT_EQ(pressed, FirstReport(kPress));
        EXPECT_GE(pressed, moment);
        return pressed - moment;
    }

    // When the first report that starts so came, or -1.
    int64_t FirstReport(const std::string& prefix) const
    {
        for (const Report& report : reports_)
            if (report.call.compare(0, prefix.size(), prefix) == 0)
                return report.at;
        return -1;
    }

    int64_t HeldWithin(int64_t from, int64_t to) const { return heldsteps::HeldWithin(steps_, from, to); }
    int64_t MostHeldInAMinute(int64_t from, int64_t until) const { return heldsteps::MostHeldInAMinute(steps_, from, until); }
    // The most sends the probe left untaken, each one held exchange, in any window of the bound
    // over all items that begins within the moments.
    int MostHeldInTheBoundsWindow(int64_t from, int64_t until) const
    {
        std::vector<int64_t> untaken;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command="))
            if (line.text.find(" silent") != std::string::npos)
                untaken.push_back(line.at);
        return heldsteps::MostWithin(untaken, KProbeLoopBound::kWindowMs, from, until);
    }

    // Clicks of button 1 from the moment on, every seven seconds for a while, 300 ms each; the
    // moments they begin.
    std::vector<int64_t> Clicks(int64_t from, int count)
    {
        std::vector<int64_t> clicks;
        for (int k = 0; k < count; ++k) {
            const int64_t at = from + 7000 * k;
            daemon_->ApplyAt(at, "probe press 1");
            daemon_->ApplyAt(at + 300, "probe release 1");
            clicks.push_back(at);
        }
        return clicks;
    }

    // The clicks whose press reached the link while it was held.
    int ClicksReported(const std::vector<int64_t>& clicks) const
    {
        int reported = 0;
        for (const int64_t click : clicks)
            reported += std::any_of(reports_.begin(), reports_.end(), [&](const Report& r) {
                return r.call == kPress && r.at >= click && r.at <= click + 300 + kStep;
            });
        return reported;
    }

    // The top codes of the errors the link heard.
    std::vector<int> ErrorTops() const
    {
        std::vector<int> tops;
        for (const Report& report : reports_)
            if (report.call.rfind("OnError() ", 0) == 0)
                tops.push_back(std::stoi(report.call.substr(report.call.find(' ', 10) + 1)));
        return tops;
    }

    // What the probe showed: at the moment, from the moment on, and all along between two.
    std::string ShowsAt(int64_t at) const { return daemon_->ShowsAt(at); }
    int64_t ShownFrom(int64_t from, const std::string& text) const { return daemon_->ShownFrom(from, text); }
    bool ShownAllAlong(int64_t from, int64_t until, const std::string& text) const
    {
        return daemon_->ShownAllAlong(from, until, text);
    }

    std::size_t Connections() const { return daemon_->LinesStartingWith("client connected").size(); }

    // The daemon's lines that start with the prefix, as their texts.
    std::vector<std::string> DaemonLines(const std::string& prefix) const
    {
        std::vector<std::string> texts;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith(prefix))
            texts.push_back(line.text);
        return texts;
    }

    static constexpr int64_t kStart = 1000000;
    serifpeer::SocketDirectory directory_;
    std::unique_ptr<ClockedDaemon> daemon_;
    std::unique_ptr<Meta> meta_;
    std::unique_ptr<Connection> connection_;
    RecordingCorvelSide link_;
    std::size_t errorsSeen_ = 0;
    std::vector<Report> reports_;
    // Each step's beginning and length.
    heldsteps::Steps steps_;
    int64_t lastStep_ = 0;
    int64_t longest_ = 0;
};

#endif
