/*
 * Links the probe to the application PC: probe events go to the current state object, the PC's
 * commands go to the probe link, and Go advances the state by one step. It holds a TCP command
 * connection to the PC and a UDP configuration connection, each with a message handler that points
 * to it and so has to be destroyed first. A command connection given up during a step is parked
 * and freed by Go, because the reaction that gave it up may still be running on its handler.
 * Failures are wrapped in the link's own codes, and after a failed step the error tree decides
 * whether the link goes back to connecting.
 */
#include "probe/core/KSondrixConnectionToCorvel.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessageT850Config2Sondrix_acknowledgement.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "net/KRouterHelper.h"
#include "object/KClassInfo.h"
#include "socket/KSocket.h"
#include "probe/core/KConnectionToCorvelStateConnected.h"
#include "probe/core/KConnectionToCorvelStateConnecting.h"
#include "probe/core/KConnectionToCorvelStateIdle.h"
#include "probe/core/KConnectionToProbeLink.h"
#include "probe/core/KLogDumpFile.h"
#include "probe/core/KSondrixBuild.h"
#include "probe/core/KSystemInfoProbe.h"
#include "util/KPathText.h"

#include <cstdlib>
#include <iostream>

namespace {

// 42418 is the dump refused or failed; 42420 is not used.
const KErrorRegistrar kErrors[] = {
    {42400, "KConnectionToCorvel::OnProbeAlarm(): Error\n\t (KCONNECTIONTOCORVEL_ONPROBEALARM)", 0},
    {42401, "KConnectionToCorvel::OnButtonEvent(): Error\n\t (KCONNECTIONTOCORVEL_ONBUTTONEVENT)", 0},
    {42402, "KConnectionToCorvel::OnNewTipNumber(): Error\n\t (KCONNECTIONTOCORVEL_ONNEWTIPNUMBER)", 0},
    {42403, "KConnectionToCorvel::OnTemperatureEvent(): Error\n\t (KCONNECTIONTOCORVEL_ONTEMPERATUREEVENT)", 0},
    {42404, "KConnectionToCorvel::Go(): Error\n\t (KCONNECTIONTOCORVEL_GO)", 0},
    {42405, "KConnectionToCorvel::ChangeState(): Error\n\t (KCONNECTIONTOCORVEL_CHANGESTATE)", 0},
    {42406, "KConnectionToCorvel::ActivateThreeColouredFeedbackLed(): Error\n\t (KCONNECTIONTOCORVEL_ACTIVATETHREECOLOUREDFEEDBACKLED)", 0},
    {42407, "KConnectionToCorvel::SetThreeColouredFeedbackLed(): Error\n\t (KCONNECTIONTOCORVEL_SETTHREECOLOUREDFEEDBACKLED)", 0},
    {42408, "KConnectionToCorvel::SetFeedbackLed(): Error\n\t (KCONNECTIONTOCORVEL_SETFEEDBACKLED)", 0},
    {42409, "KConnectionToCorvel::SetBeeper(): Error\n\t (KCONNECTIONTOCORVEL_SETBEEPER)", 0},
    {42410, "KConnectionToCorvel::SetSettings(): Error\n\t (KCONNECTIONTOCORVEL_SETSETTINGS)", 0},
    {42411, "KConnectionToCorvel::ReactToEvent(): Error\n\t (KCONNECTIONTOCORVEL_REACTTOEVENT)", 0},
    {42412, "KConnectionToCorvel::WaitForReplyOnConfigConnection(): Error\n\t (KCONNECTIONTOCORVEL_WAITFORREPLYONCONFIGCONNECTION)", 0},
    {42413, "KConnectionToCorvel::OnProbeDisconnected(): Error\n\t (KCONNECTIONTOCORVEL_ONPROBEDISCONNECTED)", 0},
    {42414, "KConnectionToCorvel::OnProbeConnected(): Error\n\t (KCONNECTIONTOCORVEL_ONPROBECONNECTED)", 0},
    {42415, "KConnectionToCorvel::OpenCommandConnection(): Error\n\t (KCONNECTIONTOCORVEL_OPENCOMMANDCONNECTION_COMMANDCONNECTIONNOTOK) Failed to open command connection", 1},
    {42416, "KConnectionToCorvel::OpenConfigConnection(): Error\n\t (KCONNECTIONTOCORVEL_OPENCOMMANDCONNECTION_CONFIGCONNECTIONNOTOK) Failed to open config connection", 1},
    {42417, "KConnectionToCorvel::OnError(): Error\n\t (KCONNECTIONTOCORVEL_ONERROR)", 0},
    {42418, "KConnectionToCorvel::DumpLog(): Error\n\t The event log could not be dumped. (KCONNECTIONTOCORVEL_DUMPLOG)", 1},
    {42419, "KConnectionToCorvel::OnDriverAliveReply(): Error\n\t (KCONNECTIONTOCORVEL_ONDRIVERALIVEREPLY)", 0},
    {42421, "KConnectionToCorvel::HandleReplyToRequestConnection(): Error\n\t The connection was not accepted because of a glitch or a protocol-mismatch (KCONNECTIONTOCORVEL_HANDLEREPLYTOREQUESTCONNECTION_NOTACCEPTED)", 1},
};

// The constructor registers a name for each of these numbers; a new timing point needs both the
// constant and the registration.
const int kOnProbeDisconnectedPoint = 1;
const int kOnProbeConnectedPoint = 2;
const int kOnDriverAliveReplyPoint = 3;
const int kGoPoint = 4;
const int kWaitForReplyOnConfigConnectionPoint = 5;
const int kReactToEventPoint = 6;
const int kOpenCommandConnectionPoint = 7;
const int kResetCommandConnectionPoint = 8;
const int kCreateCommandMessageEventHandlerPoint = 9;
const int kOpenConfigConnectionPoint = 10;
const int kCloseConfigConnectionPoint = 11;
const int kCreateConfigMessageEventHandlerPoint = 12;

// The message classes of the PC link whose names the dumps show, and the probe record's.
const int kNamedMessageClasses[] = {436, 439, 438, 437, 440, 432, 430, 433, 435, 434, 431};

// The root codes of a broken or closed socket connection.
const int kLostConnectionCodes[] = {4001, 4008, 4018, 4020, 4023, 4024, 4027, 4052};
// Unlike the codes above, which count only as the root of the error tree, this one counts wherever
// it stands in the tree.
const int kConnectionClosedByPeer = 2111;

// The command connection: buffers of 40000 bytes, no send delay, connect time-out 10 s,
// receive time-out 100 ms, send time-out 1000 ms; the configuration connection: 256 bytes.
const int32_t kCommandBufferSize = 40000;
const int32_t kConnectSeconds = 10;
const uint32_t kCommandReceiveTimeout = 100;
const uint32_t kCommandSendTimeout = 1000;
const int32_t kConfigBufferSize = 256;

}

