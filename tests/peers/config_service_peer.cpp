#include "peers/config_service_peer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <string>

namespace framepeer {

namespace {

class Descriptor {
public:
    explicit Descriptor(int descriptor) : descriptor_(descriptor) {}
    ~Descriptor()
    {
        if (descriptor_ >= 0)
            close(descriptor_);
    }
    Descriptor(const Descriptor&) = delete;
    Descriptor& operator=(const Descriptor&) = delete;
    int Get() const { return descriptor_; }

private:
    int descriptor_;
};

}

int ServeConfigService(const ConfigServiceOptions& options, int stopDescriptor, int idleTimeoutMs,
                       const std::function<void(const ConfigServiceEvent&)>& report)
{
    const Descriptor service(OpenUdpAt("0.0.0.0", options.port));
    if (service.Get() < 0 || !JoinGroup(service.Get(), options.group))
        return 10;
    const Descriptor replier(options.replyFrom.empty() ? -1 : OpenUdpAt(options.replyFrom, 0));
    if (!options.replyFrom.empty() && replier.Get() < 0)
        return 10;
    const int answering = replier.Get() >= 0 ? replier.Get() : service.Get();

    ConfigServiceEvent listening;
    listening.kind = ConfigServiceEvent::Listening;
    listening.address = options.group;
    listening.port = options.port;
    report(listening);

    int ignored = 0;
    uint16_t messageNumber = 1;
    for (;;) {
        pollfd watched[2] = {{service.Get(), POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
        const int ready = poll(watched, stopDescriptor >= 0 ? 2 : 1, idleTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 11;
        if (stopDescriptor >= 0 && watched[1].revents != 0)
            return 0;

        ConfigServiceEvent event;
        std::string datagram;
        Header header;
        if (!ReceiveDatagram(service.Get(), datagram, event.address, event.port, 1000))
            return 12;
        const bool whole = ParseHeader(datagram, 0, header) && header.totalLength == datagram.size();
        event.messageNumber = header.messageNumber;
        event.replyTo = header.replyTo;
        if (whole && header.classNumber == kClassProbeDriverAlive && header.totalLength == 8) {
            event.kind = ConfigServiceEvent::Query;
            report(event);
            if (options.silent || ignored < options.ignoreFirst) {
                ++ignored;
                event.kind = ConfigServiceEvent::Unanswered;
                report(event);
                continue;
            }
            messageNumber = static_cast<uint16_t>(messageNumber == 0xFFFF ? 1 : messageNumber + 1);
            // Reported before it goes, so that whatever the answer causes comes after the report.
            event.kind = ConfigServiceEvent::Answer;
            event.replyTo = header.messageNumber;
            event.messageNumber = messageNumber;
            report(event);
            const std::string answer = Frame(kClassProbeAcknowledgement, messageNumber, header.messageNumber, "");
            if (!SendDatagramTo(answering, event.address, event.port, answer))
                return 13;
        } else if (whole && header.classNumber == kClassProbeRegisterWithDriver && WholeWireText(datagram, 8, event.bytes)) {
            event.kind = ConfigServiceEvent::Registration;
            report(event);
        } else {
            event.kind = ConfigServiceEvent::Other;
            event.bytes = datagram;
            report(event);
        }
    }
}

int RunConfigService(PeerContext& context)
{
    return ServeConfigService(ConfigServiceOptions(), context.commandIn, 20000, [&](const ConfigServiceEvent& event) {
        switch (event.kind) {
        case ConfigServiceEvent::Listening: context.ReportTagged('K', std::string()); break;
        case ConfigServiceEvent::Answer: context.ReportTagged('A', U16(event.replyTo)); break;
        case ConfigServiceEvent::Registration: context.ReportTagged('R', event.bytes); break;
        case ConfigServiceEvent::Other: context.ReportTagged('X', event.bytes); break;
        default: break;
        }
    });
}

}
