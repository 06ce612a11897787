#ifndef KPROBESENDBOUND_H
#define KPROBESENDBOUND_H

#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KProbeHoldBudget.h"
#include "util/KTime.h"

#include <cstdint>
#include <string>

class KClock;

// How one item of a device model (a LED, the beeper, the volume, the tip or temperature reads)
// is sent to a probe that may not take it. The model sends what the probe may not show again on
// the ticks until the probe takes it; every send goes through Send, which decides whether the
// item may be tried now.
//
// A send that went out and was not taken (left unanswered, or answered after its wait) held the
// loop: it is a failure of the item, and pays the probe's budget (KProbeHoldBudget) at once. A
// send the wireless kit answered for the probe holds nothing: a spell of such answers is ridden
// out for kKitSpellMs, the item sent again on every tick, and only a longer spell fails it. A
// send refused before it went out (another item is being recovered) is nothing. After
// kFailuresBeforeWait failures in a row (InARow) the item waits: its next try comes
// kFirstWaitMs after the last of them when they came within kShortFaultMs (a short fault ends
// soon), else kWaitMs after it, and kWaitMs after each later one. And every send needs its share
// of the budget (KProbeHoldBudget::Share). A command that held the loop and has not been taken
// since is failing: its sends draw on the failing share, its first one after the probe took the
// item with the loan that stands on the hiccups' share; so do all sends of an item that failed
// twice in a row, or once before the probe first took it. Any other command is new: it draws on
// the hiccups' share once the probe took the item, else on the failing share first. So a probe
// that drops the first send of each new command holds the loop only as often as the hiccups'
// share comes back.
// Only the probe taking the item ends its failures, or a new probe, whose models are new: what
// the PC asks meanwhile changes what the item is to show, and goes out at its next try. So an
// item the probe never takes is never given up, and shows what was last asked as soon as the
// probe takes commands again.
//
// The PC hears the truth about each of its commands for the item once: one the probe carries out
// to its end is not spoken of; one that meets the item waiting, or that is still not carried out
// (its end included: a tone's silence, a blink's dark) when the item comes to wait, is reported
// once (TakeUnreported), with what happens next: it goes out at the item's next try, unless it
// is over by then; one that failed at once heard so, and nothing more.
class KProbeSendBound {
public:
    static constexpr int kFailuresBeforeWait = 3;
    // The wait after the third failure in a row, when the three came within kShortFaultMs.
    static constexpr int kFirstWaitMs = 30000;
    static constexpr int kShortFaultMs = 20000;
    static constexpr int kWaitMs = 55000;
    static constexpr int kKitSpellMs = 1000;
    // What Send gives, having sent nothing, while the item waits: for its next try, or for its
    // share of the budget. No failure: what the model wanted to send waits with it.
    static constexpr int kWaits = -1;

    explicit KProbeSendBound(const KClock& clock) : clock_(clock) {}

    // One command of the item, which the model tells apart from its others by the number it
    // gives it (commands that replace one another, a beeper's frequencies, share one): send()
    // calls the communicator, when the item may be tried now. 0 when the probe took it, kWaits
    // when it was not sent, else the failure's code, counted as above.
    template <class Call>
    int Send(KProbeCommunicatorLink& communicator, int command, Call send)
    {
        KProbeHoldBudget& budget = communicator.GetHoldBudget();
        if (!MayTry(budget, command)) {
            Refused(command);
            return kWaits;
        }
        const uint64_t before = communicator.GetCommandsSent();
        const int result = communicator.CheckTaken(send());
        if (result == 0)
            Taken(command);
        else
            NotTaken(command, communicator.GetCommandsSent() != before, budget);
        return result;
    }

    // The probe shows what the model wants of the item, and the model has nothing more to do
    // (its blink, sequence or hold is over, or it stays as it is for good): the PC's commands for
    // it are carried out.
    void CarriedOut();

