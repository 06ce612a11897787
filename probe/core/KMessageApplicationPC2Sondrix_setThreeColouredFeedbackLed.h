#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_SETTHREECOLOUREDFEEDBACKLED_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_SETTHREECOLOUREDFEEDBACKLED_H

#include "message/KMessage.h"

// The application PC sets the colour of the probe's three-coloured feedback LED. The LED acts
// on 0 (orange) and 1 (red) and ignores every other code, so every code is handed on.
//
// Body: the colour code (u16).
class KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed : public KMessage {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed)

public:
    static constexpr int kErrorReactToEvent = 43700;
    static constexpr int kErrorGenerateEvent = 43701;

    KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed();
    KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed(uint16_t colour, uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_setThreeColouredFeedbackLed() override;

    uint16_t GetColour() const { return colour_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // The link's SetThreeColouredFeedbackLed; 0 or 43700 over the link's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;

private:
    uint16_t colour_;
};

#endif