// A null routerHelper is allowed and replaced by a KRouterHelper below. DumpLog ends the process
// through processEnd_, which is std::exit unless something else is put in its place.
KSondrixConnectionToCorvel::KSondrixConnectionToCorvel(std::unique_ptr<KRouterHelperBase> routerHelper)
    : configReceiver_(this), routerHelper_(std::move(routerHelper)), processEnd_([](int status) { std::exit(status); })
{
    // The log knows the link by the name the PC's side of the system has for it.
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToCorvel");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeDisconnectedPoint, "OnProbeDisconnected()");
    KLogger::RegisterTimingPointName(kClassNumber, kOnProbeConnectedPoint, "OnProbeConnected()");
    KLogger::RegisterTimingPointName(kClassNumber, kOnDriverAliveReplyPoint, "OnDriverAliveReply()");
    KLogger::RegisterTimingPointName(kClassNumber, kGoPoint, "Go()");
    KLogger::RegisterTimingPointName(kClassNumber, kWaitForReplyOnConfigConnectionPoint, "WaitForReplyOnConfigConnection()");
    KLogger::RegisterTimingPointName(kClassNumber, kReactToEventPoint, "ReactToEvent()");
    KLogger::RegisterTimingPointName(kClassNumber, kOpenCommandConnectionPoint, "OpenCommandConnection()");
    KLogger::RegisterTimingPointName(kClassNumber, kResetCommandConnectionPoint, "ResetCommandConnection()");
    KLogger::RegisterTimingPointName(kClassNumber, kCreateCommandMessageEventHandlerPoint,
                                     "CreateCommandMessageEventHandler()");
    KLogger::RegisterTimingPointName(kClassNumber, kOpenConfigConnectionPoint, "OpenConfigConnection()");
    KLogger::RegisterTimingPointName(kClassNumber, kCloseConfigConnectionPoint, "CloseConfigConnection()");
    KLogger::RegisterTimingPointName(kClassNumber, kCreateConfigMessageEventHandlerPoint,
                                     "CreateConfigMessageEventHandler()");
    KLogger::RegisterStateName(kClassNumber, kConnecting, "CONNECTIONTOCORVELSTATE_CONNECTING()");
    KLogger::RegisterStateName(kClassNumber, kConnected, "CONNECTIONTOCORVELSTATE_CONNECTED");

    // The array index is the state's number: ChangeState picks the object by it, and the log uses
    // the same number for the state's name.
    states_[kIdle] = std::make_unique<KConnectionToCorvelStateIdle>(this);
    states_[kConnecting] = std::make_unique<KConnectionToCorvelStateConnecting>(this);
    states_[kConnected] = std::make_unique<KConnectionToCorvelStateConnected>(this);

    for (int classNumber : kNamedMessageClasses) {
        const KClassInfo* info = KAnyObject::GetClassInfo(classNumber);
        // A class number without class information is skipped and simply gets no name registered
        // here.
        if (info)
            KLogger::RegisterClassName(classNumber, info->name);
    }
    KLogger::RegisterClassName(KSystemInfoProbe::kClassNumber, "KSystemInfoProbe");

    if (!routerHelper_)
        routerHelper_ = std::make_unique<KRouterHelper>();
    routerHelper_->SetLANname(kRouteInterface);
}

