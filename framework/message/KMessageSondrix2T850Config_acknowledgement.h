#ifndef KMESSAGESONDRIX2T850CONFIG_ACKNOWLEDGEMENT_H
#define KMESSAGESONDRIX2T850CONFIG_ACKNOWLEDGEMENT_H

#include "message/KMessageAcknowledgement.h"

// An acknowledgement from the probe process to the configuration service.
class KMessageSondrix2T850Config_acknowledgement : public KMessageAcknowledgement {
    K_DECLARE_CLASS(KMessageSondrix2T850Config_acknowledgement)

public:
    static constexpr int kErrorGenerateEvent = 44400;

    explicit KMessageSondrix2T850Config_acknowledgement(uint16_t replyTo = 0);

    // Sends it on the link's configuration connection; 0 or 44400.
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
