#ifndef SERIF_H
#define SERIF_H

#include "util/KTime.h"

#include <cstdint>
#include <deque>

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
// answers each message once and in order, and no answer carries an id the client may rely on:
// answers are paired with calls by their order alone. An answer that missed its wait still
// comes, ahead of the answers to every later message. A caller that keeps a serif_stream beside
// its descriptor counts such answers as owed: with k answers owed, a call's own answer is the
// (k+1)-th after its message, and the k before it are dropped; a board message that came as the
// late answer of a poll is kept for the caller, not dropped, once a later call has got its own
// answer: that shows that no answer was lost before it, so that order paired it right. A call
// that does not get that many within its wait fails, and what is still owed, its own answer
// included, stays owed. Order cannot tell an answer that never comes from one that is late, so
// the count is never lowered on a guess: a call fails rather than take another call's answer.
//
// A daemon that stalls answers nothing for a while and then everything it owes: the calls of
// the stall fail, and the first call after it is in step again, however long it lasted (the
// caller bounds that time: see KNetObjectRS232LinuxSerif). After an answer lost for good,
// or against a daemon slower than the wait, every call fails although the daemon answers, each
// answer being owed to an earlier call: when calls have gone on so for longer than
// SERIF_OUT_OF_STEP_MS the stream is given up, and only a new connection, which owes nothing,
// goes on. That is a bound of time, not of calls, so that a caller that calls faster does not
// give up sooner.
//
// Every wait has a limit and a peer that is gone is an error, never a signal. A message that
// stopped halfway, announced more than the largest body or was longer than it announced leaves
// the stream out of step, so the connection is then shut down and every later call on it fails
// instead of reading a body as a header. With a serif_stream the stream is then closed for
// good, as it is when the daemon has gone: only a new connection goes on.
//
// Plain functions without state beyond the descriptor and the serif_stream that the caller holds.

constexpr int SERIFMSG_MAXLEN = 240;
constexpr int SERIFMSG_HEADERLEN = 16;

// How long the client waits for the daemon's return message or the answer to a poll, and for
// the rest of a message once it has begun.
constexpr int SERIF_ANSWER_WAIT_MS = 200;

// How long calls in a row may go on ending without their own answer while the daemon answers
// (each answer that comes owed to an earlier call) before a serif_stream is given up.
constexpr int SERIF_OUT_OF_STEP_MS = 1000;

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

// What a caller keeps beside its descriptor from call to call:
// - clock: what a call's waits are measured on, for the answer as for the rest of a begun
//   message, late answers included, and the stream's bound (the steady clock when null; not
//   owned);
// - owed: the answers that calls gave up waiting for and that the daemon still owes, oldest
//   first, each true when it is a poll's; they are read and dropped before a call takes its own;
// - unconfirmed: the board's messages that came as the owed answers of polls since the last call
//   that got its own answer, oldest first: an answer lost before them would have paired them
//   wrong, and what is a return message may stand there. The next call that gets its own answer
//   moves them to late_messages; a stream given up drops them;
// - late_messages: the board's messages that came as the owed answers of polls, oldest first,
//   for the caller to take in their place before the next poll's;
// - out_of_step, out_of_step_since: whether the calls since the last one that got its own
//   answer include one that failed although answers came, and when the first such call began;
// - closed: whether the stream is closed. Every later call fails at once with -1. The first
//   failure that is not a wait running out closes it (the daemon closed its end, a message
//   came or went only partly, announced more than the largest body, or was longer than
//   announced), and so does the call that ends SERIF_OUT_OF_STEP_MS of calls out of step;
// - given_up_ms: how long calls had gone out of step when they gave the stream up (0 when the
//   stream was closed for another reason, or is open); the daemon is then still there, and a
//   new connection goes on;
// - closed_reason: what closed the stream, in words, or null.
struct serif_stream {
    const KClock* clock = nullptr;
    std::deque<bool> owed;
    std::deque<serif_msg> unconfirmed;
    std::deque<serif_msg> late_messages;
    bool out_of_step = false;
    KMillisecondStamp out_of_step_since;
    bool closed = false;
    int given_up_ms = 0;
    const char* closed_reason = nullptr;
};

// The daemon's socket for a serial port: "/tmp/serif2" for port 2, "/tmp/serif" for any other.
const char* serif_daemon_path(int port);

// Connects to the daemon of the port and reads its accept reply. The descriptor (0 or more),
// or: -1 socket creation failed, -2 bind failed, -3 making the own socket private failed,
// -4 connect failed, -5 no accept reply came (error or time-out), -6 the accept reply was
// shorter than 8 bytes, -7 the daemon refused. Nothing stays open on failure.
int serif_connect(int port);

// The same with the daemon's socket path given, the wait for the accept reply measured on the
// clock (the steady clock when null).
int serif_connect_path(const char* daemonPath, const KClock* clock = nullptr);

// Creates the client's socket, private from the start, bound to its own name and connected
// to the daemon's path. The descriptor, or -1 to -4 as above. Only a socket ever left behind
// under the client's own name is removed before the bind; any other file there makes the bind
// fail.
int serif_unix_connect(const char* daemonPath);

// Sends the message and takes the daemon's return message. 0, -1/-2/-3 from serif_msg_send or
// from reading the return message, -8 no return message within the wait, -9 the wait failed.
// With a stream: the waits are measured on its clock, the answers owed are dropped (those
// already there when the call begins, then those that come ahead of the call's own; a board
// message among them is kept in late_messages), a return message that does not come within
// the wait is owed from then on, and any other failure, or calls out of step for too long,
// closes the stream (see serif_stream).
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
