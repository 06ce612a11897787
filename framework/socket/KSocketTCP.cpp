/*
 * Opens stream sockets in three ways: a client connect, a listening socket, or a listening socket
 * given up for its first client. Each leaves its result in descriptor_, where -1 means that no
 * socket is held. Time limits come from KSocketSystemWait: writable means that a connect attempt
 * has ended, readable that a client or data has arrived. Send and Receive then work on a connected
 * descriptor, while AcceptConnection needs a listening one and puts each client into an object of
 * its own.
 */
#include "socket/KSocketTCP.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "socket/KSocketError.h"
#include "socket/KSocketSelfConnection.h"
#include "socket/KSocketSystem.h"

#include <memory>

namespace {

const KErrorRegistrar kErrors[] = {
    {4200, "KSocketTCP::OpenServerSocketAndConnect() Error  \n\t (KSOCKETTCP_OPENSERVERSOCKETANDCONNECT)", 0},
    {4201, "KSocketTCP::OpenServerSocketAndConnect() Error  \n\t Timeout waiting for client to connect. (KSOCKETTCP_OPENSERVERSOCKETANDCONNECT_TIMEOUT)", 1},
    {4202, "KSocketTCP::OpenClientSocket() Error  \n\t (KSOCKETTCP_OPENCLIENTSOCKET)", 0},
    {4203, "KSocketTCP::OpenClientSocket() Error  \n\t Socket is already open. (KSOCKETTCP_OPENCLIENTSOCKET_ALREADYOPEN)", 1},
    {4204, "KSocketTCP::OpenServerSocket() Error  \n\t (KSOCKETTCP_OPENSERVERSOCKET)", 0},
    {4205, "KSocketTCP::OpenServerSocket() Error  \n\t Socket is already open. (KSOCKETTCP_OPENSERVERSOCKET_ALREADYOPEN)", 1},
    {4206, "KSocketTCP::AcceptConnection() Error  \n\t (KSOCKETTCP_ACCEPTCONNECTION)", 0},
    {4207, "KSocketTCP::Send() Error  \n\t (KSOCKETTCP_SEND)", 0},
    {4208, "KSocketTCP::Receive() Error  \n\t (KSOCKETTCP_RECEIVE)", 0},
    {4209, "KSocketTCP::WaitForIncomingData() Error  \n\t (KSOCKETTCP_WAITFORINCOMINGDATA)", 0},
    {4210, "KSocketTCP::OpenClientSocket() Error  \n\t Failed to connect before timeout. (KSOCKETTCP_OPENCLIENTSOCKET_TIMEOUT)", 1},
};

const int kOpenServerSocketAndConnectPoint = 1;
const int kOpenClientSocketPoint = 2;
const int kOpenServerSocketPoint = 3;

// The address must already be in network byte order, as inet_addr and htonl deliver it; only the
// port is converted here. Port 80, 0x0050, is stored as the bytes 00 50 on any host.
sockaddr_in MakeAddress(uint32_t address, uint16_t port)
{
    sockaddr_in result {};
    result.sin_family = AF_INET;
    result.sin_port = htons(port);
    result.sin_addr.s_addr = address;
    return result;
}

}

KSocketTCP::KSocketTCP()
{
    KLogger::RegisterClassName(kClassNumber, "KSocketTCP");
    KLogger::RegisterTimingPointName(kClassNumber, kOpenServerSocketAndConnectPoint, "OpenServerSocketAndConnect()");
    KLogger::RegisterTimingPointName(kClassNumber, kOpenClientSocketPoint, "OpenClientSocket()");
    KLogger::RegisterTimingPointName(kClassNumber, kOpenServerSocketPoint, "OpenServerSocket()");
}

int KSocketTCP::OpenClientSocket(const char* address, uint16_t port, int seconds, int microseconds)
{
    KLogTimingPoint(kClassNumber, kOpenClientSocketPoint, port, this);
    if (descriptor_ != -1)
        return K_ROOT_ERROR(4203);

    const sockaddr_in peer = MakeAddress(inet_addr(address ? address : ""), port);
    descriptor_ = socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor_ == -1)
        return ReportFailure(4202, false, __LINE__);
    // This must come before the connect. On a blocking socket connect would wait for as long as
    // the system likes, and the caller's time-out would not apply.
    if (SetNonBlocking() != 0)
        return K_CASCADE_ERROR(4202);

    // A non-blocking connect normally fails with "in progress", which is no failure here.
    // IsConnectInProgress reads the thread's last error number, so no other socket call may come
    // between the two.
    if (connect(descriptor_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0 && !IsConnectInProgress())
        return ReportFailure(4202, true, __LINE__);

    const int ready = KSocketSystemWait(descriptor_, true, seconds, microseconds);
    if (ready < 0)
        return ReportFailure(4202, false, __LINE__);
    // descriptor_ stays set after the time-out, so another OpenClientSocket on this object gives
    // 4203 until the socket is closed.
    if (ready == 0)
        return K_ROOT_ERROR(4210);

    // Writable also means that the attempt has ended in failure (refused, unreachable):
    // the socket's pending error tells which.
    int pending = 0;
    socklen_t size = sizeof pending;
    if (getsockopt(descriptor_, SOL_SOCKET, SO_ERROR, reinterpret_cast<char*>(&pending), &size) != 0)
        return ReportFailure(4202, true, __LINE__);
    if (pending != 0) {
        // getsockopt itself succeeded, so the connect's error exists only in pending. Storing it
        // as the thread's error number puts it where a connect that failed at once would have left
        // it.
        KSocketSystemSetErrorNumber(pending);
        return ReportFailure(4202, true, __LINE__);
    }
    // Nobody listened: the connect fails as a refused one, and a caller retries as it would.
    if (KSocketResetIfConnectedToItself(descriptor_))
        return ReportFailureCode(kSocketErrorConnectionRefused, 4202, true, __LINE__);

    // The connection already stands at this point, so it is closed before the error is returned.
    if (SetBigReceiveBuffer() != 0) {
        Close();
        return K_CASCADE_ERROR(4202);
    }
    return 0;
}

