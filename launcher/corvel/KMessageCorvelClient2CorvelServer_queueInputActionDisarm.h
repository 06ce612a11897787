/*
 * Declares the Disarm message as an input action of its own class, with no fields or overrides
 * beyond what the base gives it.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONDISARM_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONDISARM_H

#include "launcher/corvel/KCorvelInputAction.h"

// Queues the input action Disarm.
class KMessageCorvelClient2CorvelServer_queueInputActionDisarm : public KCorvelInputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionDisarm)

public:
    KMessageCorvelClient2CorvelServer_queueInputActionDisarm() = default;
};

#endif
