/*
 * Runs the dark part of a blink until the total duration ends it or the off time starts the next
 * lit phase. With on time 200 and off time 1000, the LED is dark for about 800 ms.
 */
#include "probe/device/KProbeFeedbackLedStateActiveOff.h"

#include "log/KLogEvents.h"
#include "probe/device/KProbeFeedbackLed.h"

KProbeFeedbackLedStateActiveOff::KProbeFeedbackLedStateActiveOff(KProbeFeedbackLed* led) : KProbeFeedbackLedState(led)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeFeedbackLedStateActiveOff");
}

KProbeFeedbackLedStateActiveOff::~KProbeFeedbackLedStateActiveOff()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeFeedbackLedStateActiveOff::Go()
{
    KProbeFeedbackLed& led = Led();
    if (Past(led.TotalTimer(), led.GetDuration())) {
        led.ChangeState(KProbeFeedbackLed::kNotActive);
    } else if (Past(led.OffTimer(), led.GetOffTime())) {
        // The off time counts from the start of the lit phase: past it, the next one begins.
        if (led.GetOnTime() > 0)
            led.ChangeState(KProbeFeedbackLed::kActiveOn);
        // With an on time of 0 the LED stays dark and this restart merely begins another off time.
        led.OffTimer().Start();
    }
}

void KProbeFeedbackLedStateActiveOff::TransitionTo(KProbeFeedbackLedStateNotActive&)
{
    Led().ClearTimes();
}

void KProbeFeedbackLedStateActiveOff::TransitionTo(KProbeFeedbackLedStateActiveOn&)
{
    StartLitPhase();
}
