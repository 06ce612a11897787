// The probe's command set against the fake probe behind the fake timing board, in their own
// process: the bytes each command sends, the values its answers give, the tip rules, and the
// alarm documents the status bytes raise.

#include "probe_steps.h"
#include "probe_test_support.h"

#include <functional>

namespace {

using Communicator = KProbeCommunicator;
using Strings = std::vector<std::string>;

// The helpers come from ProbeTest. Identified() takes script lines for the fake probe and a port,
// and returns a command set that has been through identification; Change() alters the fake probe
// afterwards. NewProbeCommands() gives only what was sent since it was last asked, without the
// commands of the identification.
class ProbeCommunicator : public ProbeTest {
};

TEST_F(ProbeCommunicator, EveryOperationSendsItsCommandBytes)
{
    struct Case {
        std::function<int(Communicator&)> operation;
        std::vector<std::string> commands;
    };
    // Each string holds the bytes sent, in decimal: the command, then its parameter if it has one.
    // A beep's parameter is the second argument in hundreds times 16, plus the first: 5 and 100
    // give 21, and 15 and 1500 fill the byte with 255. For this kind of probe the frequency byte
    // falls as the frequency rises, from 215 at 100 to 20 at 1000, while 0 is sent as 0. Sensors
    // count up from command 26, but colours 0 to 3 map to 54, 52, 53 and 55.
    const std::vector<Case> cases = {
        {[](Communicator& c) { return c.ActivateAcquisitionLed(true); }, {"48"}},
        {[](Communicator& c) { return c.ActivateAcquisitionLed(false); }, {"49"}},
        {[](Communicator& c) { return c.ActivateExteriorButtonLed(true); }, {"50"}},
        {[](Communicator& c) { return c.ActivateExteriorButtonLed(false); }, {"51"}},
        {[](Communicator& c) { return c.ResetError(); }, {"3"}},
        {[](Communicator& c) { return c.SendBeep(5, 100); }, {"46 21"}},
        {[](Communicator& c) { return c.SendBeep(15, 1500); }, {"46 255"}},
        {[](Communicator& c) { return c.ActivateBeeper(true); }, {"40"}},
        {[](Communicator& c) { return c.ActivateBeeper(false); }, {"41"}},
        {[](Communicator& c) { return c.SetBeeperFrequency(0); }, {"42 0"}},
        {[](Communicator& c) { return c.SetBeeperFrequency(1000); }, {"42 20"}},
        {[](Communicator& c) { return c.SetBeeperFrequency(100); }, {"42 215"}},
        {[](Communicator& c) { return c.SetBeeperFrequency(50); }, {"42 176"}},   // 432: the low 8 bits
        {[](Communicator& c) { return c.SetBeeperVolume(0); }, {"43"}},
        {[](Communicator& c) { return c.SetBeeperVolume(1); }, {"44"}},
        {[](Communicator& c) { return c.SetBeeperVolume(2); }, {"45"}},
        {[](Communicator& c) { uint8_t b; return c.GetButtonStates(b); }, {"32"}},
        {[](Communicator& c) { double t; return c.GetTemperature(0, t); }, {"26"}},
        {[](Communicator& c) { double t; return c.GetTemperature(3, t); }, {"29"}},
        {[](Communicator& c) { return c.SetThreeColouredFeedbackLed(0); }, {"54"}},
        {[](Communicator& c) { return c.SetThreeColouredFeedbackLed(1); }, {"52"}},
        {[](Communicator& c) { return c.SetThreeColouredFeedbackLed(2); }, {"53"}},
        {[](Communicator& c) { return c.SetThreeColouredFeedbackLed(3); }, {"55"}},
        {[](Communicator& c) { int led; return c.GetBrokenLed(led); }, {"19"}},
        {[](Communicator& c) { std::array<uint8_t, 3> s; return c.GetLedStatus(s); }, {"103"}},
        {[](Communicator& c) { int tip; return c.GetProbeTipNumber(tip); }, {"34"}},
    };
    Communicator& probe = Identified();
    for (std::size_t i = 0; i < cases.size(); ++i) {
        SCOPED_TRACE(i);
        EXPECT_EQ(0, cases[i].operation(probe));
        EXPECT_EQ(cases[i].commands, NewProbeCommands());
        EXPECT_EQ(std::vector<int>(), ErrorCodes());
    }
    EXPECT_TRUE(probe.GetPendingAlarms().empty());
}

TEST_F(ProbeCommunicator, ABrevisSetsItsBeeperInTensOfHertz)
{
    // Serial 1234 on VRX1 makes the probe a Brevis, whose frequency byte is the frequency divided
    // by 10. A negative value is not refused: -20 becomes -2, which is 254 as a byte.
    Communicator& probe = Identified({"probe serial 1234"}, Meta::kPortVrx1);
    EXPECT_EQ(0, probe.SetBeeperFrequency(1000));
    EXPECT_EQ(0, probe.SetBeeperFrequency(0));
    EXPECT_EQ(0, probe.SetBeeperFrequency(-20));
    EXPECT_EQ((std::vector<std::string> {"42 100", "42 0", "42 254"}), NewProbeCommands());
    EXPECT_EQ(1, probe.GetNumberOfTemperatureSensors());
    EXPECT_EQ(2, probe.GetNumberOfButtons());
    const Communicator noProbe(meta_.get(), KSystemInfoProbe::kNoProbe, "1.0");
    EXPECT_EQ(0, noProbe.GetNumberOfTemperatureSensors());
    EXPECT_EQ(0, noProbe.GetNumberOfButtons());
}

TEST_F(ProbeCommunicator, ArgumentsWithoutACommandAreRefusedUnsent)
{
    Communicator& probe = Identified();
    // The rows sit just outside the accepted ranges: volumes 0 to 2, sensors 0 to 3 and colours 0
    // to 3. The returned code is also the only one recorded, because the refusal comes before any
    // exchange that could add its own.
    const std::vector<std::pair<std::function<int()>, int>> cases = {
        {[&] { return probe.SetBeeperVolume(3); }, 45110},
        {[&] { return probe.SetBeeperVolume(-1); }, 45110},
        {[&] { double t; return probe.GetTemperature(4, t); }, 45112},
        {[&] { double t; return probe.GetTemperature(-1, t); }, 45112},
        {[&] { return probe.SetThreeColouredFeedbackLed(4); }, 45113},
        {[&] { return probe.SetThreeColouredFeedbackLed(-1); }, 45113},
    };
    for (const auto& c : cases) {
        ResetErrors();
        EXPECT_EQ(c.second, c.first());
        EXPECT_EQ(std::vector<int>({c.second}), ErrorCodes());
    }
    EXPECT_EQ(std::vector<std::string>(), NewProbeCommands());
}

TEST_F(ProbeCommunicator, AnswersBecomeValues)
{
    // Buttons 0 and 3 are held, which sets bits 0 and 3 and gives 0x09. Sensors 1 and 2 are set by
    // value and sensor 3 by the raw answer 8001 to its command 29; sensor 0 is left alone and
    // shows the fake probe's own 25.5. A broken-led byte of 2 is LED 8.
    Communicator& probe = Identified({"probe press 0", "probe press 3", "probe temperature 1 -1.0",
                                      "probe temperature 2 none", "probe answer 29 8001", "probe broken-led 2"});
    EXPECT_EQ(4, probe.GetNumberOfTemperatureSensors());
    EXPECT_EQ(5, probe.GetNumberOfButtons());

    uint8_t buttons = 0;
    ASSERT_EQ(0, probe.GetButtonStates(buttons));
    EXPECT_EQ(0x09, buttons);
    const std::vector<double> expected = {25.5, -1.0, 10000.0, -128.0 + 1.0 / 256.0};
    for (int sensor = 0; sensor < 4; ++sensor) {
        double degrees = 0.0;
        ASSERT_EQ(0, probe.GetTemperature(sensor, degrees));
        EXPECT_DOUBLE_EQ(expected[static_cast<std::size_t>(sensor)], degrees) << sensor;
    }
    int led = 0;
    ASSERT_EQ(0, probe.GetBrokenLed(led));
    EXPECT_EQ(8, led);

    Change("probe led-status 0a0b0c");
    std::array<uint8_t, 3> status {};
    ASSERT_EQ(0, probe.GetLedStatus(status));
    EXPECT_EQ((std::array<uint8_t, 3> {0x0a, 0x0b, 0x0c}), status);

    // A button pressed and released while the probe process runs.
    Change("probe release 0");
    // Button 3 is still held, so with button 4 the mask becomes 0x08 + 0x10 = 0x18.
    Change("probe press 4");
    ASSERT_EQ(0, probe.GetButtonStates(buttons));
    EXPECT_EQ(0x18, buttons);
}

TEST_F(ProbeCommunicator, TipNumbersFollowTheirRules)
{
    struct Case {
        std::string serial;
        int port;
        std::string answer;   // hex
        int result;
        int tip;
    };
    // The answer byte is divided by ten: 1e is 30, so tip 3. On the NMB port both 0 and 11 are
    // turned into 12. On VRX1 a Nimbar has to carry tip 11, so 32, which is 50 and tip 5, fails
    // with 45124, while the same byte is accepted on VRX2 and from a Brevis.
    const std::vector<Case> cases = {
        {"2345", Meta::kPortNmb, "00", 0, 12},
        {"2345", Meta::kPortNmb, "1e", 0, 3},
        {"2345", Meta::kPortNmb, "73", 0, 12},      // 115: 11 is no tip on the NMB port
        {"2345", Meta::kPortVrx1, "73", 0, 11},
        {"2345", Meta::kPortVrx1, "32", 45124, 5},  // 50: a Nimbar on VRX1 without tip 11 (the tip read given)
        {"2345", Meta::kPortVrx2, "32", 0, 5},
        {"1234", Meta::kPortVrx1, "32", 0, 5},      // a Brevis may carry any tip
        {"1234", Meta::kPortVrx1, "73", 0, 11},
        {"1234", Meta::kPortVrx1, "ff", 0, 25},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.serial + " " + std::to_string(c.port) + " " + c.answer);
        // Identified with tip 11, which every port accepts of both kinds.
        Communicator& probe = Identified({"probe serial " + c.serial, "probe tip 11"}, c.port);
        // The answer is changed only now because identification reads the tip too, and the rule
        // under test would already apply there.
        Change("probe answer 34 " + c.answer);
        int tip = -1;
        EXPECT_EQ(c.result, probe.GetProbeTipNumber(tip));
        // Compared for the failing row as well: 45124 still hands out the tip it objects to,
        // unlike a failed exchange, which leaves the argument alone.
        EXPECT_EQ(c.tip, tip);
        if (c.result != 0) {
            EXPECT_EQ(std::vector<int>({c.result}), ErrorCodes());
        }
    }
}

