/*
 * Plays a daemon on a unix socket for one client at a time, with scripted faults and delays and a
 * simulated board behind it. Run, or Pump for one round, applies due lines, serves client
 * messages, sends answers that fell due and accepts clients. Serve reads a message and Respond
 * treats it as a poll, answered from outbox_, or as a command, whose board answers wait in outbox_
 * for later polls. Answers reach the client at once or by way of held_ and timed_; CloseClient
 * empties all three queues.
 */
#include "peers/serif_peer.h"

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstring>
#include <poll.h>
#include <sstream>
#include <linux/sockios.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

namespace serifpeer {

namespace {

// Its type lets a signal handler store to it. Nothing sets it back to 0, so once set it also ends
// a later Run in the same process.
volatile std::sig_atomic_t stopRequested = 0;

const int kReadLimitMs = 1000;
// A trickled message goes in a few small pieces that split its header and the start of its
// body, then the rest at once, with a pause after each piece: the reader must join pieces.
const std::size_t kTricklePiece = 3;
// Seven pieces of 3 bytes cover 21 bytes: the header's four 4-byte fields and the first 5 bytes of
// the body.
const std::size_t kTricklePieces = 7;
const uint32_t kTricklePauseMs = 1;
const uint32_t kLongestTricklePauseMs = 60000;
// Added to a command's number to get a reply-to number that does not match it: the stray for
// command 7 names 1007.
const uint32_t kStrayOffset = 1000;
const int kDiedExitCode = 3;
// Run waits no longer than this in one poll, so a stop request that comes between its check and
// the poll is still noticed soon.
const int kPollMs = 100;
// A cut answer stops within its header.
const std::size_t kCutHeaderLength = 10;
// The longest stall or late spell a line may ask for, and the longest lateness.
const uint32_t kLongestTimingMs = 3600000;
// A client's first message on a connection carries 2; 65535 is followed by 1.
const uint32_t kFirstNumber = 2;
const uint32_t kLastNumber = 65535;

// The data bytes each known command carries; -1: any count from 1 on; -3: 1 or 4 (the
// exposure sequence's opening byte or one entry); -2: not a known command.
int DataCount(uint16_t opcode)
{
    switch (opcode) {
    case 259: case 261: case 264: case 512: case 270: case 272:
        return 0;
    case 515: case 517: case 535:
        return 2;
    case 536:
        return 3;
    case 518: case 533:
        return 4;
    case 269:
        return 19;
    case 1033: case 1034: case 1035:
        return -1;
    case 532:
        return -3;
    case 266: case 1024: case 1025: case 1026:
        return 1;
    default:
        // The opcodes from 514 to 538 that have no case above take one byte: 520 gives 1, while
        // 539 gives -2.
        return opcode >= 514 && opcode <= 538 ? 1 : -2;
    }
}

// Base 0 lets the prefix choose: "16" and "0x10" both give 16, and "010" gives 8. The whole text
// must be used, so "12a" fails, and an empty text fails by the exception that stoul throws.
uint32_t ParseNumber(const std::string& text, bool& ok)
{
    try {
        std::size_t used = 0;
        const unsigned long value = std::stoul(text, &used, 0);
        ok = used == text.size() && value <= 0xFFFFFFFFul;
        return static_cast<uint32_t>(value);
    } catch (...) {
        ok = false;
        return 0;
    }
}

// "1.12" gives the bytes 1 and 12. Both parts must be there and be at most 255, and "1.2.3" fails
// because its second part is "2.3". The version is left as it was on failure.
bool ParseVersion(const std::string& text, uint8_t (&version)[2])
{
    const std::size_t point = text.find('.');
    bool okMajor = false;
    bool okMinor = false;
    if (point == std::string::npos)
        return false;
    const uint32_t major = ParseNumber(text.substr(0, point), okMajor);
    const uint32_t minor = ParseNumber(text.substr(point + 1), okMinor);
    if (!okMajor || !okMinor || major > 255 || minor > 255)
        return false;
    version[0] = static_cast<uint8_t>(major);
    version[1] = static_cast<uint8_t>(minor);
    return true;
}

// A stall or late line's numbers: "stall MS", "stall MS after N" or "late MS FOR_MS". False for
// any other line; malformed set when it is one of them that cannot be applied.
struct TimingLine {
    bool stall = false;
    int64_t milliseconds = 0;
    int64_t spell = 0;      // late: how long; stall: the messages after which it begins (0: now)
};

bool ParseTimingLine(const std::string& line, TimingLine& timing, bool& malformed)
{
    std::istringstream words(line);
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    malformed = false;
    if (args.empty() || (args[0] != "stall" && args[0] != "late"))
        return false;
    timing.stall = args[0] == "stall";
    // The counts include the verb: "stall 500" has two words, "late 200 1000" three and "stall 500
    // after 3" four. The second number is the last word in both longer forms, so args.back() fits
    // either.
    const bool stallAfter = timing.stall && args.size() == 4 && args[2] == "after";
    if (args.size() != (timing.stall ? 2u : 3u) && !stallAfter) {
        malformed = true;
        return true;
    }
    bool okFirst = false;
    bool okSecond = true;
    timing.milliseconds = ParseNumber(args[1], okFirst);
    if (args.size() > 2)
        timing.spell = ParseNumber(args.back(), okSecond);
    // "stall 500 after 0" is refused, since a spell of 0 is what marks a stall that begins at
    // once.
    malformed = !okFirst || !okSecond || timing.milliseconds > kLongestTimingMs || timing.spell > kLongestTimingMs
                || (stallAfter && timing.spell == 0);
    return true;
}

bool ParseAnswerMode(const std::string& word, AnswerMode& mode)
{
    if (word == "normal")
        mode = AnswerMode::Normal;
    else if (word == "silent")
        mode = AnswerMode::Silent;
    else if (word == "oversize")
        mode = AnswerMode::Oversize;
    else
        return false;
    return true;
}

}

// The caller must make sure that two bytes are there. The casts to uint8_t keep a byte above 127
// from turning negative and filling the upper bits; the bytes 03 02 give 0x0203, which is 515.
uint16_t ReadLe16(const std::string& bytes, std::size_t at)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[at]) | static_cast<uint8_t>(bytes[at + 1]) << 8);
}

