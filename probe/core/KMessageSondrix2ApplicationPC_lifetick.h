#ifndef KMESSAGESONDRIX2APPLICATIONPC_LIFETICK_H
#define KMESSAGESONDRIX2APPLICATIONPC_LIFETICK_H

#include "message/KMessageEmpty.h"

// The probe process's answer to the application PC's lifetick request. It always carries the
// reply-to number 0. No body.
class KMessageSondrix2ApplicationPC_lifetick : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_lifetick)

public:
    static constexpr int kErrorGenerateEvent = 44800;

    explicit KMessageSondrix2ApplicationPC_lifetick(uint16_t replyTo = 0);
    ~KMessageSondrix2ApplicationPC_lifetick() override;

    // Sends the message on the link's command connection; 0 or 44800 (over the transport's
    // entries, or as the root when the link has no command connection).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