// Frees the connections directly instead of parking them, each handler before the connection it
// points to, then what Go has not yet freed. The states go last but still before the destruction
// is logged, so that anything they log precedes the link's own entry.
KSondrixConnectionToCorvel::~KSondrixConnectionToCorvel()
{
    KLogTimingPoint(kClassNumber, kResetCommandConnectionPoint, 0, this);
    commandHandler_.reset();
    command_.reset();
    FreeRetiredConnections();
    KLogTimingPoint(kClassNumber, kCloseConfigConnectionPoint, 0, this);
    configHandler_.reset();
    config_.reset();
    for (std::unique_ptr<KConnectionToCorvelState>& state : states_)
        state.reset();
    K_LOG_DESTRUCTION(kClassNumber);
}

// Tells the current state that its step failed. GoCurrentState calls this before it looks at
// whether the connection is lost, so the state hears of the failure while it is still the current
// one.
int KSondrixConnectionToCorvel::OnError()
{
    if (CurrentState()->OnError() != 0)
        return K_CASCADE_ERROR(kErrorOnError);
    return 0;
}

// The link makes no decision of its own about a probe event: the current state handles it, and a
// failure there is wrapped in the code of the link's method, so that the error tree shows both
// levels. The other event methods work in the same way.
int KSondrixConnectionToCorvel::OnProbeAlarm(const std::string& alarm)
{
    if (CurrentState()->OnProbeAlarm(alarm) != 0)
        return K_CASCADE_ERROR(kErrorOnProbeAlarm);
    return 0;
}

