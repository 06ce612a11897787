#ifndef PROBE_CONNECTION_SUPPORT_H
#define PROBE_CONNECTION_SUPPORT_H

// The probe side against the fake probe behind the fake timing board: a connection to the
// probe on its own meta communicator, a recording stand-in for the link, and a clock the test
// moves, so that the main loop's ticks and the models' delays pass without waiting.

#include "manual_clock.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe_test_support.h"
#include "recording_corvel_side.h"

#include <algorithm>

class ProbeConnectionTest : public ProbeTest {
protected:
    // The main loop's tick.
    static constexpr int kTick = 51;

    // The daemon with the fake probe as the lines make it, and a connection to the probe that
    // has not yet connected the timing board.
    KConnectionToProbe& Start(const std::vector<std::string>& lines = {}, int portCode = Meta::kPortNmb)
    {
        std::vector<std::string> script = {"probe plug"};
        script.insert(script.end(), lines.begin(), lines.end());
        connection_.reset();
        meta_.reset();
        seen_ = 0;
        StartDaemon(script);
        meta_ = std::make_unique<Meta>(KDiagnosticModeFlag(), SocketPath());
        meta_->SetPortCode(portCode);
        daemonClock_.Hold();
        meta_->SetTimingBoardClocks(daemonClock_, daemonClock_);
        connection_ = std::make_unique<KConnectionToProbe>(meta_.get(), clock_);
        connection_->SetConnectionToCorvel(&link_);
        ResetErrors();
        return *connection_;
    }

    // Start, then ticks until the probe is connected: the connect blink is under way.
    KConnectionToProbe& Connected(const std::vector<std::string>& lines = {}, int portCode = Meta::kPortNmb)
    {
        Start(lines, portCode);
        testing::internal::CaptureStdout();
        for (int i = 0; i < 60 && connection_->GetState() != KConnectionToProbe::kConnected; ++i)
            Tick();
        testing::internal::GetCapturedStdout();
        EXPECT_EQ(KConnectionToProbe::kConnected, connection_->GetState());
        link_.New();
        NewProbeCommands();
        return *connection_;
    }

    // One tick of the probe side after the milliseconds; its result.
    int Tick(int64_t milliseconds = kTick)
    {
        clock_.Advance(milliseconds);
        return connection_->Go();
    }

    // Ticks until the probe side is milliseconds further; the first failure.
    int TicksFor(int milliseconds)
    {
        for (int passed = 0; passed < milliseconds; passed += kTick)
            if (const int result = Tick())
                return result;
        return 0;
    }

    // The probe commands since the last call that are among the given ones (a command with a
    // data byte also by its command byte alone).
    std::vector<std::string> NewCommandsAmong(const std::vector<std::string>& among)
    {
        std::vector<std::string> found;
        for (const std::string& command : NewProbeCommands())
            if (std::find(among.begin(), among.end(), command) != among.end()
                || std::find(among.begin(), among.end(), command.substr(0, command.find(' '))) != among.end())
                found.push_back(command);
        return found;
    }

    ManualClock clock_;
    RecordingCorvelSide link_;
    std::unique_ptr<KConnectionToProbe> connection_;
};

#endif
