/*
 * Runs the client side of a connection to a Corvel server as a machine of three states, idle,
 * connecting and connected, each an object that handles events in its own way. Connecting steps
 * the machine until both connections are handed over; from then on requests go out and block until
 * they are acknowledged, while received messages react on this object, which passes them on to its
 * owner. Callbacks may re-enter it, so a depth counter and a few flags put off closing the
 * connections until no pass or wait still uses them.
 */
#include "launcher/corvel/KCorvelConnectionClient.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnection.h"
#include "launcher/corvel/KCorvelConnectionClientStateConnected.h"
#include "launcher/corvel/KCorvelConnectionClientStateConnecting.h"
#include "launcher/corvel/KCorvelConnectionClientStateIdle.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_disconnect.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDisable.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToNotifications.h"
#include "net/KNetObjectEthernetTCP.h"
#include "socket/KSocket.h"
#include "util/KClock.h"

namespace {

// Entries ending in 1 are the ones whose text states a cause, such as a timeout; those ending in 0
// name only the method that passed an error on. The numbers 134402, 134403 and 134412 have no
// entry here.
const KErrorRegistrar kErrors[] = {
    {134400, "KCorvelConnectionClient::ChangeState() Error  \n\t (KCORVELCONNECTIONCLIENT_CHANGESTATE)", 0},
    {134401, "KCorvelConnectionClient::HandleEvents() Error  \n\t (KCORVELCONNECTIONCLIENT_HANDLEEVENTS)", 0},
    {134404, "KCorvelConnectionClient::ConnectToServer() Error  \n\t (KCORVELCONNECTIONCLIENT_CONNECTTOSERVER)", 0},
    {134405, "KCorvelConnectionClient::ConnectToServer() Error  \n\t Already connected. (KCORVELCONNECTIONCLIENT_CONNECTTOSERVER_ALREADYCONNECTED)", 1},
    {134406, "KCorvelConnectionClient::VerifyConnection() Error  \n\t (KCORVELCONNECTIONCLIENT_VERIFYCONNECTION)", 0},
    {134407, "KCorvelConnectionClient::VerifyConnection() Error  \n\t Not connected to a Corvel server. (KCORVELCONNECTIONCLIENT_VERIFYCONNECTION_NOCONNECTION)", 1},
    {134408, "KCorvelConnectionClient::DisconnectFromServer() Error  \n\t (KCORVELCONNECTIONCLIENT_DISCONNECTFROMSERVER)", 0},
    {134409, "KCorvelConnectionClient::WaitForReplyOnConfigConnection() Error  \n\t (KCORVELCONNECTIONCLIENT_WAITFORREPLYONCONFIGCONNECTION)", 0},
    {134410, "KCorvelConnectionClient::WaitForReplyOnConfigConnection() Error  \n\t Timeout waiting for reply from Corvel connection server. (KCORVELCONNECTIONCLIENT_WAITFORREPLYONCONFIGCONNECTION_TIMEOUT)", 1},
    {134411, "KCorvelConnectionClient::ReactToEvent() Error  \n\t (KCORVELCONNECTIONCLIENT_REACTTOEVENT)", 0},
    {134413, "KCorvelConnectionClient::SubscribeToNotifications() Error  \n\t (KCORVELCONNECTIONCLIENT_SUBSCRIBETONOTIFICATIONS)", 0},
    {134414, "KCorvelConnectionClient::EmitMessage() Error  \n\t (KCORVELCONNECTIONCLIENT_EMITMESSAGE)", 0},
    {134415, "KCorvelConnectionClient::QueueAction*() Error  \n\t (KCORVELCONNECTIONCLIENT_QUEUEACTION)", 0},
    {134416, "KCorvelConnectionClient::JoinMeasurementRun() Error  \n\t (KCORVELCONNECTIONCLIENT_JOINMEASUREMENTRUN)", 0},
    {134417, "KCorvelConnectionClient::SubscribeToOutputChannelGroup() Error  \n\t (KCORVELCONNECTIONCLIENT_SUBSCRIBETOOUTPUTCHANNELGROUP)", 0},
    {134418, "KCorvelConnectionClient::UnsubscribeFromOutputChannelGroup() Error  \n\t (KCORVELCONNECTIONCLIENT_UNSUBSCRIBEFROMOUTPUTCHANNELGROUP)", 0},
    {134419, "KCorvelConnectionClient::SubscribeToFeedbackChannel() Error  \n\t (KCORVELCONNECTIONCLIENT_SUBSCRIBETOFEEDBACKCHANNEL)", 0},
    {134420, "KCorvelConnectionClient::UnsubscribeFromFeedbackChannel() Error  \n\t (KCORVELCONNECTIONCLIENT_UNSUBSCRIBEFROMFEEDBACKCHANNEL)", 0},
    {134421, "KCorvelConnectionClient::DumpCoreLogs() Error  \n\t (KCORVELCONNECTIONCLIENT_DUMPCORELOGS)", 0},
    {134422, "KCorvelConnectionClient::*() Error  \n\t Not connected to a Corvel server. (KCORVELCONNECTIONCLIENT_NOTCONNECTED)", 1},
    {134423, "KCorvelConnectionClient::*() Error  \n\t Not connected to the Corvel configuration connection. (KCORVELCONNECTIONCLIENT_NOTCONNECTING)", 1},
    {134424, "KCorvelConnectionClient::NegotiateConnection() Error  \n\t (KCORVELCONNECTIONCLIENT_NEGOTIATECONNECTION)", 0},
    {134425, "KCorvelConnectionClient::OnConnectionEstablished() Error  \n\t (KCORVELCONNECTIONCLIENT_ONCONNECTIONESTABLISHED)", 0},
    {134426, "KCorvelConnectionClient::ConnectToServer() Error  \n\t Timeout connecting to server. (KCORVELCONNECTIONCLIENT_CONNECTTOSERVER_TIMEOUT)", 1},
};

// Pause after each connecting step, so ten steps take at least a second. The time limit is tested
// between step and pause, so it can be noticed late by about one pause plus the length of a step.
const int kConnectStepMs = 100;

}

