#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDISABLE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDISABLE_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Queues the global action Disable, whose result comes back for the request id. Body: u16
// request id.
class KMessageCorvelClient2CorvelServer_queueGlobalActionDisable : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionDisable)

public:
    explicit KMessageCorvelClient2CorvelServer_queueGlobalActionDisable(uint16_t requestId = 0);
};

#endif
