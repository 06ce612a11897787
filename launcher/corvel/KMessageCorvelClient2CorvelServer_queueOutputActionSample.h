/*
 * Declares the output Sample message, which derives from the output action base, not the input
 * one, and adds no fields or overrides.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSAMPLE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSAMPLE_H

#include "launcher/corvel/KCorvelOutputAction.h"

// Queues the output action Sample.
class KMessageCorvelClient2CorvelServer_queueOutputActionSample : public KCorvelOutputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueOutputActionSample)

public:
    KMessageCorvelClient2CorvelServer_queueOutputActionSample() = default;
};

#endif
