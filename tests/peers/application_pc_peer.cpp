/*
 * Plays the PC that the probe process connects to: it listens on TCP, takes one connection at a
 * time and writes lines about what it receives, sends and closes. Run polls the stop descriptor,
 * the listener, command input and the connection; Serve does one round without waiting and without
 * command input. Received bytes are gathered and cut into frames for React, which may answer,
 * while text commands go through Apply, either at once or from the list of due actions that an
 * accepted connection request fills. Ordinary sends and the flood share one message counter and
 * one stream, so unfinished flood bytes always go out before another message.
 */
#include "peers/application_pc_peer.h"

#include "peers/frame_peer.h"

#include <arpa/inet.h>
#include <cerrno>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <climits>

namespace framepeer {

namespace {

// One row of a name table. A word may stand for different numbers in different tables, so the
// table that is searched decides: getLifetick is 447 in kCommands and 449 in kReceived.
struct MessageName {
    uint16_t classNumber;
    const char* name;
};

// Both directions, so that close-on and send take the names the lines show.
const MessageName kNames[] = {
    {429, "error"},           {430, "probeAlarm"},
    {431, "temperatureEvent"}, {432, "buttonEvent"},
    {433, "newTipNumber"},    {434, "probeDisconnected"},
    {435, "probeConnected"},  {436, "activateThreeColouredFeedbackLed"},
    {437, "setThreeColouredFeedbackLed"}, {438, "setFeedbackLed"},
    {439, "setBeeper"},       {440, "setSettings"},
    {442, "dumpLog"},         {447, "getLifetick"},
    {448, "lifetick"},        {449, "getLifetick"},
    {450, "lifetick"},        {454, "replyToRequestConnection"},
    {455, "requestConnection"},
};

// The PC's own messages by name (getLifetick and lifetick are 447 and 450 when the PC sends).
const MessageName kCommands[] = {
    {436, "activateThreeColouredFeedbackLed"}, {437, "setThreeColouredFeedbackLed"},
    {438, "setFeedbackLed"}, {439, "setBeeper"}, {440, "setSettings"}, {442, "dumpLog"},
    {447, "getLifetick"}, {450, "lifetick"}, {454, "replyToRequestConnection"},
};

// Of what the probe process sends, for close-on.
const MessageName kReceived[] = {
    {429, "error"}, {430, "probeAlarm"}, {431, "temperatureEvent"}, {432, "buttonEvent"},
    {433, "newTipNumber"}, {434, "probeDisconnected"}, {435, "probeConnected"},
    {448, "lifetick"}, {449, "getLifetick"}, {455, "requestConnection"},
};

const char kEntrySeparator = '\xA7';

// Messages a flood writes at a time, and the send buffer it asks for.
const int kFloodBatch = 65536;
// 32 << 20 is 33554432 bytes. The kernel may grant less, and the flood works with whatever it
// gets.
const int kFloodSendBuffer = 32 << 20;
// Where a frame's message number stands (after its length and class number).
const std::size_t kNumberOffset = 4;

// Maps a number to the name used in the output. A number without a row still gives a usable word,
// such as "class 500".
std::string NameOf(uint16_t classNumber)
{
    for (const MessageName& entry : kNames) {
        if (entry.classNumber == classNumber)
            return entry.name;
    }
    return "class " + std::to_string(classNumber);
}

std::string SentLine(uint16_t classNumber, uint16_t id, uint16_t replyTo, const std::string& body)
{
    return "sent " + NameOf(classNumber) + " id=" + std::to_string(id) + " reply-to=" + std::to_string(replyTo)
        + " body=" + peerprogram::Hex(body);
}

// Looks for a name first and then takes the word as a decimal class number, so scripts can also
// give classes by number. When it returns false, classNumber is untouched.
template <std::size_t N>
bool FindClass(const MessageName (&table)[N], const std::string& word, uint16_t& classNumber)
{
    for (const MessageName& entry : table) {
        if (word == entry.name) {
            classNumber = entry.classNumber;
            return true;
        }
    }
    int64_t number = 0;
    if (peerprogram::ParseInteger(word, 0, 65535, number)) {
        classNumber = static_cast<uint16_t>(number);
        return true;
    }
    return false;
}

// Accepts both spellings of a 32-bit pattern: -1 and 4294967295 both end up as 0xFFFFFFFF.
std::string I32(int64_t value)
{
    return U32(static_cast<uint32_t>(static_cast<int32_t>(value)));
}

// Reads the low byte first; the bytes FE FF give -2. The casts to uint8_t keep a high byte value
// from being sign-extended into the other half. The caller must have checked that two bytes stand
// at the offset.
int16_t ReadI16(const std::string& bytes, std::size_t offset)
{
    return static_cast<int16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// The text of the first element of that name: "" for an empty one, false when there is none.
bool ElementText(const std::string& document, const std::string& tag, std::string& text)
{
    // The closing bracket is part of the search, so looking for SerialNumber does not stop at
    // SerialNumberOk. A tag with attributes is not found.
    const std::string open = "<" + tag + ">";
    const std::size_t start = document.find(open);
    if (start == std::string::npos) {
        text.clear();
        return document.find("<" + tag + "/>") != std::string::npos;
    }
    // When the end tag is missing, text keeps what the caller had in it.
    const std::size_t end = document.find("</" + tag + ">", start);
    if (end == std::string::npos)
        return false;
    text = document.substr(start + open.size(), end - start - open.size());
    return true;
}

// The codes of an error string: the even entries of its 0xA7-separated fields.
std::string ErrorCodes(const std::string& text)
{
    std::string codes;
    std::size_t position = 0;
    // With "12", "hot", "34" and "cold" as fields, entries 0 and 2 are kept and the result is
    // "12:34". The <= lets a separator at the very end still produce a last, empty field.
    for (int field = 0; position <= text.size(); ++field) {
        std::size_t end = text.find(kEntrySeparator, position);
        if (end == std::string::npos)
            end = text.size();
        if (field % 2 == 0)
            codes += (codes.empty() ? "" : ":") + text.substr(position, end - position);
        position = end + 1;
    }
    return codes;
}

// Skips the given number of words and returns the rest with its inner spacing intact, which
// splitting into words would lose: "send dumpLog a  b" with 2 gives "a  b". Too few words give an
// empty string.
std::string RestAfter(const std::string& line, std::size_t words)
{
    std::size_t position = 0;
    for (std::size_t k = 0; k < words; ++k) {
        position = line.find_first_not_of(" \t", position);
        position = line.find_first_of(" \t", position);
        if (position == std::string::npos)
            return std::string();
    }
    position = line.find_first_not_of(" \t", position);
    return position == std::string::npos ? std::string() : line.substr(position);
}

// The range spans signed and unsigned 32-bit numbers, so either spelling passes. On failure, the
// values parsed before the bad word stay in the vector.
bool ParseIntegers(const std::vector<std::string>& words, std::size_t from, std::vector<int64_t>& values)
{
    for (std::size_t k = from; k < words.size(); ++k) {
        int64_t value = 0;
        if (!peerprogram::ParseInteger(words[k], INT32_MIN, UINT32_MAX, value))
            return false;
        values.push_back(value);
    }
    return true;
}

}

FakeApplicationPc::FakeApplicationPc(const std::string& address, uint16_t port, const peerprogram::Output& output)
    : output_(output), address_(address), port_(port)
{
}

// Closes the sockets without an output line, unlike CloseConnection.
FakeApplicationPc::~FakeApplicationPc()
{
    if (connection_ >= 0)
        close(connection_);
    if (listener_ >= 0)
        close(listener_);
}

// Turns the words of a send command into class, reply-to and body without sending anything, so it
// also serves to check a command in advance. The words carry the values; the line is needed as
// well because dumpLog takes its text verbatim. The first word is not looked at.
bool FakeApplicationPc::BuildCommand(const std::vector<std::string>& words, const std::string& line,
                                     uint16_t& classNumber, uint16_t& replyTo, std::string& body,
                                     std::string& error) const
{
    replyTo = 0;
    body.clear();
    // The raw form sets class, reply-to and body bytes freely, past the value counts below, so a
    // test can send a body that does not fit its class. Without the hex word the body is empty.
    if (words.size() >= 4 && words[1] == "raw") {
        int64_t number = 0;
        int64_t reply = 0;
        if (!peerprogram::ParseInteger(words[2], 0, 65535, number) || !peerprogram::ParseInteger(words[3], 0, 65535, reply)
            || (words.size() == 5 && !peerprogram::FromHex(words[4], body)) || words.size() > 5) {
            error = "send raw CLASS REPLYTO [HEX]";
            return false;
        }
        classNumber = static_cast<uint16_t>(number);
        replyTo = static_cast<uint16_t>(reply);
        return true;
    }
    if (words.size() < 2 || !FindClass(kCommands, words[1], classNumber)) {
        error = "unknown message";
        return false;
    }
    // This has to come before the integers are parsed, since the text of dumpLog may hold any
    // words.
    if (classNumber == 442) {
        body = WireText(RestAfter(line, 2));
        return true;
    }
    std::vector<int64_t> values;
    if (!ParseIntegers(words, 2, values)) {
        error = "values must be integers";
        return false;
    }
    switch (classNumber) {
    case 447:
    case 450:
        if (values.size() > 1)
            break;
        // The optional value is the reply-to number, not part of the body, which stays empty.
        replyTo = values.empty() ? 0 : static_cast<uint16_t>(values[0]);
        return true;
    case 436:
    case 437:
        if (values.size() != 1)
            break;
        // Only the low 16 bits are sent, so -1 goes out as 0xFFFF.
        body = U16(static_cast<uint16_t>(values[0]));
        return true;
    case 438:
    case 440:
        if (values.size() != (classNumber == 438 ? 4u : 7u))
            break;
        for (int64_t value : values)
            body += I32(value);
        return true;
    case 439:
        // One leading value and then pairs, hence an odd count. For "setBeeper 5 100 200 300 400"
        // there are five values: 5 is written first, then the pair count (5 - 1) / 2 = 2, then the
        // four others.
        if (values.empty() || values.size() % 2 != 1)
            break;
        body = I32(values[0]) + U16(static_cast<uint16_t>((values.size() - 1) / 2));
        for (std::size_t k = 1; k < values.size(); ++k)
            body += I32(values[k]);
        return true;
    case 454:
        if (values.size() != 2 && values.size() != 3)
            break;
        // The same document as ReactToRequest builds, but with the two flags taken as given, so a
        // script can send a refusal or odd numbers. A third value is the reply-to.
        body = WireText("<Probe>\r\n<SerialNumberOk>" + std::to_string(values[0]) + "</SerialNumberOk>\r\n<ProtocolOk>"
                        + std::to_string(values[1]) + "</ProtocolOk>\r\n</Probe>\r\n");
        replyTo = values.size() == 3 ? static_cast<uint16_t>(values[2]) : 0;
        return true;
    default:
        break;
    }
    // Reached by each break in the switch, which includes a class given by number that has no case
    // there.
    error = "wrong number of values for " + words[1];
    return false;
}

// Puts "send" in front so that the word positions match those BuildCommand expects: "raw 454 0"
// becomes four words with "raw" at index 1.
bool FakeApplicationPc::BuildMessage(const std::string& text, Message& message, std::string& error) const
{
    const std::string line = "send " + text;
    return BuildCommand(peerprogram::Words(line), line, message.classNumber, message.replyTo, message.body, error);
}

// Carries out one command line, from the command input or from a due action. False means the line
// was refused and error says why; true means it was understood, not that anything was sent. A
// branch whose inner check fails without returning ends at "not understood" at the bottom.
bool FakeApplicationPc::Apply(const std::string& line, std::string& error)
{
    const std::vector<std::string> words = peerprogram::Words(line);
    if (words.empty())
        return true;
    const std::string& verb = words[0];
    int64_t number = 0;

    if (verb == "protocol" && words.size() == 2) {
        if (words[1] == "any") {
            // A negative value switches the version check off in ReactToRequest.
            requiredProtocol_ = -1;
            return true;
        }
        if (peerprogram::ParseInteger(words[1], 0, 65535, number)) {
            requiredProtocol_ = number;
            return true;
        }
    } else if (verb == "serial-ok" && words.size() == 2 && peerprogram::ParseInteger(words[1], 0, 65535, number)) {
        serialOk_ = number;
        return true;
    } else if ((verb == "request" || verb == "lifetick") && words.size() == 2
               && (words[1] == "answer" || words[1] == "silent")) {
        (verb == "request" ? requestMode_ : lifetickMode_) = words[1] == "answer" ? Mode::Answer : Mode::Silent;
        // Going back to plain answer or silent drops an answer-with text, which would otherwise
        // still be sent in place of the built-in reply.
        if (verb == "request")
            requestAnswer_.clear();
        return true;
    } else if (verb == "request" && words.size() >= 3 && words[1] == "answer-with") {
        // Built here only to catch mistakes. The text is what is kept, and ReactToRequest builds
        // it anew for each request.
        Message answer;
        if (!BuildMessage(RestAfter(line, 2), answer, error))
            return false;
        requestMode_ = Mode::Answer;
        requestAnswer_ = RestAfter(line, 2);
        return true;
    } else if (verb == "close-on" && (words.size() == 2 || words.size() == 3)) {
        uint16_t classNumber = 0;
        // Without a count the close happens once. A count of 2 closes on the next two such
        // messages, over as many connections as that takes, and 0 disarms the entry.
        number = 1;
        if (FindClass(kReceived, words[1], classNumber)
            && (words.size() == 2 || peerprogram::ParseInteger(words[2], 0, INT32_MAX, number))) {
            closeOn_[classNumber] = number;
            return true;
        }
    } else if (verb == "after" && words.size() >= 3 && peerprogram::ParseInteger(words[1], 0, INT32_MAX, number)) {
        const std::string action = RestAfter(line, 2);
        std::string actionError;
        // Checked now, so that a mistake shows at the start rather than at the connection.
        const std::vector<std::string> actionWords = peerprogram::Words(action);
        // The first element exists because the branch requires at least three words, so the action
        // is not empty.
        if (actionWords[0] == "send") {
            uint16_t classNumber = 0;
            uint16_t replyTo = 0;
            std::string body;
            if (!BuildCommand(actionWords, action, classNumber, replyTo, body, actionError)) {
                error = actionError;
                return false;
            }
        } else if (action != "close" && action != "silent") {
            error = "after MS send ...|close|silent";
            return false;
        }
        afterAccepted_.emplace_back(number, action);
        return true;
    } else if (verb == "flood" && words.size() == 2 && words[1] == "stop") {
        StopFlood();
        return true;
    } else if (verb == "flood" && words.size() >= 2) {
        // The message is checked before the running flood is touched, so a mistyped command leaves
        // that flood going.
        Message message;
        if (!BuildMessage(RestAfter(line, 1), message, error))
            return false;
        if (connection_ < 0) {
            output_.Line("no connection for: " + line);
            return true;
        }
        StopFlood();
        StartFlood(message);
        return true;
    } else if (verb == "send") {
        uint16_t classNumber = 0;
        uint16_t replyTo = 0;
        std::string body;
        if (!BuildCommand(words, line, classNumber, replyTo, body, error))
            return false;
        uint16_t id = 0;
        int64_t time = 0;
        // A missing connection is reported in the output but is not a bad command, as scripts may
        // run ahead of the probe process.
        if (connection_ < 0) {
            output_.Line("no connection for: " + line);
        } else if (SendFrame(classNumber, replyTo, body, id, time)) {
            // The line carries the time taken before the write. When SendFrame fails it has
            // already closed the connection and written its own line.
            output_.Line(SentLine(classNumber, id, replyTo, body), time);
        }
        return true;
    } else if (verb == "close" && words.size() == 1) {
        if (connection_ >= 0)
            CloseConnection("closed");
        return true;
    } else if (verb == "silent" && words.size() == 1) {
        // Stops the answers to connection and lifetick requests while messages are still read and
        // logged. It lasts until the next Accept clears it.
        silent_ = true;
        output_.Line("silent");
        return true;
    } else if (verb == "exit" && words.size() == 1) {
        exit_ = true;
        return true;
    }
    error = "not understood";
    return false;
}

// The output line appears only once the socket is open, so whoever starts this program can wait
// for it before connecting.
bool FakeApplicationPc::Listen()
{
    listener_ = ListenAt(address_, port_);
    if (listener_ < 0)
        return false;
    output_.Line("listening " + address_ + ":" + std::to_string(port_));
    return true;
}

// Returns 1 when listening or polling fails and 0 after a stop signal on the descriptor or an exit
// command.
int FakeApplicationPc::Run(int stopDescriptor, int commandDescriptor)
{
    if (!Listen())
        return 1;

    std::string commands;
    while (!exit_) {
        // POLLOUT is asked for only during a flood: an idle socket is nearly always writable, and
        // poll would then return at once, round after round.
        const short connectionEvents = static_cast<short>(POLLIN | (flooding_ ? POLLOUT : 0));
        // poll skips entries with a negative descriptor, so a missing connection or ended command
        // input needs no special case.
        pollfd watched[4] = {{stopDescriptor, POLLIN, 0}, {listener_, POLLIN, 0}, {commandDescriptor, POLLIN, 0},
                             {connection_, connectionEvents, 0}};
        const int ready = poll(watched, 4, MillisecondsToNextAction());
        // An interrupting signal is no failure: the checks below are skipped, due actions run and
        // the loop polls again.
        if (ready < 0 && errno != EINTR)
            return 1;
        if (ready > 0 && watched[0].revents != 0)
            break;
        if (ready > 0 && watched[1].revents != 0)
            Accept();
        if (ready > 0 && commandDescriptor >= 0 && watched[2].revents != 0) {
            char buffer[4096];
            const ssize_t n = read(commandDescriptor, buffer, sizeof buffer);
            if (n <= 0) {
                // The end of the command input stops only the commands; the connection is served
                // until a stop or exit.
                commandDescriptor = -1;
            } else {
                commands.append(buffer, static_cast<std::size_t>(n));
                // A read may hold several lines or part of one. Complete lines are applied in
                // order and the remainder waits for the next read; after exit the lines still
                // queued are not applied.
                std::size_t end;
                while ((end = commands.find('\n')) != std::string::npos && !exit_) {
                    const std::string line = commands.substr(0, end);
                    commands.erase(0, end + 1);
                    std::string error;
                    if (!Apply(line, error))
                        output_.Line("bad command: " + line + " (" + error + ")");
                }
            }
        }
        // Comes after the commands, so that a command such as silent already holds for the
        // messages read in this round.
        if (ready > 0)
            ServeConnection(watched[3]);
        RunDueActions();
    }
    output_.Line("exit");
    return 0;
}

// For a caller with a loop of its own: the zero timeout makes poll return at once. Listen must
// have succeeded before.
void FakeApplicationPc::Serve()
{
    const short connectionEvents = static_cast<short>(POLLIN | (flooding_ ? POLLOUT : 0));
    pollfd watched[2] = {{listener_, POLLIN, 0}, {connection_, connectionEvents, 0}};
    if (poll(watched, 2, 0) > 0) {
        if (watched[0].revents != 0)
            Accept();
        ServeConnection(watched[1]);
    }
    // Runs even when no socket is ready, since actions fall due by time alone.
    RunDueActions();
}

// The entry was filled before poll, and Accept or a command may have replaced or closed the
// connection since. Comparing descriptors keeps events of the old socket from being applied to the
// new one; Accept opens the new socket before closing the old, so their numbers differ.
void FakeApplicationPc::ServeConnection(const pollfd& entry)
{
    // Hang-up and error also lead to a read, because recv then returns the end or the error that
    // closes the connection.
    if (connection_ >= 0 && entry.fd == connection_ && (entry.revents & (POLLIN | POLLHUP | POLLERR)) != 0)
        ReadConnection();
    // connection_ and flooding_ are tested again because the read just above may have closed the
    // connection.
    if (flooding_ && connection_ >= 0 && entry.fd == connection_ && (entry.revents & POLLOUT) != 0)
        Flood();
}

void FakeApplicationPc::Accept()
{
    sockaddr_in peer {};
    socklen_t size = sizeof peer;
    const int accepted = accept(listener_, reinterpret_cast<sockaddr*>(&peer), &size);
    if (accepted < 0)
        return;
    // The probe process has one command connection: a new one means it gave up the old.
    if (connection_ >= 0)
        CloseConnection("closed (replaced)");
    // Each message goes out as it is written, as the probe process's own do: two commands
    // given one after the other are both on their way when the second is written down.
    const int noDelay = 1;
    setsockopt(accepted, IPPROTO_TCP, TCP_NODELAY, &noDelay, sizeof noDelay);
    connection_ = accepted;
    // A new connection starts with an empty buffer, its own numbering and no due actions.
    // NextMessageNumber steps before it returns, so the first frame carries 2. The modes, the
    // close-on counts and the after list are settings and carry over.
    received_.clear();
    silent_ = false;
    messageNumber_ = 1;
    due_.clear();
    char dotted[INET_ADDRSTRLEN] = "";
    inet_ntop(AF_INET, &peer.sin_addr, dotted, sizeof dotted);
    output_.Line("connected from " + std::string(dotted) + ":" + std::to_string(ntohs(peer.sin_port)));
}

// Does one recv and then handles every complete frame in the buffer, since TCP may deliver half a
// frame or several at once.
void FakeApplicationPc::ReadConnection()
{
    char buffer[65536];
    const ssize_t n = recv(connection_, buffer, sizeof buffer, 0);
    if (n < 0 && (errno == EINTR || errno == EAGAIN))
        return;
    if (n <= 0) {
        CloseConnection("closed by peer");
        return;
    }
    received_.append(buffer, static_cast<std::size_t>(n));
    Header header;
    // React can close the connection, which also empties the buffer, so the connection is tested
    // before each further frame.
    while (connection_ >= 0 && ParseHeader(received_, 0, header)) {
        // The length includes the 8 header bytes. A length of 0 would remove nothing from the
        // buffer and repeat forever, and React takes the body from offset 8.
        if (header.totalLength < 8) {
            output_.Line("malformed header bytes=" + peerprogram::Hex(received_.substr(0, 8)));
            CloseConnection("closed");
            return;
        }
        // With a length of 12 and only 10 bytes here, the frame stays in the buffer until the rest
        // arrives.
        if (received_.size() < header.totalLength)
            return;
        const std::string frame = received_.substr(0, header.totalLength);
        received_.erase(0, header.totalLength);
        React(frame);
    }
}

// Logs one complete frame and answers the two requests. A body that does not have the layout of
// its class breaks out of the switch to the malformed line at the end, and the connection stays
// open.
void FakeApplicationPc::React(const std::string& frame)
{
    Header header;
    ParseHeader(frame, 0, header);
    const std::string body = frame.substr(8);
    const std::string id = " id=" + std::to_string(header.messageNumber);
    const std::string name = NameOf(header.classNumber);

    auto closeOn = closeOn_.find(header.classNumber);
    // Tested before anything else, so the message that triggers the close is neither answered nor
    // logged as usual.
    if (closeOn != closeOn_.end() && closeOn->second > 0) {
        --closeOn->second;
        CloseConnection("closed on " + name + id);
        return;
    }

    std::string text;
    switch (header.classNumber) {
    case 455:
        if (WholeWireText(body, 0, text)) {
            ReactToRequest(header.messageNumber, text);
            return;
        }
        break;
    case 449:
        if (body.empty()) {
            ReactToLifetickRequest(header.messageNumber);
            return;
        }
        break;
    case 448:
    case 434:
        if (body.empty()) {
            output_.Line(name + id + " reply-to=" + std::to_string(header.replyTo));
            return;
        }
        break;
    case 432:
    case 431:
        if (body.size() == 4) {
            // Two 16-bit values each: button and event, or sensor and temperature.
            const bool button = header.classNumber == 432;
            output_.Line(name + id + (button ? " button=" : " sensor=") + std::to_string(ReadI16(body, 0))
                         + (button ? " event=" : " temperature=") + std::to_string(ReadI16(body, 2)));
            return;
        }
        break;
    case 433:
        if (body.size() == 2) {
            // Shown unsigned: the bytes FF FF print as 65535, where ReadI16 alone would give -1.
            output_.Line(name + id + " tip=" + std::to_string(static_cast<uint16_t>(ReadI16(body, 0))));
            return;
        }
        break;
    case 435:
    case 430:
        if (WholeWireText(body, 0, text)) {
            output_.Line(name + id + " document=" + peerprogram::Printable(text));
            return;
        }
        break;
    case 429:
        if (WholeWireText(body, 0, text)) {
            output_.Line(name + id + " codes=" + peerprogram::Printable(ErrorCodes(text)) + " text=" + peerprogram::Printable(text));
            return;
        }
        break;
    default:
        output_.Line("message class=" + std::to_string(header.classNumber) + id + " reply-to="
                     + std::to_string(header.replyTo) + " body=" + peerprogram::Hex(body));
        return;
    }
    output_.Line("malformed " + name + id + " body=" + peerprogram::Hex(body));
}

void FakeApplicationPc::ReactToRequest(uint16_t id, const std::string& text)
{
    std::string serial;
    std::string protocol;
    // The results are not checked: both strings start empty, so a missing element is logged like
    // an empty one.
    ElementText(text, "SerialNumber", serial);
    ElementText(text, "ProtocolVersion", protocol);
    output_.Line("requestConnection id=" + std::to_string(id) + " serial=" + peerprogram::Printable(serial)
                 + " protocol=" + peerprogram::Printable(protocol));
    if (requestMode_ == Mode::Silent || silent_) {
        output_.Line("requestConnection unanswered id=" + std::to_string(id));
        return;
    }
    // The request's own id replaces any reply-to in the configured text. This path does not
    // schedule the after actions, whatever the answer says.
    if (!requestAnswer_.empty()) {
        Message answer;
        std::string error;
        uint16_t answerId = 0;
        int64_t time = 0;
        if (BuildMessage(requestAnswer_, answer, error)
            && SendFrame(answer.classNumber, id, answer.body, answerId, time))
            output_.Line(SentLine(answer.classNumber, answerId, id, answer.body), time);
        return;
    }
    int64_t version = -1;
    // With 3 required, "3" passes, while "4", an empty element or a word that is no number gives
    // ProtocolOk 0.
    const bool versionOk = requiredProtocol_ < 0
        || (peerprogram::ParseInteger(protocol, 0, 65535, version) && version == requiredProtocol_);
    const int64_t protocolOk = versionOk ? 1 : 0;
    const std::string document = "<Probe>\r\n<SerialNumberOk>" + std::to_string(serialOk_)
        + "</SerialNumberOk>\r\n<ProtocolOk>" + std::to_string(protocolOk) + "</ProtocolOk>\r\n</Probe>\r\n";
    uint16_t replyId = 0;
    int64_t time = 0;
    if (!SendFrame(454, id, WireText(document), replyId, time))
        return;
    output_.Line("replyToRequestConnection id=" + std::to_string(replyId) + " reply-to=" + std::to_string(id)
                     + " serial-ok=" + std::to_string(serialOk_) + " protocol-ok=" + std::to_string(protocolOk),
                 time);
    // Only a reply with both flags set starts the after actions. Their delays become absolute
    // times on the monotonic clock: 500 at a reading of 10000 falls due at 10500.
    if (serialOk_ != 0 && protocolOk != 0) {
        const int64_t now = peerprogram::MonotonicMs();
        for (const auto& action : afterAccepted_)
            due_.emplace_back(now + action.first, action.second);
    }
}

// The answer has an empty body and names the request by its reply-to. Being silent still leaves a
// line, so a test can see that the request arrived.
void FakeApplicationPc::ReactToLifetickRequest(uint16_t id)
{
    output_.Line("getLifetick id=" + std::to_string(id));
    if (lifetickMode_ == Mode::Silent || silent_) {
        output_.Line("getLifetick unanswered id=" + std::to_string(id));
        return;
    }
    uint16_t answerId = 0;
    int64_t time = 0;
    if (SendFrame(450, id, std::string(), answerId, time))
        output_.Line("lifetick sent id=" + std::to_string(answerId) + " reply-to=" + std::to_string(id), time);
}

// Steps from 65535 to 1, so 0 is never given out.
uint16_t FakeApplicationPc::NextMessageNumber()
{
    messageNumber_ = static_cast<uint16_t>(messageNumber_ == 0xFFFF ? 1 : messageNumber_ + 1);
    return messageNumber_;
}

// Needs an open connection. On success, id and time describe the frame written; on failure the
// connection is already closed and the line written, so callers just stop.
bool FakeApplicationPc::SendFrame(uint16_t classNumber, uint16_t replyTo, const std::string& body, uint16_t& id,
                                  int64_t& time)
{
    // What the flood has begun to write goes first: a message never breaks into another.
    if (!floodOut_.empty()) {
        if (!WriteAll(connection_, floodOut_)) {
            CloseConnection("closed (send failed)");
            return false;
        }
        floodOut_.clear();
    }
    // Taken after the flood's remainder is out, so numbers follow the order of the frames on the
    // wire.
    id = NextMessageNumber();
    time = peerprogram::MonotonicMs();
    // The frame's length must fit 16 bits with its 8 header bytes, which leaves 65527 for the
    // body. A longer one ends like a failed write, with the connection closed.
    if (body.size() > 0xFFFF - 8u || !WriteAll(connection_, Frame(classNumber, id, replyTo, body))) {
        CloseConnection("closed (send failed)");
        return false;
    }
    return true;
}

void FakeApplicationPc::StartFlood(const Message& message)
{
    // Room for many times what the probe process reads at once, where the PC may take it (as
    // root): the flood then stays ahead of the reader however the PC is scheduled.
    if (setsockopt(connection_, SOL_SOCKET, SO_SNDBUFFORCE, &kFloodSendBuffer, sizeof kFloodSendBuffer) != 0)
        setsockopt(connection_, SOL_SOCKET, SO_SNDBUF, &kFloodSendBuffer, sizeof kFloodSendBuffer);
    flooding_ = true;
    // The number 0 only holds the place; AppendFloodBatch overwrites it in each copy.
    floodFrame_ = Frame(message.classNumber, 0, message.replyTo, message.body);
    floodSent_ = 0;
    output_.Line("flood " + NameOf(message.classNumber));
    // The lifetick request goes out with the first batch behind it, in one write: when the
    // probe process answers, the flood is waiting for it.
    floodOut_ = Frame(447, NextMessageNumber(), 0, std::string());
    AppendFloodBatch();
    Flood();
}

void FakeApplicationPc::AppendFloodBatch()
{
    // Copies of one frame with their numbers put in: the PC must write far faster than the
    // probe process can read.
    for (int k = 0; k < kFloodBatch; ++k) {
        const std::size_t at = floodOut_.size();
        floodOut_ += floodFrame_;
        const uint16_t number = NextMessageNumber();
        // The low byte comes first: 258, or 0x0102, is stored as 02 01. A batch has one frame more
        // than there are numbers, so its last frame repeats the number of its first.
        floodOut_[at + kNumberOffset] = static_cast<char>(number & 0xFF);
        floodOut_[at + kNumberOffset + 1] = static_cast<char>(number >> 8);
    }
    // Counted when queued, not when written; StopFlood writes the remainder before it reports the
    // total.
    floodSent_ += kFloodBatch;
}

// Makes one send without blocking per call, so that the loop can still read messages and take
// commands during a flood. A new batch is built only when the last one is used up.
void FakeApplicationPc::Flood()
{
    if (floodOut_.empty())
        AppendFloodBatch();
    const ssize_t n = send(connection_, floodOut_.data(), floodOut_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n < 0) {
        // A full send buffer or a signal is no failure: the bytes stay queued for the next
        // POLLOUT.
        if (errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR)
            CloseConnection("closed (send failed)");
        return;
    }
    // The send may have stopped in the middle of a frame. What remains must therefore go out
    // before any other message, which SendFrame and StopFlood see to.
    floodOut_.erase(0, static_cast<std::size_t>(n));
}

void FakeApplicationPc::StopFlood()
{
    if (!flooding_)
        return;
    // The queued batch is written to its end, so the stream stops at a frame boundary. When that
    // fails, CloseConnection resets the flood and no stopped line appears.
    if (!floodOut_.empty() && !WriteAll(connection_, floodOut_)) {
        CloseConnection("closed (send failed)");
        return;
    }
    flooding_ = false;
    floodOut_.clear();
    output_.Line("flood stopped sent=" + std::to_string(floodSent_));
}

// Expects an open connection. It drops everything tied to that connection, including the buffers
// and due actions its callers may be looping over, so they must test connection_ again afterwards.
void FakeApplicationPc::CloseConnection(const std::string& why)
{
    close(connection_);
    connection_ = -1;
    received_.clear();
    due_.clear();
    flooding_ = false;
    floodOut_.clear();
    output_.Line(why);
}

void FakeApplicationPc::RunDueActions()
{
    const int64_t now = peerprogram::MonotonicMs();
    while (connection_ >= 0) {
        // Earliest time first; at equal times the action text decides, so close runs before send.
        auto next = std::min_element(due_.begin(), due_.end());
        if (next == due_.end() || next->first > now)
            return;
        // Copied and removed before it runs, because the action may close the connection and clear
        // the list, which would leave the iterator dangling.
        const std::string action = next->second;
        due_.erase(next);
        std::string error;
        Apply(action, error);
    }
}

int FakeApplicationPc::MillisecondsToNextAction() const
{
    // A negative timeout makes poll wait without limit. For the same reason an overdue action is
    // raised to 0 below rather than passed on as a negative number.
    if (due_.empty())
        return -1;
    const int64_t next = std::min_element(due_.begin(), due_.end())->first;
    return static_cast<int>(std::max<int64_t>(0, next - peerprogram::MonotonicMs()));
}

}
