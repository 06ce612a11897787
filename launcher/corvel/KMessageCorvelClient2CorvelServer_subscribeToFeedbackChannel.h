#ifndef KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_H
#define KMESSAGECORVELCLIENT2CORVELSERVER_SUBSCRIBETOFEEDBACKCHANNEL_H

#include "launcher/corvel/KCorvelSubscription.h"

// Subscribes to a feedback channel. Body: u16 value, u32 value, then the flag as a 16-bit 1
// (any value but 0) or 0.
class KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel : public KCorvelSubscription {
    K_DECLARE_CLASS(KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel)

public:
    KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel();

    // A truth value: 0 is not set.
    int32_t& GetFlag() { return flag_; }
    int32_t GetFlag() const { return flag_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

private:
    int32_t flag_ = 0;
};

#endif
