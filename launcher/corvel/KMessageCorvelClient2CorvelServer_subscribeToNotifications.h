#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETONOTIFICATIONS_H

#include "launcher/corvel/KCorvelSubscription.h"

// Subscribes the client to the server's notifications, right after the connection is made.
// Body: u16 value, u32 value; the server acknowledges it.
class KMessageCorvelClient2CorvelServer_subscribeToNotifications : public KCorvelSubscription {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_subscribeToNotifications)

public:
    // The 16-bit value is written first.
    explicit KMessageCorvelClient2CorvelServer_subscribeToNotifications(uint32_t longValue = 0, uint16_t value = 0);
};

#endif
