#ifndef CONFIG_SERVICE_PEER_H
#define CONFIG_SERVICE_PEER_H

// The measuring driver's configuration service, as the probe process meets it, written from
// the wire layout alone (peers/frame_peer.h):
//
//   - a member of the group 225.0.0.37 on UDP port 10000;
//   - every driverAlive (class 445, no body) is answered with an acknowledgement (class 446,
//     no body) sent to the query's sender, its reply-to number the query's message number;
//   - a registerWithDriver (class 443, body: 16-bit length and the XML text) is taken without
//     an answer.

#include "peers/frame_peer.h"

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

namespace framepeer {

constexpr const char* kConfigServiceGroup = "225.0.0.37";
constexpr uint16_t kConfigServicePort = 10000;

constexpr uint16_t kClassProbeDriverAlive = 445;
constexpr uint16_t kClassProbeAcknowledgement = 446;
constexpr uint16_t kClassProbeRegisterWithDriver = 443;

// How the service behaves besides answering.
struct ConfigServiceOptions {
    std::string group = kConfigServiceGroup;
    uint16_t port = kConfigServicePort;
    // The answers go out from a socket bound to this local address, so that the asker takes
    // that address for the driver's host; empty: from the service's own socket.
    std::string replyFrom;
    // The first queries left unanswered, or every one.
    int ignoreFirst = 0;
    bool silent = false;
    // Every answer goes out this long after its query came; the service takes nothing
    // meanwhile (a service slow to answer, in ms).
    int lateMs = 0;
    // Every answer goes out behind this many datagrams that hold no message (eight bytes whose
    // header says they are shorter than a header), sent to the asker from the same socket, as a
    // sender of junk on the asker's network would.
    int junkBefore = 0;
};

// What the service saw or did.
struct ConfigServiceEvent {
    enum Kind { Listening, Query, Answer, Unanswered, Registration, Other };
    Kind kind = Other;
    std::string address;         // the sender (the asker for an answer; the group when listening)
    uint16_t port = 0;
    uint16_t messageNumber = 0;  // the datagram's (the answer's own for an answer)
    uint16_t replyTo = 0;
    std::string bytes;           // the registration document, or the whole datagram for Other
    int64_t due = -1;            // for an answer held back (SetAnswerClock): its moment
};

// The service, served by its user: a test's own thread serves it between the steps of what it
// tests, or ServeConfigService below in a loop.
class ConfigService {
public:
    ConfigService(const ConfigServiceOptions& options, std::function<void(const ConfigServiceEvent&)> report);
    ~ConfigService();
    ConfigService(const ConfigService&) = delete;
    ConfigService& operator=(const ConfigService&) = delete;

    // Opens the service's socket and joins the group (reported as Listening); false when it
    // cannot.
    bool Listen();
    int GetDescriptor() const { return service_; }

    // Takes every datagram waiting, answering the queries as the options say, and waits for
    // nothing: 0, or 12 when a receive and 13 when an answer failed.
    int Serve();

    // Leaves every query from now on unanswered (true), as a service that is not there, or
    // answers again.
    void SetSilent(bool silent) { options_.silent = silent; }

    // Answers go out on the user's clock (milliseconds), delayMs after their query was taken:
    // each Serve sends those due by then (and reports them as they go). Without a clock an
    // answer goes as its query is taken.
    void SetAnswerClock(std::function<int64_t()> now, int delayMs);
    // When the next answer held back is due on that clock; -1 when none is.
    int64_t NextAnswerDue() const;

private:
    // An answer on its way, held back until its moment.
    struct Held {
        int64_t due;
        ConfigServiceEvent event;
        std::string frame;
    };

    int Take(const std::string& datagram, ConfigServiceEvent& event);
    // Sends the answer now; 0 or 13.
    int SendAnswer(const ConfigServiceEvent& event, const std::string& frame);
    // Sends the answers held back that are due; 0 or 13.
    int SendDueAnswers();

    ConfigServiceOptions options_;
    std::function<void(const ConfigServiceEvent&)> report_;
    int service_ = -1;
    int replier_ = -1;
    int ignored_ = 0;
    uint16_t messageNumber_ = 1;
    std::function<int64_t()> answerClock_;
    int answerDelayMs_ = 0;
    std::vector<Held> held_;
};

// Serves until the stop descriptor becomes readable (0), or fails: 10 when the service's
// socket cannot be opened, 11 after idleTimeoutMs without a datagram (-1: never), 12 when a
// receive or 13 when an answer fails.
int ServeConfigService(const ConfigServiceOptions& options, int stopDescriptor, int idleTimeoutMs,
                       const std::function<void(const ConfigServiceEvent&)>& report);

// The service with its defaults as the body of a PeerProcess (descriptor -1), which ends when
// the test closes the command channel. It reports: 'K' once it listens; 'A' with the query's
// message number (2 bytes) for each answer; 'R' with the document for each registration; 'X'
// with the whole datagram for anything else.
int RunConfigService(PeerContext& context);

}

#endif
