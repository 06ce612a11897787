/*
 * Holds what the link's states share: the pointer to the link, the logging of construction and
 * destruction, and the request for another state, which goes to the link and gains an error entry
 * here if it fails.
 */
#include "probe/core/KConnectionToCorvelState.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/core/KSondrixConnectionToCorvel.h"

namespace {

const KErrorRegistrar kErrors[] = {
    {42500, "KConnectionToCorvelState::ChangeState(): Error\n\t (KCONNECTIONTOCORVELSTATE_CHANGESTATE)", 0},
};

}

KConnectionToCorvelState::KConnectionToCorvelState(KSondrixConnectionToCorvel* link)
    : link_(link)
{
    K_LOG_CONSTRUCTION(kClassNumber, "KConnectionToCorvelState");
}

KConnectionToCorvelState::~KConnectionToCorvelState()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

// The transition runs inside this call, so after a 0 another state may already be current.
int KConnectionToCorvelState::ChangeState(int index)
{
    if (link_->ChangeState(index) != 0)
        return K_CASCADE_ERROR(kErrorChangeState);
    return 0;
}
