/*
 * Plays the part of the LED that is switched off: ticks and colour requests succeed without
 * effect, and nothing is remembered for later. The one change that sends a command is the one to
 * green.
 */
#include "probe/device/KProbeThreeColouredFeedbackLedStateNotActive.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {41100, "KProbeThreeColouredFeedbackLedStateNotActive::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen): Error \n \t (KPROBETHREECOLOUREDFEEDBACKLEDSTATENOTACTIVE_TRANSITIONTOGREEN)", 0},
};

}

KProbeThreeColouredFeedbackLedStateNotActive::KProbeThreeColouredFeedbackLedStateNotActive(KProbeThreeColouredFeedbackLed* led, KProbeCommunicatorLink* communicator)
    : KProbeThreeColouredFeedbackLedState(led, communicator)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KProbeThreeColouredFeedbackLedStateNotActive");
    KLogger::RegisterStateName(kClassNumber, KProbeThreeColouredFeedbackLed::kNotActive, "KProbeThreeColouredFeedbackLedStateNotActive");
}

KProbeThreeColouredFeedbackLedStateNotActive::~KProbeThreeColouredFeedbackLedStateNotActive()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KProbeThreeColouredFeedbackLedStateNotActive::Go()
{
    return 0;
}

int KProbeThreeColouredFeedbackLedStateNotActive::SetLed(int)
{
    // Returns success, so a request made while the LED is off is no error, and no mark is raised
    // for it.
    return 0;
}

int KProbeThreeColouredFeedbackLedStateNotActive::TransitionTo(KProbeThreeColouredFeedbackLedStateNotActive&)
{
    // Switching off an LED that is off succeeds and sends nothing.
    return 0;
}

int KProbeThreeColouredFeedbackLedStateNotActive::TransitionTo(KProbeThreeColouredFeedbackLedStateActiveGreen&)
{
    // The command goes first, so a failure returns before the marks are touched.
    if (const int result = Command(KProbeThreeColouredFeedbackLed::kColourGreen, 41100))
        return result;
    EndHolds();
    return 0;
}