// The client information is taken from the owner during construction, so the owner must have built
// it already; KCorvelConnection declares clientInfo_ before client_ for that order, which also
// keeps it alive longer than this client.
KCorvelConnectionClient::KCorvelConnectionClient(KCorvelConnection& owner, uint32_t timeBudget)
    : KCorvelConnectionClient(&owner, owner.GetClientInfo(), timeBudget)
{
}

// The owner is kept as a plain pointer and the On... methods that forward to it do so without a
// test, so it must not be null once server messages can arrive.
KCorvelConnectionClient::KCorvelConnectionClient(KCorvelConnection* owner, KCorvelClientInfo& clientInfo,
                                                 uint32_t timeBudget)
    : owner_(owner), timeBudget_(timeBudget), clock_(&KClock::System())
{
    // Each slot is filled once and keeps its type for the life of the client; the casts of the
    // kConnecting slot further down rely on that.
    states_[kIdle] = std::make_unique<KCorvelConnectionClientStateIdle>(*this);
    states_[kConnecting] = std::make_unique<KCorvelConnectionClientStateConnecting>(*this, clientInfo);
    states_[kConnected] = std::make_unique<KCorvelConnectionClientStateConnected>(*this);
}

KCorvelConnectionClient::~KCorvelConnectionClient()
{
    // Leaves through the idle state while the states and connections still exist. A failure has
    // nobody to go to and is dropped.
    ChangeState(kIdle);
}

void KCorvelConnectionClient::SetClock(const KClock& clock)
{
    // Only the address is kept, so the clock must outlive this client or be replaced first. The
    // event handler exists only once a connection was made; one created later gets clock_ in
    // OnConnectionEstablished.
    clock_ = &clock;
    static_cast<KCorvelConnectionClientStateConnecting&>(*states_[kConnecting]).GetConnector().SetClock(clock);
    if (eventHandler_)
        eventHandler_->SetClock(clock);
}

const std::string& KCorvelConnectionClient::GetLastRefusal() const
{
    return static_cast<KCorvelConnectionClientStateConnecting&>(*states_[kConnecting]).GetConnector().GetLastRefusal();
}

int KCorvelConnectionClient::ChangeState(int next)
{
    // The state being entered does the work and is told which one is left. Until it succeeds
    // state_ keeps the old value, so a Request made during the change to kConnected is still
    // refused as not connected, and a failed change leaves the old state in force.
    if (states_[next]->TransitionFrom(*states_[state_]) != 0)
        return K_CASCADE_ERROR(kErrorChangeState);
    state_ = next;
    return 0;
}

void KCorvelConnectionClient::Close()
{
    // The event handler goes first because it was built on a bare pointer to the primary
    // connection. The flags are cleared too, so that nothing left from this connection closes the
    // next one. state_ is not touched here.
    eventHandler_.reset();
    primary_.reset();
    secondary_.reset();
    serverState_ = kUnknownServerState;
    serverDisconnected_ = false;
    connectionLost_ = false;
    disconnectRequested_ = false;
}

