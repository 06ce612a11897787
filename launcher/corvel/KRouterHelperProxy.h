#ifndef KROUTERHELPERPROXY_H
#define KROUTERHELPERPROXY_H

#include "net/KPendingReplyList.h"
#include "net/KRouterHelperBase.h"
#include "util/KTime.h"

#include <cstdint>
#include <memory>
#include <string>

class KClock;
class KMessage;
class KNetObjectEthernetUDP;

// The client of the router service, the program on this computer that manages host routes and
// LAN settings. Each operation sends one request datagram to the service on 127.0.0.1:22022 and
// blocks until the service answers it (the answer carries the request's message number as its
// reply-to number, whatever its class) or the time limit passes; every message that arrives
// meanwhile reacts on the proxy. Nothing is retried: the caller decides.
//
// The connection opens on first use and stays open for the proxy's life. Its socket is bound to
// 127.0.0.1 and takes answers only from the service's address and port: a datagram from anyone
// else is dropped with an error and never reacted to, so that no other program or host can
// answer for the service or change what the proxy reports.
//
// Single-threaded; the proxy is no registered class (933 forms its error codes).
class KRouterHelperProxy : public KRouterHelperBase {
public:
    static constexpr int kClassNumber = 933;
    static constexpr uint16_t kServicePort = 22022;
    static constexpr int32_t kReplyTimeout = 2003;

    static constexpr int kErrorAddRoute = 93300;
    static constexpr int kErrorDeleteRoute = 93301;
    static constexpr int kErrorTestNetworkConnection = 93302;
    static constexpr int kErrorNetworkDown = 93303;
    static constexpr int kErrorWaitForReply = 93304;
    static constexpr int kErrorUpdateLANnetworkGateway = 93305;
    static constexpr int kErrorReactToEvent = 93306;
    static constexpr int kErrorOpenSockets = 93308;
    static constexpr int kErrorSetLANname = 93310;
    static constexpr int kErrorDeleteRoutes = 93312;

    KRouterHelperProxy();
    ~KRouterHelperProxy() override;

    // The name is kept before anything is sent (not when the connection cannot be opened);
    // 0 or 93310.
    int SetLANname(const std::string& name) override;

    // Asks for the LAN gateway address, which an answer with it stores; 0 or 93305. Without a
    // limit the wait takes 2003 ms.
    int UpdateLANnetworkGateway() override;
    int UpdateLANnetworkGateway(int32_t timeout);

    // Asks for the network status: 0 when the last status the service reported is up, 93303
    // (root) when it is down or none was reported, 93302 when the request failed.
    int TestNetworkConnection() override;

    // A host route to the destination, or to the destination through the interface; 0 or 93300.
    int AddRoute(const std::string& destination) override;
    int AddRoute(const std::string& destination, const std::string& interfaceName) override;

    // 0 or 93301; 0 or 93312.
    int DeleteRoute(const std::string& destination) override;
    int DeleteRoutes() override;

    // Opens the connection to the service; 0 or 93308.
    int OpenSockets();

    // Sends a request on the connection (opening it first when needed), which gives the
    // request its message number; 0 or an error code.
    int Send(KMessage& request);

    // Waits for the answer to the request with the message number, reacting to everything the
    // service sends meanwhile: 0, or 93304 above 17003 (the limit passed, also when the answer
    // came in the pass that found it passed) or above 17001 (receiving or a reaction failed).
    int WaitForReplyOnNetworkConnection(uint16_t number, int32_t timeout);

    // Lets the message react on the proxy; 0 or 93306.
    int ReactToEvent(KMessage* message);

    // What the service's answers change.
    void SetNetworkUp(bool up) { networkUp_ = up; }
    bool IsNetworkUp() const { return networkUp_; }
    void SetLANnetworkGateway(const std::string& address) { lanGateway_ = address; }

    // The clock of the waits from now on; it must outlive the proxy.
    void SetClock(const KClock& clock) { clock_ = &clock; }

    bool AreSocketsOpen() const { return socketsOpen_; }

private:
    // Opens the connection when needed and sends the request, which waits for its answer;
    // the operation's code on failure.
    int Request(KMessage& request, int code);

    // Whether the last datagram read came from the service.
    bool IsFromService() const;

    bool networkUp_ = false;
    bool socketsOpen_ = false;
    std::unique_ptr<KNetObjectEthernetUDP> netObject_;
    KPendingReplyList pendingReplies_;
    KMillisecondStamp lastReceipt_ {};
    const KClock* clock_;
};

#endif
