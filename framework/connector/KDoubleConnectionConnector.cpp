/*
 * Finds a server by a scan message over UDP, then builds a primary and a secondary TCP connection
 * to it and hands both over. Go() does one step per call, chosen by the current state, and
 * ChangeState() guards the transitions and releases the sockets a state leaves behind. The UDP
 * socket lives from the end of OPENING until a return to OPENING or IDLE, so a failed TCP attempt
 * can still use another reply. Start() must come first, and Go() must then be called repeatedly. A
 * successful handover ends in IDLE, so a further connection needs a new Start().
 */
#include "connector/KDoubleConnectionConnector.h"

#include "archive/KXmlDocument.h"
#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KProcessEnd.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KMessage.h"
#include "message/KMessageAcceptor2Connector_accept.h"
#include "message/KMessageConnector2Acceptor_manifest.h"
#include "message/KMessageConnector2Acceptor_token.h"
#include "message/KMessageRemote2CorvelConfig_echoRoute.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KNetObjectEthernetUDP.h"
#include "net/KRouterHelper.h"
#include "socket/KSocket.h"

#include <algorithm>
#include <climits>
#include <cstdlib>
#include <vector>

namespace {

const KErrorRegistrar kErrors[] = {
    {142100, "KDoubleConnectionConnector::Go(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_GO)", 0},
    {142101, "KDoubleConnectionConnector::Go(): Error \n\t Violation of metaprotocol. (KDOUBLECONNECTIONCONNECTOR_GO_METAPROTOCOL)", 1},
    {142102, "KDoubleConnectionConnector::ChangeState(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_CHANGESTATE)", 0},
    {142103, "KDoubleConnectionConnector::ChangeState(): Error \n\t Bug. (KDOUBLECONNECTIONCONNECTOR_CHANGESTATE_BADTRANSITION)", 1},
    {142104, "KDoubleConnectionConnector::Scan(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_SCAN)", 0},
    {142105, "KDoubleConnectionConnector::OpenUDPSocket(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET)", 0},
    {142106, "KDoubleConnectionConnector::OpenUDPSocket(): Error \n\t Socket is already open. (KDOUBLECONNECTIONCONNECTOR_OPENUDPSOCKET_ALREADYOPEN)", 1},
    {142107, "KDoubleConnectionConnector::ConnectPrimary(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_CONNECTPRIMARY)", 0},
    {142108, "KDoubleConnectionConnector::ConnectSecondary(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_CONNECTSECONDARY)", 0},
    {142109, "KDoubleConnectionConnector::OnEchoReplyVersion2(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2)", 0},
    {142110, "KDoubleConnectionConnector::OnEchoReplyVersion2(): Error \n\t XML is incorrect. (KDOUBLECONNECTIONCONNECTOR_ONECHOREPLYVERSION2_MALFORMEDXML)", 1},
    {142111, "KDoubleConnectionConnector::OnEchoReply(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_ONECHOREPLY)", 0},
    {142112, "KDoubleConnectionConnector::OnEchoReply(): Error \n\t The EchoReply message contains an incorrect XML. (KDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_MALFORMEDECHOREPLY)", 1},
    {142113, "KDoubleConnectionConnector::OnEchoReply(): Error \n\t The version of the EchoReply is not supported. (KDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_UNSUPPORTEDVERSION)", 1},
    {142114, "KDoubleConnectionConnector::AddRoute(): Error \n\t (KDOUBLECONNECTIONCONNECTOR_ADDROUTE)", 0},
    {142115, "KDoubleConnectionConnector::OnEchoReply(): Error \n\t The serial number of the EchoReply does not match the serial number from the scan message.. (KDOUBLECONNECTIONCONNECTOR_ONECHOREPLY_INVALIDSERIALNUMBER)", 1},
};

const int kAddRoutePoint = 1;
const int kIgnoredVersionPoint = 2;

// Each primary attempt gets a quarter of a second to connect, so four attempts allow 4 x 250000
// microseconds, one second in all, the same as the single attempt for the secondary.
const int kPrimaryAttempts = 4;
const int kPrimaryConnectMicroseconds = 250000;
const int kSecondaryConnectSeconds = 1;
const uint32_t kManifestFirstValue = 2;

// Indexed by the state's value when the constructor registers the names, so the order must follow
// the State enumerators, and a new state needs its name at its own index.
const char* const kStateNames[] = {"IDLE", "OPENING", "SCANNING", "CONNECTINGPRIMARY", "CONNECTINGSECONDARY"};

// The text of the first child of the document's root element with the tag; empty when the
// text is no document or has no such child.
std::string RootChildText(const std::string& text, const char* tag)
{
    // For a text such as <Route><Version>2</Version></Route> and the tag Version, FindElem() makes
    // Route current, FindChildElem() moves to Version and the result is "2". A child that is
    // present but empty gives the same result as a missing one, so callers can't tell the two
    // apart.
    KXmlDocument document;
    if (!document.SetDoc(text) || !document.FindElem() || !document.FindChildElem(tag))
        return std::string();
    return document.GetChildData();
}

// At most one message from the connection, owned by the caller; 0 also when nothing has come,
// otherwise the transport's code.
int ReceiveOne(KNetObject& connection, std::unique_ptr<KMessage>& message)
{
    // The raw pointer goes into the unique_ptr before the result is looked at, so a message is
    // owned on every path. Since "no data yet" is turned into 0, a caller has to test the message
    // for null after a successful call.
    KMessage* received = nullptr;
    const int result = connection.Receive(received);
    message.reset(received);
    return result == KNetObject::kErrorNoIncomingData ? 0 : result;
}

}

