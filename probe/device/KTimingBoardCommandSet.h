#ifndef KTIMINGBOARDCOMMANDSET_H
#define KTIMINGBOARDCOMMANDSET_H

#include "message/KMessageNBytes.h"

#include <cstdint>

// The timing board's command set. A command is a 16-bit opcode followed by its data bytes; an
// answer a 16-bit answer word followed by its data bytes; both little-endian and carried as
// the raw body of a byte-run message (at most 238 data bytes behind the daemon's limit).
namespace KTimingBoardCommandSet {

constexpr uint16_t kWordLength = 2;

// Timing points of the command messages, named by the timing board.
constexpr int kGenerateEventPoint = 1;
constexpr int kOpcodePoint = 2;

enum Opcode : uint16_t {
    kGetDeviceId = 0x0103,                 // answered by kDeviceId
    kGetHardwareSerialNumber = 0x0105,     // answered by kHardwareSerialNumber
    kGetCoreCodeVersion = 0x0108,          // answered by kCoreCodeVersion
    kStartupConfigUnlock = 0x010A,         // one byte 0x39
    kStartupConfigBlock = 0x010D,          // u16 address, the byte 16, 16 bytes
    kStartupConfigBegin = 0x010E,
    kStartupConfigEnd = 0x0110,
    kGetExtensionCodeVersion = 0x0200,     // answered by kExtensionCodeVersion
    kSetTimingBoardMode = 0x0202,          // byte
    kSetExposureClockPrescale = 0x0203,    // u16
    kSetExposureClockDutyCycle = 0x0204,   // byte
    kSetCycleClockLeader = 0x0205,         // u16
    kSetCycleClockTrailer = 0x0206,        // u32
    kSetDarkImageMode = 0x0207,            // byte
    kSetTriggerMode = 0x0208,              // byte
    kUseSyncCycleClockIn = 0x0209,         // inverted flag
    kInvertCycleClockIn = 0x020A,          // byte
    kUseSampleEnableIn = 0x020B,           // inverted flag
    kInvertSampleIn = 0x020C,              // byte
    kUseSyncSampleEnableIn = 0x020D,       // inverted flag
    kInvertSampleEnableIn = 0x020E,        // byte
    kSetInternSampleEnableIn = 0x020F,     // byte
    kUseInternSampleIn = 0x0210,           // inverted flag
    kUseInternSampleEnableIn = 0x0211,     // inverted flag
    kInvertTriggerOut = 0x0212,            // byte
    kInvertSampleEnableOut = 0x0213,       // byte
    kSetExposureSequence = 0x0214,         // 0xFF, then index, two parameters, port per entry
    kStartTiming = 0x0215,                 // u32
    kStopTiming = 0x0216,                  // byte 0 or 1
    kSetLed = 0x0217,                      // LED number, state
    kBeep = 0x0218,                        // u16, byte
    kBuzzer = 0x0219,                      // byte
    kQueryBoardByte = 0x021A,              // byte 0; answered by kBoardByte
    kConfigStroberPort1 = 0x0400,          // one configuration byte; ports 2 and 3 follow
    kSendToStroberPort1 = 0x0409,          // the bytes for the probe; ports 2 and 3 follow
};

enum AnswerWord : uint16_t {
    kUnknownOpcode = 3,
    kIllegalParameter = 4,
    kWrongParameterCount = 5,
    kNotYetImplemented = 6,
    kSmbusNotOperational = 7,
    kCycleGenerationRunning = 8,
    kFlashInUse = 9,
    kFlashNotWritable = 10,
    kExtensionChecksumFails = 11,
    kDeviceId = 260,                       // u16
    kHardwareSerialNumber = 262,           // u16
    kCoreCodeVersion = 265,                // major, minor
    kExtensionCodeVersion = 513,           // major, minor
    kBoardByte = 539,                      // signed byte
};

// Bytes 0 and 1: the opcode or answer word. SetByte raises the count in use to cover them.
inline void WriteWord(KMessageNBytes& message, uint16_t word)
{
    message.SetByte(0, static_cast<uint8_t>(word & 0xFF));
    message.SetByte(1, static_cast<uint8_t>(word >> 8));
}

}

#endif
