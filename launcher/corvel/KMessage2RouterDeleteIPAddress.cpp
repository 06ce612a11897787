/*
 * Builds the delete-route request, the counterpart of the add request with the same one-text body,
 * which the base classes size and encode.
 */
#include "launcher/corvel/KMessage2RouterDeleteIPAddress.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessage2RouterDeleteIPAddress, 938, KMessageString)

namespace {

// Class number times 100 plus 1: 938 * 100 + 1 = 93801.
const KErrorRegistrar kErrors[] = {
    {93801, "KMessage2RouterDeleteIPAddress::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERDELETEIPADDRESS_GENERATEEVENT)", 0},
};

}

KMessage2RouterDeleteIPAddress::KMessage2RouterDeleteIPAddress()
    : KRouterRequest<KMessageString>(0)
{
}

KMessage2RouterDeleteIPAddress::KMessage2RouterDeleteIPAddress(const std::string& text)
    : KRouterRequest<KMessageString>(text, 0)
{
}