TEST_F(ProbeCommunicator, WhileTheWirelessLinkIsDownTheLastTipStands)
{
    Communicator& probe = Identified({"probe tip 3"});
    Change("probe wireless down");
    int tip = 0;
    // While the link is down no tip can be read, so the 3 from identification is returned and the
    // call succeeds.
    EXPECT_EQ(0, probe.GetProbeTipNumber(tip));
    EXPECT_EQ(3, tip);
    EXPECT_TRUE(probe.IsWirelessNotResponding());

    // A command set that has read no tip yet has none to give: the tree starts with 45125,
    // also when an earlier failure left entries behind.
    Communicator fresh(meta_.get(), KSystemInfoProbe::kNimbar, "2.9");
    ResetErrors();
    // If the failure merely added to the tree, this entry would stay at its start; the list
    // expected below holds 45125 alone.
    KErrorHandler::GetInstance()->SetRootError(12347, "stale");
    tip = 0;
    EXPECT_EQ(45125, fresh.GetProbeTipNumber(tip));
    EXPECT_EQ(0, tip);
    EXPECT_EQ(std::vector<int>({45125}), ErrorCodes());
    // The status byte is decoded even though the read fails, so its alarm is kept.
    EXPECT_EQ(1u, fresh.GetPendingAlarms().size());
}

