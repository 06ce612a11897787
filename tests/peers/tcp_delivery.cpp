/*
 * Reads the kernel's own counters and socket addresses to tell when loopback bytes have arrived.
 * WaitDelivered polls both ends through Counts until they agree. The counters run from the
 * connection's start, so its two descriptors must pass AreEndsOfOneConnection first.
 */
#include "peers/tcp_delivery.h"

// The kernel's own TCP_INFO record, which has the byte counts; glibc's has not.
#include <linux/sockios.h>
#include <linux/tcp.h>
#include <netinet/in.h>
#include <sched.h>
#include <sys/ioctl.h>
#include <sys/socket.h>

#include <chrono>
#include <cstddef>
#include <cstdint>

namespace framepeer {

namespace {

bool Counts(int descriptor, tcp_info& info)
{
    socklen_t size = sizeof info;
    // The kernel sets size to what it filled in; an older one returns a shorter record, and this
    // is the last field used here.
    return getsockopt(descriptor, IPPROTO_TCP, TCP_INFO, &info, &size) == 0
           && size >= offsetof(tcp_info, tcpi_bytes_retrans) + sizeof info.tcpi_bytes_retrans;
}

bool SameAddress(const sockaddr_in& a, const sockaddr_in& b)
{
    return a.sin_addr.s_addr == b.sin_addr.s_addr && a.sin_port == b.sin_port;
}

}

bool AreEndsOfOneConnection(int one, int other)
{
    if (one < 0 || other < 0)
        return false;
    sockaddr_in oneLocal {}, onePeer {}, otherLocal {}, otherPeer {};
    socklen_t size = sizeof oneLocal;
    if (getsockname(one, reinterpret_cast<sockaddr*>(&oneLocal), &size) != 0)
        return false;
    size = sizeof onePeer;
    if (getpeername(one, reinterpret_cast<sockaddr*>(&onePeer), &size) != 0)
        return false;
    size = sizeof otherLocal;
    if (getsockname(other, reinterpret_cast<sockaddr*>(&otherLocal), &size) != 0)
        return false;
    size = sizeof otherPeer;
    if (getpeername(other, reinterpret_cast<sockaddr*>(&otherPeer), &size) != 0)
        return false;
    // Compared crosswise: with one at port 5000 and other at 40000, one's peer is 40000 and
    // other's is 5000.
    return SameAddress(oneLocal, otherPeer) && SameAddress(onePeer, otherLocal);
}

bool MayBeOnItsWay(int descriptor)
{
    int unacknowledged = 0;
    return descriptor >= 0 && ioctl(descriptor, SIOCOUTQ, &unacknowledged) == 0 && unacknowledged > 0;
}

bool WaitDelivered(int sender, int receiver, int timeoutMs)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    for (;;) {
        tcp_info sent {}, received {};
        if (!Counts(sender, sent) || !Counts(receiver, received))
            return false;
        // Bytes held back are not in bytes_sent, so the counts alone could agree too early.
        // Retransmissions are: 140 sent less 40 repeated matches 100 received.
        if (sent.tcpi_notsent_bytes == 0
            && sent.tcpi_bytes_sent - sent.tcpi_bytes_retrans == received.tcpi_bytes_received)
            return true;
        // Checked after the comparison, so a timeout of 0 still gets one look.
        if (std::chrono::steady_clock::now() >= deadline)
            return false;
        // The kernel may leave quick-acknowledge mode by itself, hence set again each round.
        const int on = 1;
        setsockopt(receiver, IPPROTO_TCP, TCP_QUICKACK, &on, sizeof on);
        sched_yield();
    }
}

}
