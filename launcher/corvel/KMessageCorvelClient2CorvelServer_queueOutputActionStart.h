/*
 * Declares the output Start message, whose class is all that sets it apart from the output action
 * it derives from.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTART_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTART_H

#include "launcher/corvel/KCorvelOutputAction.h"

// Queues the output action Start.
class KMessageCorvelClient2CorvelServer_queueOutputActionStart : public KCorvelOutputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueOutputActionStart)

public:
    KMessageCorvelClient2CorvelServer_queueOutputActionStart() = default;
};

#endif
