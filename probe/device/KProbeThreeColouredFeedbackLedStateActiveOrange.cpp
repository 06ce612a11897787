/*
 * Plays orange's part in the LED's changes of state: it lasts until the clock passes the orange
 * mark, and the tick then asks for green. Another orange request moves the mark, while a red
 * request changes the state. Each transition that commands a colour does so before it touches a
 * mark, so a failed command leaves the marks as they were.
 */
#include "probe/device/KProbeThreeColouredFeedbackLedStateActiveOrange.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {40900, "KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeFeedbackLedStateActiveGreen): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_TRANSITIONTOGREEN)", 0},
    {40901, "KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeFeedbackLedStateActiveRed): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_TRANSITIONTOGREEN)", 0},
    {40902, "KProbeThreeColouredFeedbackLedStateActiveOrange::SetLed()): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_SETLED)", 0},
    {40903, "KProbeThreeColouredFeedbackLedStateActiveOrange::Go(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_GO)", 0},
    {40904, "KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeFeedbackLedStateNotActive): Error \n\t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_TRANSITIONTONOTACTIVE)", 0},
};

}

KProbeThreeColouredFeedbackLedStateActiveOrange::KProbeThreeColouredFeedbackLedStateActiveOrange(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator)
    : KProbeThreeColouredFeedbackLedState(led, communicator)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeThreeColouredFeedbackLedStateActiveOrange");
    KLogger::RegisterStateName(kClassNumber, KProbeThreeColouredFeedbackLed::kOrange, "KProbeThreeColouredFeedbackLedStateActiveOrange");
}

KProbeThreeColouredFeedbackLedStateActiveOrange::~KProbeThreeColouredFeedbackLedStateActiveOrange()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeThreeColouredFeedbackLedStateActiveOrange::Go()
{
    // The comparison is strict: with a mark of 6200, orange stays at 6200 and asks for green at
    // 6201. When the change fails the mark is still in the past, so the next tick asks again.
    if (Now() > Led().GetOrangeMark() && ChangeState(KProbeThreeColouredFeedbackLed::kGreen) != 0)
        return K_CASCADE_ERROR(40903);
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveOrange::SetLed(int colour)
{
    // More orange lengthens the hold without a command: a request at 5200 gives a mark of 6200,
    // one at 5900 moves it to 6900, with a hold time of 1000. Unknown values fall through to 0.
    if (colour == KProbeThreeColouredFeedbackLed::kRequestOrange)
        Led().RaiseOrangeMark(HoldEnd());
    else if (colour == KProbeThreeColouredFeedbackLed::kRequestRed && ChangeState(KProbeThreeColouredFeedbackLed::kRed) != 0)
        return K_CASCADE_ERROR(40902);
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&)
{
    // The holds end only with the change: a request that fails changes nothing.
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourOff, 40904))
        return result;
    EndHolds();
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&)
{
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourGreen, 40900))
        return result;
    EndHolds();
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&)
{
    // Without this override the base class's 1 would make a change from orange to orange fail.
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveOrange::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&)
{
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourRed, 40901))
        return result;
    // The orange mark is left as it is, so orange can return after red for whatever is left of its
    // hold.
    Led().RaiseRedMark(HoldEnd());
    return 0;
}
