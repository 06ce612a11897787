#ifndef KMESSAGESONDRIX2APPLICATIONPC_GETLIFETICK_H
#define KMESSAGESONDRIX2APPLICATIONPC_GETLIFETICK_H

#include "message/KMessageEmpty.h"

// The probe process asks the application PC, silent for the lifetick request period, whether
// it is alive; the PC answers with its lifetick. No body.
class KMessageSondrix2ApplicationPC_getLifetick : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_getLifetick)

public:
    static constexpr int kErrorGenerateEvent = 44901;

    explicit KMessageSondrix2ApplicationPC_getLifetick(uint16_t replyTo = 0);
    ~KMessageSondrix2ApplicationPC_getLifetick() override;

    // Sends the message on the link's command connection; 0 or 44901 (over the transport's
    // entries, or as the root when the link has no command connection).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