uint32_t ReadLe32(const std::string& bytes, std::size_t at)
{
    return ReadLe16(bytes, at) | static_cast<uint32_t>(ReadLe16(bytes, at + 2)) << 16;
}

std::string EncodeMessage(const Message& message)
{
    // A length of 0 or more in lengthOnWire takes the place of the real one, so a message can
    // announce 5 bytes and still carry 6.
    const uint32_t length =
        message.lengthOnWire >= 0 ? static_cast<uint32_t>(message.lengthOnWire) : static_cast<uint32_t>(message.body.size());
    return U32(message.msgId) + U32(message.replyId) + U32(message.reserved) + U32(length) + message.body;
}

std::string Hex(const std::string& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (const char c : bytes) {
        text += digits[static_cast<uint8_t>(c) >> 4];
        text += digits[static_cast<uint8_t>(c) & 0xF];
    }
    return text;
}

// Reads two digits at a time, so "0a1f" gives two bytes and an odd count fails at once. A bad pair
// such as "1g" fails in ParseNumber, and bytes then holds the pairs before it.
bool ParseHex(const std::string& text, std::string& bytes)
{
    if (text.size() % 2 != 0)
        return false;
    bytes.clear();
    for (std::size_t i = 0; i < text.size(); i += 2) {
        bool ok = false;
        const uint32_t value = ParseNumber("0x" + text.substr(i, 2), ok);
        if (!ok)
            return false;
        bytes += static_cast<char>(value);
    }
    return true;
}

// Nothing here depends on the configuration; the board has logged it before it calls this.
void ScriptedStroberDevice::Configure(int, uint8_t)
{
}

// Takes the oldest queued answer, else echoes the bytes when echo is on, else gives nothing. The
// answer is split into pieces of chunk_ bytes: 5 bytes with a chunk of 2 become pieces of 2, 2 and
// 1.
std::vector<StroberAnswer> ScriptedStroberDevice::Receive(int, const std::string& bytes)
{
    StroberAnswer whole;
    if (!queued_.empty()) {
        whole = queued_.front();
        queued_.pop_front();
    } else if (echo_) {
        whole.bytes = bytes;
    } else {
        return {};
    }
    std::vector<StroberAnswer> pieces;
    std::size_t at = 0;
    // The body runs at least once, so an answer without bytes still gives one piece that carries
    // its status.
    do {
        StroberAnswer piece;
        // Only the first piece has the scripted status; the ones after it report 0.
        piece.status = at == 0 ? whole.status : 0;
        piece.bytes = whole.bytes.substr(at, chunk_);
        pieces.push_back(piece);
        at += chunk_;
    } while (at < whole.bytes.size());
    return pieces;
}

// Takes exactly three words. Each line adds one entry to a queue, so two "once return lost" lines
// lose two returns, one after the other.
bool ApplyOnceLine(const std::string& line, DaemonScript& script)
{
    std::istringstream words(line);
    std::string once;
    std::string what;
    std::string fault;
    std::string more;
    if (!(words >> once >> what >> fault) || once != "once" || (words >> more))
        return false;
    if (what == "return" && (fault == "lost" || fault == "oversize")) {
        script.nextReturns.push_back(fault == "lost" ? OnceFault::Lost : OnceFault::Oversize);
        return true;
    }
    if (what == "poll" && (fault == "oversize" || fault == "cut" || fault == "short")) {
        script.nextPolls.push_back(fault == "oversize" ? OnceFault::Oversize
                                   : fault == "cut"    ? OnceFault::Cut
                                                       : OnceFault::Short);
        return true;
    }
    return false;
}

// A false result has two meanings, told apart by reason: empty when the line is of another kind,
// filled when it is a timing line that cannot be applied.
bool IsTimingLine(const std::string& line, std::string& reason)
{
    TimingLine timing;
    bool malformed = false;
    reason.clear();
    if (!ParseTimingLine(line, timing, malformed))
        return false;
    if (malformed)
        reason = "not understood: " + line;
    return !malformed;
}

