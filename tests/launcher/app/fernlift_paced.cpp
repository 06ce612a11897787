// Fernlift as its main() runs it, on a clock the test paces (paced_clock.h), for the runs that
// take the Corvel road: the Corvel client's opening delay passes at once, and from its first
// echo request on the clock stands still, so that connecting and every answer of the fake
// server take the real time they need however busy the machine is. The clock moves again once
// the test writes a byte to the descriptor that FERNLIFT_CLOCK_FD names, or closes it: a wait
// for what the server leaves unanswered then runs out at once.

#include "launcher/app/KFernliftApp.h"
#include "launcher/app/KFernliftSignals.h"
#include "launcher/corvel/paced_clock.h"

#include <fcntl.h>
#include <unistd.h>

#include <cstdlib>

namespace {

// Whether the test has let the clock go; the descriptor is non-blocking.
bool Released(int descriptor)
{
    char byte = 0;
    return descriptor >= 0 && read(descriptor, &byte, 1) >= 0;
}

}

int main(int argc, char** argv)
{
    const char* const variable = std::getenv("FERNLIFT_CLOCK_FD");
    const int descriptor = variable != nullptr ? std::atoi(variable) : -1;
    if (descriptor >= 0)
        fcntl(descriptor, F_SETFL, fcntl(descriptor, F_GETFL) | O_NONBLOCK);

    KFernliftSignals::Install();
    PacedClock clock;
    bool released = false;
    clock.HoldWhile([&clock, &released, descriptor] {
        released = released || Released(descriptor);
        return !released && clock.Elapsed() >= PacedClock::kFirstScanDoneMs;
    });
    KFernliftApp app;
    app.SetClock(clock);
    return app.Run(argc, argv);
}
