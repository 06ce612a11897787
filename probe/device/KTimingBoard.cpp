/*
 * Drives the timing board over the serial daemon's connection. Most methods pack their parameters
 * into one command, low byte first, and hand it to the message's GenerateEvent with an error code
 * of their own. The strober port works differently: its methods poll the connection themselves,
 * because the probe's answer comes apart from the board's reply and may come late. A receive that
 * gives up records what is still owed, the next send looks for it first, and while the port is out
 * of step a receive accepts bytes only after a quiet spell.
 */
#include "probe/device/KTimingBoard.h"

#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "probe/device/KMessageController2TimingBoard_Command.h"
#include "probe/device/KMessageController2TimingBoard_CommandWithData.h"
#include "probe/device/KMessageTimingBoard2Controller_commandWithData.h"
#include "probe/device/KTimingBoardCommandSet.h"
#include "probe/device/serif.h"
#include "util/KTime.h"

#include <algorithm>
#include <cctype>
#include <cstring>
#include <fstream>

namespace {

// Most texts follow one pattern: the method, then its name in capitals as the symbol.
std::string StandardText(const std::string& method)
{
    std::string symbol = method;
    // The parameter is an unsigned char because std::toupper is undefined for negative values.
    // "SetLed" gives the symbol KTIMINGBOARD_SETLED.
    std::transform(symbol.begin(), symbol.end(), symbol.begin(), [](unsigned char c) { return std::toupper(c); });
    return "KTimingBoard::" + method + "(): Error \n \t (KTIMINGBOARD_" + symbol + ")";
}

// The probe's status byte behind a strober-data message's answer word (bytes 0-1, not examined),
// kept where it reports something (not 0); whether the message carries one. The reader then
// stands at the probe's answer bytes.
bool ReadProbeStatus(KMessageReader& reader, uint8_t& status)
{
    // A body of two bytes or fewer has no room for a status. One of three bytes has a status and
    // no answer bytes, and still counts as carrying one.
    if (reader.Remaining() <= KTimingBoardCommandSet::kWordLength)
        return false;
    uint16_t word = 0;
    uint8_t probeStatus = 0;
    reader.ReadU16(word);
    reader.ReadU8(probeStatus);
    // When an answer comes in several messages, a later 0 does not wipe out what an earlier one
    // reported; the last status other than 0 stands.
    if (probeStatus != 0)
        status = probeStatus;
    return true;
}

// 12323 is not a code of the board; 12324 (UseSyncSampleEnableIn) has no text, so the
// registry's default text stands for it. 12305, 12316 and 12346 are raised by nothing here.
const KErrorRegistrar kErrors[] = {
    {12300, "KTimingBoard::ConnnectToPeer(): Error \n \t (KTIMINGBOARD_CONNECTTOPEER)", 1},
    {12301, StandardText("ReactToEvent"), 0},
    {12302, StandardText("GenerateEvent"), 0},
    {12303, StandardText("WaitForReply"), 0},
    {12304, StandardText("ReactToAllPendingEvents"), 0},
    {12305, "KTimingBoard::SomeMemberFunction(): Error \n \t (KTIMINGBOARD_CMDNOTIMPLEMENTED)", 0},
    {12306, StandardText("SetLed"), 0},
    {12307, StandardText("SetExposureSequence"), 0},
    {12308, StandardText("SetTimingBoardMode"), 0},
    {12309, "KTimingBoard::StopTiming() Error \n \t The timing board has received a command \n\t with an illegal parameter value \n\t (KTIMINGBOARD_ILLEGALPARAMETER)", 1},
    {12310, StandardText("StartTiming"), 0},
    {12311, StandardText("StopTiming"), 0},
    {12312, StandardText("SetExposureClockPrescale"), 0},
    {12313, StandardText("SetExposureClockDutyCycle"), 0},
    {12314, StandardText("SetCycleClockLeader"), 0},
    {12315, StandardText("SetCycleClockTrailer"), 0},
    {12316, StandardText("Initialise"), 0},
    {12317, StandardText("GetSerialNr"), 0},
    {12318, StandardText("SetDarkImageMode"), 0},
    {12319, StandardText("SetTriggerMode"), 0},
    {12320, StandardText("InvertCycleClockIn"), 0},
    {12321, StandardText("UseSyncCycleClockIn"), 0},
    {12322, "KTimingBoard::UseSampleEnableIn(): Error \n \t (KTIMINGBOARD_USESYNCSAMPLEIN)", 0},
    {12325, StandardText("UseInternSampleEnableIn"), 0},
    {12326, StandardText("SetInternSampleEnableIn"), 0},
    {12327, StandardText("InvertSampleIn"), 0},
    {12328, StandardText("UseInternSampleIn"), 0},
    {12329, StandardText("InvertTriggerOut"), 0},
    {12330, StandardText("InvertSampleEnableOut"), 0},
    {12331, StandardText("InvertSampleEnableIn"), 0},
    {12332, StandardText("GetSoftwareVersion"), 0},
    {12333, StandardText("Beep"), 0},
    {12334, StandardText("Buzzer"), 0},
    {12335, StandardText("WriteStartupConfig"), 0},
    {12336, "KTimingBoard::WriteStartupConfig(): Error \n \t Unable to open file named 'config'\n\t (KTIMINGBOARD_WRITESTARTUPCONFIG_COULDNOTOPENFILE)", 1},
    {12337, StandardText("StartMeasuring"), 0},
    {12338, StandardText("StopMeasuring"), 0},
    {12339, StandardText("StartStream"), 0},
    {12340, StandardText("StopStream"), 0},
    {12341, StandardText("ConfigStroberPort"), 0},
    {12342, StandardText("SendToStroberPort"), 0},
    {12343, "KTimingBoard::SendToStroberPort(): Error \n \t (KTIMINGBOARD_SENDTOSTROBERPORT_INCOMPATIBLETIMINGBOARDSOFTWARE)", 0},
    {12344, "KTimingBoard::ConfigStroberPort(): Error \n \t (KTIMINGBOARD_CONFIGSTROBERPORT_INCOMPATIBLETIMINGBOARDSOFTWARE)", 0},
    {12345, StandardText("ReceiveFromStroberPort"), 0},
    {12346, "KTimingBoard::ReceiveFromStroberPort(): Error \n \t 5 consecutive calls of ReceiveFromStroberPort have been called (KTIMINGBOARD_RECEIVEFROMSTROBERPORT_FATALCONNECTIONERROR)", 1},
    {12347, "KTimingBoard::ReceiveFromStroberPort(): Error \n \t An error occurred, this message was not received correctly (KTIMINGBOARD_RECEIVEFROMSTROBERPORT_NOTHINGRECEIVED)", 1},
};

// A text's position is its timing point's number, so entries 14 and 15 must stay in step with the
// two constants below.
const char* const kTimingPointNames[] = {
    "ReceiveFromStroberPort() -- Beginning of method",
    "ReceiveFromStroberPort() -- End of method",
    "ReceiveFromStroberPort() -- Time out",
    "ReceiveFromStroberPort() -- Deamon not responding",
    "SendToStroberPort() -- Beginning of method",
    "SendToStroberPort() -- End of method",
    "Initialise() - Exposure period",
    "Initialise() - Actual Exposure period",
    "Initialise() - prescale",
    "Initialise() - Exposure active interval",
    "Initialise() - actual dutycycle",
    "Initialise() - dutycycle",
    "Initialise() - leader",
    "Initialise() - trailer",
    "GetConnectionToControllerInterface()",
    "ConnectToPeer()",
};

const int kGetConnectionPoint = 14;
const int kConnectToPeerPoint = 15;

const int kBufferSize = 256;
const int kMaximumMessageLength = 256;

const int kDaemonSilent = KNetObjectRS232LinuxSerif::kErrorReceiveNoAnswer;

// The start-up configuration: the file, where it goes and how it is cut.
const char* const kStartupConfigFile = "config";
const uint16_t kStartupConfigAddress = 0x7200;
// Eight blocks of 16 bytes make 128 bytes, from 0x7200 up to and including 0x727F.
const int kStartupConfigBlocks = 8;
const uint8_t kStartupConfigBlockSize = 16;
const uint8_t kStartupConfigUnlockByte = 0x39;
const uint8_t kPastEndOfFile = 0xFF;

// The exposure sequence: the opening byte, the LEDs that show the ports, and the ports.
const uint8_t kSequenceStart = 0xFF;
// These are the LEDs of ports 1 to 5, each port's LED being its number plus 3; a change of either
// constant below needs this list changed too.
const uint8_t kSequenceLedsOff[] = {4, 7, 8, 5, 6};
const uint8_t kFirstPortLed = 3;
const uint16_t kLastSequencePort = 5;

// Picks one byte of a value, counted from the lowest: of 0x12345678, byte 0 is 0x78 and byte 3 is
// 0x12.
uint8_t Low(uint32_t value, int byte)
{
    return static_cast<uint8_t>(value >> (8 * byte));
}

// The board's "use" commands take 0 for yes and 1 for no, the reverse of the callers' flag.
uint8_t Inverted(bool flag)
{
    return flag ? 0 : 1;
}

}