// The scan message is sent by every scan and its number is compared with every reply, so it must
// not be null and must stay valid while the connector runs.
KDoubleConnectionConnector::KDoubleConnectionConnector(
    const std::string& scanAddress, int32_t scanPort, const std::string& replyGroup, KMessage* scanMessage,
    int32_t primaryPort, int32_t secondaryPort, int32_t openingDelay, int32_t scanInterval, int32_t acceptTimeout,
    int32_t udpBufferSize, int32_t primaryBufferSize, int32_t secondarySendBufferSize,
    int32_t secondaryMaximumMessageLength, uint32_t primaryReceiveTimeout, uint32_t primarySendTimeout,
    uint32_t secondaryReceiveTimeout, uint32_t secondarySendTimeout, std::unique_ptr<KRouterHelperBase> routerHelper)
    : routerHelper_(std::move(routerHelper)),
      scanMessage_(scanMessage),
      scanAddress_(scanAddress),
      scanPort_(scanPort),
      replyGroup_(replyGroup),
      primaryPort_(primaryPort),
      secondaryPort_(secondaryPort),
      udpBufferSize_(udpBufferSize),
      primaryBufferSize_(primaryBufferSize),
      secondarySendBufferSize_(secondarySendBufferSize),
      secondaryMaximumMessageLength_(secondaryMaximumMessageLength),
      primaryReceiveTimeout_(primaryReceiveTimeout),
      primarySendTimeout_(primarySendTimeout),
      secondaryReceiveTimeout_(secondaryReceiveTimeout),
      secondarySendTimeout_(secondarySendTimeout),
      openingDelay_(openingDelay),
      scanInterval_(scanInterval),
      acceptTimeout_(acceptTimeout)
{
    for (int state = IDLE; state <= CONNECTINGSECONDARY; ++state)
        KLogger::RegisterStateName(kClassNumber, state, kStateNames[state]);
    KLogger::RegisterClassName(KMessageConnector2Acceptor_manifest::classInfo.classNumber,
                               KMessageConnector2Acceptor_manifest::classInfo.name);
    KLogger::RegisterClassName(KMessageAcceptor2Connector_accept::classInfo.classNumber,
                               KMessageAcceptor2Connector_accept::classInfo.name);
    KLogger::RegisterClassName(KMessageConnector2Acceptor_token::classInfo.classNumber,
                               KMessageConnector2Acceptor_token::classInfo.name);
    KLogger::RegisterTimingPointName(kClassNumber, kAddRoutePoint, "AddRoute()");
    KLogger::RegisterTimingPointName(kClassNumber, kIgnoredVersionPoint, "OnEchoReply(): ignored unsupported version");
    K_LOG_CONSTRUCTION(kClassNumber, "KDoubleConnectionConnector");

    // The timers run from construction, not from Start(). With an opening delay of 1000 ms, a
    // connector started 5000 ms after it was built opens its socket on the first Go().
    openingStamp_.Start();
    scanStamp_.Start();
    acceptStamp_.Start();
    // A caller may pass its own helper to control how routes are added; a null one is replaced
    // here, so AddRoute() can use the pointer without a check.
    if (!routerHelper_)
        routerHelper_ = std::make_unique<KRouterHelper>();
}

// IDLE can be reached from every state, so this transition is always allowed and releases whatever
// sockets are still held.
KDoubleConnectionConnector::~KDoubleConnectionConnector()
{
    ChangeState(IDLE);
    K_LOG_DESTRUCTION(kClassNumber);
}

