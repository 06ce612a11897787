/*
 * Answers driverAlive queries on a multicast UDP socket and reports each step through a callback.
 * Listen opens the sockets and must succeed before Serve, which drains the waiting datagrams one
 * by one into Take; Take sorts each by its header and answers it, holds the answer back or only
 * reports it. Answers leave through SendAnswer, either at once or, with an answer clock set, from
 * the held list, whose due entries Serve sends once no datagram waits. ServeConfigService wraps
 * this in a blocking loop, and RunConfigService turns the events into tagged reports.
 */
#include "peers/config_service_peer.h"

#include <cerrno>
#include <poll.h>
#include <unistd.h>

#include <string>
#include <utility>

namespace framepeer {

ConfigService::ConfigService(const ConfigServiceOptions& options, std::function<void(const ConfigServiceEvent&)> report)
    : options_(options), report_(std::move(report))
{
}

ConfigService::~ConfigService()
{
    // Both start at -1, so after a Listen that failed halfway only what was opened is closed.
    for (const int descriptor : {service_, replier_})
        if (descriptor >= 0)
            close(descriptor);
}

bool ConfigService::Listen()
{
    service_ = OpenUdpAt("0.0.0.0", options_.port);
    if (service_ < 0 || !JoinGroup(service_, options_.group))
        return false;
    if (!options_.replyFrom.empty()) {
        replier_ = OpenUdpAt(options_.replyFrom, 0);
        if (replier_ < 0)
            return false;
    }
    ConfigServiceEvent listening;
    listening.kind = ConfigServiceEvent::Listening;
    listening.address = options_.group;
    listening.port = options_.port;
    report_(listening);
    return true;
}

void ConfigService::SetAnswerClock(std::function<int64_t()> now, int delayMs)
{
    answerClock_ = std::move(now);
    answerDelayMs_ = delayMs;
}

int64_t ConfigService::NextAnswerDue() const
{
    int64_t next = -1;
    for (const Held& held : held_)
        if (next < 0 || held.due < next)
            next = held.due;
    return next;
}

int ConfigService::SendDueAnswers()
{
    // In the order they were taken: the held answers all wait alike.
    while (!held_.empty() && held_.front().due <= answerClock_()) {
        // Copied and removed before sending, so the entry outlives the erase and a failed send is
        // not tried again.
        const Held held = held_.front();
        held_.erase(held_.begin());
        if (const int failed = SendAnswer(held.event, held.frame))
            return failed;
    }
    return 0;
}

int ConfigService::SendAnswer(const ConfigServiceEvent& event, const std::string& frame)
{
    // Reported before it goes, so that whatever the answer causes comes after the report.
    report_(event);
    if (options_.lateMs > 0)
        poll(nullptr, 0, options_.lateMs);
    const int from = replier_ >= 0 ? replier_ : service_;
    // The length is given because the bytes hold zeros; from the literal alone the string would
    // end after its first byte.
    const std::string junk("\x04\x00\xBE\x01\x02\x00\x00\x00", 8);
    for (int k = 0; k < options_.junkBefore; ++k) {
        if (!SendDatagramTo(from, event.address, event.port, junk))
            return 13;
    }
    if (!SendDatagramTo(from, event.address, event.port, frame))
        return 13;
    return 0;
}

int ConfigService::Serve()
{
    for (;;) {
        pollfd entry {service_, POLLIN, 0};
        const int ready = poll(&entry, 1, 0);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return answerClock_ ? SendDueAnswers() : 0;
        ConfigServiceEvent event;
        std::string datagram;
        if (!ReceiveDatagram(service_, datagram, event.address, event.port, 1000))
            return 12;
        if (const int failed = Take(datagram, event))
            return failed;
    }
}

int ConfigService::Take(const std::string& datagram, ConfigServiceEvent& event)
{
    Header header;
    // A datagram cut short, or with bytes after its message, fails the length test and ends up as
    // Other.
    const bool whole = ParseHeader(datagram, 0, header) && header.totalLength == datagram.size();
    event.messageNumber = header.messageNumber;
    event.replyTo = header.replyTo;
    if (whole && header.classNumber == kClassProbeDriverAlive && header.totalLength == 8) {
        event.kind = ConfigServiceEvent::Query;
        report_(event);
        // Queries passed over while silent count as well: with ignoreFirst 2 and three queries
        // during silence, the first one after SetSilent(false) is answered.
        if (options_.silent || ignored_ < options_.ignoreFirst) {
            ++ignored_;
            event.kind = ConfigServiceEvent::Unanswered;
            report_(event);
            return 0;
        }
        // Stepped before use and wrapped past 0: the first answer carries 2, and 65535 is followed
        // by 1.
        messageNumber_ = static_cast<uint16_t>(messageNumber_ == 0xFFFF ? 1 : messageNumber_ + 1);
        event.kind = ConfigServiceEvent::Answer;
        event.replyTo = header.messageNumber;
        event.messageNumber = messageNumber_;
        const std::string answer = Frame(kClassProbeAcknowledgement, messageNumber_, header.messageNumber, "");
        if (answerClock_) {
            // With a delay of 50, a query taken at 1000 is held until 1050: a Serve at 1049 leaves
            // it, one at 1050 sends it.
            event.due = answerClock_() + answerDelayMs_;
            held_.push_back({event.due, event, answer});
            return 0;
        }
        return SendAnswer(event, answer);
    } else if (whole && header.classNumber == kClassProbeRegisterWithDriver && WholeWireText(datagram, 8, event.bytes)) {
        event.kind = ConfigServiceEvent::Registration;
        report_(event);
    } else {
        // Also reached by a registration whose text is not whole; the assignment replaces whatever
        // that attempt left in bytes.
        event.kind = ConfigServiceEvent::Other;
        event.bytes = datagram;
        report_(event);
    }
    return 0;
}

int ServeConfigService(const ConfigServiceOptions& options, int stopDescriptor, int idleTimeoutMs,
                       const std::function<void(const ConfigServiceEvent&)>& report)
{
    ConfigService service(options, report);
    if (!service.Listen())
        return 10;
    for (;;) {
        pollfd watched[2] = {{service.GetDescriptor(), POLLIN, 0}, {stopDescriptor, POLLIN, 0}};
        const int ready = poll(watched, stopDescriptor >= 0 ? 2 : 1, idleTimeoutMs);
        if (ready < 0 && errno == EINTR)
            continue;
        if (ready <= 0)
            return 11;
        // Looked at before the service, so a stop wins over datagrams still waiting; any revents
        // count, a hangup included.
        if (stopDescriptor >= 0 && watched[1].revents != 0)
            return 0;
        if (const int failed = service.Serve())
            return failed;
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
