/*
 * Registers message class 294, whose reaction reports success without using the proxy pointer;
 * what the message carries is the reply-to number that its constructor hands on to the
 * acknowledgement base class.
 */
#include "api/driver/KMessageDriver2DriverProxy_acknowledgement.h"

#include "api/driver/KDriverMessageErrorText.h"
#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageDriver2DriverProxy_acknowledgement, 294, KMessageAcknowledgement)

namespace {

// The driver's; registered to be shown when it reports it.
const KErrorRegistrar kErrors[] = {
    {29400, KDriverMessageErrorText("KMessageDriver2DriverProxy_Acknowledgement", "GenerateEvent"), 0},
};

}

KMessageDriver2DriverProxy_acknowledgement::KMessageDriver2DriverProxy_acknowledgement(uint16_t replyTo)
    : KMessageAcknowledgement(replyTo)
{
}

int KMessageDriver2DriverProxy_acknowledgement::ReactToEvent(KT850DriverProxy*)
{
    return 0;
}
