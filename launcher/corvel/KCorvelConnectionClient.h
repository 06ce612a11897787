#ifndef KCORVELCONNECTIONCLIENT_H
#define KCORVELCONNECTIONCLIENT_H

#include "launcher/corvel/KCorvelConnectorClient.h"
#include "net/KMessageEventHandler.h"

#include <cstdint>
#include <memory>
#include <string>

class KClock;
class KCoreEvent;
class KCorvelClientInfo;
class KCorvelConnection;
class KCorvelConnectionClientState;
class KMessage;
class KNetObjectEthernetTCP;
class KValue;

// The connection state machine of the Corvel client: it finds and connects the server through
// the connector, owns the two TCP connections to it, sends the client's requests and waits for
// the server's acknowledgement of each, and hands every message from the server, through the
// message's reaction on this client, to its owning KCorvelConnection.
//
// Its states are Idle, Connecting (which holds the connector, whose timers run from the
// client's construction on) and Connected; a change of state is decided by double dispatch
// between the new state and the one being left, which does its exit work (stopping the
// connector, closing both connections). Callbacks of the owner run inside HandleEvents, inside
// the waits of the requests and inside ConnectToServer; a nesting count (a request's wait counts
// as a pass) lets only the outermost event-handling pass act on the server's disconnect, on a
// lost connection or on a disconnect asked for from a callback, so no connection is deleted
// while an outer pass or a wait still uses it.
//
// Connecting steps the connector every 100 ms and gives up after 5000 ms; each request waits at
// most 5000 ms for its acknowledgement. A time budget bounds how long one event-handling pass
// spends on the primary connection (0: everything pending); the secondary one is always drained.
// These times, and the connector's, are read from the steady clock unless the client is given
// another.
//
// The operations the server's messages call are virtual, so that a stand-in can take them.
// Whatever a message hands over lives only as long as the call. Single-threaded; every
// operation returns 0 or an error code with the calling thread's error tree filled (band 1344).
class KCorvelConnectionClient : public KCorvelConnectorClient {
public:
    static constexpr int kClassNumber = 1344;
    enum StateIndex { kIdle = 0, kConnecting = 1, kConnected = 2 };
    static constexpr int kUnknownServerState = 6;

    static constexpr int kErrorChangeState = 134400;
    static constexpr int kErrorHandleEvents = 134401;
    static constexpr int kErrorConnectToServer = 134404;
    static constexpr int kErrorAlreadyConnected = 134405;
    static constexpr int kErrorDisconnect = 134408;
    static constexpr int kErrorReactToEvent = 134411;
    static constexpr int kErrorSubscribe = 134413;
    static constexpr int kErrorQueueAction = 134415;
    static constexpr int kErrorNotConnected = 134422;
    static constexpr int kErrorOnConnectionEstablished = 134425;
    static constexpr int kErrorConnectTimeout = 134426;

    // How long connecting looks for a server, and how long a request waits for its
    // acknowledgement.
    static constexpr int kConnectTimeoutMs = 5000;
    static constexpr int kReplyTimeoutMs = 5000;

    KCorvelConnectionClient(KCorvelConnection& owner, uint32_t timeBudget);
    // Back to Idle, closing any connection without a word to the server.
    ~KCorvelConnectionClient() override;

    int ChangeState(int next);
    int GetState() const { return state_; }

    // The clock of connecting, of the requests' waits, of the time budget and of the
    // connector's timers from now on. Not owned: it must outlive the client.
    void SetClock(const KClock& clock);

    int HandleEvents();

    // Connects to a server in the accepted network and not in the rejected one (a network
    // "127.0.0.1" stands for this computer's own addresses); the server's address goes into
    // serverAddress when given. 0, 134405 (not Idle), 134404 or 134426 (no server within 5000 ms).
    int ConnectToServer(const std::string& acceptedAddress, const std::string& acceptedMask, std::string* serverAddress,
                        const std::string& rejectedAddress, const std::string& rejectedMask);

