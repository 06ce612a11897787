#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_GETLIFETICK_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_GETLIFETICK_H

#include "message/KMessageEmpty.h"

// The application PC asks whether the probe process is alive. No body.
class KMessageApplicationPC2Sondrix_getLifetick : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_getLifetick)

public:
    static constexpr int kErrorGenerateEvent = 44700;
    static constexpr int kErrorReactToEvent = 44701;

    explicit KMessageApplicationPC2Sondrix_getLifetick(uint16_t replyTo = 0);
    ~KMessageApplicationPC2Sondrix_getLifetick() override;

    // Answers with a lifetick on the link's command connection. The answer carries the
    // reply-to number 0, not this request's number. 0 or 44701 over the send's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;
};

#endif
