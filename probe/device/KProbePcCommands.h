#ifndef KPROBEPCCOMMANDS_H
#define KPROBEPCCOMMANDS_H

// What the PC asked of one item (a LED, the three-coloured LED, the beeper's tone, its volume)
// and what it has been told: the record from which TakeNotices alone decides what the PC hears.
//
// The PC hears "not carried out" once for a command, and only while the probe does not show what
// the command asks: when the item waits with something to send for it that may not go, when it
// was over before the probe could show it (missed), or when a later command replaced it after it
// waited, or after a send of it failed that made its item fail twice in a row or more, or that
// surely did not reach the probe (the wireless kit answered it). A command
// the probe showed as far as it asks hears nothing, also when a later command replaces it. One
// replaced after a lone failure of its item (most likely a hiccup whose answer was lost), or before
// the item's turn came, shares the fate of the command that replaced it: it is told with that one,
// or not at all. One that failed at once heard its own error and is not in the record. An answer
// that comes after its wait is no less an answer: a command replaced before it is known whether
// the answer of its send comes is carried out (with those that share its fate) when it comes, and
// the latest is shown as far as that send goes.
//
// The record holds the latest command, with those that share its fate, the share of the one it
// replaced while an answer could still come, and a count of the commands to be told: its size does
// not grow with the number of commands.
class KProbePcCommands {
public:
    // The PC asked something of the item: the latest command before it is replaced.
    void Asked();
    // The command asked last failed at once and heard its own error: the record is as it was
    // before it.
    void FailedAtOnce();
    // Whether the probe shows what the latest command asks, as the model judged it.
    void LatestShows(bool shows);
    // A send for the latest command went out and the probe did not take it: its item's failures
    // in a row after it, and whether the probe may have taken it all the same (its answer may
    // still come; not so when the wireless kit answered for the probe).
    void LatestSendFailed(int itemInARow, bool mayHaveBeenTaken);
    // Whether the answer of the last send that may have been taken came after its wait.
    void AnswerSettled(bool came);
    // The item, in its turn, waits with something to send for the latest command that may not go
    // now.
    void LatestWaits();
    // The probe shows what the latest command asks and the model has nothing more to do for it.
    void LatestCarriedOut();
    // What the latest command asked is over and the probe never showed it.
    void LatestMissed();
    // How many commands hear now that they are not carried out; they count as told.
    int TakeNotices();

private:
    struct Latest {
        // The commands of it not yet told nor carried out: it, and those it replaced before the
        // item's turn.
        int untold = 0;
        bool shows = true;
        // The most failures in a row its item came to with a send of it, whether it waited, and
        // whether it is to hear so unless the probe shows it by the time the PC is told.
        int failures = 0;
        bool waited = false;
        bool owed = false;
        // Whether a send of it surely did not reach the probe, and whether the answer of its last
        // send may still come.
        bool surelyUntaken = false;
        bool answerMayCome = false;
    };
    // A command replaced while the answer of its last send could still come: its commands not told
    // yet, and whether they are among those to be told, or ride with the latest.
    struct Replaced {
        int untold = 0;
        bool toTell = false;
    };
    // The latest command, the one it replaced while an answer could come, what is to be told, and
    // all as they were before the latest.
    Latest latest_;
    Replaced replaced_;
    int toTell_ = 0;
    Latest before_;
    Replaced replacedBefore_;
    int toTellBefore_ = 0;
};

#endif
