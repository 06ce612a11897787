#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONINITIALISE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_QUEUEGLOBALACTIONINITIALISE_H

#include "launcher/corvel/KCorvelValueAndText.h"

// Queues the global action Initialise. Body: u16 request id, text.
class KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise : public KCorvelValueAndText {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise)

public:
    KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise();
};

#endif