KTimingBoard::KTimingBoard() : KTimingBoard(serif_daemon_path(1))
{
}

KTimingBoard::KTimingBoard(const std::string& daemonPath) : daemonPath_(daemonPath)
{
    Register();
}

KTimingBoard::~KTimingBoard()
{
    K_LOG_DESTRUCTION(kClassNumber);
    // The pump was given a plain pointer to the connection, so it has to go first.
    pump_.reset();
    connection_.reset();
}

void KTimingBoard::Register()
{
    K_LOG_CONSTRUCTION(kClassNumber, "KTimingBoard");
    for (int point = 0; point < static_cast<int>(sizeof kTimingPointNames / sizeof *kTimingPointNames); ++point)
        KLogger::RegisterTimingPointName(kClassNumber, point, kTimingPointNames[point]);
    // Both command classes log the same two timing points, so each is registered under its own
    // class number.
    for (const KClassInfo* info :
         {&KMessageController2TimingBoard_CommandWithData::classInfo, &KMessageController2TimingBoard_Command::classInfo}) {
        KLogger::RegisterClassName(info->classNumber, info->name);
        KLogger::RegisterTimingPointName(info->classNumber, KTimingBoardCommandSet::kGenerateEventPoint, "GenerateEvent()");
        KLogger::RegisterTimingPointName(info->classNumber, KTimingBoardCommandSet::kOpcodePoint, "opcode");
    }
}

