/*
 * Talks to the router service on the same machine over UDP: each public operation builds a request
 * message and sends it through Request, which opens the socket on first use.
 * WaitForReplyOnNetworkConnection receives messages, marks the numbers they reply to and lets each
 * message act on the proxy, for instance by setting the network state. Failures stack up in the
 * calling thread's error tree, with the operation's own code on top.
 */
#include "launcher/corvel/KRouterHelperProxy.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KMessage2RouterAddIPAddress.h"
#include "launcher/corvel/KMessage2RouterAddIPAddressWithInterface.h"
#include "launcher/corvel/KMessage2RouterDeleteIPAddress.h"
#include "launcher/corvel/KMessage2RouterDeleteRoutes.h"
#include "launcher/corvel/KMessage2RouterGetNetworkStatus.h"
#include "launcher/corvel/KMessage2RouterSetLANname.h"
#include "launcher/corvel/KMessage2RouterUpdateLANnetworkGateway.h"
#include "message/KMessage.h"
#include "net/KNetObjectEthernetUDP.h"
#include "util/KClock.h"

namespace {

// 93312 (DeleteRoutes) has no text of its own.
const KErrorRegistrar kErrors[] = {
    {93300, "KRouterHelperProxy::AddRoute(): Error. \n \t (KROUTERHELPERPROXY_ADDROUTE)", 0},
    {93301, "KRouterHelperProxy::DeleteRoute(): Error. \n \t (KROUTERHELPERPROXY_DELETEROUTE)", 0},
    {93302, "KRouterHelperProxy::TestNetworkConnection(): Error. \n \t (KROUTERHELPERPROXY_TESTNETWORKCONNECTION)", 0},
    {93304, "KRouterHelperProxy::WaitForReplyOnNetworkConnection(): Error. \n \t (KROUTERHELPERPROXY_WAITFORREPLYONNETWORKCONNECTION)", 0},
    {93306, "KRouterHelperProxy::ReactToEvent(): Error. \n \t (KROUTERHELPERPROXY_REACTTOEVENT)", 0},
    {93307, "KRouterHelperProxy::ReactToAllPendingEventsOnNetworkConnection(): Error. \n \t (KROUTERHELPERPROXY_REACTTOALLPENDINGEVENTSONNETWORKCONNECTION)", 0},
    {93308, "KRouterHelperProxy::OpenSockets(): Error. \n \t (KROUTERHELPERPROXY_OPENSOCKETS)", 0},
    {93310, "KRouterHelperProxy::SetLANname(): Error. \n \t (KROUTERHELPERPROXY_SETLANNAME)", 0},
    {93305, "KRouterHelperProxy::UpdateLANnetworkGateway(): Error. \n \t (KROUTERHELPERPROXY_UPDATELANNETWORKGATEWAY)", 0},
    {93303, "KRouterHelperProxy::TestNetworkConnection(): Error. \n \t The Dravnet is down. (KROUTERHELPERPROXY_TESTNETWORKCONNECTION_NOK)", 1},
    {93309, "KRouterHelperProxy::OpenSockets(): Error. \n \t Failed to create MessageEventHandler. (KROUTERHELPERPROXY_OPENSOCKETS_MSGEVENTHANDLER)", 1},
    {93311, "KRouterHelperProxy: Error. \n \t The Pathmon Service is not responding. Verify if the service is installed and started. (KROUTERHELPERPROXY_KROUTERSERVICE_NOTRESPONDING)", 1},
};

// Serves both as the destination and as the sender address that IsFromService compares as text.
const char* const kServiceAddress = "127.0.0.1";
const int32_t kBufferSize = 256;

// These two go into the tree beneath 93304, to tell a failed receive or reaction from a timeout.
const int kErrorWaitReceive = 17001;
const int kErrorReplyTimeout = 17003;

}

KRouterHelperProxy::KRouterHelperProxy()
    : clock_(&KClock::System())
{
}

KRouterHelperProxy::~KRouterHelperProxy() = default;

int KRouterHelperProxy::OpenSockets()
{
    auto connection = std::make_unique<KNetObjectEthernetUDP>(kBufferSize, kBufferSize, kServiceAddress, kServicePort,
                                                              kServiceAddress, 0, true, false, 0, 0);
    // The connection stays local until it is known to be open; a failed one is destroyed on return
    // and socketsOpen_ stays false, so the next request tries again.
    if (!connection->IsOpen())
        return K_CASCADE_ERROR(kErrorOpenSockets);
    netObject_ = std::move(connection);
    lastReceipt_ = clock_->Now();
    socketsOpen_ = true;
    return 0;
}

