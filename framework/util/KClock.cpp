/*
 * Implements the real-time clock by forwarding to KGetMillisecondStamp, KSleep and the input.
 */
#include "util/KClock.h"

namespace {

class KSystemClock : public KClock {
public:
    KMillisecondStamp Now() const override { return KGetMillisecondStamp(); }
    void Sleep(int milliseconds) const override { KSleep(milliseconds); }
    bool WaitForInput(KInputWait& input, int milliseconds) const override { return input.WaitForInput(milliseconds); }
};

}

const KClock& KClock::System()
{
    // Built on the first call and shared by every caller.
    static const KSystemClock clock;
    return clock;
}
