/*
 * Does no work of its own and lets the client leave only for Connecting.
 */
#include "launcher/corvel/KCorvelConnectionClientStateIdle.h"

int KCorvelConnectionClientStateIdle::HandleEvents()
{
    return 0;
}

int KCorvelConnectionClientStateIdle::TransitionFrom(KCorvelConnectionClientState& previous)
{
    return previous.TransitionTo(*this);
}

int KCorvelConnectionClientStateIdle::TransitionTo(KCorvelConnectionClientStateConnected& next)
{
    // Delegates to the base class's refusal, so a direct jump to Connected fails with 134500.
    return KCorvelConnectionClientState::TransitionTo(next);
}

int KCorvelConnectionClientStateIdle::TransitionTo(KCorvelConnectionClientStateConnecting&)
{
    return 0;
}

int KCorvelConnectionClientStateIdle::TransitionTo(KCorvelConnectionClientStateIdle&)
{
    return 0;
}