TEST_F(ProbeCommunicator, StatusBytesRaiseTheirAlarmDocuments)
{
    // 0x10 is left out because it makes the command set ask for the broken LEDs;
    // LedCurrentLowNamesTheBrokenLeds covers it.
    const std::vector<std::pair<int, std::string>> cases = {
        {0x20, "V-in low"},          {0x40, "wrong mode"},       {0x82, "RX buffer overflow"},
        {0x83, "TX buffer overflow"}, {0x84, "I2C"},             {0x86, "current diff"},
        {0x87, "current too low"},   {0x88, "current too high"}, {0xBF, "not implemented"},
        {0xE0, "Wireless not responding"}, {0x01, "unknown"},    {0x7F, "unknown"},
    };
    Communicator& probe = Identified();
    for (const auto& c : cases) {
        SCOPED_TRACE(c.second);
        Change("probe status " + std::to_string(c.first));
        // Neither expected value is 0xAA, so the check below shows that the argument was written:
        // 0 for no button, 0xFF for no reading.
        uint8_t buttons = 0xAA;
        // The command succeeds with its answer (the wireless kit's zero byte is no reading);
        // the alarm waits to be forwarded.
        EXPECT_EQ(0, probe.GetButtonStates(buttons));
        EXPECT_EQ(c.first == 0xE0 ? 0xFF : 0, buttons);
        EXPECT_EQ(std::set<std::string>({Alarm("NMB-2345", c.second)}), probe.GetPendingAlarms());
        EXPECT_EQ(c.first == 0xE0, probe.IsWirelessNotResponding());
        // Alarms stay until they are cleared, and the next row expects only its own. ResetError
        // drops its status byte, so calling it while the bad status is still set adds none.
        probe.ClearPendingAlarms();
        EXPECT_EQ(0, probe.ResetError());
    }
    EXPECT_EQ(std::vector<int>(), ErrorCodes());

    // Every command marked so decodes its status byte.
    Change("probe status 0x88");
    double degrees = 0;
    int tip = 0;
    const std::vector<std::function<int()>> decoding = {
        [&] { return probe.ActivateAcquisitionLed(true); }, [&] { return probe.ActivateExteriorButtonLed(false); },
        [&] { return probe.SendBeep(1, 100); },             [&] { return probe.ActivateBeeper(true); },
        [&] { return probe.SetBeeperFrequency(500); },      [&] { return probe.SetBeeperVolume(1); },
        [&] { return probe.GetTemperature(0, degrees); },   [&] { return probe.SetThreeColouredFeedbackLed(2); },
        [&] { return probe.GetProbeTipNumber(tip); },
    };
    for (std::size_t i = 0; i < decoding.size(); ++i) {
        // Without this the count would prove nothing: all these commands raise the same text, and
        // the set would stay at one entry even if a command added none.
        probe.ClearPendingAlarms();
        EXPECT_EQ(0, decoding[i]());
        EXPECT_EQ(1u, probe.GetPendingAlarms().size()) << i;
    }
    // ... and the others drop it.
    probe.ClearPendingAlarms();
    int led = 0;
    std::array<uint8_t, 3> status {};
    EXPECT_EQ(0, probe.GetBrokenLed(led));
    EXPECT_EQ(0, probe.GetLedStatus(status));
    EXPECT_EQ(0, probe.ResetError());
    EXPECT_TRUE(probe.GetPendingAlarms().empty());
}

