/*
 * Moves the bytes of a stream connection between the message framing of the base class and
 * KNetSystem. Each constructor obtains a socket its own way (connecting, taking over an accepted
 * one, or accepting a single client) and, if that works, finishes in Prepare, which sets the
 * options. The outcome shows in socket_: it is null after a failure, so the wait, send and receive
 * operations test it before use. WaitForIncomingData takes its limits from members that
 * SetWaitTimeOut can change between calls.
 */
#include "net/KNetObjectEthernetTCP.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KNetSystem.h"
#include "socket/KSocketTCP.h"

namespace {

// 2202 is raised by no operation; 2203 has no text and reads as the registry's default.
const KErrorRegistrar kErrors[] = {
    {2200, "KNetObjectEthernetTCP(): error opening server socket\n \t(KNETOBJECTETHERNETTCP_ERROR_OPENING_SERVER_SOCKET)", 0},
    {2201, "KNetObjectEthernetTCP(): error opening client socket\n \t(KNETOBJECTETHERNETTCP_ERROR_OPENING_CLIENT_SOCKET)", 0},
    {2202, "KNetObjectEthernetTCP::AcceptConnectionToOpenServerSocket(): Error \n \t(KNETOBJECTETHERNETTCP_ACCEPTCONNECTIONTOOPENSERVERSOCKET)", 0},
    {2204, "KNetObjectEthernetTCP::KNetObjectEthernetTCP(): Error  \n\t Socket is null. (KNETOBJECTETHERNETTCP_KNETOBJECTETHERNETTCP_NOSOCKET)", 1},
    {2205, "KNetObjectEthernetTCP::KNetObjectEthernetTCP(): Error  \n\t No local port number specified. (KNETOBJECTETHERNETTCP_KNETOBJECTETHERNETTCP_NOPORTNUMBER)", 1},
    {2206, "KNetObjectEthernetTCP::WaitForIncomingData(): Error  \n\t Socket is null. (KNETOBJECTETHERNETTCP_WAITFORINCOMINGDATA_NOSOCKET)", 1},
    {2207, "KNetObjectEthernetTCP::Send_interfaceFunction(): Error  \n\t Socket is null. (KNETOBJECTETHERNETTCP_SEND_INTERFACEFUNCTION_NOSOCKET)", 1},
    {2208, "KNetObjectEthernetTCP::Receive_interfaceFunction(): Error  \n\t Socket is null. (KNETOBJECTETHERNETTCP_RECEIVE_INTERFACEFUNCTION_NOSOCKET)", 1},
};

// A number identifies a point only together with the class number: the UDP kind uses 1 for its
// send. Register must name the same constants that the timing calls pass.
const int kAcceptPoint = 1;
const int kSendInterfacePoint = 2;
const int kReceiveInterfacePoint = 3;

const uint32_t kServerReceiveTimeout = 2000;
const uint32_t kServerSendTimeout = 1000;

}

KNetObjectEthernetTCP::KNetObjectEthernetTCP(const std::string& address, int32_t port, int32_t sendBufferSize,
                                             int32_t maximumMessageLength, bool nonBlocking, bool minimumLatency,
                                             int32_t waitSeconds, int32_t waitMicroseconds, int32_t connectSeconds,
                                             int32_t connectMicroseconds, uint32_t receiveTimeout, uint32_t sendTimeout)
    : KNetObjectEthernet(sendBufferSize, maximumMessageLength, address.c_str(), port, nonBlocking, minimumLatency,
                         waitSeconds, waitMicroseconds, receiveTimeout, sendTimeout)
{
    // Comes before anything that can fail: the destructor also runs for an object whose
    // constructor returned early, and logs its destruction.
    Register();
    socket_ = std::make_unique<KSocketTCP>();
    if (KNetSystem::OpenStreamClient(*socket_, address.c_str(), static_cast<uint16_t>(port), connectSeconds,
                                     connectMicroseconds, nonBlocking) != 0) {
        // Dropping the socket is how the failure shows. The constructor returns normally, so the
        // caller must ask IsOpen before using the object.
        socket_.reset();
        K_CASCADE_ERROR(kErrorOpeningClient);
        return;
    }
    Prepare(false, kErrorOpeningClient);
}

KNetObjectEthernetTCP::KNetObjectEthernetTCP(std::unique_ptr<KSocketTCP> socket, int32_t sendBufferSize,
                                             int32_t maximumMessageLength, bool nonBlocking, bool minimumLatency,
                                             int32_t waitSeconds, int32_t waitMicroseconds, uint32_t receiveTimeout,
                                             uint32_t sendTimeout)
    : KNetObjectEthernet(sendBufferSize, maximumMessageLength, nullptr, 0, nonBlocking, minimumLatency, waitSeconds,
                         waitMicroseconds, receiveTimeout, sendTimeout)
{
    Register();
    if (!socket) {
        K_ROOT_ERROR(kErrorNullSocket);
        return;
    }
    socket_ = std::move(socket);
    // OpenStreamClient and OpenStreamServer are given the blocking mode, but an accepted socket
    // arrives in whatever mode it has, so non-blocking mode is set here. With nonBlocking false
    // the mode is left alone, and the caller must hand over a socket that already blocks.
    Prepare(nonBlocking, kErrorPreparingAccepted);
}

