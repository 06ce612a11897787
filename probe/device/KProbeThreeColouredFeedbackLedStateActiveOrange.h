/*
 * Declares the orange state, which leaves by itself through its tick or for red on request. It
 * overrides all four TransitionTo overloads, so a change to any of the LED's states is defined
 * from here.
 */
#ifndef KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_H
#define KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEORANGE_H

#include "probe/device/KProbeThreeColouredFeedbackLedState.h"

// Orange until the orange mark has passed; a red request shows red.
class KProbeThreeColouredFeedbackLedStateActiveOrange : public KProbeThreeColouredFeedbackLedState {
public:
    static constexpr int kClassNumber = 409;

    KProbeThreeColouredFeedbackLedStateActiveOrange(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator);
    ~KProbeThreeColouredFeedbackLedStateActiveOrange() override;

    int Go() override;
    int SetLed(int colour) override;
    // The type of *this selects the current state's overload for orange, whichever state that is.
    int TransitionFrom(KProbeThreeColouredFeedbackLedState& current) override { return current.TransitionTo(*this); }
    int TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&) override;
};

#endif
