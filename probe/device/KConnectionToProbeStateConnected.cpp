#include "probe/device/KConnectionToProbeStateConnected.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeBeeper.h"
#include "probe/device/KProbeButtons.h"
#include "probe/device/KProbeCommunicator.h"
#include "probe/device/KProbeFeedbackLed.h"
#include "probe/device/KProbeMetaCommunicator.h"
#include "probe/device/KProbeTemperatures.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"
#include "probe/device/KProbeTip.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {40301, "KConnectionToProbeStateConnected::SetThreeColouredFeedbackLed(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_SETTHREECOLOUREDFEEDBACKLED)", 0},
    {40302, "KConnectionToProbeStateConnected::SetBeeper(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_SETBEEPER)", 0},
    {40303, "KConnectionToProbeStateConnected::GetTemperatures(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_GETTEMPERATURES)", 0},
    {40304, "KConnectionToProbeStateConnected::ActivateThreeColouredFeedbackLed(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_ACTIVATETHREECOLOUREDFEEDBACKLED)", 0},
    {40305, "KConnectionToProbeStateConnected::Go(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_GO)", 0},
    {40306, "KConnectionToProbeStateConnected::TransitionTo(KConnectionToProbeStateConnecting): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_TRANSITIONTOCONNECTING)", 0},
    {40307, "KConnectionToProbeStateConnected::SetBeeperVolume(): Error \n \t (KCONNECTIONTOPROBESTATECONNECTED_SETBEEPERVOLUME)", 0},
    {40308, "KConnectionToProbeStateConnected::SetButtonPressDelay(): Error \n\t (KCONNECTIONTOPROBESTATECONNECTED_SETBUTTONPRESSDELAY)", 0},
    {40309, "KConnectionToProbeStateConnected::SetThreeColouredLedHoldTime(): Error \n\t (KCONNECTIONTOPROBESTATECONNECTED_SETTHREECOLOUREDLEDHOLDTIME)", 0},
    {40310, "KConnectionToProbeSTateConnected::SetTemperatureChangeThreshold(): Error \n\t (KCONNECTIONTOPROBESTATECONNECTED_SETTEMPERATURECHANGETHRESHOLD)", 0},
};

const int kGoErrorPoint = 0;
const int kTransitionToConnectingPoint = 1;

}

KConnectionToProbeStateConnected::KConnectionToProbeStateConnected(KConnectionToProbe* owner)
    : KConnectionToProbeState(owner)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToProbeStateConnected");
    KLogger::RegisterTimingPointName(kClassNumber, kGoErrorPoint, "Go() --errorCode in argument");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToConnectingPoint, "TransitionTo() Connecting");
}

KConnectionToProbeStateConnected::~KConnectionToProbeStateConnected()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KConnectionToProbeStateConnected::RunModels()
{
    if (const int result = ThreeColouredLed()->Go())
        return result;
    if (const int result = Tip()->Go())
        return result;
    if (const int result = Beeper()->Go())
        return result;
    if (const int result = Temperatures()->Go())
        return result;
    if (const int result = SwitchLed(0))
        return result;
    return SwitchLed(1);
}

int KConnectionToProbeStateConnected::SwitchLed(int index)
{
    using Shown = KProbeFeedbackLed::Shown;
    KProbeFeedbackLed& led = *FeedbackLed(index);
    const bool lit = led.Go() == KProbeFeedbackLed::kActiveOn;
    const Shown wanted = lit ? Shown::kLit : Shown::kDark;
    if (led.GetShown() == wanted)
        return 0;
    KProbeCommunicator* communicator = Owner().GetProbeCommunicator();
    const int result = communicator->CheckTaken(index == 0 ? communicator->ActivateAcquisitionLed(lit)
                                                           : communicator->ActivateExteriorButtonLed(lit));
    led.SetShown(result == 0 ? wanted : Shown::kUnknown);
    return result;
}