int KSondrixConnectionToCorvel::OnButtonEvent(int event, int button)
{
    if (CurrentState()->OnButtonEvent(event, button) != 0)
        return K_CASCADE_ERROR(kErrorOnButtonEvent);
    return 0;
}

// Temperature comes before sensor here, whereas KMessageSondrix2ApplicationPC_temperatureEvent
// takes the sensor first. Both are plain integers, so a swap would compile without complaint.
int KSondrixConnectionToCorvel::OnTemperatureEvent(int temperature, int sensor)
{
    if (CurrentState()->OnTemperatureEvent(temperature, sensor) != 0)
        return K_CASCADE_ERROR(kErrorOnTemperatureEvent);
    return 0;
}

int KSondrixConnectionToCorvel::OnNewTipNumber(int tip)
{
    if (CurrentState()->OnNewTipNumber(tip) != 0)
        return K_CASCADE_ERROR(kErrorOnNewTipNumber);
    return 0;
}

int KSondrixConnectionToCorvel::OnProbeDisconnected()
{
    KLogTimingPoint(kClassNumber, kOnProbeDisconnectedPoint, 0, this);
    if (CurrentState()->OnProbeDisconnected() != 0)
        return K_CASCADE_ERROR(kErrorOnProbeDisconnected);
    // Cleared after the state has reacted, so GetProbeIdentity can still name the departing probe
    // during that reaction.
    probeInfo_ = nullptr;
    return 0;
}

int KSondrixConnectionToCorvel::OnProbeConnected(KSystemInfoProbe* probe)
{
    KLogTimingPoint(kClassNumber, kOnProbeConnectedPoint, 0, this);
    // Nothing below has reported an error for a null probe, so this starts a new error tree
    // instead of extending one.
    if (!probe)
        return K_ROOT_ERROR(kErrorOnProbeConnected);
    if (CurrentState()->OnProbeConnected(probe) != 0)
        return K_CASCADE_ERROR(kErrorOnProbeConnected);
    // Set only once the state has accepted the probe: during its reaction GetProbeIdentity does
    // not yet know the new one, and the state has to use the pointer it was given. The pointer is
    // kept without a copy, so the object has to live as long as the link may be asked for its
    // identity.
    probeInfo_ = probe;
    return 0;
}

// Decides from the error tree of the failure just met, so it has to be called before another error
// replaces that tree. Besides answering, it writes the failure to standard output, which makes a
// second call for the same failure more than a mere query.
bool KSondrixConnectionToCorvel::IsConnectionError()
{
    const KErrorHandler* tree = KErrorHandler::GetInstance();
    const int root = tree->GetRootErrorCode();
    // The close by the peer may lie anywhere in the tree, so with 2111 below or above other codes
    // the connection still counts as lost.
    bool lost = tree->HasError(kConnectionClosedByPeer) != 0;
    for (int code : kLostConnectionCodes)
        lost = lost || root == code;
    // A PC may send what cannot be read as fast as it likes, each message a failure the PC hears
    // of: standard output takes the step's first failure and its first lost connection, so that
    // a failure that persists writes a line a step, not one per message.
    if (!errorLineWritten_ || (lost && !lostLineWritten_)) {
        // At most two lines come out in one step: an unreadable message writes the first, a lost
        // connection after it the second. If the first failure is already a lost connection, it
        // sets both flags and the rest of the step stays silent.
        std::cout << "Error occurred: " << tree->GetErrorCodeList(-1) << std::endl;
        errorLineWritten_ = true;
        lostLineWritten_ = lostLineWritten_ || lost;
    }
    return lost;
}

