#ifndef KPROBEPCCOMMANDS_H
#define KPROBEPCCOMMANDS_H

#include <cstdint>
#include <vector>

// What the PC has been told of its commands for one item. A command the probe carries out to its
// end is not spoken of; one that is not carried out now (its item waits with something to send
// that the probe does not show, or it was over before the probe could show it) is told so once,
// whatever the item's other commands do meanwhile; one that failed at once heard its own error
// and nothing more. What the item held before such a command, sent again should the probe have
// taken it, only makes sure: the probe shows it unless it took the failed one, and the command that
// asked for it hears nothing of that.
class KProbePcCommands {
public:
    // The PC asked for something of the item. The commands before it that were not told were
    // carried out as far as they went when the probe shows what they asked, or nothing of the
    // item failed or waited since (earlier).
    void Asked(bool earlierCarriedOut);
    // The command failed at once and heard so.
    void FailedAtOnce();
    // The probe shows what the model holds, and the model has nothing more to do: every command
    // not told is carried out.
    void CarriedOut();
    // What the commands asked is over and was never shown: they are to be told now.
    void Missed() { missed_ = !untold_.empty(); }
    // How many commands are to be told now that they are not carried out: those not yet told, if
    // the item waits with something to send (waits) or they were missed; they count as told.
    int TakeUntold(bool waits);

private:
    uint64_t last_ = 0;
    std::vector<uint64_t> untold_;
    bool missed_ = false;
};

#endif