bool ApplyScriptLine(const std::string& line, DaemonScript& script, ScriptedStroberDevice& device,
                     std::string& reason)
{
    if (IsTimingLine(line, reason)) {
        // Kept as text once it is known to be well formed. Listen applies it, because its times
        // count from the moment the daemon listens and not from when the script is read.
        script.timing.push_back(line);
        return true;
    }
    // A filled reason means a malformed stall or late line; with an empty one the line is some
    // other kind and is read on.
    if (!reason.empty())
        return false;
    std::istringstream words(line);
    std::string verb;
    // Blank lines and comment lines count as applied.
    if (!(words >> verb) || verb[0] == '#')
        return true;
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    // Set ahead so that every failure below carries it. It stays filled after a line that
    // succeeds, so callers must go by the result and not by the text.
    reason = "not understood: " + line;
    bool ok = true;
    // A missing argument gives 0 and clears ok, just as one that does not parse.
    auto number = [&](std::size_t i) { return i < args.size() ? ParseNumber(args[i], ok) : (ok = false, 0u); };

    if (verb == "accept" && args.size() == 1) {
        const std::string& mode = args[0];
        if (mode == "normal")
            script.accept = AcceptMode::Normal;
        else if (mode == "refuse")
            script.accept = AcceptMode::Refuse;
        else if (mode == "short")
            script.accept = AcceptMode::Short;
        else if (mode == "none")
            script.accept = AcceptMode::None;
        else if (mode == "close")
            script.accept = AcceptMode::Close;
        else
            return false;
        return true;
    }
    if (verb == "return" && args.size() == 2 && args[0] == "silent") {
        script.silentReturns.insert(static_cast<uint16_t>(number(1)));
        return ok;
    }
    if (verb == "return" && args.size() == 2 && args[0] == "late") {
        script.lateReturns.insert(static_cast<uint16_t>(number(1)));
        return ok;
    }
    if (verb == "poll" && args.size() == 1 && args[0] == "late") {
        ++script.latePolls;
        return true;
    }
    if (verb == "return" && args.size() == 1)
        return ParseAnswerMode(args[0], script.returns);
    if (verb == "poll" && args.size() == 1)
        return ParseAnswerMode(args[0], script.polls);
    if (verb == "once")
        return ApplyOnceLine(line, script);
    if (verb == "die-on" && args.size() == 1) {
        script.dieOn.insert(static_cast<uint16_t>(number(0)));
        return ok;
    }
    if (verb == "trickle" && args.size() <= 1) {
        const uint32_t pause = args.empty() ? kTricklePauseMs : number(0);
        // Any pause from 0 up turns trickling on in WriteBytes, so "trickle 0" still splits
        // messages but does not wait between the pieces.
        script.tricklePauseMs = static_cast<int>(pause);
        return ok && pause <= kLongestTricklePauseMs;
    }
    if (verb == "deliver" && (args.size() == 2 || args.size() == 3)) {
        Message message;
        message.msgId = number(0);
        message.replyId = number(1);
        if (args.size() == 3 && !ParseHex(args[2], message.body))
            return false;
        script.deliveries.push_back(message);
        return ok;
    }
    if (verb == "hold" && !args.empty() && args[0] == "answers") {
        // The numbers after "answers" are the plan that Serve follows, one count for each message
        // taken. Without numbers the plan is over at once, and each message releases everything
        // held.
        script.holdAnswers = true;
        for (std::size_t i = 1; i < args.size(); ++i)
            script.releases.push_back(number(i));
        return ok;
    }
    if (verb == "board" && !args.empty()) {
        BoardScript& board = script.board;
        const std::string& what = args[0];
        if (what == "device-id" && args.size() == 2)
            board.deviceId = static_cast<uint16_t>(number(1));
        else if (what == "serial" && args.size() == 2)
            board.serialNumber = static_cast<uint16_t>(number(1));
        else if (what == "core-version" && args.size() == 2)
            ok = ParseVersion(args[1], board.coreVersion);
        else if (what == "extension-version" && args.size() == 2)
            ok = ParseVersion(args[1], board.extensionVersion);
        else if (what == "query-byte" && args.size() == 2)
            board.queryByte = static_cast<uint8_t>(number(1));
        else if (what == "refuse" && args.size() == 3)
            board.refusals[static_cast<uint16_t>(number(1))] = static_cast<uint16_t>(number(2));
        else if (what == "mute" && args.size() == 2)
            board.muted.insert(static_cast<uint16_t>(number(1)));
        else if (what == "stray" && args.size() == 2)
            board.strays.insert(static_cast<uint16_t>(number(1)));
        else if (what == "slow" && args.size() == 3)
            board.slow[static_cast<uint16_t>(number(1))] = static_cast<int>(number(2));
        else
            return false;
        return ok;
    }
    if (verb == "strober" && !args.empty()) {
        if (args[0] == "echo" && args.size() == 1) {
            device.SetEcho(true);
            return true;
        }
        if (args[0] == "chunk" && args.size() == 2) {
            device.SetChunk(number(1));
            return ok;
        }
        if (args[0] == "reply" && (args.size() == 2 || args.size() == 3)) {
            StroberAnswer answer;
            answer.status = static_cast<uint8_t>(number(1));
            if (args.size() == 3 && !ParseHex(args[2], answer.bytes))
                return false;
            device.Queue(answer);
            return ok;
        }
    }
    return false;
}

FakeTimingBoard::FakeTimingBoard(const BoardScript& script, StroberDevice& device, std::ostream& log)
    : script_(script), device_(device), log_(log)
{
}

// Builds and logs a board message; the log line appears when the answer is made, not when a poll
// fetches it. The body is the word followed by the data.
Message FakeTimingBoard::Answer(uint32_t replyTo, uint16_t word, const std::string& data)
{
    Message message;
    message.msgId = nextId_;
    // The number after 0xFFFFFFFF is 1: 0 is left out, as Respond takes an empty message with
    // number 0 for a poll.
    nextId_ = nextId_ == 0xFFFFFFFFu ? 1 : nextId_ + 1;
    message.replyId = replyTo;
    message.body = U16(word) + data;
    log_ << "answer reply=" << replyTo << " word=" << word << " data=" << Hex(data) << std::endl;
    return message;
}

