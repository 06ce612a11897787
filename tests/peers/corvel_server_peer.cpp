/*
 * Plays one scripted server session against a client over UDP and TCP, and renders what it reports
 * as readable lines. Run goes through discovery, the primary connection and the secondary one in a
 * fixed order, then Serve answers the client's messages from the scripted results until End or a
 * departing client finishes the session. Frames reach the report function under a one-letter tag,
 * and DescribeCorvelReport decodes them again through Fields, so the field order used when
 * building a frame and when describing it must stay the same. ParseCorvelServerOptions turns
 * command-line arguments into such a script.
 */
#include "peers/corvel_server_peer.h"

#include "peers/corvel_description.h"
#include "peers/peer_program_support.h"

#include <unistd.h>
#include <zlib.h>

#include <chrono>
#include <fstream>
#include <sstream>

namespace framepeer {

namespace {

// A client takes a suitable server's primary connection within a few hundred milliseconds of
// the echo reply; one that refused the server never comes.
const int kPrimaryWaitMs = 4000;

enum : uint16_t {
    kEchoRequest = 1360,
    kEchoReply = 1361,
    kManifest = 1422,
    kAccept = 1423,
    kToken = 1424,
    kServerDisconnect = 1364,
    kAcknowledgment = 1365,
    kError = 1366,
    kResultSuccess = 1367,
    kResultFailure = 1368,
    kResultStringSuccess = 1369,
    kResultStringFailure = 1370,
    kStateChange = 1371,
    kEchoRoute = 1377,
    kCycle = 1373,
    kEventNotification = 1372,
    kFeedbackMessage = 1374,
    kGrantHandle = 1375,
    kRevokeHandle = 1376,
    kClientDisconnect = 1381,
    kSubscribe = 1383,
    kDescribe = 1387,
    kDisable = 1390,
    kRemoteUpdate = 1404,
};

// Channel 1, value 2, one row of one column under the flags 13: a one-dimensional value (type
// 1, the double 1.5, two 32-bit words).
const std::string kOneValueCycle = U16(1) + U32(2) + U16(1) + U16(1) + U16(13) + std::string("\x01", 1)
                                   + std::string("\x00\x00\x00\x00\x00\x00\xF8\x3F", 8) + U32(0) + U32(0);

// The compressed document format: the plain length in 32 bits, then the zlib stream.
std::string Compress(const std::string& plain)
{
    // On input the size is the room available, the worst case zlib can need; compress2 overwrites
    // it with the bytes used, and the resize below drops the unused tail.
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
    out.resize(size);
    return U32(static_cast<uint32_t>(plain.size())) + out;
}

// Reads the low byte first: the bytes 0x57 0x05 give 0x0557, which is 1367. The casts to uint8_t
// keep bytes above 0x7F from being sign-extended where char is signed. There is no bounds check,
// so the caller must know that offset + 1 lies inside the string.
uint16_t ReadU16(const std::string& bytes, std::size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

// Holds the state of a single session. The message counter, the result index and the descriptors
// carry over from step to step and are not reset, so one object serves for one Run.
class Server {
public:
    Server(const CorvelServerScript& script, int stop, const CorvelReport& report)
        : script_(script), stop_(stop), report_(report)
    {
    }

    int Run()
    {
        // Both TCP listeners are opened before 'K' is reported, so a client started on that report
        // finds its ports already listening, even though the secondary one is used much later.
        const int scan = OpenUdpAt("0.0.0.0", 10002);
        const int from = OpenUdpAt(script_.echoFrom, 0);
        const int primaryListener = ListenAt("0.0.0.0", 50020);
        const int secondaryListener = ListenAt("0.0.0.0", 50021);
        if (scan < 0 || from < 0 || !JoinGroup(scan, "225.0.0.39") || primaryListener < 0 || secondaryListener < 0)
            return 10;
        report_('K', std::string());

        std::string frame;
        std::string requester;
        uint16_t requesterPort = 0;
        Header header;
        bool received = false;
        // With awaitClient a timed-out wait simply starts again; without it a single wait of
        // stepMs decides, and the missing request ends in exit code 20.
        do {
            received = ReceiveDatagram(scan, frame, requester, requesterPort, script_.stepMs);
        } while (!received && script_.awaitClient);
        if (!received || !ParseHeader(frame, 0, header) || header.classNumber != kEchoRequest)
            return 20;
        report_('Q', frame);
        const std::string reply = Frame(kEchoReply, next_++, header.messageNumber, WireText(script_.echoText));
        // Silence is a scripted outcome, not a failure, so the session ends with 0 and never
        // accepts a connection.
        if (!script_.answerEcho)
            return Finish(0);
        // The reply goes to the group but at the port the request came from. It leaves through the
        // socket bound to echoFrom, which makes that the source address the client sees.
        if (!SendDatagramTo(from, "225.0.0.40", requesterPort, reply))
            return 21;
        // Reported once sent, so that a test that sees it knows the reply is on its way.
        report_('E', reply);
        // The notice is awaited on the socket that sent the reply, not on the scan socket. It
        // overwrites frame and header, but the reply is already built and requesterPort is kept
        // apart in case the reply is sent again.
        if (script_.expectRouteNotice) {
            std::string sender;
            uint16_t senderPort = 0;
            if (!ReceiveDatagram(from, frame, sender, senderPort, script_.stepMs) || !ParseHeader(frame, 0, header)
                || header.classNumber != kEchoRoute)
                return 22;
            report_('N', frame);
        }

        // Here the server closes the refused connection itself, while the plain Refuse further
        // down waits for the client to do so.
        if (script_.accept == CorvelServerScript::RefuseOnce) {
            const int refused = AcceptOne(primaryListener, script_.stepMs);
            if (refused < 0 || !TakeManifest(refused) || !Refuse(refused))
                return 30;
            close(refused);
            // The same bytes are sent again, message number included. The numbers then run 1 for
            // both replies, 2 for the refusal and 3 for the accept.
            if (!SendDatagramTo(from, "225.0.0.40", requesterPort, reply))
                return 31;
            report_('E', reply);
        }
        // Uses its own fixed wait instead of stepMs, because no connection is a valid result here
        // and ends with 0.
        primary_ = AcceptOne(primaryListener, kPrimaryWaitMs);
        if (primary_ < 0) {
            report_('L', "no client came");
            return Finish(0);   // a client that refused the server never comes
        }
        if (!TakeManifest(primary_))
            return 32;
        if (script_.accept == CorvelServerScript::Refuse) {
            if (!Refuse(primary_))
                return 33;
            // Told once the client has read the refusal and given the connection up.
            if (!WaitForClose(primary_, script_.stepMs))
                return 35;
            report_('L', "the refused client closed the connection");
            return Finish(0);
        }
        // The empty first text is what marks the frame as an accept; DescribeFrame tells it from a
        // refusal by the same field.
        const std::string accept = Frame(kAccept, next_++, 0, WireText("") + WireText("") + U16(kCorvelToken) + WireText(""));
        report_('A', accept);
        if (!WriteAll(primary_, accept))
            return 34;
        // The client learns its token from the accept, so this connection is awaited only after
        // that frame is written. Its first frame must be the token message; a different class ends
        // in exit code 40.
        secondary_ = AcceptOne(secondaryListener, script_.stepMs);
        if (secondary_ < 0 || !ReadFrame(secondary_, frame, header, script_.stepMs) || header.classNumber != kToken)
            return 40;
        report_('T', frame);
        return Serve();
    }

private:
    // Fails on a frame of another class as well as on a failed read, and reports nothing in either
    // case. The connection stays open, so closing it is up to the caller.
    bool TakeManifest(int connection)
    {
        std::string frame;
        Header header;
        if (!ReadFrame(connection, frame, header, script_.stepMs) || header.classNumber != kManifest)
            return false;
        report_('M', frame);
        return true;
    }

    // Sends the same class and field layout as an accept, but with a non-empty first text and
    // token 0. The text is a code and a message separated by the byte 0xA7. Like the accept it is
    // reported under 'A' before it is written.
    bool Refuse(int connection)
    {
        const std::string tree = std::string("134999") + '\xA7' + "refused by the test";
        const std::string refusal = Frame(kAccept, next_++, 0, WireText(tree) + WireText("") + U16(0) + WireText(""));
        report_('A', refusal);
        return WriteAll(connection, refusal);
    }

    // A frame after the handshake, reported as it goes out.
    bool Send(int connection, const std::string& frame)
    {
        // The tag follows from the descriptor, so callers only choose the connection. A burst of
        // several frames passed in one string makes one report.
        report_(connection == secondary_ ? 's' : 'S', frame);
        return WriteAll(connection, frame);
    }

    // Sends five frames the client did not ask for. The && chain stops at the first failed write
    // and builds the frames from left to right, so their numbers rise in sending order. The
    // acknowledgment carries reply-to 0, thus matching no request the client numbered from 1 up.
    bool Chat()
    {
        return Send(primary_, Frame(kStateChange, next_++, 0, U16(3)))
            && Send(secondary_, Frame(kAcknowledgment, next_++, 0, ""))
            && Send(primary_, Frame(kGrantHandle, next_++, 0, U16(9)))
            && Send(secondary_, Frame(kFeedbackMessage, next_++, 0, U16(1) + U32(2) + WireText("beep")))
            && Send(primary_, Frame(kCycle, next_++, 0, kOneValueCycle));
    }

    // The list's next result, else the one for the kind; null when neither has one.
    const CorvelResult* NextResult(uint16_t classNumber)
    {
        // The list is consumed whatever the kind of action: its first entry goes to the first
        // action that arrives, be it a describe or a disable. Results by kind are not used up and
        // can answer any number of actions.
        if (nextResult_ < script_.results.size())
            return &script_.results[nextResult_++];
        const auto byKind = script_.resultsByKind.find(classNumber);
        return byKind == script_.resultsByKind.end() ? nullptr : &byKind->second;
    }

    bool SendResult(const CorvelResult& result, uint16_t classNumber, uint16_t requestId)
    {
        const bool describe = classNumber == kDescribe;
        // The sum wraps at 16 bits, so an offset of 65535 works as minus one: request 5 is
        // answered as 5 + 65535 = 65540, which becomes 4.
        requestId = static_cast<uint16_t>(requestId + result.idOffset);
        std::string message;
        if (result.kind == CorvelResult::Silence) {
            report_('L', "no result for request " + std::to_string(requestId));
            return true;
        }
        // A describe is answered with the string classes, which carry the compressed document
        // before any error text; other actions get the plain classes without a document.
        if (result.kind == CorvelResult::Success)
            message = describe ? Frame(kResultStringSuccess, next_++, 0, U16(requestId) + WireText(Compress(result.document)))
                               : Frame(kResultSuccess, next_++, 0, U16(requestId));
        else
            message = describe ? Frame(kResultStringFailure, next_++, 0,
                                       U16(requestId) + WireText(Compress(result.document)) + WireText(result.errorString))
                               : Frame(kResultFailure, next_++, 0, U16(requestId) + WireText(result.errorString));
        return Send(result.onSecondary ? secondary_ : primary_, message);
    }

    int Serve()
    {
        for (;;) {
            // Checked before each read, so a script with an empty list and an end other than Wait
            // goes to End right after the handshake. Results by kind do not count here.
            if (nextResult_ >= script_.results.size() && script_.end != CorvelServerScript::Wait) {
                // Whatever the client still says first is taken.
                std::string frame;
                Header header;
                // Frames taken in this loop are reported but neither acknowledged nor given a
                // result. It stops at the first read that fails, such as after 300 ms of quiet.
                while (ReadFrame(primary_, frame, header, 300))
                    report_('P', frame);
                return End();
            }
            std::string frame;
            Header header;
            // A failed read, a wait of stepMs without a frame included, counts as the client
            // having left and ends with 0.
            if (!ReadFrame(primary_, frame, header, script_.stepMs)) {
                report_('L', "the client left");
                return Finish(0);
            }
            report_('P', frame);
            const uint16_t kind = header.classNumber;
            if (kind == kClientDisconnect)
                return Finish(0);
            // Other classes have been reported above; they get no answer and use up no scripted
            // result.
            if (kind != kSubscribe && kind != kDescribe && kind != kDisable && kind != kRemoteUpdate)
                continue;
            // Stays null for a subscription, which is how the code below knows to send an
            // acknowledgment and nothing after it.
            const CorvelResult* result = nullptr;
            if (kind == kSubscribe && !script_.acknowledgeSubscription) {
                report_('L', "no acknowledgment for #" + std::to_string(header.messageNumber));
                continue;
            }
            if (kind != kSubscribe) {
                // Fetched before the acknowledgment because the result decides whether there is
                // one. An unacknowledged action still uses up its entry in the list.
                result = NextResult(kind);
                if (!result)
                    return 53;
                if (!result->acknowledge) {
                    report_('L', "no acknowledgment for #" + std::to_string(header.messageNumber));
                    continue;
                }
            }
            // The unrequested frames go out first, so the client has to find its acknowledgment by
            // the reply-to number and not by position.
            if (script_.chatty && !Chat())
                return 51;
            if (!Send(primary_, Frame(kAcknowledgment, next_++, header.messageNumber, "")))
                return 52;
            if (!result)
                continue;
            // The request id: a describe's and a disable's whole body, a remote update's last word.
            const uint16_t requestId = ReadU16(frame, frame.size() - 2);
            if (!SendResult(*result, kind, requestId))
                return 54;
        }
    }

    // The burst and what ends the script; on the primary connection in one write, so that the
    // client finds them together.
    int End()
    {
        std::string burst;
        // A stateBurst of 3 gives the states 1, 2 and 3 in one string; 0 leaves it empty.
        for (int state = 1; state <= script_.stateBurst; ++state)
            burst += Frame(kStateChange, next_++, 0, U16(static_cast<uint16_t>(state)));
        // Once sent here the burst is cleared, so that the cases below, which put it in front of
        // their own frame, do not send it again.
        if (script_.burstOnSecondary) {
            if (!burst.empty() && !Send(secondary_, burst))
                return 56;
            burst.clear();
        }
        switch (script_.end) {
        case CorvelServerScript::Disconnect:
            // A server that says disconnect leaves closing to the client.
            return Send(primary_, burst + Frame(kServerDisconnect, next_++, 0, "")) ? Finish(0) : 50;
        case CorvelServerScript::CutOff: {
            // The frame has an 8-byte header and a 2-byte body, so half of it is 5 bytes and the
            // client does not even get a whole header. A burst in front of it is sent complete.
            const std::string state = Frame(kStateChange, next_++, 0, U16(7));
            if (!Send(primary_, burst + state.substr(0, state.size() / 2)))
                return 54;
            // The rest never comes; the client gives up the connection.
            report_('L', "cut a message off");
            return WaitForClose(primary_, script_.stepMs) ? Finish(0) : 55;
        }
        default:   // Close; a server that waits never gets here
            // An empty burst is skipped so that no empty frame is reported; a real one must be
            // written before the descriptors are closed below.
            if (!burst.empty() && !Send(primary_, burst))
                return 56;
            report_('L', "closed both connections");
            close(primary_);
            close(secondary_);
            return Finish(0);
        }
    }

    // Passes the result through after the wait. The class has no destructor that closes sockets,
    // so connections not closed earlier stay open meanwhile and the other side can still check
    // them. Steps that fail return their code directly and do not wait here.
    int Finish(int result)
    {
        if (stop_ < 0)
            return result;
        // Until the other side closes the stop descriptor, or is quiet for 20 s.
        char byte = 0;
        // Each byte read starts a new 20 s; when the other side has closed, read returns 0 and the
        // loop ends.
        while (WaitReadable(stop_, std::chrono::steady_clock::now() + std::chrono::seconds(20))
               && read(stop_, &byte, 1) == 1) {
        }
        return result;
    }

    // The script and the report function are held by reference, so the caller's objects must
    // outlive the Server.
    const CorvelServerScript& script_;
    const int stop_;
    const CorvelReport& report_;
    // Both are -1 until Run has accepted the connection; Send and Serve rely on both being set.
    int primary_ = -1;
    int secondary_ = -1;
    // One sequence numbers the echo reply and the frames of both connections, so it shows the
    // order in which frames were built across them.
    uint16_t next_ = 1;
    // Grows only while it is below the size of the list, so it stops exactly at the size, which
    // Serve takes as the list being used up.
    std::size_t nextResult_ = 0;
};

}

int RunCorvelServer(const CorvelServerScript& script, int stopDescriptor, const CorvelReport& report)
{
    Server server(script, stopDescriptor, report);
    return server.Run();
}

int RunCorvelServer(PeerContext& context, const CorvelServerScript& script)
{
    // The lambda becomes a temporary std::function that lives until this call returns, which is
    // long enough for the reference the Server keeps.
    return RunCorvelServer(script, context.commandIn,
                           [&context](char tag, const std::string& bytes) { context.ReportTagged(tag, bytes); });
}

}

namespace framepeer {

namespace {

// Reads a frame's fields in order; a read past the end leaves ok false and yields zeros.
class Fields {
public:
    // The default offset skips the 8-byte header of a frame; 0 reads a bare buffer. The string is
    // kept by reference, so it has to outlive the reader.
    explicit Fields(const std::string& bytes, std::size_t at = 8) : bytes_(bytes), at_(at) {}

