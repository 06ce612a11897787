#ifndef KPROBEKITSPELL_H
#define KPROBEKITSPELL_H

#include "util/KTime.h"

#include <vector>

// A spell of the wireless kit answering for the probe, for one item. The kit answers at once and
// the probe takes nothing, so a spell holds nothing: a short one is ridden out (the item is sent
// again at every turn and shown as soon as the kit lets it through), and only its answers past
// kRiddenOutMs fail the item.
//
// A spell belongs to the commands the kit answered in it and never outlives them. It ends when
// one of them is taken, when a turn of the item goes by without any of them wanted (the PC's wish
// replaced them, or the model has nothing more to send), or when the probe itself leaves a send
// untaken (it is in reach). A spell goes on while the item waits for its next try: the model
// still wants its command then.
class KProbeKitSpell {
public:
    static constexpr int kRiddenOutMs = 1000;

    // The kit answered the command at that moment: whether the answer fails the item.
    bool Answered(int command, const KMillisecondStamp& now);
    // The model wants to send the command in this turn, whether or not it may go.
    void Wants(int command);
    // A turn of the item begins.
    void NewTurn();
    // The probe took the command.
    void Taken(int command);
    // The probe left a send untaken: it is in reach.
    void End();

    bool IsOn() const { return !commands_.empty(); }

private:
    bool Answers(int command) const;

    KMillisecondStamp since_ {};
    // The commands answered in this spell: none while there is no spell.
    std::vector<int> commands_;
    // Whether one of them was wanted in the item's turn so far.
    bool wanted_ = false;
};

#endif
