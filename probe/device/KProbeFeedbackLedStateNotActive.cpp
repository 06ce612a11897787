/*
 * Rests while no blink runs: Go does nothing, so only a ChangeState from outside, such as
 * SetLed's, leaves this state.
 */
#include "probe/device/KProbeFeedbackLedStateNotActive.h"

#include "log/KLogEvents.h"
#include "probe/device/KProbeFeedbackLed.h"

KProbeFeedbackLedStateNotActive::KProbeFeedbackLedStateNotActive(KProbeFeedbackLed* led) : KProbeFeedbackLedState(led)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeFeedbackLedStateNotActive");
}

KProbeFeedbackLedStateNotActive::~KProbeFeedbackLedStateNotActive()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeFeedbackLedStateNotActive::Go()
{
}

void KProbeFeedbackLedStateNotActive::TransitionTo(KProbeFeedbackLedStateActiveOn&)
{
    StartLitPhase();
}

void KProbeFeedbackLedStateNotActive::TransitionTo(KProbeFeedbackLedStateActiveOff&)
{
    // No lit phase came before, so the off time counts from here.
    Led().OffTimer().Start();
}