// Each timer is replaced and started anew, so time already waited is lost: the opening delay, the
// scan interval and the accept timeout all count from this call. The state and the sockets stay as
// they are.
void KDoubleConnectionConnector::SetClock(const KClock& clock)
{
    for (KTimeStamp* timer : {&openingStamp_, &scanStamp_, &acceptStamp_}) {
        *timer = KTimeStamp(clock);
        timer->Start();
    }
}

// Called after the acceptor has refused the connection. Returning 0 lets Go() report success and
// carry on with other replies; a nonzero result makes Go() fail, though the state is
// CONNECTINGPRIMARY either way.
int KDoubleConnectionConnector::OnError(int code, const std::string&)
{
    KReportDismissed(code, kClassNumber, __LINE__, this);
    return 0;
}

int KDoubleConnectionConnector::Start()
{
    // A running connector is left alone, including the text of its last refusal; only a start from
    // IDLE clears that.
    if (state_ != IDLE)
        return 0;
    lastRefusal_.clear();
    return ChangeState(OPENING);
}

int KDoubleConnectionConnector::Stop()
{
    ChangeState(IDLE);
    return 0;
}

int KDoubleConnectionConnector::Restart()
{
    // The way leads through IDLE because ChangeState() refuses OPENING to OPENING, and because
    // IDLE releases the sockets of any later state. A failure to stop is only reported, so the
    // restart is still tried.
    if (state_ != IDLE) {
        const int result = ChangeState(IDLE);
        if (result != 0)
            KReportDismissed(result, kClassNumber, __LINE__, this);
    }
    lastRefusal_.clear();
    return ChangeState(OPENING);
}

// Side effects come before state_ is set: when the socket can't be opened or the transition isn't
// allowed, the old state stays. IDLE to IDLE is allowed, which makes repeated stops harmless.
int KDoubleConnectionConnector::ChangeState(State next)
{
    // Both targets give up the UDP socket. For OPENING this is required, since OpenUDPSocket()
    // refuses to run while one is still held.
    const bool closing = next == IDLE || next == OPENING;
    bool allowed = false;
    switch (state_) {
    case IDLE:
        allowed = closing;
        break;
    case OPENING:
        // Only the way from OPENING creates the socket. A return from CONNECTINGPRIMARY to
        // SCANNING keeps the existing one, along with any address set by OnEchoReplyVersion2().
        if (next == SCANNING) {
            if (OpenUDPSocket() != 0)
                return K_CASCADE_ERROR(kErrorChangeState);
            allowed = true;
        } else {
            allowed = next == IDLE;
        }
        break;
    case SCANNING:
        allowed = closing || next == CONNECTINGPRIMARY;
        if (closing)
            CloseUDPSocket();
        break;
    case CONNECTINGPRIMARY:
        allowed = closing || next == SCANNING || next == CONNECTINGSECONDARY;
        if (closing)
            CloseUDPSocket();
        break;
    case CONNECTINGSECONDARY:
        allowed = closing || next == CONNECTINGPRIMARY;
        // Falling back to CONNECTINGPRIMARY drops the primary connection too, so that
        // ConnectPrimary() makes a new one; with primary_ still set, its loop would not run at
        // all.
        if (allowed)
            primary_.reset();
        if (closing)
            CloseUDPSocket();
        break;
    }
    if (!allowed)
        return K_ROOT_ERROR(kErrorBadTransition);
    state_ = next;
    K_LOG_STATE_CHANGE(kClassNumber, next);
    return 0;
}

int KDoubleConnectionConnector::OpenUDPSocket()
{
    if (udp_)
        return K_ROOT_ERROR(kErrorUDPSocketAlreadyOpen);
    udp_ = std::make_unique<KNetObjectEthernetUDP>(udpBufferSize_, udpBufferSize_, scanAddress_,
                                                   static_cast<uint16_t>(scanPort_), 0, true, false, 0, 0);
    // The constructor reports failure only through IsOpen(). The closed object is dropped so that
    // udp_ is non-null only for an open socket and the next attempt isn't refused as already open.
    if (!udp_->IsOpen()) {
        udp_.reset();
        return K_CASCADE_ERROR(kErrorOpenUDPSocket);
    }
    joined_ = false;
    return 0;
}

