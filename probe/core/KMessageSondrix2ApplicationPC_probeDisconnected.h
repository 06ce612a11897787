#ifndef KMESSAGESONDRIX2APPLICATIONPC_PROBEDISCONNECTED_H
#define KMESSAGESONDRIX2APPLICATIONPC_PROBEDISCONNECTED_H

#include "message/KMessageEmpty.h"

// The probe has gone from its port. No body.
class KMessageSondrix2ApplicationPC_probeDisconnected : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_probeDisconnected)

public:
    static constexpr int kErrorGenerateEvent = 43400;

    explicit KMessageSondrix2ApplicationPC_probeDisconnected(uint16_t replyTo = 0);
    ~KMessageSondrix2ApplicationPC_probeDisconnected() override;

    // Sends the message on the link's command connection; 0 or 43400 (over the transport's
    // entries, or as the root when the link has no command connection).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