int KCorvelConnectionClient::HandleEvents()
{
    // Counts nested passes. If a callback in a pass calls HandleEvents again, the inner call sees
    // depth 2 and closes nothing; back at depth 1 the outer call acts on whatever flags were set
    // meanwhile.
    ++depth_;
    const int result = states_[state_]->HandleEvents();
    if (result != 0 && KSocket::IsConnectionLostRootError())
        connectionLost_ = true;
    // Only the outermost pass closes: an inner one runs inside a reaction, of a pass or of a
    // request's wait, that still uses the connections and their event handler.
    int closed = 0;
    if (depth_ == 1) {
        // A lost connection or a requested disconnect closes even when the pass failed. The flags
        // are cleared whether or not the change succeeds, and its result is not reported; only the
        // error of the pass itself is returned.
        if (connectionLost_ || disconnectRequested_) {
            ChangeState(kIdle);
            connectionLost_ = false;
            serverDisconnected_ = false;
            disconnectRequested_ = false;
        } else if (result == 0 && serverDisconnected_) {
            // An announced server disconnect closes only after a pass without error. If the change
            // fails, the flag stays set, so the next successful outermost pass tries again.
            closed = ChangeState(kIdle);
            if (closed == 0)
                serverDisconnected_ = false;
        }
    }
    --depth_;
    if (result != 0 || closed != 0)
        return K_CASCADE_ERROR(kErrorHandleEvents);
    return 0;
}

int KCorvelConnectionClient::ConnectToServer(const std::string& acceptedAddress, const std::string& acceptedMask,
                                             std::string* serverAddress, const std::string& rejectedAddress,
                                             const std::string& rejectedMask)
{
    // Also refuses while a connection attempt is still under way, since only kIdle passes.
    if (state_ != kIdle)
        return K_ROOT_ERROR(kErrorAlreadyConnected);
    if (ChangeState(kConnecting) != 0)
        return K_CASCADE_ERROR(kErrorConnectToServer);
    // The address filters must be in place before the first step below, because AcceptsServer
    // judges servers by them.
    acceptedAddress_ = acceptedAddress;
    acceptedMask_ = acceptedMask;
    rejectedAddress_ = rejectedAddress;
    rejectedMask_ = rejectedMask;

    const KClock& clock = *clock_;
    const KMillisecondStamp start = clock.Now();
    do {
        // Calls the state directly and not this class's HandleEvents, so neither the depth counter
        // nor the closing flags take part. Any failed step ends the whole attempt and returns to
        // idle.
        if (states_[state_]->HandleEvents() != 0) {
            ChangeState(kIdle);
            return K_CASCADE_ERROR(kErrorConnectToServer);
        }
        // A connection made in the step that passes the limit is given up all the same.
        if (clock.ElapsedSince(start) > kConnectTimeoutMs) {
            ChangeState(kIdle);
            return K_ROOT_ERROR(kErrorConnectTimeout);
        }
        clock.Sleep(kConnectStepMs);
    } while (state_ != kConnected);

    // By now acceptedAddress_ no longer holds the caller's filter: OnConnectionEstablished has
    // replaced it with the address of the server that was found. A null serverAddress means the
    // caller does not want it.
    if (serverAddress)
        *serverAddress = acceptedAddress_;
    return 0;
}

int KCorvelConnectionClient::DisconnectFromServer()
{
    // A repeated call, or one with no connection, succeeds without sending a second message.
    if (state_ == kIdle || disconnectRequested_)
        return 0;
    // While connecting there is nothing to send it on; the send then fails, which changes nothing.
    KMessageCorvelClient2CorvelServer_disconnect message;
    message.GenerateEvent(this);
    // From a callback inside a pass or a request's wait, the connections and their event
    // handler are still in use: the outermost pass, or the wait, closes them when it ends.
    if (depth_ > 0) {
        // The state remains kConnected until the deferred close, but Request tests this flag and
        // refuses new requests from here on.
        disconnectRequested_ = true;
        return 0;
    }
    if (ChangeState(kIdle) != 0)
        return K_CASCADE_ERROR(kErrorDisconnect);
    return 0;
}

