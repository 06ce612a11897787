#ifndef SERIF_PEER_H
#define SERIF_PEER_H

// The serial-interface daemon with a timing board behind it, written from the wire layout
// alone (nothing of the framework):
//
//   - a unix stream socket; right after accepting a client the daemon sends two 32-bit words,
//     a version and a refusal flag (0: accepted); a second client while one is connected is
//     refused with the flag 1 and closed;
//   - every message is a 16-byte header of four little-endian 32-bit words (msg_id, reply_id,
//     reserved, length) and length body bytes, at most 240;
//   - a message with msg_id 0 and no body is a poll: it is answered with the next message the
//     board has for the client, or with a header whose msg_id is 0 when there is none;
//   - every other message is a command for the board: the daemon answers it at once with a
//     return message (its own header, no body) and hands the body to the board, whose answer
//     waits for a poll, its reply_id the command's msg_id;
//   - each connection is a new client: its commands are numbered from 2 (after 65535 comes 1),
//     and a client that closes takes with it every answer the daemon had not yet sent it, the
//     board's included.
//
// The board: a command is a little-endian 16-bit opcode and its data bytes; an answer a 16-bit
// answer word and its data. The identity and version queries 259, 261, 264, 512 and the byte
// query 538 are answered with words 260, 262, 265, 513 and 539 and the board's values; other
// known commands are acknowledged with the opcode + 1 (the strober-port configurations
// 1024-1026 with 1036, the strober-port sends 1033-1035 with 1037); an unknown opcode with the
// error number 3. After a strober-port send, the device on that port (the probe) may answer:
// each of its answers goes to the client as a data message (word 1038, the status byte, the
// bytes), after the acknowledgement.
//
// What the daemon sees and does is written to the log as one readable line each (see
// fake_serif_daemon.cpp for the lines and the script that changes the behaviour).

#include "peers/frame_peer.h"

#include <atomic>
#include <chrono>
#include <cstdint>
#include <deque>
#include <functional>
#include <map>
#include <memory>
#include <ostream>
#include <set>
#include <string>
#include <utility>
#include <vector>

namespace serifpeer {

constexpr const char* kDefaultSocketPath = "/tmp/serif";
constexpr uint32_t kMaximumBody = 240;
constexpr uint32_t kHeaderLength = 16;

constexpr uint16_t kOpGetDeviceId = 259;
constexpr uint16_t kOpGetSerialNumber = 261;
constexpr uint16_t kOpGetCoreVersion = 264;
constexpr uint16_t kOpGetExtensionVersion = 512;
constexpr uint16_t kOpQueryByte = 538;
constexpr uint16_t kOpConfigStroberFirst = 1024;
constexpr uint16_t kOpSendStroberFirst = 1033;
constexpr uint16_t kStroberPorts = 3;
constexpr uint16_t kWordConfigAcknowledged = 1036;
constexpr uint16_t kWordSendAcknowledged = 1037;
constexpr uint16_t kWordStroberData = 1038;
constexpr uint16_t kWordUnknownOpcode = 3;

// One daemon message. The length on the wire is the body's unless lengthOnWire is set.
struct Message {
    uint32_t msgId = 0;
    uint32_t replyId = 0;
    uint32_t reserved = 0;
    std::string body;
    int64_t lengthOnWire = -1;
};

using framepeer::U16;
using framepeer::U32;
uint16_t ReadLe16(const std::string& bytes, std::size_t at);
uint32_t ReadLe32(const std::string& bytes, std::size_t at);
std::string EncodeMessage(const Message& message);
// Lower-case hex pairs without separators; and back (false on a malformed text).
std::string Hex(const std::string& bytes);
bool ParseHex(const std::string& text, std::string& bytes);

// What the probe behind a strober port sends back: its status byte and its bytes.
struct StroberAnswer {
    uint8_t status = 0;
    std::string bytes;
};

// The device on the strober ports. The board hands it every configuration and every run of
// bytes sent to a port (1 to 3); what it returns goes to the client as data messages.
class StroberDevice {
public:
    virtual ~StroberDevice() = default;
    virtual void Configure(int port, uint8_t configuration) = 0;
    virtual std::vector<StroberAnswer> Receive(int port, const std::string& bytes) = 0;
    // The answers that have come since the last call, each with its port, of a device that
    // answers in its own time: the daemon asks on every message of the client, before it
    // serves it, so that an answer that came before a command goes out ahead of the
    // command's acknowledgement.
    virtual std::vector<std::pair<int, StroberAnswer>> Due() { return {}; }
};

// A device that plays a script: each send takes the next queued answer; once the queue is
// empty it echoes what it was sent (echo on) or stays silent. An answer longer than chunk
// bytes goes out as several data messages, the status byte on the first.
class ScriptedStroberDevice : public StroberDevice {
public:
    void Queue(const StroberAnswer& answer) { queued_.push_back(answer); }
    void SetEcho(bool echo) { echo_ = echo; }
    void SetChunk(std::size_t chunk) { chunk_ = chunk == 0 ? 1 : chunk; }