int KSocketTCP::OpenServerSocket(uint16_t port, int backlog)
{
    KLogTimingPoint(kClassNumber, kOpenServerSocketPoint, port, this);
    if (descriptor_ != -1)
        return K_ROOT_ERROR(4205);

    const sockaddr_in local = MakeAddress(htonl(INADDR_ANY), port);
    descriptor_ = socket(AF_INET, SOCK_STREAM, 0);
    if (descriptor_ == -1)
        return ReportFailure(4204, true, __LINE__);
    // Address reuse has to be set before bind to affect it. On Linux it lets a restarted server
    // take its port again while old connections on it are still in TIME_WAIT. The chain stops at
    // the first call that fails, so the error number is still that call's when it is reported.
    const int reuse = 1;
    if (setsockopt(descriptor_, SOL_SOCKET, SO_REUSEADDR, reinterpret_cast<const char*>(&reuse), sizeof reuse) != 0
        || bind(descriptor_, reinterpret_cast<const sockaddr*>(&local), sizeof local) != 0
        || listen(descriptor_, backlog) != 0)
        return ReportFailure(4204, true, __LINE__);
    return 0;
}

int KSocketTCP::OpenServerSocketAndConnect(uint16_t port, int seconds, int microseconds)
{
    KLogTimingPoint(kClassNumber, kOpenServerSocketAndConnectPoint, port, this);
    if (OpenServerSocket(port, 1) != 0) {
        Close();
        return K_CASCADE_ERROR(4200);
    }

    // A listening socket counts as readable once a client is waiting to be accepted.
    const int ready = KSocketSystemWait(descriptor_, false, seconds, microseconds);
    if (ready < 0)
        return ReportFailure(4200, false, __LINE__);
    if (ready == 0)
        return K_ROOT_ERROR(4201);

    // The object keeps the client's connection only; no listening socket remains.
    sockaddr_in peer {};
    socklen_t size = sizeof peer;
    const int accepted = accept(descriptor_, reinterpret_cast<sockaddr*>(&peer), &size);
    // Close works on descriptor_, so the listening socket must be closed before the member is
    // overwritten, or its descriptor would be lost. If accept failed, the assignment leaves -1,
    // the state of an object without a socket.
    Close();
    descriptor_ = accepted;
    if (accepted == -1)
        return ReportFailure(4200, false, __LINE__);

    if (SetBigReceiveBuffer() != 0) {
        Close();
        return K_CASCADE_ERROR(4200);
    }
    return 0;
}

int KSocketTCP::AcceptConnection(KSocketTCP** client, int seconds, int microseconds)
{
    *client = nullptr;
    const int ready = KSocketSystemWait(descriptor_, false, seconds, microseconds);
    if (ready < 0)
        return ReportFailure(4206, false, __LINE__);
    // No client in time is a normal result: 0 with a null client, so callers must check the
    // pointer as well as the code.
    if (ready == 0)
        return 0;

    // Until release() hands the object to the caller, the unique_ptr deletes it on the error
    // returns below. The caller's pointer is still null on those paths.
    std::unique_ptr<KSocketTCP> accepted(new KSocketTCP);
    sockaddr_in peer {};
    socklen_t size = sizeof peer;
    const int descriptor = accept(descriptor_, reinterpret_cast<sockaddr*>(&peer), &size);
    if (descriptor == -1)
        return ReportFailure(4206, false, __LINE__);
    accepted->SetDescriptor(descriptor);

    if (accepted->SetBigReceiveBuffer() != 0)
        return K_CASCADE_ERROR(4206);
    *client = accepted.release();
    return 0;
}

int KSocketTCP::Send(const void* data, int length, int* sent)
{
    // The length becomes an unsigned size in send, where -1 would turn into the largest possible
    // one, hence the refusal. A stream send may take fewer bytes than asked; count carries the
    // number actually taken.
    const ssize_t count = length < 0 ? KSocketSystemRefuseLength() : send(descriptor_, static_cast<const char*>(data), length, 0);
    return FinishTransfer(count, sent, 4207, __LINE__);
}

int KSocketTCP::Receive(void* buffer, int length, int* received)
{
    // TCP keeps no message boundaries: one call may return part of what the peer sent in one go,
    // or the data of several sends together.
    const ssize_t count = length < 0 ? KSocketSystemRefuseLength() : recv(descriptor_, static_cast<char*>(buffer), length, 0);
    return FinishTransfer(count, received, 4208, __LINE__);
}

int KSocketTCP::WaitForIncomingData(bool* ready, int seconds, int microseconds)
{
    // A connection closed by the peer is also readable, so ready can be true when the next Receive
    // brings 0 bytes. On failure ready is left as it was.
    const int count = KSocketSystemWait(descriptor_, false, seconds, microseconds);
    if (count < 0)
        return ReportFailure(4209, false, __LINE__);
    *ready = count > 0;
    return 0;
}
