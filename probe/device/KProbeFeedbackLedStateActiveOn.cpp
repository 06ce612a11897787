/*
 * Runs the lit part of a blink; the total duration is checked before the on time, so an expired
 * blink ends without another dark phase. Going dark runs no transition code, which leaves the off
 * timer counting from the start of the lit phase.
 */
#include "probe/device/KProbeFeedbackLedStateActiveOn.h"

#include "log/KLogEvents.h"
#include "probe/device/KProbeFeedbackLed.h"

KProbeFeedbackLedStateActiveOn::KProbeFeedbackLedStateActiveOn(KProbeFeedbackLed* led) : KProbeFeedbackLedState(led)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeFeedbackLedStateActiveOn");
}

KProbeFeedbackLedStateActiveOn::~KProbeFeedbackLedStateActiveOn()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeFeedbackLedStateActiveOn::Go()
{
    KProbeFeedbackLed& led = Led();
    if (Past(led.TotalTimer(), led.GetDuration()))
        led.ChangeState(KProbeFeedbackLed::kNotActive);
    else if (Past(led.OnTimer(), led.GetOnTime()))
        led.ChangeState(KProbeFeedbackLed::kActiveOff);
}

void KProbeFeedbackLedStateActiveOn::TransitionTo(KProbeFeedbackLedStateNotActive&)
{
    Led().ClearTimes();
}

void KProbeFeedbackLedStateActiveOn::TransitionTo(KProbeFeedbackLedStateActiveOn&)
{
    // Reached when SetLed asks for light while already lit.
    StartLitPhase();
}
