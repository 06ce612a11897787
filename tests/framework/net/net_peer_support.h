#ifndef NET_PEER_SUPPORT_H
#define NET_PEER_SUPPORT_H

// A network object connected over loopback TCP to a peer in a child process that speaks raw
// framed bytes (peers/frame_peer.h). A check that fails shows the calling thread's error tree.

#include "framework/error/error_tree_on_failure.h"
#include "framework/socket/socket_test_support.h"
#include "message/KMessage.h"
#include "net/KNetObjectEthernetTCP.h"
#include "peers/frame_peer.h"

#include <gtest/gtest.h>

#include <chrono>
#include <memory>
#include <string>
#include <unistd.h>
#include <vector>

struct NetOptions {
    int32_t sendBufferSize = 1024;
    int32_t maximumMessageLength = 1024;
    bool nonBlocking = false;
    // A short wait, so that a blocking receive with nothing there returns soon with 2000.
    int32_t waitMicroseconds = 20000;
    uint32_t receiveTimeout = 2000;
    // A blocking object that reads what has arrived before it waits.
    bool readFirst = false;
};

// Starts the body in a child process that accepts the connection of a client network object.
inline void ConnectToPeer(framepeer::PeerProcess::Body body, const NetOptions& options,
                          std::unique_ptr<KNetObjectEthernetTCP>& net, std::unique_ptr<framepeer::PeerProcess>& peer)
{
    uint16_t port = 0;
    const int listener = framepeer::ListenLoopback(0, port);
    ASSERT_GE(listener, 0);
    peer = std::make_unique<framepeer::PeerProcess>(listener, [body](framepeer::PeerContext& context) {
        const int accepted = framepeer::AcceptOne(context.descriptor, 10000);
        if (accepted < 0)
            return 90;
        close(context.descriptor);
        context.descriptor = accepted;
        return body(context);
    });
    net = std::make_unique<KNetObjectEthernetTCP>("127.0.0.1", port, options.sendBufferSize,
                                                  options.maximumMessageLength, options.nonBlocking, false, 0,
                                                  options.waitMicroseconds, 5, 0, options.receiveTimeout, 1000);
    ASSERT_TRUE(net->IsOpen());
    ASSERT_FALSE(net->IsConnectionLost());
    net->SetReadFirst(options.readFirst);
}

// Receives until something other than "nothing yet" happens (2000 on a blocking object, 0
// and still no message on a non-blocking one) or the deadline passes.
inline int ReceiveWithin(KNetObject& net, KMessage*& message, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int result = net.Receive(message);
        const bool nothingYet = result == KNetObject::kErrorNoIncomingData || (result == 0 && !message);
        if (!nothingYet || std::chrono::steady_clock::now() > deadline)
            return result;
    }
}

// Lets the event handler react to the next message that arrives: its result, or the handler's
// nothing-pending code once the deadline passed without one.
template <class Handler>
int ReactToNextWithin(Handler& handler, int timeoutMs = 10000)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        const int result = handler.ReactToPendingEvent();
        if (result != Handler::kNothingPending || std::chrono::steady_clock::now() > deadline)
            return result;
        usleep(1000);
    }
}

// Test fixture: one network object and its peer; the peer must end with 0.
class NetPeerTest : public testing::Test {
protected:
    void Start(framepeer::PeerProcess::Body body, const NetOptions& options = NetOptions())
    {
        ConnectToPeer(std::move(body), options, net, peer);
    }

    // A received message of the expected class, owned by the test.
    template <class T>
    std::unique_ptr<T> ReceiveAs()
    {
        KMessage* message = nullptr;
        const int result = ReceiveWithin(*net, message);
        std::unique_ptr<KMessage> owned(message);
        EXPECT_EQ(result, 0);
        T* typed = dynamic_cast<T*>(owned.get());
        EXPECT_NE(typed, nullptr);
        if (!typed)
            return nullptr;
        owned.release();
        return std::unique_ptr<T>(typed);
    }

    void TearDown() override
    {
        net.reset();
        if (peer) {
            EXPECT_EQ(peer->Finish(), 0) << "the peer's exit code: the number its body returns at the step that "
                                            "went otherwise than it expected (-1: it did not end)";
        }
    }

    std::unique_ptr<KNetObjectEthernetTCP> net;
    std::unique_ptr<framepeer::PeerProcess> peer;
};

#endif
