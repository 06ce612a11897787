/*
 * Builds a message whose whole body is one opcode word, then logs its creation and the opcode.
 */
#include "probe/device/KMessageController2TimingBoard_Command.h"

#include "error/KErrorRegistrar.h"
#include "log/KLogEvents.h"
#include "probe/device/KTimingBoardCommandSet.h"

K_IMPLEMENT_CLASS(KMessageController2TimingBoard_Command, 320, KMessageNBytes)

namespace {

// Registered for the class; nothing raises it.
const KErrorRegistrar kErrors[] = {
    {32000, "KMessageController2TimingBoard_Command::GenerateEvent(): Error. \n \t (KMESSAGECONTROLLER2TIMINGBOARD_COMMAND_GENERATEEVENT)", 0},
};

}

KMessageController2TimingBoard_Command::KMessageController2TimingBoard_Command(uint16_t opcode, uint16_t replyTo)
    : KMessageNBytes(KTimingBoardCommandSet::kWordLength, replyTo)
{
    // The base was sized with kWordLength, so this fills the body completely; the same opcode goes
    // to the timing point below, where the log shows which command was made.
    KTimingBoardCommandSet::WriteWord(*this, opcode);
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
    KLogTimingPoint(classInfo.classNumber, KTimingBoardCommandSet::kOpcodePoint, opcode, this);
}
