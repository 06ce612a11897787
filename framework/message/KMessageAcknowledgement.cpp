/*
 * Registers a bodiless message class of its own number and passes the reply number down.
 */
#include "message/KMessageAcknowledgement.h"

K_IMPLEMENT_CLASS(KMessageAcknowledgement, 152, KMessageEmpty)

KMessageAcknowledgement::KMessageAcknowledgement(uint16_t replyTo)
    : KMessageEmpty(replyTo)
{
}
