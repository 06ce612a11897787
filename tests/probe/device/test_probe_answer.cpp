// What the probe's answer bytes and status bytes mean, the firmware-version rule and the
// diagnostic switch: conversions without a probe.

#include "framework/archive/error_codes.h"
#include "message/KMessageReader.h"
#include "probe/device/KDiagnosticModeFlag.h"
#include "probe/device/KProbeAnswer.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"

#include <gtest/gtest.h>

#include <array>
#include <string>
#include <vector>

namespace {

class ProbeAnswer : public ::testing::Test {
protected:
    // Errors outlive a single test, so the handler is torn down first; the short-answer test
    // compares the whole list of codes and would otherwise see leftovers.
    void SetUp() override { KErrorHandler::DestroyAll(); }
};

TEST_F(ProbeAnswer, TemperaturesAreAWholePartAndTwoHundredFiftySixths)
{
    struct Case {
        std::vector<uint8_t> bytes;
        double degrees;
    };
    // The two bytes are one signed 16-bit number, high byte first, divided by 256: 0x1980 is 6528,
    // which gives 25.5, and 0xFF80 is -128, which gives -0.5. 0x8000 would be -128.0 but is kept
    // for "no temperature"; its neighbour 0x8001 is an ordinary value again.
    const std::vector<Case> cases = {
        {{0x19, 0x80}, 25.5},
        {{0xFF, 0x00}, -1.0},
        {{0xFF, 0x80}, -0.5},
        {{0x80, 0x00}, KProbeAnswer::kNoTemperature},
        {{0x80, 0x01}, -128.0 + 1.0 / 256.0},
        {{0x00, 0x00}, 0.0},
        {{0x7F, 0xFF}, 127.0 + 255.0 / 256.0},
    };
    for (const Case& c : cases) {
        KMessageReader reader(c.bytes.data(), c.bytes.size());
        // No row expects -7.0, so a read that reports success without storing a value shows up.
        double degrees = -7.0;
        ASSERT_TRUE(KProbeAnswer::ReadTemperature(reader, degrees));
        EXPECT_DOUBLE_EQ(c.degrees, degrees) << int(c.bytes[0]) << " " << int(c.bytes[1]);
    }
    // Readings end just below 128, so no pair of bytes can be mistaken for this value.
    EXPECT_DOUBLE_EQ(10000.0, KProbeAnswer::kNoTemperature);
}

TEST_F(ProbeAnswer, BrokenLedsAndTipsFromOneByte)
{
    // The LED is 10 minus the byte, so 2 gives 8 and 9 gives 1, except that 0 gives 9 just as 1
    // does. There is no lower limit: 200 comes out as -190, so callers must expect numbers that
    // are no LED.
    const std::vector<std::pair<uint8_t, int>> leds = {{0, 9}, {1, 9}, {2, 8}, {9, 1}, {10, 0}, {200, -190}};
    for (const auto& c : leds) {
        KMessageReader reader(&c.first, 1);
        int led = 99;
        ASSERT_TRUE(KProbeAnswer::ReadBrokenLed(reader, led));
        EXPECT_EQ(c.second, led) << int(c.first);
    }
    // The byte is divided by 10 and the remainder dropped, so 9 is tip 0 and 115 is tip 11.
    const std::vector<std::pair<uint8_t, int>> tips = {{0, 0}, {9, 0}, {30, 3}, {115, 11}, {255, 25}};
    for (const auto& c : tips) {
        KMessageReader reader(&c.first, 1);
        int tip = 99;
        ASSERT_TRUE(KProbeAnswer::ReadTipNumber(reader, tip));
        EXPECT_EQ(c.second, tip) << int(c.first);
    }
}

TEST_F(ProbeAnswer, AShortAnswerIsRefusedAndChangesNothing)
{
    const uint8_t one[1] = {0x19};
    const uint8_t two[2] = {0, 5};
    double degrees = 3.0;
    int value = 4;
    std::array<uint8_t, 3> status = {1, 2, 3};

    KMessageReader temperature(one, sizeof one);
    EXPECT_FALSE(KProbeAnswer::ReadTemperature(temperature, degrees));
    EXPECT_EQ(std::vector<int>({KMessageReader::kErrorBodyTooShort}), ErrorCodes());
    KMessageReader led(nullptr, 0);
    EXPECT_FALSE(KProbeAnswer::ReadBrokenLed(led, value));
    KMessageReader tip(nullptr, 0);
    EXPECT_FALSE(KProbeAnswer::ReadTipNumber(tip, value));
    KMessageReader ledStatus(two, sizeof two);
    EXPECT_FALSE(KProbeAnswer::ReadLedStatus(ledStatus, status));

    // The outputs still hold their starting values, so a caller keeps its previous value when a
    // read returns false.
    EXPECT_EQ(3.0, degrees);
    EXPECT_EQ(4, value);
    EXPECT_EQ((std::array<uint8_t, 3> {1, 2, 3}), status);
}

TEST_F(ProbeAnswer, TheLedStatusNamesLedsOneToNineteen)
{
    struct Case {
        std::array<uint8_t, 3> bytes;
        bool any;
        std::vector<int> leds;
    };
    // The first byte is the highest, and bit n stands for LED n + 1: 0x000005 has bits 0 and 2 and
    // names LEDs 1 and 3. AnyLedBroken looks at bits 0 to 19 but BrokenLeds only at bits 0 to 18,
    // so an empty list does not mean that nothing was reported.
    const std::vector<Case> cases = {
        {{0x00, 0x00, 0x05}, true, {1, 3}},
        {{0x00, 0x00, 0x80}, true, {8}},
        {{0x00, 0x01, 0x00}, true, {9}},
        {{0x04, 0x00, 0x00}, true, {19}},
        {{0x08, 0x00, 0x00}, true, {}},   // bit 19 alone: something, but no LED it can name
        {{0x10, 0x00, 0x00}, false, {}},  // bit 20 and above do not count
        {{0xF0, 0x00, 0x00}, false, {}},
        {{0x00, 0x00, 0x00}, false, {}},
        {{0x07, 0xFF, 0xFF}, true, {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16, 17, 18, 19}},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.any, KProbeAnswer::AnyLedBroken(c.bytes));
        EXPECT_EQ(c.leds, KProbeAnswer::BrokenLeds(c.bytes));
    }
}

