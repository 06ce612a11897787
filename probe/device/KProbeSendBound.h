#ifndef KPROBESENDBOUND_H
#define KPROBESENDBOUND_H

#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KProbeHoldBudget.h"
#include "util/KTime.h"

#include <cstdint>
#include <string>

class KClock;

// How one item of a device model (a LED, the beeper, the volume, the tip or temperature reads)
// is sent to a probe that does not take it. The model sends what the probe may not show again on
// the ticks until the probe takes it; this bound decides when it may.
//
// A send that went out and was not taken (left unanswered, or answered after its wait) is a
// failure of the item, and counts against the shared budget (KProbeHoldBudget) for what it held
// the loop. A send the wireless kit answered for the probe holds nothing: a spell of such answers
// is ridden out for kKitSpellMs, the item sent again on every tick, and only a longer spell fails
// it. A send refused before it went out (another item is being recovered) is nothing. After
// kFailuresBeforeWait failures in a row the item waits: its next try comes kFirstWaitMs later,
// then kWaitMs after each; and an item whose last failure held the loop, or one of whose
// commands held the loop and was not taken since, is tried only within the budget. Only the
// probe taking the item ends its failures, or a new probe, whose models are new: what the PC
// asks meanwhile changes what the item is to show, and goes out at its next try. So
// an item the probe never takes is never given up, and shows what was last asked as soon as the
// probe takes commands again. A failure whose very command the probe takes later was a hiccup
// (a probe that drops an answer now and then), which the budget gives back; one whose command it
// never takes (a LED's lighting, its dark taken between) stays charged.
//
// The PC hears the truth about each of its commands for the item: one the probe carries out to its
// end is not spoken of; one that meets the item waiting, or that is still not carried out (its
// end included: a tone's silence, a blink's dark) when the item comes to wait, is reported once
// (TakeUnreported), with what happens next: it goes out at the item's next try, unless it is over
// by then.
class KProbeSendBound {
public:
    static constexpr int kFailuresBeforeWait = 3;
    static constexpr int kFirstWaitMs = 30000;
    static constexpr int kWaitMs = 55000;
    static constexpr int kKitSpellMs = 1000;

    explicit KProbeSendBound(const KClock& clock) : clock_(clock) {}

    // One command of the item, which the model tells apart from its others by the number it
    // gives it: send() calls the communicator. 0 when the probe took it, else the failure's code,
    // counted as above.
    template <class Call>
    int Send(KProbeCommunicatorLink& communicator, int command, Call send)
    {
        const uint64_t before = communicator.GetCommandsSent();
        const int result = communicator.CheckTaken(send());
        if (result == 0)
            Taken(command, communicator.GetHoldBudget());
        else
            NotTaken(command, communicator.GetCommandsSent() != before, communicator.GetHoldBudget());
        return result;
    }

    // The probe shows what the model wants of the item, and the model has nothing more to do
    // (its blink, sequence or hold is over, or it stays as it is for good): the PC's commands for
    // it are carried out.
    void CarriedOut()
    {
        if (!missed_)
            unreported_ = 0;
    }

    // Whether the item may be sent now: not while it waits for its next try.
    bool MayTry(const KProbeHoldBudget& budget) const { return !IsWaiting(budget); }
    // Whether the item failed and may not be sent now: its next try is not yet due, or it is
    // risky (IsRisky) and the budget has nothing left.
    bool IsWaiting(const KProbeHoldBudget& budget) const;
    // Whether the item's next send may hold the loop again: its last one did and the probe has
    // not taken the item since, or a command of it that held the loop has not been taken since
    // (a LED whose lighting the probe never takes, its dark taken between). Such an item goes
    // after the others in a tick, and within the budget.
    bool IsRisky() const { return (failures_ > 0 && lastHeld_) || charged_ > 0; }
    int GetFailures() const { return failures_; }
    // The last failure's time.
    const KMillisecondStamp& GetFailedAt() const { return failedAt_; }

    // The PC asked for something of the item: one more command not yet carried out or reported.
    // While the item had not failed, what it asked before was carried out as far as it went.
    void AskedByPc() { unreported_ = failures_ == 0 ? 1 : unreported_ + 1; }
    // The last of them failed at once, as the PC hears: it owes nothing.
    void Withdraw()
    {
        if (unreported_ > 0)
            --unreported_;
    }
    // What the PC's commands asked is over and was never shown (a tone whose time ran out while
    // the probe did not take it): they are not carried out, and are to be told so now.
    void Missed() { missed_ = unreported_ > 0; }
    // The PC's commands to be told that they are not carried out now: those not yet told, once
    // the item waits or they were missed; none otherwise. They count as told.
    int TakeUnreported(const KProbeHoldBudget& budget);
    // True once each time the item comes to wait, for its owner to log what the probe process
    // sent by itself.
    bool TakeNewlyWaiting();
    // The error tree of the last failure, as KErrorHandler::GetErrorString gave it.
    const std::string& GetFailure() const { return failure_; }
    // Whether the probe may have taken the last send that failed: it went out, and the wireless
    // kit did not answer it for the probe.
    bool LastMayHaveBeenTaken() const { return lastMayHaveBeenTaken_; }

private:
    void Taken(int command, KProbeHoldBudget& budget);
    void NotTaken(int command, bool wentOut, KProbeHoldBudget& budget);

    const KClock& clock_;
    int failures_ = 0;
    bool lastHeld_ = false;
    // The failures that held the loop, of one command, that the budget has not given back.
    int charged_ = 0;
    int chargedCommand_ = 0;
    // The last failure, and how long after it the next try is due once the item waits.
    KMillisecondStamp failedAt_ {};
    int waitMs_ = 0;
    // The first of a spell of the wireless kit's answers.
    bool kitSpell_ = false;
    KMillisecondStamp kitSince_ {};
    int unreported_ = 0;
    bool missed_ = false;
    bool newlyWaiting_ = false;
    bool lastMayHaveBeenTaken_ = false;
    std::string failure_;
};

#endif
