#ifndef PROBE_TEST_SUPPORT_H
#define PROBE_TEST_SUPPORT_H

// Tests against the fake probe behind the fake timing board (peers/probe_peer.h): the daemon
// with probe lines, a meta communicator on it, and what the probe received.

#include "probe/device/KProbeCommunicator.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "serif_test_support.h"
#include "util/KClock.h"
#include "util/KTime.h"

#include <memory>
#include <sstream>
#include <string>
#include <vector>

// The clock of the wait for the probe's answers, read from what the daemon shows: it stands
// still while the probe answers the command sent last, and passes one answer time (2500 ms and
// 1) at every reading once the daemon has shown that the probe stayed silent on it or held its
// answer back. A dropped or
// late answer so ends the wait at once, and an answer a loaded machine makes late still comes
// within it. (The daemon writes the probe's line before it acknowledges the send, so the line
// of the command waited for is there when the wait begins.)
class ProbeSilenceClock : public DaemonLineClock {
public:
    explicit ProbeSilenceClock(const std::unique_ptr<serifpeer::DaemonProcess>& daemon)
        : DaemonLineClock(daemon, KProbeMetaCommunicatorTMB::kProbeAnswerMilliseconds + 1)
    {
    }

protected:
    bool Passing() const override
    {
        const std::vector<std::string> lines = Daemon().LinesStartingWith("probe command=");
        if (lines.empty())
            return false;
        const std::string& last = lines.back();
        const auto endsWith = [&last](const std::string& end) {
            return last.size() >= end.size() && last.compare(last.size() - end.size(), end.size(), end) == 0;
        };
        return endsWith(" silent") || endsWith(" held");
    }
};

class ProbeTest : public SerifDaemonTest {
protected:
    using Meta = KProbeMetaCommunicatorTMB;

    // Starts the daemon with the fake probe (as the lines make it) and a meta communicator on
    // it for the port code, connected to the timing board. The board's waits for the daemon's
    // and its own answers end only with the answer, however late a loaded machine makes it.
    Meta& Connect(const std::vector<std::string>& lines = {}, int portCode = Meta::kPortNmb, bool trace = false)
    {
        std::vector<std::string> script = {"probe plug"};
        script.insert(script.end(), lines.begin(), lines.end());
        meta_.reset();
        seen_ = 0;
        StartDaemon(script);
        KDiagnosticModeFlag flag;
        flag.Set(trace);
        meta_ = std::make_unique<Meta>(flag, SocketPath());
        meta_->SetPortCode(portCode);
        daemonClock_.Hold();
        meta_->SetTimingBoardClocks(daemonClock_, daemonClock_);
        testing::internal::CaptureStdout();
        EXPECT_EQ(0, meta_->ConnectToProbe()) << ErrorTreeText();
        testing::internal::GetCapturedStdout();
        ResetErrors();
        return *meta_;
    }

    // Connect, configure the probe's port and identify the probe; its command set.
    KProbeCommunicator& Identified(const std::vector<std::string>& lines = {}, int portCode = Meta::kPortNmb,
                                   bool trace = false)
    {
        Connect(lines, portCode, trace);
        EXPECT_EQ(0, meta_->ConfigureProbePort());
        EXPECT_EQ(0, meta_->SetSystemInfoProbe());
        EXPECT_NE(nullptr, meta_->GetProbeCommunicator());
        ResetErrors();
        NewProbeCommands();
        return *meta_->GetProbeCommunicator();
    }

    // The commands the probe has received since the last call: "COMMAND" or "COMMAND DATA".
    std::vector<std::string> NewProbeCommands()
    {
        const std::vector<std::string> lines = daemon_->LinesStartingWith("probe command=");
        std::vector<std::string> commands;
        for (; seen_ < lines.size(); ++seen_) {
            std::istringstream words(lines[seen_]);
            std::string command;
            std::string next;
            words >> command >> command >> next;
            std::string entry = command.substr(command.find('=') + 1);
            if (next.compare(0, 5, "data=") == 0)
                entry += " " + next.substr(5);
            commands.push_back(entry);
        }
        return commands;
    }

    // Changes the running probe.
    void Change(const std::string& line) { ASSERT_TRUE(daemon_->Apply(line)) << line; }

    // The alarm document as the PC receives it.
    static std::string Alarm(const std::string& serial, const std::string& condition,
                             const std::vector<std::string>& brokenLeds = {})
    {
        std::string text = "<Alarm>\r\n";
        text += serial.empty() ? "<ProbeSerialNumber/>\r\n" : "<ProbeSerialNumber>" + serial + "</ProbeSerialNumber>\r\n";
        text += "<Condition>" + condition + "</Condition>\r\n";
        for (const std::string& led : brokenLeds)
            text += "<BrokenLed>" + led + "</BrokenLed>\r\n";
        return text + "</Alarm>\r\n";
    }

    std::unique_ptr<Meta> meta_;
    std::size_t seen_ = 0;
    ProbeSilenceClock silence_ {daemon_};
};

#endif
