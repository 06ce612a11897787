#ifndef KMESSAGECONTROLLER2TIMINGBOARD_COMMANDWITHDATA_H
#define KMESSAGECONTROLLER2TIMINGBOARD_COMMANDWITHDATA_H

#include "message/KMessageNBytes.h"

// Every command that goes to the timing board: bytes 0-1 the opcode, then the data bytes
// (probe/device/KTimingBoardCommandSet.h). A sender may reuse one message: rewriting bytes 0-1
// makes it another command, and each send gives it a new message number.
//
// The buffer holds the constructed count; a sender that needs more sets the full count with
// SetLength first (which does not keep the bytes) and then writes every byte, opcode included.
class KMessageController2TimingBoard_CommandWithData : public KMessageNBytes {
    K_DECLARE_CLASS(KMessageController2TimingBoard_CommandWithData)

public:
    static constexpr int kErrorGenerateEvent = 32100;

    // Opcode 0 without data.
    KMessageController2TimingBoard_CommandWithData();

    // Room for count data bytes, of which the first two are written when count reaches them;
    // the count in use covers the opcode and the bytes written.
    KMessageController2TimingBoard_CommandWithData(uint16_t opcode, uint16_t count, uint8_t first, uint8_t second,
                                                   uint16_t replyTo);

    // The opcode and count data bytes, all in use. A count beyond what 16 bits of body can
    // hold is cut to fit.
    KMessageController2TimingBoard_CommandWithData(uint16_t opcode, uint16_t count, const uint8_t* data,
                                                   uint16_t replyTo);

    uint16_t GetOpcode() const;

    // Sends the command on the board's connection and waits up to 1000 ms for its answer,
    // which reaches the board's reaction with every other message that comes meanwhile.
    // 0, 32610 (the board has no connection) or 32100.
    using KMessage::GenerateEvent;
    int GenerateEvent(KTimingBoard* board) override;

private:
    void LogCreation(uint16_t opcode);
};

#endif
