#include "socket/KSocketSystem.h"

#include "socket/KSocketError.h"

#include <cerrno>
#include <csignal>
#include <fcntl.h>
#include <poll.h>
#include <unistd.h>

int KSocketSystemErrorNumber()
{
    return errno;
}

void KSocketSystemSetErrorNumber(int number)
{
    errno = number;
}

int KSocketSystemRefuseLength()
{
    errno = EINVAL;
    return -1;
}

void KSocketSystemClose(int descriptor)
{
    const int saved = errno;
    close(descriptor);
    errno = saved;
}

int KSocketSystemSetNonBlocking(int descriptor, bool nonBlocking)
{
    const int flags = fcntl(descriptor, F_GETFL);
    if (flags < 0)
        return -1;
    const int wanted = nonBlocking ? (flags | O_NONBLOCK) : (flags & ~O_NONBLOCK);
    return fcntl(descriptor, F_SETFL, wanted) == -1 ? -1 : 0;
}

int KSocketSystemStartup(bool ignoreBrokenPipe)
{
    const int kIgnoreSignalFailed = 4107;
    if (ignoreBrokenPipe && std::signal(SIGPIPE, SIG_IGN) == SIG_ERR)
        return kIgnoreSignalFailed;
    return 0;
}

void KSocketSystemCleanup()
{
}

int KSocketSystemWait(int descriptor, bool forWriting, int seconds, int microseconds)
{
    // ppoll rather than select: a select set holds only descriptors below 1024, and a busy
    // process can hand out higher ones. The time-out is taken as exactly as select takes it.
    pollfd entry {};
    entry.fd = descriptor;
    entry.events = forWriting ? POLLOUT : POLLIN;
    // Microseconds of a second or more carry over into the seconds, as select takes them.
    const timespec timeout {static_cast<time_t>(seconds) + microseconds / 1000000,
                            static_cast<long>(microseconds % 1000000) * 1000};
    if (descriptor < 0) {
        errno = EBADF;
        return -1;
    }
    const int ready = ppoll(&entry, 1, &timeout, nullptr);
    if (ready > 0 && (entry.revents & POLLNVAL)) {
        errno = EBADF;
        return -1;
    }
    return ready;
}

int KSocketSystemBigReceiveBuffer()
{
    return 65535;
}

int KSocketSystemPrepareDatagramBind(int)
{
    return 0;
}

int KSocketSystemDatagramRetryCode()
{
    return kSocketErrorInterrupted;
}

bool IsConnectInProgress()
{
    return errno == EINPROGRESS;
}
