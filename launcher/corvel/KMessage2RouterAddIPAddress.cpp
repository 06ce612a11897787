/*
 * Builds the add-route request as a plain text message, leaving the size and encoding of the body
 * to the base classes.
 */
#include "launcher/corvel/KMessage2RouterAddIPAddress.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessage2RouterAddIPAddress, 937, KMessageString)

namespace {

// The code is the class number times 100 plus 1: 937 * 100 + 1 = 93701.
const KErrorRegistrar kErrors[] = {
    {93701, "KMessage2RouterAddIPAddress::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERADDIPADDRESS_GENERATEEVENT)", 0},
};

}

KMessage2RouterAddIPAddress::KMessage2RouterAddIPAddress()
    : KRouterRequest<KMessageString>(0)
{
}

KMessage2RouterAddIPAddress::KMessage2RouterAddIPAddress(const std::string& text)
    : KRouterRequest<KMessageString>(text, 0)
{
}