// Tells whether a search for the PC can go out, and reports the lack of an interface at a bounded
// rate. Clearing the bound when an address is back makes the next lack a first occurrence again,
// reported at once and without a count.
bool KSondrixConnectionToCorvel::HasSearchInterface()
{
    std::vector<std::string> addresses;
    // A failed lookup counts as having an interface: only a lookup that succeeds and finds nothing
    // shows that there is none.
    if (KSocket::GetLocalIpAddresses(addresses) != 0 || !addresses.empty()) {
        interfaceReports_.Clear();
        return true;
    }
    uint64_t looks = 0;
    if (interfaceReports_.Occur(looks)) {
        std::cout << "No network interface whose name begins with \"eth\" has an IPv4 address: Sondrix looks for "
                     "the application PC on those interfaces alone (the measuring driver's configuration service, "
                     "multicast "
                  << kConfigServiceGroup << ":" << kConfigServicePort << "), so no search goes out"
                  << KReportBound::Since(looks, "searches") << std::endl;
    }
    return false;
}

int KSondrixConnectionToCorvel::DumpLog(const std::string& directory)
{
    // The directory and the name are joined as they are; no separator is put between them.
    const std::string path = directory + kDumpFileName;
    std::string reason;
    if (!KLogDumpFile::Write(path, KSondrixBuild::kApplicationName, KSondrixBuild::Text(), reason))
        return K_ROOT_ERROR_DETAILS(kErrorDumpLog,
                                    "$file=\"" + KPathText::Printable(path) + "\" $reason=\"" + reason + "\"");
    // With the default processEnd_ the process ends here with status 0, so a successful dump does
    // not return to its caller. The return below is reached only with a replacement that comes
    // back.
    processEnd_(0);
    return 0;
}

