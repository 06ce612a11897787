#ifndef DRIVER_TEST_SUPPORT_H
#define DRIVER_TEST_SUPPORT_H

// The fake measuring driver in a child process, read line by line, and a clock that lets the
// driver proxy's long time limits run out at once. A check that fails shows the calling
// thread's error tree, and what the driver saw and did while it ran.

#include "api/driver/KT850DriverProxy.h"
#include "framework/error/error_tree_on_failure.h"
#include "peers/measuring_driver_peer.h"
#include "util/KClock.h"

#include <gtest/gtest.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

// The checks of the running test that have failed so far.
inline int FailedChecks()
{
    const testing::TestInfo* test = testing::UnitTest::GetInstance()->current_test_info();
    if (!test)
        return 0;
    const testing::TestResult* result = test->result();
    int failed = 0;
    for (int i = 0; i < result->total_part_count(); ++i) {
        if (result->GetTestPartResult(i).failed())
            ++failed;
    }
    return failed;
}

// The fake driver, started with a script; it is listening once the constructor returns.
class DriverPeer {
public:
    explicit DriverPeer(const framepeer::DriverScript& script)
        : failedBefore_(FailedChecks()),
          process_(std::make_unique<framepeer::PeerProcess>(-1, framepeer::MeasuringDriverBody(script)))
    {
        if (script.configService) {
            EXPECT_NE(WaitForLine("config listening"), "");
        }
        if (script.connections) {
            EXPECT_NE(WaitForLine("data listening"), "");
        }
    }

    // Where a check failed while the driver ran: its lines, those the test read and those still
    // on their way (for a moment only, since a streaming driver never stops writing), the last
    // ones where they are many.
    ~DriverPeer()
    {
        if (FailedChecks() == failedBefore_)
            return;
        const auto end = std::chrono::steady_clock::now() + std::chrono::milliseconds(200);
        char tag = 0;
        std::string line;
        while (std::chrono::steady_clock::now() < end && process_->ReadTaggedReport(tag, line, 50))
            lines_.push_back(line);
        constexpr std::size_t kShown = 300;
        const std::size_t first = lines_.size() > kShown ? lines_.size() - kShown : 0;
        std::fprintf(stderr, "What the driver saw and did (%zu lines%s):\n", lines_.size(),
                     first > 0 ? ", the last ones" : "");
        for (std::size_t i = first; i < lines_.size(); ++i)
            std::fprintf(stderr, "driver: %s\n", lines_[i].c_str());
    }

    DriverPeer(const DriverPeer&) = delete;
    DriverPeer& operator=(const DriverPeer&) = delete;

    // The options of the program measuring_driver.
    static framepeer::DriverScript Script(const std::vector<std::string>& options)
    {
        framepeer::DriverScript script;
        std::string error;
        EXPECT_TRUE(framepeer::ParseMeasuringDriverOptions(options, script, error)) << error;
        return script;
    }

    // The next line, after the ones already read, that contains the text; "" after the
    // deadline. Lines passed over stay in Lines().
    std::string WaitForLine(const std::string& text, int timeoutMs = 10000)
    {
        for (std::size_t i = searched_; i < lines_.size(); ++i) {
            if (lines_[i].find(text) != std::string::npos) {
                searched_ = i + 1;
                return lines_[i];
            }
        }
        searched_ = lines_.size();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
                                  deadline - std::chrono::steady_clock::now())
                                  .count();
            char tag = 0;
            std::string line;
            if (left <= 0 || !process_->ReadTaggedReport(tag, line, static_cast<int>(left)))
                return "";
            lines_.push_back(line);
            searched_ = lines_.size();
            if (line.find(text) != std::string::npos)
                return line;
        }
    }

    // Takes in the lines the driver has written so far, waiting for no more.
    void TakeWrittenLines()
    {
        char tag = 0;
        std::string line;
        // A line comes whole in one write: the head of one that has come is followed by the rest.
        while (process_->ReadTaggedReport(tag, line, 1))
            lines_.push_back(line);
    }

    // Every line read so far that contains the text.
    std::vector<std::string> LinesWith(const std::string& text) const
    {
        std::vector<std::string> found;
        for (const std::string& line : lines_)
            if (line.find(text) != std::string::npos)
                found.push_back(line);
        return found;
    }

    // Stops the driver; its exit code (0: it ran as scripted).
    int Finish() { return process_->Finish(); }
    // Kills the driver, as a crash would end it.
    void Kill() { process_->Kill(); }

private:
    int failedBefore_;
    std::unique_ptr<framepeer::PeerProcess> process_;
    std::vector<std::string> lines_;
    std::size_t searched_ = 0;
};

// The stamp moved on by the milliseconds.
inline KMillisecondStamp ShiftedStamp(const KMillisecondStamp& stamp, long long milliseconds)
{
    const long long ms = stamp.seconds * 1000LL + stamp.milliseconds + milliseconds;
    KMillisecondStamp shifted;
    shifted.seconds = static_cast<int32_t>(ms / 1000);
    shifted.milliseconds = static_cast<uint16_t>(ms % 1000);
    return shifted;
}

// A clock of the test's (the system's by default) on which time passes at once, moving it on,
// while the proxy's discovery waits for drivers beyond the first that answered: from that
// answer until the proxy makes its command connection. The one fake driver has answered in
// real time by then, and the 2 s of silence that end the discovery are not waited out. It counts
// the pauses and the waits for input of the discovery, until the command connection is made.
class DiscoveryShortcutClock : public KClock {
public:
    explicit DiscoveryShortcutClock(const KClock& clock) : clock_(clock) {}

    void Watch(const KT850DriverProxy& proxy) { proxy_ = &proxy; }

    KMillisecondStamp Now() const override { return ShiftedStamp(clock_.Now(), skippedMs_); }

