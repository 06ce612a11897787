/*
 * Declares a message whose only content is the 16-bit value inherited from its basic message.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_JOINMEASUREMENTRUN_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_JOINMEASUREMENTRUN_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

// Joins a measurement run. Body: u16 value.
class KMessageCorvelClient2CorvelServer_joinMeasurementRun : public KCorvelClientMessage<KMessageUnsignedShort> {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_joinMeasurementRun)

public:
    // Takes no value: a new message holds 0 until the sender sets another.
    KMessageCorvelClient2CorvelServer_joinMeasurementRun();
};

#endif