    void Configure(int port, uint8_t configuration) override;
    std::vector<StroberAnswer> Receive(int port, const std::string& bytes) override;

private:
    std::deque<StroberAnswer> queued_;
    bool echo_ = false;
    std::size_t chunk_ = 235;
};

// The board's values and the faults it is told to show.
struct BoardScript {
    uint16_t deviceId = 12345;
    uint16_t serialNumber = 4711;
    uint8_t coreVersion[2] = {1, 4};
    uint8_t extensionVersion[2] = {1, 8};
    uint8_t queryByte = 0;
    std::map<uint16_t, uint16_t> refusals;   // opcode -> error number answered instead
    std::set<uint16_t> muted;                // opcodes never answered
    std::map<uint16_t, int> slow;            // opcode -> polls answered with nothing before
                                             // its answer is delivered
    std::set<uint16_t> strays;               // opcodes whose answer an error answer to another
                                             // message number precedes
};

// The daemon's own faults.
enum class AcceptMode { Normal, Refuse, Short, None, Close };
enum class AnswerMode { Normal, Silent, Oversize };
// A fault of one answer: never sent (Lost), a body of 241 bytes (Oversize), only the first 10
// bytes of the header (Cut), a length field one short of the body (Short).
enum class OnceFault { Lost, Oversize, Cut, Short };

struct DaemonScript {
    AcceptMode accept = AcceptMode::Normal;
    AnswerMode returns = AnswerMode::Normal;     // the return message of every command
    std::set<uint16_t> silentReturns;            // opcodes whose return message never comes
    std::multiset<uint16_t> lateReturns;         // opcodes whose next return message is held
    AnswerMode polls = AnswerMode::Normal;       // the answer to every poll
    int latePolls = 0;                           // the next polls whose answer is held
    std::deque<OnceFault> nextReturns;           // faults of the next return messages, in turn
    std::deque<OnceFault> nextPolls;             // faults of the next answers to polls, in turn
    std::set<uint16_t> dieOn;                    // opcodes on whose arrival the daemon exits
    int tricklePauseMs = -1;                     // write every message in pieces, so many
                                                 // ms apart (-1: whole)
    std::vector<Message> deliveries;             // raw messages for the first polls
    bool holdAnswers = false;                    // every answer is held back until released:
    std::vector<std::size_t> releases;           // on the client's i-th message (polls and
                                                 // commands), the releases[i - 1] oldest
                                                 // answers held go out, its own the newest;
                                                 // past the end, every answer at once
    std::vector<std::string> timing;             // stall and late lines, applied as the daemon
                                                 // starts listening
    BoardScript board;
};

// Whether the line is a stall or late line (see FakeSerifDaemon::ApplyTimingLine) that can be
// applied; false with the reason when it is one that cannot, or none at all (reason empty).
bool IsTimingLine(const std::string& line, std::string& reason);

// Applies one script line; false with the reason when it is not understood. Lines:
//   accept normal|refuse|short|none|close
//   return normal|silent|oversize          return silent OPCODE      return late OPCODE
//   poll normal|silent|oversize|late
//   once return lost|oversize              once poll oversize|cut|short
//   die-on OPCODE
//   trickle [PAUSE_MS]
//   deliver MSG_ID REPLY_ID HEXBODY
//   hold answers [COUNT...]
//   stall MS [after N]                     late MS FOR_MS
//   board device-id N | serial N | core-version A.B | extension-version A.B | query-byte N
//   board refuse OPCODE WORD | mute OPCODE | stray OPCODE | slow OPCODE POLLS
//   strober echo | strober chunk N | strober reply STATUS [HEXBYTES]
// Empty lines and lines starting with # are ignored.
bool ApplyScriptLine(const std::string& line, DaemonScript& script, ScriptedStroberDevice& device,
                     std::string& reason);

// Applies a "once" line alone; false for any other line.
bool ApplyOnceLine(const std::string& line, DaemonScript& script);

// The timing board: turns one command into the messages it sends back, in order.
class FakeTimingBoard {
public:
    FakeTimingBoard(const BoardScript& script, StroberDevice& device, std::ostream& log);

