/*
 * Clears a flag on the link when the PC's sign of life arrives; the message has no content, so its
 * arrival is the whole information.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_lifetick.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_lifetick, 450, KMessageEmpty)

namespace {

// It names a sending side the probe process does not have; the reaction cannot fail.
const KErrorRegistrar kErrors[] = {
    {45000, "KMessageApplicationPC2Sondrix_lifetick::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_LIFETICK_GENERATEEVENT)", 0},
};

}

KMessageApplicationPC2Sondrix_lifetick::KMessageApplicationPC2Sondrix_lifetick(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_lifetick::~KMessageApplicationPC2Sondrix_lifetick()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageApplicationPC2Sondrix_lifetick::ReactToEvent(KConnectionToCorvel* link)
{
    // The reply-to number is not compared with that of a request, so whichever lifetick arrives
    // clears the flag.
    link->SetLifetickRequestPending(false);
    return 0;
}
