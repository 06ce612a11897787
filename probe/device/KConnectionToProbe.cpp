#include "probe/device/KConnectionToProbe.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/core/KConnectionToCorvelLink.h"
#include "probe/device/KConnectionToProbeStateConnected.h"
#include "probe/device/KConnectionToProbeStateConnecting.h"
#include "probe/device/KNetObjectRS232LinuxSerif.h"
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
#include <iterator>

namespace {

const KErrorRegistrar kErrors[] = {
    {40002, "KConnectionToProbe::OnNewTipNumber(): Error\n\t (KCONNECTIONTOPROBE_ONNEWTIPNUMBER)", 0},
    {40003, "KConnectionToProbe::OnButtonEvent(): Error\n\t (KCONNECTIONTOPROBE_ONBUTTONEVENT)", 0},
    {40004, "KConnectionToProbe::OnTemperatureEvent(): Error\n\t (KCONNECTIONTOPROBE_ONTEMPERATUREEVENT)", 0},
    {40006, "KConnectionToProbe::SetFeedbackLed(): Error\n\t (KCONNECTIONTOPROBE_SETFEEDBACKLED)", 0},
    {40007, "KConnectionToProbe::SetThreeColouredFeedbackLed(): Error\n\t (KCONNECTIONTOPROBE_SETTHREECOLOUREDFEEDBACKLED)", 0},
    {40008, "KConnectionToProbe::SetBeeper(): Error\n\t (KCONNECTIONTOPROBE_SETBEEPER)", 0},
    {40009, "KConnectionToProbe::SetSettings(): Error\n\t (KCONNECTIONTOPROBE_SETSETTINGS)", 0},
    {40012, "KConnectionToProbe::GetTemperatures(): Error\n\t (KCONNECTIONTOPROBE_GETTEMPERATURES)", 0},
    {40013, "KConnectionToProbe::ActivateThreeColouredFeedbackLed(): Error\n\t (KCONNECTIONTOPROBE_ACTIVATETHREECOLOUREDFEEDBACKLED)", 0},
    {40014, "KConnectionToProbe::ChangeState(): Error\n\t (KCONNECTIONTOPROBE_CHANGESTATE)", 0},
    {40018, "KConnectionToProbe::OnProbeDisconnected(): Error\n\t (KCONNECTIONTOPROBE_ONPROBEDISCONNECTED)", 0},
    {40019, "KConnectionToProbe::OnProbeConnected(): Error\n\t (KCONNECTIONTOPROBE_ONPROBECONNECTED)", 0},
    {40022, "KConnectionToProbe::ConfigStroberPort(): Error\n\t (KCONNECTIONTOPROBE_GO)", 0},
    {40023, "KConnectionToProbe::ForwardPendingProbeAlarms(): Error\n\t (KCONNECTIONTOPROBE_FORWARDPENDINGPROBEALARMS)", 0},
};

enum TimingPoint {
    kOnNewTipNumberPoint = 1,
    kForwardPendingProbeAlarmsPoint,
    kOnProbeDisconnectedPoint,
    kOnProbeConnectedPoint,
    kSetAutoTipDetectionPoint,
    kSetFeedbackLedPoint,
    kSetThreeColouredFeedbackLedPoint,
    kSetBeeperPoint,
    kActivateThreeColouredFeedbackLedPoint,
    kSetSettingsPoint,
    kGetTemperaturesPoint,
    kOnButtonEventPoint,
    kOnTemperatureEventPoint,
    kClearStateMachinesPoint,
    kGoPoint,
};

const char* const kTimingPointNames[] = {
    "OnNewTipNumber()",   "ForwardPendingProbeAlarms()", "OnProbeDisconnected()",
    "OnProbeConnected()", "SetAutoTipDetection()",       "SetFeedbackLed()",
    "SetThreeColouredFeedbackLed()", "SetBeeper()",      "ActivateThreeColouredFeedbackLed()",
    "SetSettings()",      "GetTemperatures()",           "OnButtonEvent()",
    "OnTemperatureEvent()", "ClearStateMachines()",      "Go()",
};

// Root errors below which the probe is gone: the strober port stopped answering (12346,
// 12347), the daemon did not take a send in time (2613), a Nimbar sits on VRX1 without the
// BrevisQR tip (45124), another probe answered after a recovery (45217), and the codes 45700
// to 45704 and 45706, which nothing here registers.
const int kStroberFatalConnection = 12346;
const int kConnectionLostCodes[] = {
    kStroberFatalConnection, KNetObjectRS232LinuxSerif::kErrorSendNoAnswer, KTimingBoard::kErrorStroberNothingReceived,
    KProbeCommunicator::kErrorIllegalProbe, KProbeMetaCommunicator::kErrorProbeChanged, 45700, 45701, 45702, 45703,
    45704, 45706,
};

// Begins the meta communicator's step and ends it, however the step ends.
class ProbeSideStep {
public:
    explicit ProbeSideStep(KProbeMetaCommunicator& meta) : meta_(meta) { meta_.BeginStep(); }
    ~ProbeSideStep() { meta_.EndStep(); }
    ProbeSideStep(const ProbeSideStep&) = delete;
    ProbeSideStep& operator=(const ProbeSideStep&) = delete;

private:
    KProbeMetaCommunicator& meta_;
};

}

