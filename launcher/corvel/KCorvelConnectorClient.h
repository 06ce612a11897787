#ifndef KCORVELCONNECTORCLIENT_H
#define KCORVELCONNECTORCLIENT_H

#include <memory>
#include <string>

class KNetObjectEthernetTCP;

// What the Corvel connector reports to its user: whether a server that answered from an
// address may be used, and the two connections to the server once the handshake is done.
class KCorvelConnectorClient {
public:
    virtual ~KCorvelConnectorClient() = default;

    virtual bool AcceptsServer(const std::string& address) = 0;

    // Takes over both connections, whatever it returns; 0 or an error code.
    virtual int OnConnectionEstablished(const std::string& serverAddress,
                                        std::unique_ptr<KNetObjectEthernetTCP> primary,
                                        std::unique_ptr<KNetObjectEthernetTCP> secondary) = 0;
};

#endif
