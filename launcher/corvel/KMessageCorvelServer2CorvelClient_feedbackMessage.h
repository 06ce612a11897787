#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_FEEDBACKMESSAGE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_FEEDBACKMESSAGE_H

#include "message/KMessageUnsignedShort.h"

#include <string>

// A feedback message the server passes on. Body: u16 channel (65535 by default), u32 value,
// text; body length 8 + the text's length.
class KMessageCorvelServer2CorvelClient_feedbackMessage : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_feedbackMessage)

public:
    KMessageCorvelServer2CorvelClient_feedbackMessage();

    uint16_t GetChannel() const { return value_; }
    uint32_t GetLongValue() const { return longValue_; }
    const std::string& GetText() const { return text_; }

    uint16_t BodyLength() const override;
    int Decode(KMessageReader& reader) override;

    // Hands the client (channel, value, text); 0, or 137402 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;

private:
    uint32_t longValue_ = 0;
    std::string text_;
};

#endif
