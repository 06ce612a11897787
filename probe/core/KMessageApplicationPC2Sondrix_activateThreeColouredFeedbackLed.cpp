/*
 * Carries one on/off number from the PC and, on receipt, turns it into a single call on the link.
 * The number is held by the base class, so only construction logging and the reaction are added
 * here. A failure of the link is passed on as this class's own code, laid over the entries the
 * link left.
 */
#include "probe/core/KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed, 436, KMessageUnsignedShort)

namespace {

// 43601 names a sending side the probe process does not have.
const KErrorRegistrar kErrors[] = {
    {43601, "KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed::GenerateEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_ACTIVATETHREECOLOUREDFEEDBACKLED_GENERATEEVENT)", 0},
    {43600, "KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed::ReactToEvent(): Error\n\t (KMESSAGEAPPLICATIONPC2SONDRIX_ACTIVATETHREECOLOUREDFEEDBACKLED_REACTTOEVENT)", 0},
};

}

KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed::KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed()
    : KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed(0, 0)
{
}

KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed::KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed(
    uint16_t on, uint16_t replyTo)
    : KMessageUnsignedShort(on, replyTo)
{
    // The default constructor delegates to this one, so each object logs its construction once
    // either way.
    LogConstruction(classInfo.classNumber);
}

KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed::~KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed::ReactToEvent(KConnectionToCorvel* link)
{
    // Only zero means off: 1 and 256 both reach the link as true.
    if (link->ActivateThreeColouredFeedbackLed(value_ != 0) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