// Turns one command into the board's answers, in the order they are to be delivered. The checks
// depend on their order: a muted opcode yields nothing, not even its stray, and a scripted refusal
// wins over the checks of opcode and data count.
std::vector<Message> FakeTimingBoard::Command(uint32_t msgId, const std::string& body)
{
    std::vector<Message> out;
    if (body.size() < 2) {
        out.push_back(Answer(msgId, 5, ""));
        return out;
    }
    const uint16_t opcode = ReadLe16(body, 0);
    const std::string data = body.substr(2);
    if (script_.muted.count(opcode)) {
        log_ << "board mute opcode=" << opcode << std::endl;
        return out;
    }
    // The stray goes in first, so the client meets an answer to a number it did not send before it
    // meets the real one.
    if (script_.strays.count(opcode))
        out.push_back(Answer(msgId + kStrayOffset, kWordUnknownOpcode, ""));
    const auto refusal = script_.refusals.find(opcode);
    if (refusal != script_.refusals.end()) {
        out.push_back(Answer(msgId, refusal->second, ""));
        return out;
    }
    const int expected = DataCount(opcode);
    if (expected == -2) {
        out.push_back(Answer(msgId, kWordUnknownOpcode, ""));
        return out;
    }
    // Opcode 515 takes 2 bytes, so with 3 it gets the word 5, the same as a body too short to hold
    // an opcode.
    const bool countFits = expected == -1   ? !data.empty()
                           : expected == -3 ? data.size() == 1 || data.size() == 4
                                            : data.size() == static_cast<std::size_t>(expected);
    if (!countFits) {
        out.push_back(Answer(msgId, 5, ""));
        return out;
    }

    switch (opcode) {
    case kOpGetDeviceId:
        out.push_back(Answer(msgId, 260, U16(script_.deviceId)));
        return out;
    case kOpGetSerialNumber:
        out.push_back(Answer(msgId, 262, U16(script_.serialNumber)));
        return out;
    case kOpGetCoreVersion:
        out.push_back(Answer(msgId, 265, std::string(reinterpret_cast<const char*>(script_.coreVersion), 2)));
        return out;
    case kOpGetExtensionVersion:
        out.push_back(Answer(msgId, 513, std::string(reinterpret_cast<const char*>(script_.extensionVersion), 2)));
        return out;
    case kOpQueryByte:
        out.push_back(Answer(msgId, 539, std::string(1, static_cast<char>(script_.queryByte))));
        return out;
    default:
        break;
    }
    if (opcode >= kOpConfigStroberFirst && opcode < kOpConfigStroberFirst + kStroberPorts) {
        // Ports count from 1, so the first opcode of the range is port 1. Reading data[0] below
        // needs the count check above to have asked for at least one byte.
        const int port = opcode - kOpConfigStroberFirst + 1;
        log_ << "strober-config port=" << port << " byte=" << static_cast<int>(static_cast<uint8_t>(data[0]))
             << std::endl;
        device_.Configure(port, static_cast<uint8_t>(data[0]));
        out.push_back(Answer(msgId, kWordConfigAcknowledged, ""));
        return out;
    }
    if (opcode >= kOpSendStroberFirst && opcode < kOpSendStroberFirst + kStroberPorts) {
        const int port = opcode - kOpSendStroberFirst + 1;
        log_ << "strober-send port=" << port << " bytes=" << Hex(data) << std::endl;
        // Queued before the device's data, so a client sees its send acknowledged before anything
        // that comes back for it.
        out.push_back(Answer(msgId, kWordSendAcknowledged, ""));
        for (const StroberAnswer& answer : device_.Receive(port, data))
            out.push_back(Data(port, answer));
        return out;
    }
    // A command without a case of its own is acknowledged with the word one above its opcode: an
    // opcode 520 that gets here is answered with 521.
    out.push_back(Answer(msgId, static_cast<uint16_t>(opcode + 1), ""));
    return out;
}

// Collects what the device has to say without a command. Serve asks for it once per message, so
// such data is noticed only when the client sends something.
std::vector<Message> FakeTimingBoard::Due()
{
    std::vector<Message> out;
    for (const auto& [port, answer] : device_.Due())
        out.push_back(Data(port, answer));
    return out;
}

Message FakeTimingBoard::Data(int port, const StroberAnswer& answer)
{
    log_ << "strober-data port=" << port << " status=" << static_cast<int>(answer.status) << " bytes=" << Hex(answer.bytes)
         << std::endl;
    // Replies to 0, since the data belongs to no command. The status byte comes first, then the
    // device's bytes.
    return Answer(0, kWordStroberData, std::string(1, static_cast<char>(answer.status)) + answer.bytes);
}

FakeSerifDaemon::FakeSerifDaemon(const std::string& socketPath, const DaemonScript& script, StroberDevice& device,
                                 std::ostream& log)
    : socketPath_(socketPath), script_(script), log_(log), board_(script.board, device, log),
      outbox_(script.deliveries.begin(), script.deliveries.end())
{
}

FakeSerifDaemon::~FakeSerifDaemon()
{
    if (listener_ >= 0)
        close(listener_);
}

void FakeSerifDaemon::Stop()
{
    stopRequested = 1;
}

// Writes all the bytes or returns false when the client cannot take them. It blocks the single
// loop while it writes, the pauses of a trickle included.
bool FakeSerifDaemon::WriteBytes(int client, const std::string& bytes)
{
    std::size_t done = 0;
    std::size_t pieces = 0;
    while (done < bytes.size()) {
        // Thirty bytes go out as seven pieces of 3 and one of 9.
        const bool small = script_.tricklePauseMs >= 0 && pieces++ < kTricklePieces;
        const std::size_t piece = small ? std::min(kTricklePiece, bytes.size() - done) : bytes.size() - done;
        // MSG_NOSIGNAL turns a write to a closed client into an error result; otherwise SIGPIPE
        // would end the whole daemon.
        const ssize_t n = send(client, bytes.data() + done, piece, MSG_NOSIGNAL);
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0)
            return false;
        done += static_cast<std::size_t>(n);
        if (small && done < bytes.size())
            std::this_thread::sleep_for(std::chrono::milliseconds(script_.tricklePauseMs));
    }
    return true;
}

