/*
 * Sends the token as a 16-bit value, with reply number 0 because it answers no request.
 */
#include "message/KMessageConnector2Acceptor_token.h"

K_IMPLEMENT_CLASS(KMessageConnector2Acceptor_token, 1424, KMessageUnsignedShort)

KMessageConnector2Acceptor_token::KMessageConnector2Acceptor_token(uint16_t token)
    : KMessageUnsignedShort(token, 0)
{
    LogConstruction(classInfo.classNumber);
}
