#ifndef KMESSAGESONDRIX2T850CONFIG_DRIVERALIVE_H
#define KMESSAGESONDRIX2T850CONFIG_DRIVERALIVE_H

#include "message/KMessageEmpty.h"

// The probe process's query whether a measuring driver is there, multicast to the
// configuration service until an acknowledgement answers it.
class KMessageSondrix2T850Config_driverAlive : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageSondrix2T850Config_driverAlive)

public:
    static constexpr int kErrorGenerateEvent = 44500;

    explicit KMessageSondrix2T850Config_driverAlive(uint16_t replyTo = 0);

    // Sends the query on the link's configuration connection and keeps its number with the
    // link as outstanding; 0 or 44500.
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
