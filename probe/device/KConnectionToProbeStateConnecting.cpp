#include "probe/device/KConnectionToProbeStateConnecting.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/BreakPointException.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeBeeper.h"
#include "probe/device/KProbeButtons.h"
#include "probe/device/KProbeCommunicator.h"
#include "probe/device/KProbeFeedbackLed.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"
#include "probe/device/KProbeTemperatures.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"
#include "probe/device/KProbeTip.h"
#include "probe/device/KTimingBoard.h"
#include "util/KClock.h"

#include <algorithm>

namespace {

const KErrorRegistrar kErrors[] = {
    {40400, "KConnectionToProbeStateConnecting::Go(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTING_GO)", 0},
    {40401, "KConnectionToProbeStateConnecting::TransitionTo(KConnectionToProbeStateConnected): Error \n \t (KCONNECTIONTOPROBESTATECONNECTING_TRANSITIONTOCONNECTED)", 0},
    {40402, "KConnectionToProbeStateConnecting::TransitionTo(KConnectionToProbeStateError): Error \n \t (KCONNECTIONTOPROBESTATECONNECTING_TRANSITIONTOERROR)", 0},
    {40403, "KConnectionToProbeStateConnecting::TransitionTo(KConnectionToProbeStateConnected): Error \n\t The probe has a serial number that does not correspond to a nimbar/brevisprobe (KCONNECTIONTOPROBESTATECONNECTING_TRANSITIONTOCONNECTED_ILLEGALPROBESERIAL)", 1},
};

const int kTransitionToConnectedPoint = 1;
const int kCheckPoint = 2;

// Set when the process starts: its first check runs at once. Every later one, also in a graph
// built anew, waits for the interval after the state was made.
bool checkAtOnce = true;

// Root errors under which the probe is only not there yet: the strober port got no answer,
// the probe left the tip reading unanswered (the next identification asks anew), or the
// wireless kit answered for a probe it cannot reach.
const int kProbeAbsentCodes[] = {
    KConnectionToProbeStateConnecting::kErrorIllegalProbeSerial,
    KTimingBoard::kErrorStroberNothingReceived,
    KProbeMetaCommunicator::kErrorNotAnswering,
    KProbeMetaCommunicator::kErrorVersionWirelessNotResponding,
    KProbeMetaCommunicator::kErrorSerialWirelessNotResponding,
};

bool IsProbeAbsent()
{
    const int root = KErrorHandler::GetInstance()->GetRootErrorCode();
    return std::find(std::begin(kProbeAbsentCodes), std::end(kProbeAbsentCodes), root) != std::end(kProbeAbsentCodes);
}

}

KConnectionToProbeStateConnecting::KConnectionToProbeStateConnecting(KConnectionToProbe* owner,
                                                                     KProbeMetaCommunicatorTMB* metaCommunicator,
                                                                     const KClock& clock)
    : KConnectionToProbeState(owner), lastAttempt_(clock), metaCommunicator_(metaCommunicator), clock_(clock)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToProbeStateConnecting");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToConnectedPoint, "TransitionTo() connected");
    lastAttempt_.Start();
}

KConnectionToProbeStateConnecting::~KConnectionToProbeStateConnecting()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KConnectionToProbeStateConnecting::Go()
{
    if (!checkAtOnce && !lastAttempt_.IsPast(kConnectInterval)) {
        // Nothing to do yet: the main loop is not to spin.
        clock_.Sleep(1);
        return 0;
    }
    KLogTimingPoint(kClassNumber, kCheckPoint, 0, this);
    if (!metaCommunicator_->IsConnected()) {
        checkAtOnce = false;
        if (const int result = metaCommunicator_->ConnectToProbe())
            KReportDismissed(result, kClassNumber, __LINE__, this);
        lastAttempt_.Start();
        return 0;
    }
    // Once the timing board is there, the probe is sought on every tick.
    const int result = Owner().ChangeState(KConnectionToProbe::kConnected);
    if (result == 0)
        return 0;
    if (Owner().IsProbeConnectionError() || IsProbeAbsent()) {
        KReportDismissed(result, kClassNumber, __LINE__, this);
        return 0;
    }
    return K_CASCADE_ERROR(kErrorGo);
}

int KConnectionToProbeStateConnecting::TransitionTo(KConnectionToProbeStateConnected&)
{
    KLogTimingPoint(kClassNumber, kTransitionToConnectedPoint, 0, this);
    if (metaCommunicator_->ConfigureProbePort() != 0)
        return K_CASCADE_ERROR(kErrorTransitionToConnected);
    if (metaCommunicator_->SetSystemInfoProbe() != 0) {
        Reset();
        return K_CASCADE_ERROR(kErrorTransitionToConnected);
    }
    KProbeCommunicator* communicator = metaCommunicator_->GetProbeCommunicator();
    if (communicator == nullptr) {
        KLogAssertion(__LINE__, this);
        throw BreakPointException();
    }

    KConnectionToProbe& owner = Owner();
    KSystemInfoProbe* probe = metaCommunicator_->GetSystemInfoProbe();
    Temperatures() = std::make_unique<KProbeTemperatures>(&owner, communicator, clock_);
    Buttons() = std::make_unique<KProbeButtons>(&owner, communicator, clock_);
    Beeper() = std::make_unique<KProbeBeeper>(communicator, clock_);
    FeedbackLed(0) = std::make_unique<KProbeFeedbackLed>(clock_);
    FeedbackLed(1) = std::make_unique<KProbeFeedbackLed>(clock_);
    ThreeColouredLed() = std::make_unique<KProbeThreeColouredFeedbackLed>(&owner, communicator, clock_);
    Tip() = std::make_unique<KProbeTip>(&owner, communicator, probe->GetTipNumber(), clock_);

    // The sign on the probe that it is connected: the exterior-button LED blinks three times.
    FeedbackLed(1)->SetLed(kConnectedBlinkDuration, kConnectedBlinkOffTime, kConnectedBlinkOnTime);

    if (owner.OnProbeConnected(probe) != 0)
        return K_CASCADE_ERROR(kErrorTransitionToConnected);
    owner.SetProbeCommunicator(communicator);
    return 0;
}
