/*
 * Tracks for one item the run of commands the wireless kit answered, a non-empty commands_ marking
 * a running spell and since_ its first answer.
 */
#include "probe/device/KProbeKitSpell.h"

#include <algorithm>

bool KProbeKitSpell::Answers(int command) const
{
    return std::find(commands_.begin(), commands_.end(), command) != commands_.end();
}

bool KProbeKitSpell::Answered(int command, const KMillisecondStamp& now)
{
    // Must come before the push below, which turns IsOn true. 1000 ms after since_ is still ridden
    // out, 1001 ms fails.
    if (!IsOn())
        since_ = now;
    if (!Answers(command))
        commands_.push_back(command);
    wanted_ = true;
    return GetElapsedMilliseconds64(since_, now) > kRiddenOutMs;
}

void KProbeKitSpell::Wants(int command)
{
    wanted_ = wanted_ || Answers(command);
}

void KProbeKitSpell::NewTurn()
{
    if (!wanted_)
        commands_.clear();
    wanted_ = false;
}

void KProbeKitSpell::Taken(int command)
{
    if (Answers(command))
        End();
}

void KProbeKitSpell::End()
{
    commands_.clear();
    wanted_ = false;
}
