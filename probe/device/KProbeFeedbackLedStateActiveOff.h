/*
 * Declares the dark phase of a running blink, which ends in a new lit phase or in no blink at all.
 */
#ifndef KPROBEFEEDBACKLEDSTATEACTIVEOFF_H
#define KPROBEFEEDBACKLEDSTATEACTIVEOFF_H

#include "probe/device/KProbeFeedbackLedState.h"

class KProbeFeedbackLedStateActiveOff : public KProbeFeedbackLedState {
public:
    static constexpr int kClassNumber = 416;

    explicit KProbeFeedbackLedStateActiveOff(KProbeFeedbackLed* led);
    ~KProbeFeedbackLedStateActiveOff() override;

    void Go() override;
    // Passing *this picks the overload for this class, so the state being left decides what
    // happens.
    void TransitionFrom(KProbeFeedbackLedState& current) override { current.TransitionTo(*this); }
    // Not active: the blink is forgotten. Lit: a lit phase begins.
    void TransitionTo(KProbeFeedbackLedStateNotActive&) override;
    void TransitionTo(KProbeFeedbackLedStateActiveOn&) override;
};

#endif
