/*
 * Runs one LED's blink as a state machine: SetLed stores the times and enters a state, and each Go
 * lets the current state check the timers and move on. The three state objects live as long as the
 * model and point back to it, so a change only moves an index.
 */
#include "probe/device/KProbeFeedbackLed.h"

#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KProbeFeedbackLedStateActiveOff.h"
#include "probe/device/KProbeFeedbackLedStateActiveOn.h"
#include "probe/device/KProbeFeedbackLedStateNotActive.h"

KProbeFeedbackLed::KProbeFeedbackLed(const KClock& clock)
    : totalTimer_(clock), onTimer_(clock), offTimer_(clock), sendBound_(clock)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeFeedbackLed");
    KLogger::RegisterStateName(KProbeFeedbackLedStateNotActive::kClassNumber, kNotActive, "NOTACTIVE");
    KLogger::RegisterStateName(KProbeFeedbackLedStateActiveOff::kClassNumber, kActiveOff, "ACTIVEOFF");
    KLogger::RegisterStateName(KProbeFeedbackLedStateActiveOn::kClassNumber, kActiveOn, "ACTIVEON");
    states_[kNotActive] = std::make_unique<KProbeFeedbackLedStateNotActive>(this);
    states_[kActiveOff] = std::make_unique<KProbeFeedbackLedStateActiveOff>(this);
    states_[kActiveOn] = std::make_unique<KProbeFeedbackLedStateActiveOn>(this);
    totalTimer_.Start();
    onTimer_.Start();
    offTimer_.Start();
}

KProbeFeedbackLed::~KProbeFeedbackLed()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KProbeFeedbackLed::SetLed(int duration, int offTime, int onTime)
{
    duration_ = duration;
    offTime_ = offTime;
    onTime_ = onTime;
    // The times are stored first because leaving an active state for kNotActive clears them:
    // SetLed(0, 500, 200) on a lit LED ends with all three at 0.
    ChangeState(duration != 0 ? kActiveOn : kNotActive);
    lighting_ = duration != 0;
    // Lit already, the lighting it asks for is seen.
    seenLit_ = shown_.IsSeen(Shown::kLit);
    totalTimer_.Start();
}

int KProbeFeedbackLed::Go()
{
    states_[current_]->Go();
    return current_;
}

bool KProbeFeedbackLed::IsAtRest() const
{
    // A limit on either the duration or the on time would still end the lit state.
    return current_ == kNotActive || (current_ == kActiveOn && duration_ == kNoLimit && onTime_ == kNoLimit);
}

bool KProbeFeedbackLed::IsCarriedOut() const
{
    return IsAtRest() && shown_.IsSeen(Wanted()) && !IsLightingUnseen();
}

KProbeItemReport KProbeFeedbackLed::Report() const
{
    return {IsAtRest(), true, IsCarriedOut(), shown_.IsSeen(Wanted()) && IsAtRest() && IsLightingUnseen()};
}

void KProbeFeedbackLed::ChangeState(int index)
{
    // The old state must still be current here, as its TransitionTo does the work; at() throws on
    // an index outside 0 to 2 before anything changes.
    states_.at(index)->TransitionFrom(*states_[current_]);
    current_ = index;
}

void KProbeFeedbackLed::ClearTimes()
{
    duration_ = 0;
    onTime_ = 0;
    offTime_ = 0;
}
