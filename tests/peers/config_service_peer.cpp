#include "peers/config_service_peer.h"

#include <poll.h>
#include <unistd.h>

#include <string>

namespace framepeer {

namespace {

// The text of a body that is one wire text filling it exactly; false otherwise.
bool BodyText(const std::string& frame, std::string& text)
{
    if (frame.size() < 10)
        return false;
    const std::size_t length = static_cast<uint8_t>(frame[8]) | static_cast<uint8_t>(frame[9]) << 8;
    if (frame.size() != 10 + length)
        return false;
    text = frame.substr(10);
    return true;
}

}

int RunConfigService(PeerContext& context)
{
    const int service = OpenUdpAt("0.0.0.0", kConfigServicePort);
    if (service < 0 || !JoinGroup(service, kConfigServiceGroup))
        return 10;
    context.ReportTagged('K', std::string());

    uint16_t messageNumber = 1;
    for (;;) {
        pollfd watched[2] = {{service, POLLIN, 0}, {context.commandIn, POLLIN, 0}};
        if (poll(watched, 2, 20000) <= 0)
            return 11;
        if (watched[1].revents != 0) {
            // The test closed the channel (or sent a byte to end the service).
            close(service);
            return 0;
        }

        std::string datagram;
        std::string sender;
        uint16_t senderPort = 0;
        Header header;
        if (!ReceiveDatagram(service, datagram, sender, senderPort, 1000))
            return 12;
        if (!ParseHeader(datagram, 0, header) || header.totalLength != datagram.size()) {
            context.ReportTagged('X', datagram);
            continue;
        }
        std::string text;
        if (header.classNumber == kClassProbeDriverAlive && header.totalLength == 8) {
            messageNumber = static_cast<uint16_t>(messageNumber == 0xFFFF ? 1 : messageNumber + 1);
            const std::string answer = Frame(kClassProbeAcknowledgement, messageNumber, header.messageNumber, "");
            if (!SendDatagramTo(service, sender, senderPort, answer))
                return 13;
            context.ReportTagged('A', U16(header.messageNumber));
        } else if (header.classNumber == kClassProbeRegisterWithDriver && BodyText(datagram, text)) {
            context.ReportTagged('R', text);
        } else {
            context.ReportTagged('X', datagram);
        }
    }
}

}
