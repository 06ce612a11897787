#ifndef KPROBEFEEDBACKLED_H
#define KPROBEFEEDBACKLED_H

#include "probe/device/KProbeSendBound.h"
#include "probe/device/KProbeShownValue.h"
#include "util/KTimeStamp.h"

#include <array>
#include <memory>

class KClock;
class KProbeFeedbackLedState;

// One single-colour feedback LED of the probe as a blink: lit for the on time, dark until the
// off time has passed since it was lit, repeated until the total duration has passed. The
// model sends nothing itself: the probe connection switches the real LED whenever what the
// blink says (lit in kActiveOn, dark otherwise) is not what the real LED was last seen to take,
// which the model keeps beside it.
class KProbeFeedbackLed {
public:
    static constexpr int kClassNumber = 412;

    enum State { kNotActive = 0, kActiveOff = 1, kActiveOn = 2 };

    // What the real LED was last seen to take. Not known for a new model: the probe may show
    // anything until it took a command, and a command it may or may not have taken (it was
    // refused, left unanswered or answered by the wireless kit) leaves it not known again.
    enum class Shown { kUnknown, kDark, kLit };

    // A total duration or on time without limit.
    static constexpr int kNoLimit = -1;

    explicit KProbeFeedbackLed(const KClock& clock);
    ~KProbeFeedbackLed();
    KProbeFeedbackLed(const KProbeFeedbackLed&) = delete;
    KProbeFeedbackLed& operator=(const KProbeFeedbackLed&) = delete;

    // A total duration of 0 switches the LED off; any other starts the blink lit.
    void SetLed(int duration, int offTime, int onTime);

    // One tick; the state index after it.
    int Go();

    void ChangeState(int index);
    void Reset() { ChangeState(kNotActive); }

    int GetState() const { return current_; }
    int GetDuration() const { return duration_; }
    int GetOnTime() const { return onTime_; }
    int GetOffTime() const { return offTime_; }

    Shown GetShown() const { return shown_.GetSeen(); }
    // Whether the blink will not change what it says any more: not active, or lit for good.
    bool IsAtRest() const;
    // Whether the last SetLed asked for light and the real LED has not been seen lit since.
    bool IsLightingUnseen() const { return lighting_ && !seenLit_; }
    // Whether what the PC asked is carried out: the blink is at rest, the real LED was seen to
    // take what it says, and light it asked for was seen.
    bool IsCarriedOut() const;
    // What the LED reports when its turn ends: a lighting over before it was seen is missed, once
    // the real LED was seen to take what the blink says at rest.
    KProbeItemReport Report() const;
    // Whether the real LED shows what the blink says now, as far as it is known
    // (KProbeShownValue).
    bool ShowsWanted() const { return shown_.Shows(Wanted()); }

    // Switches the real LED to what the blink says, unless it was seen to take that, within the
    // LED's bound: call (lit) sends the command. Send's result (KProbeShownValue), 0 when
    // nothing was to be sent.
    template <class Call>
    int Switch(KProbeCommunicatorLink& communicator, Call call)
    {
        shown_.Update();
        const Shown wanted = Wanted();
        const bool lit = wanted == Shown::kLit;
        const int result = shown_.IsSeen(wanted) ? 0 : shown_.Send(communicator, lit, wanted, [&] { return call(lit); });
        seenLit_ = seenLit_ || shown_.IsSeen(Shown::kLit);
        return result;
    }

    // When the probe connection may switch the LED for a probe that does not take it.
    KProbeSendBound& GetSendBound() { return sendBound_; }

    // For the states.
    void ClearTimes();
    KTimeStamp& TotalTimer() { return totalTimer_; }
    KTimeStamp& OnTimer() { return onTimer_; }
    KTimeStamp& OffTimer() { return offTimer_; }

private:
    // What the blink says the real LED is to show now.
    Shown Wanted() const { return current_ == kActiveOn ? Shown::kLit : Shown::kDark; }

    int duration_ = 0;
    int onTime_ = 0;
    int offTime_ = 0;
    KTimeStamp totalTimer_;
    KTimeStamp onTimer_;
    KTimeStamp offTimer_;
    int current_ = kNotActive;
    std::array<std::unique_ptr<KProbeFeedbackLedState>, 3> states_;
    KProbeSendBound sendBound_;
    KProbeShownValue<Shown> shown_ {sendBound_, Shown::kUnknown};
    bool lighting_ = false;
    bool seenLit_ = false;
};

#endif
