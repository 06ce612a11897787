// The probe's device models as the connection to the probe runs them, against the fake probe
// behind the fake timing board, with a recording stand-in for the link and a clock the test
// moves: button events at their delays, beeper sequences and patterns, LED colours and their
// hold times, the single-colour LEDs switched as their blinks say, temperature and tip events.

#include "probe_connection_support.h"

#include "long_spans.h"
#include "probe/device/KProbeFeedbackLed.h"

#include <algorithm>

namespace {

class ProbeDeviceModels : public ProbeConnectionTest {
protected:
    // The reports to the link since the last call that are of the operation.
    std::vector<std::string> NewReports(const std::string& operation)
    {
        std::vector<std::string> reports;
        for (const std::string& call : link_.New())
            if (call.compare(0, call.find('('), operation) == 0)
                reports.push_back(call);
        return reports;
    }

    std::vector<std::string> NewLedColours() { return NewCommandsAmong({"52", "53", "54", "55"}); }
    std::vector<std::string> NewBeeperCommands() { return NewCommandsAmong({"40", "41", "42", "43", "44", "45", "46"}); }
};

using Strings = std::vector<std::string>;

TEST_F(ProbeDeviceModels, ButtonsReportPressReleaseAndHoldAtTheirDelays)
{
    Connected();
    // A click, and a click again.
    for (int i = 0; i < 2; ++i) {
        Change("probe press 1");
        EXPECT_EQ(0, Tick());
        Change("probe release 1");
        EXPECT_EQ(0, Tick());
    }
    EXPECT_EQ(Strings({"OnButtonEvent(0,1)", "OnButtonEvent(1,1)", "OnButtonEvent(0,1)", "OnButtonEvent(1,1)"}),
              link_.New());

    // Held: exactly the press delay is not yet held.
    Change("probe press 0");
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(0, Tick(1500));
    EXPECT_EQ(Strings({"OnButtonEvent(0,0)"}), link_.New());
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(0, Tick(1000));
    EXPECT_EQ(Strings({"OnButtonEvent(2,0)"}), link_.New());
    Change("probe release 0");
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(Strings({"OnButtonEvent(3,0)"}), link_.New());

    // Two buttons in one reading: the lower first. No valid reading changes nothing.
    Change("probe buttons 5");
    EXPECT_EQ(0, Tick());
    Change("probe buttons 255");
    EXPECT_EQ(0, Tick());
    Change("probe buttons 0");
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(Strings({"OnButtonEvent(0,0)", "OnButtonEvent(0,2)", "OnButtonEvent(1,0)", "OnButtonEvent(1,2)"}),
              link_.New());

    // A new press delay from the PC applies to a press already running.
    Change("probe press 4");
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(0, connection_->SetSettings(0, 300, 1000, 0, 5));
    EXPECT_EQ(0, Tick(300));
    EXPECT_EQ(Strings({"OnButtonEvent(0,4)"}), link_.New());
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(Strings({"OnButtonEvent(2,4)"}), link_.New());
}

// The wireless kit's answer for an absent probe is no reading of the buttons: each stays as
// it was through a dropout, and what changed meanwhile is seen once the probe answers again.
TEST_F(ProbeDeviceModels, ButtonsStayAsTheyWereWhileTheWirelessKitAnswers)
{
    struct Case {
        const char* name;
        Strings before;       // before the first tick
        Strings during;       // once the wireless link is down
        int dropoutTicks;
        Strings first;        // the button events on the first tick,
        Strings after;        // and on two ticks after the dropout (none during it)
    };
    const std::vector<Case> cases = {
        {"held through", {"probe press 0"}, {}, 2, {"OnButtonEvent(0,0)"}, {}},
        {"released during", {"probe press 0"}, {"probe release 0"}, 2, {"OnButtonEvent(0,0)"}, {"OnButtonEvent(1,0)"}},
        // 30 ticks are more than the press delay of 1500 ms.
        {"held past the press delay", {"probe press 1"}, {}, 30, {"OnButtonEvent(0,1)"}, {"OnButtonEvent(2,1)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected();
        for (const std::string& line : c.before)
            Change(line);
        EXPECT_EQ(0, Tick());
        EXPECT_EQ(c.first, NewReports("OnButtonEvent"));
        Change("probe wireless down");
        for (const std::string& line : c.during)
            Change(line);
        for (int i = 0; i < c.dropoutTicks; ++i)
            EXPECT_EQ(0, Tick());
        // The PC hears of the dropout as an alarm once a second at most: at its first tick, and
        // at the first tick more than a second after the last it heard.
        const std::size_t alarms = 1 + static_cast<std::size_t>((c.dropoutTicks - 1) * kTick / 1001);
        EXPECT_EQ(Strings(alarms, "OnProbeAlarm(Wireless not responding)"), link_.New());
        Change("probe wireless up");
        EXPECT_EQ(0, Tick());
        EXPECT_EQ(0, Tick());
        EXPECT_EQ(c.after, NewReports("OnButtonEvent"));
        EXPECT_EQ(KConnectionToProbe::kConnected, connection_->GetState());
    }
}

TEST_F(ProbeDeviceModels, ABeepPatternIsPlayedByTheProbeAndOtherSequencesStepByStep)
{
    KConnectionToProbe& connection = Connected();
    // Five beeps of 100 ms at 1000 Hz: the probe plays them, from a beeper that a new model
    // first makes silent.
    EXPECT_EQ(0, connection.SetBeeper(1000, {{1000, 100}, {0, 100}}));
    EXPECT_EQ(0, TicksFor(2000));
    EXPECT_EQ(Strings({"41", "42 20", "46 21"}), NewBeeperCommands());

    // The same steps within 3200 ms (16 beeps) are played by the ticks, until the total has
    // passed; a frequency the probe has already is not sent again.
    EXPECT_EQ(0, connection.SetBeeper(3200, {{1000, 100}, {0, 100}}));
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(Strings({"40"}), NewBeeperCommands());
    EXPECT_EQ(0, Tick(100));
    EXPECT_EQ(Strings(), NewBeeperCommands());
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(Strings({"41"}), NewBeeperCommands());
    EXPECT_EQ(0, Tick(101));
    EXPECT_EQ(Strings({"40"}), NewBeeperCommands());
    EXPECT_EQ(0, TicksFor(3500));
    EXPECT_EQ("41", NewBeeperCommands().back());
    EXPECT_EQ(0, TicksFor(1000));
    EXPECT_EQ(Strings(), NewBeeperCommands());

    // Without a limit, three steps loop.
    EXPECT_EQ(0, connection.SetBeeper(-1, {{1000, 100}, {2000, 100}, {0, 100}}));
    EXPECT_EQ(0, Tick());
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(0, Tick(101));
    EXPECT_EQ(Strings({"40", "42 9", "41", "42 20", "40", "42 9", "41", "42 20", "40"}), NewBeeperCommands());

    // Off for good, and the volume at once.
    EXPECT_EQ(0, connection.SetBeeper(-1, {{0, 0}}));
    EXPECT_EQ(0, TicksFor(500));
    EXPECT_EQ(Strings({"41"}), NewBeeperCommands());
    EXPECT_EQ(0, connection.SetSettings(2, 1500, 1000, 0, 5));
    EXPECT_EQ(Strings({"45"}), NewBeeperCommands());
}

TEST_F(ProbeDeviceModels, TheThreeColouredLedShowsRequestsForTheirHoldTimes)
{
    KConnectionToProbe& connection = Connected();
    // Before it is activated a request is ignored.
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
    EXPECT_EQ(0, connection.ActivateThreeColouredFeedbackLed(true));
    EXPECT_EQ(0, connection.ActivateThreeColouredFeedbackLed(true));
    EXPECT_EQ(Strings({"53"}), NewLedColours());

    // Red for the hold time, then green.
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
    EXPECT_EQ(0, Tick(1000));
    EXPECT_EQ(Strings({"52"}), NewLedColours());
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(Strings({"53"}), NewLedColours());

    // Orange at 0 and red at 500: once red has passed, orange has too.
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(0));
    EXPECT_EQ(0, Tick(500));
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
    EXPECT_EQ(0, Tick(1001));
    EXPECT_EQ(Strings({"54", "52", "53"}), NewLedColours());

    // Red at 0 and orange at 800: red, then orange until 1800, then green.
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
    EXPECT_EQ(0, Tick(800));
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(0));
    EXPECT_EQ(0, Tick(201));
    EXPECT_EQ(Strings({"52", "54"}), NewLedColours());
    EXPECT_EQ(0, Tick(799));
    EXPECT_EQ(Strings(), NewLedColours());
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(Strings({"53"}), NewLedColours());

    // Other colour values do nothing; switching off while red commands off, and on again green.
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(2));
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(3));
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
    EXPECT_EQ(0, connection.ActivateThreeColouredFeedbackLed(false));
    EXPECT_EQ(0, connection.ActivateThreeColouredFeedbackLed(true));
    EXPECT_EQ(0, TicksFor(2000));
    EXPECT_EQ(Strings({"52", "55", "53"}), NewLedColours());

    // A hold time of 0 shows orange until the next tick.
    EXPECT_EQ(0, connection.SetSettings(0, 1500, 0, 0, 5));
    EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(0));
    EXPECT_EQ(0, Tick());
    EXPECT_EQ(Strings({"54", "53"}), NewLedColours());
}