TEST_F(ProbeCommunicator, PendingAlarmsAreASetOrderedByText)
{
    // The tip read during identification already saw the alarm, before the serial number
    // was known.
    Communicator& probe = Identified({"probe status 0x88"});
    // The serial number goes into the text when the alarm is raised, so this alarm keeps its empty
    // element although the serial is known by now.
    EXPECT_EQ(std::set<std::string>({Alarm("", "current too high")}), probe.GetPendingAlarms());
    probe.ClearPendingAlarms();
    uint8_t buttons = 0;
    EXPECT_EQ(0, probe.GetButtonStates(buttons));
    EXPECT_EQ(0, probe.GetButtonStates(buttons));
    // Equal texts fall together, so a status that lasts over several reads stays one alarm.
    EXPECT_EQ(1u, probe.GetPendingAlarms().size());

    Change("probe status 0x87");
    EXPECT_EQ(0, probe.GetButtonStates(buttons));
    const std::set<std::string> alarms = probe.GetPendingAlarms();
    ASSERT_EQ(2u, alarms.size());
    EXPECT_EQ(Alarm("NMB-2345", "current too high"), *alarms.begin());
    EXPECT_EQ(Alarm("NMB-2345", "current too low"), *alarms.rbegin());

    // The copy handed out is the caller's.
    std::set<std::string> copy = probe.GetPendingAlarms();
    copy.clear();
    EXPECT_EQ(2u, probe.GetPendingAlarms().size());
    probe.ClearPendingAlarms();
    EXPECT_TRUE(probe.GetPendingAlarms().empty());
}

