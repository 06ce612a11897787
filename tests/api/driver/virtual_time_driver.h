#ifndef VIRTUAL_TIME_DRIVER_H
#define VIRTUAL_TIME_DRIVER_H

// The fake measuring driver served in the test's own thread on virtual time, and the clock of
// the driver proxy's waits at once. Whenever the proxy reads the clock the driver takes what the
// proxy has sent and does what is due; a sleep of the proxy moves the time on a millisecond at a
// time, and the driver does at each what comes due then. Before the time moves, what either side
// wrote is in the other's socket (waited for in real time, peers/tcp_delivery.h), so that a plan
// of the driver's timing gives one verdict on any machine, and its seconds pass in milliseconds.
// A proxy registered with it on that time is a VirtualTimeRegistration.

#include "api/driver/KT850DriverProxy.h"
#include "framework/archive/error_codes.h"
#include "net/KNetObjectEthernet.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "peers/measuring_driver_peer.h"
#include "peers/tcp_delivery.h"
#include "socket/KSocket.h"
#include "util/KClock.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <optional>
#include <string>
#include <vector>

class VirtualTimeDriver : public KClock {
public:
    // A line of what the driver did, and the moment of the virtual time it did it.
    struct Line {
        int64_t time;
        std::string text;
    };

    // A quarter of an hour into the steady clock's time, as on a machine just started.
    static constexpr int64_t kStartMs = 1000000;

    // The virtual time starts at the moment given: a machine up for weeks reads weeks.
    explicit VirtualTimeDriver(const framepeer::DriverScript& script, int64_t startMs = kStartMs)
        : driver_(script, [this] { return now_; }, [this](const std::string& text) { lines_.push_back({now_, text}); }),
          now_(startMs)
    {
        listening_ = driver_.Listen() == 0;
    }

    bool IsListening() const { return listening_; }

    // The proxy whose connections the driver serves; from now on it waits on this clock.
    void Serve(KT850DriverProxy& proxy)
    {
        proxy_ = &proxy;
        proxy.SetClock(*this);
    }

    KMillisecondStamp Now() const override
    {
        Step();
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(now_ / 1000);
        stamp.milliseconds = static_cast<uint16_t>(now_ % 1000);
        return stamp;
    }

    void Sleep(int milliseconds) const override
    {
        for (int i = 0; i < milliseconds; ++i) {
            ++now_;
            Step();
        }
    }

    // Unless the test asked for waits on input (WaitOnInput), none: the proxy pauses between its
    // looks, a millisecond at a time. With them, a wait blocks as on the system's clock: the time
    // moves from one step the driver has due to the next, and the wait ends once the input has
    // come or its time is over.
    bool WaitForInput(KInputWait& input, int milliseconds) const override
    {
        if (!waitsOnInput_)
            return false;
        const int64_t end = now_ + std::max(milliseconds, 0);
        for (;;) {
            Step();
            if (HasInput(input))
                return true;
            if (now_ >= end)
                return true;
            const std::optional<int64_t> due = driver_.NextDue();
            now_ = due && *due > now_ && *due < end ? *due : end;
        }
    }

    void WaitOnInput(bool waits) { waitsOnInput_ = waits; }

    // The test's own pause, while the proxy does nothing: the time moves from one step the
    // driver has due to the next.
    void Pause(int milliseconds)
    {
        const int64_t end = now_ + std::max(milliseconds, 0);
        while (now_ < end) {
            const std::optional<int64_t> due = driver_.NextDue();
            now_ = due && *due > now_ && *due < end ? *due : end;
            Step();
        }
    }

    // The virtual time in milliseconds.
    int64_t Time() const { return now_; }

    const std::vector<Line>& Lines() const { return lines_; }

private:
    // How long a byte or a datagram may take to cross, of real time, before the test fails.
    static constexpr int kCrossingMs = 2000;

    static int Descriptor(const KNetObjectEthernet* connection)
    {
        const KSocket* socket = connection ? connection->GetSocket() : nullptr;
        return socket ? socket->GetDescriptor() : -1;
    }

    // Whether the connection waited on has input (a socket that cannot be looked at ends the
    // wait, as the system's wait on it does).
    static bool HasInput(KInputWait& input)
    {
        const int descriptor = Descriptor(dynamic_cast<const KNetObjectEthernet*>(&input));
        pollfd ready {descriptor, POLLIN, 0};
        return descriptor < 0 || poll(&ready, 1, 0) != 0;
    }

