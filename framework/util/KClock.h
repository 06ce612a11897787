#ifndef KCLOCK_H
#define KCLOCK_H

#include "util/KInputWait.h"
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

    // Lets up to the milliseconds pass by blocking on the input, when this clock's time is the
    // system's, so that a poller wakes as soon as its input comes instead of after a pause; true
    // when it could. A clock that keeps a time of its own (a test's) blocks on nothing and returns
    // false: its caller then pauses on it (Sleep), and the time it keeps moves on.
    virtual bool WaitForInput(KInputWait&, int) const { return false; }

    // Milliseconds from the stamp to this clock's present reading; 0 for a stamp ahead of it.
    int ElapsedSince(const KMillisecondStamp& stamp) const { return GetElapsedMilliseconds(stamp, Now()); }

    // The steady clock of KGetMillisecondStamp and KSleep.
    static const KClock& System();
};

#endif
