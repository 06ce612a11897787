#ifndef SERIF_TEST_SUPPORT_H
#define SERIF_TEST_SUPPORT_H

// Tests against the fake serial-interface daemon (peers/serif_daemon_process.h): a private
// socket directory, the daemon on demand, and the client's own socket removed afterwards.

#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "peers/serif_daemon_process.h"
#include "peers/serif_peer.h"
#include "probe/device/serif.h"
#include "util/KClock.h"
#include "util/KTime.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <sys/stat.h>
#include <unistd.h>
#include <vector>

// A clock read from what the daemon shows: it stands still until the daemon has shown the
// silence a test waits out (Passing), and from then on passes at every reading one step, just
// longer than the longest wait it is read for, so that the wait ends at its next look and the
// bounds of time laid over such waits meet the few readings a test makes. Sleeping on it sleeps
// for real.
class DaemonLineClock : public KClock {
public:
    DaemonLineClock(const std::unique_ptr<serifpeer::DaemonProcess>& daemon, int stepMs)
        : daemon_(daemon), stepMs_(stepMs)
    {
    }

    KMillisecondStamp Now() const override
    {
        if (Passing())
            milliseconds_ += stepMs_;
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(milliseconds_ / 1000);
        stamp.milliseconds = static_cast<uint16_t>(milliseconds_ % 1000);
        return stamp;
    }

    void Sleep(int milliseconds) const override { KSleep(milliseconds); }

protected:
    virtual bool Passing() const = 0;

    serifpeer::DaemonProcess& Daemon() const { return *daemon_; }

private:
    const std::unique_ptr<serifpeer::DaemonProcess>& daemon_;
    const int stepMs_;
    mutable int64_t milliseconds_ = 1000000;
};

// The clock of the waits for the daemon's or the board's answers: it stands still, so that
// every wait ends with the answer however late a loaded machine makes it, until the daemon
// writes the line that shows it left an answer out; from then on the wait for that answer ends
// at once (the longest, the board's answer to a command, lasts 1000 ms). Standing still lasts
// 60 s of real time at most, so that a test gone wrong fails instead of hanging: a wait that
// only that ended sat out what only a fault sits out (SatOut), however loaded the machine, and
// the fixtures fail the test for it.
class DaemonSilenceClock : public DaemonLineClock {
public:
    explicit DaemonSilenceClock(const std::unique_ptr<serifpeer::DaemonProcess>& daemon) : DaemonLineClock(daemon, 1001) {}

    // Passes once the daemon writes one more line that starts with the prefix than it has so far.
    void PassOnceShown(const std::string& prefix)
    {
        prefix_ = prefix;
        shown_ = Daemon().LinesStartingWith(prefix).size();
        Restart();
    }

    // Stands still from now on.
    void Hold()
    {
        prefix_.clear();
        Restart();
    }

    // Passes from now on.
    void Pass()
    {
        Hold();
        passing_ = true;
    }

    // Whether standing still ever ran out: some wait was ended by the 60 s alone, not by the
    // daemon's answer or the silence the test waited for.
    bool SatOut() const { return satOut_; }

protected:
    bool Passing() const override
    {
        if (!passing_ && !prefix_.empty() && Daemon().LinesStartingWith(prefix_).size() > shown_)
            passing_ = true;
        if (!passing_ && std::chrono::steady_clock::now() - held_ > std::chrono::seconds(60))
            passing_ = satOut_ = true;
        return passing_;
    }

private:
    void Restart()
    {
        passing_ = false;
        held_ = std::chrono::steady_clock::now();
    }

    std::string prefix_;
    std::size_t shown_ = 0;
    mutable bool passing_ = false;
    mutable bool satOut_ = false;
    std::chrono::steady_clock::time_point held_ = std::chrono::steady_clock::now();
};

class SerifDaemonTest : public ::testing::Test {
protected:
    void SetUp() override { ResetErrors(); }

    // An empty error tree: no entry at all.
    static void ResetErrors() { KErrorHandler::DestroyAll(); }

    void TearDown() override
    {
        EXPECT_FALSE(daemonClock_.SatOut()) << "a wait for the daemon ended only when its clock gave up standing still";
        // What the daemon saw, where the test failed: its last lines tell most.
        if (HasFailure() && daemon_) {
            const std::vector<std::string>& lines = daemon_->Lines(100);
            for (std::size_t i = lines.size() > 200 ? lines.size() - 200 : 0; i < lines.size(); ++i)
                std::fprintf(stderr, "daemon: %s\n", lines[i].c_str());
        }
        char own[64];
        std::snprintf(own, sizeof own, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
        struct stat status {};
        if (lstat(own, &status) == 0 && S_ISSOCK(status.st_mode))
            unlink(own);
    }

    // Starts (or restarts) the daemon with the script.
    serifpeer::DaemonProcess& StartDaemon(const std::vector<std::string>& script = {})
    {
        daemon_.reset();
        daemon_ = std::make_unique<serifpeer::DaemonProcess>(SocketPath(), script);
        EXPECT_TRUE(daemon_->IsListening());
        return *daemon_;
    }

    std::string SocketPath() const { return directory_.Path("serif"); }

    // The data of the commands the daemon has seen with the opcode, as hex.
    std::vector<std::string> CommandData(uint16_t opcode, int settleMs = 100)
    {
        std::vector<std::string> data;
        const std::string marker = " opcode=" + std::to_string(opcode) + " data=";
        for (const std::string& line : daemon_->LinesStartingWith("command ", settleMs)) {
            const std::size_t at = line.find(marker);
            if (at != std::string::npos)
                data.push_back(line.substr(at + marker.size()));
        }
        return data;
    }

    // Every command the daemon has seen, as "opcode:data".
    std::vector<std::string> Commands(int settleMs = 100)
    {
        std::vector<std::string> commands;
        for (const std::string& line : daemon_->LinesStartingWith("command ", settleMs)) {
            const std::size_t opcode = line.find(" opcode=");
            const std::size_t data = line.find(" data=");
            commands.push_back(line.substr(opcode + 8, data - opcode - 8) + ":" + line.substr(data + 6));
        }
        return commands;
    }

    serifpeer::SocketDirectory directory_;
    std::unique_ptr<serifpeer::DaemonProcess> daemon_;
    DaemonSilenceClock daemonClock_ {daemon_};
};

#endif
