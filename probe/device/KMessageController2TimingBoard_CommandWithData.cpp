/*
 * Builds commands for the timing board and carries them through their exchange. The constructors
 * lay down the opcode word and put the data behind it; GenerateEvent() then sends the message and
 * waits for the reply to its number. The caller gets only a code back, because the answer's
 * content is handled by the board during the wait.
 */
#include "probe/device/KMessageController2TimingBoard_CommandWithData.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "net/KNetObject.h"
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"
#include "probe/device/KTimingBoard.h"
#include "probe/device/KTimingBoardCommandSet.h"

#include <algorithm>

K_IMPLEMENT_CLASS(KMessageController2TimingBoard_CommandWithData, 321, KMessageNBytes)

namespace {

const KErrorRegistrar kErrors[] = {
    {32100, "KMessageController2TimingBoard_CommandWithData::GenerateEvent(): Error. \n \t (KMESSAGECONTROLLER2TIMINGBOARD_COMMANDWITHDATA_GENERATEEVENT)", 0},
};

const int32_t kAnswerWaitMilliseconds = 1000;

// Keeps opcode plus data within a 16-bit length: a count of 65535 is cut to 65533, which gives
// 65535, where the uncut sum of 65537 would wrap to 1.
const uint16_t kLargestDataCount = 0xFFFF - KTimingBoardCommandSet::kWordLength;

}

KMessageController2TimingBoard_CommandWithData::KMessageController2TimingBoard_CommandWithData()
    : KMessageNBytes(KTimingBoardCommandSet::kWordLength)
{
    KTimingBoardCommandSet::WriteWord(*this, 0);
    LogCreation(0);
}

KMessageController2TimingBoard_CommandWithData::KMessageController2TimingBoard_CommandWithData(
    uint16_t opcode, uint16_t count, uint8_t first, uint8_t second, uint16_t replyTo)
    : KMessageNBytes(static_cast<uint16_t>(std::min(count, kLargestDataCount) + KTimingBoardCommandSet::kWordLength),
                     replyTo)
{
    KTimingBoardCommandSet::WriteWord(*this, opcode);
    if (count >= 1)
        SetByte(2, first);
    if (count >= 2)
        SetByte(3, second);
    LogCreation(opcode);
}

KMessageController2TimingBoard_CommandWithData::KMessageController2TimingBoard_CommandWithData(
    uint16_t opcode, uint16_t count, const uint8_t* data, uint16_t replyTo)
    : KMessageNBytes(static_cast<uint16_t>(std::min(count, kLargestDataCount) + KTimingBoardCommandSet::kWordLength),
                     replyTo)
{
    const uint16_t kept = std::min(count, kLargestDataCount);
    KTimingBoardCommandSet::WriteWord(*this, opcode);
    // With a count of 0 or null data only the opcode is written.
    if (kept > 0 && data != nullptr) {
        SetBytes(KTimingBoardCommandSet::kWordLength, kept, data);
        SetLength(static_cast<uint16_t>(kept + KTimingBoardCommandSet::kWordLength));
    }
    LogCreation(opcode);
}

void KMessageController2TimingBoard_CommandWithData::LogCreation(uint16_t opcode)
{
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
    KLogTimingPoint(classInfo.classNumber, KTimingBoardCommandSet::kOpcodePoint, opcode, this);
}

uint16_t KMessageController2TimingBoard_CommandWithData::GetOpcode() const
{
    // Low byte first: 0x34 followed by 0x12 gives 0x1234. Reading the body itself keeps the result
    // right after a sender has rewritten bytes 0-1.
    return static_cast<uint16_t>(buffer_[0] | buffer_[1] << 8);
}

int KMessageController2TimingBoard_CommandWithData::GenerateEvent(KTimingBoard* board)
{
    KLogTimingPoint(classInfo.classNumber, KTimingBoardCommandSet::kGenerateEventPoint, GetOpcode(), this);
    KNetObject* connection = board->GetConnectionToControllerInterface();
    if (connection == nullptr)
        return K_ROOT_ERROR(KMessageTimingBoard2Controller_commandWithData::kErrorNotConnected);
    // The order matters: Send() assigns the message number that the wait then looks for, and a
    // failed send skips the wait, since no answer could follow.
    if (connection->Send(this) != 0 || board->WaitForReply(GetMessageNumber(), kAnswerWaitMilliseconds) != 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    return 0;
}
