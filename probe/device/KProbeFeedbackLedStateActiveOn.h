#ifndef KPROBEFEEDBACKLEDSTATEACTIVEON_H
#define KPROBEFEEDBACKLEDSTATEACTIVEON_H

#include "probe/device/KProbeFeedbackLedState.h"

class KProbeFeedbackLedStateActiveOn : public KProbeFeedbackLedState {
public:
    static constexpr int kClassNumber = 415;

    explicit KProbeFeedbackLedStateActiveOn(KProbeFeedbackLed* led);
    ~KProbeFeedbackLedStateActiveOn() override;

    void Go() override;
    void TransitionFrom(KProbeFeedbackLedState& current) override { current.TransitionTo(*this); }
    // Not active: the blink is forgotten. Lit again: the lit phase begins anew.
    void TransitionTo(KProbeFeedbackLedStateNotActive&) override;
    void TransitionTo(KProbeFeedbackLedStateActiveOn&) override;
};

#endif
