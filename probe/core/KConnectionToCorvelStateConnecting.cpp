#include "probe/core/KConnectionToCorvelStateConnecting.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessageSondrix2T850Config_driverAlive.h"
#include "message/KMessageSondrix2T850Config_registerWithDriver.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetUDP.h"
#include "probe/core/KConnectionToCorvelStateConnected.h"
#include "probe/core/KConnectionToCorvelStateIdle.h"
#include "probe/core/KMessageSondrix2ApplicationPC_probeConnected.h"
#include "probe/core/KMessageSondrix2ApplicationPC_requestConnection.h"
#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/core/KSystemInfoProbe.h"

#include <chrono>
#include <iostream>

namespace {

// 42802 names an operation the state does not have.
const KErrorRegistrar kErrors[] = {
    {42800, "KConnectionToCorvelStateConnecting::TransitionTo(KConnectionToCorvelStateConnected): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTING_TRANSITIONTOCONNECTED)", 0},
    {42801, "KConnectionToCorvelStateConnecting::Go(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTING_GO)", 0},
    {42802, "KConnectionToCorvelStateConnecting::OnReplyToDriverAlive(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTING_ONREPLYTODRIVERALIVE)", 0},
    {42803, "KConnectionToCorvelStateConnecting::ConnectToCorvel(): Error\n\t (KCONNECTIONTOCORVELSTATECONNECTING_CONNECTTOCORVEL)", 0},
};

const int kRetryPoint = 0;
const int kTransitionToConnectedPoint = 1;
const int kTransitionToIdlePoint = 2;
const int kOnDriverAliveReplyPoint = 3;
const int kConnectToCorvelPoint = 4;
const int kReactToConfigPoint = 5;
const int kOnProbeDisconnectedPoint = 6;
const int kGoPoint = 7;
const int kDriverReplyPoint = 8;

// The time of day in microseconds, cut to 32 bits: the log shows when each attempt was made.
int32_t TimeOfDayMicroseconds()
{
    const auto now = std::chrono::system_clock::now().time_since_epoch();
    return static_cast<int32_t>(static_cast<uint32_t>(
        std::chrono::duration_cast<std::chrono::microseconds>(now).count()));
}

int RootCode()
{
    return KErrorHandler::GetInstance()->GetRootErrorCode();
}

}

bool KConnectionToCorvelStateConnecting::firstAttempt_ = true;

KConnectionToCorvelStateConnecting::KConnectionToCorvelStateConnecting(KSondrixConnectionToCorvel* link)
    : KConnectionToCorvelState(link)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToCorvelStateConnecting");
    KLogger::RegisterTimingPointName(kClassNumber, kRetryPoint, "Connect Retry - currenttime_ms in argument");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToConnectedPoint,
                                     "TransitionTo() KConnectionToCorvelStateConnected");
    KLogger::RegisterTimingPointName(kClassNumber, kTransitionToIdlePoint, "TransitionTo() KConnectionToCorvelStateIdle");
    KLogger::RegisterTimingPointName(kClassNumber, kOnDriverAliveReplyPoint, "OnDriverAliveReply()");
    KLogger::RegisterTimingPointName(kClassNumber, kConnectToCorvelPoint, "ConnectToCorvel()");
    KLogger::RegisterTimingPointName(kClassNumber, kReactToConfigPoint, "Go() -> ReactToAllPendingEvents");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeDisconnectedPoint, "OnProbeDisconnected()");
    KLogger::RegisterTimingPointName(kClassNumber, kGoPoint, "Go()");
    KLogger::RegisterTimingPointName(kClassNumber, kDriverReplyPoint, "Go() - driverReply received");
    // A link built after the process's first attempt makes its own first attempt one retry
    // interval after its construction.
    RestartRetry();
}

KConnectionToCorvelStateConnecting::~KConnectionToCorvelStateConnecting()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

int KConnectionToCorvelStateConnecting::TransitionFrom(KConnectionToCorvelState* current)
{
    return current->TransitionTo(this);
}

int KConnectionToCorvelStateConnecting::TransitionTo(KConnectionToCorvelStateIdle*)
{
    KLogTimingPoint(kClassNumber, kTransitionToIdlePoint, 0, this);
    return 0;
}

int KConnectionToCorvelStateConnecting::TransitionTo(KConnectionToCorvelStateConnecting*)
{
    return 0;
}

