#ifndef KCLOCK_H
#define KCLOCK_H

#include "util/KTime.h"

// The time source of an object that polls a connection against a time limit: the present
// millisecond stamp and the pause between polls. Such an object reads the system clock unless
// it is given another one, so that a test can run a limit of seconds without waiting it out.
// A clock is not owned by the objects that read it.
class KClock {
public:
    virtual ~KClock() = default;

    virtual KMillisecondStamp Now() const = 0;
    virtual void Sleep(int milliseconds) const = 0;

    // Milliseconds from the stamp to this clock's present reading; 0 for a stamp ahead of it.
    int ElapsedSince(const KMillisecondStamp& stamp) const { return GetElapsedMilliseconds(stamp, Now()); }

    // The steady clock of KGetMillisecondStamp and KSleep.
    static const KClock& System();
};

#endif