    std::vector<Message> Command(uint32_t msgId, const std::string& body);

    // The data messages of the device's answers that have come since the last call.
    std::vector<Message> Due();

private:
    Message Answer(uint32_t replyTo, uint16_t word, const std::string& data);
    // The data message of an answer of the device on the port.
    Message Data(int port, const StroberAnswer& answer);

    BoardScript script_;
    StroberDevice& device_;
    std::ostream& log_;
    uint32_t nextId_ = 1;
};

// The daemon: listens on the path and serves one client at a time until Stop is asked (from
// a signal handler) or a scripted fault ends it. Its time is the steady clock's unless it is
// given a time source: a daemon served by its caller's clock (Pump instead of Run) runs on
// that clock's time, so that stalls and late answers pass without waiting.
class FakeSerifDaemon {
public:
    // Milliseconds on a clock that does not go back.
    using TimeSource = std::function<int64_t()>;

    FakeSerifDaemon(const std::string& socketPath, const DaemonScript& script, StroberDevice& device,
                    std::ostream& log);
    ~FakeSerifDaemon();

    // Opens the socket and listens on it (Run does unless this was done); false, with the
    // reason in the log, when it cannot.
    bool Listen();

    // 0 after Stop or StopServing, 3 when a die-on fault fired, 1 when the socket could not
    // be opened.
    int Run();

    // Ends Run (from a signal handler), in every daemon of the process.
    static void Stop();

    // Ends Run of this daemon, from another thread, within 100 ms.
    void StopServing() { stopServing_ = true; }

    // The daemon's time from now on; set before Listen.
    void SetTimeSource(TimeSource now) { now_ = std::move(now); }

    // Serves without waiting, in place of Run: applies the lines that are due, accepts a client
    // that waits, answers every whole message the client has written and sends the answers due.
    // A die-on fault ends the calling process.
    void Pump();

    // When the next answer held for a stall or a late spell, or the next timed line, is due
    // (milliseconds of the daemon's time), or -1 when nothing is.
    int64_t NextDue() const;

    // Whether the client's messages have had fewer answers than there are of them: a stall or a
    // late spell holds one, or one was never sent (a lost or silent answer); and when the last
    // message came.
    bool OwesAnswers() const { return owing_ > 0; }
    int64_t LastMessageTime() const { return lastMessageMs_; }
    // The client's messages taken so far, of every client.
    uint64_t Messages() const { return messages_; }

    // Whether the client has answers written to it that it has not read yet.
    bool ClientHasUnread() const;

    // Applies a stall or late line, from the daemon's present moment; false for any other line.
    //   stall MS             no answer goes out for MS ms; then every answer owed goes, in
    //                        order, and the daemon answers in time again
    //   stall MS after N     the same from the client's N-th message after the line: that
    //                        message is the first left unanswered
    //   late MS FOR_MS       for FOR_MS ms, every answer goes out MS ms after the message it
    //                        answers (in order: none overtakes another)
    // A client that closes takes the answers held for it with it; a stall goes on for the next.
    bool ApplyTimingLine(const std::string& line);

