#ifndef SERIF_H
#define SERIF_H

#include <cstdint>

class KClock;

// The client side of the serial-interface daemon, which owns the serial line to the timing
// board. The probe process talks to it over a unix stream socket in small messages:
//
//     bytes 0-3   msg_id     the sender's message number; 0 in a poll, and in an answer to a
//                            poll 0 means that the daemon has nothing to deliver
//     bytes 4-7   reply_id   the number of the message this one answers, 0 for none
//     bytes 8-11  reserved   0
//     bytes 12-15 length     the count of body bytes that follow, 0 to SERIFMSG_MAXLEN
//     then the body
//
// The four words are in the host's byte order. Right after the connection is made the daemon
// sends an accept reply of two 32-bit words; a second word other than 0 refuses the client.
// Every message the client sends is answered by one return message, whose content is not
// examined; a poll is answered by the next message from the board, or by msg_id 0. The daemon
// answers each message once and in order, so an answer that missed its wait still comes, ahead
// of the answers to every later message: a caller that keeps a serif_stream beside its
// descriptor has such answers dropped as they come, and each later call gets its own answer.
// An answer that never comes at all leaves the stream in step just as well: when two calls in
// turn get a single answer each while late ones are owed, the second takes its answer as its
// own and nothing is owed any more.
//
// Every wait has a limit and a peer that is gone is an error, never a signal. A message that
// stopped halfway, announced more than the largest body or was longer than it announced leaves
// the stream out of step, so the connection is then shut down and every later call on it fails
// instead of reading a body as a header. With a serif_stream the stream is then closed for
// good, as it is when the daemon has gone: only a new connection goes on.
//
// Plain functions without state beyond the descriptor that the caller holds.

constexpr int SERIFMSG_MAXLEN = 240;
constexpr int SERIFMSG_HEADERLEN = 16;

// How long the client waits for the daemon's return message or the answer to a poll, and for
// the rest of a message once it has begun.
constexpr int SERIF_ANSWER_WAIT_MS = 200;

// How long the client waits for the accept reply after connecting.
constexpr int SERIF_ACCEPT_WAIT_MS = 1000;

// The directory and name form of the client's own socket: the directory, then the process id.
constexpr const char* SERIF_CLIENT_DIRECTORY = "/var/tmp/";

struct serif_msg {
    uint32_t msg_id;
    uint32_t reply_id;
    uint32_t reserved;
    uint32_t length;
    uint8_t data[SERIFMSG_MAXLEN];
};

static_assert(sizeof(serif_msg) == SERIFMSG_HEADERLEN + SERIFMSG_MAXLEN, "the record is the header and the largest body");

// What a caller keeps beside its descriptor from call to call: the clock that a call's waits
// are measured on, for the answer as for the rest of a begun message (the steady clock when
// null; not owned), the number of answers whose wait ran out and that the daemon may still
// send, whether the last call took a single answer for a late one, and whether the stream is
// closed. Late answers belong to calls that have given up, so they are read and dropped
// before the answer of the next call is read. The stream is closed by the first failure that
// is not a wait running out: the daemon closed its end, a message came or went only partly,
// announced more than the largest body, or was longer than announced. Every later call fails
// at once with -1.
struct serif_stream {
    const KClock* clock = nullptr;
    unsigned late_answers = 0;
    bool lone_answer_dropped = false;
    bool closed = false;
};

// The daemon's socket for a serial port: "/tmp/serif2" for port 2, "/tmp/serif" for any other.
const char* serif_daemon_path(int port);

// Connects to the daemon of the port and reads its accept reply. The descriptor (0 or more),
// or: -1 socket creation failed, -2 bind failed, -3 making the own socket private failed,
// -4 connect failed, -5 no accept reply came (error or time-out), -6 the accept reply was
// shorter than 8 bytes, -7 the daemon refused. Nothing stays open on failure.
int serif_connect(int port);

// The same with the daemon's socket path given.
int serif_connect_path(const char* daemonPath);

// Creates the client's socket, private from the start, bound to its own name and connected
// to the daemon's path. The descriptor, or -1 to -4 as above. Only a socket ever left behind
// under the client's own name is removed before the bind; any other file there makes the bind
// fail.
int serif_unix_connect(const char* daemonPath);

// Sends the message and takes the daemon's return message. 0, -1/-2/-3 from serif_msg_send or
// from reading the return message, -8 no return message within the wait, -9 the wait failed.
// With a stream: the answers already there when the call begins are dropped, the waits are
// measured on its clock, answers that come while late ones are counted are dropped as those
// (see serif_stream), a return message that does not come within the wait is counted as late,
// and any other failure closes the stream.
int serif_send(int descriptor, const serif_msg* message, serif_stream* stream = nullptr);

// Polls the daemon: sends the record's header with length 0 (the caller has set msg_id,
// reply_id and reserved to 0) and reads the answer into the record. 0, or the codes of
// serif_send; the stream as there.
int serif_receive(int descriptor, serif_msg* message, serif_stream* stream = nullptr);

int serif_close(int descriptor);

// Writes the header and body whole. 0; -1 nothing could be written; -2 the write stopped
// partway; -3 length above SERIFMSG_MAXLEN (nothing written).
int serif_msg_send(int descriptor, const serif_msg* message);

// Reads one whole message into the record. 0; -1 the header did not come whole; -2 the body
// did not come whole; -3 the announced length is above SERIFMSG_MAXLEN (the body is not read).
int serif_msg_receive(int descriptor, serif_msg* message);

// Writes the message to standard output: the ids, the length, and the body as a hex dump of
// 16 bytes per line with the printable characters beside it.
void serif_msg_print(const serif_msg* message);

#endif
