/*
 * Declares a queued action that adds only a class of its own to the inherited 16-bit body.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONKILL_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONKILL_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Queues the global action Kill. Body: u16 request id.
class KMessageCorvelClient2CorvelServer_queueGlobalActionKill : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionKill)

public:
    // Starts with request id 0, without a parameter for another.
    KMessageCorvelClient2CorvelServer_queueGlobalActionKill();
};

#endif