    // Lines that change the daemon while it runs: each is due milliseconds after the daemon
    // starts listening (AddTimedLine), or after each client connects (AddConnectionTimedLine:
    // what it shows comes however long the client took to come), or comes on the input
    // descriptor. The daemon applies its own "once"
    // lines, "count" (it writes "count polls=N commands=N": the polls and the commands it has
    // taken so far), "release held" (every answer held back goes out at once, not with the
    // client's next message) and "release N" (the N oldest go out) and gives every other one to
    // the handler (the device's); the log says "applied LINE" or "refused LINE: REASON".
    using LineHandler = std::function<bool(const std::string& line, std::string& reason)>;
    void SetLineHandler(LineHandler handler) { lineHandler_ = std::move(handler); }
    void AddTimedLine(int64_t milliseconds, const std::string& line);
    void AddConnectionTimedLine(int64_t milliseconds, const std::string& line);
    void WatchInput(int descriptor) { input_ = descriptor; }

private:
    bool Serve(int client);
    // Accepts a client that waits, or refuses it, by the script.
    void Accept();
    void CloseClient();
    // Schedules the lines due after a client's connection, from now.
    void ScheduleConnectionLines();
    // Whether a whole message (or the client's end, or a length no message may have) waits.
    bool MessageWaiting(int client) const;
    // Writes the answers held for a stall or a late spell that are due; false when a write failed.
    bool SendDue(int client);
    // One answer went to the client.
    void Answered();
    int64_t Now() const;
    // Answers a message that has come whole.
    bool Respond(int client, uint32_t msgId, uint32_t replyId, const std::string& body);
    // Writes the count oldest answers held back (as many as there are); false when a write failed.
    bool SendHeld(int client, std::size_t count);
    // Writes an answer, or holds it back while every answer is held.
    bool WriteAnswer(int client, const std::string& bytes);
    bool WriteMessage(int client, const Message& message);
    bool WriteBytes(int client, const std::string& bytes);
    void ApplyLine(const std::string& line);
    // Applies a "release" line; false for any other line.
    bool ApplyReleaseLine(const std::string& line);
    // Applies the lines that are due; the milliseconds until the next one or the next answer
    // due (at most limit).
    int ApplyDueLines(int limit);
    // Applies the complete lines that have come in; false at the end of the input.
    bool ReadInput();

    std::string socketPath_;
    DaemonScript script_;
    std::ostream& log_;
    FakeTimingBoard board_;
    std::deque<Message> outbox_;
    // Answers held back, oldest first, until the client's next message (by then the client has
    // given up waiting for them, however slowly it runs) or until the plan releases them.
    std::deque<std::string> held_;
    // Answers held for a stall or a late spell, oldest first, each with its moment.
    struct Timed {
        int64_t due;
        std::string bytes;
    };
    std::deque<Timed> timed_;
    int64_t stallUntil_ = -1;
    int64_t stallMs_ = 0;
    int stallAfter_ = 0;            // messages until a stall begins (0: none waits to begin)
    int64_t lateMs_ = 0;
    int64_t lateUntil_ = -1;
    uint64_t messages_ = 0;         // the client's messages so far, of every client
    int64_t lastMessageMs_ = 0;     // when the client's last message came
    uint64_t owing_ = 0;            // the client's messages not yet answered
    // Polls still to be answered with nothing before the board's answers go out.
    int emptyPolls_ = 0;
    uint64_t polls_ = 0;
    uint64_t commands_ = 0;
    // The number the client's next command should carry.
    uint32_t nextNumber_ = 2;
    int listener_ = -1;
    int client_ = -1;
    LineHandler lineHandler_;
    std::multimap<int64_t, std::string> timedLines_;
    std::vector<std::pair<int64_t, std::string>> connectionLines_;
    int input_ = -1;
    std::string partialInput_;
    TimeSource now_;
    int64_t startedMs_ = 0;
    std::atomic<bool> stopServing_ {false};
};

}

#endif
