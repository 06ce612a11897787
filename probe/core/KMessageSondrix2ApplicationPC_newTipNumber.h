#ifndef KMESSAGESONDRIX2APPLICATIONPC_NEWTIPNUMBER_H
#define KMESSAGESONDRIX2APPLICATIONPC_NEWTIPNUMBER_H

#include "message/KMessageUnsignedShort.h"

// The tip now on the probe. Body: the tip number (u16).
class KMessageSondrix2ApplicationPC_newTipNumber : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_newTipNumber)

public:
    static constexpr int kErrorGenerateEvent = 43300;

    KMessageSondrix2ApplicationPC_newTipNumber();
    KMessageSondrix2ApplicationPC_newTipNumber(uint16_t tipNumber, uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_newTipNumber() override;

    // Sends the message on the link's command connection; 0 or 43300 (over the transport's
    // entries, or as the root when the link has no command connection).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
