/*
 * Declares the switched-off state. It overrides TransitionTo for itself and for green only; a
 * change to orange or red reaches the base class's versions through the base reference in
 * TransitionFrom and fails with 1.
 */
#ifndef KPROBETHREECOLOUREDFEEDBACKLEDSTATENOTACTIVE_H
#define KPROBETHREECOLOUREDFEEDBACKLEDSTATENOTACTIVE_H

#include "probe/device/KProbeThreeColouredFeedbackLedState.h"

// Not active: colour requests are ignored; only green can follow.
class KProbeThreeColouredFeedbackLedStateNotActive : public KProbeThreeColouredFeedbackLedState {
public:
    static constexpr int kClassNumber = 411;

    KProbeThreeColouredFeedbackLedStateNotActive(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator);
    ~KProbeThreeColouredFeedbackLedStateNotActive() override;

    int Go() override;
    int SetLed(int colour) override;
    int TransitionFrom(KProbeThreeColouredFeedbackLedState& current) override { return current.TransitionTo(*this); }
    int TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&) override;
    int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&) override;
};

#endif
