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
// The beeper's commands as its bound tells them apart: on, off, a frequency, a beep pattern.
const int kSwitchCommand = 0;
const int kFrequencyCommand = 2;
const int kBeepCommand = 3;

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
    playedWhole_ = false;
    totalTimer_.Start();
    return 0;
}

template <class T, class Call>
int KProbeBeeper::Sends(KProbeShownValue<T>& shown, int command, T value, Call call)
{
    const bool makesSure = shown.OnlyMakesSure(value);
    const int result = shown.Send(*communicator_, command, value, call);
    // One that only makes sure and may not go leaves the probe as it is known to be: what the
    // sequence asks goes on, and the send goes at a later turn.
    return result == KProbeSendBound::kWaits && makesSure ? 0 : result;
}

int KProbeBeeper::Switch(bool on)
{
    return Sends(switch_, kSwitchCommand | on, on ? Shown::kOn : Shown::kOff, [&] { return communicator_->ActivateBeeper(on); });
}

int KProbeBeeper::SetFrequency(int frequency)
{
    // A frequency the probe has already is not sent again.
    if (frequency_.IsSeen(frequency))
        return 0;
    return Sends(frequency_, kFrequencyCommand, frequency, [&] { return communicator_->SetBeeperFrequency(frequency); });
}

int KProbeBeeper::Beep(int count, int duration)
{
    return beeperBound_.Send(*communicator_, kBeepCommand,
                             [&] { return communicator_->SendBeep(count, duration); });
}

int KProbeBeeper::Ends(int result)
{
    if (result == 0 || result == KProbeSendBound::kWaits)
        return result;
    return K_CASCADE_ERROR(kErrorGo);
}

int KProbeBeeper::SwitchOff()
{
    // A beeper seen silent needs no command.
    if (!switch_.IsSeen(Shown::kOff)) {
        if (const int result = Switch(false))
            return Ends(result);
    }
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
    int result = switch_.IsSeen(Shown::kOff) ? 0 : Switch(false);
    if (result == 0)
        result = SetFrequency(tone.frequency);
    if (result == 0)
        result = Beep(totalDuration_ / (2 * tone.duration), tone.duration);
    if (result != 0)
        return Ends(result);
    played_ = true;
    playedWhole_ = true;
    active_ = 0;
    sounding_ = false;
    return 0;
}

int KProbeBeeper::StartSequence()
{
    // The first step sounds even when its frequency value is 0; a beeper seen sounding it needs
    // no command.
    int result = SetFrequency(sequence_[0].frequency);
    if (result == 0 && !switch_.IsSeen(Shown::kOn))
        result = Switch(true);
    if (result != 0)
        return Ends(result);
    sounding_ = true;
    running_ = true;
    played_ = true;
    playedWhole_ = sequence_.size() == 1;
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
    int result = 0;
    if (frequency == 0) {
        result = Switch(false);
    } else {
        result = SetFrequency(frequency);
        if (result == 0 && !switch_.IsSeen(Shown::kOn))
            result = Switch(true);
    }
    if (result != 0)
        return Ends(result);
    sounding_ = frequency != 0;
    step_ = next;
    playedWhole_ = playedWhole_ || next + 1 == sequence_.size();
    stepTimer_.Start();
    return 0;
}

int KProbeBeeper::SendVolume(int level)
{
    // A volume sent again after one that failed only makes sure, as long as the probe may still
    // show it.
    return shownVolume_.Send(*communicator_, level, level, [&] { return communicator_->SetBeeperVolume(level); });
}

int KProbeBeeper::GoVolume()
{
    shownVolume_.Update();
    if (volume_ == kNoVolume || shownVolume_.IsSeen(volume_))
        return 0;
    const int result = SendVolume(volume_);
    if (result != 0 && result != KProbeSendBound::kWaits)
        return K_CASCADE_ERROR(kErrorGo);
    return 0;
}

bool KProbeBeeper::IsVolumeCarriedOut() const
{
    return volume_ == kNoVolume || shownVolume_.Shows(volume_);
}

bool KProbeBeeper::IsSilence() const
{
    return sequence_.empty() || (probePlaysPattern_ && sequence_[0].frequency == 0);
}

bool KProbeBeeper::ShowsSequence() const
{
    // A sequence that holds one sound for good (silence, or a tone without end), as the LEDs judge
    // it: seen so, or last known so and what failed since may not have reached the probe. One that
    // changes what the probe sounds the probe shows only by playing it.
    if (IsSilence())
        return switch_.Shows(Shown::kOff);
    return IsAtRest() && frequency_.Shows(sequence_[0].frequency) && switch_.Shows(Shown::kOn);
}

int KProbeBeeper::GoBeeper()
{
    missed_ = false;
    switch_.Update();
    frequency_.Update();
    const int result = Play();
    return result == KProbeSendBound::kWaits ? 0 : result;
}

int KProbeBeeper::Play()
{
    // Silent, once the probe took that.
    if (!active_)
        return switch_.IsSeen(Shown::kOff) ? 0 : SwitchOff();
    if (totalDuration_ != kNoLimit && totalTimer_.IsPast(totalDuration_)) {
        // Over before the probe took any of it: the PC's sequence was not played, unless it asked
        // for the silence the probe shows.
        missed_ = missed_ || (!played_ && !ShowsSequence());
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
    // A level the probe has no command for fails as its command would, also while the volume
    // waits for its next try.
    if (!KProbeCommunicator::IsBeeperVolume(level)) {
        K_ROOT_ERROR(KProbeCommunicator::kErrorSetBeeperVolume);
        return K_CASCADE_ERROR(kErrorSetVolume);
    }
    // A level the probe has already is carried out: nothing to send.
    const int result = shownVolume_.IsSeen(level) ? 0 : SendVolume(level);
    if (result != 0 && result != KProbeSendBound::kWaits) {
        if (volume_ == kNoVolume && volumeBound_.LastMayHaveBeenTaken())
            K_CASCADE_ERROR(kErrorEarlierVolumeUnknown);
        return K_CASCADE_ERROR(kErrorSetVolume);
    }
    // Set, or kept for the volume's next try.
    volume_ = level;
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