// Every answer but those held back one by one passes here and is held, queued for later or
// written. True means it was kept or sent; false means a write failed and the caller has to close
// the client.
bool FakeSerifDaemon::WriteAnswer(int client, const std::string& bytes)
{
    if (script_.holdAnswers) {
        held_.push_back(bytes);
        return true;
    }
    // A stall holds the answer until it ends, a late spell until so long after its message; and
    // no answer overtakes one held before it, also where the daemon came to this message after
    // the held ones fell due and before it sent them: they go first.
    if (!SendDue(client))
        return false;
    const int64_t now = Now();
    // With "late 200" in force, the answer to a message read at 1000 falls due at 1200; a stall
    // until 1500 moves that to 1500.
    int64_t due = now;
    if (now < lateUntil_)
        due = lastMessageMs_ + lateMs_;
    if (now < stallUntil_)
        due = std::max(due, stallUntil_);
    // Never earlier than the last one queued. This keeps timed_ sorted by due time, which lets
    // SendDue and NextDue look only at its front.
    if (!timed_.empty())
        due = std::max(due, timed_.back().due);
    if (due > now || !timed_.empty()) {
        timed_.push_back({due, bytes});
        return true;
    }
    Answered();
    return WriteBytes(client, bytes);
}

// Sends the queued answers whose time has come, oldest first. On a failed write the rest stay
// queued, until the caller's CloseClient drops them.
bool FakeSerifDaemon::SendDue(int client)
{
    const int64_t now = Now();
    while (!timed_.empty() && timed_.front().due <= now) {
        const Timed answer = timed_.front();
        timed_.pop_front();
        Answered();
        if (client >= 0 && !WriteBytes(client, answer.bytes))
            return false;
        log_ << "late answer sent" << std::endl;
    }
    return true;
}

// The time of the next thing to do, or -1 when nothing is planned. Timed lines are kept relative
// to startedMs_, so that is added before they are compared with the answers' absolute times.
int64_t FakeSerifDaemon::NextDue() const
{
    int64_t next = timed_.empty() ? -1 : timed_.front().due;
    if (!timedLines_.empty()) {
        const int64_t line = startedMs_ + timedLines_.begin()->first;
        next = next < 0 ? line : std::min(next, line);
    }
    return next;
}

