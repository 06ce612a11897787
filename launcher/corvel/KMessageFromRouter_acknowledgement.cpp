/*
 * Confirms a request by its reply-to number alone.
 */
#include "launcher/corvel/KMessageFromRouter_acknowledgement.h"

K_IMPLEMENT_CLASS(KMessageFromRouter_acknowledgement, 936, KMessageAcknowledgement)

KMessageFromRouter_acknowledgement::KMessageFromRouter_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
}

int KMessageFromRouter_acknowledgement::ReactToEvent(KRouterHelperProxy*)
{
    // The proxy's wait has marked the number as replied before this call, so success is enough.
    return 0;
}