int KRouterHelperProxy::Request(KMessage& request, int code)
{
    if (!socketsOpen_ && OpenSockets() != 0)
        return K_CASCADE_ERROR(code);
    if (request.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int KRouterHelperProxy::SetLANname(const std::string& name)
{
    // Opening first keeps lanName_ unchanged when there is no socket; once stored, the name stays
    // even if the request then fails.
    if (!socketsOpen_ && OpenSockets() != 0)
        return K_CASCADE_ERROR(kErrorSetLANname);
    lanName_ = name;
    KMessage2RouterSetLANname request(name);
    return Request(request, kErrorSetLANname);
}

int KRouterHelperProxy::UpdateLANnetworkGateway()
{
    return UpdateLANnetworkGateway(kReplyTimeout);
}

int KRouterHelperProxy::UpdateLANnetworkGateway(int32_t timeout)
{
    KMessage2RouterUpdateLANnetworkGateway request(timeout);
    return Request(request, kErrorUpdateLANnetworkGateway);
}

int KRouterHelperProxy::TestNetworkConnection()
{
    KMessage2RouterGetNetworkStatus request;
    // Request has already put 93302 on the tree, so the code is returned without a second entry.
    if (Request(request, kErrorTestNetworkConnection) != 0)
        return kErrorTestNetworkConnection;
    // This relies on the status reply having been handled within Request; the exchange worked, so
    // a network that is down starts a tree of its own.
    if (!networkUp_)
        return K_ROOT_ERROR(kErrorNetworkDown);
    return 0;
}

int KRouterHelperProxy::AddRoute(const std::string& destination)
{
    KMessage2RouterAddIPAddress request(destination);
    return Request(request, kErrorAddRoute);
}

int KRouterHelperProxy::AddRoute(const std::string& destination, const std::string& interfaceName)
{
    KMessage2RouterAddIPAddressWithInterface request(destination, interfaceName);
    return Request(request, kErrorAddRoute);
}

int KRouterHelperProxy::DeleteRoute(const std::string& destination)
{
    KMessage2RouterDeleteIPAddress request(destination);
    return Request(request, kErrorDeleteRoute);
}

int KRouterHelperProxy::DeleteRoutes()
{
    KMessage2RouterDeleteRoutes request;
    return Request(request, kErrorDeleteRoutes);
}

int KRouterHelperProxy::Send(KMessage& request)
{
    // OpenSockets has just entered 93308 itself, so it is not added again.
    if (!socketsOpen_ && OpenSockets() != 0)
        return kErrorOpenSockets;
    return netObject_->Send(&request);
}

bool KRouterHelperProxy::IsFromService() const
{
    // Address and port must both match; they belong to the message received last, so ask before
    // the next Receive.
    return netObject_->GetSenderAddress() == kServiceAddress && netObject_->GetSenderPort() == kServicePort;
}

int KRouterHelperProxy::WaitForReplyOnNetworkConnection(uint16_t number, int32_t timeout)
{
    if (!socketsOpen_ && OpenSockets() != 0)
        return K_CASCADE_ERROR(kErrorWaitForReply);

    // The number is entered before the first receive so that a reply can be marked against it;
    // every way out of the loop has to take it off again.
    pendingReplies_.Insert(number);
    const KMillisecondStamp start = clock_->Now();
    bool passed = false;
    bool answered = false;
    for (;;) {
        KMessage* received = nullptr;
        const int result = netObject_->Receive(received);
        // Takes ownership at once, so the message is deleted on every path, a failed receive
        // included.
        const std::unique_ptr<KMessage> message(received);
        if (result != 0) {
            pendingReplies_.EraseAt(pendingReplies_.Find(number));
            K_CASCADE_ERROR(kErrorWaitReceive);
            return K_CASCADE_ERROR(kErrorWaitForReply);
        }
        if (message && !IsFromService()) {
            // Only the service may answer: anything else is refused before it is looked at.
            K_ROOT_ERROR(kErrorReactToEvent);
            // The refusal is reported and dropped: it neither ends the wait nor renews
            // lastReceipt_.
            KReportDismissed(kErrorReactToEvent, kClassNumber, __LINE__, this);
        } else if (message) {
            lastReceipt_ = clock_->Now();
            // The reply may be for another number; that one is then marked, the message still
            // takes effect, and this wait goes on.
            pendingReplies_.SetReplied(message->GetReplyToNumber());
            // An error reply ends the wait even if it answers another number. The tree then reads,
            // from the inside out, 94301, 93306, 17001, 93304.
            if (ReactToEvent(message.get()) != 0) {
                pendingReplies_.EraseAt(pendingReplies_.Find(number));
                K_CASCADE_ERROR(kErrorWaitReceive);
                return K_CASCADE_ERROR(kErrorWaitForReply);
            }
            answered = pendingReplies_.EraseIfReplied(number);
        } else {
            // Receive gave neither an error nor a message, so the loop pauses instead of spinning.
            clock_->Sleep(1);
        }
        // The limit is checked after receiving, so even a timeout of 0 gets one try. With 500, a
        // pass at 500 ms still counts and one at 501 does not; time spent reacting is included.
        passed = passed || clock_->ElapsedSince(start) > timeout;
        if (answered && !passed)
            return 0;
        // An answer taken in the pass that finds the limit passed is late all the same.
        if (answered || passed)
            break;
    }
    // An answered number was already removed by EraseIfReplied; only an unanswered one is left to
    // erase.
    if (!answered)
        pendingReplies_.EraseAt(pendingReplies_.Find(number));
    K_ROOT_ERROR(kErrorReplyTimeout);
    return K_CASCADE_ERROR(kErrorWaitForReply);
}

int KRouterHelperProxy::ReactToEvent(KMessage* message)
{
    if (message->ReactToEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
