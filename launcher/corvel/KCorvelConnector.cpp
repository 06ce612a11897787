/*
 * Configures the double-connection handshake for the Corvel server and ties it to the connector
 * client. The base class runs the handshake and calls back at two points: IsSuitable asks whether
 * an answering address may be used and collects what the manifest needs, and
 * TransferDoubleConnection delivers the two open connections. The client decides in the first call
 * and becomes the owner in the second.
 */
#include "launcher/corvel/KCorvelConnector.h"

#include "archive/KArchiveXML.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "launcher/corvel/KCorvelClientInfo.h"
#include "launcher/corvel/KCorvelConnectorClient.h"
#include "launcher/corvel/KRouterHelperProxy.h"
#include "net/KNetObjectEthernetTCP.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {135300, "KCorvelConnector::IsSuitable() Error  \n\t (KCORVELCONNECTOR_ISSUITABLE)", 0},
    {135301, "KCorvelConnector::TransferDoubleConnection() Error  \n\t (KCORVELCONNECTOR_TRANSFERDOUBLECONNECTION)", 0},
    {135302, "KCorvelConnector::TransferDoubleConnection() Error  \n\t No handler registered for connections. (KCORVELCONNECTOR_TRANSFERDOUBLECONNECTION_NOHANDLER)", 1},
};

const char* const kScanAddress = "225.0.0.39";
const int32_t kScanPort = 10002;
const char* const kReplyGroup = "225.0.0.40";
const int32_t kPrimaryPort = 50020;
const int32_t kSecondaryPort = 50021;
// With the client's limit of 5000 ms, a connect begun right at construction sees the first request
// go out at 3218, which leaves 1782 for the handshake; a second one, not before 3218 + 3013 =
// 6231, would come too late.
const int32_t kOpeningDelay = 3218;
const int32_t kScanInterval = 3013;
const int32_t kAcceptTimeout = 1092;
const int32_t kScanBufferSize = 256;
const int32_t kPrimaryBufferSize = 40000;
const int32_t kSecondarySendBufferSize = 65535;
const int32_t kSecondaryMaximumMessageLength = 65535;
const uint32_t kConnectionTimeout = 1000;

const uint32_t kProtocolNumber = 2;
const char* const kProtocolVersion = "3.1";
const char* const kEmptyArchive = "<KArchiveXML version=\"2.0\"/>";

}

// The base class is built before echoRequest_, so its constructor may keep the address but must
// not use the message yet.
KCorvelConnector::KCorvelConnector(KCorvelConnectorClient* client, KCorvelClientInfo& clientInfo)
    : KDoubleConnectionConnector(kScanAddress, kScanPort, kReplyGroup, &echoRequest_, kPrimaryPort, kSecondaryPort,
                                 kOpeningDelay, kScanInterval, kAcceptTimeout, kScanBufferSize, kPrimaryBufferSize,
                                 kSecondarySendBufferSize, kSecondaryMaximumMessageLength, kConnectionTimeout,
                                 kConnectionTimeout, kConnectionTimeout, kConnectionTimeout,
                                 std::make_unique<KRouterHelperProxy>()),
      client_(client),
      clientInfo_(clientInfo)
{
}

// The cast below holds only as long as the constructor passes a KRouterHelperProxy to the base
// class; change both together.
void KCorvelConnector::SetClock(const KClock& clock)
{
    KDoubleConnectionConnector::SetClock(clock);
    // The router helper is the proxy this connector made.
    static_cast<KRouterHelperProxy&>(GetRouterHelper()).SetClock(clock);
}

KCorvelConnector::~KCorvelConnector() = default;

int KCorvelConnector::IsSuitable(const std::string& serverAddress, bool& suitable, uint32_t& protocolNumber,
                                 std::string& versionText, std::string& document)
{
    // Without a client every address passes here, and the transfer later fails with 135302. A
    // refusal is not an error and leaves the other outputs as they were.
    if (client_ && !client_->AcceptsServer(serverAddress)) {
        suitable = false;
        return 0;
    }
    protocolNumber = kProtocolNumber;
    versionText = kProtocolVersion;

    KArchiveXML archive(std::string(), 0, false, std::string());
    // WriteObject runs only once the empty archive has been loaded; if either fails, suitable
    // keeps the caller's value.
    if (archive.SetContents(kEmptyArchive, false) != 0
        || clientInfo_.WriteObject(&archive) != 0)
        return K_CASCADE_ERROR(kErrorIsSuitable);
    document = archive.GetContents();
    suitable = true;
    return 0;
}

int KCorvelConnector::TransferDoubleConnection(const std::string& serverAddress, const std::string&,
                                               std::unique_ptr<KNetObjectEthernetTCP> primary,
                                               std::unique_ptr<KNetObjectEthernetTCP> secondary)
{
    // Returning here destroys both connections, as the parameters still own them.
    if (!client_)
        return K_ROOT_ERROR(kErrorNoHandler);
    if (client_->OnConnectionEstablished(serverAddress, std::move(primary), std::move(secondary)) != 0)
        return K_CASCADE_ERROR(kErrorTransfer);
    return 0;
}
