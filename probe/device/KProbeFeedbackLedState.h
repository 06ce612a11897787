#ifndef KPROBEFEEDBACKLEDSTATE_H
#define KPROBEFEEDBACKLEDSTATE_H

class KProbeFeedbackLed;
class KProbeFeedbackLedStateActiveOff;
class KProbeFeedbackLedStateActiveOn;
class KProbeFeedbackLedStateNotActive;
class KTimeStamp;

// A state of a feedback LED. A change of state asks the new state's TransitionFrom with the
// current one, which runs the current state's TransitionTo for the new state's kind: what a
// change does depends on both.
class KProbeFeedbackLedState {
public:
    static constexpr int kClassNumber = 413;

    explicit KProbeFeedbackLedState(KProbeFeedbackLed* led) : led_(led) {}
    virtual ~KProbeFeedbackLedState();
    KProbeFeedbackLedState(const KProbeFeedbackLedState&) = delete;
    KProbeFeedbackLedState& operator=(const KProbeFeedbackLedState&) = delete;

    virtual void Go() = 0;
    virtual void TransitionFrom(KProbeFeedbackLedState& current) = 0;
    virtual void TransitionTo(KProbeFeedbackLedStateNotActive&) {}
    virtual void TransitionTo(KProbeFeedbackLedStateActiveOn&) {}
    virtual void TransitionTo(KProbeFeedbackLedStateActiveOff&) {}

protected:
    KProbeFeedbackLed& Led() { return *led_; }
    // Whether more than the milliseconds have passed; a value of -1 never passes.
    static bool Past(const KTimeStamp& timer, int milliseconds);
    // The on timer and the off timer both start now: a lit phase begins.
    void StartLitPhase();

private:
    KProbeFeedbackLed* led_;
};

#endif
