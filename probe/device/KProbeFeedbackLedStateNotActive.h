/*
 * Declares the resting state of the LED, which starts the timers that the state entered next
 * relies on.
 */
#ifndef KPROBEFEEDBACKLEDSTATENOTACTIVE_H
#define KPROBEFEEDBACKLEDSTATENOTACTIVE_H

#include "probe/device/KProbeFeedbackLedState.h"

class KProbeFeedbackLedStateNotActive : public KProbeFeedbackLedState {
public:
    static constexpr int kClassNumber = 414;

    explicit KProbeFeedbackLedStateNotActive(KProbeFeedbackLed* led);
    ~KProbeFeedbackLedStateNotActive() override;

    void Go() override;
    // From this state to itself the empty base overload runs, so a Reset at rest changes no times
    // or timers.
    void TransitionFrom(KProbeFeedbackLedState& current) override { current.TransitionTo(*this); }
    // Dark: the off timer runs from now. Lit: a lit phase begins.
    void TransitionTo(KProbeFeedbackLedStateActiveOn&) override;
    void TransitionTo(KProbeFeedbackLedStateActiveOff&) override;
};

#endif
