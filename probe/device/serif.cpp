#include "probe/device/serif.h"

#include "probe/device/serif_log.h"
#include "util/KClock.h"

#include <cerrno>
#include <cstddef>
#include <cstdio>
#include <cstring>
#include <poll.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

namespace {

const uint32_t kAcceptReplyLength = 8;
const mode_t kPrivateSocketMode = 0700;
const std::size_t kDumpBytesPerLine = 16;

// A wait's limit: so many milliseconds on a clock from its reading when the wait began.
struct Deadline {
    explicit Deadline(int limit, const KClock& on = KClock::System()) : clock(on), start(on.Now()), milliseconds(limit) {}

    int Left() const { return milliseconds - clock.ElapsedSince(start); }

    const KClock& clock;
    const KMillisecondStamp start;
    const int milliseconds;
};

// 1 when the descriptor is ready (or its peer is gone), 0 when the deadline passed first
// (errno ETIMEDOUT), -1 when waiting failed. On the steady clock that is one poll of what is
// left; another clock is read again whenever a poll ends empty, so that a clock that stands
// still ends the wait only when the descriptor is ready.
int WaitFor(int descriptor, short events, const Deadline& deadline)
{
    for (;;) {
        const int left = deadline.Left();
        pollfd entry {descriptor, events, 0};
        const int ready = poll(&entry, 1, left > 0 ? left : 0);
        if (ready > 0)
            return 1;
        if (ready < 0 && errno != EINTR)
            return -1;
        if (ready == 0 && left <= 0) {
            errno = ETIMEDOUT;
            return 0;
        }
    }
}

// Reads until count bytes came, the peer closed (closed set, errno ECONNRESET), an error or
// the deadline; the bytes read.
std::size_t ReadFully(int descriptor, uint8_t* buffer, std::size_t count, const Deadline& deadline, bool& closed)
{
    closed = false;
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = recv(descriptor, buffer + done, count - done, MSG_DONTWAIT);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n == 0) {
            closed = true;
            errno = ECONNRESET;
            break;
        }
        if (errno == EINTR)
            continue;
        if ((errno != EAGAIN && errno != EWOULDBLOCK) || WaitFor(descriptor, POLLIN, deadline) <= 0)
            break;
    }
    return done;
}

// Writes until all count bytes are gone, an error or the deadline; the bytes written. A peer
// that is gone is an error (EPIPE), never a signal.
std::size_t WriteFully(int descriptor, const uint8_t* bytes, std::size_t count, const Deadline& deadline)
{
    std::size_t done = 0;
    while (done < count) {
        const ssize_t n = send(descriptor, bytes + done, count - done, MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n > 0) {
            done += static_cast<std::size_t>(n);
            continue;
        }
        if (n < 0 && errno == EINTR)
            continue;
        if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK) || WaitFor(descriptor, POLLOUT, deadline) <= 0)
            break;
    }
    return done;
}

// A message that stopped halfway leaves the stream out of step for good: every later call
// on the descriptor fails instead of reading a body as a header. Shutting the socket down
// stops the daemon from sending more, but what it sent before stays readable: that is
// discarded too.
void GiveUpStream(int descriptor)
{
    const int savedErrno = errno;
    shutdown(descriptor, SHUT_RDWR);
    uint8_t discarded[SERIFMSG_HEADERLEN + SERIFMSG_MAXLEN];
    while (recv(descriptor, discarded, sizeof discarded, MSG_DONTWAIT) > 0) {
    }
    errno = savedErrno;
}

// Closes the descriptor and returns the result, keeping errno for the caller's report.
int CloseWith(int descriptor, int result)
{
    const int savedErrno = errno;
    close(descriptor);
    errno = savedErrno;
    return result;
}

// The address of a socket path; false (errno ENAMETOOLONG) when the path does not fit.
bool SocketAddress(const char* path, sockaddr_un& address, socklen_t& length)
{
    address = sockaddr_un {};
    address.sun_family = AF_UNIX;
    const std::size_t size = std::strlen(path);
    if (size >= sizeof address.sun_path) {
        errno = ENAMETOOLONG;
        return false;
    }
    std::memcpy(address.sun_path, path, size);
    length = static_cast<socklen_t>(offsetof(sockaddr_un, sun_path) + size);
    return true;
}

