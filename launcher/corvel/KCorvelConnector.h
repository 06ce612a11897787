#ifndef KCORVELCONNECTOR_H
#define KCORVELCONNECTOR_H

#include "connector/KDoubleConnectionConnector.h"
#include "message/KMessageRemote2CorvelConfig_echoRequest.h"

#include <cstdint>
#include <memory>
#include <string>

class KCorvelClientInfo;
class KCorvelConnectorClient;

// Finds the Corvel server and opens the two connections to it: the double-connection handshake
// configured for the server. Echo requests go to 225.0.0.39:10002, at most every 3013 ms and
// first 3218 ms after construction; replies come on 225.0.0.40. The primary connection goes to
// port 50020 of the server that answered, with the manifest (2, 2, "3.1", the client information
// as an archive document, an empty text), and must be accepted within 1092 ms; the secondary
// one goes to port 50021 with the accept's token. Host routes are asked of the router service.
//
// The connector client judges each answering address and takes over both connections; neither
// it nor the client information is owned, and both must outlive the connector.
class KCorvelConnector : public KDoubleConnectionConnector {
public:
    static constexpr int kClassNumber = 1353;
    static constexpr int kErrorIsSuitable = 135300;
    static constexpr int kErrorTransfer = 135301;
    static constexpr int kErrorNoHandler = 135302;

    KCorvelConnector(KCorvelConnectorClient* client, KCorvelClientInfo& clientInfo);
    ~KCorvelConnector() override;

    // The timers' clock, and the clock of the router service's answers.
    void SetClock(const KClock& clock) override;

    // A server the client accepts gets the manifest's protocol 2, version "3.1" and the
    // client document; one it refuses is left alone (suitable false, 0). 0 or 135300.
    int IsSuitable(const std::string& serverAddress, bool& suitable, uint32_t& protocolNumber,
                   std::string& versionText, std::string& document) override;

    // Hands both connections to the client: 0, 135301 above the client's entries, or 135302
    // (root) without a client, the connections then closed.
    int TransferDoubleConnection(const std::string& serverAddress, const std::string& acceptText,
                                 std::unique_ptr<KNetObjectEthernetTCP> primary,
                                 std::unique_ptr<KNetObjectEthernetTCP> secondary) override;

private:
    KCorvelConnectorClient* client_;
    KCorvelClientInfo& clientInfo_;
    KMessageRemote2CorvelConfig_echoRequest echoRequest_;
};

#endif
