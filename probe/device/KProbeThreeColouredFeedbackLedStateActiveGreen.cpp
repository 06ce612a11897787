/*
 * Plays green's part in the LED's changes of state. Green has no hold to run out, so its tick does
 * nothing and it is left only on demand. A colour request asks the LED for the new state, and the
 * call comes back to the TransitionTo overload for that state, which commands the colour first and
 * raises the hold mark after it.
 */
#include "probe/device/KProbeThreeColouredFeedbackLedStateActiveGreen.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {40800, "KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeFeedbackLedStateActiveOrange): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEGREEN_TRANSITIONTOORANGE)", 0},
    {40801, "KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeFeedbackLedStateActiveRed): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEGREEN_TRANSITIONTORED)", 0},
    {40802, "KProbeThreeColouredFeedbackLedStateActiveGreen::SetLed(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEGREEN_SETLED)", 0},
    {40803, "KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeFeedbackLedStateNotActive): Error \n\t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEGREEN_TRANSITIONTONOTACTIVE)", 0},
};

}

KProbeThreeColouredFeedbackLedStateActiveGreen::KProbeThreeColouredFeedbackLedStateActiveGreen(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator)
    : KProbeThreeColouredFeedbackLedState(led, communicator)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeThreeColouredFeedbackLedStateActiveGreen");
    KLogger::RegisterStateName(kClassNumber, KProbeThreeColouredFeedbackLed::kGreen, "KProbeThreeColouredFeedbackLedStateActiveGreen");
}

KProbeThreeColouredFeedbackLedStateActiveGreen::~KProbeThreeColouredFeedbackLedStateActiveGreen()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeThreeColouredFeedbackLedStateActiveGreen::Go()
{
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveGreen::SetLed(int colour)
{
    // A value that is neither request leaves the result at 0, so it counts as success and sends
    // nothing.
    int result = 0;
    if (colour == KProbeThreeColouredFeedbackLed::kRequestOrange)
        result = ChangeState(KProbeThreeColouredFeedbackLed::kOrange);
    else if (colour == KProbeThreeColouredFeedbackLed::kRequestRed)
        result = ChangeState(KProbeThreeColouredFeedbackLed::kRed);
    if (result != 0)
        return K_CASCADE_ERROR(40802);
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&)
{
    // The holds end only with the change: a request that fails changes nothing.
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourOff, 40803))
        return result;
    EndHolds();
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&)
{
    // Asking for green while green succeeds without a command; the base class's version would
    // return 1 and make the change fail.
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&)
{
    // The mark follows the command, so a failed command leaves it alone. If the command is over at
    // 5200 and the hold time is 1000, the orange mark becomes 6200, and orange's tick falls back
    // once the clock reads 6201 or more.
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourOrange, 40800))
        return result;
    Led().RaiseOrangeMark(HoldEnd());
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveGreen::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&)
{
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourRed, 40801))
        return result;
    // The red mark alone is raised; the orange mark keeps its value, which red's tick reads when
    // it chooses what comes next.
    Led().RaiseRedMark(HoldEnd());
    return 0;
}