int KConnectionToProbeStateConnected::Go()
{
    KConnectionToProbe& owner = Owner();
    int result = Buttons()->Go();
    if (result == 0 && !owner.IsWirelessNotResponding())
        result = RunModels();

    if (result != 0) {
        KErrorHandler* errors = KErrorHandler::GetInstance();
        if (owner.IsProbeConnectionError()) {
            KLogTimingPoint(kClassNumber, kGoErrorPoint, errors->GetRootErrorCode(), this);
            KReportDismissed(result, kClassNumber, __LINE__, this);
            if (owner.ChangeState(KConnectionToProbe::kConnecting) != 0)
                return K_CASCADE_ERROR(kErrorGo);
            return 0;
        }
        // A command the probe left unanswered is recovered over the next steps; the pending
        // alarms wait for a step in which the probe answers.
        if (errors->GetRootErrorCode() == KProbeMetaCommunicator::kErrorNotAnswering) {
            KReportDismissed(result, kClassNumber, __LINE__, this);
            return 0;
        }
        if (errors->GetRootErrorCode() != KProbeCommunicator::kErrorWirelessNotResponding)
            return K_CASCADE_ERROR(kErrorGo);
        KReportDismissed(result, kClassNumber, __LINE__, this);
    }
    if (owner.HasPendingProbeAlarms() && owner.ForwardPendingProbeAlarms() != 0)
        return K_CASCADE_ERROR(kErrorGo);
    return 0;
}

int KConnectionToProbeStateConnected::TransitionTo(KConnectionToProbeStateConnecting&)
{
    Reset();
    KLogTimingPoint(kClassNumber, kTransitionToConnectingPoint, 0, this);
    if (Owner().OnProbeDisconnected() != 0)
        return K_CASCADE_ERROR(kErrorTransitionToConnecting);
    return 0;
}

int KConnectionToProbeStateConnected::SetAutoTipDetection(bool on)
{
    return Tip()->SetAutoTipDetection(on);
}

int KConnectionToProbeStateConnected::SetFeedbackLed(int led, int duration, int offTime, int onTime)
{
    FeedbackLed(led)->SetLed(duration, offTime, onTime);
    return 0;
}

int KConnectionToProbeStateConnected::SetThreeColouredFeedbackLed(int colour)
{
    if (ThreeColouredLed()->SetLed(colour) != 0)
        return K_CASCADE_ERROR(kErrorSetThreeColouredFeedbackLed);
    return 0;
}

int KConnectionToProbeStateConnected::SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence)
{
    if (Beeper()->SetBeeper(totalDuration, sequence) != 0)
        return K_CASCADE_ERROR(kErrorSetBeeper);
    return 0;
}

int KConnectionToProbeStateConnected::ActivateThreeColouredFeedbackLed(bool on)
{
    if (ThreeColouredLed()->Activate(on) != 0)
        return K_CASCADE_ERROR(kErrorActivateThreeColouredFeedbackLed);
    return 0;
}

int KConnectionToProbeStateConnected::SetBeeperVolume(int level)
{
    if (Beeper()->SetVolume(level) != 0)
        return K_CASCADE_ERROR(kErrorSetBeeperVolume);
    return 0;
}

int KConnectionToProbeStateConnected::SetButtonPressDelay(int milliseconds)
{
    if (Buttons()->SetButtonPressDelay(milliseconds) != 0)
        return K_CASCADE_ERROR(kErrorSetButtonPressDelay);
    return 0;
}

int KConnectionToProbeStateConnected::SetThreeColouredLedHoldTime(int milliseconds)
{
    if (ThreeColouredLed()->SetHoldTime(milliseconds) != 0)
        return K_CASCADE_ERROR(kErrorSetThreeColouredLedHoldTime);
    return 0;
}

int KConnectionToProbeStateConnected::SetTemperatureChangeThreshold(int degrees)
{
    if (Temperatures()->SetTemperatureChangeThreshold(degrees) != 0)
        return K_CASCADE_ERROR(kErrorSetTemperatureChangeThreshold);
    return 0;
}

int KConnectionToProbeStateConnected::GetTemperatures(std::vector<double>& target)
{
    if (Temperatures()->GetTemperatures(target) != 0)
        return K_CASCADE_ERROR(kErrorGetTemperatures);
    return 0;
}