void KDoubleConnectionConnector::CloseUDPSocket()
{
    if (!udp_)
        return;
    // Only a joined group is left, so that closing never puts entries of its own into the
    // tree of the failure that led here.
    if (joined_)
        udp_->LeaveMulticastGroup(replyGroup_);
    joined_ = false;
    udp_.reset();
}

int KDoubleConnectionConnector::Scan()
{
    // The group is left and joined again, so that the membership is fresh for every scan; the
    // first scan leaves a group it never joined, which is expected.
    const int left = udp_->LeaveMulticastGroup(replyGroup_);
    if (left != 0)
        KReportDismissed(left, kClassNumber, __LINE__, this);
    // Cleared before the join, so that after a failed join CloseUDPSocket() doesn't try to leave a
    // group that was not entered.
    joined_ = false;
    if (udp_->JoinMulticastGroup(replyGroup_, std::string()) != 0)
        return K_CASCADE_ERROR(kErrorScan);
    joined_ = true;
    if (udp_->Send(scanMessage_) != 0)
        return K_CASCADE_ERROR(kErrorScan);
    return 0;
}

// An error doesn't stop the connector: each failing step leaves a state from which the next call
// can go on, and none of them leads to IDLE. In IDLE the call does nothing.
int KDoubleConnectionConnector::Go()
{
    switch (state_) {
    case OPENING:
        return GoOpening();
    case SCANNING:
        return GoScanning();
    case CONNECTINGPRIMARY:
        return GoConnectingPrimary();
    case CONNECTINGSECONDARY:
        return GoConnectingSecondary();
    case IDLE:
        break;
    }
    return 0;
}

int KDoubleConnectionConnector::GoOpening()
{
    // The comparison is strict: with a delay of 1000, a call at 1000 ms still waits and one at
    // 1001 ms goes on. The timer restarts before the attempt, so a failed opening is tried again
    // only after a full delay. It isn't restarted on a return to OPENING, so after a long scan
    // phase the socket may be reopened on the next call.
    if (openingStamp_.GetElapsedMs() <= openingDelay_)
        return 0;
    openingStamp_.Start();
    return ChangeState(SCANNING);
}

int KDoubleConnectionConnector::GoScanning()
{
    if (scanStamp_.GetElapsedMs() <= scanInterval_)
        return 0;
    // This start also marks the beginning of the wait for replies, which GoConnectingPrimary()
    // measures with the same timer.
    scanStamp_.Start();
    if (Scan() != 0) {
        // Going back to OPENING closes the socket, so a failed scan is followed by a new socket
        // rather than another try on the old one.
        ChangeState(OPENING);
        return K_CASCADE_ERROR(kErrorGo);
    }
    return ChangeState(CONNECTINGPRIMARY);
}