// serif_msg_send, its wait measured on the clock.
int SendMessage(int descriptor, const serif_msg* message, const KClock& clock)
{
    if (message->length > static_cast<uint32_t>(SERIFMSG_MAXLEN)) {
        serif_log_msg("serif_msg_send(): messagelength = %d exceeds maximum length\n", static_cast<int>(message->length));
        return -3;
    }
    const std::size_t total = SERIFMSG_HEADERLEN + message->length;
    const std::size_t written =
        WriteFully(descriptor, reinterpret_cast<const uint8_t*>(message), total, Deadline(SERIF_ANSWER_WAIT_MS, clock));
    if (written == total)
        return 0;
    if (written == 0)
        return -1;
    serif_log_ret("serif_msg_send(): only sent %d/%d bytes\n", static_cast<int>(written), static_cast<int>(total));
    GiveUpStream(descriptor);
    return -2;
}

// Why a stream is given up, in words.
const char* const kDaemonClosed = "the daemon closed the connection";
const char* const kCutShort = "a message from the daemon stopped partway";
const char* const kOversized = "a message from the daemon announced more than the largest body";
const char* const kSentPartly = "a message to the daemon went out only partly";
const char* const kSendFailed = "a message could not be sent to the daemon";
const char* const kOutOfStep = "calls went without their own answer although the daemon answered";

// serif_msg_receive, the wait for the rest of a begun message measured on the clock; why it
// failed goes to why.
int ReceiveMessage(int descriptor, serif_msg* message, const KClock& clock, const char*& why)
{
    const Deadline deadline(SERIF_ANSWER_WAIT_MS, clock);
    bool closed = false;
    std::size_t got = ReadFully(descriptor, reinterpret_cast<uint8_t*>(message), SERIFMSG_HEADERLEN, deadline, closed);
    if (got < static_cast<std::size_t>(SERIFMSG_HEADERLEN)) {
        // A daemon that ended with a message of ours unread resets the connection.
        why = got == 0 && (closed || errno == ECONNRESET) ? kDaemonClosed : kCutShort;
        serif_log_ret("serif_msg_receive(): while reading header, read %d/%d bytes\n", static_cast<int>(got),
                      SERIFMSG_HEADERLEN);
        if (got > 0)
            GiveUpStream(descriptor);
        return -1;
    }
    if (message->length > static_cast<uint32_t>(SERIFMSG_MAXLEN)) {
        serif_log_msg("serif_msg_receive(): messagelength = %d exceeds maximum length\n",
                      static_cast<int>(message->length));
        why = kOversized;
        GiveUpStream(descriptor);
        return -3;
    }
    if (message->length == 0)
        return 0;
    got = ReadFully(descriptor, message->data, message->length, deadline, closed);
    if (got < message->length) {
        serif_log_ret("serif_msg_receive(): while reading data, read %d/%d bytes\n", static_cast<int>(got),
                      static_cast<int>(message->length));
        why = kCutShort;
        GiveUpStream(descriptor);
        return -2;
    }
    return 0;
}

const int kTimedOut = -8;
const int kWaitFailed = -9;

// One call on a stream: what it sends and how it goes, for its end to settle.
struct Call {
    const serif_msg* message;
    bool poll;
    KMillisecondStamp began;
    bool heard = false;             // an answer owed to an earlier call came during the call
    bool sending = false;           // a failure is the send's
    const char* why = nullptr;      // what broke the stream
};

// Reads the oldest answer owed and drops it; a poll's that carries a board message is kept, to go
// to the caller once a later call has got its own answer. The rest of it, once begun, is waited for
// on the stream's clock like any answer. A message that comes while nothing is owed answers nothing
// the client asked and is dropped. 0, or the negative result of reading it.
int DropLateAnswer(int descriptor, serif_stream& stream, const KClock& clock, Call& call)
{
    serif_msg late {};
    const int result = ReceiveMessage(descriptor, &late, clock, call.why);
    if (result != 0)
        return result;
    call.heard = true;
    if (stream.owed.empty())
        return 0;
    if (stream.owed.front() && late.msg_id != 0)
        stream.unconfirmed.push_back(late);
    stream.owed.pop_front();
    return 0;
}

// Reads and drops the messages that are already there before a call sends anything: the daemon
// sends only in answer, so each answers an earlier call. 0, or the negative result of reading
// one (a daemon that closed its end, or a message out of step).
int DropWaitingAnswers(int descriptor, serif_stream& stream, const KClock& clock, Call& call)
{
    pollfd entry {descriptor, POLLIN, 0};
    while (poll(&entry, 1, 0) > 0) {
        if (const int result = DropLateAnswer(descriptor, stream, clock, call))
            return result;
    }
    return 0;
}

