#include "probe/core/KConnectionToCorvelStateConnected.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KMessageEventHandler.h"
#include "probe/core/KConnectionToCorvelStateConnecting.h"
#include "probe/core/KConnectionToCorvelStateIdle.h"
#include "probe/core/KMessageSondrix2ApplicationPC_buttonEvent.h"
#include "probe/core/KMessageSondrix2ApplicationPC_error.h"
#include "probe/core/KMessageSondrix2ApplicationPC_getLifetick.h"
#include "probe/core/KMessageSondrix2ApplicationPC_newTipNumber.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeAlarm.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeConnected.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeDisconnected.h"
#include "probe/core/KMessageSondrix2ApplicationPC_temperatureEvent.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSystemInfoProbe.h"
#include "util/KClock.h"

namespace {

// 42708 and 42709 have no text.
const KErrorRegistrar kErrors[] = {
    {42700, "KConnectionToCorvelStateConnected::OnProbeAlarm(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONPROBEALARM)", 0},
    {42701, "KConnectionToCorvelStateConnected::OnButtonEvent(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONBUTTONEVENT)", 0},
    {42702, "KConnectionToCorvelStateConnected::OnNewTipNumber(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONNEWTIPNUMBER)", 0},
    {42703, "KConnectionToCorvelStateConnected::OnTemperatureEvent(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONTEMPERATUREEVENT)", 0},
    {42704, "KConnectionToCorvelStateConnected::OnProbeConnected(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONPROBECONNECTED)", 0},
    {42705, "KConnectionToCorvelStateConnected::OnProbeDisconnected(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONPROBEDISCONNECTED)", 0},
    {42706, "KConnectionToCorvelStateConnected::OnError(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_ONERROR)", 0},
    {42707, "KConnectionToCorvelStateConnected::Go(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTED_GO)", 0},
};

const int kTransitionToConnectingPoint = 1;
const int kTransitionToIdlePoint = 2;
const int kLifetickTimeoutPoint = 3;
const int kOnProbeDisconnectedPoint = 4;
const int kCheckTimeoutPoint = 5;
const int kCheckRequestPoint = 6;
const int kOnErrorPoint = 7;
const int kOnProbeAlarmPoint = 8;
const int kOnProbeConnectedPoint = 9;
const int kGoPoint = 10;
const int kCheckPoint = 11;

}

KConnectionToCorvelStateConnected::KConnectionToCorvelStateConnected(KSondrixConnectionToCorvel* link)
    : KConnectionToCorvelState(link)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToCorvelStateConnected");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToConnectingPoint,
                                     "TransitionTo(KConnectionToCorvelStateConnecting)");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToIdlePoint, "TransitionTo(KConnectionToCorvelStateIdle)");
    KLogger::RegisterTimingPointName(kClassNumber, kLifetickTimeoutPoint, "Go() -- LifetickTimeout");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeDisconnectedPoint, "OnProbeDisconnected()");
    KLogger::RegisterTimingPointName(kClassNumber, kCheckTimeoutPoint, "Check() - lifeTick timeout");
    KLogger::RegisterTimingPointName(kClassNumber, kCheckRequestPoint, "Check() - lifeTick request sent/not sent");
    KLogger::RegisterTimingPointName(kClassNumber, kOnErrorPoint, "OnError()");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeAlarmPoint, "OnProbeAlarm()");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeConnectedPoint, "OnProbeConnected()");
    KLogger::RegisterTimingPointName(kClassNumber, kGoPoint, "Go()");
    KLogger::RegisterTimingPointName(kClassNumber, kCheckPoint, "Check()");
}

KConnectionToCorvelStateConnected::~KConnectionToCorvelStateConnected()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KConnectionToCorvelStateConnected::TransitionFrom(KConnectionToCorvelState* current)
{
    return current->TransitionTo(this);
}

