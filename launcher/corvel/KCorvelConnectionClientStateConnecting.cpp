/*
 * Drives the connector while the client looks for a server, one step per call. The finished
 * connections do not come back through HandleEvents: the connector hands them to the client it was
 * given at construction. Only the way to Idle stops the connector.
 */
#include "launcher/corvel/KCorvelConnectionClientStateConnecting.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

namespace {

const int kErrorHandleEvents = 134700;

}

KCorvelConnectionClientStateConnecting::KCorvelConnectionClientStateConnecting(KCorvelConnectionClient& client,
                                                                               KCorvelClientInfo& clientInfo)
    : KCorvelConnectionClientState(client), connector_(&client, clientInfo)
{
}

int KCorvelConnectionClientStateConnecting::HandleEvents()
{
    // Start runs again whenever a step finds the connector idle; its failure is the only one
    // reported to the caller.
    if (connector_.GetState() == KDoubleConnectionConnector::IDLE && connector_.Start() != 0)
        return K_CASCADE_ERROR(kErrorHandleEvents);
    // A failed step is the connector's to retry: connecting ends by success or by the client's
    // time limit.
    connector_.Go();
    return 0;
}

int KCorvelConnectionClientStateConnecting::TransitionFrom(KCorvelConnectionClientState& previous)
{
    return previous.TransitionTo(*this);
}

int KCorvelConnectionClientStateConnecting::TransitionTo(KCorvelConnectionClientStateConnected&)
{
    return 0;
}

int KCorvelConnectionClientStateConnecting::TransitionTo(KCorvelConnectionClientStateConnecting&)
{
    return 0;
}

int KCorvelConnectionClientStateConnecting::TransitionTo(KCorvelConnectionClientStateIdle&)
{
    connector_.Stop();
    return 0;
}
