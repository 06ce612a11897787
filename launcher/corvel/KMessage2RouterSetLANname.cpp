/*
 * Builds the message that carries the LAN interface name as its one text, sized and encoded by the
 * base classes.
 */
#include "launcher/corvel/KMessage2RouterSetLANname.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessage2RouterSetLANname, 939, KMessageString)

namespace {

// 939 * 100 + 1 = 93901, tied to the class number above.
const KErrorRegistrar kErrors[] = {
    {93901, "KMessage2RouterSetLANname::GenerateEvent(): Error. \n \t (KMESSAGE2ROUTERSETLANNAME_GENERATEEVENT)", 0},
};

}

KMessage2RouterSetLANname::KMessage2RouterSetLANname()
    : KRouterRequest<KMessageString>(0)
{
}

KMessage2RouterSetLANname::KMessage2RouterSetLANname(const std::string& text)
    : KRouterRequest<KMessageString>(text, 0)
{
}
