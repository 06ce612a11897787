#ifndef KMESSAGESONDRIX2APPLICATIONPC_BUTTONEVENT_H
#define KMESSAGESONDRIX2APPLICATIONPC_BUTTONEVENT_H

#include "message/KMessage.h"

// A probe button changed: the button's bit number in the probe's button mask and what happened
// (0 pressed, 1 released before the press delay passed, 2 still pressed when it passed, 3
// released after it).
//
// Body: i16 button index, i16 event code.
class KMessageSondrix2ApplicationPC_buttonEvent : public KMessage {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_buttonEvent)

public:
    static constexpr int kErrorGenerateEvent = 43200;

    KMessageSondrix2ApplicationPC_buttonEvent();
    KMessageSondrix2ApplicationPC_buttonEvent(int16_t button, int16_t event, uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_buttonEvent() override;

    int16_t GetButtonIndex() const { return button_; }
    int16_t GetEventCode() const { return event_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

    // Sends the message on the link's command connection; 0 or 43200.
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;

private:
    int16_t button_;
    int16_t event_;
};

#endif
