/*
 * Gives the connection's states their default answers and their access to the device models, which
 * the owner holds. Constructing and destroying a state both clear those models through Reset(), so
 * the owner must outlive its states. A state has to fill the models before it runs or commands
 * them.
 */
#include "probe/device/KConnectionToProbeState.h"

#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeBeeper.h"
#include "probe/device/KProbeButtons.h"
#include "probe/device/KProbeFeedbackLed.h"
#include "probe/device/KProbeTemperatures.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"
#include "probe/device/KProbeTip.h"

namespace {

const int kResetPoint = 0;

}

KConnectionToProbeState::KConnectionToProbeState(KConnectionToProbe* owner) : owner_(owner)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToProbeState");
    KLogger::RegisterTimingPointName(kClassNumber, kResetPoint, "Reset()");
    // Runs before a derived constructor's body, so models made there survive, while those left by
    // an earlier state do not.
    Reset();
}

KConnectionToProbeState::~KConnectionToProbeState()
{
    K_LOG_DESTRUCTION(kClassNumber);
    // The models are shared through the owner: destroying an old state after its successor has
    // filled them would clear the successor's.
    Reset();
}

void KConnectionToProbeState::Reset()
{
    KLogTimingPoint(kClassNumber, kResetPoint, 0, this);
    owner_->ClearStateMachines();
}

int KConnectionToProbeState::TransitionTo(KConnectionToProbeStateConnecting&)
{
    // Non-zero refuses the change; a state that allows it overrides this and returns 0.
    return 1;
}

int KConnectionToProbeState::TransitionTo(KConnectionToProbeStateConnected&)
{
    return 1;
}

int KConnectionToProbeState::SetAutoTipDetection(bool)
{
    // 0 counts as success, so the caller can't tell that nothing was done.
    return 0;
}

int KConnectionToProbeState::SetFeedbackLed(int, int, int, int)
{
    return 0;
}

int KConnectionToProbeState::SetThreeColouredFeedbackLed(int)
{
    return 0;
}

int KConnectionToProbeState::SetBeeper(int, const std::vector<KBeepStep>&)
{
    return 0;
}

int KConnectionToProbeState::ActivateThreeColouredFeedbackLed(bool)
{
    return 0;
}

int KConnectionToProbeState::SetBeeperVolume(int)
{
    return 0;
}

int KConnectionToProbeState::SetButtonPressDelay(int)
{
    return 0;
}

int KConnectionToProbeState::SetThreeColouredLedHoldTime(int)
{
    return 0;
}

int KConnectionToProbeState::SetTemperatureChangeThreshold(int)
{
    return 0;
}

int KConnectionToProbeState::GetTemperatures(std::vector<double>&)
{
    // The target keeps its old content, so 0 doesn't prove that it holds readings.
    return 0;
}

std::unique_ptr<KProbeButtons>& KConnectionToProbeState::Buttons()
{
    return owner_->buttons_;
}

std::unique_ptr<KProbeBeeper>& KConnectionToProbeState::Beeper()
{
    return owner_->beeper_;
}

std::unique_ptr<KProbeFeedbackLed>& KConnectionToProbeState::FeedbackLed(int index)
{
    // An index out of range throws; the connected state uses 0 for the acquisition LED and 1 for
    // the exterior-button LED.
    return owner_->feedbackLeds_.at(index);
}

std::unique_ptr<KProbeThreeColouredFeedbackLed>& KConnectionToProbeState::ThreeColouredLed()
{
    return owner_->threeColouredLed_;
}

std::unique_ptr<KProbeTip>& KConnectionToProbeState::Tip()
{
    return owner_->tip_;
}

std::unique_ptr<KProbeTemperatures>& KConnectionToProbeState::Temperatures()
{
    return owner_->temperatures_;
}
