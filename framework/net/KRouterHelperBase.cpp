/*
 * Stores the interface name that a later UpdateLANnetworkGateway resolves; lanGateway_ stays
 * unchanged.
 */
#include "net/KRouterHelperBase.h"

int KRouterHelperBase::SetLANname(const std::string& name)
{
    lanName_ = name;
    return 0;
}
