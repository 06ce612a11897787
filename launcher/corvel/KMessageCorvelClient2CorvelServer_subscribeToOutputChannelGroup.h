/*
 * Declares a subscription with one more 16-bit value, which the overrides of BodyLength and Encode
 * add after the inherited part.
 */
#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOOUTPUTCHANNELGROUP_H

#include "launcher/corvel/KCorvelSubscription.h"

// Subscribes to a group of output channels. Body: u16 value, u32 value, u16 value.
class KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup : public KCorvelSubscription {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup)

public:
    KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup();

    // Hands out the field itself, so a caller sets the value by assigning to the result, before
    // the message is encoded.
    uint16_t& GetLastValue() { return lastValue_; }
    uint16_t GetLastValue() const { return lastValue_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

private:
    uint16_t lastValue_ = 0;
};

#endif