// Sends the message and reads the daemon's answer to it into answer: 0, the negative result of
// serif_msg_send (call.sending set) or of reading, -8 time-out, -9 waiting failed. With a
// stream, what is there before the message goes is dropped first; then the answers still owed
// come ahead of this call's own, all within its one wait. Whatever of them does not come is
// owed from then on: order alone cannot tell a late answer from the call's own, so a call that
// gets fewer fails rather than take one of them for its own.
int Exchange(int descriptor, serif_msg* answer, serif_stream* stream, Call& call)
{
    const KClock& clock = stream != nullptr && stream->clock != nullptr ? *stream->clock : KClock::System();
    call.began = clock.Now();
    if (stream != nullptr) {
        if (const int result = DropWaitingAnswers(descriptor, *stream, clock, call))
            return result;
    }
    call.sending = true;
    if (const int sent = SendMessage(descriptor, call.message, clock)) {
        const bool gone = errno == EPIPE || errno == ECONNRESET || errno == ENOTCONN;
        call.why = sent == -3 ? nullptr : gone ? kDaemonClosed : sent == -2 ? kSentPartly : kSendFailed;
        return sent;
    }
    call.sending = false;
    const Deadline deadline(SERIF_ANSWER_WAIT_MS, clock);
    for (;;) {
        const int ready = WaitFor(descriptor, POLLIN, deadline);
        if (ready <= 0) {
            if (stream != nullptr)
                stream->owed.push_back(call.poll);
            return ready < 0 ? kWaitFailed : kTimedOut;
        }
        if (stream == nullptr || stream->owed.empty())
            break;
        if (const int result = DropLateAnswer(descriptor, *stream, clock, call))
            return result;
    }
    return ReceiveMessage(descriptor, answer, clock, call.why);
}

// A call's result, after which a stream that cannot go on is closed. A call that got its own
// answer ends a run of calls out of step. A wait that ran out or failed leaves the stream in
// step, and so does a message refused before any of it went out; any other failure leaves
// nothing to go on with. Calls that keep failing while answers owed to earlier calls come mean
// a daemon slower than the wait, or an answer lost for good that every later call waits for:
// after SERIF_OUT_OF_STEP_MS of them only a new connection is in step again. Calls that hear
// nothing at all are a daemon that stalls: its answers come when it goes on.
int Settle(int descriptor, int result, const Call& call, serif_stream* stream)
{
    if (stream == nullptr)
        return result;
    if (result == 0) {
        stream->out_of_step = false;
        // The call's own answer came where order put it: so did every answer before it.
        stream->late_messages.insert(stream->late_messages.end(), stream->unconfirmed.begin(), stream->unconfirmed.end());
        stream->unconfirmed.clear();
        return 0;
    }
    const bool waited = result == kTimedOut || result == kWaitFailed;
    const bool refusedUnsent = call.sending && result == -3;
    if (!waited && !refusedUnsent) {
        GiveUpStream(descriptor);
        stream->unconfirmed.clear();
        stream->closed = true;
        stream->closed_reason = call.why != nullptr ? call.why : kCutShort;
        return result;
    }
    if (!waited)
        return result;
    if (call.heard && !stream->out_of_step) {
        stream->out_of_step = true;
        stream->out_of_step_since = call.began;
    }
    const KClock& clock = stream->clock != nullptr ? *stream->clock : KClock::System();
    const int outOfStepMs = stream->out_of_step ? clock.ElapsedSince(stream->out_of_step_since) : 0;
    if (outOfStepMs > SERIF_OUT_OF_STEP_MS) {
        GiveUpStream(descriptor);
        stream->unconfirmed.clear();
        stream->closed = true;
        stream->given_up_ms = outOfStepMs;
        stream->closed_reason = kOutOfStep;
    }
    return result;
}

// Whether the call is on a stream that is closed; errno then says so.
bool IsClosed(const serif_stream* stream)
{
    if (stream == nullptr || !stream->closed)
        return false;
    errno = ENOTCONN;
    return true;
}

}

const char* serif_daemon_path(int port)
{
    return port == 2 ? "/tmp/serif2" : "/tmp/serif";
}

int serif_connect(int port)
{
    return serif_connect_path(serif_daemon_path(port));
}

