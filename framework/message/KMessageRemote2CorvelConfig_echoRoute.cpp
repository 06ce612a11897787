/*
 * Carries a text under class number 1377; the default form passes only reply-to number 0, the
 * other takes both from its caller.
 */
#include "message/KMessageRemote2CorvelConfig_echoRoute.h"

K_IMPLEMENT_CLASS(KMessageRemote2CorvelConfig_echoRoute, 1377, KMessageString)

KMessageRemote2CorvelConfig_echoRoute::KMessageRemote2CorvelConfig_echoRoute()
    : KMessageString(0)
{
    LogConstruction(classInfo.classNumber);
}

KMessageRemote2CorvelConfig_echoRoute::KMessageRemote2CorvelConfig_echoRoute(const std::string& text, uint16_t replyTo)
    : KMessageString(text, replyTo)
{
    LogConstruction(classInfo.classNumber);
}
