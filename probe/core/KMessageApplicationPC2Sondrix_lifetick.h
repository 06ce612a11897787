#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_LIFETICK_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_LIFETICK_H

#include "message/KMessageEmpty.h"

// The application PC's answer to the probe process's lifetick request. No body.
class KMessageApplicationPC2Sondrix_lifetick : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_lifetick)

public:
    static constexpr int kErrorGenerateEvent = 45000;

    explicit KMessageApplicationPC2Sondrix_lifetick(uint16_t replyTo = 0);
    ~KMessageApplicationPC2Sondrix_lifetick() override;

    // Clears the link's pending lifetick request, also when none was pending; always 0.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;
};

#endif
