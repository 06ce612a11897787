#ifndef KPROBEBEEPER_H
#define KPROBEBEEPER_H

#include "message/KBeepStep.h"
#include "util/KTimeStamp.h"

#include <vector>

class KClock;
class KProbeCommunicatorLink;

// The probe's beeper playing the PC's beep sequences: a sequence of (frequency value,
// duration) steps repeated until its total duration has passed. A plain beep pattern (one
// tone and one pause of equal length) the probe plays by itself; any other sequence is played
// step by step from the ticks.
class KProbeBeeper {
public:
    static constexpr int kClassNumber = 419;
    static constexpr int kErrorSetVolume = 41900;
    static constexpr int kErrorGo = 41901;
    static constexpr int kErrorReset = 41905;

    // A total duration without limit.
    static constexpr int kNoLimit = -1;

    KProbeBeeper(KProbeCommunicatorLink* communicator, const KClock& clock);
    ~KProbeBeeper();
    KProbeBeeper(const KProbeBeeper&) = delete;
    KProbeBeeper& operator=(const KProbeBeeper&) = delete;

    // Takes a copy of the sequence and starts it on the next tick; 0.
    int SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence);

    // One tick; 0 or 41901 when a probe command failed.
    int Go();

    // The volume level (0 to 2) at once; 0 or 41900.
    int SetVolume(int level);

    // Off at once; 0 or 41905.
    int Reset();

    bool IsActive() const { return active_ != 0; }
    bool IsSounding() const { return sounding_; }
    bool ProbePlaysPattern() const { return probePlaysPattern_; }

private:
    int PlayPattern();
    int StartSequence();
    int NextStep();
    int SwitchOff();

    int totalDuration_ = 0;
    int active_ = 0;
    std::vector<KBeepStep> sequence_;
    bool probePlaysPattern_ = false;
    KTimeStamp totalTimer_;
    KTimeStamp stepTimer_;
    std::size_t step_ = 0;
    bool running_ = false;
    bool sounding_ = false;
    KProbeCommunicatorLink* communicator_;
};

#endif
