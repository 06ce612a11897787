/*
 * Declares the output Stop message as a class of its own over the shared output action, with a
 * defaulted constructor and no state.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTOP_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEOUTPUTACTIONSTOP_H

#include "launcher/corvel/KCorvelOutputAction.h"

// Queues the output action Stop.
class KMessageCorvelClient2CorvelServer_queueOutputActionStop : public KCorvelOutputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueOutputActionStop)

public:
    KMessageCorvelClient2CorvelServer_queueOutputActionStop() = default;
};

#endif