int KTimingBoard::ConnectToPeer()
{
    KLogTimingPoint(kClassNumber, kConnectToPeerPoint, 0, this);
    if (connection_)
        DisconnectFromPeer();
    // An answer owed was asked on a connection that is gone.
    stroberOwedConnection_ = 0;
    KLogTimingPoint(kClassNumber, kConnectToPeerPoint, 1, this);

    connection_ =
        std::make_unique<KNetObjectRS232LinuxSerif>(kBufferSize, kMaximumMessageLength, daemonPath_, *daemonClock_);
    // A connection that did not open is dropped at once, so that later calls find none instead of
    // a closed one.
    if (!connection_->IsOpen()) {
        connection_.reset();
        return K_CASCADE_ERROR(kErrorConnectToPeer);
    }
    // The pump needs the open connection, and the two queries below need the pump's clock set,
    // which fixes the order of these steps.
    pump_ = std::make_unique<KMessageEventHandler<KTimingBoard>>(this, connection_.get());
    pump_->SetClock(*answerClock_);
    std::string scratch;
    // The answers are wanted in systemInfo_, so the string is thrown away. The version is not
    // asked when the serial number failed, and a failure here leaves the connection and the pump
    // in place.
    if (GetSerialNr(scratch) != 0 || GetSoftwareVersion(scratch) != 0)
        return K_CASCADE_ERROR(kErrorConnectToPeer);
    return 0;
}

void KTimingBoard::SetAnswerClock(const KClock& clock)
{
    // The address is kept, not a copy, so the clock must outlive its use here. It times the waits
    // for the board's replies, while the probe's answers are timed by stroberAnswerClock_.
    answerClock_ = &clock;
    if (pump_)
        pump_->SetClock(clock);
}

void KTimingBoard::SetDaemonClock(const KClock& clock)
{
    // Kept for the next ConnectToPeer as well, which passes it to the connection it creates.
    daemonClock_ = &clock;
    if (connection_)
        connection_->SetClock(clock);
}

int KTimingBoard::DisconnectFromPeer()
{
    // Same order as in the destructor: the pump refers to the connection. Without either of them
    // the call still returns 0.
    pump_.reset();
    connection_.reset();
    return 0;
}

KNetObject* KTimingBoard::GetConnectionToControllerInterface()
{
    KLogTimingPoint(kClassNumber, kGetConnectionPoint, 0, this);
    return connection_.get();
}

