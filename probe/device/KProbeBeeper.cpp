#include "probe/device/KProbeBeeper.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KProbeCommunicator.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {41900, "KProbeBeeper::SetVolume(): Error \n \t (KPROBEBEEPER_SETVOLUME)", 0},
    {41901, "KProbeBeeper::Go(): Error \n \t (KPROBEBEEPER_GO)", 0},
    {41902, "KProbeBeeper::SendBeep(): Error \n \t (KPROBEBEEPER_SENDBEEP)", 0},
    {41903, "KProbeBeeper::ActivateBeeper(): Error \n \t (KPROBEBEEPER_ACTIVATEBEEPER)", 0},
    {41904, "KProbeBeeper::SetFrequency(): Error \n \t (KPROBEBEEPER_SETFREQUENCY)", 0},
    {41905, "KProbeBeeper::Reset(): Error \n \t (KPROBEBEEPER_RESET)", 0},
    {41906, "KProbeBeeper::SetVolume(): Error \n\t The probe may have taken the new volume: the volume it had before is not known, so it is not set back (KPROBEBEEPER_SETVOLUME_EARLIERVOLUMEUNKNOWN)", 1},
};

// The probe's own beep command carries one beep's duration in four bits of 100 ms and the
// count of beeps in four bits: a pattern with longer beeps, or more of them, is played by the
// ticks instead.
const int kLongestProbeBeep = 1600;
const int kMostProbeBeeps = 32;
// The beeper's commands as its bound tells them apart: the kind, and what it carries.
const int kSwitchCommand = 1 << 28;
const int kFrequencyCommand = 2 << 28;
const int kBeepCommand = 3 << 28;

// A pattern the probe plays by itself: switching off for good, or a tone and a pause of one
// length d, repeated more than once and fewer than 16 times within the total.
bool IsProbePattern(int total, const std::vector<KBeepStep>& sequence)
{
    if (sequence.size() == 1)
        return sequence[0].frequency == 0 && total == KProbeBeeper::kNoLimit;
    if (sequence.size() != 2)
        return false;
    const int64_t d = sequence[0].duration;
    return sequence[1].duration == d && sequence[1].frequency == 0 && d < kLongestProbeBeep && 2 * d < total
           && total < kMostProbeBeeps * d;
}

}

KProbeBeeper::KProbeBeeper(KProbeCommunicatorLink* communicator, const KClock& clock)
    : totalTimer_(clock), stepTimer_(clock), communicator_(communicator), beeperBound_(clock), volumeBound_(clock)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeBeeper");
    totalTimer_.Start();
    stepTimer_.Start();
}

KProbeBeeper::~KProbeBeeper()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeBeeper::SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence)
{
    totalDuration_ = totalDuration;
    sequence_ = sequence;
    probePlaysPattern_ = IsProbePattern(totalDuration, sequence);
    if (!probePlaysPattern_) {
        step_ = 0;
        running_ = false;
    }
    active_ = 1;
    played_ = false;
    totalTimer_.Start();
    return 0;
}

int KProbeBeeper::Switch(bool on)
{
    const int result = beeperBound_.Send(*communicator_, kSwitchCommand | on, [&] { return communicator_->ActivateBeeper(on); });
    shown_ = result != 0 ? Shown::kUnknown : on ? Shown::kOn : Shown::kOff;
    return result;
}

int KProbeBeeper::SetFrequency(int frequency)
{
    return beeperBound_.Send(*communicator_, kFrequencyCommand | frequency,
                             [&] { return communicator_->SetBeeperFrequency(frequency); });
}

int KProbeBeeper::Beep(int count, int duration)
{
    return beeperBound_.Send(*communicator_, kBeepCommand | (count << 16) | duration,
                             [&] { return communicator_->SendBeep(count, duration); });
}

