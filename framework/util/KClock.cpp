#include "util/KClock.h"

namespace {

class KSystemClock : public KClock {
public:
    KMillisecondStamp Now() const override { return KGetMillisecondStamp(); }
    void Sleep(int milliseconds) const override { KSleep(milliseconds); }
};

}

const KClock& KClock::System()
{
    static const KSystemClock clock;
    return clock;
}