int KConnectionToCorvelStateConnected::TransitionTo(KConnectionToCorvelStateIdle*)
{
    link_->SetPeerAddress(std::string());
    link_->ResetCommandConnection();
    lifetickRequestPending_ = false;
    KLogTimingPoint(kClassNumber, kTransitionToIdlePoint, 0, this);
    return 0;
}

int KConnectionToCorvelStateConnected::TransitionTo(KConnectionToCorvelStateConnecting*)
{
    KLogTimingPoint(kClassNumber, kTransitionToConnectingPoint, 0, this);
    link_->SetPeerAddress(std::string());
    link_->ResetCommandConnection();
    lifetickRequestPending_ = false;
    return 0;
}

int KConnectionToCorvelStateConnected::TransitionTo(KConnectionToCorvelStateConnected*)
{
    lifetickRequestPending_ = false;
    return 0;
}

int KConnectionToCorvelStateConnected::OnError()
{
    KLogTimingPoint(kClassNumber, kOnErrorPoint, 0, this);
    KMessageSondrix2ApplicationPC_error message(KErrorHandler::GetInstance()->GetErrorString(), 0);
    return Send(message, kErrorOnError);
}

int KConnectionToCorvelStateConnected::OnProbeAlarm(const std::string& alarm)
{
    KLogTimingPoint(kClassNumber, kOnProbeAlarmPoint, 0, this);
    KMessageSondrix2ApplicationPC_probeAlarm message(alarm, 0);
    return Send(message, kErrorOnProbeAlarm);
}

int KConnectionToCorvelStateConnected::OnButtonEvent(int event, int button)
{
    KMessageSondrix2ApplicationPC_buttonEvent message(static_cast<int16_t>(button), static_cast<int16_t>(event), 0);
    return Send(message, kErrorOnButtonEvent);
}

int KConnectionToCorvelStateConnected::OnNewTipNumber(int tip)
{
    KMessageSondrix2ApplicationPC_newTipNumber message(static_cast<uint16_t>(tip), 0);
    return Send(message, kErrorOnNewTipNumber);
}

int KConnectionToCorvelStateConnected::OnTemperatureEvent(int temperature, int sensor)
{
    KMessageSondrix2ApplicationPC_temperatureEvent message(static_cast<int16_t>(sensor),
                                                           static_cast<int16_t>(temperature), 0);
    return Send(message, kErrorOnTemperatureEvent);
}

int KConnectionToCorvelStateConnected::OnProbeConnected(KSystemInfoProbe* probe)
{
    KLogTimingPoint(kClassNumber, kOnProbeConnectedPoint, 0, this);
    if (!probe)
        return K_ROOT_ERROR(kErrorOnProbeConnected);
    // A probe that connects while the link is connected is announced without a protocol
    // version: the connection request has settled it.
    KMessageSondrix2ApplicationPC_probeConnected message(*probe, 0, 0);
    return Send(message, kErrorOnProbeConnected);
}

int KConnectionToCorvelStateConnected::OnProbeDisconnected()
{
    KLogTimingPoint(kClassNumber, kOnProbeDisconnectedPoint, 0, this);
    KMessageSondrix2ApplicationPC_probeDisconnected message(0);
    return Send(message, kErrorOnProbeDisconnected);
}

int KConnectionToCorvelStateConnected::Go()
{
    KLogTimingPoint(kClassNumber, kGoPoint, 0, this);
    if (Check() == 0)
        return 0;
    if (KErrorHandler::GetInstance()->GetRootErrorCode() == kErrorLifetickTimeout) {
        KLogTimingPoint(kClassNumber, kLifetickTimeoutPoint, 0, this);
        KReportDismissed(kErrorLifetickTimeout, kClassNumber, __LINE__, this);
        if (ChangeState(KSondrixConnectionToCorvel::kConnecting) != 0)
            return K_CASCADE_ERROR(kErrorGo);
        return 0;
    }
    return K_CASCADE_ERROR(kErrorGo);
}

