#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDESCRIBE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONDESCRIBE_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Queues the global action Describe: the server answers with its description as a result
// document for the request id. Body: u16 request id.
class KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe)

public:
    explicit KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe(uint16_t requestId = 0);
};

#endif
