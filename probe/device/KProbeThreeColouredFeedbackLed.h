#ifndef KPROBETHREECOLOUREDFEEDBACKLED_H
#define KPROBETHREECOLOUREDFEEDBACKLED_H

#include "probe/device/KProbeSendBound.h"
#include "probe/device/KProbeShownValue.h"
#include "util/KTimeStamp.h"

#include <array>
#include <cstdint>
#include <memory>

class KClock;
class KConnectionToProbe;
class KProbeCommunicatorLink;
class KProbeThreeColouredFeedbackLedState;

// The probe's three-coloured LED: once activated it shows green; the PC's colour requests turn
// it orange or red for the hold time, red winning over orange and orange over green, and it
// falls back by itself. Every change of state sends the probe one colour command, and takes
// place only once the probe took it: a change whose command failed leaves the LED where it was
// (a request fails, and changes nothing; a fall-back is tried again on the next tick). Beside
// its state the LED keeps the colour the probe was last seen to take; a tick that finds the
// probe may show another colour (a new LED, or a command it may or may not have taken) sends
// the state's colour again, within the bound of KProbeSendBound. While that bound has the LED
// wait for its next try, the LED changes state as it would (the PC's commands, the fall-backs)
// without sending, and its next try sends the colour of the state it is in then.
class KProbeThreeColouredFeedbackLed {
public:
    static constexpr int kClassNumber = 406;
    static constexpr int kErrorGo = 40600;
    static constexpr int kErrorSetLed = 40601;
    static constexpr int kErrorActivate = 40602;
    static constexpr int kErrorChangeState = 40603;
    static constexpr int kErrorReset = 40604;

    enum State { kNotActive = 0, kGreen = 1, kOrange = 2, kRed = 3 };
    // The PC's requests; every other value is ignored.
    enum Request { kRequestOrange = 0, kRequestRed = 1 };
    // The probe's colour codes, and a colour not known.
    enum Colour { kColourUnknown = -1, kColourOrange = 0, kColourRed = 1, kColourGreen = 2, kColourOff = 3 };

    static constexpr int kDefaultHoldTime = 1000;

    // Not active; sends nothing.
    KProbeThreeColouredFeedbackLed(KConnectionToProbe* connection, KProbeCommunicatorLink* communicator,
                                   const KClock& clock);
    ~KProbeThreeColouredFeedbackLed();
    KProbeThreeColouredFeedbackLed(const KProbeThreeColouredFeedbackLed&) = delete;
    KProbeThreeColouredFeedbackLed& operator=(const KProbeThreeColouredFeedbackLed&) = delete;

    // The PC's commands. On: green, unless already active; off: not active. 0 or 40602.
    int Activate(bool on);
    // A colour request; 0 or 40601.
    int SetLed(int colour);
    // Whether a colour request asks for anything: the LED is active and the colour is one.
    bool TakesRequest(int colour) const;
    int SetHoldTime(int milliseconds);
    // One tick, and the state's colour sent again when the probe may not show it; 0 or 40600.
    int Go();
    // A failed change leaves the state as it was; 0 or 40603.
    int ChangeState(int index);
    // Back to green (commanded again); 0 or 40604.
    int Reset();

    int GetState() const { return current_; }
    int GetHoldTime() const { return holdTime_; }

    // The colour the probe was last seen to take, or kColourUnknown.
    int GetShownColour() const { return shown_.GetSeen(); }
    // Whether what the PC asked is carried out: the probe was seen to take the state's colour,
    // and the state stays as it is (green or off: a colour's hold and its fall-back are over).
    bool IsCarriedOut() const;
    // What the LED reports when its turn ends: a request whose hold ran out in the turn before
    // the probe showed it is missed.
    KProbeItemReport Report() const { return {IsAtRest(), true, IsCarriedOut(), missed_}; }
    // Whether the LED is active and the probe shows it lit, in any colour, as far as it is known.
    bool ShowsActive() const;
    // Whether the state stays as it is: green or off, no hold to fall back from.
    bool IsAtRest() const { return current_ == kGreen || current_ == kNotActive; }
    // Whether the probe shows the state's colour, or the colour, as far as it is known
    // (KProbeShownValue).
    bool ShowsState() const;
    bool ShowsColour(int colour) const { return shown_.Shows(colour); }

    // Sends the probe the colour code within the LED's bound, unless the probe shows it already,
    // and keeps what the probe was seen to take: the colour, or (the command failed, or the
    // wireless kit answered for the probe) none known. 0 or the failure's code; 0 without
    // sending while the bound has the LED wait, the probe showing what it showed.
    int SendColour(KProbeCommunicatorLink& communicator, int colour);
    KProbeSendBound& GetSendBound() { return sendBound_; }

    // The LED's clock, started with it, in milliseconds: it runs on for as long as the LED
    // lives, so that a hold begun after weeks ends as one begun on the first day.
    int64_t Now() const { return clock_.GetElapsedMs64(); }
    int64_t GetRedMark() const { return redMark_; }
    int64_t GetOrangeMark() const { return orangeMark_; }
    // A mark only grows: the later of the two times stands.
    void RaiseRedMark(int64_t mark);
    void RaiseOrangeMark(int64_t mark);

private:
    [[maybe_unused]] KConnectionToProbe* connection_;
    int64_t redMark_ = 0;
    int64_t orangeMark_ = 0;
    int holdTime_ = kDefaultHoldTime;
    std::array<std::unique_ptr<KProbeThreeColouredFeedbackLedState>, 4> states_;
    int current_ = kNotActive;
    KTimeStamp clock_;
    KProbeSendBound sendBound_;
    KProbeShownValue<int> shown_ {sendBound_, kColourUnknown};
    // Whether the PC's last colour request has not been seen yet: the probe has not shown its
    // colour, or red over it, since. A request whose hold is over before it was seen was missed.
    // Judged by the colour asked, not the state's: a state whose fall-back was refused stays as
    // it was, while the probe may show the colour asked all along.
    bool requestUnseen_ = false;
    int requestColour_ = kColourUnknown;
    bool missed_ = false;
};

#endif
