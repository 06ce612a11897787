/*
 * Answers a request from the PC by building a lifetick message and sending it over the same link
 * the request came in on. The request has no content to read, so the reaction depends on the link
 * alone. If the send fails, this class's code goes over the entries of the send.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_getLifetick.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/core/KMessageSondrix2ApplicationPC_lifetick.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_getLifetick, 447, KMessageEmpty)

namespace {

// 44700 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {44700, "KMessageApplicationPC2Sondrix_getLifetick::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_GETLIFETICK_GENERATEEVENT)", 0},
    {44701, "KMessageApplicationPC2Sondrix_getLifetick::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_GETLIFETICK_REACTTOEVENT)", 0},
};

}

KMessageApplicationPC2Sondrix_getLifetick::KMessageApplicationPC2Sondrix_getLifetick(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_getLifetick::~KMessageApplicationPC2Sondrix_getLifetick()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageApplicationPC2Sondrix_getLifetick::ReactToEvent(KConnectionToCorvel* link)
{
    // The answer lives on the stack and is destroyed when the reaction returns.
    KMessageSondrix2ApplicationPC_lifetick answer(0);
    if (answer.GenerateEvent(link) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
