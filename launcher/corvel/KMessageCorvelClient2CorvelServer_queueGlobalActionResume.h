/*
 * Declares the Resume message as a thin class over the client message template, adding its class
 * declaration and a constructor.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONRESUME_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONRESUME_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Queues the global action Resume. Body: u16 request id.
class KMessageCorvelClient2CorvelServer_queueGlobalActionResume : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionResume)

public:
    // Takes no request id; both base arguments start at 0.
    KMessageCorvelClient2CorvelServer_queueGlobalActionResume();
};

#endif