KConnectionToProbe::KConnectionToProbe(KProbeMetaCommunicatorTMB* metaCommunicator)
    : KConnectionToProbe(metaCommunicator, KClock::System())
{
}

KConnectionToProbe::KConnectionToProbe(KProbeMetaCommunicatorTMB* metaCommunicator, const KClock& clock)
    : metaCommunicator_(metaCommunicator), clock_(clock)
{
    Register();
    states_[kConnecting] = std::make_unique<KConnectionToProbeStateConnecting>(this, metaCommunicator, clock);
    states_[kConnected] = std::make_unique<KConnectionToProbeStateConnected>(this);
}

KConnectionToProbe::~KConnectionToProbe()
{
    states_[kConnected].reset();
    states_[kConnecting].reset();
    K_LOG_DESTRUCTION(kClassNumber);
}

void KConnectionToProbe::Register()
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToProbe");
    KLogger::RegisterStateName(kClassNumber, kConnecting, "CONNECTIONTOPROBESTATE_CONNECTING()");
    KLogger::RegisterStateName(kClassNumber, kConnected, "CONNECTIONTOPROBESTATE_CONNECTED");
    int point = kOnNewTipNumberPoint;
    for (const char* name : kTimingPointNames)
        KLogger::RegisterTimingPointName(kClassNumber, point++, name);
}

template <class Call>
int KConnectionToProbe::Command(int code, Call call)
{
    // Also while the wireless link does not answer: a command that changes a model is carried
    // out once the probe answers again, and one that must reach the probe at once fails.
    const int result = call(Current());
    if (result == 0)
        return 0;
    if (IsProbeConnectionError()) {
        // The probe is gone: the command is void, and the probe is sought again.
        KReportDismissed(result, kClassNumber, __LINE__, this);
        ChangeState(kConnecting);
        return 0;
    }
    return K_CASCADE_ERROR(code);
}

int KConnectionToProbe::SetAutoTipDetection(bool on)
{
    KLogTimingPoint(kClassNumber, kSetAutoTipDetectionPoint, 0, this);
    Current().SetAutoTipDetection(on);
    return 0;
}

int KConnectionToProbe::ActivateThreeColouredFeedbackLed(bool on)
{
    KLogTimingPoint(kClassNumber, kActivateThreeColouredFeedbackLedPoint, 0, this);
    return Command(kErrorActivateThreeColouredFeedbackLed,
                   [on](KConnectionToProbeState& state) { return state.ActivateThreeColouredFeedbackLed(on); });
}

int KConnectionToProbe::SetFeedbackLed(int led, int duration, int offTime, int onTime)
{
    KLogTimingPoint(kClassNumber, kSetFeedbackLedPoint, 0, this);
    // An index that names no LED would select nothing.
    if (led < 0 || led >= static_cast<int>(feedbackLeds_.size()))
        return K_ROOT_ERROR(kErrorSetFeedbackLed);
    return Command(kErrorSetFeedbackLed, [=](KConnectionToProbeState& state) {
        return state.SetFeedbackLed(led, duration, offTime, onTime);
    });
}

