#ifndef MOVABLE_SYSTEM_CLOCK_H
#define MOVABLE_SYSTEM_CLOCK_H

// The system's steady clock moved on by what its user adds: a delay of seconds passes at once,
// while every wait and sleep on it still takes its real time.

#include "util/KClock.h"

#include <cstdint>

class MovableSystemClock : public KClock {
public:
    KMillisecondStamp Now() const override
    {
        const KMillisecondStamp now = System().Now();
        const int64_t milliseconds = int64_t {now.seconds} * 1000 + now.milliseconds + offset_;
        KMillisecondStamp moved;
        moved.seconds = static_cast<int32_t>(milliseconds / 1000);
        moved.milliseconds = static_cast<uint16_t>(milliseconds % 1000);
        return moved;
    }

    void Sleep(int milliseconds) const override { System().Sleep(milliseconds); }

    void Advance(int64_t milliseconds) { offset_ += milliseconds; }

private:
    int64_t offset_ = 0;
};

#endif
