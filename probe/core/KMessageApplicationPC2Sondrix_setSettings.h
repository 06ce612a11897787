#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_SETSETTINGS_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_SETSETTINGS_H

#include "message/KMessage.h"

// The application PC changes the probe's settings and the link's lifetick supervision.
//
// Body: seven i32: beeper volume level (0 to 2), button press delay in ms, hold time of the
// three-coloured LED in ms, a setting the probe connection only stores, temperature change
// threshold in degrees, lifetick request period in ms, lifetick time-out in ms. The first five
// are the probe side's, the last two the link's.
class KMessageApplicationPC2Sondrix_setSettings : public KMessage {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_setSettings)

public:
    static constexpr int kErrorReactToEvent = 44000;
    static constexpr int kErrorGenerateEvent = 44001;

    // The beeper's volume levels.
    static constexpr int32_t kLowestVolume = 0;
    static constexpr int32_t kHighestVolume = 2;

    KMessageApplicationPC2Sondrix_setSettings();
    KMessageApplicationPC2Sondrix_setSettings(int32_t beeperVolume, int32_t buttonPressDelay, int32_t holdTime,
                                              int32_t storedSetting, int32_t temperatureThreshold,
                                              int32_t lifetickRequestPeriod, int32_t lifetickTimeout, uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_setSettings() override;

    int32_t GetBeeperVolume() const { return values_[0]; }
    int32_t GetButtonPressDelay() const { return values_[1]; }
    int32_t GetThreeColouredLedHoldTime() const { return values_[2]; }
    int32_t GetStoredSetting() const { return values_[3]; }
    int32_t GetTemperatureChangeThreshold() const { return values_[4]; }
    int32_t GetLifetickRequestPeriod() const { return values_[5]; }
    int32_t GetLifetickTimeout() const { return values_[6]; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // The link's SetSettings with the seven values; 0 or 44000 over the link's entries. A
    // volume level the beeper does not have, a lifetick request period that is not positive or
    // a lifetick time-out not greater than the period is refused with 44000 as the root, and
    // the link is not called.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;

private:
    static constexpr int kValues = 7;
    int32_t values_[kValues];
};

#endif
