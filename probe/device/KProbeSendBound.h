#ifndef KPROBESENDBOUND_H
#define KPROBESENDBOUND_H

#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KProbeHoldBudget.h"
#include "probe/device/KProbeHoldShare.h"
#include "probe/device/KProbeItemFailures.h"
#include "probe/device/KProbePcCommands.h"
#include "util/KClock.h"
#include "util/KTime.h"

#include <cstdint>
#include <string>

// How one item of a device model (a LED, the beeper, the volume, the tip or temperature reads)
// is sent to a probe that may not take it. The model keeps what the probe shows of the item and
// sends, on the ticks, only what differs; every send goes through Send, which decides whether the
// item may be tried now. Three parts decide it, each in a class of its own:
//   - the item's failures and its own wait after three in a row (KProbeItemFailures);
//   - the loop's time it may spend (KProbeHoldBudget, with the item's own share): the choice is
//     made once, at the send, and a send that held the loop pays at once;
//   - what the PC has been told of its commands for the item (KProbePcCommands).
// An item that waits keeps what the PC asks meanwhile, which goes out at its next try: so an
// item the probe never takes is never given up, and shows what was last asked as soon as the
// probe takes commands again.
class KProbeSendBound {
public:
    // What Send gives, having sent nothing, while the item waits: for its own next try, or for
    // its share of the budget. No failure: what the model wanted to send waits with it.
    static constexpr int kWaits = -1;

    explicit KProbeSendBound(const KClock& clock)
        : clock_(clock), own_(KProbeHoldBudget::kItemExchanges, KProbeHoldBudget::kItemRefillMs)
    {
    }

    // One command of the item, which the model tells apart from its others by the number it
    // gives it (commands that replace one another, a beeper's frequencies, share one): send()
    // calls the communicator, when the item may be tried now. 0 when the probe took it, kWaits
    // when it was not sent, else the failure's code. A send that only makes sure (the probe
    // shows what it asks unless it took a send that failed since) does not make the PC's
    // commands wait when it may not go.
    template <class Call>
    int Send(KProbeCommunicatorLink& communicator, int command, Call send, bool makesSure = false)
    {
        KProbeHoldBudget& budget = communicator.GetHoldBudget();
        const KMillisecondStamp now = clock_.Now();
        const KProbeHoldBudget::Draw draw = budget.Choose(this, own_, failures_.IsAgain(command), failures_.InARow(), now);
        if (failures_.IsPaused(now) || !draw.may) {
            budget.Waits(this, now);
            Refused(makesSure);
            return kWaits;
        }
        const uint64_t before = communicator.GetCommandsSent();
        const int result = communicator.CheckTaken(send());
        if (result == 0)
            Taken(command, budget);
        else
            NotTaken(command, communicator.GetCommandsSent() != before, budget);
        return result;
    }

    // A tick begins: the item has not yet found itself waiting in it.
    void NewTurn() { refused_ = false; }

    // Whether the item held the loop of late (its own share is not whole) or has failed since the
    // probe last took it: such an item goes after the others in a tick.
    bool IsInSpell() const { return failures_.InARow() > 0 || !own_.IsWhole(clock_.Now()); }
    int GetFailures() const { return failures_.GetFailures(); }
    const KMillisecondStamp& GetFailedAt() const { return failures_.GetFailedAt(); }
    // The error tree of the last failure, as KErrorHandler::GetErrorString gave it; empty while
    // the item has not failed.
    const std::string& GetFailure() const { return failures_.GetFailure(); }
    // Whether the probe may have taken the last send that failed: it went out, and the wireless
    // kit did not answer it for the probe.
    bool LastMayHaveBeenTaken() const { return lastMayHaveBeenTaken_; }

    // The PC asked for something of the item (KProbePcCommands): nothing of it went out yet.
    // carriedOut: the model's own judgement of what it held before, as its tick makes it (the
    // probe shows it and the model has nothing more to do), so that a command carried out is
    // not told with a later one taken in the same tick.
    void AskedByPc(bool carriedOut);
    // It failed at once, and the PC heard so.
    void FailedAtOnce() { pc_.FailedAtOnce(); }
    // The probe shows what the model wants of the item, and the model has nothing more to do
    // (its blink, sequence or hold is over, or it stays as it is for good).
    void CarriedOut() { pc_.CarriedOut(); }
    // What the PC's commands asked is over and was never shown (a tone whose time ran out while
    // the probe did not take it).
    void Missed() { pc_.Missed(); }
    // The PC's commands to be told now that they are not carried out: those not yet told, once the
    // item found itself waiting in this tick with something to send, or they were missed.
    int TakeUnreported() { return pc_.TakeUntold(refused_); }
    // True once each time the item comes to wait (a send it wants to make may not go, after one
    // went), for its owner to log what the probe process sent by itself.
    bool TakeNewlyWaiting();

private:
    void Refused(bool makesSure);
    void Taken(int command, KProbeHoldBudget& budget);
    void NotTaken(int command, bool wentOut, KProbeHoldBudget& budget);

    const KClock& clock_;
    KProbeItemFailures failures_;
    KProbeHoldShare own_;
    KProbePcCommands pc_;
    // Whether the item found itself waiting in this tick; whether a send went out since it last
    // came to wait (so that the next refusal is a coming to wait), and whether that is yet to be
    // logged.
    bool refused_ = false;
    bool sentSinceWait_ = true;
    bool newlyWaiting_ = false;
    bool lastMayHaveBeenTaken_ = false;
};

#endif
