/*
 * Plays red's part in the LED's changes of state. While red lasts, requests send nothing and just
 * raise the mark of their colour; the tick compares the clock with both marks once red has run out
 * and asks for orange or green. That is how an orange request made during red is remembered
 * without being shown at once.
 */
#include "probe/device/KProbeThreeColouredFeedbackLedStateActiveRed.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {41000, "KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_TRANSITIONTOGREEN)", 0},
    {41001, "KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_TRANSITIONTOORANGE)", 0},
    {41002, "KProbeThreeColouredFeedbackLedStateActiveRed::SetLed(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_SETLED)", 0},
    {41003, "KProbeThreeColouredFeedbackLedStateActiveRed::Go(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_GO)", 0},
    {41004, "KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeFeedbackLedStateNotActive): Error \n\t (KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_TRANSITIONTONOTACTIVE)", 0},
};

}

KProbeThreeColouredFeedbackLedStateActiveRed::KProbeThreeColouredFeedbackLedStateActiveRed(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator)
    : KProbeThreeColouredFeedbackLedState(led, communicator)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeThreeColouredFeedbackLedStateActiveRed");
    KLogger::RegisterStateName(kClassNumber, KProbeThreeColouredFeedbackLed::kRed, "KProbeThreeColouredFeedbackLedStateActiveRed");
}

KProbeThreeColouredFeedbackLedStateActiveRed::~KProbeThreeColouredFeedbackLedStateActiveRed()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeThreeColouredFeedbackLedStateActiveRed::Go()
{
    // One reading serves both comparisons, so the two marks are judged at the same moment. With a
    // red mark of 6000 and an orange mark of 6500, a tick at 6001 asks for orange, while a first
    // tick at 6501 goes straight to green.
    const int64_t now = Now();
    if (now <= Led().GetRedMark())
        return 0;
    // An orange request still within its hold time shows after red.
    const int next = now <= Led().GetOrangeMark() ? KProbeThreeColouredFeedbackLed::kOrange : KProbeThreeColouredFeedbackLed::kGreen;
    if (ChangeState(next) != 0)
        return K_CASCADE_ERROR(41003);
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveRed::SetLed(int colour)
{
    // Neither request changes the state, so there is no command that could fail and the result is
    // 0 for every value. The mark for orange is raised although red stays visible.
    if (colour == KProbeThreeColouredFeedbackLed::kRequestOrange)
        Led().RaiseOrangeMark(HoldEnd());
    else if (colour == KProbeThreeColouredFeedbackLed::kRequestRed)
        Led().RaiseRedMark(HoldEnd());
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&)
{
    // The holds end only with the change: a request that fails changes nothing.
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourOff, 41004))
        return result;
    EndHolds();
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&)
{
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourGreen, 41000))
        return result;
    EndHolds();
    return 0;
}

int KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&)
{
    // No mark is raised here: orange shows for the rest of its own hold, 499 milliseconds when it
    // takes over at 6001 with a mark of 6500.
    return Command(KProbeThreeColouredFeedbackLed::kColourOrange, 41001);
}

int KProbeThreeColouredFeedbackLedStateActiveRed::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&)
{
    // Overrides the base class's refusal, so red to red succeeds without a command.
    return 0;
}
