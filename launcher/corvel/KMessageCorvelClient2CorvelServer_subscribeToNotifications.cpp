/*
 * Registers the notification subscription under number 1383 and passes its two values to the
 * common subscription, which supplies the body since nothing is overridden here.
 */
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToNotifications.h"

#include "error/KErrorRegistrar.h"

K_IMPLEMENT_CLASS(KMessageCorvelClient2CorvelServer_subscribeToNotifications, 1383, KMessageUnsignedShort)

namespace {

const KErrorRegistrar kErrors[] = {
    {138300, "KMessageCorvelClient2CorvelServer_subscribeToNotifications::GenerateEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_GENERATEEVENT)", 0},
    {138301, "KMessageCorvelClient2CorvelServer_subscribeToNotifications::GenerateEvent(): Error. \n\t No connection. (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_GENERATEEVENT_NOCONNECTION)", 1},
    {138302, "KMessageCorvelClient2CorvelServer_subscribeToNotifications::ReactToEvent(): Error. \n\t (KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_REACTTOEVENT)", 0},
};

}

// The arguments run in the opposite order to the body: the 32-bit value comes first here. Swapped
// integer variables would still compile, and a value above 65535 would lose its high bits in the
// second place.
KMessageCorvelClient2CorvelServer_subscribeToNotifications::KMessageCorvelClient2CorvelServer_subscribeToNotifications(
    uint32_t longValue, uint16_t value)
    : KCorvelSubscription(longValue, value)
{
}