int KConnectionToCorvelStateConnecting::TransitionTo(KConnectionToCorvelStateConnected*)
{
    KLogTimingPoint(kClassNumber, kTransitionToConnectedPoint, 0, this);

    // The command connection is tried before the registration and once more after it: the
    // PC may open its port only when the driver has heard of the probe.
    bool commandConnectionOpen = false;
    if (!link_->GetPeerAddress().empty()) {
        link_->AddRouteToPeer();
        commandConnectionOpen = link_->OpenCommandConnection() == 0;
    }
    KMessageSondrix2T850Config_registerWithDriver registration(0);
    if (registration.GenerateEvent(link_) != 0)
        return K_CASCADE_ERROR(kErrorTransitionToConnected);
    if (!commandConnectionOpen && link_->OpenCommandConnection() != 0) {
        std::cout << "failed" << std::endl;
        return K_CASCADE_ERROR(kErrorTransitionToConnected);
    }
    link_->CloseConfigConnection();

    // The registration needed the probe record, but the wait for the PC's answer reacts to
    // the PC's commands, and the probe may go meanwhile.
    const KSystemInfoProbe* probe = link_->GetSystemInfoProbe();
    if (!probe)
        return K_ROOT_ERROR(kErrorTransitionToConnected);
    KMessageSondrix2ApplicationPC_requestConnection request(link_->GetProtocolVersion(), probe->GetSerialNumber(), 0);
    request.SetReplyTimeout(link_->GetConnectionReplyTimeout());
    // Any message with the request's number as its reply-to ends the wait; only the PC's reply
    // that accepted the request lets the probe in, and anything else fails as a refusal does.
    if (request.GenerateEvent(link_) != 0 || link_->CheckConnectionAccepted() != 0)
        return K_CASCADE_ERROR(kErrorTransitionToConnected);

    probe = link_->GetSystemInfoProbe();
    if (!probe)
        return K_ROOT_ERROR(kErrorTransitionToConnected);
    KMessageSondrix2ApplicationPC_probeConnected connected(*probe, link_->GetProtocolVersion(), 0);
    if (connected.GenerateEvent(link_) != 0)
        return K_CASCADE_ERROR(kErrorTransitionToConnected);
    return 0;
}

int KConnectionToCorvelStateConnecting::OnProbeDisconnected()
{
    KLogTimingPoint(kClassNumber, kOnProbeDisconnectedPoint, 0, this);
    ChangeState(KSondrixConnectionToCorvel::kIdle);
    return 0;
}

int KConnectionToCorvelStateConnecting::OnDriverAliveReply()
{
    KLogTimingPoint(kClassNumber, kOnDriverAliveReplyPoint, 0, this);
    const KNetObjectEthernetUDP* config = link_->GetConfigConnection();
    if (config)
        link_->SetPeerAddress(config->GetSenderAddress());
    driverReplyReceived_ = true;
    return 0;
}

int KConnectionToCorvelStateConnecting::Go()
{
    KLogTimingPoint(kClassNumber, kGoPoint, 0, this);
    if (link_->IsProbeConnected() == 0) {
        if (ChangeState(KSondrixConnectionToCorvel::kIdle) != 0)
            return K_CASCADE_ERROR(kErrorGo);
        return 0;
    }

    // What came on the configuration connection is read before anything else: an answer that
    // is there is acted on in this step, and a new query never goes out over one unread.
    readingLogged_ = false;
    unreadableLogged_ = false;
    int result = 0;
    if (ReadAnswers(result))
        return result;

    if (!driverReplyReceived_ && (firstAttempt_ || RetryElapsed() > link_->GetConnectRetryInterval())) {
        firstAttempt_ = false;
        KLogTimingPoint(kClassNumber, kRetryPoint, TimeOfDayMicroseconds(), this);
        RestartRetry();
        const int asked = ConnectToCorvel();
        if (asked != 0) {
            const int root = RootCode();
            if (root == KSondrixConnectionToCorvel::kErrorConfigConnectionNotOpened
                || root == KSondrixConnectionToCorvel::kErrorConnectionNotAccepted
                || KErrorHandler::GetInstance()->HasError(KMessageEventHandlerSupport::kErrorReplyTimeout)
                || link_->IsConnectionError())
                return Dismiss(asked);
            return K_CASCADE_ERROR(kErrorGo);
        }
        if (WaitForAnswer(result))
            return result;
    }

    if (driverReplyReceived_) {
        KLogTimingPoint(kClassNumber, kDriverReplyPoint, 0, this);
        driverReplyReceived_ = false;
        const int connected = ChangeState(KSondrixConnectionToCorvel::kConnected);
        if (connected == 0) {
            // The next search logs the first junk it meets anew.
            unreadableEverLogged_ = false;
            return 0;
        }
        // A refusal or a missing answer is reported like any failure; the next attempt comes
        // when the retry interval since the last one has passed.
        if (RootCode() == KSondrixConnectionToCorvel::kErrorCommandConnectionNotOpened || link_->IsConnectionError())
            return Dismiss(connected);
        return K_CASCADE_ERROR(kErrorGo);
    }
    return 0;
}

