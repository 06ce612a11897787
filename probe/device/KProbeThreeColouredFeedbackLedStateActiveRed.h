/*
 * Declares the red state, which colour requests cannot end: they change how long it lasts and what
 * follows it. All four TransitionTo overloads are overridden, since red can fall back to orange or
 * green and can also be switched off.
 */
#ifndef KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_H
#define KPROBETHREECOLOUREDFEEDBACKLEDSTATEACTIVERED_H

#include "probe/device/KProbeThreeColouredFeedbackLedState.h"

// Red until the red mark has passed; then orange while its mark lasts, else green.
class KProbeThreeColouredFeedbackLedStateActiveRed : public KProbeThreeColouredFeedbackLedState {
public:
    static constexpr int kClassNumber = 410;

    KProbeThreeColouredFeedbackLedStateActiveRed(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator);
    ~KProbeThreeColouredFeedbackLedStateActiveRed() override;

    int Go() override;
    int SetLed(int colour) override;
    // The type of *this selects the current state's overload for red.
    int TransitionFrom(KProbeThreeColouredFeedbackLedState& current) override { return current.TransitionTo(*this); }
    int TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&) override;
};

#endif
