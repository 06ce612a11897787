/*
 * Turns raw probe answer bytes into temperatures, LED and tip numbers, and builds the alarm
 * document. The reading functions take their bytes from the caller's reader in the order they are
 * called, and set their output only after a full read, so a false return leaves the caller's value
 * as it was. The LED status is kept as raw bytes, which two other functions interpret later.
 * Nothing is stored between calls.
 */
#include "probe/device/KProbeAnswer.h"

#include "archive/KXmlDocument.h"
#include "message/KMessageReader.h"
#include "probe/device/KProbeCommandSet.h"

#include <cerrno>
#include <climits>
#include <cstdlib>

namespace KProbeAnswer {

namespace {

const uint8_t kNoValueWhole = 0x80;
const int kLedsInBrokenLed = 10;
const uint32_t kLedStatusBits = 0xFFFFF;
const int kLedsInLedStatus = 19;

// The first byte is the most significant: 01 00 05 becomes 0x010005, whose bits 0, 2 and 16 name
// LEDs 1, 3 and 17.
uint32_t LedStatusValue(const std::array<uint8_t, 3>& status)
{
    return static_cast<uint32_t>(status[0]) << 16 | static_cast<uint32_t>(status[1]) << 8 | status[2];
}

}

bool ReadTemperature(KMessageReader& answer, double& temperature)
{
    uint8_t whole = 0;
    uint8_t fraction = 0;
    if (!answer.ReadU8(whole) || !answer.ReadU8(fraction))
        return false;
    // Only the exact pair means no value; 0x80 0x01 is still a reading, just above -128.
    if (whole == kNoValueWhole && fraction == 0)
        temperature = kNoTemperature;
    else
        temperature = static_cast<int8_t>(whole) + fraction / 256.0;
    // The fraction adds upwards for negative readings too: 0xFF 0x80 is -1 + 0.5 = -0.5.
    return true;
}

bool ReadBrokenLed(KMessageReader& answer, int& led)
{
    uint8_t value = 0;
    if (!answer.ReadU8(value))
        return false;
    // 3 gives LED 7; 0 and 1 both give LED 9.
    led = kLedsInBrokenLed - (value == 0 ? 1 : value);
    return true;
}

bool ReadTipNumber(KMessageReader& answer, int& tip)
{
    uint8_t value = 0;
    if (!answer.ReadU8(value))
        return false;
    // Integer division drops the remainder, so 57 gives tip 5.
    tip = value / 10;
    return true;
}

bool ReadLedStatus(KMessageReader& answer, std::array<uint8_t, 3>& status)
{
    std::array<uint8_t, 3> bytes {};
    if (!answer.ReadBytes(bytes.data(), bytes.size()))
        return false;
    status = bytes;
    return true;
}

bool AnyLedBroken(const std::array<uint8_t, 3>& status)
{
    // Bit 19 counts here but has no LED number: with it alone set, this is true while BrokenLeds
    // returns an empty list.
    return (LedStatusValue(status) & kLedStatusBits) != 0;
}

std::vector<int> BrokenLeds(const std::array<uint8_t, 3>& status)
{
    const uint32_t value = LedStatusValue(status);
    std::vector<int> leds;
    for (int bit = 0; bit < kLedsInLedStatus; ++bit)
        if (value & (1u << bit))
            leds.push_back(bit + 1);
    return leds;
}

std::string ConditionText(uint8_t status)
{
    using namespace KProbeCommandSet;
    switch (status) {
    case kStatusLedCurrentLow:
        return "led current low";
    case kStatusVoltageInLow:
        return "V-in low";
    case kStatusWrongMode:
        return "wrong mode";
    case kStatusRxBufferOverflow:
        return "RX buffer overflow";
    case kStatusTxBufferOverflow:
        return "TX buffer overflow";
    case kStatusI2c:
        return "I2C";
    case kStatusCurrentDiff:
        return "current diff";
    case kStatusCurrentTooLow:
        return "current too low";
    case kStatusCurrentTooHigh:
        return "current too high";
    case kStatusNotImplemented:
        return "not implemented";
    case kStatusWirelessNotResponding:
        return "Wireless not responding";
    default:
        return "unknown";
    }
}

std::string AlarmDocument(const std::string& serialNumber, uint8_t status, const std::vector<std::string>& brokenLeds)
{
    KXmlDocument document;
    document.AddElem("Alarm");
    document.AddChildElem("ProbeSerialNumber", serialNumber);
    document.AddChildElem("Condition", ConditionText(status));
    // Entries keep the caller's order and duplicates; an empty list adds no element.
    for (const std::string& led : brokenLeds)
        document.AddChildElem("BrokenLed", led);
    return document.GetDoc();
}

bool ParseVersion(const std::string& text, int& major, int& minor)
{
    // As "%d.%d" reads it, but a number too large for an int is no number.
    const char* at = text.c_str();
    int numbers[2] = {};
    for (int i = 0; i < 2; ++i) {
        // A text that ends after the first number, such as "2", stops here at its terminator.
        if (i == 1 && *at++ != '.')
            return false;
        char* end = nullptr;
        // strtol sets errno only on failure, so an older ERANGE would otherwise reject a good
        // number.
        errno = 0;
        const long value = std::strtol(at, &end, 10);
        if (end == at || errno == ERANGE || value < INT_MIN || value > INT_MAX)
            return false;
        numbers[i] = static_cast<int>(value);
        at = end;
    }
    // Reached only with both numbers read, so a failure changes neither output. Text after the
    // second number is ignored: "2.10b" gives 2 and 10.
    major = numbers[0];
    minor = numbers[1];
    return true;
}

}
