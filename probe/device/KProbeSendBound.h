#ifndef KPROBESENDBOUND_H
#define KPROBESENDBOUND_H

#include "probe/device/KProbeCommunicatorLink.h"

#include <cstdint>
#include <string>

// How often one item of a device model (a LED, the beeper, the volume) is sent to a probe that
// does not take it. A model sends what the probe may not show again on the ticks until the
// probe takes it, but not without end: after kMostSends sends in a row that went out and were
// not taken (left unanswered, answered late, or answered by the wireless kit), the item is given
// up, and the model sends nothing more for it until it is renewed, by the next command for it
// (the PC's) or by a new model (the next identification). A command refused before it went out,
// because another command is being recovered, was no send and does not count. So a probe that
// never takes one command costs the loop a few held ticks, not every tick.
class KProbeSendBound {
public:
    static constexpr int kMostSends = 3;

    // A new command for the item: the sends count anew. askedByPc: whether the PC asked for it
    // (and is to hear when it is given up) or the probe process did.
    void Renew(bool askedByPc);

    // One command of the item: send() calls the communicator. 0 when the probe took it, else the
    // failure's code, counted when the command went out; the item is given up at the last send.
    template <class Call>
    int Send(KProbeCommunicatorLink& communicator, Call send)
    {
        const uint64_t before = communicator.GetCommandsSent();
        const int result = communicator.CheckTaken(send());
        if (result != 0)
            NotTaken(communicator.GetCommandsSent() != before);
        return result;
    }

    // The probe shows what the model wanted of the item: the sends count anew.
    void Settled() { sends_ = 0; }

    bool IsGivenUp() const { return givenUp_; }
    // Whether the probe did not take the last send, and the item is not given up yet.
    bool IsFailing() const { return sends_ > 0 && !givenUp_; }
    bool IsAskedByPc() const { return askedByPc_; }
    // Whether the probe may have taken the last send that failed: it went out, and the wireless
    // kit did not answer it for the probe.
    bool LastMayHaveBeenTaken() const { return lastMayHaveBeenTaken_; }
    // True once after the item was given up, for its owner to report it.
    bool TakeGivenUp();
    // The error tree of the last send, as KErrorHandler::GetErrorString gave it, when the item was
    // given up.
    const std::string& GetFailure() const { return failure_; }

private:
    void NotTaken(bool wentOut);

    int sends_ = 0;
    bool givenUp_ = false;
    bool unreported_ = false;
    bool askedByPc_ = false;
    bool lastMayHaveBeenTaken_ = false;
    std::string failure_;
};

#endif