    // Sends the disconnect (when there is a connection to send it on) and returns to Idle; from
    // a callback inside a pass or a request's wait, Idle comes when that ends, and no request
    // is sent meanwhile.
    int DisconnectFromServer();

    int GetServerState() const { return serverState_; }

    // Why the last server that refused the client while it connected did so, as one line of its
    // error tree; empty when none refused (KDoubleConnectionConnector::GetLastRefusal).
    const std::string& GetLastRefusal() const;

    // Requests the server acknowledges: 0, 134422 when not connected, 134413 or 134415.
    int SubscribeToNotifications(uint32_t first, uint16_t second);
    int QueueActionDescribe(uint16_t requestId);
    int QueueActionDisable(uint16_t requestId);
    int QueueActionRemoteUpdate(uint16_t requestId, const std::string& deviceId, const std::string& serialNumber,
                                const std::string& parameters);

    // Lets a received message react on this client; 0 or 134411.
    int ReactToEvent(KMessage* message);

    // The primary connection, on which every request goes; null unless connected.
    virtual KNetObjectEthernetTCP* GetClientServerConnection();
    KNetObjectEthernetTCP* GetSecondaryConnection() { return secondary_.get(); }
    KMessageEventHandler<KCorvelConnectionClient>* GetEventHandler() { return eventHandler_.get(); }
    uint32_t GetTimeBudget() const { return timeBudget_; }

    // The connector's client.
    bool AcceptsServer(const std::string& address) override;
    int OnConnectionEstablished(const std::string& serverAddress, std::unique_ptr<KNetObjectEthernetTCP> primary,
                                std::unique_ptr<KNetObjectEthernetTCP> secondary) override;

    // Called by the server's messages. The disconnect sets the flag the outermost pass acts on;
    // the state change is also kept as the server state; the rest go to the owner unchanged.
    virtual int OnServerDisconnect();
    virtual int OnStateChange(uint16_t state);
    virtual int OnEventNotification(KCoreEvent* event);
    virtual int OnResult(uint16_t requestId, int32_t code);
    virtual int OnResultDocument(uint16_t requestId, int32_t code, const std::string& document);
    // One row of a cycle: count cells side by side, each a value or null.
    virtual int OnCycle(uint16_t channel, uint32_t value, int count, KValue* const* cells);
    virtual int OnFeedbackMessage(uint16_t channel, uint32_t value, const std::string& text);
    virtual int OnGrantMeasurementHandle(uint16_t handle);
    virtual int OnRevokeMeasurementHandle(uint16_t handle);

protected:
    // For a stand-in without an owner: the connector describes the client with the given
    // information, and the operations above that reach the owner must be overridden.
    KCorvelConnectionClient(KCorvelConnection* owner, KCorvelClientInfo& clientInfo, uint32_t timeBudget);

private:
    friend class KCorvelConnectionClientStateConnected;
    friend class KCorvelConnectionClientStateConnecting;

    // Deletes the handler and both connections; the server state is unknown again, and a
    // disconnect or loss noticed on them is forgotten.
    void Close();

    // Sends the request and waits for its acknowledgement; code on failure.
    int Request(KMessage& request, int code);

    int state_ = kIdle;
    std::unique_ptr<KCorvelConnectionClientState> states_[3];
    KCorvelConnection* owner_;
    bool serverDisconnected_ = false;
    bool connectionLost_ = false;  // by a nested pass, for the outermost one to close
    bool disconnectRequested_ = false;  // inside a pass or a wait, for its end to close
    int depth_ = 0;
    std::unique_ptr<KNetObjectEthernetTCP> primary_;
    std::unique_ptr<KMessageEventHandler<KCorvelConnectionClient>> eventHandler_;
    std::unique_ptr<KNetObjectEthernetTCP> secondary_;
    std::string acceptedAddress_;
    std::string acceptedMask_;
    std::string rejectedAddress_;
    std::string rejectedMask_;
    int serverState_ = kUnknownServerState;
    uint32_t timeBudget_;
    const KClock* clock_;
};

#endif
