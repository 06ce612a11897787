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

#include <algorithm>
#include <functional>
#include <vector>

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
    {40311, "KConnectionToProbeStateConnected::Go(): Error \n\t What the PC asked of the acquisition LED is not carried out now: the probe has left commands untaken of late, or it was over before the probe could; what is not over goes out at the next try, within about a minute, and is tried again about once a minute until the probe takes it (KCONNECTIONTOPROBESTATECONNECTED_GO_ACQUISITIONLEDWAITS)", 0},
    {40312, "KConnectionToProbeStateConnected::Go(): Error \n\t What the PC asked of the exterior-button LED is not carried out now: the probe has left commands untaken of late, or it was over before the probe could; what is not over goes out at the next try, within about a minute, and is tried again about once a minute until the probe takes it (KCONNECTIONTOPROBESTATECONNECTED_GO_EXTERIORBUTTONLEDWAITS)", 0},
    {40313, "KConnectionToProbeStateConnected::Go(): Error \n\t What the PC asked of the three-coloured LED is not carried out now: the probe has left commands untaken of late, or it was over before the probe could; what is not over goes out at the next try, within about a minute, and is tried again about once a minute until the probe takes it (KCONNECTIONTOPROBESTATECONNECTED_GO_THREECOLOUREDLEDWAITS)", 0},
    {40314, "KConnectionToProbeStateConnected::Go(): Error \n\t What the PC asked of the beeper is not carried out now: the probe has left commands untaken of late, or it was over before the probe could; what is not over goes out at the next try, within about a minute, and is tried again about once a minute until the probe takes it (KCONNECTIONTOPROBESTATECONNECTED_GO_BEEPERWAITS)", 0},
    {40315, "KConnectionToProbeStateConnected::Go(): Error \n\t What the PC asked of the beeper's volume is not carried out now: the probe has left commands untaken of late, or it was over before the probe could; what is not over goes out at the next try, within about a minute, and is tried again about once a minute until the probe takes it (KCONNECTIONTOPROBESTATECONNECTED_GO_VOLUMEWAITS)", 0},
    {40316, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe has not answered the tip's readings of late: the tip is read again within about a minute, and about once a minute until the probe answers (KCONNECTIONTOPROBESTATECONNECTED_GO_TIPWAITS)", 0},
    {40317, "KConnectionToProbeStateConnected::Go(): Error \n\t The probe has not answered the temperature readings of late: they are read again within about a minute, and about once a minute until the probe answers (KCONNECTIONTOPROBESTATECONNECTED_GO_TEMPERATURESWAIT)", 0},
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
    // Every item has its turn: one whose command the probe did not take costs only itself, and the
    // others go on (refused at once while that command is recovered). The turns come in the order
    // of the one line of the bound over all items; where it does not tell two apart, in this
    // list's: the tip's reading, what the user does with the probe, then the single-colour LEDs
    // (the exterior-button LED's blink the sign that a probe was found), and the volume before the
    // tone it sounds with. Any other failure ends the step.
    struct Item {
        std::function<int()> go;
        KProbeSendBound* bound;
        // What the model reports of the item when its turn ends.
        std::function<KProbeItemReport()> report;
    };
    KProbeBeeper& beeper = *Beeper();
    const auto nothing = [] { return KProbeItemReport {}; };
    std::vector<Item> items = {
        {[this] { return Tip()->Go(); }, &Tip()->GetSendBound(), nothing},
        {[this] { return SwitchLed(0); }, &FeedbackLed(0)->GetSendBound(), [this] { return FeedbackLed(0)->Report(); }},
        {[this] { return SwitchLed(1); }, &FeedbackLed(1)->GetSendBound(), [this] { return FeedbackLed(1)->Report(); }},
        {[this] { return ThreeColouredLed()->Go(); }, &ThreeColouredLed()->GetSendBound(), [this] { return ThreeColouredLed()->Report(); }},
        {[&beeper] { return beeper.GoVolume(); }, &beeper.GetVolumeBound(), [&beeper] { return beeper.VolumeReport(); }},
        {[&beeper] { return beeper.GoBeeper(); }, &beeper.GetBeeperBound(), [&beeper] { return beeper.BeeperReport(); }},
        {[this] { return Temperatures()->Go(); }, &Temperatures()->GetSendBound(), nothing},
    };
    KProbeLoopBound& loop = Owner().GetProbeCommunicator()->GetLoopBound();
    loop.SetTip(Tip()->IsWatched() ? &Tip()->GetSendBound() : nullptr, Tip()->IsConfirmationDue());
    loop.InLineOrder(items, [](const Item& item) { return item.bound; }, Owner().GetClock().Now());
    int first = 0;
    for (const Item& item : items) {
        item.bound->NewTurn();
        const int result = item.go();
        item.bound->EndTurn(item.report());
        if (result == 0)
            continue;
        if (!IsNotTaken(KErrorHandler::GetInstance()->GetRootErrorCode()))
            return result;
        if (first == 0)
            first = result;
    }
    return first;
}

int KConnectionToProbeStateConnected::SwitchLed(int index)
{
    KProbeFeedbackLed& led = *FeedbackLed(index);
    led.Go();
    KProbeCommunicator& communicator = *Owner().GetProbeCommunicator();
    const int result = led.Switch(communicator, [&](bool lit) {
        return index == 0 ? communicator.ActivateAcquisitionLed(lit) : communicator.ActivateExteriorButtonLed(lit);
    });
    return result == KProbeSendBound::kWaits ? 0 : result;
}

