/*
 * Sends an error text to the application PC. The base class holds the text, while this class adds
 * the class number, the error codes and a timing point that records the root error code at the
 * moment of sending.
 */
#include "probe/core/KMessageSondrix2ApplicationPC_error.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "message/KConnectionToCorvel.h"

K_IMPLEMENT_CLASS(KMessageSondrix2ApplicationPC_error, 429, KMessageString)

namespace {

// The reaction's code is registered, but the probe process never receives this message.
const KErrorRegistrar kErrors[] = {
    {42900, "KMessageSondrix2ApplicationPC_error::GenerateEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_ERROR_GENERATEEVENT)", 0},
    {42901, "KMessageSondrix2ApplicationPC_error::ReactToEvent(): Error\n\t (KMESSAGESONDRIX2APPLICATIONPC_ERROR_REACTTOEVENT_ERRORRECEIVED)", 0},
};

}

KMessageSondrix2ApplicationPC_error::KMessageSondrix2ApplicationPC_error()
    : KMessageSondrix2ApplicationPC_error(std::string(), 0)
{
    // Runs after the delegated constructor, so the construction is already logged when the point
    // gets its name.
    KLogger::RegisterTimingPointName(classInfo.classNumber, kSendingPoint, "GenerateEvent() - sending error codes");
}

KMessageSondrix2ApplicationPC_error::KMessageSondrix2ApplicationPC_error(const std::string& errorString,
                                                                         uint16_t replyTo)
    : KMessageString(errorString, replyTo)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

KMessageSondrix2ApplicationPC_error::~KMessageSondrix2ApplicationPC_error()
{
    K_LOG_DESTRUCTION(classInfo.classNumber);
}

int KMessageSondrix2ApplicationPC_error::GenerateEvent(KConnectionToCorvel* link)
{
    // The code comes from the process-wide error handler, not from the message's text, so the two
    // match only while the error tree is unchanged since the text was made. Logging first leaves
    // the point in the log even when sending fails.
    KLogTimingPoint(classInfo.classNumber, kSendingPoint, KErrorHandler::GetInstance()->GetRootErrorCode(), this);
    return link->SendOnCommandConnection(this, kErrorGenerateEvent);
}