    // Until what was written to the sender is in the receiver's socket, when they are the two
    // ends of one connection and something may still be on its way.
    static void Deliver(int sender, int receiver)
    {
        if (framepeer::MayBeOnItsWay(sender) && framepeer::AreEndsOfOneConnection(sender, receiver)) {
            EXPECT_TRUE(framepeer::WaitDelivered(sender, receiver, kCrossingMs))
                << "bytes written did not reach the other end of the connection";
        }
    }

    // The driver takes what has come and does what is due; looked at only when the proxy may have
    // sent something (a message, a query, a new connection) or the driver has something due.
    void Step() const
    {
        if (!proxy_) {
            driver_.Serve(0);
            return;
        }
        const KNetObjectEthernetTCP* command = proxy_->GetCommandConnection();
        const int proxyCommand = Descriptor(command);
        const uint16_t sent = command ? command->GetMessageCounter() : 0;
        const int proxyData = Descriptor(proxy_->GetDataConnection());
        const int proxyConfig = Descriptor(proxy_->GetConfigConnection());
        // A query of the proxy's that the driver has not taken is waited for in real time.
        const bool queried = proxyConfig >= 0 && !proxy_->AnswersDriverAlive(lastQuery_);
        const std::optional<int64_t> due = driver_.NextDue();
        if (proxyCommand == seenCommand_ && sent == seenSent_ && proxyData == seenData_ && !queried
            && !(due && *due <= now_))
            return;
        seenCommand_ = proxyCommand;
        seenSent_ = sent;
        seenData_ = proxyData;
        Deliver(proxyCommand, driver_.CommandDescriptor());
        const std::size_t before = lines_.size();
        driver_.Serve(queried ? kCrossingMs : 0);
        if (lines_.size() == before)
            return;
        // A flood never all reaches the proxy: what it sends is the proxy's to read when it reads.
        if (!driver_.Floods())
            Deliver(driver_.CommandDescriptor(), proxyCommand);
        Deliver(driver_.DataDescriptor(), Descriptor(proxy_->GetDataConnection()));
        for (std::size_t i = before; i < lines_.size(); ++i) {
            const std::string& text = lines_[i].text;
            const std::size_t query = text.find(kQueryLine);
            if (query != std::string::npos)
                lastQuery_ = static_cast<uint16_t>(std::atoi(text.c_str() + query + std::strlen(kQueryLine)));
            if (text.find("config answered") == std::string::npos)
                continue;
            pollfd answer {proxyConfig, POLLIN, 0};
            EXPECT_EQ(poll(&answer, 1, kCrossingMs), 1) << "the driver's answer did not reach the proxy";
        }
    }

    static constexpr const char* kQueryLine = "config driverAlive #";

    mutable framepeer::SteppedMeasuringDriver driver_;
    mutable int64_t now_;
    mutable std::vector<Line> lines_;
    KT850DriverProxy* proxy_ = nullptr;
    // The number of the last driverAlive the driver took.
    mutable uint16_t lastQuery_ = 0;
    bool waitsOnInput_ = false;
    // The proxy's connections and the number of its last command when the driver last looked.
    mutable int seenCommand_ = -1;
    mutable uint16_t seenSent_ = 0;
    mutable int seenData_ = -1;
    bool listening_ = false;
};

// A proxy registered, on the driver's virtual time, with the fake driver of the script. The
// driver comes before the proxy, which reads its clock to the end.
struct VirtualTimeRegistration {
    explicit VirtualTimeRegistration(const framepeer::DriverScript& script,
                                     int64_t startMs = VirtualTimeDriver::kStartMs)
        : driver(script, startMs), proxy(std::make_unique<KT850DriverProxy>())
    {
        EXPECT_TRUE(driver.IsListening());
        driver.Serve(*proxy);
        ClearErrors();
        EXPECT_EQ(proxy->RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
    }

    // The driver's lines so far that contain the text; the driver has taken what the proxy sent.
    std::size_t LinesWith(const std::string& text) const
    {
        driver.Now();
        return static_cast<std::size_t>(std::count_if(driver.Lines().begin(), driver.Lines().end(),
                                                      [&text](const VirtualTimeDriver::Line& line) {
                                                          return line.text.find(text) != std::string::npos;
                                                      }));
    }

    VirtualTimeDriver driver;
    std::unique_ptr<KT850DriverProxy> proxy;
};

#endif
