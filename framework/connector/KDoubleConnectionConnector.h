#ifndef KDOUBLECONNECTIONCONNECTOR_H
#define KDOUBLECONNECTIONCONNECTOR_H

#include "net/KRouterHelperBase.h"
#include "util/KTimeStamp.h"

#include <cstdint>
#include <memory>
#include <string>

class KClock;
class KMessage;
class KNetObjectEthernetTCP;
class KNetObjectEthernetUDP;

// The client side of the double-connection handshake: it finds a server on the local network
// and leaves its owner with two TCP connections to it, a primary and a secondary one.
//
//  1. A datagram socket joins the reply group and sends the scan message (an echo request) to
//     the scan address and port, once per scan interval.
//  2. An echo reply whose reply-to number is the scan's message number, from a sender that the
//     subclass finds suitable, reacts on the connector (OnEchoReply); a version-2 reply from
//     another host makes that host reachable by a host route and is told so by a route notice.
//  3. The primary connection goes to the sender, and the manifest describes this client.
//  4. The acceptor's accept refuses (its error string becomes the local error tree) or grants;
//     a grant opens the secondary connection, which carries the accept's token.
//  5. Both connections go to the subclass, and the connector is idle again.
//
// The owner calls Go from its loop; each call takes at most one step and handles at most one
// received message. Every failure leaves a state from which the connector tries again by
// itself. Single-threaded; the connector is no registered class (1421 keys its events and
// forms its error codes).
class KDoubleConnectionConnector {
public:
    static constexpr int kClassNumber = 1421;

    enum State { IDLE = 0, OPENING = 1, SCANNING = 2, CONNECTINGPRIMARY = 3, CONNECTINGSECONDARY = 4 };

    static constexpr int kErrorGo = 142100;
    static constexpr int kErrorMetaprotocol = 142101;
    static constexpr int kErrorChangeState = 142102;
    static constexpr int kErrorBadTransition = 142103;
    static constexpr int kErrorScan = 142104;
    static constexpr int kErrorOpenUDPSocket = 142105;
    static constexpr int kErrorUDPSocketAlreadyOpen = 142106;
    static constexpr int kErrorConnectPrimary = 142107;
    static constexpr int kErrorConnectSecondary = 142108;
    static constexpr int kErrorEchoReplyVersion2 = 142109;
    static constexpr int kErrorMalformedVersion2 = 142110;
    static constexpr int kErrorEchoReply = 142111;
    static constexpr int kErrorMalformedEchoReply = 142112;
    static constexpr int kErrorUnsupportedVersion = 142113;
    static constexpr int kErrorAddRoute = 142114;
    static constexpr int kErrorInvalidSerialNumber = 142115;

    // Delays and time-outs in milliseconds. The scan message stays the owner's and must live
    // as long as the connector. Without a router helper the connector makes a KRouterHelper;
    // a deliverable that changes routes another way hands in its own.
    KDoubleConnectionConnector(const std::string& scanAddress, int32_t scanPort, const std::string& replyGroup,
                               KMessage* scanMessage, int32_t primaryPort, int32_t secondaryPort,
                               int32_t openingDelay, int32_t scanInterval, int32_t acceptTimeout,
                               int32_t udpBufferSize, int32_t primaryBufferSize, int32_t secondarySendBufferSize,
                               int32_t secondaryMaximumMessageLength, uint32_t primaryReceiveTimeout,
                               uint32_t primarySendTimeout, uint32_t secondaryReceiveTimeout,
                               uint32_t secondarySendTimeout, std::unique_ptr<KRouterHelperBase> routerHelper = nullptr);

    // Closes whatever is open; the scan message is not touched.
    virtual ~KDoubleConnectionConnector();

    KDoubleConnectionConnector(const KDoubleConnectionConnector&) = delete;
    KDoubleConnectionConnector& operator=(const KDoubleConnectionConnector&) = delete;

    // Whether the sender of an echo reply is a server to connect to, and if so what the
    // manifest carries for it; 0 or an error code.
    virtual int IsSuitable(const std::string& senderAddress, bool& suitable, uint32_t& secondValue,
                           std::string& firstText, std::string& secondText) = 0;

