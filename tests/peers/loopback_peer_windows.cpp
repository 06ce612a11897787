// A second Windows program for the tests of the Windows sockets: it echoes what a test sends,
// over loopback TCP or UDP, and exits with 0 when all went as expected. Plain Windows sockets:
// nothing of the framework.
//
//   loopback_peer tcp-echo PORT   connects to 127.0.0.1:PORT once something listens there
//                                 (trying for up to 10 s) and sends back every byte it receives
//                                 until the test closes
//   udp-echo PORT                 from a port of its own on 127.0.0.1, sends "ready" to
//                                 127.0.0.1:PORT, then sends the next datagram it receives
//                                 back to its sender

// The framework's check of a connection to itself: the one framework header the peers take, as
// it needs nothing but the system's socket headers.
#include "../../framework/socket/KSocketSelfConnection.h"

#include <winsock2.h>
#include <ws2tcpip.h>
#include <iphlpapi.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

const DWORD kDeadlineMs = 10000;

sockaddr_in Loopback(unsigned short port)
{
    sockaddr_in address {};
    address.sin_family = AF_INET;
    address.sin_port = htons(port);
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    return address;
}

bool Readable(SOCKET socket, DWORD timeoutMs)
{
    fd_set readable;
    FD_ZERO(&readable);
    FD_SET(socket, &readable);
    timeval timeout {static_cast<long>(timeoutMs / 1000), static_cast<long>(timeoutMs % 1000) * 1000};
    return select(0, &readable, nullptr, nullptr, &timeout) == 1;
}

// Whether something listens on the port of 127.0.0.1 or of every local address, as the system's
// table of TCP connections says.
bool Listening(unsigned short port)
{
    std::vector<char> buffer(sizeof(MIB_TCPTABLE));
    ULONG size = static_cast<ULONG>(buffer.size());
    DWORD result = ERROR_INSUFFICIENT_BUFFER;
    while (result == ERROR_INSUFFICIENT_BUFFER) {
        buffer.resize(size);
        result = GetTcpTable(reinterpret_cast<MIB_TCPTABLE*>(buffer.data()), &size, FALSE);
    }
    if (result != NO_ERROR)
        return false;
    const MIB_TCPTABLE& table = *reinterpret_cast<const MIB_TCPTABLE*>(buffer.data());
    for (DWORD i = 0; i < table.dwNumEntries; ++i) {
        const MIB_TCPROW& row = table.table[i];
        if (row.dwState == MIB_TCP_STATE_LISTEN && ntohs(static_cast<u_short>(row.dwLocalPort)) == port
            && (row.dwLocalAddr == htonl(INADDR_ANY) || row.dwLocalAddr == htonl(INADDR_LOOPBACK)))
            return true;
    }
    return false;
}

int TcpEcho(unsigned short port)
{
    // The test's server listens and accepts in one call: the peer connects once it listens.
    const sockaddr_in peer = Loopback(port);
    const DWORD start = GetTickCount();
    SOCKET socket = INVALID_SOCKET;
    while (socket == INVALID_SOCKET && GetTickCount() - start < kDeadlineMs) {
        if (!Listening(port)) {
            Sleep(20);
            continue;
        }
        socket = ::socket(AF_INET, SOCK_STREAM, 0);
        if (connect(socket, reinterpret_cast<const sockaddr*>(&peer), sizeof peer) != 0
            || KSocketResetIfConnectedToItself(socket)) {
            closesocket(socket);
            socket = INVALID_SOCKET;
            Sleep(20);
        }
    }
    if (socket == INVALID_SOCKET)
        return 2;
    char buffer[4096];
    for (;;) {
        if (!Readable(socket, kDeadlineMs))
            return 3;
        const int got = recv(socket, buffer, sizeof buffer, 0);
        if (got == 0)
            break;
        if (got < 0)
            return 4;
        for (int sent = 0; sent < got;) {
            const int n = send(socket, buffer + sent, got - sent, 0);
            if (n <= 0)
                return 5;
            sent += n;
        }
    }
    closesocket(socket);
    return 0;
}

int UdpEcho(unsigned short port)
{
    SOCKET socket = ::socket(AF_INET, SOCK_DGRAM, 0);
    const sockaddr_in own = Loopback(0);
    if (socket == INVALID_SOCKET || bind(socket, reinterpret_cast<const sockaddr*>(&own), sizeof own) != 0)
        return 2;
    const sockaddr_in test = Loopback(port);
    const char ready[] = "ready";
    if (sendto(socket, ready, static_cast<int>(std::strlen(ready)), 0, reinterpret_cast<const sockaddr*>(&test),
               sizeof test) < 0)
        return 3;
    if (!Readable(socket, kDeadlineMs))
        return 4;
    char buffer[65536];
    sockaddr_in sender {};
    int size = sizeof sender;
    const int got = recvfrom(socket, buffer, sizeof buffer, 0, reinterpret_cast<sockaddr*>(&sender), &size);
    if (got < 0)
        return 5;
    if (sendto(socket, buffer, got, 0, reinterpret_cast<const sockaddr*>(&sender), size) != got)
        return 6;
    closesocket(socket);
    return 0;
}

}

int main(int argc, char** argv)
{
    if (argc != 3) {
        std::fprintf(stderr, "usage: loopback_peer tcp-echo|udp-echo PORT\n");
        return 1;
    }
    WSADATA data;
    if (WSAStartup(MAKEWORD(2, 2), &data) != 0)
        return 1;
    const std::string mode = argv[1];
    const unsigned short port = static_cast<unsigned short>(std::strtoul(argv[2], nullptr, 10));
    const int result = mode == "tcp-echo" ? TcpEcho(port) : mode == "udp-echo" ? UdpEcho(port) : 1;
    WSACleanup();
    return result;
}