int64_t FakeSerifDaemon::Now() const
{
    // A function in now_ takes the place of the steady clock. Times have to come from here, or
    // they would not match under such a clock.
    if (now_)
        return now_();
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

bool FakeSerifDaemon::ApplyTimingLine(const std::string& line)
{
    TimingLine timing;
    bool malformed = false;
    if (!ParseTimingLine(line, timing, malformed) || malformed)
        return false;
    // "late 200 5000" delays answers to 200 ms after their message for the next 5000 ms. "stall
    // 500 after 3" only arms the counter that Serve runs down, and "stall 500" begins at once. A
    // later line of the same form replaces the earlier one.
    if (!timing.stall) {
        lateMs_ = timing.milliseconds;
        lateUntil_ = Now() + timing.spell;
    } else if (timing.spell > 0) {
        stallMs_ = timing.milliseconds;
        stallAfter_ = static_cast<int>(timing.spell);
    } else {
        stallUntil_ = Now() + timing.milliseconds;
    }
    return true;
}

bool FakeSerifDaemon::WriteMessage(int client, const Message& message)
{
    return WriteAnswer(client, EncodeMessage(message));
}

// Called for each answer that goes straight out or leaves a queue to be sent. A return that is
// withheld or lost does not come here, so owing_ stays raised for it until the client is closed.
void FakeSerifDaemon::Answered()
{
    if (owing_ > 0)
        --owing_;
}

// Sends up to count held answers, oldest first; a count above what is held sends them all. It
// writes directly, so neither a stall nor a late spell delays them.
bool FakeSerifDaemon::SendHeld(int client, std::size_t count)
{
    for (; count > 0 && !held_.empty(); --count) {
        const std::string held = held_.front();
        held_.pop_front();
        Answered();
        if (!WriteBytes(client, held))
            return false;
        log_ << "held answer sent" << std::endl;
    }
    return true;
}

// Reads one whole message, answers it and then releases what the plan allows. False tells the
// caller to close the client: the message did not come in time, was malformed, or an answer could
// not be written.
bool FakeSerifDaemon::Serve(int client)
{
    std::string header;
    std::string body;
    if (!framepeer::ReadExactly(client, kHeaderLength, header, kReadLimitMs))
        return false;
    const uint32_t msgId = ReadLe32(header, 0);
    const uint32_t replyId = ReadLe32(header, 4);
    const uint32_t length = ReadLe32(header, 12);
    // Checked before the body is read, so an oversized length costs neither the memory nor the
    // wait for its bytes.
    if (length > kMaximumBody) {
        log_ << "malformed length=" << length << std::endl;
        return false;
    }
    if (length > 0 && !framepeer::ReadExactly(client, length, body, kReadLimitMs))
        return false;
    ++messages_;
    ++owing_;
    lastMessageMs_ = Now();
    // After "stall 500 after 3" the third message brings the counter to 0. The stall begins before
    // Respond runs, so that message's own answer is already held by it.
    if (stallAfter_ > 0 && --stallAfter_ == 0) {
        stallUntil_ = lastMessageMs_ + stallMs_;
        log_ << "stall begins for " << stallMs_ << " ms" << std::endl;
    }
    // Without a plan, what is held goes ahead of this message's answers.
    if (!script_.holdAnswers && !SendHeld(client, held_.size()))
        return false;
    // Added before this message is answered, so a poll can fetch such data at once.
    for (const Message& message : board_.Due())
        outbox_.push_back(message);
    if (!Respond(client, msgId, replyId, body))
        return false;
    if (!script_.holdAnswers)
        return true;
    // The plan's count for this message, the oldest answers first; past its end, all of them.
    const uint64_t taken = polls_ + commands_;
    const std::vector<std::size_t>& releases = script_.releases;
    // Respond has just counted this message, so taken is at least 1. With the plan 1 0 2, the
    // first message releases one answer, the second none, the third up to two and the fourth all.
    // The counts run on across connections, and the plan with them.
    const std::size_t count = taken <= releases.size() ? std::min(releases[taken - 1], held_.size()) : held_.size();
    if (!SendHeld(client, count))
        return false;
    log_ << "message " << taken << " released=" << count << " held=" << held_.size() << std::endl;
    return true;
}

bool FakeSerifDaemon::Respond(int client, uint32_t msgId, uint32_t replyId, const std::string& body)
{
    const uint32_t length = static_cast<uint32_t>(body.size());
    // Number 0 without a body is a poll; anything else is a command, also one whose body is too
    // short for an opcode.
    if (msgId == 0 && length == 0) {
        ++polls_;
        // Returns before the outbox is touched, so the answer at its front waits for a later poll.
        if (script_.polls == AnswerMode::Silent) {
            log_ << "poll unanswered" << std::endl;
            return true;
        }
        // After a slow opcode set to 2, two polls are answered empty and the third gets the
        // answer.
        if (emptyPolls_ > 0) {
            --emptyPolls_;
            log_ << "poll answered empty, answer due in " << emptyPolls_ << " polls" << std::endl;
            return WriteMessage(client, Message {});
        }
        Message next;
        // Remembered here because further on a default message in next could not be told from a
        // delivered one.
        const bool nothing = outbox_.empty();
        if (!nothing) {
            next = outbox_.front();
            outbox_.pop_front();
        }
        // The answer has left the outbox and waits in held_, from where it goes ahead of the next
        // message's answers or out on a "release" line. An empty answer uses up a late poll too.
        if (script_.latePolls > 0) {
            --script_.latePolls;
            held_.push_back(EncodeMessage(next));
            log_ << "poll answer held id=" << next.msgId << " reply=" << next.replyId << std::endl;
            return true;
        }
        // A length one short needs a body to be short of: it waits for an answer that has one.
        const bool faulty = !script_.nextPolls.empty() && (script_.nextPolls.front() != OnceFault::Short || !nothing);
        if (faulty) {
            const OnceFault fault = script_.nextPolls.front();
            script_.nextPolls.pop_front();
            if (fault == OnceFault::Cut) {
                // Written before it is logged: a reader of the line finds the piece already there.
                if (!WriteAnswer(client, EncodeMessage(next).substr(0, kCutHeaderLength)))
                    return false;
                log_ << "poll answer cut id=" << next.msgId << " after " << kCutHeaderLength << " bytes" << std::endl;
                return true;
            }
            if (fault == OnceFault::Short) {
                // A body of 6 bytes is announced as 5 but written whole, so its last byte is left
                // over in the stream.
                next.lengthOnWire = static_cast<int64_t>(next.body.size()) - 1;
                log_ << "poll answer short id=" << next.msgId << " length=" << next.lengthOnWire
                     << " data=" << Hex(next.body) << std::endl;
                return WriteMessage(client, next);
            }
            // One byte above the maximum is the smallest body that breaks the limit. Here the
            // answer's own bytes stay at its start and zeros fill the rest; the lasting oversize
            // mode below replaces them all.
            next.body.resize(kMaximumBody + 1, '\0');
            log_ << "poll answered oversize id=" << next.msgId << std::endl;
            return WriteMessage(client, next);
        }
        // An empty outbox gets a plain empty answer even in oversize mode.
        if (nothing)
            return WriteMessage(client, next);
        if (script_.polls == AnswerMode::Oversize) {
            next.body.assign(kMaximumBody + 1, '\0');
            log_ << "poll answered oversize id=" << next.msgId << std::endl;
            return WriteMessage(client, next);
        }
        // Written before it is logged: a reader of the line finds the message already there.
        if (!WriteMessage(client, next))
            return false;
        log_ << "delivered id=" << next.msgId << " reply=" << next.replyId << " data=" << Hex(next.body) << std::endl;
        return true;
    }

    ++commands_;
    const uint16_t opcode = body.size() >= 2 ? ReadLe16(body, 0) : 0;
    log_ << "command id=" << msgId << " reply=" << replyId << " opcode=" << opcode
         << " data=" << Hex(body.size() >= 2 ? body.substr(2) : std::string()) << std::endl;
    // A client numbers its messages as a new client on each connection; one that does not is
    // told once, and counted on from its number.
    if (msgId != nextNumber_)
        log_ << "command out of turn id=" << msgId << " expected=" << nextNumber_ << std::endl;
    // Counts on from the number that came, not the expected one, so a single gap is logged once.
    // After 65535 comes 1.
    nextNumber_ = msgId >= kLastNumber ? 1 : msgId + 1;
    if (script_.dieOn.count(opcode)) {
        log_ << "died on opcode=" << opcode << std::endl;
        // Ends the process without destructors and without unlinking the socket, so its file stays
        // behind as after a crash. The log line is already flushed by endl.
        _exit(kDiedExitCode);
    }
    const bool withheld = script_.returns == AnswerMode::Silent || script_.silentReturns.count(opcode) > 0;
    // A withheld return does not use up a scripted fault; the fault waits for a return that would
    // have been given. The value of returnFault counts only together with faulty.
    const bool faulty = !withheld && !script_.nextReturns.empty();
    const OnceFault returnFault = faulty ? script_.nextReturns.front() : OnceFault::Lost;
    if (faulty)
        script_.nextReturns.pop_front();
    if (withheld) {
        log_ << "return withheld id=" << msgId << std::endl;
    } else if (faulty && returnFault == OnceFault::Lost) {
        log_ << "return lost id=" << msgId << std::endl;
    } else {
        Message returned;
        // The return carries the command's own number both as its number and as its reply-to.
        returned.msgId = msgId;
        returned.replyId = msgId;
        if (script_.returns == AnswerMode::Oversize || (faulty && returnFault == OnceFault::Oversize)) {
            returned.body.assign(kMaximumBody + 1, '\0');
            log_ << "return oversize id=" << msgId << std::endl;
        }
        const auto late = script_.lateReturns.find(opcode);
        if (late != script_.lateReturns.end()) {
            // Used up by this return. Unless answers are held by plan, it goes out ahead of the
            // next message's answers.
            script_.lateReturns.erase(late);
            held_.push_back(EncodeMessage(returned));
            log_ << "return held id=" << msgId << std::endl;
        } else if (!WriteMessage(client, returned)) {
            return false;
        }
    }
    // The board gets the command even when its return was withheld, lost or held, so its answers
    // can still be polled.
    for (const Message& message : board_.Command(msgId, body))
        outbox_.push_back(message);
    const auto slow = script_.board.slow.find(opcode);
    if (slow != script_.board.slow.end()) {
        emptyPolls_ = slow->second;
        log_ << "board slow opcode=" << opcode << " polls=" << emptyPolls_ << std::endl;
    }
    return true;
}

// The time counts from when the daemon began to listen.
void FakeSerifDaemon::AddTimedLine(int64_t milliseconds, const std::string& line)
{
    timedLines_.emplace(milliseconds, line);
}

void FakeSerifDaemon::AddConnectionTimedLine(int64_t milliseconds, const std::string& line)
{
    connectionLines_.emplace_back(milliseconds, line);
}

// For a client that connects 5000 ms after the start, a line set for 200 ms is entered at 5200.
// The list itself is kept, so the lines run again for each client that connects.
void FakeSerifDaemon::ScheduleConnectionLines()
{
    const int64_t connected = Now() - startedMs_;
    for (const auto& line : connectionLines_)
        timedLines_.emplace(connected + line.first, line.second);
}

// "release held" sends everything held and "release 2" the two oldest. The line also counts as
// applied when no client is connected, and then nothing is sent.
bool FakeSerifDaemon::ApplyReleaseLine(const std::string& line)
{
    std::istringstream words(line);
    std::string verb;
    std::string what;
    std::string more;
    if (!(words >> verb >> what) || verb != "release" || (words >> more))
        return false;
    bool ok = what == "held";
    const std::size_t count = ok ? held_.size() : ParseNumber(what, ok);
    // Written before the line says it is applied: a reader of that line finds the answers there.
    if (ok && client_ >= 0)
        SendHeld(client_, count);
    return ok;
}

// Offers the line to each reader in turn until one takes it. DaemonProcess::Apply compares the
// output with exactly "applied LINE" and "refused LINE:", so these texts must change together with
// it.
void FakeSerifDaemon::ApplyLine(const std::string& line)
{
    std::string reason = "nothing takes lines while running";
    if (line == "count")
        log_ << "count polls=" << polls_ << " commands=" << commands_ << std::endl;
    const bool release = ApplyReleaseLine(line);
    if (line == "count" || release || ApplyOnceLine(line, script_) || ApplyTimingLine(line)
        || (lineHandler_ && lineHandler_(line, reason)))
        log_ << "applied " << line << std::endl;
    else
        log_ << "refused " << line << ": " << reason << std::endl;
}

// Applies every line whose time has come and returns how long the caller may sleep. With a limit
// of 100, something due in 30 ms gives 30, something overdue gives 0, and with nothing planned it
// is the limit.
int FakeSerifDaemon::ApplyDueLines(int limit)
{
    const int64_t now = Now();
    while (!timedLines_.empty() && timedLines_.begin()->first <= now - startedMs_) {
        ApplyLine(timedLines_.begin()->second);
        timedLines_.erase(timedLines_.begin());
    }
    const int64_t next = NextDue();
    return next < 0 ? limit : static_cast<int>(std::max<int64_t>(0, std::min<int64_t>(limit, next - now)));
}

// False at the end of the input or on an error, after which Run stops watching it. A read may end
// within a line, so "cou" stays in partialInput_ until "nt" and its newline arrive.
bool FakeSerifDaemon::ReadInput()
{
    char buffer[1024];
    const ssize_t n = read(input_, buffer, sizeof buffer);
    if (n < 0 && errno == EINTR)
        return true;
    if (n <= 0)
        return false;
    partialInput_.append(buffer, static_cast<std::size_t>(n));
    for (std::size_t end; (end = partialInput_.find('\n')) != std::string::npos;) {
        const std::string line = partialInput_.substr(0, end);
        partialInput_.erase(0, end + 1);
        if (line.find_first_not_of(" \t\r") != std::string::npos)
            ApplyLine(line);
    }
    return true;
}

bool FakeSerifDaemon::Listen()
{
    listener_ = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    // A path that fills sun_path exactly is refused too, since the zero byte after it needs room.
    if (listener_ < 0 || socketPath_.size() >= sizeof address.sun_path) {
        log_ << "error cannot open " << socketPath_ << std::endl;
        if (listener_ >= 0)
            close(listener_);
        listener_ = -1;
        return false;
    }
    std::memcpy(address.sun_path, socketPath_.c_str(), socketPath_.size());
    struct stat existing {};
    // A socket file left by an earlier run would make bind fail, so it is removed. Other kinds of
    // file are left alone, and bind then reports the error.
    if (lstat(socketPath_.c_str(), &existing) == 0 && S_ISSOCK(existing.st_mode))
        unlink(socketPath_.c_str());
    if (bind(listener_, reinterpret_cast<const sockaddr*>(&address), sizeof address) != 0 || listen(listener_, 4) != 0) {
        log_ << "error cannot listen on " << socketPath_ << ": " << std::strerror(errno) << std::endl;
        close(listener_);
        listener_ = -1;
        return false;
    }
    // Logged only after listen succeeded: DaemonProcess waits for this prefix, and a client can
    // connect as soon as it is seen.
    log_ << "listening " << socketPath_ << std::endl;
    startedMs_ = Now();
    // Applied after startedMs_ is set, so stalls and late spells from the script begin together
    // with the daemon.
    for (const std::string& line : script_.timing)
        ApplyTimingLine(line);
    return true;
}

// Returns 1 when it cannot listen and 0 after a stop. Listen may have been called before; it is
// then not repeated.
int FakeSerifDaemon::Run()
{
    if (listener_ < 0 && !Listen())
        return 1;
    while (!stopRequested && !stopServing_) {
        const int wait = ApplyDueLines(kPollMs);
        // poll passes over negative descriptors and reports nothing for them, so a missing client
        // or an ended input needs no array of its own.
        pollfd entries[3] = {{listener_, POLLIN, 0}, {client_, POLLIN, 0}, {input_, POLLIN, 0}};
        const int ready = poll(entries, 3, wait);
        if (ready > 0) {
            // Input goes ahead of the client, so a line that arrives together with a message is in
            // force when that message is answered.
            if (input_ >= 0 && (entries[2].revents & (POLLIN | POLLHUP | POLLERR)) && !ReadInput())
                input_ = -1;
            // The client first: one that has just closed must be gone before the next one comes in.
            if (client_ >= 0 && (entries[1].revents & (POLLIN | POLLHUP | POLLERR)) && !Serve(client_))
                CloseClient();
            if (entries[0].revents & POLLIN)
                Accept();
        }
        if (!SendDue(client_))
            CloseClient();
    }
    if (client_ >= 0)
        close(client_);
    unlink(socketPath_.c_str());
    log_ << "exit" << std::endl;
    return 0;
}

// Does one round without waiting for anything to arrive, for a caller that has its own loop. It
// does not read the input descriptor, and it serves messages only when MessageWaiting finds them
// ready, so Serve does not sit waiting for the rest of one.
void FakeSerifDaemon::Pump()
{
    ApplyDueLines(0);
    if (!SendDue(client_))
        CloseClient();
    // The client first: one that has just closed must be gone before the next one comes in.
    while (client_ >= 0 && MessageWaiting(client_)) {
        if (!Serve(client_))
            CloseClient();
    }
    pollfd listener {listener_, POLLIN, 0};
    if (listener_ >= 0 && poll(&listener, 1, 0) > 0)
        Accept();
    if (!SendDue(client_))
        CloseClient();
}

// Whether Serve would have something to do at once: a whole message, a malformed one, or a
// connection that has ended or failed.
bool FakeSerifDaemon::MessageWaiting(int client) const
{
    int available = 0;
    if (ioctl(client, FIONREAD, &available) != 0)
        return true;
    if (available == 0) {
        // The client's end closed: Serve finds out.
        char byte = 0;
        // A peek that returns 0 is the end of the stream. Without data on an open connection it
        // returns -1, which means nothing is waiting.
        return recv(client, &byte, 1, MSG_PEEK | MSG_DONTWAIT) == 0;
    }
    char header[kHeaderLength];
    // MSG_PEEK leaves the header in the socket, where Serve reads it again.
    if (available < static_cast<int>(kHeaderLength)
        || recv(client, header, sizeof header, MSG_PEEK | MSG_DONTWAIT) != static_cast<ssize_t>(kHeaderLength))
        return false;
    const uint32_t length = ReadLe32(std::string(header, sizeof header), 12);
    // A body of 6 bytes needs 22 available, header included. A length above the maximum counts as
    // ready without its body, since Serve turns it down from the header alone.
    return length > kMaximumBody || static_cast<uint32_t>(available) >= kHeaderLength + length;
}

bool FakeSerifDaemon::ClientHasUnread() const
{
    // What a unix socket sent stays charged to it until its peer has read it.
    int unread = 0;
    return client_ >= 0 && ioctl(client_, SIOCOUTQ, &unread) == 0 && unread > 0;
}

// Does nothing without a client, so callers need not check first. Stalls, late spells, script
// faults and the message counts are not reset and carry over to the next client.
void FakeSerifDaemon::CloseClient()
{
    if (client_ < 0)
        return;
    close(client_);
    client_ = -1;
    // What was held for it goes with it, and so does what the board had for it: a new client
    // is owed nothing, and the reply-to numbers of the board's answers named this one's
    // messages, whose numbers the next client gives again.
    held_.clear();
    timed_.clear();
    outbox_.clear();
    emptyPolls_ = 0;
    owing_ = 0;
    log_ << "client closed" << std::endl;
}

void FakeSerifDaemon::Accept()
{
    const int incoming = accept(listener_, nullptr, nullptr);
    if (incoming < 0)
        return;
    // Comes before the accept mode: while one client is connected, another is refused whatever the
    // script says.
    if (client_ >= 0) {
        WriteBytes(incoming, U32(1) + U32(1));
        close(incoming);
        log_ << "client refused: another client is connected" << std::endl;
        return;
    }
    switch (script_.accept) {
    case AcceptMode::Normal:
        // The accept reply is two numbers, 1 and then 0 for a client taken or 1 for one refused.
        // It goes straight to WriteBytes, so holds and stalls leave it alone, but a trickle splits
        // it.
        WriteBytes(incoming, U32(1) + U32(0));
        client_ = incoming;
        nextNumber_ = kFirstNumber;
        log_ << "client connected" << std::endl;
        ScheduleConnectionLines();
        break;
    case AcceptMode::Refuse:
        WriteBytes(incoming, U32(1) + U32(1));
        close(incoming);
        log_ << "client refused" << std::endl;
        break;
    case AcceptMode::Short:
        // Only the first of the reply's two numbers goes out before the connection ends.
        WriteBytes(incoming, U32(1));
        close(incoming);
        log_ << "client given a short accept reply" << std::endl;
        break;
    case AcceptMode::None:
        // This client is served like any other; only the accept reply is left out.
        client_ = incoming;
        nextNumber_ = kFirstNumber;
        log_ << "client connected without accept reply" << std::endl;
        ScheduleConnectionLines();
        break;
    case AcceptMode::Close:
        close(incoming);
        log_ << "client closed at once" << std::endl;
        break;
    }
}

}
