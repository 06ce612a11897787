#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_SETFEEDBACKLED_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_SETFEEDBACKLED_H

#include "message/KMessage.h"

// The application PC makes one of the probe's two feedback LEDs blink.
//
// Body: four i32: the LED (0 the acquisition LED, 1 the exterior-button LED), the total
// duration in ms (0 off, -1 no limit), the off time of a blink period in ms (-1: stays off once
// off) and its on time in ms (-1: stays on).
class KMessageApplicationPC2Sondrix_setFeedbackLed : public KMessage {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_setFeedbackLed)

public:
    static constexpr int kErrorReactToEvent = 43800;
    static constexpr int kErrorGenerateEvent = 43801;

    static constexpr int32_t kAcquisitionLed = 0;
    static constexpr int32_t kExteriorButtonLed = 1;

    KMessageApplicationPC2Sondrix_setFeedbackLed();
    KMessageApplicationPC2Sondrix_setFeedbackLed(int32_t led, int32_t duration, int32_t offTime, int32_t onTime,
                                                 uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_setFeedbackLed() override;

    int32_t GetLed() const { return led_; }
    int32_t GetDuration() const { return duration_; }
    int32_t GetOffTime() const { return offTime_; }
    int32_t GetOnTime() const { return onTime_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // The link's SetFeedbackLed with the four values; 0 or 43800 over the link's entries. A LED
    // the probe does not have is refused with 43800 as the root, and the link is not called.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;

private:
    int32_t led_;
    int32_t duration_;
    int32_t offTime_;
    int32_t onTime_;
};

#endif
