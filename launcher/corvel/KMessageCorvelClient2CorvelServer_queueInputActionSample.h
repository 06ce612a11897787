/*
 * Declares the input Sample message, a class separate from the output action of the same name,
 * with all its behaviour inherited.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSAMPLE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSAMPLE_H

#include "launcher/corvel/KCorvelInputAction.h"

// Queues the input action Sample.
class KMessageCorvelClient2CorvelServer_queueInputActionSample : public KCorvelInputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionSample)

public:
    KMessageCorvelClient2CorvelServer_queueInputActionSample() = default;
};

#endif
