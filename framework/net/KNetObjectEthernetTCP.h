#ifndef KNETOBJECTETHERNETTCP_H
#define KNETOBJECTETHERNETTCP_H

#include "net/KNetObjectEthernet.h"

#include <cstdint>
#include <memory>
#include <string>

class KSocketTCP;

// Messages on a stream connection: opened as client, as server for a single client, or
// around a socket that was already accepted. A constructor that fails leaves the object
// without a socket and the reason in the calling thread's error tree: IsOpen is then false,
// every send and receive fails with a no-socket code, and the owner deletes the object.
class KNetObjectEthernetTCP : public KNetObjectEthernet {
public:
    static constexpr int kClassNumber = 22;

    static constexpr int kErrorOpeningServer = 2200;
    static constexpr int kErrorOpeningClient = 2201;
    static constexpr int kErrorPreparingAccepted = 2203;
    static constexpr int kErrorNullSocket = 2204;
    static constexpr int kErrorNoPort = 2205;
    static constexpr int kErrorWaitNoSocket = 2206;
    static constexpr int kErrorSendNoSocket = 2207;
    static constexpr int kErrorReceiveNoSocket = 2208;

    // Client: connects to the dotted address within the connect time-out.
    KNetObjectEthernetTCP(const std::string& address, int32_t port, int32_t sendBufferSize,
                          int32_t maximumMessageLength, bool nonBlocking, bool minimumLatency,
                          int32_t waitSeconds, int32_t waitMicroseconds, int32_t connectSeconds,
                          int32_t connectMicroseconds, uint32_t receiveTimeout, uint32_t sendTimeout);

    // Around an accepted socket, which the object takes over (address "Undefined", port 0).
    KNetObjectEthernetTCP(std::unique_ptr<KSocketTCP> socket, int32_t sendBufferSize,
                          int32_t maximumMessageLength, bool nonBlocking, bool minimumLatency,
                          int32_t waitSeconds, int32_t waitMicroseconds, uint32_t receiveTimeout,
                          uint32_t sendTimeout);

    // Server: listens on the local port and accepts one client within the accept time-out.
    // Receive time-out 2000 ms, send time-out 1000 ms.
    KNetObjectEthernetTCP(int32_t localPort, int32_t sendBufferSize, int32_t maximumMessageLength,
                          bool nonBlocking, bool minimumLatency, int32_t waitSeconds,
                          int32_t waitMicroseconds, int32_t acceptSeconds, int32_t acceptMicroseconds);

    ~KNetObjectEthernetTCP() override;

    int WaitForIncomingData(bool& ready) override;
    // A wait on the socket (poll or select); false without a socket or when the wait failed (the
    // next receive then says why).
    bool WaitForInput(int milliseconds) override;
    int Send_interfaceFunction(const uint8_t* data, int length, int& sent) override;
    int Receive_interfaceFunction(uint8_t* buffer, int length, int& received) override;
    int ReceiveWithoutWaiting_interfaceFunction(uint8_t* buffer, int length, int& received) override;

    KSocket* GetSocket() const override;

    // The longest a receive on a blocking connection waits for data from now on; microseconds
    // of a second or more are carried into the seconds.
    void SetWaitTimeOut(int32_t seconds, int32_t microseconds);
    int32_t GetWaitSeconds() const { return waitSeconds_; }
    int32_t GetWaitMicroseconds() const { return waitMicroseconds_; }

protected:
    int WaitForIncomingDataWithin(bool& ready, int32_t seconds, int32_t microseconds) override;

private:
    void Register();

    // Sets non-blocking mode when asked and minimum latency when wanted; on failure drops the
    // socket with the cascade code.
    void Prepare(bool setNonBlocking, int failureCode);

    std::unique_ptr<KSocketTCP> socket_;
};

#endif
