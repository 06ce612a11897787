#include "peers/corvel_server_peer.h"

#include <unistd.h>
#include <zlib.h>

namespace framepeer {

namespace {

const int kStepMs = 10000;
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
    kResultSuccess = 1367,
    kResultFailure = 1368,
    kResultStringSuccess = 1369,
    kResultStringFailure = 1370,
    kStateChange = 1371,
    kCycle = 1373,
    kFeedbackMessage = 1374,
    kGrantHandle = 1375,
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
    uLongf size = compressBound(plain.size());
    std::string out(size, '\0');
    compress2(reinterpret_cast<Bytef*>(&out[0]), &size, reinterpret_cast<const Bytef*>(plain.data()), plain.size(), 9);
    out.resize(size);
    return U32(static_cast<uint32_t>(plain.size())) + out;
}

uint16_t ReadU16(const std::string& bytes, std::size_t offset)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(bytes[offset]) | static_cast<uint8_t>(bytes[offset + 1]) << 8);
}

class Server {
public:
    Server(PeerContext& context, const CorvelServerScript& script) : context_(context), script_(script) {}

    int Run()
    {
        const int scan = OpenUdpAt("0.0.0.0", 10002);
        const int from = OpenUdpAt(script_.echoFrom, 0);
        const int primaryListener = ListenAt("0.0.0.0", 50020);
        const int secondaryListener = ListenAt("0.0.0.0", 50021);
        if (scan < 0 || from < 0 || !JoinGroup(scan, "225.0.0.39") || primaryListener < 0 || secondaryListener < 0)
            return 10;
        context_.ReportTagged('K', std::string());

        std::string frame;
        std::string requester;
        uint16_t requesterPort = 0;
        Header header;
        if (!ReceiveDatagram(scan, frame, requester, requesterPort, kStepMs) || !ParseHeader(frame, 0, header)
            || header.classNumber != kEchoRequest)
            return 20;
        context_.ReportTagged('Q', frame);
        const std::string reply = Frame(kEchoReply, next_++, header.messageNumber, WireText(script_.echoText));
        if (!script_.answerEcho)
            return Finish(0);
        if (!SendDatagramTo(from, "225.0.0.40", requesterPort, reply))
            return 21;

        if (script_.accept == CorvelServerScript::RefuseOnce) {
            const int refused = AcceptOne(primaryListener, kStepMs);
            if (refused < 0 || !TakeManifest(refused) || !Refuse(refused))
                return 30;
            close(refused);
            if (!SendDatagramTo(from, "225.0.0.40", requesterPort, reply))
                return 31;
        }
        primary_ = AcceptOne(primaryListener, kPrimaryWaitMs);
        if (primary_ < 0)
            return Finish(0);   // a client that refused the server never comes
        if (!TakeManifest(primary_))
            return 32;
        if (script_.accept == CorvelServerScript::Refuse)
            return Refuse(primary_) ? Finish(0) : 33;
        if (!WriteAll(primary_, Frame(kAccept, next_++, 0, WireText("") + WireText("") + U16(kCorvelToken) + WireText(""))))
            return 34;
        secondary_ = AcceptOne(secondaryListener, kStepMs);
        if (secondary_ < 0 || !ReadFrame(secondary_, frame, header, kStepMs) || header.classNumber != kToken)
            return 40;
        context_.ReportTagged('T', frame);
        return Serve();
    }

private:
    bool TakeManifest(int connection)
    {
        std::string frame;
        Header header;
        if (!ReadFrame(connection, frame, header, kStepMs) || header.classNumber != kManifest)
            return false;
        context_.ReportTagged('M', frame);
        return true;
    }

    bool Refuse(int connection)
    {
        const std::string tree = std::string("134999") + '\xA7' + "refused by the test";
        return WriteAll(connection, Frame(kAccept, next_++, 0, WireText(tree) + WireText("") + U16(0) + WireText("")));
    }

    bool Chat()
    {
        return WriteAll(primary_, Frame(kStateChange, next_++, 0, U16(3)))
            && WriteAll(secondary_, Frame(kAcknowledgment, next_++, 0, ""))
            && WriteAll(primary_, Frame(kGrantHandle, next_++, 0, U16(9)))
            && WriteAll(secondary_, Frame(kFeedbackMessage, next_++, 0, U16(1) + U32(2) + WireText("beep")))
            && WriteAll(primary_, Frame(kCycle, next_++, 0, kOneValueCycle));
    }

    bool SendResult(uint16_t classNumber, uint16_t requestId)
    {
        if (nextResult_ >= script_.results.size())
            return false;
        const CorvelResult& result = script_.results[nextResult_++];
        const bool describe = classNumber == kDescribe;
        requestId = static_cast<uint16_t>(requestId + result.idOffset);
        std::string message;
        if (result.kind == CorvelResult::Silence)
            return true;
        if (result.kind == CorvelResult::Success)
            message = describe ? Frame(kResultStringSuccess, next_++, 0, U16(requestId) + WireText(Compress(result.document)))
                               : Frame(kResultSuccess, next_++, 0, U16(requestId));
        else
            message = describe ? Frame(kResultStringFailure, next_++, 0,
                                       U16(requestId) + WireText(Compress(result.document)) + WireText(result.errorString))
                               : Frame(kResultFailure, next_++, 0, U16(requestId) + WireText(result.errorString));
        return WriteAll(result.onSecondary ? secondary_ : primary_, message);
    }

    int Serve()
    {
        for (;;) {
            if (nextResult_ >= script_.results.size() && script_.end != CorvelServerScript::Wait) {
                // Whatever the client still says first is taken.
                std::string frame;
                Header header;
                while (ReadFrame(primary_, frame, header, 300))
                    context_.ReportTagged('P', frame);
                // A server that says disconnect leaves closing to the client.
                if (script_.end == CorvelServerScript::Disconnect)
                    return WriteAll(primary_, Frame(kServerDisconnect, next_++, 0, "")) ? Finish(0) : 50;
                close(primary_);
                close(secondary_);
                return Finish(0);
            }
            std::string frame;
            Header header;
            if (!ReadFrame(primary_, frame, header, kStepMs))
                return Finish(0);   // the client left
            context_.ReportTagged('P', frame);
            const uint16_t kind = header.classNumber;
            if (kind == kClientDisconnect)
                return Finish(0);
            if (kind != kSubscribe && kind != kDescribe && kind != kDisable && kind != kRemoteUpdate)
                continue;
            if (script_.chatty && !Chat())
                return 51;
            if (!WriteAll(primary_, Frame(kAcknowledgment, next_++, header.messageNumber, "")))
                return 52;
            if (kind == kSubscribe)
                continue;
            // The request id: a describe's and a disable's whole body, a remote update's last word.
            const uint16_t requestId = ReadU16(frame, frame.size() - 2);
            if (!SendResult(kind, requestId))
                return 53;
        }
    }

    int Finish(int result)
    {
        while (context_.WaitForCommand(20000) >= 0) {
        }
        return result;
    }

    PeerContext& context_;
    const CorvelServerScript& script_;
    int primary_ = -1;
    int secondary_ = -1;
    uint16_t next_ = 1;
    std::size_t nextResult_ = 0;
};

}

int RunCorvelServer(PeerContext& context, const CorvelServerScript& script)
{
    Server server(context, script);
    return server.Run();
}

}
