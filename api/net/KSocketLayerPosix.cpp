#include "api/net/KSocketLayerSystem.h"

#include <cerrno>
#include <climits>
#include <cstddef>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

namespace {

struct Mapping {
    int errnoValue;
    int windowsNumber;
};

// By name, not by value: the numbers differ between architectures. Each error the socket calls
// can give becomes the number the Windows socket library gives for it. A send on a connection
// the peer has reset fails with EPIPE here and with WSAECONNRESET there. Errors that Windows
// sockets do not know keep their own number, which no Windows number equals.
const Mapping kMappings[] = {
    {EINTR, 10004},        {EBADF, 10009},          {EACCES, 10013},       {EFAULT, 10014},
    {EINVAL, 10022},       {EMFILE, 10024},         {ENFILE, 10024},       {EWOULDBLOCK, 10035},
    {EAGAIN, 10035},       {EINPROGRESS, 10036},    {EALREADY, 10037},     {ENOTSOCK, 10038},
    {EDESTADDRREQ, 10039}, {EMSGSIZE, 10040},       {EPROTOTYPE, 10041},   {ENOPROTOOPT, 10042},
    {EPROTONOSUPPORT, 10043}, {ESOCKTNOSUPPORT, 10044}, {EOPNOTSUPP, 10045}, {EPFNOSUPPORT, 10046},
    {EAFNOSUPPORT, 10047}, {EADDRINUSE, 10048},     {EADDRNOTAVAIL, 10049}, {ENETDOWN, 10050},
    {ENETUNREACH, 10051},  {ENETRESET, 10052},      {ECONNABORTED, 10053}, {ECONNRESET, 10054},
    {EPIPE, 10054},        {ENOBUFS, 10055},        {ENOMEM, 10055},       {EISCONN, 10056},
    {ENOTCONN, 10057},     {ESHUTDOWN, 10058},      {ETOOMANYREFS, 10059}, {ETIMEDOUT, 10060},
    {ECONNREFUSED, 10061}, {ELOOP, 10062},          {ENAMETOOLONG, 10063}, {EHOSTDOWN, 10064},
    {EHOSTUNREACH, 10065},
};

int WindowsNumber(int number)
{
    for (const Mapping& mapping : kMappings) {
        if (mapping.errnoValue == number)
            return mapping.windowsNumber;
    }
    return number;
}

}

int KSocketLayerSystemError()
{
    return WindowsNumber(errno);
}

bool KSocketLayerStartup()
{
    return true;
}

int KSocketLayerClose(KSocketHandle socket)
{
    return ::close(socket) == 0 ? 0 : -1;
}

int KSocketLayerSetNonBlocking(KSocketHandle socket)
{
    const int flags = ::fcntl(socket, F_GETFL);
    if (flags < 0)
        return -1;
    return ::fcntl(socket, F_SETFL, flags | O_NONBLOCK) == -1 ? -1 : 0;
}

int KSocketLayerSendFlags()
{
    return MSG_NOSIGNAL;
}

int KSocketLayerRecvNoWait(KSocketHandle socket, char* buffer, int size)
{
    return static_cast<int>(::recv(socket, buffer, static_cast<std::size_t>(size), MSG_DONTWAIT));
}

namespace {

// Waits for the events on the socket.
int WaitForEvents(KSocketHandle socket, short events, int seconds, int microseconds)
{
    // poll leaves out a negative descriptor and would wait out the whole time-out on a socket
    // that was closed: that is a failure at once, as the Windows socket library reports it.
    if (socket < 0) {
        errno = EBADF;
        return -1;
    }
    // poll rather than select: a select set holds only descriptors below 1024. The time-out is
    // rounded up to whole milliseconds, so that it never ends early.
    const long long milliseconds = static_cast<long long>(seconds) * 1000 + (static_cast<long long>(microseconds) + 999) / 1000;
    pollfd entry {};
    entry.fd = socket;
    entry.events = events;
    const int ready = ::poll(&entry, 1, milliseconds < 0 ? 0 : static_cast<int>(milliseconds > INT_MAX ? INT_MAX : milliseconds));
    if (ready > 0 && (entry.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
    }
    return ready;
}

}

int KSocketLayerWaitReadable(KSocketHandle socket, int seconds, int microseconds)
{
    return WaitForEvents(socket, POLLIN, seconds, microseconds);
}

int KSocketLayerWaitWritable(KSocketHandle socket, int seconds, int microseconds)
{
    return WaitForEvents(socket, POLLOUT, seconds, microseconds);
}

int KSocketLayerSendNoWait(KSocketHandle socket, const char* data, int length)
{
    return static_cast<int>(::send(socket, data, static_cast<std::size_t>(length), MSG_NOSIGNAL | MSG_DONTWAIT));
}

int KSocketLayerShutdownSend(KSocketHandle socket)
{
    return ::shutdown(socket, SHUT_WR) == 0 ? 0 : -1;
}

int KSocketLayerTakePendingError(KSocketHandle socket)
{
    int pending = 0;
    socklen_t length = sizeof pending;
    if (::getsockopt(socket, SOL_SOCKET, SO_ERROR, &pending, &length) != 0)
        return 0;
    return pending == 0 ? 0 : WindowsNumber(pending);
}
