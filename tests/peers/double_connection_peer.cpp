/*
 * Plays the server side of a handshake that runs over UDP discovery, a primary and a secondary TCP
 * connection, reporting the frames it takes under one-letter tags. The script can end it early:
 * without listeners, with an unanswered manifest, or after a refusal. Those ends and the full run
 * go through Finish, which keeps the sockets open, while a failed step returns its own code at
 * once.
 */
#include "peers/double_connection_peer.h"

#include <unistd.h>

namespace framepeer {

namespace {

const int kStepMs = 10000;

// One datagram holding one message of the class; the frame.
bool TakeMessage(int descriptor, uint16_t classNumber, std::string& frame, Header& header, std::string& sender,
                 uint16_t& senderPort)
{
    // The length check turns down a datagram with bytes missing or left over. A message of another
    // class is a failure too, not something to skip.
    return ReceiveDatagram(descriptor, frame, sender, senderPort, kStepMs) && ParseHeader(frame, 0, header)
        && header.totalLength == frame.size() && header.classNumber == classNumber;
}

bool TakeFrame(int descriptor, uint16_t classNumber, std::string& frame, Header& header)
{
    return ReadFrame(descriptor, frame, header, kStepMs) && header.classNumber == classNumber;
}

// Waits for the test to close the command channel, so that the peer's sockets outlive the
// test's checks; then the script's result.
int Finish(PeerContext& context, int result)
{
    // Each command that arrives starts a new wait of 20 s; a negative return ends the loop.
    while (context.WaitForCommand(20000) >= 0) {
    }
    return result;
}

}

int RunDoubleConnectionServer(PeerContext& context, const DoubleConnectionScript& script)
{
    const int scan = OpenUdpAt("0.0.0.0", script.scanPort);
    if (scan < 0 || !JoinGroup(scan, script.scanGroup))
        return 10;
    // Sends the replies when answerFromLoopback is set, and is the socket on which the route
    // notice is awaited.
    const int direct = OpenUdpAt("127.0.0.1", 0);
    if (direct < 0)
        return 11;
    int primaryListener = -1;
    int secondaryListener = -1;
    if (script.listen) {
        primaryListener = ListenAt("0.0.0.0", script.primaryPort);
        if (script.listenSecondary)
            secondaryListener = ListenAt("0.0.0.0", script.secondaryPort);
        // A missing secondary listener is an error only if the script asked for one.
        if (primaryListener < 0 || (script.listenSecondary && secondaryListener < 0))
            return 12;
    }
    context.ReportTagged('K', std::string());

    std::string frame;
    Header header;
    std::string requester;
    uint16_t requesterPort = 0;
    if (!TakeMessage(scan, kClassEchoRequest, frame, header, requester, requesterPort))
        return 20;
    context.ReportTagged('Q', frame);

    uint16_t messageNumber = 2;
    // Each call takes the next message number, so the correct reply has number 2, or 3 when a
    // wrong one went before it.
    auto reply = [&](uint16_t replyTo) {
        const std::string answer = Frame(kClassEchoReply, messageNumber++, replyTo, WireText(script.echoReplyText));
        return script.answerFromLoopback ? SendDatagramTo(direct, requester, requesterPort, answer)
                                         : SendDatagramTo(scan, script.replyGroup, requesterPort, answer);
    };
    // This reply names the number before the request's; the cast wraps a request number of 0 to
    // 65535.
    if (script.wrongNumberFirst && !reply(static_cast<uint16_t>(header.messageNumber - 1)))
        return 21;
    if (!reply(header.messageNumber))
        return 22;

    if (script.expectRouteNotice) {
        std::string sender;
        uint16_t senderPort = 0;
        if (!TakeMessage(direct, kClassEchoRoute, frame, header, sender, senderPort))
            return 30;
        context.ReportTagged('N', frame);
        // The second echo request must come straight to this socket after the notice. It is
        // reported but not answered.
        if (!TakeMessage(direct, kClassEchoRequest, frame, header, sender, senderPort))
            return 31;
        context.ReportTagged('Q', frame);
    }
    if (!script.listen)
        return Finish(context, 0);

    const int primary = AcceptOne(primaryListener, kStepMs);
    if (primary < 0)
        return 40;
    if (!TakeFrame(primary, kClassManifest, frame, header))
        return 41;
    context.ReportTagged('M', frame);
    if (!script.answerManifest) {
        if (!WaitForClose(primary, kStepMs))
            return 42;
        context.ReportTagged('C', std::string());
        return Finish(context, 0);
    }

    // Only an accept has the four fields; another class gets the refusal text as its whole body.
    const std::string body = script.answerClass == kClassAccept
                                 ? WireText(script.refusal) + WireText(script.acceptText) + U16(script.token)
                                       + WireText(script.thirdText)
                                 : WireText(script.refusal);
    if (!WriteAll(primary, Frame(script.answerClass, 2, header.messageNumber, body)))
        return 43;
    // A non-empty refusal makes the accept a refusal, so no secondary connection is awaited after
    // it.
    if (script.answerClass != kClassAccept || !script.refusal.empty() || !script.listenSecondary)
        return Finish(context, 0);

    const int secondary = AcceptOne(secondaryListener, kStepMs);
    if (secondary < 0)
        return 50;
    if (!TakeFrame(secondary, kClassToken, frame, header))
        return 51;
    context.ReportTagged('T', frame);
    // The two connections are separate streams, so reading the primary first works whichever frame
    // the client writes first.
    if (!ReadFrame(primary, frame, header, kStepMs))
        return 52;
    context.ReportTagged('P', frame);
    if (!ReadFrame(secondary, frame, header, kStepMs))
        return 53;
    context.ReportTagged('S', frame);
    return Finish(context, 0);
}

}