// The common path of the PC's commands to the probe. Without a probe link it raises the given code
// as a root error; when the command fails it puts that code on top of the probe link's error.
// SetBeeper, for example, gives 42409 in both cases, and the tree beneath tells them apart.
int KSondrixConnectionToCorvel::Forward(int code, const std::function<int(KConnectionToProbeLink&)>& command)
{
    if (!probe_)
        return K_ROOT_ERROR(code);
    if (command(*probe_) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int KSondrixConnectionToCorvel::ActivateThreeColouredFeedbackLed(bool on)
{
    return Forward(kErrorActivateThreeColouredFeedbackLed,
                   [on](KConnectionToProbeLink& probe) { return probe.ActivateThreeColouredFeedbackLed(on); });
}

int KSondrixConnectionToCorvel::SetThreeColouredFeedbackLed(uint16_t colour)
{
    return Forward(kErrorSetThreeColouredFeedbackLed,
                   [colour](KConnectionToProbeLink& probe) { return probe.SetThreeColouredFeedbackLed(colour); });
}

int KSondrixConnectionToCorvel::SetFeedbackLed(int32_t led, int32_t duration, int32_t offTime, int32_t onTime)
{
    return Forward(kErrorSetFeedbackLed, [=](KConnectionToProbeLink& probe) {
        return probe.SetFeedbackLed(led, duration, offTime, onTime);
    });
}

int KSondrixConnectionToCorvel::SetBeeper(int32_t duration, const std::vector<KBeepStep>& steps)
{
    // Capturing the steps by reference is enough, because Forward runs the command before it
    // returns and does not keep it.
    return Forward(kErrorSetBeeper, [&](KConnectionToProbeLink& probe) { return probe.SetBeeper(duration, steps); });
}

// Five of the values go to the probe; the two lifetick values stay in the link.
int KSondrixConnectionToCorvel::SetSettings(int32_t beeperVolume, int32_t buttonPressDelay, int32_t holdTime,
                                            int32_t storedSetting, int32_t temperatureThreshold,
                                            int32_t lifetickRequestPeriod, int32_t lifetickTimeout)
{
    const int result = Forward(kErrorSetSettings, [=](KConnectionToProbeLink& probe) {
        return probe.SetSettings(beeperVolume, buttonPressDelay, holdTime, storedSetting, temperatureThreshold);
    });
    // The probe comes first: if it is absent or refuses its settings, the lifetick period and
    // time-out keep their old values, so a failed call does not leave half of the new settings in
    // force here.
    if (result != 0)
        return result;
    lifetickRequestPeriod_ = static_cast<uint32_t>(lifetickRequestPeriod);
    lifetickTimeout_ = static_cast<uint32_t>(lifetickTimeout);
    return 0;
}

// Makes the state with this number the current one. Asking for the state that is already current
// is not filtered out: its TransitionFrom runs again, with itself as the state being left.
int KSondrixConnectionToCorvel::ChangeState(int index)
{
    // The check relies on kIdle being the lowest and kConnected the highest number; a state added
    // outside that range would be refused.
    if (index < kIdle || index > kConnected)
        return K_ROOT_ERROR(kErrorChangeState);
    // The new state does its entry work while current_ still names the old one. If that fails,
    // current_ stays as it was and no state change is logged.
    if (states_[index]->TransitionFrom(CurrentState()) != 0)
        return K_CASCADE_ERROR(kErrorChangeState);
    K_LOG_STATE_CHANGE(kClassNumber, index);
    current_ = index;
    return 0;
}

// One step of the link, to be called again and again from the process's loop and not from within a
// reaction to a message, since it frees handlers that such a reaction could still be using.
int KSondrixConnectionToCorvel::Go()
{
    KLogTimingPoint(kClassNumber, kGoPoint, 0, this);
    // The search waits for a probe: what keeps it from finding the PC is said at the start.
    if (!interfacesLookedAt_) {
        interfacesLookedAt_ = true;
        HasSearchInterface();
    }
    // Calls made between two steps may also have given up a connection; those are closed before
    // the state runs.
    FreeRetiredConnections();
    // Remembered because the step itself may change the state; only a change from connected to
    // connecting earns a second try, so a search that finds nothing is not repeated within the
    // step.
    const int before = current_;
    int result = GoCurrentState();
    // A PC found gone is looked for in the same step, so that one that is back (or was never
    // away, only its connection) is reached within a step even while a silent probe holds the
    // loop between the link's steps for seconds.
    if (result == 0 && before == kConnected && current_ == kConnecting) {
        // Closes the old command connection before the connecting state gets to open a new one.
        FreeRetiredConnections();
        result = GoCurrentState();
    }
    // A connection the step gave up is closed before the step ends, where no reaction is left
    // to read on it: the PC sees the close when the link decides, not a step later, which with
    // a silent probe holding the loop is seconds.
    FreeRetiredConnections();
    // The next step (the probe side's reports, then the link's) writes its own line.
    errorLineWritten_ = false;
    lostLineWritten_ = false;
    return result;
}

// Runs the current state once and absorbs a failure that could be dealt with: it returns 0 when
// the state took the error and any needed change to connecting succeeded. Go therefore sees an
// error only when the handling itself failed.
int KSondrixConnectionToCorvel::GoCurrentState()
{
    if (CurrentState()->Go() == 0)
        return 0;
    if (OnError() != 0)
        return K_CASCADE_ERROR(kErrorGo);
    // The order matters: IsConnectionError also writes the output line, and ChangeState runs only
    // if it says that the connection is lost. After any other failure the state stays and tries
    // again in the next step.
    if (IsConnectionError() && ChangeState(kConnecting) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    return 0;
}

// Hands on the probe link's state number, with 0 standing for no probe link at all.
int KSondrixConnectionToCorvel::IsProbeConnected() const
{
    return probe_ ? probe_->GetState() : 0;
}

// Waits for the answer to the message with this number. OpenConfigConnection has to have succeeded
// before, as it creates the handler that does the waiting; without one the call fails at once
// instead of waiting out the time.
int KSondrixConnectionToCorvel::WaitForReplyOnConfigConnection(uint16_t number, int32_t timeout)
{
    KLogTimingPoint(kClassNumber, kWaitForReplyOnConfigConnectionPoint, 0, this);
    if (!configHandler_)
        return K_ROOT_ERROR(kErrorWaitForReplyOnConfigConnection);
    if (configHandler_->WaitForReply(number, timeout) != 0)
        return K_CASCADE_ERROR(kErrorWaitForReplyOnConfigConnection);
    return 0;
}

// Both strings are left untouched when no probe is known, so they may be used only after true.
bool KSondrixConnectionToCorvel::GetProbeIdentity(std::string& serialNumber, std::string& softwareVersion)
{
    if (!probeInfo_)
        return false;
    serialNumber = probeInfo_->GetSerialNumber();
    softwareVersion = probeInfo_->GetSoftwareVersion();
    return true;
}

int KSondrixConnectionToCorvel::ReactToEvent(KMessage* message)
{
    KLogTimingPoint(kClassNumber, kReactToEventPoint, 0, this);
    // Cleared before each message that reacts through the link, so that the flag speaks of the
    // latest one only. HandleReplyToRequestConnection sets it again during the reaction below; an
    // acceptance from an earlier connection cannot be mistaken for a new one.
    lastReactionAccepted_ = false;
    if (message->ReactToEvent(static_cast<KConnectionToCorvel*>(this)) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}

int KSondrixConnectionToCorvel::ConfigReceiver::ReactToEvent(KMessage* message)
{
    // Anyone can send a datagram to the configuration connection's port: nothing but the
    // service's answer is obeyed there.
    if (message->GetClassID() != KMessageT850Config2Sondrix_acknowledgement::classInfo.classNumber) {
        // A message of another class is reported and dropped with 0, so that a stray datagram does
        // not turn into a failed step of the link. It does not reach the link's ReactToEvent, and
        // lastReactionAccepted_ keeps its value.
        KReportDismissed(kErrorReactToEvent, kClassNumber, __LINE__, message);
        return 0;
    }
    return link_->ReactToEvent(message);
}

// Connects to peerAddress_, which has to be set by then. A connection still held is given up
// first, so if the new one fails to open, the link is left with neither a connection nor a
// handler.
int KSondrixConnectionToCorvel::OpenCommandConnection()
{
    KLogTimingPoint(kClassNumber, kOpenCommandConnectionPoint, 0, this);
    if (command_)
        ResetCommandConnection();
    auto connection = std::make_unique<KNetObjectEthernetTCP>(peerAddress_, kCommandPort, kCommandBufferSize,
                                                              kCommandBufferSize, true, true, 0, 0, kConnectSeconds, 0,
                                                              kCommandReceiveTimeout, kCommandSendTimeout);
    // Kept in a local until it is known to be open: a failed attempt is closed on return, and
    // command_ is set only for a connection that opened.
    if (!connection->IsOpen())
        return K_ROOT_ERROR(kErrorCommandConnectionNotOpened);
    command_ = std::move(connection);
    KLogTimingPoint(kClassNumber, kCreateCommandMessageEventHandlerPoint, 0, this);
    // The handler gets a plain pointer to the connection, which therefore has to outlive it; this
    // is the reason for the handler-first order wherever the two are freed.
    commandHandler_ = std::make_unique<KMessageEventHandler<KConnectionToCorvel>>(this, command_.get(), *clock_);
    return 0;
}

// Gives up the command connection without closing it yet. Both members are empty at once, so a new
// connection can be opened, but the objects live on in the retired lists. A state may call this
// from a reaction that the old handler is still running, and destroying that handler here would
// pull it away beneath its own call.
void KSondrixConnectionToCorvel::ResetCommandConnection()
{
    KLogTimingPoint(kClassNumber, kResetCommandConnectionPoint, 0, this);
    if (commandHandler_)
        retiredHandlers_.push_back(std::move(commandHandler_));
    if (command_)
        retiredConnections_.push_back(std::move(command_));
}

void KSondrixConnectionToCorvel::FreeRetiredConnections()
{
    // Handlers go before connections because they point to them.
    retiredHandlers_.clear();
    retiredConnections_.clear();
}

int KSondrixConnectionToCorvel::OnDriverAliveReply()
{
    KLogTimingPoint(kClassNumber, kOnDriverAliveReplyPoint, 0, this);
    if (CurrentState()->OnDriverAliveReply() != 0)
        return K_CASCADE_ERROR(kErrorOnDriverAliveReply);
    return 0;
}

// Takes the PC's two verdicts on the request, where 0 means refused. Only when both are non-zero
// is the flag set that CheckConnectionAccepted reads.
int KSondrixConnectionToCorvel::HandleReplyToRequestConnection(uint16_t serialNumberOk, uint16_t protocolOk)
{
    if (protocolOk == 0) {
        // The protocol is looked at first, so the version is lowered even if the serial number was
        // refused too: a refused version 3 leaves 2. A refusal of the serial number alone leaves
        // the version as it is.
        --protocolVersion_;
        return K_ROOT_ERROR(kErrorConnectionNotAccepted);
    }
    if (serialNumberOk == 0)
        return K_ROOT_ERROR(kErrorConnectionNotAccepted);
    lastReactionAccepted_ = true;
    return 0;
}

// To be asked right after the wait for the answer. A message of another class can carry the
// awaited reply-to number and end the wait without error; as it did not go through
// HandleReplyToRequestConnection, the flag is still false and the connection is refused here.
int KSondrixConnectionToCorvel::CheckConnectionAccepted() const
{
    if (!lastReactionAccepted_)
        return K_ROOT_ERROR_DETAILS(kErrorConnectionNotAccepted, "$answer=\"not a replyToRequestConnection\"");
    return 0;
}

// Opens the UDP connection to the configuration service's multicast group. Unlike the command
// connection, an old one is destroyed at once and not parked. If opening fails, both members stay
// empty and WaitForReplyOnConfigConnection reports an error.
int KSondrixConnectionToCorvel::OpenConfigConnection()
{
    KLogTimingPoint(kClassNumber, kOpenConfigConnectionPoint, 0, this);
    if (config_)
        CloseConfigConnection();
    auto connection = std::make_unique<KNetObjectEthernetUDP>(kConfigBufferSize, kConfigBufferSize, kConfigServiceGroup,
                                                              kConfigServicePort, 0, true, false, 0, 0);
    if (!connection->IsOpen())
        return K_ROOT_ERROR(kErrorConfigConnectionNotOpened);
    config_ = std::move(connection);
    KLogTimingPoint(kClassNumber, kCreateConfigMessageEventHandlerPoint, 0, this);
    // The receiver is configReceiver_ and not the link itself, so that what arrives here passes
    // its class check before the link reacts.
    configHandler_ = std::make_unique<ConfigHandler>(&configReceiver_, config_.get(), *clock_);
    return 0;
}

// Destroys handler and connection immediately, so it must not be called from a reaction to a
// message that this very handler is delivering.
void KSondrixConnectionToCorvel::CloseConfigConnection()
{
    KLogTimingPoint(kClassNumber, kCloseConfigConnectionPoint, 0, this);
    configHandler_.reset();
    config_.reset();
}

// Takes effect with the next OpenCommandConnection or AddRouteToPeer; a connection already open
// stays with its old peer.
void KSondrixConnectionToCorvel::SetPeerAddress(const std::string& address)
{
    peerAddress_ = address;
}

// The link keeps no copy: the mark goes to whichever state is current at the time of the call.
void KSondrixConnectionToCorvel::SetLifetickRequestPending(bool pending)
{
    CurrentState()->SetLifetickRequestPending(pending);
}

// The gateway is brought up to date first, and the route is added only if that worked. A failure
// is reported and then dropped, as the caller gets no result and goes on without the route.
void KSondrixConnectionToCorvel::AddRouteToPeer()
{
    if (routerHelper_->UpdateLANnetworkGateway() != 0 || routerHelper_->AddRoute(peerAddress_) != 0)
        KReportDismissed(KErrorHandler::GetInstance()->GetRootErrorCode(), kClassNumber, __LINE__, this);
}
