#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_CONTROLMESSAGE_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_CONTROLMESSAGE_H

#include "launcher/corvel/KCorvelValueAndText.h"

// A control message. Body: u16 value (65535 by default), text.
class KMessageCorvelClient2CorvelServer_controlMessage : public KCorvelValueAndText {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_controlMessage)

public:
    KMessageCorvelClient2CorvelServer_controlMessage();
};

#endif
