#ifndef KMESSAGESONDRIX2APPLICATIONPC_TEMPERATUREEVENT_H
#define KMESSAGESONDRIX2APPLICATIONPC_TEMPERATUREEVENT_H

#include "message/KMessage.h"

// A probe sensor's temperature has changed by more than the threshold.
//
// Body: i16 sensor index (from 0), i16 temperature in whole degrees.
class KMessageSondrix2ApplicationPC_temperatureEvent : public KMessage {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_temperatureEvent)

public:
    static constexpr int kErrorGenerateEvent = 43100;
    static constexpr int kErrorReactToEvent = 43101;

    KMessageSondrix2ApplicationPC_temperatureEvent();
    KMessageSondrix2ApplicationPC_temperatureEvent(int16_t sensor, int16_t temperature, uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_temperatureEvent() override;

    int16_t GetSensorIndex() const { return sensor_; }
    int16_t GetTemperature() const { return temperature_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Sends the message on the link's command connection; 0 or 43100.
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;

private:
    int16_t sensor_;
    int16_t temperature_;
};

#endif