    // Whether the command may be sent now: the item's next try is due, and the command's share
    // of the budget has a whole exchange left.
    bool MayTry(const KProbeHoldBudget& budget, int command) const;
    // Whether the item waits: its next try is not yet due, or its last turn found it may not be
    // sent and it still may not.
    bool IsWaiting(const KProbeHoldBudget& budget) const;
    // Whether the item's next send may hold the loop again: its last one did and the probe has
    // not taken the item since, or a command of it held the loop twice and has not been taken
    // since. Such an item goes after the others in a tick.
    bool IsRisky() const { return (failures_ > 0 && lastHeld_) || heldTimes_ > 1; }
    int GetFailures() const { return failures_; }
    // The last failure's time.
    const KMillisecondStamp& GetFailedAt() const { return failedAt_; }

    // The PC asked for something of the item: one more command not yet carried out or reported.
    // While the item had not failed, what it asked before was carried out as far as it went.
    void AskedByPc();
    // The last of them failed at once, and the PC heard so: it owes nothing more. Should the
    // probe have taken it all the same, the model sends its own again (owes), which is owed to the
    // command before, if that one was carried out and heard nothing: that one then hears once
    // should the item come to wait.
    void FailedAtOnce(bool owes);
    // What the PC's commands asked is over and was never shown (a tone whose time ran out while
    // the probe did not take it): they are not carried out, and are to be told so now.
    void Missed() { missed_ = unreported_ > 0; }
    // The PC's commands to be told that they are not carried out now: those not yet told, once
    // the item waits or they were missed; none otherwise. They count as told.
    int TakeUnreported(const KProbeHoldBudget& budget);
    // True once each time the item comes to wait (a send it wants to make may not go, after one
    // went), for its owner to log what the probe process sent by itself.
    bool TakeNewlyWaiting();
    // The error tree of the last failure, as KErrorHandler::GetErrorString gave it; empty while
    // the item has not failed.
    const std::string& GetFailure() const { return failure_; }
    // Whether the probe may have taken the last send that failed: it went out, and the wireless
    // kit did not answer it for the probe.
    bool LastMayHaveBeenTaken() const { return lastMayHaveBeenTaken_; }

private:
    // The share of the budget a send of the command draws on.
    KProbeHoldBudget::Share Draws(int command) const;
    // The item's failures in a row: its sends not taken since the last it took, or the sends of
    // one command not taken since the probe last took that one (a LED whose lighting the probe
    // never takes, its dark taken between), whichever are more.
    int InARow() const;
    // Whether the item's own wait after its failures in a row runs at the moment.
    bool IsPaused(const KMillisecondStamp& now) const;
    void Refused(int command);
    void Taken(int command);
    void NotTaken(int command, bool wentOut, KProbeHoldBudget& budget);

    const KClock& clock_;
    int failures_ = 0;
    bool lastHeld_ = false;
    // Whether the probe took the item since the model was made.
    bool taken_ = false;
    // The last command that held the loop, and how often it did since the probe last took it
    // (0: it took it since).
    int heldCommand_ = 0;
    int heldTimes_ = 0;
    // The first failure of those in a row, the last failure, and how long after it the next try
    // is due once the item waits.
    KMillisecondStamp runSince_ {};
    KMillisecondStamp failedAt_ {};
    int waitMs_ = 0;
    // The first of a spell of the wireless kit's answers.
    bool kitSpell_ = false;
    KMillisecondStamp kitSince_ {};
    int unreported_ = 0;
    bool missed_ = false;
    // Whether what the model holds was carried out for the PC's last command, which heard
    // nothing; and whether it was so when the PC asked again.
    bool carriedOut_ = false;
    bool earlierCarriedOut_ = false;
    // Whether the PC's last command heard that it is not carried out now.
    bool told_ = false;
    // Whether the item's last turn found it waiting, and the command it was to send; whether a
    // send went out since it last came to wait (so that the next refusal is a coming to wait),
    // and whether that is yet to be logged.
    bool refused_ = false;
    int refusedCommand_ = 0;
    bool sentSinceWait_ = true;
    bool newlyWaiting_ = false;
    bool lastMayHaveBeenTaken_ = false;
    std::string failure_;
};

#endif
