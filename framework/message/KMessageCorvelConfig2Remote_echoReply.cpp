#include "message/KMessageCorvelConfig2Remote_echoReply.h"

K_IMPLEMENT_CLASS(KMessageCorvelConfig2Remote_echoReply, 1361, KMessageString)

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
