/*
 * Builds the gateway query and keeps the caller's time limit, which ReplyTimeout hands to the base
 * class.
 */
#include "launcher/corvel/KMessage2RouterUpdateLANnetworkGateway.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessage2RouterUpdateLANnetworkGateway, 941, KMessageEmpty)

namespace {

const KErrorRegistrar kErrors[] = {
    {94101, "KMessage2RouterUpdateLANnetworkGateway::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERUPDATELANNETWORKGATEWAY_GENERATEEVENT)", 0},
};

}

// timeout_ stays local: no body method is overridden to write it.
KMessage2RouterUpdateLANnetworkGateway::KMessage2RouterUpdateLANnetworkGateway(int32_t timeout)
    : KRouterRequest<KMessageEmpty>(0), timeout_(timeout)
{
}
