/*
 * Gives the LED states a shared expiry test and one restart for both phase timers, so on time and
 * off time count from the same moment.
 */
#include "probe/device/KProbeFeedbackLedState.h"

#include "log/KLogEvents.h"
#include "probe/device/KProbeFeedbackLed.h"

KProbeFeedbackLedState::~KProbeFeedbackLedState()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

bool KProbeFeedbackLedState::Past(const KTimeStamp& timer, int milliseconds)
{
    return milliseconds != KProbeFeedbackLed::kNoLimit && timer.IsPast(milliseconds);
}

void KProbeFeedbackLedState::StartLitPhase()
{
    led_->OnTimer().Start();
    led_->OffTimer().Start();
}