int serif_connect_path(const char* daemonPath, const KClock* clock)
{
    const int descriptor = serif_unix_connect(daemonPath);
    if (descriptor < 0)
        return descriptor;
    uint8_t reply[kAcceptReplyLength] = {};
    bool closed = false;
    const std::size_t got = ReadFully(descriptor, reply, sizeof reply,
                                      Deadline(SERIF_ACCEPT_WAIT_MS, clock != nullptr ? *clock : KClock::System()), closed);
    if (got == 0 && !closed)
        return CloseWith(descriptor, -5);
    if (got < sizeof reply)
        return CloseWith(descriptor, -6);
    uint32_t refusal = 0;
    std::memcpy(&refusal, reply + 4, sizeof refusal);
    if (refusal != 0)
        return CloseWith(descriptor, -7);
    return descriptor;
}

int serif_unix_connect(const char* daemonPath)
{
    const int descriptor = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (descriptor < 0)
        return -1;

    // The mode of a socket is taken over by the file its bind creates: the file is private
    // from its first moment, with no window in which another user could connect to it.
    if (fchmod(descriptor, kPrivateSocketMode) != 0)
        return CloseWith(descriptor, -3);

    char ownPath[sizeof(sockaddr_un::sun_path)];
    snprintf(ownPath, sizeof ownPath, "%s%05d", SERIF_CLIENT_DIRECTORY, static_cast<int>(getpid()));
    sockaddr_un own {};
    socklen_t ownLength = 0;
    if (!SocketAddress(ownPath, own, ownLength))
        return CloseWith(descriptor, -2);
    // A socket left behind by an earlier process of the same id goes; any other file under
    // that name stays, and the bind then fails.
    struct stat existing {};
    if (lstat(ownPath, &existing) == 0 && S_ISSOCK(existing.st_mode))
        unlink(ownPath);
    if (bind(descriptor, reinterpret_cast<const sockaddr*>(&own), ownLength) != 0)
        return CloseWith(descriptor, -2);

    sockaddr_un daemon {};
    socklen_t daemonLength = 0;
    if (daemonPath == nullptr) {
        errno = EINVAL;
        return CloseWith(descriptor, -4);
    }
    if (!SocketAddress(daemonPath, daemon, daemonLength))
        return CloseWith(descriptor, -4);
    // Non-blocking: a daemon whose queue of connections is full refuses at once (EAGAIN).
    if (connect(descriptor, reinterpret_cast<const sockaddr*>(&daemon), daemonLength) != 0)
        return CloseWith(descriptor, -4);
    return descriptor;
}

int serif_send(int descriptor, const serif_msg* message, serif_stream* stream)
{
    if (IsClosed(stream))
        return -1;
    serif_msg returned {};
    Call call {message, false, {}};
    const int result = Exchange(descriptor, &returned, stream, call);
    if (result < 0 && !call.sending && result != kTimedOut && result != kWaitFailed)
        serif_log_msg("serif_send(): Error receiving return message\n");
    return Settle(descriptor, result, call, stream);
}

int serif_receive(int descriptor, serif_msg* message, serif_stream* stream)
{
    if (IsClosed(stream))
        return -1;
    message->length = 0;
    Call call {message, true, {}};
    const int result = Exchange(descriptor, message, stream, call);
    return Settle(descriptor, result, call, stream);
}

int serif_close(int descriptor)
{
    return close(descriptor);
}

int serif_msg_send(int descriptor, const serif_msg* message)
{
    return SendMessage(descriptor, message, KClock::System());
}

int serif_msg_receive(int descriptor, serif_msg* message)
{
    const char* why = nullptr;
    return ReceiveMessage(descriptor, message, KClock::System(), why);
}

void serif_msg_print(const serif_msg* message)
{
    printf("Message ID:  %d\t\t\t", static_cast<int>(message->msg_id));
    printf("Reply ID:    %d\n", static_cast<int>(message->reply_id));
    printf("Data length: %d = 0x%x\n", static_cast<int>(message->length), static_cast<unsigned>(message->length));
    const std::size_t length =
        message->length > static_cast<uint32_t>(SERIFMSG_MAXLEN) ? SERIFMSG_MAXLEN : message->length;
    for (std::size_t line = 0; line < length; line += kDumpBytesPerLine) {
        const std::size_t count = length - line < kDumpBytesPerLine ? length - line : kDumpBytesPerLine;
        printf("%04x  ", static_cast<unsigned>(line));
        for (std::size_t i = 0; i < count; ++i)
            printf("%02x ", message->data[line + i]);
        for (std::size_t i = count; i < kDumpBytesPerLine; ++i)
            printf("   ");
        for (std::size_t i = 0; i < count; ++i) {
            const uint8_t c = message->data[line + i];
            putchar(c >= 32 && c <= 126 ? c : '.');
        }
        putchar('\n');
    }
}
