/*
 * Declares a queued action whose request id is the inherited 16-bit value, so the class adds no
 * field.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONENUMERATE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONENUMERATE_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Queues the global action Enumerate. Body: u16 request id.
class KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate)

public:
    // Starts with request id 0; there is no parameter to choose another.
    KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate();
};

#endif
