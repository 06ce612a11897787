/*
 * Decodes what the timing board sent back and files it with the board object. The receiving
 * network object fills the body first; ReactToEvent() then reads the leading word and either
 * raises the matching root error or stores the fields that follow. Decoded values go into the
 * board's record or its setters, and the caller gets only a code, so whoever asked for a value has
 * to fetch it from the board afterwards.
 */
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "probe/device/KTimingBoard.h"
#include "probe/device/KTimingBoardCommandSet.h"

#include <algorithm>
#include <string>

K_IMPLEMENT_CLASS(KMessageTimingBoard2Controller_commandWithData, 326, KMessageNBytes)

namespace {

// The texts stand as the board's first software registered them, class names included; 32609
// is raised by nothing.
const KErrorRegistrar kErrors[] = {
    {32600, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\t Illegal Parameter in command sent to timing board\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_ILLEGALPARAMETER)", 1},
    {32601, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\t Wrong number of parameters in command sent to timing board\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_BAD_PARAMETER_COUNT)", 1},
    {32602, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\t( KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_SMB_NOT_OPERATIONAL)", 1},
    {32603, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\t request wants to change timing parameters\n\t and cycle generation is in progress\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_CYCLE_GENERATION_IN_PROGRESS)", 1},
    {32604, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\t Timing board received command with opcode that is not yet implemented\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_NOT_YET_IMPLEMENTED)", 1},
    {32605, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\tCommand sent to timing board needs request needs SMBus communication \n\t and an error occured\n\t request wants to modify flash memory while\n\t extension is valid, invalidate first\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_FLASH_IN_USE)", 1},
    {32606, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\tCommand wants to modify flash memory but it cannot be written, erase first\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_CANNOT_WRITE)", 1},
    {32607, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n\tvalidation of extension flash memory fails,\n\t erase and rewrite flash memory or rewrite checksum\n\t (KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_BAD_CKECKSUM)", 1},
    {32608, "KMessageTimingBoard2Controller_CommandWithData::ReactToEvent(): Error code received from timing board \n \t The controller sent an illegal opcode to the timing board\n\t(KMESSAGETIMINGBOARD2CONTROLLER_COMMANDWITHDATA_ERRORCODERECEIVED_ILLEGALOPCODE)", 1},
    {32609, "KMessageTimingBoard2Controller_Command::GenerateEvent(): Error \n\t Not yet connected to the timing board \n\t(KMESSAGECONTROLLER2TIMINGBOARD_COMMAND_GENERATEEVENT_NOTCONNECTED)", 1},
    {32610, "KMessageTimingBoard2Controller_Command::GenerateEvent(): Error \n\t Not yet connected to the timing board \n\t(KMESSAGECONTROLLER2TIMINGBOARD_COMMANDWITHDATA_GENERATEEVENT_NOTCONNECTED)", 1},
};

const int kReactToEventPoint = 1;

// The root error of each error number the board answers with.
int ErrorOfAnswer(uint16_t word)
{
    using namespace KTimingBoardCommandSet;
    using Answer = KMessageTimingBoard2Controller_commandWithData;
    // The result 0 means that the word is no error number, so ReactToEvent() goes on to treat it
    // as an ordinary answer.
    switch (word) {
    case kUnknownOpcode: return Answer::kErrorUnknownOpcode;
    case kIllegalParameter: return Answer::kErrorIllegalParameter;
    case kWrongParameterCount: return Answer::kErrorWrongParameterCount;
    case kNotYetImplemented: return Answer::kErrorNotYetImplemented;
    case kSmbusNotOperational: return Answer::kErrorSmbusNotOperational;
    case kCycleGenerationRunning: return Answer::kErrorCycleGenerationRunning;
    case kFlashInUse: return Answer::kErrorFlashInUse;
    case kFlashNotWritable: return Answer::kErrorFlashNotWritable;
    case kExtensionChecksumFails: return Answer::kErrorExtensionChecksum;
    default: return 0;
    }
}

// A 16-bit number of the board as decimal text.
std::string Decimal(uint8_t low, uint8_t high)
{
    // Low byte first, as in the opcode word: 0x34 and 0x12 give 52 + 256 * 18 = "4660".
    return std::to_string(low + 256u * high);
}

// A version of the board: major and minor number joined by a point.
std::string Version(uint8_t major, uint8_t minor)
{
    // The minor number is not padded: 2 and 5 give "2.5".
    return std::to_string(major) + "." + std::to_string(minor);
}

}

// Delegates with a count of 0, which leaves room for the answer word alone.
KMessageTimingBoard2Controller_commandWithData::KMessageTimingBoard2Controller_commandWithData()
    : KMessageTimingBoard2Controller_commandWithData(0, 0, 0, 0, 0)
{
}

// The sum is formed as unsigned, wider than 16 bits, and capped before the cast: a count of 65535
// makes 65537, which becomes 65535 and does not wrap to 1.
KMessageTimingBoard2Controller_commandWithData::KMessageTimingBoard2Controller_commandWithData(
    uint16_t word, uint16_t count, uint8_t first, uint8_t second, uint16_t replyTo)
    : KMessageNBytes(static_cast<uint16_t>(std::min<unsigned>(count + 2u, 0xFFFF)), replyTo)
{
    const uint8_t bytes[4] = {static_cast<uint8_t>(word & 0xFF), static_cast<uint8_t>(word >> 8), first, second};
    // Bounded by the room there is: with a count of 0 only the word's two bytes are copied and
    // first and second are dropped, with a count of 1 second is dropped. The array holds the word
    // low byte first, the order in which ReadU16() is expected to take it back.
    SetBytes(0, static_cast<uint16_t>(std::min<unsigned>(capacity_, sizeof bytes)), bytes);
    K_LOG_CONSTRUCTION(classInfo.classNumber, classInfo.name);
}

// Works in two passes over the same word: the first reads the fields the answer must have, the
// second stores them. An answer that is too short therefore returns from the first pass, before
// the board's record or any of its values has been touched.
int KMessageTimingBoard2Controller_commandWithData::ReactToEvent(KTimingBoard* board)
{
    using namespace KTimingBoardCommandSet;
    // The reader covers only the count in use, so bytes left in the buffer beyond what arrived
    // cannot be taken for fields.
    KMessageReader reader = GetBodyReader();
    uint16_t word = 0;
    if (!reader.ReadU16(word))
        return reader.Result();
    KLogTimingPoint(classInfo.classNumber, kReactToEventPoint, word, this);
    // Comes before any field is read, because an error answer is judged by its word alone;
    // whatever data follows it is ignored.
    if (const int error = ErrorOfAnswer(word))
        return K_ROOT_ERROR(error);

    uint8_t b2 = 0;
    uint8_t b3 = 0;
    // The four identity and version answers carry two bytes, the board byte carries one. A new
    // answer with data needs a case both here and in the switch below.
    switch (word) {
    case kDeviceId:
    case kHardwareSerialNumber:
    case kCoreCodeVersion:
    case kExtensionCodeVersion:
        if (!reader.ReadU8(b2) || !reader.ReadU8(b3))
            return reader.Result();
        break;
    case kBoardByte:
        if (!reader.ReadU8(b2))
            return reader.Result();
        break;
    default:
        // Words without fields to store end here and count as success, so the second switch sees
        // only the five words listed above.
        return 0;
    }

    KSystemInfoTimingBoard* record = board->GetSystemInfo();
    switch (word) {
    case kDeviceId:
        record->SetDeviceId(Decimal(b2, b3));
        break;
    case kHardwareSerialNumber:
        record->SetHardwareSerialNumber(Decimal(b2, b3));
        break;
    case kCoreCodeVersion:
        record->SetCoreCodeVersion(Version(b2, b3));
        break;
    case kExtensionCodeVersion:
        record->SetExtensionCodeVersion(Version(b2, b3));
        // The version is also kept as a number, for comparisons that text would not allow: major 2
        // and minor 5 give 25, then 2.5. The division comes last, so the tenths are added up as
        // whole numbers.
        board->SetExtensionVersionNumber(static_cast<float>(10 * b2 + b3) / 10.0f);
        break;
    // Only kBoardByte can arrive here, since the first switch has returned for every word it does
    // not list. A word added there without a case here would be stored as the query answer.
    default:
        // The byte is handed on as a signed number: 0x7F stays 127, while 0xFF becomes -1.
        board->SetQueryAnswer(static_cast<int8_t>(b2));
        break;
    }
    return 0;
}
