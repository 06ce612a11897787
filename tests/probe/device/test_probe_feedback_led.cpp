// A single-colour feedback LED's blink on a clock the test moves: the state it shows at each
// moment for the total duration, on time and off time the PC gives.

#include "manual_clock.h"
#include "probe/device/KProbeFeedbackLed.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The states of the LED ticked every 10 ms for the milliseconds, one character per tick:
// '-' not active, '.' dark, '#' lit.
std::string Blink(int duration, int offTime, int onTime, int milliseconds)
{
    ManualClock clock;
    KProbeFeedbackLed led(clock);
    led.SetLed(duration, offTime, onTime);
    std::string shown;
    for (int t = 0; t < milliseconds; t += 10) {
        clock.Advance(10);
        shown += "-.#"[led.Go()];
    }
    return shown;
}

TEST(ProbeFeedbackLed, BlinksAsItsTimesSay)
{
    struct Case {
        int duration, offTime, onTime;
        std::string shown;
    };
    const Case cases[] = {
        {0, 400, 150, "----------"},
        {-1, 400, -1, "##########"},
        // Lit for no time: dark on the next tick, for good.
        {-1, 500, 0, "..........................................................."},
        // Lit 100 ms, dark until 300 ms after it was lit (the tick that passes a time shows
        // the next state), until 1000 ms have passed.
        {1000, 300, 100,
         "##########" + std::string(20, '.') + std::string(11, '#') + std::string(20, '.') + std::string(11, '#')
             + std::string(20, '.') + std::string(8, '#') + std::string(20, '-')},
        // An off time below the on time: dark for one tick.
        {2000, 100, 300, std::string(30, '#') + "." + std::string(31, '#') + "." + std::string(5, '#')},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.duration) + " " + std::to_string(c.offTime) + " " + std::to_string(c.onTime));
        EXPECT_EQ(c.shown, Blink(c.duration, c.offTime, c.onTime, static_cast<int>(c.shown.size()) * 10));
    }
}

TEST(ProbeFeedbackLed, ASecondBlinkStartsAnewAndOffForgetsTheTimes)
{
    ManualClock clock;
    KProbeFeedbackLed led(clock);
    led.SetLed(1000, 300, 100);
    clock.Advance(150);
    EXPECT_EQ(KProbeFeedbackLed::kActiveOff, led.Go());
    led.SetLed(1000, 300, 100);
    EXPECT_EQ(KProbeFeedbackLed::kActiveOn, led.GetState());
    clock.Advance(90);
    EXPECT_EQ(KProbeFeedbackLed::kActiveOn, led.Go());
    clock.Advance(920);
    EXPECT_EQ(KProbeFeedbackLed::kNotActive, led.Go());
    EXPECT_EQ(0, led.GetDuration());
    EXPECT_EQ(0, led.GetOnTime());
    EXPECT_EQ(0, led.GetOffTime());
}

}