int KConnectionToCorvelStateConnected::Check()
{
    KLogTimingPoint(kClassNumber, kCheckPoint, 0, this);
    KMessageEventHandler<KConnectionToCorvel>* handler = link_->GetCommandMessageEventHandler();
    if (!handler)
        return K_ROOT_ERROR(kErrorCheck);

    // A reaction may give the connection up (a lost connection found while the probe side
    // reported): what is left on it is no longer the link's.
    const auto stillTheLinks = [this, handler] { return link_->GetCommandMessageEventHandler() == handler; };
    // A command the link could not carry out, or a message that came whole and could not be read
    // (a class it does not know, a body that does not fit its class), costs only its own answer:
    // the PC hears of it as of any failure of the step, and the next message is read in the same
    // step, so that what the PC sent behind it (a lifetick request) is answered as soon as it
    // would have been alone. A lost connection, or a stream out of step, ends the reading.
    const auto reportFailure = [this] {
        if (link_->IsConnectionError())
            return false;
        K_CASCADE_ERROR(kErrorCheck);
        K_CASCADE_ERROR(kErrorGo);
        return link_->OnError() == 0;
    };
    const KClock& clock = link_->GetClock();
    const KMillisecondStamp begun = clock.Now();
    int result = handler->ReactToSomePendingEvents(kPollingBudget, stillTheLinks, reportFailure);
    // A command that reached the probe may have held the loop for its answer (seconds, when the
    // probe has fallen silent): what the PC sent meanwhile is read in this step as well, within
    // a budget of its own, instead of waiting for the probe side's step after.
    if (result == 0 && stillTheLinks() && clock.ElapsedSince(begun) > static_cast<int>(kPollingBudget + kHeldReading))
        result = handler->ReactToSomePendingEvents(kPollingBudget, stillTheLinks, reportFailure);
    if (result != 0) {
        if (link_->IsConnectionError())
            return FallBack(kErrorCheck);
        return K_CASCADE_ERROR(kErrorCheck);
    }
    if (!stillTheLinks())
        return 0;

    const uint32_t silence = static_cast<uint32_t>(clock.ElapsedSince(*handler->GetLastReceiptTime()));
    const uint32_t period = link_->GetLifetickRequestPeriod();
    const uint32_t timeout = link_->GetLifetickTimeout();
    // The PC is given up only once it was asked and has had the time-out's margin over the
    // period to answer. A step that comes late, because the probe side held the loop through a
    // hiccup of the daemon or a silent probe, asks first: the silence was the link's own.
    const bool askedInTime = lifetickRequestPending_
        && static_cast<uint32_t>(clock.ElapsedSince(lifetickRequestTime_)) >= timeout - period;
    if (silence > timeout && askedInTime) {
        KLogTimingPoint(kClassNumber, kCheckTimeoutPoint, 0, this);
        return K_ROOT_ERROR(kErrorLifetickTimeout);
    }
    if (silence > period) {
        KLogTimingPoint(kClassNumber, kCheckRequestPoint, lifetickRequestPending_ ? 1 : 0, this);
        if (!lifetickRequestPending_) {
            KMessageSondrix2ApplicationPC_getLifetick request(0);
            if (request.GenerateEvent(link_) != 0)
                return K_CASCADE_ERROR(kErrorCheck);
            lifetickRequestPending_ = true;
            lifetickRequestTime_ = clock.Now();
        }
    }
    return 0;
}

int KConnectionToCorvelStateConnected::Send(KMessage& message, int code)
{
    if (message.GenerateEvent(link_) == 0)
        return 0;
    if (link_->IsConnectionError())
        return FallBack(code);
    return K_CASCADE_ERROR(code);
}

int KConnectionToCorvelStateConnected::FallBack(int code)
{
    KReportDismissed(code, kClassNumber, __LINE__, this);
    if (ChangeState(KSondrixConnectionToCorvel::kConnecting) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}