// The probe process runs for months: the models time a command of the PC the same on day 100 of
// a connection as on day 1. Each row passes so long between the connection (the three-coloured
// LED activated then) and the commands: red for its hold time of 1000 ms, LED 0 lit for a total
// of 1000 ms, the beeper on for a total of 500 ms; one row's hold crosses 2^32 ms of the LED's clock,
// where a clock read in 32 bits would wrap.
TEST_F(ProbeDeviceModels, TheModelsTimeCommandsAsOnTheFirstDayMonthsIntoAConnection)
{
    // What the step sent of them, in any order: the order of the models is not timing.
    const auto sent = [this] {
        Strings commands = NewCommandsAmong({"48", "49", "40", "41", "52", "53", "54", "55"});
        std::sort(commands.begin(), commands.end());
        return commands;
    };
    // The red request's hold crosses 2^32 ms of the three-coloured LED's clock in the last row.
    for (const LongSpan& row : LongSpansAfter({{"at once", 0}, {"a hold across 2^32 ms", (int64_t {1} << 32) - 2000}})) {
        SCOPED_TRACE(row.name);
        KConnectionToProbe& connection = Connected();
        EXPECT_EQ(0, connection.ActivateThreeColouredFeedbackLed(true));
        EXPECT_EQ(0, TicksFor(1500));
        EXPECT_EQ(0, Tick(row.ms));
        NewProbeCommands();

        EXPECT_EQ(0, connection.SetThreeColouredFeedbackLed(1));
        EXPECT_EQ(0, connection.SetFeedbackLed(0, 1000, 400, -1));
        EXPECT_EQ(0, connection.SetBeeper(500, {{1000, 1000}}));
        EXPECT_EQ(Strings({"52"}), sent());
        EXPECT_EQ(0, Tick(51));
        EXPECT_EQ(Strings({"40", "48"}), sent());
        EXPECT_EQ(0, Tick(449));
        EXPECT_EQ(Strings(), sent());
        EXPECT_EQ(0, Tick(1));
        EXPECT_EQ(Strings({"41"}), sent());
        EXPECT_EQ(0, Tick(499));
        EXPECT_EQ(Strings(), sent());
        EXPECT_EQ(0, Tick(1));
        EXPECT_EQ(Strings({"49", "53"}), sent());
    }
}

