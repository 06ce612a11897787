#ifndef TIMED_PROBE_H
#define TIMED_PROBE_H

// A probe whose answers come when a test has planned them, on a clock the board's strober
// waits move: the fake daemon and its board serve it over the real socket, from a thread of the
// test process (DaemonThread) or from the test's own thread as its clock is read (ClockedDaemon),
// and read the clock while the board waits for their answer. So a schedule of late answers runs
// at once and the same way on every run.

#include "manual_clock.h"
#include "peers/serif_peer.h"

#include <cstdint>
#include <deque>
#include <functional>
#include <mutex>
#include <ostream>
#include <string>
#include <thread>
#include <utility>
#include <vector>

// The probe: each command it gets is answered once, in order, with the command's own bytes
// (status 0), at the moment planned for it. An answer is not handed over before the answers
// to the commands before it; a held one goes just before the next answer the probe gives.
class TimedProbe : public serifpeer::StroberDevice {
public:
    // Moments that are no number of milliseconds after the command.
    static constexpr int kHeld = -1;
    static constexpr int kDropped = -2;

    explicit TimedProbe(const ManualClock& clock) : now_([&clock] { return clock.Milliseconds(); }) {}

    // On another clock: its reading in milliseconds, which must not serve the daemon.
    explicit TimedProbe(std::function<int64_t()> now) : now_(std::move(now)) {}

    // The moments of the answers to the next commands, in turn; a command beyond them is
    // dropped. Answers not handed over yet are forgotten.
    void Plan(const std::vector<int>& moments)
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        moments_.assign(moments.begin(), moments.end());
        pending_.clear();
    }

    void Configure(int, uint8_t) override {}

    std::vector<serifpeer::StroberAnswer> Receive(int port, const std::string& bytes) override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        const int moment = moments_.empty() ? kDropped : moments_.front();
        if (!moments_.empty())
            moments_.pop_front();
        if (moment != kDropped)
            pending_.push_back({port, moment == kHeld, now_() + moment, bytes});
        return {};
    }

    std::vector<std::pair<int, serifpeer::StroberAnswer>> Due() override
    {
        const std::lock_guard<std::mutex> lock(mutex_);
        std::size_t ready = 0;
        for (std::size_t next = 0; next < pending_.size(); ready = ++next) {
            while (next < pending_.size() && pending_[next].held)
                ++next;
            if (next == pending_.size() || pending_[next].due > now_())
                break;
        }
        std::vector<std::pair<int, serifpeer::StroberAnswer>> due;
        for (std::size_t i = 0; i < ready; ++i) {
            serifpeer::StroberAnswer answer;
            answer.bytes = pending_[i].bytes;
            due.emplace_back(pending_[i].port, answer);
        }
        pending_.erase(pending_.begin(), pending_.begin() + static_cast<long>(ready));
        return due;
    }

private:
    struct Pending {
        int port;
        bool held;
        int64_t due;
        std::string bytes;
    };

    const std::function<int64_t()> now_;
    std::mutex mutex_;
    std::deque<int> moments_;
    std::deque<Pending> pending_;
};

// The fake daemon with its board, serving on the path from a thread of this process with the
// device on its strober ports, until it is destroyed. It listens before the constructor
// returns; its log goes nowhere.
class DaemonThread {
public:
    DaemonThread(const std::string& socketPath, serifpeer::StroberDevice& device)
        : daemon_(socketPath, serifpeer::DaemonScript(), device, log_)
    {
        listening_ = daemon_.Listen();
        if (listening_)
            thread_ = std::thread([this] { daemon_.Run(); });
    }

    ~DaemonThread()
    {
        daemon_.StopServing();
        if (thread_.joinable())
            thread_.join();
    }

    DaemonThread(const DaemonThread&) = delete;
    DaemonThread& operator=(const DaemonThread&) = delete;

    bool IsListening() const { return listening_; }

private:
    std::ostream log_ {nullptr};
    serifpeer::FakeSerifDaemon daemon_;
    bool listening_ = false;
    std::thread thread_;
};

#endif
