/*
 * Declares the input Stop message, which gives the shared input action a class of its own and adds
 * no state.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTOP_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTOP_H

#include "launcher/corvel/KCorvelInputAction.h"

// Queues the input action Stop.
class KMessageCorvelClient2CorvelServer_queueInputActionStop : public KCorvelInputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionStop)

public:
    KMessageCorvelClient2CorvelServer_queueInputActionStop() = default;
};

#endif
