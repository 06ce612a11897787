/*
 * Declares the input Start message, told apart from the other input actions by its class, since it
 * adds no data of its own.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTART_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONSTART_H

#include "launcher/corvel/KCorvelInputAction.h"

// Queues the input action Start.
class KMessageCorvelClient2CorvelServer_queueInputActionStart : public KCorvelInputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionStart)

public:
    KMessageCorvelClient2CorvelServer_queueInputActionStart() = default;
};

#endif
