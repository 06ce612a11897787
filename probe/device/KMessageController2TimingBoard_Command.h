#ifndef KMESSAGECONTROLLER2TIMINGBOARD_COMMAND_H
#define KMESSAGECONTROLLER2TIMINGBOARD_COMMAND_H

#include "message/KMessageNBytes.h"

// A timing-board command without data: the 16-bit opcode alone. Registered for the class
// number, never sent: it keeps both timing-board overloads of KMessage, so a board handed one
// refuses it (15017 when sent, 15008 when dispatched).
class KMessageController2TimingBoard_Command : public KMessageNBytes {
    K_DECLARE_CLASS(KMessageController2TimingBoard_Command)

public:
    static constexpr int kErrorGenerateEvent = 32000;

    explicit KMessageController2TimingBoard_Command(uint16_t opcode = 0, uint16_t replyTo = 0);
};

#endif
