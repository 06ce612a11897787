/*
 * Declares the Arm message, which adds a class identity to the shared input action and leaves its
 * body and behaviour to that base.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONARM_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEINPUTACTIONARM_H

#include "launcher/corvel/KCorvelInputAction.h"

// Queues the input action Arm.
class KMessageCorvelClient2CorvelServer_queueInputActionArm : public KCorvelInputAction {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueInputActionArm)

public:
    KMessageCorvelClient2CorvelServer_queueInputActionArm() = default;
};

#endif
