/*
 * Carries a reply text as class 1361 and, when asked to react, turns itself into a call on the
 * connector, reporting a refusal under its own error number.
 */
#include "message/KMessageCorvelConfig2Remote_echoReply.h"

#include "connector/KDoubleConnectionConnector.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

K_IMPLEMENT_CLASS(KMessageCorvelConfig2Remote_echoReply, 1361, KMessageString)

namespace {

// The class number times 100, plus 2: 1361 gives 136102.
const int kErrorReactToEvent = 136102;

const KErrorRegistrar kErrors[] = {
    {kErrorReactToEvent, "KMessageCorvelConfig2Remote_echoReply::ReactToEvent(): Error. \n \t (KMESSAGECORVELCONFIG2CORVELCLIENT_ECHOREPLY_REACTTOEVENT)", 0},
};

}

KMessageCorvelConfig2Remote_echoReply::KMessageCorvelConfig2Remote_echoReply(uint16_t replyTo)
    : KMessageString(replyTo)
{
    LogConstruction(classInfo.classNumber);
}

KMessageCorvelConfig2Remote_echoReply::KMessageCorvelConfig2Remote_echoReply(const std::string& text, uint16_t replyTo)
    : KMessageString(text, replyTo)
{
    LogConstruction(classInfo.classNumber);
}

int KMessageCorvelConfig2Remote_echoReply::ReactToEvent(KDoubleConnectionConnector* connector)
{
    // Any non-zero result counts as failure; its value is not passed on, the caller sees 136102
    // instead.
    if (connector->OnEchoReply(GetReplyToNumber(), GetString()) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}
