/*
 * Services both connections while the client is connected and closes them on the way to Connecting
 * or Idle.
 */
#include "launcher/corvel/KCorvelConnectionClientStateConnected.h"

#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

namespace {

const int kErrorHandleEvents = 134800;

}

int KCorvelConnectionClientStateConnected::HandleEvents()
{
    if (ReactToAllPendingEventsOnClientServerConnection() != 0)
        return K_CASCADE_ERROR(kErrorHandleEvents);
    return 0;
}

int KCorvelConnectionClientStateConnected::TransitionFrom(KCorvelConnectionClientState& previous)
{
    // The object being left picks the override, and this state's class picks the overload; coming
    // from Idle, this yields 134500.
    return previous.TransitionTo(*this);
}

int KCorvelConnectionClientStateConnected::TransitionTo(KCorvelConnectionClientStateConnected&)
{
    // Staying connected must not call Close, which would delete the live connections.
    return 0;
}

int KCorvelConnectionClientStateConnected::TransitionTo(KCorvelConnectionClientStateConnecting&)
{
    client_.Close();
    return 0;
}

int KCorvelConnectionClientStateConnected::TransitionTo(KCorvelConnectionClientStateIdle&)
{
    client_.Close();
    return 0;
}
