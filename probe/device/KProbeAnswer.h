#ifndef KPROBEANSWER_H
#define KPROBEANSWER_H

#include <array>
#include <cstdint>
#include <string>
#include <vector>

class KMessageReader;

// What the probe's answers mean: the conversions of answer bytes into values and the alarm
// document a status byte stands for. Answers are read through the bounded reader, so a short
// answer fails its conversion (the reader's 15066 at the root) and is never read past.
namespace KProbeAnswer {

// A temperature sensor without a value.
constexpr double kNoTemperature = 10000.0;

// The buttons' answer that carries no valid reading.
constexpr uint8_t kNoButtonReading = 0xFF;

// Two bytes: a signed whole part and 256ths; 0x80 0x00 is no value.
bool ReadTemperature(KMessageReader& answer, double& temperature);

// One byte a: LED 10 - a, where 0 counts as 1.
bool ReadBrokenLed(KMessageReader& answer, int& led);

// One byte: the tip number times ten.
bool ReadTipNumber(KMessageReader& answer, int& tip);

// Three bytes, as they came.
bool ReadLedStatus(KMessageReader& answer, std::array<uint8_t, 3>& status);

// Whether the LED status names any broken LED at all (its low 20 bits), and the numbers it
// names (1 to 19, ascending, for its bits 0 to 18).
bool AnyLedBroken(const std::array<uint8_t, 3>& status);
std::vector<int> BrokenLeds(const std::array<uint8_t, 3>& status);

// The "Condition" text of a status byte other than 0.
std::string ConditionText(uint8_t status);

// The document "Alarm": the serial-number text, the condition and a "BrokenLed" element for
// each entry of brokenLeds.
std::string AlarmDocument(const std::string& serialNumber, uint8_t status, const std::vector<std::string>& brokenLeds);

// The two numbers of a "major.minor" version text; false when it does not start with them.
bool ParseVersion(const std::string& text, int& major, int& minor);

}

#endif