int KTimingBoard::ReactToEvent(KMessage* message)
{
    if (message->ReactToEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}

int KTimingBoard::GenerateEvent(KMessage* message)
{
    // The message does the work and is given the board to work on; the caller keeps the message.
    if (message->GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    return 0;
}

int KTimingBoard::ReactToAllPendingEvents()
{
    // Without a connection there is no pump and nothing pending, which counts as success.
    if (pump_ && pump_->ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorReactToAllPendingEvents);
    return 0;
}

int KTimingBoard::WaitForReply(uint16_t messageNumber, int milliseconds)
{
    // Returns 0 at once when there is no pump, so 0 alone does not show that a reply came.
    if (pump_ && pump_->WaitForReply(messageNumber, milliseconds) != 0)
        return K_CASCADE_ERROR(kErrorWaitForReply);
    return 0;
}

int KTimingBoard::Initialise()
{
    return 0;
}

int KTimingBoard::SendCommand(uint16_t opcode, std::initializer_list<uint8_t> data, int code)
{
    // The list's bytes live until the caller's full expression ends, which covers the sending. An
    // empty list sends the opcode alone. The code is the calling method's, so the error names that
    // method.
    KMessageController2TimingBoard_CommandWithData command(opcode, static_cast<uint16_t>(data.size()), data.begin(), 0);
    if (GenerateEvent(&command) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int KTimingBoard::SendQueryPair(uint16_t firstOpcode, uint16_t secondOpcode, int code)
{
    KMessageController2TimingBoard_CommandWithData command(firstOpcode, 0, nullptr, 0);
    if (GenerateEvent(&command) != 0)
        return K_CASCADE_ERROR(code);
    // The same message goes out a second time with its opcode overwritten; neither query carries
    // data, so nothing else has to change.
    KTimingBoardCommandSet::WriteWord(command, secondOpcode);
    if (GenerateEvent(&command) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

int KTimingBoard::GetSerialNr(std::string& serialNumber)
{
    using namespace KTimingBoardCommandSet;
    // On failure the caller's string is left untouched. Both queries must succeed before
    // systemInfo_ is read, although only the hardware number is returned here.
    if (const int result = SendQueryPair(kGetDeviceId, kGetHardwareSerialNumber, kErrorGetSerialNr))
        return result;
    serialNumber = systemInfo_.GetHardwareSerialNumber();
    return 0;
}

int KTimingBoard::GetSoftwareVersion(std::string& version)
{
    using namespace KTimingBoardCommandSet;
    if (const int result = SendQueryPair(kGetCoreCodeVersion, kGetExtensionCodeVersion, kErrorGetSoftwareVersion))
        return result;
    version = systemInfo_.GetSoftwareVersion();
    return 0;
}

int KTimingBoard::SetTimingBoardMode(uint8_t mode)
{
    return SendCommand(KTimingBoardCommandSet::kSetTimingBoardMode, {mode}, kErrorSetTimingBoardMode);
}

int KTimingBoard::SetExposureClockPrescale(uint16_t prescale)
{
    // Low byte first: a prescale of 300, which is 0x012C, goes out as 0x2C, 0x01.
    return SendCommand(KTimingBoardCommandSet::kSetExposureClockPrescale, {Low(prescale, 0), Low(prescale, 1)},
                       kErrorSetExposureClockPrescale);
}

int KTimingBoard::SetExposureClockDutyCycle(uint8_t dutyCycle)
{
    return SendCommand(KTimingBoardCommandSet::kSetExposureClockDutyCycle, {dutyCycle}, kErrorSetExposureClockDutyCycle);
}

int KTimingBoard::SetCycleClockLeader(uint16_t leader)
{
    return SendCommand(KTimingBoardCommandSet::kSetCycleClockLeader, {Low(leader, 0), Low(leader, 1)},
                       kErrorSetCycleClockLeader);
}

int KTimingBoard::SetCycleClockTrailer(uint32_t trailer)
{
    // All 32 bits are sent, lowest byte first: 70000, which is 0x00011170, goes out as 0x70, 0x11,
    // 0x01, 0x00.
    return SendCommand(KTimingBoardCommandSet::kSetCycleClockTrailer,
                       {Low(trailer, 0), Low(trailer, 1), Low(trailer, 2), Low(trailer, 3)}, kErrorSetCycleClockTrailer);
}

int KTimingBoard::SetDarkImageMode(uint8_t mode)
{
    return SendCommand(KTimingBoardCommandSet::kSetDarkImageMode, {mode}, kErrorSetDarkImageMode);
}

int KTimingBoard::SetTriggerMode(uint8_t mode)
{
    return SendCommand(KTimingBoardCommandSet::kSetTriggerMode, {mode}, kErrorSetTriggerMode);
}

int KTimingBoard::UseSyncCycleClockIn(bool use)
{
    // True is sent as 0 here and in the other methods that take a "use" flag.
    return SendCommand(KTimingBoardCommandSet::kUseSyncCycleClockIn, {Inverted(use)}, kErrorUseSyncCycleClockIn);
}

int KTimingBoard::InvertCycleClockIn(uint8_t invert)
{
    // The byte goes out as given, unlike the "use" flags, which are turned round on the way.
    return SendCommand(KTimingBoardCommandSet::kInvertCycleClockIn, {invert}, kErrorInvertCycleClockIn);
}

int KTimingBoard::UseSampleEnableIn(bool use)
{
    return SendCommand(KTimingBoardCommandSet::kUseSampleEnableIn, {Inverted(use)}, kErrorUseSampleEnableIn);
}

int KTimingBoard::InvertSampleIn(uint8_t invert)
{
    return SendCommand(KTimingBoardCommandSet::kInvertSampleIn, {invert}, kErrorInvertSampleIn);
}

int KTimingBoard::UseSyncSampleEnableIn(bool use)
{
    return SendCommand(KTimingBoardCommandSet::kUseSyncSampleEnableIn, {Inverted(use)}, kErrorUseSyncSampleEnableIn);
}

int KTimingBoard::InvertSampleEnableIn(uint8_t invert)
{
    return SendCommand(KTimingBoardCommandSet::kInvertSampleEnableIn, {invert}, kErrorInvertSampleEnableIn);
}

int KTimingBoard::SetInternSampleEnableIn(uint8_t value)
{
    return SendCommand(KTimingBoardCommandSet::kSetInternSampleEnableIn, {value}, kErrorSetInternSampleEnableIn);
}

int KTimingBoard::UseInternSampleIn(bool use)
{
    return SendCommand(KTimingBoardCommandSet::kUseInternSampleIn, {Inverted(use)}, kErrorUseInternSampleIn);
}

int KTimingBoard::UseInternSampleEnableIn(bool use)
{
    return SendCommand(KTimingBoardCommandSet::kUseInternSampleEnableIn, {Inverted(use)},
                       kErrorUseInternSampleEnableIn);
}

int KTimingBoard::InvertTriggerOut(uint8_t invert)
{
    return SendCommand(KTimingBoardCommandSet::kInvertTriggerOut, {invert}, kErrorInvertTriggerOut);
}

int KTimingBoard::InvertSampleEnableOut(uint8_t invert)
{
    return SendCommand(KTimingBoardCommandSet::kInvertSampleEnableOut, {invert}, kErrorInvertSampleEnableOut);
}

int KTimingBoard::StartTiming(uint32_t value)
{
    return SendCommand(KTimingBoardCommandSet::kStartTiming, {Low(value, 0), Low(value, 1), Low(value, 2), Low(value, 3)},
                       kErrorStartTiming);
}

int KTimingBoard::StopTiming(unsigned mode)
{
    // Refused before anything is sent. Without the test the cast to one byte would turn 256 into
    // the legal 0. Two errors are recorded: the illegal value as the root and this method's code
    // above it.
    if (mode > 1) {
        K_ROOT_ERROR(kErrorIllegalParameter);
        return K_CASCADE_ERROR(kErrorStopTiming);
    }
    return SendCommand(KTimingBoardCommandSet::kStopTiming, {static_cast<uint8_t>(mode)}, kErrorStopTiming);
}

int KTimingBoard::SetLed(uint8_t led, uint8_t state)
{
    return SendCommand(KTimingBoardCommandSet::kSetLed, {led, state}, kErrorSetLed);
}

int KTimingBoard::Beep(uint16_t duration, uint8_t value)
{
    return SendCommand(KTimingBoardCommandSet::kBeep, {Low(duration, 0), Low(duration, 1), value}, kErrorBeep);
}

int KTimingBoard::Buzzer(uint8_t value)
{
    return SendCommand(KTimingBoardCommandSet::kBuzzer, {value}, kErrorBuzzer);
}

int KTimingBoard::StartMeasuring()
{
    if (StartTiming(0) != 0)
        return K_CASCADE_ERROR(kErrorStartMeasuring);
    return 0;
}

int KTimingBoard::StopMeasuring()
{
    // The beep follows only a stop that succeeded. A beep that fails makes the whole call fail
    // although the timing has been stopped by then.
    if (StopTiming(0) != 0 || Beep(100, 1) != 0)
        return K_CASCADE_ERROR(kErrorStopMeasuring);
    return 0;
}

int KTimingBoard::StartStream()
{
    // Streaming is switched through the intern sample enable input: 1 starts it here and 0 stops
    // it in StopStream.
    if (SetInternSampleEnableIn(1) != 0)
        return K_CASCADE_ERROR(kErrorStartStream);
    return 0;
}

int KTimingBoard::StopStream()
{
    if (SetInternSampleEnableIn(0) != 0)
        return K_CASCADE_ERROR(kErrorStopStream);
    return 0;
}

int KTimingBoard::SetExposureSequence(const ExposureSequence& entries)
{
    using namespace KTimingBoardCommandSet;
    // The port plays no part in this test: an entry with both parameters 0 is skipped even when it
    // names a port.
    auto inUse = [](const ExposureSequenceEntry& entry) { return entry.first != 0 || entry.second != 0; };

    // The opening byte goes out alone and before any entry; the same message object is then
    // lengthened and reused for the entries.
    KMessageController2TimingBoard_CommandWithData command(kSetExposureSequence, 1, kSequenceStart, 0, 0);
    if (GenerateEvent(&command) != 0)
        return K_CASCADE_ERROR(kErrorSetExposureSequence);

    // Each entry in use goes as its index among those sent, its parameters and its port.
    command.SetLength(kWordLength + 4);
    // Counts the entries sent, not their places in the array: if the first is unused and the next
    // two are sent, those two get 0 and 1, without a gap.
    uint8_t index = 0;
    for (const ExposureSequenceEntry& entry : entries) {
        if (!inUse(entry))
            continue;
        // The opcode is written again because SetBytes fills the body from byte 0: two bytes of
        // opcode and four of data, the length set above. Of the port only the low byte is sent.
        const uint8_t bytes[] = {Low(kSetExposureSequence, 0), Low(kSetExposureSequence, 1), index, entry.first,
                                 entry.second, Low(entry.port, 0)};
        command.SetBytes(0, sizeof bytes, bytes);
        if (GenerateEvent(&command) != 0)
            return K_CASCADE_ERROR(kErrorSetExposureSequence);
        ++index;
        // An entry with port 0 is still sent and then ends the sequence, so the entries after it
        // are left out.
        if (entry.port == 0)
            break;
    }

    // All port LEDs go off first, so that one lit for an earlier sequence does not stay on when
    // its port is no longer used.
    for (const uint8_t led : kSequenceLedsOff)
        if (SetLed(led, 0) != 0)
            return K_CASCADE_ERROR(kErrorSetExposureSequence);
    for (const ExposureSequenceEntry& entry : entries) {
        if (entry.port == 0)
            break;
        if (!inUse(entry))
            continue;
        // Port 2 lights LED 5. A port above 5 matches no turn of this loop and lights nothing,
        // which is not an error.
        for (uint16_t port = 1; port <= kLastSequencePort; ++port)
            if (entry.port == port && SetLed(static_cast<uint8_t>(port + kFirstPortLed), 1) != 0)
                return K_CASCADE_ERROR(kErrorSetExposureSequence);
    }
    return 0;
}

int KTimingBoard::WriteStartupConfig()
{
    using namespace KTimingBoardCommandSet;
    // SendCommand has already recorded the error under this code, so it is returned without being
    // recorded again.
    if (SendCommand(kStartupConfigBegin, {}, kErrorWriteStartupConfig) != 0
        || SendCommand(kStartupConfigUnlock, {kStartupConfigUnlockByte}, kErrorWriteStartupConfig) != 0)
        return kErrorWriteStartupConfig;

    std::ifstream file(kStartupConfigFile, std::ios::binary);
    if (!file)
        return K_ROOT_ERROR(kErrorStartupConfigFile);

    // Each block carries 3 bytes ahead of its contents: the address, low byte first, and the block
    // size, so 19 bytes in all.
    const uint16_t dataCount = 3 + kStartupConfigBlockSize;
    for (int block = 0; block < kStartupConfigBlocks; ++block) {
        // Block 3 goes to 0x7200 + 16 * 3 = 0x7230.
        const uint16_t address = static_cast<uint16_t>(kStartupConfigAddress + kStartupConfigBlockSize * block);
        uint8_t data[dataCount] = {Low(address, 0), Low(address, 1), kStartupConfigBlockSize};
        for (int i = 0; i < kStartupConfigBlockSize; ++i) {
            // Read into an int to keep the end of the file apart from a byte. A file of 20 bytes
            // fills block 0 and 4 bytes of block 1; the other 12 and all of blocks 2 to 7 are sent
            // as 0xFF. Anything after byte 128 is not read.
            const int c = file.get();
            data[3 + i] = c == std::char_traits<char>::eof() ? kPastEndOfFile : static_cast<uint8_t>(c);
        }
        KMessageController2TimingBoard_CommandWithData command(kStartupConfigBlock, dataCount, data, 0);
        if (GenerateEvent(&command) != 0)
            return K_CASCADE_ERROR(kErrorWriteStartupConfig);
    }
    file.close();
    return SendCommand(kStartupConfigEnd, {}, kErrorWriteStartupConfig);
}

uint16_t KTimingBoard::QueryBoardByte()
{
    // A failed query returns 0, the same value as an answer of 0. The answer is taken from
    // queryAnswer_ once GenerateEvent has succeeded.
    KMessageController2TimingBoard_CommandWithData command(KTimingBoardCommandSet::kQueryBoardByte, 1, 0, 0, 0);
    if (GenerateEvent(&command) != 0)
        return 0;
    return static_cast<uint16_t>(queryAnswer_);
}

int KTimingBoard::Poll(std::unique_ptr<KMessage>& message, const KClock& clock, int& emptyPolls)
{
    // Takes one look at the connection and hands any message to the caller's pointer, which then
    // owns it. A look that finds nothing sleeps before it returns, so callers can loop without a
    // pause of their own. They keep the count of empty looks, from which the length of the pause
    // is worked out. The connection must exist.
    KMessage* received = nullptr;
    const int result = connection_->Receive(received);
    message.reset(received);
    if (result == 0 && received == nullptr)
        clock.Sleep(EmptyPollPause(emptyPolls++));
    return result;
}

int KTimingBoard::ExchangeOnStroberPort(KMessageController2TimingBoard_CommandWithData& command, int failedCode,
                                        int refusedCode)
{
    // Sends the command past the pump and polls for the reply that carries its number, so that the
    // probe's own messages can be told apart from the board's reply. The caller's failedCode tops
    // every failure; refusedCode is put beneath it when the reply came but reported an error.
    if (!connection_) {
        K_ROOT_ERROR(KMessageTimingBoard2Controller_commandWithData::kErrorNotConnected);
        return K_CASCADE_ERROR(failedCode);
    }
    if (connection_->Send(&command) != 0)
        return K_CASCADE_ERROR(failedCode);

    // Whatever comes before the answer is not for this exchange and goes unread. Around a
    // configuration the probe's bytes among it may be the answer owed, which then is owed no
    // longer; around a send the answer owed is the send's own, which the probe gives after it.
    const KMillisecondStamp start = answerClock_->Now();
    int emptyPolls = 0;
    for (;;) {
        // Tested before every look and measured from the send, so a stream of other messages
        // cannot keep the wait going.
        if (answerClock_->ElapsedSince(start) > kStroberAnswerWaitMilliseconds) {
            K_ROOT_ERROR(kErrorStroberNothingReceived);
            return K_CASCADE_ERROR(failedCode);
        }
        std::unique_ptr<KMessage> message;
        if (Poll(message, *answerClock_, emptyPolls) != 0)
            return K_CASCADE_ERROR(failedCode);
        if (!message)
            continue;
        if (message->GetReplyToNumber() != command.GetMessageNumber()) {
            // The caller's error code tells a configuration from a send here. During a send the
            // debt was opened for that very command, so it must not be settled by what arrives
            // ahead of the reply.
            if (failedCode == kErrorConfigStroberPort)
                TakeOwedAnswer(*message);
            continue;
        }
        if (message->ReactToEvent(this) != 0) {
            K_CASCADE_ERROR(refusedCode);
            return K_CASCADE_ERROR(failedCode);
        }
        return 0;
    }
}

int KTimingBoard::ConfigStroberPort(uint16_t opcode, uint8_t baudRate, uint8_t wordLength, uint8_t stopBits,
                                    uint8_t parity)
{
    // Nothing is shifted here, so each value must already stand in its own bits of the byte.
    const uint8_t configuration = baudRate | wordLength | stopBits | parity;
    KMessageController2TimingBoard_CommandWithData command(opcode, 1, &configuration, 0);
    return ExchangeOnStroberPort(command, kErrorConfigStroberPort, kErrorStroberConfigRefused);
}

int KTimingBoard::SendToStroberPort(uint16_t opcode, uint16_t count, const uint8_t* bytes)
{
    // An answer still owed is dealt with first, or its bytes would be taken for the answer to the
    // new command. If it was asked on another connection it cannot come any more and is given up
    // without waiting; ConnectToPeer sets the number to 0 for this. Otherwise it is looked for,
    // and a failed look stops the send.
    if (stroberAnswerOwed_ && connection_) {
        if (stroberOwedConnection_ != connection_->GetConnectionNumber())
            GiveUpOwedAnswer();
        else if (DrainStroberPort() != 0)
            return K_CASCADE_ERROR(kErrorSendToStroberPort);
    }
    // From here on the probe may answer this command, whatever becomes of the send.
    OweStroberAnswer(0);
    KMessageController2TimingBoard_CommandWithData command(opcode, count, bytes, 0);
    return ExchangeOnStroberPort(command, kErrorSendToStroberPort, kErrorStroberSendRefused);
}

void KTimingBoard::OweStroberAnswer(uint16_t bytes)
{
    // Each debt gets a number of its own, by which CameLate can later tell whose answer arrived. A
    // byte count of 0 stands for a command whose answer no receive has asked for yet. Without a
    // connection the debt is booked under 0.
    ++stroberOwedNumber_;
    stroberOwedStatus_ = 0;
    stroberAnswerOwed_ = true;
    stroberOwedBytes_ = bytes;
    stroberOwedConnection_ = connection_ ? connection_->GetConnectionNumber() : 0;
}

void KTimingBoard::GiveUpOwedAnswer()
{
    stroberAnswerOwed_ = false;
    stroberOwedBytes_ = 0;
    // The answer may still turn up, so the next receive has to make sure that its bytes are not
    // that answer.
    stroberInStep_ = false;
}

void KTimingBoard::TakeOwedAnswer(const KMessage& message)
{
    const auto* data = dynamic_cast<const KMessageTimingBoard2Controller_commandWithData*>(&message);
    // Messages of another kind, and those that come when nothing is owed, are ignored.
    if (!stroberAnswerOwed_ || data == nullptr)
        return;
    KMessageReader reader = data->GetBodyReader();
    if (!ReadProbeStatus(reader, stroberOwedStatus_))
        return;
    const std::size_t bytes = reader.Remaining();
    // With 10 bytes owed, a message of 4 leaves 6 and a second one of 6 settles the debt. The
    // status is gathered in a member because the parts may arrive in different calls. With 0 owed,
    // the first message that carries a status settles it.
    if (stroberOwedBytes_ > bytes) {
        stroberOwedBytes_ = static_cast<uint16_t>(stroberOwedBytes_ - bytes);
        return;
    }
    OwedAnswerCame(stroberOwedStatus_);
}

void KTimingBoard::OwedAnswerCame(uint8_t status)
{
    stroberAnswerOwed_ = false;
    stroberOwedBytes_ = 0;
    // Number and status are kept together for CameLate; a later arrival overwrites them, so just
    // the latest can be asked about.
    stroberLateNumber_ = stroberOwedNumber_;
    stroberLateStatus_ = status;
}

bool KTimingBoard::CameLate(uint64_t owed, uint8_t& status) const
{
    // The status is written whatever the result, so it means something only when the result is
    // true. A number of 0 stands for no debt and matches nothing.
    status = stroberLateStatus_;
    return owed != 0 && owed == stroberLateNumber_;
}

int KTimingBoard::StroberPollFailed()
{
    // A daemon that leaves a poll unanswered counts as nothing received.
    if (KErrorHandler::GetInstance()->GetRootErrorCode() == kDaemonSilent)
        return K_ROOT_ERROR(kErrorStroberNothingReceived);
    return K_CASCADE_ERROR(kErrorReceiveFromStroberPort);
}

int KTimingBoard::CollectStroberBytes(uint16_t count, uint8_t* buffer, int milliseconds, uint8_t& status,
                                      StroberBytes& got)
{
    // Gathers an answer that may be spread over several messages until count bytes are there or
    // the time is up. Running out of time also returns 0, so callers must look at got.complete;
    // other results are failed polls. What had arrived by then stays counted in got.
    const KMillisecondStamp start = stroberAnswerClock_->Now();
    int emptyPolls = 0;
    while (stroberAnswerClock_->ElapsedSince(start) <= milliseconds) {
        std::unique_ptr<KMessage> message;
        if (Poll(message, *stroberAnswerClock_, emptyPolls) != 0)
            return StroberPollFailed();
        const auto* data = dynamic_cast<const KMessageTimingBoard2Controller_commandWithData*>(message.get());
        if (data == nullptr)
            continue;
        KMessageReader reader = data->GetBodyReader();
        if (ReadProbeStatus(reader, status)) {
            // Never takes more than is missing: with a count of 10, 8 bytes in hand and a message
            // of 5, it keeps 2 and notes that there was more. The buffer therefore needs room for
            // count bytes and no more.
            const uint16_t kept = static_cast<uint16_t>(std::min<std::size_t>(reader.Remaining(), count - got.total));
            got.beyondCount = got.beyondCount || reader.Remaining() > kept;
            // Without a buffer the bytes are counted and dropped, which is how DrainStroberPort
            // discards a late answer.
            if (buffer != nullptr)
                reader.ReadBytes(buffer + got.total, kept);
            got.total = static_cast<uint16_t>(got.total + kept);
        }
        // Stands outside the test for a status, so with a count of 0 the first strober-data
        // message completes the answer, even one without a status.
        if (got.total == count) {
            got.complete = true;
            return 0;
        }
    }
    return 0;
}

int KTimingBoard::DrainStroberPort()
{
    uint8_t status = 0;
    StroberBytes got;
    // Waits as long as the last receive was allowed to, since stroberAnswerMilliseconds_ holds
    // that receive's timeout.
    if (const int result = CollectStroberBytes(stroberOwedBytes_, nullptr, stroberAnswerMilliseconds_, status, got)) {
        // A failed poll keeps the debt open, less what came: with 10 owed and 4 received, the next
        // try looks for 6.
        stroberOwedBytes_ = static_cast<uint16_t>(stroberOwedBytes_ - got.total);
        return result;
    }
    // An answer that came in full is recorded as late. One that did not is given up, and its
    // number is kept so that SettleStroberPort can still credit it. Both ways return 0 and let the
    // send go ahead.
    if (got.complete) {
        OwedAnswerCame(status);
    } else {
        GiveUpOwedAnswer();
        stroberGivenUpNumber_ = stroberOwedNumber_;
    }
    return 0;
}

int KTimingBoard::SettleStroberPort(uint8_t status)
{
    int emptyPolls = 0;
    for (int quiet = 0; quiet < kStroberSettleMilliseconds;) {
        // Worked out before Poll, which raises the count: it is the pause Poll sleeps when it
        // finds nothing. The quiet time is the sum of these pauses, not a reading of the clock.
        const int pause = EmptyPollPause(emptyPolls);
        std::unique_ptr<KMessage> message;
        if (Poll(message, *stroberAnswerClock_, emptyPolls) != 0)
            return StroberPollFailed();
        // Any message during the wait shows that more was on its way, so the bytes just taken are
        // refused and the receive fails as if nothing had come.
        if (message) {
            // The answer taken came before the wait's own: it is the one the look gave up on.
            stroberLateNumber_ = stroberGivenUpNumber_;
            stroberLateStatus_ = status;
            return K_ROOT_ERROR(kErrorStroberNothingReceived);
        }
        quiet += pause;
    }
    return 0;
}

int KTimingBoard::ReceiveFromStroberPort(uint16_t count, uint8_t* buffer, int timeoutMilliseconds, uint8_t& status)
{
    // Cleared first, because the collecting writes only a status other than 0. The buffer may hold
    // part of an answer, or one that is refused below, so its contents count only when the result
    // is 0.
    status = 0;
    if (!connection_) {
        K_ROOT_ERROR(KMessageTimingBoard2Controller_commandWithData::kErrorNotConnected);
        return K_CASCADE_ERROR(kErrorReceiveFromStroberPort);
    }
    // Remembered for the next send, whose look for an owed answer lasts as long.
    stroberAnswerMilliseconds_ = timeoutMilliseconds;
    StroberBytes got;
    const int result = CollectStroberBytes(count, buffer, timeoutMilliseconds, status, got);
    // With a count of 10 and 4 bytes received, 6 are owed. Time running out has no error code yet,
    // so one is raised here; a failed poll passes on its own.
    if (result != 0 || !got.complete) {
        // Given up: the rest of the answer is owed, and looked for before the next command.
        OweStroberAnswer(static_cast<uint16_t>(count - got.total));
        return result != 0 ? result : K_ROOT_ERROR(kErrorStroberNothingReceived);
    }
    stroberAnswerOwed_ = false;
    // Out of step, the bytes may be an answer that came too late to be looked for: they stand
    // only when nothing follows them.
    if (!stroberInStep_) {
        // More bytes than were asked for cannot be this command's answer alone, so there is no
        // need to wait for silence.
        if (got.beyondCount)
            return K_ROOT_ERROR(kErrorStroberNothingReceived);
        if (const int settled = SettleStroberPort(status))
            return settled;
    }
    // Reached only after every test has passed; a refusal above leaves the port out of step, and
    // the next receive is tested again.
    stroberInStep_ = true;
    return 0;
}
