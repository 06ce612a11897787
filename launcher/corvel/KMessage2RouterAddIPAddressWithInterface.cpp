/*
 * Builds an add-route request that names the interface too. The basic message is an empty one, so
 * the two texts are held here and both body methods are overridden to cover them.
 */
#include "launcher/corvel/KMessage2RouterAddIPAddressWithInterface.h"

#include "error/KErrorRegistrar.h"
#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessage2RouterAddIPAddressWithInterface, 944, KMessageEmpty)

namespace {

const KErrorRegistrar kErrors[] = {
    {94401, "KMessage2RouterAddIPAddressWithInterface::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERADDIPADDRESSWITHINTERFACE_GENERATEEVENT)", 0},
};

}

KMessage2RouterAddIPAddressWithInterface::KMessage2RouterAddIPAddressWithInterface()
    : KRouterRequest<KMessageEmpty>(0)
{
}

KMessage2RouterAddIPAddressWithInterface::KMessage2RouterAddIPAddressWithInterface(const std::string& address,
                                                                                   const std::string& interfaceName)
    : KRouterRequest<KMessageEmpty>(0), address_(address), interfaceName_(interfaceName)
{
}

uint16_t KMessage2RouterAddIPAddressWithInterface::BodyLength() const
{
    // Must count the same texts that Encode writes. An 8-character address and a 4-character
    // interface name give 10 + 6 = 16 bytes.
    return ClampBodyLength(WireSize(address_) + WireSize(interfaceName_));
}

int KMessage2RouterAddIPAddressWithInterface::Encode(KMessageWriter& writer) const
{
    // The address goes first; the two texts have the same form, so only their order tells them
    // apart.
    writer.WriteString(address_);
    writer.WriteString(interfaceName_);
    return writer.Result();
}