int KConnectionToProbe::SetThreeColouredFeedbackLed(int colour)
{
    KLogTimingPoint(kClassNumber, kSetThreeColouredFeedbackLedPoint, 0, this);
    return Command(kErrorSetThreeColouredFeedbackLed,
                   [colour](KConnectionToProbeState& state) { return state.SetThreeColouredFeedbackLed(colour); });
}

int KConnectionToProbe::SetBeeper(int totalDuration, std::vector<KBeepStep> sequence)
{
    KLogTimingPoint(kClassNumber, kSetBeeperPoint, 0, this);
    return Command(kErrorSetBeeper, [&](KConnectionToProbeState& state) {
        return state.SetBeeper(totalDuration, sequence);
    });
}

int KConnectionToProbe::SetSettings(int beeperVolume, int buttonPressDelay, int threeColouredLedHoldTime,
                                    int storedSetting, int temperatureChangeThreshold)
{
    KLogTimingPoint(kClassNumber, kSetSettingsPoint, 0, this);
    storedSetting_ = storedSetting;
    return Command(kErrorSetSettings, [=](KConnectionToProbeState& state) {
        if (const int result = state.SetBeeperVolume(beeperVolume))
            return result;
        if (const int result = state.SetButtonPressDelay(buttonPressDelay))
            return result;
        if (const int result = state.SetThreeColouredLedHoldTime(threeColouredLedHoldTime))
            return result;
        return state.SetTemperatureChangeThreshold(temperatureChangeThreshold);
    });
}

int KConnectionToProbe::GetTemperatures(std::vector<double>& target)
{
    KLogTimingPoint(kClassNumber, kGetTemperaturesPoint, 0, this);
    if (IsWirelessNotResponding())
        return 0;
    if (Current().GetTemperatures(target) != 0)
        return K_CASCADE_ERROR(kErrorGetTemperatures);
    return 0;
}

bool KConnectionToProbe::IsProbeConnectionError() const
{
    const int root = KErrorHandler::GetInstance()->GetRootErrorCode();
    return std::find(std::begin(kConnectionLostCodes), std::end(kConnectionLostCodes), root)
           != std::end(kConnectionLostCodes);
}

bool KConnectionToProbe::IsWirelessNotResponding() const
{
    return probeCommunicator_ != nullptr && probeCommunicator_->IsWirelessNotResponding();
}

int KConnectionToProbe::ChangeState(int index)
{
    K_LOG_STATE_CHANGE(kClassNumber, index);
    if (index != kConnecting && index != kConnected)
        return K_CASCADE_ERROR(kErrorChangeState);
    const int result = states_[index]->TransitionFrom(Current());
    // Leaving Connected deletes the models before the link is told: when telling it fails the
    // change still stands, so that no tick runs the models that are gone.
    if (result == 0 || (index == kConnecting && current_ == kConnected))
        current_ = index;
    if (result != 0)
        return K_CASCADE_ERROR(kErrorChangeState);
    return 0;
}

int KConnectionToProbe::OnNewTipNumber(int tip)
{
    KLogTimingPoint(kClassNumber, kOnNewTipNumberPoint, 0, this);
    if (link_ && link_->OnNewTipNumber(tip) != 0)
        return K_CASCADE_ERROR(kErrorOnNewTipNumber);
    return 0;
}

int KConnectionToProbe::OnButtonEvent(int event, int button)
{
    KLogTimingPoint(kClassNumber, kOnButtonEventPoint, 0, this);
    if (link_ && link_->OnButtonEvent(event, button) != 0)
        return K_CASCADE_ERROR(kErrorOnButtonEvent);
    return 0;
}

int KConnectionToProbe::OnTemperatureEvent(int temperature, int sensor)
{
    KLogTimingPoint(kClassNumber, kOnTemperatureEventPoint, 0, this);
    if (link_ && link_->OnTemperatureEvent(temperature, sensor) != 0)
        return K_CASCADE_ERROR(kErrorOnTemperatureEvent);
    return 0;
}

int KConnectionToProbe::OnProbeConnected(KSystemInfoProbe* probe)
{
    KLogTimingPoint(kClassNumber, kOnProbeConnectedPoint, 0, this);
    if (link_ && link_->OnProbeConnected(probe) != 0)
        return K_CASCADE_ERROR(kErrorOnProbeConnected);
    return 0;
}

