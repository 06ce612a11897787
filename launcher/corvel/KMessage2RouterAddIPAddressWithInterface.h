#ifndef KMESSAGE2ROUTERADDIPADDRESSWITHINTERFACE_H
#define KMESSAGE2ROUTERADDIPADDRESSWITHINTERFACE_H

#include "launcher/corvel/KRouterRequest.h"
#include "message/KMessageEmpty.h"

#include <string>

// Asks the router service for a host route to the destination address through an interface.
// Body: the address, then the interface name, each a text. It is only sent: a received one
// keeps the basic message's empty body.
class KMessage2RouterAddIPAddressWithInterface : public KRouterRequest<KMessageEmpty> {
    K_DECLARE_CLASS(KMessage2RouterAddIPAddressWithInterface)

public:
    KMessage2RouterAddIPAddressWithInterface();
    KMessage2RouterAddIPAddressWithInterface(const std::string& address, const std::string& interfaceName);

    const std::string& GetAddress() const { return address_; }
    const std::string& GetInterfaceName() const { return interfaceName_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

private:
    std::string address_;
    std::string interfaceName_;
};

#endif
