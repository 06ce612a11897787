/*
 * Builds the network status query, which carries nothing but its class number and so overrides no
 * body method.
 */
#include "launcher/corvel/KMessage2RouterGetNetworkStatus.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessage2RouterGetNetworkStatus, 934, KMessageEmpty)

namespace {

// 934 * 100 + 1 = 93401, tied to the class number above.
const KErrorRegistrar kErrors[] = {
    {93401, "KMessage2RouterGetNetworkStatus::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERGETNETWORKSTATUS_GENERATEEVENT)", 0},
};

}

KMessage2RouterGetNetworkStatus::KMessage2RouterGetNetworkStatus()
    : KRouterRequest<KMessageEmpty>(0)
{
}
