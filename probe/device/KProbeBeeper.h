#ifndef KPROBEBEEPER_H
#define KPROBEBEEPER_H

#include "message/KBeepStep.h"
#include "probe/device/KProbeSendBound.h"
#include "probe/device/KProbeShownValue.h"
#include "util/KTimeStamp.h"

#include <vector>

class KClock;
class KProbeCommunicatorLink;

// The probe's beeper playing the PC's beep sequences: a sequence of (frequency value,
// duration) steps repeated until its total duration has passed. A plain beep pattern (one
// tone and one pause of equal length) the probe plays by itself; any other sequence is played
// step by step from the ticks. Beside what the beeper should do, the model keeps what the probe
// was last seen to take (the beeper on or off, the volume): a step, a pattern or the end of a
// sequence takes place only once the probe took its commands, and is tried again on the next
// tick until it did; a beeper, a frequency or a volume the probe may not show is set again on a
// tick, and one it shows is not sent again. So a
// new model first switches the beeper off, and a pattern goes out from a silent beeper. The
// beeper and the volume are sent within a bound each (KProbeSendBound): while one waits for its
// next try the other still goes on, and the sequence's time runs on, so that a beeper the probe
// takes again plays what is left of it, or switches off.
class KProbeBeeper {
public:
    static constexpr int kClassNumber = 419;
    static constexpr int kErrorSetVolume = 41900;
    static constexpr int kErrorGo = 41901;
    static constexpr int kErrorReset = 41905;
    static constexpr int kErrorEarlierVolumeUnknown = 41906;

    // A total duration without limit.
    static constexpr int kNoLimit = -1;

    KProbeBeeper(KProbeCommunicatorLink* communicator, const KClock& clock);
    ~KProbeBeeper();
    KProbeBeeper(const KProbeBeeper&) = delete;
    KProbeBeeper& operator=(const KProbeBeeper&) = delete;

    // Takes a copy of the sequence and starts it on the next tick; 0.
    int SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence);

    // One tick of the volume, and one of the beeper: each its own item, within its own bound;
    // 0 or 41901 when a probe command failed.
    int GoVolume();
    int GoBeeper();

    // The volume level (0 to 2) at once; 0 or 41900. A failed one leaves the volume as it was,
    // and the next tick sets it again should the probe have taken the new one. Before any volume
    // was set the probe's own is not known and cannot be set again: a failed command that may
    // have reached the probe then says so (41906 under 41900). While the volume waits for its
    // next try (KProbeSendBound) the level is kept and sent then: 0.
    int SetVolume(int level);

    // Off at once; 0 or 41905.
    int Reset();

    bool IsActive() const { return active_ != 0; }
    // Whether what the beeper holds stays as it is: no sequence, or one sound for good (silence, or
    // a tone without end).
    bool IsAtRest() const { return !active_ || IsSilence() || (sequence_.size() == 1 && totalDuration_ == kNoLimit); }
    bool IsSounding() const { return sounding_; }
    bool ProbePlaysPattern() const { return probePlaysPattern_; }

    // Whether what the PC asked of the beeper is carried out: its sequence is over and the probe
    // was seen to take the silence.
    bool IsBeeperCarriedOut() const { return !active_ && switch_.IsSeen(Shown::kOff); }
    // Whether the probe shows what the sequence asks as it is taken: silence for good, or a tone
    // without end; the probe seen to show it, or last known to.
    bool ShowsSequence() const;
    // Whether the probe showed the sequence as far as it asks: it took every step of it once,
    // or its pattern, or it is over.
    bool HasShownSequence() const { return !active_ || playedWhole_; }
    // Whether what the PC asked of the volume is carried out: the probe has the level, unless it
    // took a refused one (sending it again only makes sure), or none was asked.
    bool IsVolumeCarriedOut() const;

    // What the beeper and the volume report when their turns end: the beeper silent once its
    // sequence is over is carried out (played to its end); one over in the turn before the probe
    // took any of it is missed.
    KProbeItemReport BeeperReport() const { return {IsAtRest(), HasShownSequence(), IsBeeperCarriedOut(), missed_}; }
    KProbeItemReport VolumeReport() const { return {true, true, IsVolumeCarriedOut(), false}; }

    KProbeSendBound& GetBeeperBound() { return beeperBound_; }
    KProbeSendBound& GetVolumeBound() { return volumeBound_; }

private:
    // What the probe's beeper was last seen to take.
    enum class Shown { kUnknown, kOff, kOn };
    // No volume.
    static constexpr int kNoVolume = -1;

    // Whether the sequence is silence for good: none, or the probe's pattern of silence.
    bool IsSilence() const;
    // The sequence, the pattern or silence: what the tick sends; kWaits while the beeper waits.
    int Play();
    int PlayPattern();
    int StartSequence();
    int NextStep();
    int SwitchOff();
    // A send of one of the beeper's values (KProbeShownValue::Send); one that only makes sure and
    // may not go, 0.
    template <class T, class Call>
    int Sends(KProbeShownValue<T>& shown, int command, T value, Call call);
    // The beeper on or off, the frequency value; 0 or the failure's code, and what the probe
    // took kept.
    int Switch(bool on);
    int SetFrequency(int frequency);
    int Beep(int count, int duration);
    // A command's result as the tick's: a failure ends it with 41901; kWaits (nothing sent)
    // ends it as it stands, no failure.
    int Ends(int result);
    // The volume's command; Send's result, and what the probe took kept.
    int SendVolume(int level);

    int totalDuration_ = 0;
    int active_ = 0;
    std::vector<KBeepStep> sequence_;
    bool probePlaysPattern_ = false;
    KTimeStamp totalTimer_;
    KTimeStamp stepTimer_;
    std::size_t step_ = 0;
    bool running_ = false;
    bool sounding_ = false;
    // Whether the probe took the start of the sequence or its pattern, and every step of it once.
    bool played_ = false;
    bool playedWhole_ = false;
    // Whether the sequence was over in this turn before the probe took any of it.
    bool missed_ = false;
    KProbeCommunicatorLink* communicator_;
    KProbeSendBound beeperBound_;
    KProbeSendBound volumeBound_;
    // What the probe shows of the beeper's switch, its frequency value and its volume.
    static constexpr int kNoFrequency = -1;
    KProbeShownValue<Shown> switch_ {beeperBound_, Shown::kUnknown};
    KProbeShownValue<int> frequency_ {beeperBound_, kNoFrequency};
    KProbeShownValue<int> shownVolume_ {volumeBound_, kNoVolume};
    // The last volume set (kNoVolume: none).
    int volume_ = kNoVolume;
};

#endif
