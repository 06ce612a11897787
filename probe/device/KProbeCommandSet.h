#ifndef KPROBECOMMANDSET_H
#define KPROBECOMMANDSET_H

#include <cstdint>

// The probe's own protocol on the strober port: a command byte, for two commands followed by a
// data byte, answered by a fixed number of answer bytes and then one status byte.
namespace KProbeCommandSet {

enum Command : uint8_t {
    kGetSoftwareVersionMajor = 1,      // 1 answer byte
    kGetSoftwareVersionMinor = 2,      // 1
    kResetError = 3,                   // 0
    kGetSerialNumberHigh = 16,         // 1
    kGetSerialNumberLow = 17,          // 1
    kGetBrokenLed = 19,                // 1 (Nimbar)
    kGetTemperatureSensor0 = 26,       // 2; sensors 1 to 3 follow
    kGetButtonStates = 32,             // 1
    kGetTipNumber = 34,                // 1: the tip times 10
    kBeeperOn = 40,                    // 0
    kBeeperOff = 41,                   // 0
    kSetBeeperFrequency = 42,          // data byte; 0
    kBeeperVolume0 = 43,               // 0; levels 1 and 2 follow
    kBeep = 46,                        // data byte: duration / 100 ms in the high half, count in the low; 0
    kAcquisitionLedOn = 48,            // 0
    kAcquisitionLedOff = 49,           // 0
    kExteriorButtonLedOn = 50,         // 0
    kExteriorButtonLedOff = 51,        // 0
    kThreeColouredLedRed = 52,         // 0
    kThreeColouredLedGreen = 53,       // 0
    kThreeColouredLedOrange = 54,      // 0
    kThreeColouredLedOff = 55,         // 0
    kGetLedStatus = 103,               // 3: the broken-LED bit field (Brevis)
};

// The status byte. Every value other than these is an unknown condition.
enum Status : uint8_t {
    kStatusNone = 0x00,
    kStatusLedCurrentLow = 0x10,
    kStatusVoltageInLow = 0x20,
    kStatusWrongMode = 0x40,
    kStatusRxBufferOverflow = 0x82,
    kStatusTxBufferOverflow = 0x83,
    kStatusI2c = 0x84,
    kStatusCurrentDiff = 0x86,
    kStatusCurrentTooLow = 0x87,
    kStatusCurrentTooHigh = 0x88,
    kStatusNotImplemented = 0xBF,
    kStatusWirelessNotResponding = 0xE0,
};

// What the transport sends when a command went unanswered: a beep command with this data byte.
constexpr uint8_t kRecoveryBeep = 17;

}

#endif