// Despite the state's name, most of the time here is spent listening for a reply to the scan. At
// most one message is taken per call, and the TCP connection is tried only once a suitable server
// has answered.
int KDoubleConnectionConnector::GoConnectingPrimary()
{
    std::unique_ptr<KMessage> reply;
    if (ReceiveOne(*udp_, reply) != 0) {
        reply.reset();
        ChangeState(OPENING);
        return K_CASCADE_ERROR(kErrorGo);
    }
    if (!reply) {
        const int waited = scanStamp_.GetElapsedMs();
        // Both limits must have passed, so that GoScanning() can scan at once instead of waiting
        // out its interval without listening. With an accept timeout of 500 and a scan interval of
        // 2000, replies are taken until 2000 ms and the state changes from 2001 ms on.
        if (waited > acceptTimeout_ && waited > scanInterval_)
            return ChangeState(SCANNING);
        return 0;
    }
    // Replies to other messages are dropped without an error, and the wait goes on.
    if (reply->GetReplyToNumber() != scanMessage_->GetMessageNumber())
        return 0;

    const std::string server = udp_->GetSenderAddress();
    bool suitable = false;
    uint32_t value = 0;
    std::string firstText;
    std::string secondText;
    // The suitability check comes before the reply is acted on, so an unsuitable server causes no
    // further step. The value and the two texts it fills in are passed on to that server in the
    // manifest.
    if (IsSuitable(server, suitable, value, firstText, secondText) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    if (!suitable)
        return 0;
    if (reply->ReactToEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    reply.reset();

    // On failure the state stays CONNECTINGPRIMARY: the next reply can be tried, and when none
    // comes, the timeout above leads to a new scan.
    if (ConnectPrimary(server, value, firstText, secondText) != 0)
        return K_CASCADE_ERROR(kErrorGo);
    // Started after the manifest has been sent, so the time spent connecting doesn't count against
    // the acceptor's answer.
    acceptStamp_.Start();
    return ChangeState(CONNECTINGSECONDARY);
}

int KDoubleConnectionConnector::GoConnectingSecondary()
{
    // The timeout is checked before anything is received, so an answer that arrives too late is
    // dropped together with the primary connection.
    if (acceptStamp_.GetElapsedMs() > acceptTimeout_)
        return ChangeState(CONNECTINGPRIMARY);

    std::unique_ptr<KMessage> message;
    if (ReceiveOne(*primary_, message) != 0) {
        message.reset();
        ChangeState(CONNECTINGPRIMARY);
        return K_CASCADE_ERROR(kErrorGo);
    }
    if (!message)
        return 0;
    // After the manifest the acceptor may send nothing but an accept message, which carries either
    // a refusal or a token. Any other type breaks the protocol and ends this attempt.
    auto* accept = dynamic_cast<KMessageAcceptor2Connector_accept*>(message.get());
    if (!accept) {
        message.reset();
        ChangeState(CONNECTINGPRIMARY);
        return K_ROOT_ERROR(kErrorMetaprotocol);
    }

    if (!accept->GetRefusal().empty()) {
        // The acceptor's reasons become the local error tree, under the connector's own code.
        ChangeState(CONNECTINGPRIMARY);
        KErrorHandler::GetInstance()->SetErrorsFromString(accept->GetRefusal());
        // Taken before kErrorGo is added, so the saved text holds the acceptor's reasons alone.
        // The message must live until OnError() has its text, because accept points into it.
        lastRefusal_ = KProcessEnd::ErrorTreeText();
        K_CASCADE_ERROR(kErrorGo);
        const int handled = OnError(kErrorGo, accept->GetText());
        message.reset();
        return handled != 0 ? K_CASCADE_ERROR(kErrorGo) : 0;
    }

    // The address comes from the UDP socket, which nothing reads in this state, so it is still the
    // sender of the reply that led here. It has to be read before IDLE closes that socket.
    const std::string server = GetServerAddress();
    std::unique_ptr<KNetObjectEthernetTCP> secondary;
    if (ConnectSecondary(server, accept->GetToken(), secondary) != 0) {
        message.reset();
        ChangeState(CONNECTINGPRIMARY);
        return K_CASCADE_ERROR(kErrorGo);
    }
    const int transferred = TransferDoubleConnection(server, accept->GetText(), std::move(primary_), std::move(secondary));
    message.reset();
    if (transferred != 0) {
        ChangeState(CONNECTINGPRIMARY);
        return K_CASCADE_ERROR(kErrorGo);
    }
    ChangeState(IDLE);
    return 0;
}

int KDoubleConnectionConnector::ConnectPrimary(const std::string& address, uint32_t value,
                                               const std::string& firstText, const std::string& secondText)
{
    // The loop ends with the first connection that opens; failed ones are destroyed at the end of
    // their turn.
    for (int attempt = 0; attempt < kPrimaryAttempts && !primary_; ++attempt) {
        auto connection = std::make_unique<KNetObjectEthernetTCP>(
            address, primaryPort_, primaryBufferSize_, primaryBufferSize_, true, false, 0, 0, 0,
            kPrimaryConnectMicroseconds, primaryReceiveTimeout_, primarySendTimeout_);
        if (connection->IsOpen())
            primary_ = std::move(connection);
    }
    if (!primary_)
        return K_CASCADE_ERROR(kErrorConnectPrimary);

    KMessageConnector2Acceptor_manifest manifest(kManifestFirstValue, value, firstText, secondText);
    // A connection without its manifest is of no use to the acceptor's side of the exchange, so it
    // is dropped, and primary_ is null after every failure.
    if (primary_->Send(&manifest) != 0) {
        primary_.reset();
        return K_CASCADE_ERROR(kErrorConnectPrimary);
    }
    return 0;
}

// The token from the accept message is the first thing sent on the new connection. The output
// parameter is set only after that succeeds; on failure the local pointer closes the connection
// and the caller's stays untouched.
int KDoubleConnectionConnector::ConnectSecondary(const std::string& address, uint16_t token,
                                                 std::unique_ptr<KNetObjectEthernetTCP>& secondary)
{
    auto connection = std::make_unique<KNetObjectEthernetTCP>(
        address, secondaryPort_, secondarySendBufferSize_, secondaryMaximumMessageLength_, true, true, 0, 0,
        kSecondaryConnectSeconds, 0, secondaryReceiveTimeout_, secondarySendTimeout_);
    if (!connection->IsOpen())
        return K_CASCADE_ERROR(kErrorConnectSecondary);
    KMessageConnector2Acceptor_token message(token);
    if (connection->Send(&message) != 0)
        return K_CASCADE_ERROR(kErrorConnectSecondary);
    secondary = std::move(connection);
    return 0;
}

int KDoubleConnectionConnector::OnEchoReply(uint16_t replyTo, const std::string& text)
{
    if (replyTo != scanMessage_->GetMessageNumber())
        return K_ROOT_ERROR(kErrorInvalidSerialNumber);
    // Version 1 needs no action, version 2 sets up a route, and 0 stands for a text without a
    // usable version. A negative number or one above 2 is unsupported.
    switch (GetEchoReplyVersion(text)) {
    case 0:
        return K_ROOT_ERROR(kErrorMalformedEchoReply);
    case 1:
        return 0;
    case 2:
        if (OnEchoReplyVersion2(GetServerAddress(), udp_ ? udp_->GetSenderPort() : 0, replyTo, text) != 0)
            return K_CASCADE_ERROR(kErrorEchoReply);
        return 0;
    default:
        return K_ROOT_ERROR(kErrorUnsupportedVersion);
    }
}

int KDoubleConnectionConnector::GetEchoReplyVersion(const std::string& text)
{
    if (text.empty())
        return 1;
    // Text that isn't a number gives 0, as does a missing Version element or broken XML, so all of
    // these end as malformed. Where long has 64 bits, 4294967298 would become 2 by a plain cast;
    // clamped, it becomes INT_MAX and is refused as unsupported.
    const long version = std::strtol(RootChildText(text, "Version").c_str(), nullptr, 10);
    // A number beyond int stays beyond every version, rather than wrapping onto a known one.
    return static_cast<int>(std::clamp<long>(version, INT_MIN, INT_MAX));
}

int KDoubleConnectionConnector::OnEchoReplyVersion2(const std::string& senderAddress, int32_t senderPort,
                                                    uint16_t replyTo, const std::string& text)
{
    // The peer's view of this host goes into a host route and into the route notice as it
    // stands, so nothing but a plain dotted address is taken.
    const std::string remote = RootChildText(text, "IpAddressRemote");
    if (remote.empty() || KSocket::IsValidIpAddress(remote) != 0)
        return K_ROOT_ERROR(kErrorMalformedVersion2);
    // Only a reply that came through the connector's own socket has a sender to answer.
    if (!udp_)
        return K_ROOT_ERROR(kErrorEchoReplyVersion2);

    std::vector<std::string> local;
    if (KSocket::GetLocalIpAddresses(local) != 0)
        return K_CASCADE_ERROR(kErrorEchoReplyVersion2);
    // A server on this same host needs no route, so the reply counts as handled, and the socket
    // keeps its present address.
    if (std::find(local.begin(), local.end(), senderAddress) != local.end())
        return 0;

    // The names are from the peer's side: IpAddressRemote is this host as the peer sees it, and
    // IpAddressConfig is the peer itself.
    const std::string notice = "<Route><Version>2</Version><IpAddressRemote>" + remote +
                               "</IpAddressRemote><IpAddressConfig>" + senderAddress +
                               "</IpAddressConfig></Route>";
    if (AddRoute(senderAddress, remote) != 0)
        return K_CASCADE_ERROR(kErrorEchoReplyVersion2);

    // Later scans go to the service that answered.
    udp_->SetAddress(senderAddress);
    // The new address and port hold only for this socket. After a return to OPENING the next one
    // is built with scanAddress_ and scanPort_ again. They are set only once the route exists, so
    // a failed route leaves the scan target unchanged.
    udp_->SetPort(senderPort);
    KMessageRemote2CorvelConfig_echoRoute route(notice, replyTo);
    if (udp_->Send(&route) != 0)
        return K_CASCADE_ERROR(kErrorEchoReplyVersion2);
    return 0;
}

int KDoubleConnectionConnector::AddRoute(const std::string& destination, const std::string& localAddress)
{
    KLogTimingPoint(kClassNumber, kAddRoutePoint, 0, this);
    if (routerHelper_->AddRoute(destination, localAddress) != 0)
        return K_CASCADE_ERROR(kErrorAddRoute);
    return 0;
}

// The sender of the last datagram received, not a stored server: empty without a UDP socket, as
// after Stop().
std::string KDoubleConnectionConnector::GetServerAddress() const
{
    return udp_ ? udp_->GetSenderAddress() : std::string();
}
