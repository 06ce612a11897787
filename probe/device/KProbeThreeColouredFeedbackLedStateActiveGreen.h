/*
 * Declares the green state, the one state in which both colour requests lead to a change. It
 * overrides all four TransitionTo overloads, so no change out of green ends in the base class's
 * refusal.
 */
#ifndef KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEGREEN_H
#define KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVEGREEN_H

#include "probe/device/KProbeThreeColouredFeedbackLedState.h"

// Green: a colour request shows its colour.
class KProbeThreeColouredFeedbackLedStateActiveGreen : public KProbeThreeColouredFeedbackLedState {
public:
    static constexpr int kClassNumber = 408;

    KProbeThreeColouredFeedbackLedStateActiveGreen(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator);
    ~KProbeThreeColouredFeedbackLedStateActiveGreen() override;

    int Go() override;
    int SetLed(int colour) override;
    // Inside this class *this has the green type, which selects the current state's overload for
    // green.
    int TransitionFrom(KProbeThreeColouredFeedbackLedState& current) override { return current.TransitionTo(*this); }
    int TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&) override;
};

#endif
