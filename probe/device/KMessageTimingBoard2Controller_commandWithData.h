#ifndef KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_H
#define KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_H

#include "message/KMessageNBytes.h"
#include "message/KMessageReader.h"

// Everything that comes back from the timing board: the answers to its commands (bytes 0-1 the
// answer word, then its data) and the data of its strober ports (bytes 0-1 not examined,
// byte 2 the probe's status byte, 0 for nothing to report, then the bytes the probe sent).
// The receiving network object sets the count in use to what arrived before it decodes.
class KMessageTimingBoard2Controller_commandWithData : public KMessageNBytes {
    K_DECLARE_CLASS(KMessageTimingBoard2Controller_commandWithData)

public:
    static constexpr int kErrorIllegalParameter = 32600;
    static constexpr int kErrorWrongParameterCount = 32601;
    static constexpr int kErrorSmbusNotOperational = 32602;
    static constexpr int kErrorCycleGenerationRunning = 32603;
    static constexpr int kErrorNotYetImplemented = 32604;
    static constexpr int kErrorFlashInUse = 32605;
    static constexpr int kErrorFlashNotWritable = 32606;
    static constexpr int kErrorExtensionChecksum = 32607;
    static constexpr int kErrorUnknownOpcode = 32608;
    static constexpr int kErrorNotConnected = 32610;

    // Answer word 0 without data, nothing in use.
    KMessageTimingBoard2Controller_commandWithData();

    // Room for count data bytes; the word and the first two data bytes are written, but the
    // count in use stays 0 until the receiver sets it.
    KMessageTimingBoard2Controller_commandWithData(uint16_t word, uint16_t count, uint8_t first, uint8_t second,
                                                   uint16_t replyTo);

    // The bytes in use, for reading.
    KMessageReader GetBodyReader() const { return KMessageReader(buffer_.get(), length_); }

    // Acts on the answer word: an error number of the board makes its root error (32600 to
    // 32608); the identity and version answers fill the board's record, the byte answer its
    // query answer; any other word is accepted. 0, that error, or 15066 when the answer is
    // shorter than its fields.
    using KMessage::ReactToEvent;
    int ReactToEvent(KTimingBoard* board) override;
};

#endif