    // Takes over both connections to the server, whatever it returns; 0 or an error code.
    virtual int TransferDoubleConnection(const std::string& serverAddress, const std::string& acceptText,
                                         std::unique_ptr<KNetObjectEthernetTCP> primary,
                                         std::unique_ptr<KNetObjectEthernetTCP> secondary) = 0;

    // The clock of the opening, scan and accept timers from now on, instead of the steady
    // clock; the three timers start again on it. Not owned: it must outlive the connector.
    virtual void SetClock(const KClock& clock);

    // Told of a refusal (code 142100) with the accept's second text. 0 lets Go go on quietly;
    // here: a Dismissed_error event and 0.
    virtual int OnError(int code, const std::string& acceptText);

    // From IDLE to OPENING; in any other state nothing happens and 0 is returned.
    int Start();

    // Back to IDLE, closing what is open; 0.
    int Stop();

    // Back to IDLE and on to OPENING.
    int Restart();

    // One step; 0, or 142100, 142101 or a state change's code, with the state already moved on.
    int Go();

    // The reaction of an echo reply with its reply-to number and text: 0 for a reply of
    // version 1, or of version 2 whose route and notice are in place; otherwise an error code.
    int OnEchoReply(uint16_t replyTo, const std::string& text);

    State GetState() const { return state_; }

    // Why the last server that refused this client since Start did so: the acceptor's error
    // tree as one line, root first ("134999 refused by the test"); empty while none has. The
    // connector goes on looking after a refusal, so that its owner, giving up, can say that a
    // server was reached and refused rather than that none was found.
    const std::string& GetLastRefusal() const { return lastRefusal_; }

    // The version an echo reply's text names: 1 for an empty text, else the decimal number in
    // the root element's first "Version" child (leading blanks and a sign allowed, digits up to
    // the first other character), 0 when there is none.
    static int GetEchoReplyVersion(const std::string& text);

protected:
    KRouterHelperBase& GetRouterHelper() { return *routerHelper_; }

    // Moves to the state when the change table allows it, doing the change's work first;
    // 0, 142102 (the datagram socket did not open) or 142103 (a refused change).
    int ChangeState(State next);

private:
    int OpenUDPSocket();
    void CloseUDPSocket();
    int Scan();
    int GoOpening();
    int GoScanning();
    int GoConnectingPrimary();
    int GoConnectingSecondary();
    int ConnectPrimary(const std::string& address, uint32_t value, const std::string& firstText,
                       const std::string& secondText);
    int ConnectSecondary(const std::string& address, uint16_t token, std::unique_ptr<KNetObjectEthernetTCP>& secondary);
    int OnEchoReplyVersion2(const std::string& senderAddress, int32_t senderPort, uint16_t replyTo,
                            const std::string& text);
    int AddRoute(const std::string& destination, const std::string& localAddress);

    // The sender of the last datagram the socket read; empty without a socket.
    std::string GetServerAddress() const;

    State state_ = IDLE;
    std::string lastRefusal_;
    std::unique_ptr<KNetObjectEthernetUDP> udp_;
    bool joined_ = false;  // the socket is a member of the reply group
    std::unique_ptr<KNetObjectEthernetTCP> primary_;
    std::unique_ptr<KRouterHelperBase> routerHelper_;
    KMessage* scanMessage_;

    std::string scanAddress_;
    int32_t scanPort_;
    std::string replyGroup_;
    int32_t primaryPort_;
    int32_t secondaryPort_;
    int32_t udpBufferSize_;
    int32_t primaryBufferSize_;
    int32_t secondarySendBufferSize_;
    int32_t secondaryMaximumMessageLength_;
    uint32_t primaryReceiveTimeout_;
    uint32_t primarySendTimeout_;
    uint32_t secondaryReceiveTimeout_;
    uint32_t secondarySendTimeout_;

    KTimeStamp openingStamp_;
    int32_t openingDelay_;
    KTimeStamp scanStamp_;
    int32_t scanInterval_;
    KTimeStamp acceptStamp_;
    int32_t acceptTimeout_;
};

#endif