    uint16_t U16()
    {
        if (!Have(2))
            return 0;
        const uint16_t value = ReadU16(bytes_, at_);
        at_ += 2;
        return value;
    }
    uint32_t U32()
    {
        // The low word comes first: the words 1 and 2 give 1 + 2 * 65536 = 131073. It is read in a
        // statement of its own because the operands of | have no fixed order of evaluation.
        const uint32_t low = U16();
        return low | static_cast<uint32_t>(U16()) << 16;
    }
    // Reads a 16-bit length and then that many bytes. If the length reaches past the end, the
    // result is empty and ok turns false.
    std::string Text()
    {
        const uint16_t length = U16();
        if (!Have(length))
            return std::string();
        const std::string text = bytes_.substr(at_, length);
        at_ += length;
        return text;
    }
    bool ok = true;

private:
    // Once a read has failed, later ones fail too, even if they would fit, so no field is taken
    // from a wrong position. In a 10-byte frame a first read of two bytes passes, as 8 + 2 <= 10,
    // and the next one fails.
    bool Have(std::size_t count)
    {
        ok = ok && at_ + count <= bytes_.size();
        return ok;
    }

    const std::string& bytes_;
    std::size_t at_;
};

std::string Quoted(const std::string& text)
{
    return "\"" + peerprogram::Printable(text) + "\"";
}

// Turns one frame into one line, decoding by class. Only the first frame in the string is looked
// at, so a burst shows as its first state change.
std::string DescribeFrame(const std::string& frame)
{
    Header header;
    if (!ParseHeader(frame, 0, header))
        return "short frame " + peerprogram::Hex(frame);
    const std::string number = " #" + std::to_string(header.messageNumber);
    Fields fields(frame);
    std::string line;
    switch (header.classNumber) {
    case kEchoRequest:
        line = "echo request" + number;
        break;
    case kEchoReply:
        line = "echo reply" + number + " reply-to " + std::to_string(header.replyTo) + " text " + Quoted(fields.Text());
        break;
    case kManifest: {
        // Fields are read into locals in wire order, since the operands of a chain of + may be
        // evaluated in any order and each read moves the position.
        const uint32_t protocol = fields.U32();
        const uint32_t value = fields.U32();
        const std::string version = fields.Text();
        line = "manifest" + number + " protocol " + std::to_string(protocol) + " value " + std::to_string(value)
               + " version " + Quoted(version) + " document " + Quoted(fields.Text());
        break;
    }
    case kAccept: {
        const std::string errors = fields.Text();
        // Skips the second text; without this the token would be read from the wrong place.
        fields.Text();
        const uint16_t token = fields.U16();
        line = errors.empty() ? "accept" + number + " token " + std::to_string(token)
                              : "refusal" + number + " errors " + Quoted(errors);
        break;
    }
    case kToken:
        line = "token " + std::to_string(fields.U16());
        break;
    case kSubscribe:
        line = "subscribeToNotifications" + number;
        break;
    case kDescribe:
        line = "describe" + number + " request " + std::to_string(fields.U16());
        break;
    case kDisable:
        line = "disable" + number + " request " + std::to_string(fields.U16());
        break;
    case kRemoteUpdate: {
        // The document precedes the request id on the wire, although the line prints them the
        // other way round.
        const std::string document = fields.Text();
        line = "remoteUpdate" + number + " request " + std::to_string(fields.U16()) + " document " + Quoted(document);
        break;
    }
    case kClientDisconnect:
    case kServerDisconnect:
        line = "disconnect" + number;
        break;
    case kAcknowledgment:
        line = "acknowledgment" + number + " reply-to " + std::to_string(header.replyTo);
        break;
    case kResultSuccess:
        line = "resultSuccess request " + std::to_string(fields.U16());
        break;
    case kResultFailure: {
        const uint16_t request = fields.U16();
        line = "resultFailure request " + std::to_string(request) + " errors " + Quoted(fields.Text());
        break;
    }
    case kResultStringSuccess:
    case kResultStringFailure: {
        const uint16_t request = fields.U16();
        const std::string compressed = fields.Text();
        // Only the plain length that Compress puts in front is read, so the size is shown without
        // inflating the document.
        Fields plain(compressed, 0);
        line = std::string(header.classNumber == kResultStringSuccess ? "resultStringSuccess" : "resultStringFailure")
               + " request " + std::to_string(request) + " document of " + std::to_string(plain.U32()) + " bytes";
        if (header.classNumber == kResultStringFailure)
            line += " errors " + Quoted(fields.Text());
        break;
    }
    case kStateChange:
        line = "stateChange " + std::to_string(fields.U16());
        break;
    case kGrantHandle:
        line = "grantMeasurementHandle " + std::to_string(fields.U16());
        break;
    case kFeedbackMessage:
        line = "feedbackMessage";
        break;
    case kCycle:
        line = "cycle";
        break;
    default:
        // Classes without a case of their own, such as the route notice, are shown by number with
        // the raw body.
        return "message " + std::to_string(header.classNumber) + number + " reply-to " + std::to_string(header.replyTo)
               + " body " + peerprogram::Hex(frame.substr(8));
    }
    // Fields past the end were printed as 0 or empty text, so the hex of the body is added to show
    // what really came. Surplus bytes are not mentioned.
    return fields.ok ? line : line + " (short body " + peerprogram::Hex(frame.substr(8)) + ")";
}

// "ok", "fail[:CODE=TEXT;...]", "silent" or "unacknowledged".
bool ParseResult(const std::string& text, CorvelResult& result, std::string& error)
{
    // Starts from the defaults, so only what the text names differs from an acknowledged success.
    result = CorvelResult();
    result.document = std::string();
    if (text == "ok")
        return true;
    if (text == "silent") {
        result.kind = CorvelResult::Silence;
        return true;
    }
    if (text == "unacknowledged") {
        result.acknowledge = false;
        return true;
    }
    // Lets through "fail" alone or followed by a colon; "failed" is turned down because its fifth
    // character is not ':'.
    if (text.compare(0, 4, "fail") != 0 || (text.size() > 4 && text[4] != ':')) {
        error = "a result is ok, fail[:CODE=TEXT;...], silent or unacknowledged: " + text;
        return false;
    }
    result.kind = CorvelResult::Failure;
    // Both "fail" and "fail:" get the default error, as neither has anything after the colon.
    const std::string tree = text.size() > 5 ? text.substr(5) : "4711=refused by the fake Corvel server";
    std::istringstream entries(tree);
    std::string entry;
    // Codes and texts are joined into one flat list: "fail:1=a;2=b" becomes 1, a, 2, b with the
    // byte 0xA7 between them. A single ';' at the end adds no entry, but an empty entry between
    // two is an error.
    while (std::getline(entries, entry, ';')) {
        const std::size_t equals = entry.find('=');
        int64_t code = 0;
        // The first '=' splits the entry, so the text may contain more of them.
        if (equals == std::string::npos || !peerprogram::ParseInteger(entry.substr(0, equals), 0, 2147483647, code)) {
            error = "an error is CODE=TEXT: " + entry;
            return false;
        }
        if (!result.errorString.empty())
            result.errorString += '\xA7';
        result.errorString += std::to_string(code) + '\xA7' + entry.substr(equals + 1);
    }
    return true;
}

// Splits at the first comma: "A1,B" gives the serial A1 and the address B. An empty serial is an
// error, while the address is taken as it stands.
bool ParseDevice(const std::string& text, CorvelDeviceData& device, std::string& error)
{
    const std::size_t comma = text.find(',');
    if (comma == std::string::npos || comma == 0) {
        error = "a device is SERIAL,IP: " + text;
        return false;
    }
    device.serial = text.substr(0, comma);
    device.ipAddress = text.substr(comma + 1);
    return true;
}

}

// 'K' and 'L' carry no frame and must not be decoded as one; the received frames share the default
// case.
std::string DescribeCorvelReport(char tag, const std::string& bytes)
{
    switch (tag) {
    case 'K':
        return "listening";
    case 'L':
        return bytes;
    case 'S':
        return "sent on primary: " + DescribeFrame(bytes);
    case 's':
        return "sent on secondary: " + DescribeFrame(bytes);
    case 'E':
    case 'A':
        return "sent: " + DescribeFrame(bytes);
    default:
        return DescribeFrame(bytes);
    }
}

bool ParseCorvelServerOptions(const std::vector<std::string>& arguments, CorvelServerScript& script,
                              std::string& error)
{
    // The caller's script is replaced at once, so its earlier contents are gone even when an
    // option is then turned down.
    script = CorvelServerScript();
    std::string variant = "one";
    std::string documentFile;
    CorvelDescriptionData data;
    int controllers = 0;
    int cameras = 0;
    CorvelResult disable;
    CorvelResult describe;
    CorvelResult remoteUpdate;
    peerprogram::OptionLine line(arguments);
    while (line.Next()) {
        std::string value;
        int64_t number = 0;
        if (line.Is("--no-echo")) {
            script.answerEcho = false;
        } else if (line.Is("--refuse") || line.Is("--refuse-once")) {
            script.accept = line.Is("--refuse") ? CorvelServerScript::Refuse : CorvelServerScript::RefuseOnce;
        } else if (line.Is("--chatty")) {
            script.chatty = true;
        } else if (line.Takes("--subscribe", value)) {
            if (value != "unacknowledged") {
                error = "--subscribe takes unacknowledged";
                return false;
            }
            script.acknowledgeSubscription = false;
        } else if (line.Takes("--echo-from", value) || line.Takes("--from", value)) {
            script.echoFrom = value;
        } else if (line.Takes("--echo-text", value)) {
            script.echoText = value;
        } else if (line.Takes("--description", value)) {
            variant = value;
        } else if (line.Takes("--document", value)) {
            documentFile = value;
        } else if (line.Takes("--controller", value) || line.Takes("--camera", value)) {
            const bool controller = line.Is("--controller");
            int& count = controller ? controllers : cameras;
            // Checked before the count is used as an index, so each kind of device fills only the
            // entries 0 and 1, in the order given.
            if (count == 2) {
                error = line.Option() + " is given at most twice";
                return false;
            }
            CorvelDeviceData* devices = controller ? data.controllers : data.cameras;
            if (!ParseDevice(value, devices[count++], error))
                return false;
        } else if (line.Takes("--disable", value)) {
            if (!ParseResult(value, disable, error))
                return false;
        } else if (line.Takes("--describe", value)) {
            if (!ParseResult(value, describe, error))
                return false;
        } else if (line.Takes("--remote-update", value) || line.Takes("--update", value)) {
            if (!ParseResult(value, remoteUpdate, error))
                return false;
        } else if (line.TakesInteger("--wait", 1, 3600000, number)) {
            script.stepMs = static_cast<int>(number);
        } else {
            line.Unknown();
        }
    }
    // Errors the option reader has noted itself, unknown options among them, are picked up here
    // after the loop.
    if (line.Failed()) {
        error = line.Error();
        return false;
    }

    std::string document;
    // A given file wins over --description: the variant name is then not even checked, and the
    // devices go unused.
    if (!documentFile.empty()) {
        std::ifstream in(documentFile, std::ios::binary);
        std::ostringstream contents;
        contents << in.rdbuf();
        // Tests the input stream, so a file that cannot be opened is an error. An empty file is
        // not, because inserting no characters marks only contents as failed.
        if (!in) {
            error = "cannot read " + documentFile;
            return false;
        }
        document = contents.str();
    } else if (!CorvelDescription(variant, data, document)) {
        error = "unknown description " + variant;
        return false;
    }
    // A describe's document goes with its success, and with its failure too.
    describe.document = document;
    // No option fills the results list or changes the end, so a script made here stays at Wait and
    // answers each action by its kind for as long as the client stays.
    script.resultsByKind = {{kDisable, disable}, {kDescribe, describe}, {kRemoteUpdate, remoteUpdate}};
    return true;
}

}