bool KConnectionToCorvelStateConnecting::WaitForAnswer(int& result)
{
    // A service that is there answers within milliseconds: its answer is waited for a moment
    // and acted on in the step that asked. With the steps seconds apart (a probe side held by a
    // silent probe), a PC that is there is then reached at the step that looks for it, not a
    // held step later. An answer slower than that is read at the next step. A clock that cannot
    // block on the connection lets the step read once what has come.
    const KClock& clock = link_->GetClock();
    const KMillisecondStamp asked = clock.Now();
    for (int left = kAnswerWaitMs; left > 0 && !driverReplyReceived_; left = kAnswerWaitMs - clock.ElapsedSince(asked)) {
        KNetObjectEthernetUDP* config = link_->GetConfigConnection();
        if (!config)
            return false;
        // Only a wait that ran out ends it: whatever else came (junk, an empty datagram that
        // holds nothing to take) is read past, and the wait goes on for what is left of it.
        const bool waited = clock.WaitForInput(*config, left);
        if (ReadAnswers(result))
            return true;
        if (!waited)
            return false;
    }
    return false;
}

bool KConnectionToCorvelStateConnecting::ReadAnswers(int& result)
{
    if (!link_->GetConfigConnection())
        return false;
    // A wait wakes at every datagram a sender of junk sends: the step's readings write their
    // timing point once, as a step that reads once does.
    if (!readingLogged_)
        KLogTimingPoint(kClassNumber, kReactToConfigPoint, 0, this);
    readingLogged_ = true;
    // Anyone can send to the connection's port: what cannot be read there (a datagram that holds
    // no message) is dropped and the reading goes on, the service's answer behind it included.
    // A sender of junk costs one log line a second, however much it sends.
    int taken = 0;
    const auto goOn = [&taken] { return ++taken < kDatagramsPerReading; };
    const auto dropUnreadable = [this] {
        if (!unreadableLogged_) {
            const KMillisecondStamp now = link_->GetClock().Now();
            if (!unreadableEverLogged_ || GetElapsedMilliseconds(unreadableLoggedAt_, now) >= kUnreadableLogIntervalMs) {
                KReportDismissed(KErrorHandler::GetInstance()->GetRootErrorCode(), kClassNumber, __LINE__, this);
                unreadableLoggedAt_ = now;
                unreadableEverLogged_ = true;
            }
        }
        unreadableLogged_ = true;
        return true;
    };
    int read = 0;
    {
        // Each datagram that holds no message is an error of its own: only the step's one line
        // for them all goes to the event log.
        const KLogger::ErrorEventsHeld held;
        read = link_->GetConfigMessageEventHandler()->ReactToSomePendingEvents(0, goOn, dropUnreadable);
    }
    if (read == 0)
        return false;
    // A socket that failed can bring no answer more: the next query opens another.
    if (link_->GetConfigConnection()->IsConnectionLost())
        link_->CloseConfigConnection();
    // The failure's root, which the held reading did not record.
    const int root = RootCode();
    if (link_->IsConnectionError()) {
        result = Dismiss(root);
        return true;
    }
    KReportDismissed(root, kClassNumber, __LINE__, this);
    return false;
}

int KConnectionToCorvelStateConnecting::ConnectToCorvel()
{
    KLogTimingPoint(kClassNumber, kConnectToCorvelPoint, 0, this);
    // Without an interface to search on, nothing goes out and nothing fails: the line that says
    // why stands for the failure of every search, once a minute.
    if (!link_->HasSearchInterface())
        return 0;
    // The query goes out on the connection of the earlier ones while there is one, so that a late
    // answer to any of them is still read there.
    if (!link_->GetConfigConnection() && link_->OpenConfigConnection() != 0)
        return K_CASCADE_ERROR(kErrorConnectToCorvel);
    KMessageSondrix2T850Config_driverAlive alive(0);
    if (alive.GenerateEvent(link_) != 0)
        return K_CASCADE_ERROR(kErrorConnectToCorvel);
    return 0;
}

int KConnectionToCorvelStateConnecting::Dismiss(int code)
{
    KReportDismissed(code, kClassNumber, __LINE__, this);
    RestartRetry();
    return 0;
}

void KConnectionToCorvelStateConnecting::RestartRetry()
{
    retryClock_ = &link_->GetClock();
    retryStart_ = retryClock_->Now();
}

int KConnectionToCorvelStateConnecting::RetryElapsed()
{
    // A stamp taken on another clock than the link's present one means nothing on it.
    if (retryClock_ != &link_->GetClock())
        RestartRetry();
    return retryClock_->ElapsedSince(retryStart_);
}
