#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_ACTIVATETHREECOLOUREDFEEDBACKLED_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_ACTIVATETHREECOLOUREDFEEDBACKLED_H

#include "message/KMessageUnsignedShort.h"

// The application PC switches the probe's three-coloured feedback LED function on (any value
// but 0) or off (0).
class KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed)

public:
    static constexpr int kErrorReactToEvent = 43600;
    static constexpr int kErrorGenerateEvent = 43601;

    KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed();
    KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed(uint16_t on, uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_activateThreeColouredFeedbackLed() override;

    // The link's ActivateThreeColouredFeedbackLed; 0 or 43600 over the link's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;
};

#endif
