/*
 * Keeps the link at rest while there is no probe, and moves it to Connecting either as soon as a
 * probe is reported or at the next step that finds one.
 */
#include "probe/core/KConnectionToCorvelStateIdle.h"

#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/core/KConnectionToCorvelStateConnected.h"
#include "probe/core/KConnectionToCorvelStateConnecting.h"
#include "probe/core/KSondrixConnectionToCorvel.h"

namespace {

const int kTransitionToConnectingPoint = 0;
const int kOnProbeDisconnectedPoint = 1;

}

KConnectionToCorvelStateIdle::KConnectionToCorvelStateIdle(KSondrixConnectionToCorvel* link)
    : KConnectionToCorvelState(link)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToCorvelStateIdle");
    KLogger::RegisterStateName(kClassNumber, KSondrixConnectionToCorvel::kIdle, "KConnectionToCorvelStateIdle");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToConnectingPoint,
                                     "TransitionTo(KConnectionToCorvelStateConnecting)");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeDisconnectedPoint, "OnProbeDisconnected()");
}

KConnectionToCorvelStateIdle::~KConnectionToCorvelStateIdle()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KConnectionToCorvelStateIdle::TransitionFrom(KConnectionToCorvelState* current)
{
    // The type of `this` picks the overload, so the state being left runs its own code for a move
    // to Idle.
    return current->TransitionTo(this);
}

int KConnectionToCorvelStateIdle::TransitionTo(KConnectionToCorvelStateIdle*)
{
    return 0;
}

int KConnectionToCorvelStateIdle::TransitionTo(KConnectionToCorvelStateConnecting*)
{
    KLogTimingPoint(kClassNumber, kTransitionToConnectingPoint, 0, this);
    return 0;
}

// Sends nothing to the PC: the connection sequence runs in Connecting's overload, and this class
// asks only for kConnecting.
int KConnectionToCorvelStateIdle::TransitionTo(KConnectionToCorvelStateConnected*)
{
    return 0;
}

int KConnectionToCorvelStateIdle::OnProbeConnected(KSystemInfoProbe*)
{
    // A failed change is not passed on here; while the link stays idle with a probe, each Go()
    // asks for the same change again and reports its failure as kErrorGo.
    ChangeState(KSondrixConnectionToCorvel::kConnecting);
    return 0;
}

int KConnectionToCorvelStateIdle::OnProbeDisconnected()
{
    KLogTimingPoint(kClassNumber, kOnProbeDisconnectedPoint, 0, this);
    return 0;
}

int KConnectionToCorvelStateIdle::Go()
{
    if (link_->IsProbeConnected() == 0)
        return 0;
    if (ChangeState(KSondrixConnectionToCorvel::kConnecting) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    return 0;
}