KNetObjectEthernetTCP::KNetObjectEthernetTCP(int32_t localPort, int32_t sendBufferSize, int32_t maximumMessageLength,
                                             bool nonBlocking, bool minimumLatency, int32_t waitSeconds,
                                             int32_t waitMicroseconds, int32_t acceptSeconds, int32_t acceptMicroseconds)
    : KNetObjectEthernet(sendBufferSize, maximumMessageLength, nullptr, localPort, nonBlocking, minimumLatency,
                         waitSeconds, waitMicroseconds, kServerReceiveTimeout, kServerSendTimeout)
{
    Register();
    if (localPort == 0) {
        K_ROOT_ERROR(kErrorNoPort);
        return;
    }
    socket_ = std::make_unique<KSocketTCP>();
    if (KNetSystem::OpenStreamServer(*socket_, static_cast<uint16_t>(localPort), acceptSeconds, acceptMicroseconds,
                                     nonBlocking) != 0) {
        socket_.reset();
        K_CASCADE_ERROR(kErrorOpeningServer);
        return;
    }
    Prepare(false, kErrorOpeningServer);
}

KNetObjectEthernetTCP::~KNetObjectEthernetTCP()
{
    // The socket is closed here and not in the base destructor: by then socket_ is destroyed and
    // virtual calls such as GetSocket no longer reach this class.
    if (socket_)
        KNetSystem::Close(*socket_);
    socket_.reset();
    K_LOG_DESTRUCTION(kClassNumber);
}

void KNetObjectEthernetTCP::Register()
{
    KLogger::RegisterTimingPointName(kClassNumber, kAcceptPoint, "AcceptConnectionToOpenServerSocket()");
    KLogger::RegisterTimingPointName(kClassNumber, kSendInterfacePoint, "Send_interfaceFunction()");
    KLogger::RegisterTimingPointName(kClassNumber, kReceiveInterfacePoint, "Receive_interfaceFunction()");
    K_LOG_CONSTRUCTION(kClassNumber, "KNetObjectEthernetTCP");
}

void KNetObjectEthernetTCP::Prepare(bool setNonBlocking, int failureCode)
{
    // The first failure ends the sequence, so latency is not attempted on a socket that refused
    // non-blocking mode. socket_ must be set on entry, which the constructors ensure by returning
    // early when opening fails.
    if ((setNonBlocking && KNetSystem::SetNonBlocking(*socket_) != 0)
        || (minimumLatency_ && KNetSystem::SetMinimumLatency(*socket_) != 0)) {
        socket_.reset();
        K_CASCADE_ERROR(failureCode);
    }
}

KSocket* KNetObjectEthernetTCP::GetSocket() const
{
    return socket_.get();
}

void KNetObjectEthernetTCP::SetWaitTimeOut(int32_t seconds, int32_t microseconds)
{
    constexpr int32_t kMicrosecondsPerSecond = 1000000;
    // Whole seconds move over and the rest stays below one second: 1 s with 2500000 microseconds
    // becomes 3 s and 500000 microseconds.
    waitSeconds_ = seconds + microseconds / kMicrosecondsPerSecond;
    waitMicroseconds_ = microseconds % kMicrosecondsPerSecond;
}

int KNetObjectEthernetTCP::WaitForIncomingData(bool& ready)
{
    return WaitForIncomingDataWithin(ready, waitSeconds_, waitMicroseconds_);
}

int KNetObjectEthernetTCP::WaitForIncomingDataWithin(bool& ready, int32_t seconds, int32_t microseconds)
{
    ready = false;
    if (!socket_)
        return K_ROOT_ERROR(kErrorWaitNoSocket);
    if (KNetSystem::WaitForIncomingData(*socket_, ready, seconds, microseconds) != 0) {
        // Cleared again because the failed call had the flag by reference; ready is thus never
        // true together with an error code.
        ready = false;
        return K_CASCADE_ERROR(kErrorWaitForIncomingData);
    }
    return 0;
}

bool KNetObjectEthernetTCP::WaitForInput(int milliseconds)
{
    if (!socket_)
        return false;
    // A negative time counts as 0. For 1500 the call below gets 1500 / 1000 = 1 second and 1500 %
    // 1000 * 1000 = 500000 microseconds.
    const int wait = milliseconds > 0 ? milliseconds : 0;
    bool ready = false;
    // Looks at the result code alone: a wait that timed out also gives true, since ready is not
    // passed on.
    return KNetSystem::WaitForIncomingData(*socket_, ready, wait / 1000, wait % 1000 * 1000) == 0;
}

int KNetObjectEthernetTCP::Send_interfaceFunction(const uint8_t* data, int length, int& sent)
{
    KLogTimingPoint(kClassNumber, kSendInterfacePoint, length, this);
    sent = 0;
    if (!socket_)
        return K_ROOT_ERROR(kErrorSendNoSocket);
    // The code goes up without an entry added here, because 4051 means only that the call would
    // block and must not put an error in the tree. One call may take fewer than length bytes,
    // which sent reports.
    return KNetSystem::Send(*socket_, data, length, sent);
}

int KNetObjectEthernetTCP::Receive_interfaceFunction(uint8_t* buffer, int length, int& received)
{
    received = 0;
    if (!socket_)
        return K_ROOT_ERROR(kErrorReceiveNoSocket);
    return KNetSystem::Receive(*socket_, buffer, length, received);
}

int KNetObjectEthernetTCP::ReceiveWithoutWaiting_interfaceFunction(uint8_t* buffer, int length, int& received)
{
    received = 0;
    if (!socket_)
        return K_ROOT_ERROR(kErrorReceiveNoSocket);
    return KNetSystem::ReceiveWithoutWaiting(*socket_, buffer, length, received);
}