TEST_F(ProbeAnswer, EveryStatusHasItsCondition)
{
    // Codes match as whole values, not by bit or range: 0x85 lies between two known codes and 0xFF
    // contains the bits of 0x10, yet both are unknown.
    const std::vector<std::pair<uint8_t, std::string>> cases = {
        {0x10, "led current low"},   {0x20, "V-in low"},           {0x40, "wrong mode"},
        {0x82, "RX buffer overflow"}, {0x83, "TX buffer overflow"}, {0x84, "I2C"},
        {0x86, "current diff"},      {0x87, "current too low"},    {0x88, "current too high"},
        {0xBF, "not implemented"},   {0xE0, "Wireless not responding"},
        {0x01, "unknown"},           {0x85, "unknown"},            {0xFF, "unknown"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.second, KProbeAnswer::ConditionText(c.first)) << int(c.first);
}

TEST_F(ProbeAnswer, TheAlarmDocumentHasOneLinePerElement)
{
    // CR LF ends every line, the last one too, and the LEDs keep the order in which they were
    // passed.
    EXPECT_EQ("<Alarm>\r\n<ProbeSerialNumber>BRV-1234</ProbeSerialNumber>\r\n<Condition>led current low</Condition>\r\n"
              "<BrokenLed>1</BrokenLed>\r\n<BrokenLed>3</BrokenLed>\r\n</Alarm>\r\n",
              KProbeAnswer::AlarmDocument("BRV-1234", 0x10, {"1", "3"}));
    // Before identification the serial number is empty; text that is markup stays text.
    EXPECT_EQ("<Alarm>\r\n<ProbeSerialNumber/>\r\n<Condition>current too high</Condition>\r\n</Alarm>\r\n",
              KProbeAnswer::AlarmDocument("", 0x88, {}));
    EXPECT_EQ("<Alarm>\r\n<ProbeSerialNumber>&lt;a&gt;&amp;</ProbeSerialNumber>\r\n<Condition>unknown</Condition>\r\n"
              "</Alarm>\r\n",
              KProbeAnswer::AlarmDocument("<a>&", 0x01, {}));
}

TEST_F(ProbeAnswer, VersionTextsGiveTwoNumbersOrNone)
{
    struct Case {
        std::string text;
        bool parsed;
        int major;
        int minor;
    };
    // Two numbers joined by a dot are needed and a third is ignored, so 2.9.1 reads as 2.9. A sign
    // is accepted. A part too large for an int fails the whole text, on either side of the dot.
    const std::vector<Case> cases = {
        {"2.9", true, 2, 9},       {"1.42", true, 1, 42},     {"-3.-5", true, -3, -5},
        {"2.9.1", true, 2, 9},     {"2", false, 0, 0},        {"Undefined", false, 0, 0},
        {"", false, 0, 0},         {"2.", false, 0, 0},       {"99999999999.1", false, 0, 0},
        {"1.99999999999", false, 0, 0},
    };
    for (const Case& c : cases) {
        int major = 0;
        int minor = 0;
        EXPECT_EQ(c.parsed, KProbeAnswer::ParseVersion(c.text, major, minor)) << c.text;
        if (c.parsed) {
            EXPECT_EQ(c.major, major) << c.text;
            EXPECT_EQ(c.minor, minor) << c.text;
        }
    }
}

TEST_F(ProbeAnswer, FirmwareVersionsCompareNumberByNumber)
{
    struct Case {
        std::string version;
        std::string minimum;
        bool older;
    };
    // The parts are compared as integers, major first: 1.10 is newer than 1.4 because 10 exceeds
    // 4, though as a decimal it would be smaller. A third part plays no role: 1.3.9 is older than
    // 1.4 because 3 is below 4.
    const std::vector<Case> cases = {
        {"1.10", "1.4", false}, {"1.3", "1.4", true},   {"1.4", "1.4", false},   {"1.40", "1.4", false},
        {"2.0", "1.4", false},  {"0.99", "1.4", true},  {"1.4.0", "1.4", false}, {"1.3.9", "1.4", true},
        {"1.7", "1.8", true},   {"1.8", "1.8", false},  {"1.10", "1.8", false},  {"10.0", "9.9", false},
        // What cannot be read as numbers cannot be judged.
        {"Undefined", "1.4", false}, {"", "1.4", false}, {"1.", "1.4", false}, {"1.x", "1.4", false},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.older, KProbeMetaCommunicatorTMB::IsOlderVersion(c.version, c.minimum))
            << c.version << " against " << c.minimum;
}

TEST_F(ProbeAnswer, TheDiagnosticWordOnlySwitchesTheTrace)
{
    KDiagnosticModeFlag flag;
    EXPECT_FALSE(flag.Get());
    // The match is exact: a different case or a trailing space leaves the flag off.
    for (const std::string word : {"Quendor", "quendor ", "", "QUENDOR"}) {
        flag.SetFromSetting(word);
        EXPECT_FALSE(flag.Get()) << word;
    }
    flag.SetFromSetting("quendor");
    EXPECT_TRUE(flag.Get());
    // The copy takes the value of this moment and does not follow later changes to the original.
    KDiagnosticModeFlag copy = flag;
    flag.Set(false);
    EXPECT_TRUE(copy.Get());
}

}
