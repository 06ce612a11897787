/*
 * Sends the client's acknowledgement through the proxy. The base class keeps the number being
 * acknowledged as the reply-to number, so the caller has to supply it when the message is made.
 */
#include "api/driver/KMessageDriverProxy2Driver_acknowledgement.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "api/driver/KT850DriverProxy.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriverProxy2Driver_acknowledgement, 284, KMessageAcknowledgement)

namespace {

// Constructing this entry at static initialisation registers the text for 28400, the code in
// kRule.
const KErrorRegistrar kErrors[] = {
    {28400, KDriverMessageErrorText("KMessageDriverProxy2Driver_acknowledgement", "GenerateEvent"), 0},
};

}

KMessageDriverProxy2Driver_acknowledgement::KMessageDriverProxy2Driver_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
}

int KMessageDriverProxy2Driver_acknowledgement::GenerateEvent(KT850DriverProxy* proxy)
{
    return proxy->SendCommand(*this, kRule);
}
