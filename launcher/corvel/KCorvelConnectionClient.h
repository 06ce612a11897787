#ifndef KCORVELCONNECTIONCLIENT_H
#define KCORVELCONNECTIONCLIENT_H

#include <cstdint>
#include <string>

class KCoreEvent;
class KNetObjectEthernetTCP;
class KValue;

// The Corvel client's connection to the server, as the server's and the client's messages see
// it: the peer kind of their double dispatch. A client-to-server message sends itself on the
// client-server connection; a server-to-client message reacts by calling one of the On...
// operations below with what it carried.
//
// The connection state machine completes this class: it derives from the connector's client
// interface (AcceptsServer, OnConnectionEstablished), is built with its owning KCorvelConnection
// and a time budget for one event-handling pass, and holds the three states Idle, Connecting
// and Connected with the connector, the two TCP connections to the server and the event handler
// of the primary one. Its operations connect and disconnect, handle events, subscribe to
// notifications and queue the describe, disable and remote-update actions, each waiting for the
// server's acknowledgement; its reaction lets each received message react on it. Its error band
// is 1344. The On... operations below then pass what they are given to the owner: the
// disconnect sets the flag the outermost event-handling pass acts on, the state change is also
// kept as the server state.
//
// The operations are virtual so that a stand-in can take the messages' calls.
//
// Whatever a message hands over (document and feedback texts, the event, the values of a
// cycle) belongs to the message and lives only as long as the call: a receiver copies what it
// keeps. Each operation returns 0 or an error code with the calling thread's error tree
// filled; the calling message tops a failure with its own code.
class KCorvelConnectionClient {
public:
    KCorvelConnectionClient() = default;
    virtual ~KCorvelConnectionClient() = default;
    KCorvelConnectionClient(const KCorvelConnectionClient&) = delete;
    KCorvelConnectionClient& operator=(const KCorvelConnectionClient&) = delete;

    // The primary TCP connection to the server, on which every client-to-server message goes;
    // null unless connected. The client keeps it.
    virtual KNetObjectEthernetTCP* GetClientServerConnection() = 0;

    // The server is leaving.
    virtual int OnServerDisconnect() = 0;
    // The server's state changed.
    virtual int OnStateChange(uint16_t state) = 0;
    // The server forwarded an event.
    virtual int OnEventNotification(KCoreEvent* event) = 0;
    // The result of a queued request: code 0 for success, otherwise the failure code with the
    // server's reasons in the error tree.
    virtual int OnResult(uint16_t requestId, int32_t code) = 0;
    // The same for a request that yields a document; the document also comes with a failure.
    virtual int OnResultDocument(uint16_t requestId, int32_t code, const std::string& document) = 0;
    // One row of a cycle: count cells side by side, each a value or null.
    virtual int OnCycle(uint16_t channel, uint32_t value, int count, KValue* const* cells) = 0;
    virtual int OnFeedbackMessage(uint16_t channel, uint32_t value, const std::string& text) = 0;
    virtual int OnGrantMeasurementHandle(uint16_t handle) = 0;
    virtual int OnRevokeMeasurementHandle(uint16_t handle) = 0;
};

#endif
