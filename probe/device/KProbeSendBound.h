#ifndef KPROBESENDBOUND_H
#define KPROBESENDBOUND_H

#include "probe/device/KProbeCommunicatorLink.h"
#include "probe/device/KProbeItemFailures.h"
#include "probe/device/KProbeKitSpell.h"
#include "probe/device/KProbeLoopBound.h"
#include "probe/device/KProbePcCommands.h"
#include "util/KClock.h"
#include "util/KTime.h"

#include <cstdint>
#include <string>

// What a device model reports of one of its items when the item's turn ends, for the record of
// what the PC hears: the model reports, KProbeSendBound alone writes the record.
struct KProbeItemReport {
    // What the model holds stays as it is (nothing more to play or fall back).
    bool atRest = true;
    // The probe showed the PC's latest command as far as it asks (a sequence, every step once).
    bool asFarAsAsked = true;
    // The probe was seen to show what the latest command asks and the model has nothing more to
    // do for it.
    bool carriedOut = false;
    // What the latest command asked is over and the probe never showed it.
    bool missed = false;
};

// How one item of a device model (a LED, the beeper, the volume, the tip or temperature reads) is
// sent to a probe that may not take it. The model keeps what the probe shows of the item and
// sends, in the item's turns, only what differs; every send goes through Send, which decides
// whether it may go now from the item's failures and its own wait after them
// (KProbeItemFailures), the wireless kit's spells, ridden out for a second (KProbeKitSpell), and
// the one bound over all items with its line (KProbeLoopBound, the communicator's). What the PC
// asked of the item, and what it was told, is kept in KProbePcCommands. An item that waits keeps
// what the PC asks meanwhile, which goes out at its next try: so an item the probe never takes is
// never given up, and shows what was last asked as soon as the probe takes commands again.
class KProbeSendBound {
public:
    // What Send gives, having sent nothing, while the item waits: for its own next try, or for the
    // bound over all items (the window's room, its pace). No failure: what the model wanted to
    // send waits with it.
    static constexpr int kWaits = -1;

    explicit KProbeSendBound(const KClock& clock) : clock_(clock) {}

    // One command of the item, which the model tells apart from its others by the number it gives
    // it (commands that replace one another, a beeper's frequencies, share one): send() calls the
    // communicator, when the item may be tried now. 0 when the probe took it, kWaits when it was
    // not sent, else the failure's code. A send that only makes sure (the probe is last known to
    // show what it asks, KProbeShownValue) tells the PC nothing, whatever becomes of it.
    template <class Call>
    int Send(KProbeCommunicatorLink& communicator, int command, Call send, bool makesSure = false)
    {
        communicator_ = &communicator;
        KProbeLoopBound& loop = communicator.GetLoopBound();
        const KMillisecondStamp now = clock_.Now();
        kit_.Wants(command);
        // An item in its own wait stands in no line: it has nothing to send before its next try.
        if (failures_.IsPaused(now)) {
            Refused(makesSure);
            return kWaits;
        }
        if (!loop.MayGo(this, now)) {
            loop.Waits(this, now);
            // The tip's confirmation keeps the last place for seconds: the send goes at a step
            // after it, and what it is for does not wait for the item's next try.
            if (loop.IsKeptForTheTip(this, now))
                turnShows_ = turnShows_ && makesSure;
            else
                Refused(makesSure);
            return kWaits;
        }
        const uint64_t before = communicator.GetCommandsSent();
        const int result = communicator.CheckTaken(send());
        const bool wentOut = communicator.GetCommandsSent() != before;
        lastCall_ = wentOut ? communicator.GetCommandsSent() : lastCall_;
        if (result == 0)
            Taken(command);
        else
            NotTaken(command, wentOut, makesSure);
        // An answer of the wireless kit holds nothing and is no try: it paces nothing either.
        if (!wentOut)
            loop.Waits(this, now);
        else if (result == 0 || lastMayHaveBeenTaken_)
            loop.Went(this, result != 0, now);
        return result;
    }

    // The item's turn in a step begins, and ends with what the model reports of the item: the one
    // place where the turn's outcome reaches the record of what the PC hears.
    void NewTurn();
    void EndTurn(const KProbeItemReport& report);
    int GetFailures() const { return failures_.GetFailures(); }
    const KMillisecondStamp& GetFailedAt() const { return failures_.GetFailedAt(); }
    // The error tree of the last failure, as KErrorHandler::GetErrorString gave it; empty while
    // the item has not failed.
    const std::string& GetFailure() const { return failures_.GetFailure(); }
    // Whether the probe may have taken the last send that failed: it went out, and the wireless
    // kit did not answer it for the probe.
    bool LastMayHaveBeenTaken() const { return lastMayHaveBeenTaken_; }
    // The communicator's number of the call of the last send that went out, and whether the probe
    // took the send of such a call although it failed, its answer come late.
    uint64_t GetLastCall() const { return lastCall_; }
    bool WasTakenLate(uint64_t call) const { return communicator_ != nullptr && communicator_->WasTakenLate(call); }

    // The PC's commands for the item (KProbePcCommands). A new one, before the model takes it;
    // then either it failed at once (and heard so), or the model took it and judged whether the
    // probe shows what it asks.
    void AskedByPc();
    void FailedAtOnce() { pc_.FailedAtOnce(); }
    void TakenByModel(bool shows) { pc_.LatestShows(shows); }
    // How many of the PC's commands are to hear now that they are not carried out.
    int TakeNotices();
    // True once each time the item comes to wait (a send it wants to make may not go, after one
    // went), for its owner to log what the probe process sent by itself.
    bool TakeNewlyWaiting();

private:
    void Refused(bool makesSure);
    void Taken(int command);
    void NotTaken(int command, bool wentOut, bool makesSure);
    // Once an exchange went out after the last send the probe may have taken, whose answer was
    // looked for before it: the record of what the PC hears learns whether it came.
    void SettleAnswer();

    const KClock& clock_;
    KProbeItemFailures failures_;
    KProbeKitSpell kit_;
    KProbePcCommands pc_;
    // Whether the item's turn in this step runs, and whether the probe shows what the model wants
    // in it so far.
    bool inTurn_ = false;
    bool turnShows_ = true;
    // Whether a send went out since the item last came to wait (so that the next refusal is a
    // coming to wait), and whether that is yet to be logged.
    bool sentSinceWait_ = true;
    bool newlyWaiting_ = false;
    bool lastMayHaveBeenTaken_ = false;
    // The communicator of the last send, the call of the last that went out, and of the last the
    // probe may have taken whose answer's coming is not settled yet (0: none).
    const KProbeCommunicatorLink* communicator_ = nullptr;
    uint64_t lastCall_ = 0;
    uint64_t unsettledCall_ = 0;
};

#endif