int KProbeBeeper::SwitchOff()
{
    if (Switch(false) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    active_ = 0;
    sounding_ = false;
    return 0;
}

int KProbeBeeper::PlayPattern()
{
    const KBeepStep& tone = sequence_[0];
    if (tone.frequency == 0)
        return SwitchOff();
    // The probe plays the pattern from a silent beeper, and is silent after it.
    if ((shown_ != Shown::kOff && Switch(false) != 0) || SetFrequency(tone.frequency) != 0
        || Beep(totalDuration_ / (2 * tone.duration), tone.duration) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    played_ = true;
    active_ = 0;
    sounding_ = false;
    return 0;
}

int KProbeBeeper::StartSequence()
{
    // The first step sounds even when its frequency value is 0.
    if (SetFrequency(sequence_[0].frequency) != 0 || Switch(true) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    sounding_ = true;
    running_ = true;
    played_ = true;
    stepTimer_.Start();
    return 0;
}

int KProbeBeeper::NextStep()
{
    if (!stepTimer_.IsPast(sequence_[step_].duration))
        return 0;
    // The next step begins once the probe took its commands.
    const std::size_t next = (step_ + 1) % sequence_.size();
    const int frequency = sequence_[next].frequency;
    if (frequency == 0) {
        if (Switch(false) != 0)
            return K_CASCADE_ERROR(kErrorGo);
    } else if (SetFrequency(frequency) != 0 || (shown_ != Shown::kOn && Switch(true) != 0)) {
        return K_CASCADE_ERROR(kErrorGo);
    }
    sounding_ = frequency != 0;
    step_ = next;
    stepTimer_.Start();
    return 0;
}

int KProbeBeeper::ShowVolume()
{
    // Nothing the probe may not show: nothing to send again.
    if (volume_ == kNoVolume || shownVolume_ == volume_) {
        volumeBound_.CarriedOut();
        return 0;
    }
    if (!volumeBound_.MayTry(communicator_->GetHoldBudget()))
        return 0;
    shownVolume_ = kNoVolume;
    if (volumeBound_.Send(*communicator_, volume_, [&] { return communicator_->SetBeeperVolume(volume_); }) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    shownVolume_ = volume_;
    volumeBound_.CarriedOut();
    return 0;
}

int KProbeBeeper::Go()
{
    // The volume and the beeper each have their turn, whatever the other's failed.
    const int volume = ShowVolume();
    const int beeper = beeperBound_.MayTry(communicator_->GetHoldBudget()) ? GoBeeper() : 0;
    return volume != 0 ? volume : beeper;
}

int KProbeBeeper::GoBeeper()
{
    const int result = Play();
    // Silent once the sequence is over: what the PC asked of the beeper was played to its end.
    if (result == 0 && !active_ && shown_ == Shown::kOff)
        beeperBound_.CarriedOut();
    return result;
}

int KProbeBeeper::Play()
{
    // Silent, once the probe took that.
    if (!active_)
        return shown_ == Shown::kOff ? 0 : SwitchOff();
    if (totalDuration_ != kNoLimit && totalTimer_.IsPast(totalDuration_)) {
        // Over before the probe took any of it: the PC's sequence was not played.
        if (!played_)
            beeperBound_.Missed();
        return SwitchOff();
    }
    if (probePlaysPattern_)
        return PlayPattern();
    // A sequence without steps has nothing to play: it switches the beeper off.
    if (sequence_.empty())
        return SwitchOff();
    return running_ ? NextStep() : StartSequence();
}

int KProbeBeeper::SetVolume(int level)
{
    if (!volumeBound_.MayTry(communicator_->GetHoldBudget())) {
        // Kept for the next try, as the command would take it.
        if (!KProbeCommunicator::IsBeeperVolume(level)) {
            K_ROOT_ERROR(KProbeCommunicator::kErrorSetBeeperVolume);
            return K_CASCADE_ERROR(kErrorSetVolume);
        }
        volume_ = level;
        return 0;
    }
    // The probe may have taken the level, whatever the command gave.
    shownVolume_ = kNoVolume;
    if (volumeBound_.Send(*communicator_, level, [&] { return communicator_->SetBeeperVolume(level); }) != 0) {
        if (volume_ == kNoVolume && volumeBound_.LastMayHaveBeenTaken())
            K_CASCADE_ERROR(kErrorEarlierVolumeUnknown);
        return K_CASCADE_ERROR(kErrorSetVolume);
    }
    volume_ = level;
    shownVolume_ = level;
    volumeBound_.CarriedOut();
    return 0;
}

int KProbeBeeper::Reset()
{
    active_ = 0;
    sounding_ = false;
    if (Switch(false) != 0)
        return K_CASCADE_ERROR(kErrorReset);
    return 0;
}
