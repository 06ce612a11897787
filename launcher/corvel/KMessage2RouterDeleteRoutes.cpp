/*
 * Builds the request that clears the added routes; with no fields, it needs no body methods.
 */
#include "launcher/corvel/KMessage2RouterDeleteRoutes.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessage2RouterDeleteRoutes, 942, KMessageEmpty)

namespace {

// 942 * 100 + 1 = 94201, so the code follows the class number.
const KErrorRegistrar kErrors[] = {
    {94201, "KMessage2RouterDeleteRoutes::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERDELETEROUTES_GENERATEEVENT)", 0},
};

}

KMessage2RouterDeleteRoutes::KMessage2RouterDeleteRoutes()
    : KRouterRequest<KMessageEmpty>(0)
{
}
