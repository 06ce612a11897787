#ifndef KPROBETHREECOLOUREDFEEDBACKLEDSTATE_H
#define KPROBETHREECOLOUREDFEEDBACKLEDSTATE_H

#include <cstdint>

class KProbeCommunicatorLink;
class KProbeThreeColouredFeedbackLed;
class KProbeThreeColouredFeedbackLedStateActiveGreen;
class KProbeThreeColouredFeedbackLedStateActiveOrange;
class KProbeThreeColouredFeedbackLedStateActiveRed;
class KProbeThreeColouredFeedbackLedStateNotActive;

// A state of the three-coloured LED. A change of state asks the new state's TransitionFrom
// with the current one, which runs the current state's TransitionTo for the new state's kind;
// a change that no state defines fails with 1.
class KProbeThreeColouredFeedbackLedState {
public:
    static constexpr int kClassNumber = 407;
    static constexpr int kErrorChangeState = 40700;

    KProbeThreeColouredFeedbackLedState(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator)
        : led_(led), communicator_(communicator)
    {
    }
    virtual ~KProbeThreeColouredFeedbackLedState();
    KProbeThreeColouredFeedbackLedState(const KProbeThreeColouredFeedbackLedState&) = delete;
    KProbeThreeColouredFeedbackLedState& operator=(const KProbeThreeColouredFeedbackLedState&) = delete;

    virtual int Go() = 0;
    virtual int SetLed(int colour) = 0;
    virtual int TransitionFrom(KProbeThreeColouredFeedbackLedState& current) = 0;
    virtual int TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&) { return 1; }
    virtual int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&) { return 1; }
    virtual int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveOrange&) { return 1; }
    virtual int TransitionTo(KProbeThreeColouredFeedbackLedStateActiveRed&) { return 1; }

    // Sends the probe the colour code through the LED (KProbeThreeColouredFeedbackLed::SendColour);
    // 0 or the failure's code.
    int ShowColour(int colour);

protected:
    // The LED's change of state; 0 or 40700.
    int ChangeState(int index);
    // The colour command; 0, or code after the communicator's failure.
    int Command(int colour, int code);

    KProbeThreeColouredFeedbackLed& Led() { return *led_; }
    int64_t Now() const;
    // Now plus the hold time, on the LED's clock.
    int64_t HoldEnd() const;
    // Both marks raised to now: nothing held any longer.
    void EndHolds();

private:
    KProbeThreeColouredFeedbackLed* led_;
    KProbeCommunicatorLink* communicator_;
};

#endif
