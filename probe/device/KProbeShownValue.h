#ifndef KPROBESHOWNVALUE_H
#define KPROBESHOWNVALUE_H

#include "probe/device/KProbeSendBound.h"

#include <cstdint>

// What a device model knows the probe shows of one of its values (a LED's light, a colour, the
// beeper's switch or frequency, the volume): the one rule for every item alike. The model keeps
// the value the probe was seen to take and the value it was last known to show. A send the probe
// may or may not have taken (it went out, and no answer came in time) leaves what it was seen to
// take unknown, and what it was last known to show stands: the probe shows that value still, and a
// send of it only makes sure. An answer that comes after its wait is no less an answer: the value
// whose send it answers is seen from then on. One that does not come, looked for before the next
// command, most likely was not given: the probe most likely did not take the send. A send the
// probe cannot have taken (the wireless kit answered it, or it never went out) changes nothing.
template <class T>
class KProbeShownValue {
public:
    // Nothing known, the value that stands for it; the sends go within the bound, which outlives
    // this.
    KProbeShownValue(KProbeSendBound& bound, T unknown)
        : bound_(bound), seen_(unknown), lastKnown_(unknown), unknown_(unknown), sent_(unknown)
    {
    }

    T GetSeen() const { return TakenLate() ? sent_ : seen_; }
    bool IsSeen(T value) const { return GetSeen() == value; }
    // Whether the probe shows the value: seen to take it, or last known to show it.
    bool Shows(T value) const { return IsSeen(value) || OnlyMakesSure(value); }
    // Whether a send of the value only makes sure: the probe is last known to show it.
    bool OnlyMakesSure(T value) const { return GetSeen() == unknown_ && lastKnown_ == value; }

    // Sends the value within the bound (KProbeSendBound::Send, the call sending it), and keeps
    // what the outcome tells; Send's result.
    template <class Call>
    int Send(KProbeCommunicatorLink& communicator, int command, T value, Call call)
    {
        Update();
        const bool makesSure = OnlyMakesSure(value);
        const int result = bound_.Send(communicator, command, call, makesSure);
        if (result == 0) {
            seen_ = value;
            lastKnown_ = value;
        } else if (result != KProbeSendBound::kWaits && bound_.LastMayHaveBeenTaken()) {
            seen_ = unknown_;
            sent_ = value;
            sentCall_ = bound_.GetLastCall();
        }
        return result;
    }

    // Keeps what an answer that came after its wait told, for good.
    void Update()
    {
        if (!TakenLate())
            return;
        seen_ = sent_;
        lastKnown_ = sent_;
        sentCall_ = 0;
    }

private:
    // Whether the probe took the last send it may have taken, its answer come late.
    bool TakenLate() const { return sentCall_ != 0 && bound_.WasTakenLate(sentCall_); }

    KProbeSendBound& bound_;
    T seen_;
    T lastKnown_;
    T unknown_;
    // The value of the last send the probe may have taken, and its call (0: none).
    T sent_;
    uint64_t sentCall_ = 0;
};

#endif
