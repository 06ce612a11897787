#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_SETBEEPER_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_SETBEEPER_H

#include "message/KBeepStep.h"
#include "message/KMessage.h"

#include <vector>

// The application PC gives the probe's beeper a sequence to play: steps of a frequency value
// (0: silent) and a time, repeated in order until the total duration has passed.
//
// Body: i32 total duration in ms (-1: no limit), u16 step count n, then n steps of an i32
// frequency value and an i32 step time in ms; 6 + 8n bytes.
class KMessageApplicationPC2Sondrix_setBeeper : public KMessage {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_setBeeper)

public:
    static constexpr int kErrorReactToEvent = 43900;
    static constexpr int kErrorGenerateEvent = 43901;

    KMessageApplicationPC2Sondrix_setBeeper();
    KMessageApplicationPC2Sondrix_setBeeper(int32_t duration, const std::vector<KBeepStep>& steps, uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_setBeeper() override;

    int32_t GetDuration() const { return duration_; }
    const std::vector<KBeepStep>& GetSteps() const { return steps_; }

    // A sequence of more than 8191 steps has no 16-bit body length: 65535, which the
    // transport refuses.
    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    // The received steps replace the message's; a count beyond the body fails before
    // anything is read into the list.
    int Decode(KMessageReader& reader) override;

    // The link's SetBeeper with the duration and the steps; 0 or 43900 over the link's
    // entries. A sequence without steps has nothing to play: it is refused with 43900 as the
    // root, and the link is not called.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;

private:
    int32_t duration_;
    std::vector<KBeepStep> steps_;
};

#endif