TEST_F(ProbeCommunicator, LedCurrentLowNamesTheBrokenLeds)
{
    struct Case {
        std::vector<std::string> lines;
        int port;
        std::vector<std::string> commands;     // what the alarm asked after the buttons
        bool stored;
        std::vector<std::string> leds;
    };
    // Kind and firmware decide whether the probe is asked. A Nimbar before 2.9 is not, and its
    // alarm says NA; from 2.9 command 19 gives the byte, so 3 becomes LED 7. A Brevis before 1.43
    // is not asked either, but its alarm names no LED; from 1.43 command 103 gives three bytes,
    // and the alarm is stored only if one of bits 0 to 19 is set. So 080000 stores an alarm
    // without LEDs, while 100000 or a clear status stores none.
    const std::vector<Case> cases = {
        {{"probe version 2.8"}, Meta::kPortNmb, {}, true, {"NA"}},
        {{"probe version 1.99"}, Meta::kPortNmb, {}, true, {"NA"}},
        {{"probe version 2.9", "probe broken-led 3"}, Meta::kPortNmb, {"19"}, true, {"7"}},
        {{"probe version 3.0", "probe broken-led 0"}, Meta::kPortNmb, {"19"}, true, {"9"}},
        {{"probe version 2.9", "probe broken-led 200"}, Meta::kPortNmb, {"19"}, true, {"-190"}},
        {{"probe serial 1234", "probe version 1.42"}, Meta::kPortVrx1, {}, true, {}},
        {{"probe serial 1234", "probe version 1.43"}, Meta::kPortVrx1, {"103"}, false, {}},
        {{"probe serial 1234", "probe version 1.43", "probe led-status 080000"}, Meta::kPortVrx1, {"103"}, true, {}},
        {{"probe serial 1234", "probe version 1.43", "probe led-status 000080"}, Meta::kPortVrx1, {"103"}, true, {"8"}},
        {{"probe serial 1234", "probe version 1.50", "probe led-status 000005"}, Meta::kPortVrx1, {"103"}, true, {"1", "3"}},
        {{"probe serial 1234", "probe version 2.0", "probe led-status 100000"}, Meta::kPortVrx1, {"103"}, false, {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.lines.back());
        Communicator& probe = Identified(c.lines, c.port);
        const std::string serial = meta_->GetProbeSerialNumberText();
        Change("probe status 0x10");
        uint8_t buttons = 0;
        EXPECT_EQ(0, probe.GetButtonStates(buttons));
        // The button read goes out first; its status byte then prompts the LED question within the
        // same call.
        std::vector<std::string> expected = {"32"};
        expected.insert(expected.end(), c.commands.begin(), c.commands.end());
        EXPECT_EQ(expected, NewProbeCommands());
        if (c.stored)
            EXPECT_EQ(std::set<std::string>({Alarm(serial, "led current low", c.leds)}), probe.GetPendingAlarms());
        else
            EXPECT_TRUE(probe.GetPendingAlarms().empty());
    }
}

TEST_F(ProbeCommunicator, AnUnansweredLedQuestionStoresNoAlarm)
{
    Communicator& probe = Identified({"probe mute 19"});
    meta_->SetProbeAnswerClock(silence_);
    Change("probe status 0x10");
    uint8_t buttons = 0x55;
    EXPECT_EQ(45111, probe.GetButtonStates(buttons));
    EXPECT_EQ(0x55, buttons);
    // The codes run from the cause outwards: 45218 for the missing answer, 45121 from
    // GetBrokenLed, then 45123, and 45111 from GetButtonStates. The button command itself was
    // answered, yet the failed LED question fails the whole call, and the argument keeps 0x55.
    EXPECT_EQ(std::vector<int>({45218, 45121, 45123, 45111}), ErrorCodes());
    EXPECT_TRUE(probe.GetPendingAlarms().empty());
}

TEST_F(ProbeCommunicator, TheWirelessFlagFollowsTheLastDecodedStatus)
{
    Communicator& probe = Identified();
    EXPECT_FALSE(probe.IsWirelessNotResponding());
    Change("probe wireless down");
    uint8_t buttons = 0xAA;
    EXPECT_EQ(0, probe.GetButtonStates(buttons));
    EXPECT_EQ(0xFF, buttons);
    EXPECT_TRUE(probe.IsWirelessNotResponding());
    // Nor are its zero bytes a temperature.
    double degrees = 0.0;
    EXPECT_EQ(0, probe.GetTemperature(0, degrees));
    // Read as a number, two zero bytes would be 0.0, a believable temperature, so the value for no
    // temperature is returned instead.
    EXPECT_EQ(10000.0, degrees);

    // Commands that drop the status leave the flag as it is, either way.
    Change("probe wireless up");
    int led = 0;
    std::array<uint8_t, 3> status {};
    EXPECT_EQ(0, probe.ResetError());
    EXPECT_EQ(0, probe.GetBrokenLed(led));
    EXPECT_EQ(0, probe.GetLedStatus(status));
    // The link is up again, but the three commands above do not decode their status, so the flag
    // is out of date until a command that does.
    EXPECT_TRUE(probe.IsWirelessNotResponding());
    EXPECT_EQ(0, probe.GetButtonStates(buttons));
    EXPECT_FALSE(probe.IsWirelessNotResponding());

    Change("probe wireless down");
    EXPECT_EQ(0, probe.ActivateBeeper(true));
    EXPECT_TRUE(probe.IsWirelessNotResponding());
    Change("probe wireless up");
    EXPECT_EQ(0, probe.GetLedStatus(status));
    EXPECT_TRUE(probe.IsWirelessNotResponding());
}

// The first command the probe leaves unanswered fails; the probe is then being recovered, and
// the commands after it, outside the probe side's steps, are refused without being sent.
TEST_F(ProbeCommunicator, AFailedExchangeAddsTheOperationsCodeAndSetsNothing)
{
    Communicator& probe = Identified();
    meta_->SetProbeAnswerClock(silence_);
    // Unplugging comes after identification, so the first command is really sent and then gets no
    // answer.
    Change("probe unplug");
    uint8_t buttons = 0x55;
    double degrees = 1.5;
    int value = 77;
    EXPECT_EQ(45111, probe.GetButtonStates(buttons));
    EXPECT_EQ(std::vector<int>({45218, 45111}), ErrorCodes());
    // From here each call returns its own code without reaching the probe, and the command list
    // below holds only the 32 of the first. 45112 is also the code for a sensor out of range, so
    // alone it does not tell the two apart.
    EXPECT_EQ(45112, probe.GetTemperature(1, degrees));
    EXPECT_EQ(45120, probe.GetProbeTipNumber(value));
    EXPECT_EQ(45121, probe.GetBrokenLed(value));
    EXPECT_EQ(45106, probe.ResetError());
    EXPECT_EQ(std::vector<std::string>({"32"}), NewProbeCommands());
    EXPECT_EQ(0x55, buttons);
    EXPECT_EQ(1.5, degrees);
    EXPECT_EQ(77, value);
    EXPECT_TRUE(probe.GetPendingAlarms().empty());
}

// What the fake probe shows is what the commands it took made it, each change a line of the
// daemon's: a command that the wireless kit answers for it changes nothing, nor does one it
// leaves unanswered (the recovery's beep and the command sent again then do), and one whose
// answer it holds back does at once.
TEST_F(ProbeCommunicator, TheFakeProbeShowsWhatTheCommandsItTook)
{
    // This is the fake probe's state before any command. The text in lit stops after "beep=" so
    // that a row can append none or a beep byte.
    const std::string nothing = "acquisition=off exterior=off colour=off beeper=off frequency=none volume=none beep=none";
    const std::string lit = "acquisition=on exterior=off colour=off beeper=off frequency=none volume=none beep=";
    struct Case {
        const char* name;
        Strings lines;
        std::function<int(Communicator&)> operation;
        Strings shown;   // what the probe shows after each change
    };
    const auto acquisitionOn = [](Communicator& c) { return c.ActivateAcquisitionLed(true); };
    // The 17 is the recovery's beep, 1 * 16 + 1. When the command was dropped, the beep shows
    // first on an unlit probe (substr cuts off "none" to make room for 17), and the LED follows
    // once the command is sent again. When only the answer was held back, the LED is lit before
    // the beep, and repeating the command adds no line because it changes nothing.
    const std::vector<Case> cases = {
        {"each command taken",
         {},
         [](Communicator& c) {
             // Frequency and beep are shown as the bytes sent, 20 for 1000 and 21 for 5 and 100;
             // colour 0 shows as orange and 1 as red. The combined result is 0 only if every call
             // returned 0.
             return c.ActivateAcquisitionLed(true) | c.ActivateExteriorButtonLed(true) | c.SetThreeColouredFeedbackLed(0)
                    | c.SetBeeperFrequency(1000) | c.ActivateBeeper(true) | c.SetBeeperVolume(1) | c.SendBeep(5, 100)
                    | c.ActivateExteriorButtonLed(false) | c.SetThreeColouredFeedbackLed(1);
         },
         {lit + "none", "acquisition=on exterior=on colour=off beeper=off frequency=none volume=none beep=none",
          "acquisition=on exterior=on colour=orange beeper=off frequency=none volume=none beep=none",
          "acquisition=on exterior=on colour=orange beeper=off frequency=20 volume=none beep=none",
          "acquisition=on exterior=on colour=orange beeper=on frequency=20 volume=none beep=none",
          "acquisition=on exterior=on colour=orange beeper=on frequency=20 volume=1 beep=none",
          "acquisition=on exterior=on colour=orange beeper=on frequency=20 volume=1 beep=21",
          "acquisition=on exterior=off colour=orange beeper=on frequency=20 volume=1 beep=21",
          "acquisition=on exterior=off colour=red beeper=on frequency=20 volume=1 beep=21"}},
        {"answered by the wireless kit", {"probe wireless down 1 48"}, acquisitionOn, {}},
        {"left unanswered once", {"probe drop 1 48"}, acquisitionOn, {nothing.substr(0, nothing.size() - 4) + "17", lit + "17"}},
        {"its answer held back", {"probe late 48"}, acquisitionOn, {lit + "none", lit + "17"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Communicator& probe = Identified(c.lines);
        meta_->SetProbeAnswerClock(silence_);
        int result = 0;
        // During recovery commands are refused outside a step, so each pass is framed by BeginStep
        // and EndStep. The operation is repeated until recovery is over, and only the last result
        // counts, since an earlier pass may fail.
        do {
            meta_->BeginStep();
            result = c.operation(probe);
            meta_->EndStep();
        } while (meta_->IsRecovering());
        EXPECT_EQ(0, result) << ErrorTreeText();
        Strings shown;
        // The prefix is 12 characters long; cutting it off leaves just the state to compare.
        for (const std::string& line : daemon_->LinesStartingWith("probe shows "))
            shown.push_back(line.substr(12));
        EXPECT_EQ(c.shown, shown);
    }
}

}
