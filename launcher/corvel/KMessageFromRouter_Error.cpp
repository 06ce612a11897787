/*
 * Turns an error reply of the router service into a failure of the caller's request, by rebuilding
 * the service's error tree on the calling thread.
 */
#include "launcher/corvel/KMessageFromRouter_Error.h"

#include "error/KErrorRegistrar.h"
#include "launcher/corvel/KCorvelServerErrorTree.h"

K_IMPLEMENT_CLASS(KMessageFromRouter_Error, 943, KMessageString)

namespace {

const int kErrorReceived = 94301;

const KErrorRegistrar kErrors[] = {
    {kErrorReceived, "KMessageFromRouter_Error::ReactToEvent(): Error. \n \t (KMESSAGEFROMROUTER_ERROR_REACTTOEVENT_ERRORRECEIVED)", 0},
};

}

KMessageFromRouter_Error::KMessageFromRouter_Error(uint16_t replyTo)
    : KMessageString(replyTo)
{
}

KMessageFromRouter_Error::KMessageFromRouter_Error(const std::string& errorString, uint16_t replyTo)
    : KMessageString(errorString, replyTo)
{
}

int KMessageFromRouter_Error::ReactToEvent(KRouterHelperProxy*)
{
    // The non-zero result is what makes the proxy's wait for a reply fail instead of counting the
    // message as a good answer.
    return TakeServerErrorTree(text_, kErrorReceived, __LINE__, this);
}
