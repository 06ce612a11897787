/*
 * Declares the Shutdown message, which differs from its template base in its class identity and in
 * a constructor without arguments.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONSHUTDOWN_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONSHUTDOWN_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Queues the global action Shutdown. Body: u16 request id.
class KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown)

public:
    // The caller cannot pass a request id here; the base receives 0.
    KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown();
};

#endif
