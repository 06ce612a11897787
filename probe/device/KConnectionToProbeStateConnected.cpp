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

#include <functional>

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
    {40311, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe did not take the acquisition LED's command, sent again and again: given up until the next command for it (KCONNECTIONTOPROBESTATECONNECTED_GO_ACQUISITIONLEDGIVENUP)", 0},
    {40312, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe did not take the exterior-button LED's command, sent again and again: given up until the next command for it (KCONNECTIONTOPROBESTATECONNECTED_GO_EXTERIORBUTTONLEDGIVENUP)", 0},
    {40313, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe did not take the three-coloured LED's command, sent again and again: given up until the next command for it (KCONNECTIONTOPROBESTATECONNECTED_GO_THREECOLOUREDLEDGIVENUP)", 0},
    {40314, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe did not take the beeper's command, sent again and again: given up until the next command for it (KCONNECTIONTOPROBESTATECONNECTED_GO_BEEPERGIVENUP)", 0},
    {40315, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe did not take the beeper's volume, sent again and again: given up until the next command for it (KCONNECTIONTOPROBESTATECONNECTED_GO_VOLUMEGIVENUP)", 0},
};

// A failure of one model's command that costs only that model: the probe did not answer it (it
// is recovered over the next ticks, and the other models' commands are refused meanwhile) or its
// wireless kit answered for it.
bool IsNotTaken(int root)
{
    return root == KProbeMetaCommunicator::kErrorNotAnswering || root == KProbeCommunicator::kErrorWirelessNotResponding;
}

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
    // Every model has its turn: one whose command the probe did not take costs only itself, and
    // the others go on (refused at once while that command is recovered). So that they are not
    // refused tick after tick, a model whose last command the probe did not take has its turn
    // after the others until it is taken or given up. Any other failure ends the step.
    struct Model {
        std::function<int()> go;
        bool failing;
    };
    KProbeBeeper& beeper = *Beeper();
    const Model models[] = {
        {[this] { return ThreeColouredLed()->Go(); }, ThreeColouredLed()->GetSendBound().IsFailing()},
        {[this] { return Tip()->Go(); }, false},
        {[this] { return Beeper()->Go(); }, beeper.GetBeeperBound().IsFailing() || beeper.GetVolumeBound().IsFailing()},
        {[this] { return Temperatures()->Go(); }, false},
        {[this] { return SwitchLed(0); }, FeedbackLed(0)->GetSendBound().IsFailing()},
        {[this] { return SwitchLed(1); }, FeedbackLed(1)->GetSendBound().IsFailing()},
    };
    int first = 0;
    for (const bool failing : {false, true}) {
        for (const Model& model : models) {
            if (model.failing != failing)
                continue;
            const int result = model.go();
            if (result == 0)
                continue;
            if (!IsNotTaken(KErrorHandler::GetInstance()->GetRootErrorCode()))
                return result;
            if (first == 0)
                first = result;
        }
    }
    return first;
}

int KConnectionToProbeStateConnected::SwitchLed(int index)
{
    using Shown = KProbeFeedbackLed::Shown;
    KProbeFeedbackLed& led = *FeedbackLed(index);
    const bool lit = led.Go() == KProbeFeedbackLed::kActiveOn;
    const Shown wanted = lit ? Shown::kLit : Shown::kDark;
    KProbeSendBound& bound = led.GetSendBound();
    if (led.GetShown() == wanted || bound.IsGivenUp())
        return 0;
    KProbeCommunicator& communicator = *Owner().GetProbeCommunicator();
    const int result = bound.Send(communicator, [&] {
        return index == 0 ? communicator.ActivateAcquisitionLed(lit) : communicator.ActivateExteriorButtonLed(lit);
    });
    led.SetShown(result == 0 ? wanted : Shown::kUnknown);
    if (result == 0)
        bound.Settled();
    return result;
}

void KConnectionToProbeStateConnected::ReportGivenUp()
{
    const struct {
        KProbeSendBound& bound;
        int code;
    } items[] = {
        {FeedbackLed(0)->GetSendBound(), kErrorAcquisitionLedGivenUp},
        {FeedbackLed(1)->GetSendBound(), kErrorExteriorButtonLedGivenUp},
        {ThreeColouredLed()->GetSendBound(), kErrorThreeColouredLedGivenUp},
        {Beeper()->GetBeeperBound(), kErrorBeeperGivenUp},
        {Beeper()->GetVolumeBound(), kErrorVolumeGivenUp},
    };
    for (const auto& item : items) {
        if (!item.bound.TakeGivenUp())
            continue;
        // The last send's failure, with what became of the item on top: the PC hears of what it
        // asked for, once; what the probe process sent by itself is only logged.
        KErrorHandler::GetInstance()->SetErrorsFromString(item.bound.GetFailure());
        const int code = K_CASCADE_ERROR(item.code);
        if (!item.bound.IsAskedByPc() || Owner().ReportErrorToLink() != 0)
            KReportDismissed(code, kClassNumber, __LINE__, this);
    }
}

int KConnectionToProbeStateConnected::Go()
{
    KConnectionToProbe& owner = Owner();
    int result = Buttons()->Go();
    if (result == 0 && !owner.IsWirelessNotResponding())
        result = RunModels();

    bool recovering = false;
    if (result != 0) {
        KErrorHandler* errors = KErrorHandler::GetInstance();
        if (owner.IsProbeConnectionError()) {
            KLogTimingPoint(kClassNumber, kGoErrorPoint, errors->GetRootErrorCode(), this);
            KReportDismissed(result, kClassNumber, __LINE__, this);
            if (owner.ChangeState(KConnectionToProbe::kConnecting) != 0)
                return K_CASCADE_ERROR(kErrorGo);
            return 0;
        }
        if (!IsNotTaken(errors->GetRootErrorCode()))
            return K_CASCADE_ERROR(kErrorGo);
        // A command the probe left unanswered is recovered over the next steps; the pending
        // alarms wait for a step in which the probe answers.
        recovering = errors->GetRootErrorCode() == KProbeMetaCommunicator::kErrorNotAnswering;
        KReportDismissed(result, kClassNumber, __LINE__, this);
    }
    ReportGivenUp();
    if (recovering)
        return 0;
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
    FeedbackLed(led)->GetSendBound().Renew(true);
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