int KConnectionToProbe::OnProbeDisconnected()
{
    KLogTimingPoint(kClassNumber, kOnProbeDisconnectedPoint, 0, this);
    // The command set belongs to the meta communicator, whose next identification deletes it.
    probeCommunicator_ = nullptr;
    if (link_ && link_->OnProbeDisconnected() != 0)
        return K_CASCADE_ERROR(kErrorOnProbeDisconnected);
    return 0;
}

int KConnectionToProbe::ReportErrorToLink()
{
    return link_ ? link_->OnError() : 0;
}

bool KConnectionToProbe::HasPendingProbeAlarms() const
{
    return probeCommunicator_ != nullptr && !probeCommunicator_->GetPendingAlarms().empty();
}

int KConnectionToProbe::ForwardPendingProbeAlarms()
{
    KLogTimingPoint(kClassNumber, kForwardPendingProbeAlarmsPoint, 0, this);
    if (!probeCommunicator_)
        return 0;
    // A condition that persists (a probe's status that comes back after each reset, the wireless
    // kit answering for the probe tick after tick) is raised by every answer: the link hears each
    // text once a second at most.
    for (auto told = alarmsTold_.begin(); told != alarmsTold_.end();)
        told = clock_.ElapsedSince(told->second) > kAlarmReportIntervalMs ? alarmsTold_.erase(told) : std::next(told);
    std::vector<std::string> due;
    for (const std::string& alarm : probeCommunicator_->GetPendingAlarms())
        if (alarmsTold_.count(alarm) == 0)
            due.push_back(alarm);
    if (link_)
        for (const std::string& alarm : due)
            if (link_->OnProbeAlarm(alarm) != 0)
                return K_CASCADE_ERROR(kErrorForwardPendingProbeAlarms);
    if (!due.empty() && probeCommunicator_->ResetError() != 0)
        return K_CASCADE_ERROR(kErrorForwardPendingProbeAlarms);
    for (const std::string& alarm : due)
        alarmsTold_[alarm] = clock_.Now();
    probeCommunicator_->ClearPendingAlarms();
    return 0;
}

void KConnectionToProbe::ClearStateMachines()
{
    KLogTimingPoint(kClassNumber, kClearStateMachinesPoint, 0, this);
    buttons_.reset();
    beeper_.reset();
    feedbackLeds_[0].reset();
    feedbackLeds_[1].reset();
    threeColouredLed_.reset();
    tip_.reset();
    temperatures_.reset();
    storedSetting_ = kDefaultStoredSetting;
}

bool KConnectionToProbe::IsErrorReportDue(int rootError)
{
    // A root error told longer ago than the interval is due again at once, as one never told:
    // forgetting it keeps the bookkeeping to the errors told within the last interval.
    for (auto told = errorReports_.begin(); told != errorReports_.end();)
        told = clock_.ElapsedSince(told->second) > kErrorReportIntervalMs ? errorReports_.erase(told) : std::next(told);
    if (errorReports_.count(rootError) != 0)
        return false;
    errorReports_[rootError] = clock_.Now();
    return true;
}

int KConnectionToProbe::Go()
{
    // The step's bounds for the meta communicator: a recovery under way goes on only within it.
    const ProbeSideStep step(*metaCommunicator_);
    // A tick that succeeds leaves the reports as they are: the probe found again between two
    // failures with one root error does not make the second one news.
    if (Current().Go() == 0)
        return 0;
    // The failure's own root, before the change of state can add to the tree.
    const int rootError = KErrorHandler::GetInstance()->GetRootErrorCode();
    if (ChangeState(kConnecting) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    if (link_ && IsErrorReportDue(rootError) && link_->OnError() != 0)
        return K_CASCADE_ERROR(kErrorGo);
    // Seeking the probe again cannot help when the daemon's connection is gone: nothing in
    // these objects connects it anew.
    if (metaCommunicator_->IsConnectionLost())
        return K_CASCADE_ERROR(kErrorGo);
    return 0;
}

KProbeFeedbackLed* KConnectionToProbe::GetFeedbackLed(int index) const
{
    return feedbackLeds_.at(index).get();
}