TEST_F(ProbeDeviceModels, TheSingleColourLedsAreSwitchedOnlyWhenTheyEnterOrLeaveLit)
{
    KConnectionToProbe& connection = Connected();
    EXPECT_EQ(0, TicksFor(1500));
    NewProbeCommands();
    const Strings acquisition = {"48", "49"};

    EXPECT_EQ(0, connection.SetFeedbackLed(0, -1, 400, -1));
    EXPECT_EQ(0, TicksFor(2000));
    EXPECT_EQ(Strings({"48"}), NewCommandsAmong(acquisition));
    EXPECT_EQ(0, connection.SetFeedbackLed(0, 0, 400, 150));
    EXPECT_EQ(0, TicksFor(500));
    EXPECT_EQ(Strings({"49"}), NewCommandsAmong(acquisition));

    // Lit for no time: the LED is active but never switched on.
    EXPECT_EQ(0, connection.SetFeedbackLed(0, -1, 500, 0));
    EXPECT_EQ(0, TicksFor(2000));
    EXPECT_EQ(Strings(), NewCommandsAmong(acquisition));
    ASSERT_NE(nullptr, connection.GetFeedbackLed(0));
    EXPECT_EQ(KProbeFeedbackLed::kActiveOff, connection.GetFeedbackLed(0)->GetState());
}

