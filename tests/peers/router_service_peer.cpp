/*
 * Plays a scripted UDP service for a test: for each scripted answer it takes one request, reports
 * it, and replies to the address and port the request came from, or stays silent. The number a
 * reply refers to comes from the request's header, and a second socket lends another port to the
 * stranger's datagram. Once the script is done it stays alive until waiting for a command gives a
 * negative result.
 */
#include "peers/router_service_peer.h"

#include <unistd.h>

namespace framepeer {

namespace {

const int kStepMs = 10000;

std::string AnswerFrame(const RouterAnswer& answer, uint16_t messageNumber, uint16_t replyTo)
{
    switch (answer.kind) {
    case RouterAnswer::NetworkStatus:
        return Frame(kClassRouterNetworkStatus, messageNumber, replyTo, std::string(1, static_cast<char>(answer.status)));
    case RouterAnswer::Gateway:
        return Frame(kClassRouterGateway, messageNumber, replyTo, WireText(answer.text));
    case RouterAnswer::Error:
        return Frame(kClassRouterError, messageNumber, replyTo, WireText(answer.text));
    default:
        return Frame(kClassRouterAcknowledgement, messageNumber, replyTo, std::string());
    }
}

}

int RunRouterService(PeerContext& context, const std::vector<RouterAnswer>& answers)
{
    const int service = OpenUdp(kRouterServicePort);
    const int stranger = OpenUdp(0);
    if (service < 0 || stranger < 0)
        return 10;
    context.ReportTagged('K', std::string());

    // One counter numbers the datagrams of both sockets: with a stranger first on the first
    // request, the stranger's carries 1 and the answer 2. Silence itself uses up no number.
    uint16_t messageNumber = 1;
    for (const RouterAnswer& answer : answers) {
        std::string request;
        std::string sender;
        uint16_t senderPort = 0;
        Header header;
        if (!ReceiveDatagram(service, request, sender, senderPort, kStepMs) || !ParseHeader(request, 0, header))
            return 20;
        context.ReportTagged('R', request);
        RouterAnswer up;
        up.kind = RouterAnswer::NetworkStatus;
        if (answer.strangerFirst
            && !SendDatagramTo(stranger, sender, senderPort, AnswerFrame(up, messageNumber++, header.messageNumber)))
            return 21;
        if (answer.kind == RouterAnswer::Silence)
            continue;
        const std::string frame = AnswerFrame(answer, messageNumber++, header.messageNumber);
        if (!SendDatagramTo(service, sender, senderPort, frame))
            return 22;
    }
    while (context.WaitForCommand(20000) >= 0) {
    }
    close(stranger);
    close(service);
    return 0;
}

}