// Sends one request and blocks until its acknowledgement or the reply timeout; code is the number
// under which a failure of either is passed on. Being unconnected is reported under its own number
// instead.
int KCorvelConnectionClient::Request(KMessage& request, int code)
{
    if (state_ != kConnected || disconnectRequested_)
        return K_ROOT_ERROR(kErrorNotConnected);
    if (request.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(code);
    // The wait counts as an event-handling pass, so that one run from a callback inside it
    // leaves the connections and their event handler alone.
    ++depth_;
    // The event handler exists here because OnConnectionEstablished creates it before the state
    // can become kConnected. Called from outside, the wait runs at depth 1; called from a callback
    // in a pass, at depth 2, and then the closing is left to that pass.
    const int waited = eventHandler_->WaitForReply(request.GetMessageNumber(), kReplyTimeoutMs);
    --depth_;
    // A disconnect asked for inside a wait that no pass encloses is carried out here.
    if (depth_ == 0 && disconnectRequested_)
        ChangeState(kIdle);
    // The outcome of the wait was saved before any closing, so a request can return 0 although the
    // client is already idle again.
    if (waited != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int KCorvelConnectionClient::SubscribeToNotifications(uint32_t first, uint16_t second)
{
    KMessageCorvelClient2CorvelServer_subscribeToNotifications request(first, second);
    return Request(request, kErrorSubscribe);
}

int KCorvelConnectionClient::QueueActionDescribe(uint16_t requestId)
{
    // Success means only that the server acknowledged the request. The outcome comes later through
    // OnResult or OnResultDocument with a request id.
    KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe request(requestId);
    return Request(request, kErrorQueueAction);
}

int KCorvelConnectionClient::QueueActionDisable(uint16_t requestId)
{
    KMessageCorvelClient2CorvelServer_queueGlobalActionDisable request(requestId);
    return Request(request, kErrorQueueAction);
}

int KCorvelConnectionClient::QueueActionRemoteUpdate(uint16_t requestId, const std::string& deviceId,
                                                     const std::string& serialNumber, const std::string& parameters)
{
    KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate request(requestId, deviceId, serialNumber,
                                                                            parameters);
    return Request(request, kErrorQueueAction);
}

int KCorvelConnectionClient::ReactToEvent(KMessage* message)
{
    // The message calls back the method of this client that fits its kind, so handlers of the
    // owner may run before this returns.
    if (message->ReactToEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}

KNetObjectEthernetTCP* KCorvelConnectionClient::GetClientServerConnection()
{
    // Null while no connection is held. The pointer is only lent and ends with Close.
    return primary_.get();
}

bool KCorvelConnectionClient::AcceptsServer(const std::string& address)
{
    // An address inside both subnets is refused, as the rejected one takes precedence.
    return KSocket::IsSameSubnet(acceptedAddress_, acceptedMask_, address)
        && !KSocket::IsSameSubnet(rejectedAddress_, rejectedMask_, address);
}

int KCorvelConnectionClient::OnConnectionEstablished(const std::string& serverAddress,
                                                     std::unique_ptr<KNetObjectEthernetTCP> primary,
                                                     std::unique_ptr<KNetObjectEthernetTCP> secondary)
{
    acceptedAddress_ = serverAddress;
    primary_ = std::move(primary);
    secondary_ = std::move(secondary);
    // The handler listens on the primary connection only, and needs primary_ set first. The state
    // changes last, so that the connected state finds both connections and the handler ready; if
    // that change fails, they stay held and state_ is unchanged.
    eventHandler_ = std::make_unique<KMessageEventHandler<KCorvelConnectionClient>>(this, primary_.get());
    eventHandler_->SetClock(*clock_);
    if (ChangeState(kConnected) != 0)
        return K_CASCADE_ERROR(kErrorOnConnectionEstablished);
    return 0;
}

int KCorvelConnectionClient::OnServerDisconnect()
{
    // Only noted, since this runs inside a reaction that still uses the connection. The close
    // follows in HandleEvents; a request's wait does not act on this flag.
    serverDisconnected_ = true;
    return 0;
}

int KCorvelConnectionClient::OnStateChange(uint16_t state)
{
    // Stored before the owner is told, so that code reading it from a callback already sees the
    // new state. Close sets it back to unknown.
    serverState_ = state;
    return owner_->OnStateChange(state);
}

int KCorvelConnectionClient::OnEventNotification(KCoreEvent* event)
{
    return owner_->OnEventNotification(event);
}

int KCorvelConnectionClient::OnResult(uint16_t requestId, int32_t code)
{
    return owner_->OnResult(requestId, code);
}

int KCorvelConnectionClient::OnResultDocument(uint16_t requestId, int32_t code, const std::string& document)
{
    return owner_->OnResultDocument(requestId, code, document);
}

int KCorvelConnectionClient::OnCycle(uint16_t channel, uint32_t value, int count, KValue* const* cells)
{
    // Channel and value together form the key under which the owner registers cycle handlers, so
    // both must arrive unchanged; feedback messages use the same kind of key.
    return owner_->OnCycle(channel, value, count, cells);
}

int KCorvelConnectionClient::OnFeedbackMessage(uint16_t channel, uint32_t value, const std::string& text)
{
    return owner_->OnFeedbackMessage(channel, value, text);
}

int KCorvelConnectionClient::OnGrantMeasurementHandle(uint16_t handle)
{
    // The owner's measurementHandle_ is a signed 32-bit field that starts at -1, which no 16-bit
    // handle can equal; even 65535 stays distinct from it.
    return owner_->OnGrantMeasurementHandle(handle);
}

int KCorvelConnectionClient::OnRevokeMeasurementHandle(uint16_t handle)
{
    return owner_->OnRevokeMeasurementHandle(handle);
}