TEST_F(ProbeDeviceModels, TemperaturesAreReportedOnAChangeBeyondTheThreshold)
{
    Connected();
    // Every sensor's first reading is reported, at the first pass after six seconds.
    EXPECT_EQ(0, Tick(6000));
    EXPECT_EQ(Strings(), link_.New());
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(Strings({"OnTemperatureEvent(25,0)", "OnTemperatureEvent(25,1)", "OnTemperatureEvent(25,2)",
                       "OnTemperatureEvent(25,3)"}),
              link_.New());

    // Exactly the threshold is no change; a little more is.
    Change("probe temperature 1 30.5");
    Change("probe temperature 2 -3.5");
    EXPECT_EQ(0, Tick(6001));
    EXPECT_EQ(Strings({"OnTemperatureEvent(-3,2)"}), link_.New());
    Change("probe temperature 1 30.6");
    EXPECT_EQ(0, Tick(6001));
    EXPECT_EQ(Strings({"OnTemperatureEvent(30,1)"}), link_.New());

    // A sensor without a value ends the pass.
    Change("probe temperature 0 none");
    Change("probe temperature 3 40");
    NewProbeCommands();
    EXPECT_EQ(0, Tick(6001));
    EXPECT_EQ(Strings(), link_.New());
    EXPECT_EQ(Strings({"26"}), NewCommandsAmong({"26", "27", "28", "29"}));

    // On request, one value per sensor.
    Change("probe temperature 0 21.25");
    std::vector<double> temperatures;
    EXPECT_EQ(0, connection_->GetTemperatures(temperatures));
    EXPECT_EQ(std::vector<double>({21.25, 30.6015625, -3.5, 40.0}), temperatures);
}

// The wireless kit's zero bytes for an absent probe are no temperature: the pass ends there,
// and the sensors after it are read on the next pass.
TEST_F(ProbeDeviceModels, TheWirelessKitsAnswerIsNoTemperatureAndEndsThePass)
{
    struct Case {
        const char* name;
        Strings lines;        // before the second pass
        Strings second;       // what reaches the PC on the second pass
        Strings read;         // the sensors' commands of the second pass
        Strings third;        // what reaches the PC on the third pass
    };
    const std::string kit = "OnProbeAlarm(Wireless not responding)";
    const std::vector<Case> cases = {
        {"sensor 0", {"probe wireless down 1 26"}, {kit}, {"26"}, {}},
        {"sensor 1, and sensor 3 changed", {"probe temperature 3 40", "probe wireless down 1 27"}, {kit},
         {"26", "27"}, {"OnTemperatureEvent(40,3)"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Connected();
        EXPECT_EQ(0, Tick(6001));
        EXPECT_EQ(Strings({"OnTemperatureEvent(25,0)", "OnTemperatureEvent(25,1)", "OnTemperatureEvent(25,2)",
                           "OnTemperatureEvent(25,3)"}),
                  link_.New());
        for (const std::string& line : c.lines)
            Change(line);
        NewProbeCommands();
        EXPECT_EQ(0, Tick(6001));
        EXPECT_EQ(c.second, link_.New());
        EXPECT_EQ(c.read, NewCommandsAmong({"26", "27", "28", "29"}));
        EXPECT_EQ(0, Tick(6001));
        EXPECT_EQ(c.third, link_.New());
    }
}

TEST_F(ProbeDeviceModels, ANewTipIsReportedOnlyWhenASecondReadingConfirmsIt)
{
    Connected();
    // Read once a second; a different tip is confirmed by a reading more than two seconds later.
    Change("probe tip 5");
    EXPECT_EQ(0, Tick(1000));
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(0, Tick(2000));
    EXPECT_EQ(Strings(), NewReports("OnNewTipNumber"));
    EXPECT_EQ(0, Tick(1));
    EXPECT_EQ(Strings({"OnNewTipNumber(5)"}), NewReports("OnNewTipNumber"));

    // A tip that changes back within the confirmation is never reported.
    Change("probe tip 6");
    EXPECT_EQ(0, Tick(1001));
    Change("probe tip 5");
    EXPECT_EQ(0, Tick(2001));
    EXPECT_EQ(0, TicksFor(6000));
    EXPECT_EQ(Strings(), NewReports("OnNewTipNumber"));
}

}