int KConnectionToProbeStateConnected::WaitError(const KProbeSendBound& bound, int code)
{
    // An item that waits for the budget without having failed itself has no failure of its own.
    if (bound.GetFailure().empty())
        return K_ROOT_ERROR(code);
    KErrorHandler::GetInstance()->SetErrorsFromString(bound.GetFailure());
    return K_CASCADE_ERROR(code);
}

void KConnectionToProbeStateConnected::Report(KProbeSendBound& bound, int code)
{
    // Each command of the PC's that is not carried out now hears so once, with the failure that
    // keeps the item waiting, the item's code on top.
    for (int due = bound.TakeNotices(); due > 0; --due) {
        const int reported = WaitError(bound, code);
        if (Owner().ReportErrorToLink() != 0)
            KReportDismissed(reported, kClassNumber, __LINE__, this);
    }
}

void KConnectionToProbeStateConnected::ReportWaiting()
{
    KProbeBeeper& beeper = *Beeper();
    const struct {
        KProbeSendBound& bound;
        int code;
    } items[] = {
        {FeedbackLed(0)->GetSendBound(), kErrorAcquisitionLedWaits},
        {FeedbackLed(1)->GetSendBound(), kErrorExteriorButtonLedWaits},
        {ThreeColouredLed()->GetSendBound(), kErrorThreeColouredLedWaits},
        {beeper.GetBeeperBound(), kErrorBeeperWaits},
        {beeper.GetVolumeBound(), kErrorVolumeWaits},
        {Tip()->GetSendBound(), kErrorTipWaits},
        {Temperatures()->GetSendBound(), kErrorTemperaturesWait},
    };
    for (const auto& item : items) {
        Report(item.bound, item.code);
        // What the probe process sent by itself is logged, once each time the item comes to wait
        // (for its own next try or for the budget).
        if (item.bound.TakeNewlyWaiting())
            KReportDismissed(WaitError(item.bound, item.code), kClassNumber, __LINE__, this);
    }
}

int KConnectionToProbeStateConnected::Go()
{
    KConnectionToProbe& owner = Owner();
    // A step whose first exchange carries a recovery on held the loop for it, and the PC may
    // have asked something new meanwhile: the models send at the next step, after the link has
    // read the PC, so that no item sends a wish the PC has replaced.
    const bool recovers = owner.GetProbeCommunicator()->IsRecovering();
    int result = Buttons()->Go();
    if (result == 0 && !recovers && !owner.IsWirelessNotResponding())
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
    ReportWaiting();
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

template <class Call, class Shows>
int KConnectionToProbeStateConnected::AskedByPc(KProbeSendBound& bound, Call call, Shows shows)
{
    // Recorded before the model takes it, so that a send the model makes at once is the command's.
    // One the model keeps while its item waits hears so in the step after, when the model finds it
    // has something to send that may not go; one for what the probe already shows hears nothing.
    bound.AskedByPc();
    if (call() != 0) {
        // The command failed, changed nothing, and hears so. Should the probe have taken it all
        // the same, the model sends what it held again, which only makes sure.
        bound.FailedAtOnce();
        return 1;
    }
    bound.TakenByModel(shows());
    return 0;
}

int KConnectionToProbeStateConnected::SetFeedbackLed(int led, int duration, int offTime, int onTime)
{
    KProbeFeedbackLed& model = *FeedbackLed(led);
    return AskedByPc(
        model.GetSendBound(),
        [&] {
            model.SetLed(duration, offTime, onTime);
            return 0;
        },
        [&] { return model.ShowsWanted(); });
}

int KConnectionToProbeStateConnected::SetThreeColouredFeedbackLed(int colour)
{
    KProbeThreeColouredFeedbackLed& led = *ThreeColouredLed();
    const auto request = [&] { return led.SetLed(colour); };
    // A request the LED ignores (not active, or no colour) asks for nothing.
    const int result = led.TakesRequest(colour) ? AskedByPc(led.GetSendBound(), request, [&] { return led.ShowsState(); })
                                                : request();
    if (result != 0)
        return K_CASCADE_ERROR(kErrorSetThreeColouredFeedbackLed);
    return 0;
}

int KConnectionToProbeStateConnected::SetBeeper(int totalDuration, const std::vector<KBeepStep>& sequence)
{
    KProbeBeeper& beeper = *Beeper();
    if (AskedByPc(beeper.GetBeeperBound(), [&] { return beeper.SetBeeper(totalDuration, sequence); },
                  [&] { return beeper.ShowsSequence(); })
        != 0)
        return K_CASCADE_ERROR(kErrorSetBeeper);
    return 0;
}

int KConnectionToProbeStateConnected::ActivateThreeColouredFeedbackLed(bool on)
{
    KProbeThreeColouredFeedbackLed& led = *ThreeColouredLed();
    const auto activate = [&] { return led.Activate(on); };
    // Activating a LED that is active and shows it asks for nothing: what it holds (a colour's
    // hold) stays the PC's last command for it.
    const int result = on && led.ShowsActive() ? activate() : AskedByPc(led.GetSendBound(), activate, [&] { return led.ShowsState(); });
    if (result != 0)
        return K_CASCADE_ERROR(kErrorActivateThreeColouredFeedbackLed);
    return 0;
}

int KConnectionToProbeStateConnected::SetBeeperVolume(int level)
{
    KProbeBeeper& beeper = *Beeper();
    if (AskedByPc(beeper.GetVolumeBound(), [&] { return beeper.SetVolume(level); },
                  [&] { return beeper.IsVolumeCarriedOut(); })
        != 0)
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
