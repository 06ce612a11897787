/*
 * Links each state to the LED that owns it: commands, changes of state and clock readings all go
 * through the LED, so the states keep no time or colour of their own. A failure gets one more
 * error code on its way up, from the change of state or from the transition that asked for the
 * command.
 */
#include "probe/device/KProbeThreeColouredFeedbackLedState.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {40700, "KProbeThreeColouredFeedbackLedState::ChangeState(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATE_CHANGESTATE)", 0},
    {40701, "KProbeThreeColouredFeedbackLedState::SendMessageToChangeLedColour(): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATE_SENDMESSAGETOCHANGELEDCOLOUR)", 0},
};

}

KProbeThreeColouredFeedbackLedState::~KProbeThreeColouredFeedbackLedState()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeThreeColouredFeedbackLedState::ChangeState(int index)
{
    if (led_->ChangeState(index) != 0)
        return K_CASCADE_ERROR(kErrorChangeState);
    return 0;
}

int KProbeThreeColouredFeedbackLedState::ShowColour(int colour)
{
    return led_->SendColour(*communicator_, colour);
}

int KProbeThreeColouredFeedbackLedState::Command(int colour, int code)
{
    if (ShowColour(colour) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int64_t KProbeThreeColouredFeedbackLedState::Now() const
{
    return led_->Now();
}

int64_t KProbeThreeColouredFeedbackLedState::HoldEnd() const
{
    // At 5200 with a hold time of 1000 this gives 6200. The transitions call it after their
    // command, so the time the command took does not shorten the hold.
    return led_->Now() + led_->GetHoldTime();
}

void KProbeThreeColouredFeedbackLedState::EndHolds()
{
    led_->RaiseRedMark(Now());
    led_->RaiseOrangeMark(Now());
}