    void Sleep(int milliseconds) const override
    {
        if (Searching())
            ++searchPauses_;
        if (Skipping())
            skippedMs_ += milliseconds;
        else
            clock_.Sleep(milliseconds);
    }

    // The clock's own waits for input (those of the system clock block on the socket), except
    // in the silence, where a wait runs out at once: nothing more comes.
    bool WaitForInput(KInputWait& input, int milliseconds) const override
    {
        if (Searching())
            ++searchWaits_;
        if (!Skipping())
            return clock_.WaitForInput(input, milliseconds);
        skippedMs_ += milliseconds;
        return true;
    }

    int SearchPauses() const { return searchPauses_; }
    int SearchWaits() const { return searchWaits_; }

private:
    bool Searching() const { return proxy_ && !proxy_->GetCommandConnection(); }
    bool Skipping() const { return Searching() && proxy_->GetNumberOfDetectedDrivers() > 0; }

    const KClock& clock_;
    const KT850DriverProxy* proxy_ = nullptr;
    mutable long long skippedMs_ = 0;
    mutable int searchPauses_ = 0;
    mutable int searchWaits_ = 0;
};

// A clock that stands still at the moment it was made; its pauses and its waits for input take
// the system's time. A wait on it ends only by what it waits for: what a peer sends decides it,
// never how fast the machine reads.
class StillClock : public KClock {
public:
    KMillisecondStamp Now() const override { return still_; }
    void Sleep(int milliseconds) const override { KClock::System().Sleep(milliseconds); }
    bool WaitForInput(KInputWait& input, int milliseconds) const override
    {
        return KClock::System().WaitForInput(input, milliseconds);
    }

private:
    const KMillisecondStamp still_ = KClock::System().Now();
};

// A proxy registered with the fake driver, on the test's clock (the discovery's closing
// silence skipped); the driver's lines up to the registration have been read.
struct Registered {
    explicit Registered(const std::vector<std::string>& options, const KClock* testClock = nullptr)
        : driver(DriverPeer::Script(options)), clock(testClock ? *testClock : KClock::System()),
          proxy(std::make_unique<KT850DriverProxy>())
    {
        clock.Watch(*proxy);
        proxy->SetClock(clock);
        EXPECT_EQ(proxy->RegisterWithT850Driver(""), 0);
        EXPECT_NE(driver.WaitForLine("command received 284"), "");
    }

    DriverPeer driver;
    // Before the proxy, which uses it to its end.
    DiscoveryShortcutClock clock;
    std::unique_ptr<KT850DriverProxy> proxy;
};

// The part of a driver line after "body ": the body in hexadecimal up to the colon.
inline std::string BodyOf(const std::string& line)
{
    const std::size_t at = line.find(" body ");
    if (at == std::string::npos)
        return "";
    const std::size_t end = line.find(':', at);
    return line.substr(at + 6, end == std::string::npos ? std::string::npos : end - at - 6);
}

// The message number in a driver line ("#5" gives "5").
inline std::string MessageNumberOf(const std::string& line)
{
    const std::size_t at = line.find('#');
    if (at == std::string::npos)
        return "";
    return line.substr(at + 1, line.find(' ', at) - at - 1);
}

// Real time until the proxy takes its pause between the command and the data connection
// (discovery is over, the drivers answered in real time), or until the test says so; from
// then on time passes only in the proxy's own sleeps, so that a limit of seconds runs out in
// as many polls.
class SwitchingClock : public KClock {
public:
    static constexpr int kConnectionPause = 100;

    explicit SwitchingClock(bool virtualAfterPause) : virtualAfterPause_(virtualAfterPause) {}

    KMillisecondStamp Now() const override
    {
        return virtual_ ? Stamp(virtualMs_) : KClock::System().Now();
    }

    void Sleep(int milliseconds) const override
    {
        if (!virtual_ && virtualAfterPause_ && milliseconds == kConnectionPause)
            GoVirtual();
        if (virtual_)
            virtualMs_ += milliseconds;
        else
            KClock::System().Sleep(milliseconds);
    }

    void GoVirtual() const
    {
        if (virtual_)
            return;
        const KMillisecondStamp now = KClock::System().Now();
        virtualMs_ = static_cast<long long>(now.seconds) * 1000 + now.milliseconds;
        tookOverMs_ = virtualMs_;
        virtual_ = true;
    }

    // Milliseconds that passed on the virtual clock since it took over, and since a reading.
    long long VirtualElapsed() const { return virtualMs_ - tookOverMs_; }
    long long VirtualElapsedSince(long long startMs) const { return virtualMs_ - startMs; }
    long long VirtualNow() const { return virtualMs_; }

private:
    static KMillisecondStamp Stamp(long long ms)
    {
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(ms / 1000);
        stamp.milliseconds = static_cast<uint16_t>(ms % 1000);
        return stamp;
    }

    bool virtualAfterPause_;
    mutable bool virtual_ = false;
    mutable long long virtualMs_ = 0;
    mutable long long tookOverMs_ = 0;
};

// A clock that gives the readings in turn (the last one for ever after) and never sleeps.
class ReadingsClock : public KClock {
public:
    explicit ReadingsClock(std::vector<int> readingsMs) : readings_(std::move(readingsMs)) {}

    KMillisecondStamp Now() const override
    {
        const int ms = readings_[next_ < readings_.size() ? next_ : readings_.size() - 1];
        ++next_;
        KMillisecondStamp stamp;
        stamp.seconds = 1000 + ms / 1000;
        stamp.milliseconds = static_cast<uint16_t>(ms % 1000);
        return stamp;
    }

    void Sleep(int) const override {}

private:
    std::vector<int> readings_;
    mutable std::size_t next_ = 0;
};

#endif
