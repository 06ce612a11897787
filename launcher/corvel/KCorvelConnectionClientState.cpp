/*
 * Gives the client's states their shared defaults and registers error codes, including those the
 * Connecting and Connected states raise. A transition that a state does not override ends in the
 * root error 134500, so a new pairing stays forbidden until a state allows it. The common receive
 * routine serves both TCP connections in a fixed order: the secondary one until nothing is left,
 * then the primary one through the client's event handler. A failure on the secondary connection
 * ends the pass before the primary one is looked at.
 */
#include "launcher/corvel/KCorvelConnectionClientState.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "message/KMessage.h"
#include "net/KNetObject.h"
#include "net/KNetObjectEthernetTCP.h"

#include <memory>

namespace {

const KErrorRegistrar kErrors[] = {
    {134500, "KCorvelConnectionClientState::TransitionTo() Error  \n\t State transition illegal. (KCORVELCONNECTIONCLIENTSTATE_ILLEGALTRANSITION)", 1},
    {134501, "KCorvelConnectionClientState::OpenConfigurationConnection() Error  \n\t (KCORVELCONNECTIONCLIENTSTATE_OPENCONFIGURATIONCONNECTION)", 0},
    {134502, "KCorvelConnectionClientState::OpenClientServerConnection() Error  \n\t (KCORVELCONNECTIONCLIENTSTATE_OPENCLIENTSERVERCONNECTION)", 0},
    {134503, "KCorvelConnectionClientState::ReactToAllPendingEventsOnClientServerConnection() Error  \n\t (KCORVELCONNECTIONCLIENTSTATE_REACTTOALLPENDINGEVENTSONCLIENTSERVERCONNECTION)", 0},
    {134700, "KCorvelConnectionClientStateConnecting::HandleEvents() Error  \n\t (KCORVELCONNECTIONCLIENTSTATECONNECTING_HANDLEEVENTS)", 0},
    {134800, "KCorvelConnectionClientStateConnected::HandleEvents() Error  \n\t (KCORVELCONNECTIONCLIENTSTATECONNECTED_HANDLEEVENTS)", 0},
};

const int kErrorIllegalTransition = 134500;
const int kErrorReactToAll = 134503;

}

int KCorvelConnectionClientState::TransitionTo(KCorvelConnectionClientStateConnected&)
{
    return K_ROOT_ERROR(kErrorIllegalTransition);
}

int KCorvelConnectionClientState::TransitionTo(KCorvelConnectionClientStateConnecting&)
{
    return K_ROOT_ERROR(kErrorIllegalTransition);
}

int KCorvelConnectionClientState::TransitionTo(KCorvelConnectionClientStateIdle&)
{
    return K_ROOT_ERROR(kErrorIllegalTransition);
}

int KCorvelConnectionClientState::ReactToAllPendingEventsOnClientServerConnection()
{
    // The secondary connection is drained whole first.
    KNetObjectEthernetTCP* secondary = client_.GetSecondaryConnection();
    // Reactions run client code inside this loop; the raw pointer stays good because the client
    // puts off closing its connections until the outermost pass.
    for (;;) {
        KMessage* received = nullptr;
        const int result = secondary->Receive(received);
        // Takes ownership before the result is checked, so the message is freed on each way out of
        // the iteration.
        const std::unique_ptr<KMessage> message(received);
        if (result != 0) {
            // An empty connection is reported as a failure, told apart only by its root code;
            // other failures are passed up.
            if (KErrorHandler::GetInstance()->GetRootErrorCode() != KNetObject::kErrorNoIncomingData)
                return K_CASCADE_ERROR(kErrorReactToAll);
            break;
        }
        if (!message)
            break;
        if (message->ReactToEvent(&client_) != 0)
            return K_CASCADE_ERROR(kErrorReactToAll);
    }

    // Then the primary connection, within the time budget when there is one.
    if (client_.GetEventHandler()->ReactToSomePendingEvents(client_.GetTimeBudget()) != 0)
        return K_CASCADE_ERROR(kErrorReactToAll);
    return 0;
}
