// Each clause of the one bound over all the probe's items holds for every item, through Sondrix's
// main loop over the real probe side and link on the clock of the fake daemon, the PC driving the
// items (driven_sondrix.h):
//   - a tone the probe sounds is carried out, and heard of as such, however the beeper is paced
//     and whatever silence it left untaken before;
//   - a lone hiccup now and then (every 30 s, every minute) costs the PC nothing for an hour (and,
//     for developers, what hiccups cost by how far apart they come);
//   - the tip's failed readings, its confirmations too, are paced from their last try as the
//     others' sends are, and the temperatures beside them are read;
//   - a short spell of the wireless kit's answers is ridden out beside items never taken;
//   - a tip change beside four items never taken reaches the PC within a minute;
//   - a new tip's confirmation keeps the window's last place only until its turn;
//   - the bound holds across a probe identified anew;
//   - two colours never taken, asked in turns, make their item wait as three failures in a row.
// Each prints its figures.

#include "driven_sondrix.h"
#include "probe/device/KConnectionToProbeStateConnected.h"
#include "probe/device/KProbeItemFailures.h"
#include "probe/device/KProbeKitSpell.h"
#include "probe/device/KProbeLoopBound.h"
#include "sanitizer_build.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <map>
#include <string>
#include <vector>

namespace {

using State = KConnectionToProbeStateConnected;

const int64_t kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;

std::string Seconds(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ms) / 1000.0);
    return text;
}

class RuleClauses : public DrivenSondrix {
protected:
    // The exterior-button LED lit, then a tone from 30 s on and 7 s later silence, in turns, until
    // 20 s before the end.
    static Timed TonesAndSilences(int64_t runMs)
    {
        Timed commands = {{0, "setFeedbackLed 1 -1 400 -1"}};
        for (int64_t at = 30000; at + 14000 <= runMs - 20000; at += 14000) {
            commands.push_back({at, "setBeeper -1 1000 1000"});
            commands.push_back({at + 7000, "setBeeper -1 0 1000"});
        }
        return commands;
    }

    // The untaken sends of every item within the bound's window that ends at the moment.
    int HeldBefore(int64_t at) const
    {
        const std::vector<Send> untaken = Untakens();
        return static_cast<int>(std::count_if(untaken.begin(), untaken.end(), [&](const Send& send) {
            return send.at < at && send.at > at - KProbeLoopBound::kWindowMs;
        }));
    }
};

// A tone the probe sounds is carried out. The exterior-button LED's lighting and the first
// temperature sensor are never taken, so that the window holds exchanges of two items and the
// beeper, which works, is paced; the PC asks for a tone, then 7 s later for silence, in turns: a
// tone asked while the probe still sounds the one before (its silence paced) is shown at once and
// hears nothing, and the PC hears no more notices than commands the probe did not show.
TEST_F(RuleClauses, AToneTheProbeSoundsIsCarriedOutHoweverTheBeeperIsPaced)
{
    const int64_t runMs = 240000;
    const Timed commands = TonesAndSilences(runMs);
    ASSERT_NO_FATAL_FAILURE(Run({}, {{0, "probe mute 50"}, {0, "probe mute 26"}}, runMs, commands));
    const int unshown = Unshown({{"setBeeper -1 1000 ", "beeper=on"}, {"setBeeper -1 0 ", "beeper=off"}});
    // Each notice is for the command asked last before it, which its step found waiting; none is
    // for a tone asked while the probe sounded one.
    const std::vector<int64_t> notices = Notices(State::kErrorBeeperWaits);
    int sounding = 0;
    for (const Asked& asked : asked_) {
        if (asked.command.compare(0, 18, "setBeeper -1 1000 ") != 0 || daemon_->ShowsAt(asked.at).find("beeper=on") == std::string::npos)
            continue;
        ++sounding;
        const auto next = std::find_if(asked_.begin(), asked_.end(), [&](const Asked& a) { return a.at > asked.at; });
        const int64_t until = next == asked_.end() ? end_ : next->at;
        EXPECT_EQ(0, std::count_if(notices.begin(), notices.end(), [&](int64_t at) { return at >= asked.at && at < until; }))
            << "the tone asked at " << asked.at - start_ << " ms while the probe sounded one";
    }
    EXPECT_GT(sounding, 0) << "the beeper was never paced past a tone";
    EXPECT_LE(notices.size(), AskedAt("setBeeper ").size());
    std::printf("%zu tones and silences, %d tones asked while the probe sounded one, %d commands not shown before the next, "
                "%zu notices\n",
                AskedAt("setBeeper ").size(), sounding, unshown, notices.size());
}

// A tone the probe sounds all along hears nothing after a silence it left untaken. As above, but
// the probe never takes the silence: from the first tone on it sounds all along, and each tone
// the PC asks after a silence is for what the probe is last known to show (a send of it only makes
// sure, and may not go while the beeper is paced or waits after its failures). The PC hears of no
// tone the probe sounds: no more notices than commands the probe did not show.
TEST_F(RuleClauses, AToneTheProbeSoundsAfterAnUntakenSilenceHearsNothing)
{
    const int64_t runMs = 240000;
    const Timed commands = TonesAndSilences(runMs);
    ASSERT_NO_FATAL_FAILURE(Run({}, {{0, "probe mute 50"}, {0, "probe mute 26"}, {0, "probe mute 41"}}, runMs, commands));
    const int64_t firstTone = AskedAt("setBeeper -1 1000 ").front();
    const int64_t sounding = daemon_->ShownFrom(firstTone, "beeper=on");
    ASSERT_GE(sounding, 0) << "the first tone never sounded";
    EXPECT_TRUE(daemon_->ShownAllAlong(sounding, end_, "beeper=on"));
    const int unshown = Unshown({{"setBeeper -1 1000 ", "beeper=on"}, {"setBeeper -1 0 ", "beeper=off"}});
    const std::size_t notices = Notices(State::kErrorBeeperWaits).size();
    EXPECT_LE(notices, static_cast<std::size_t>(unshown));
    std::printf("%zu tones and silences, the probe sounding from %s s on: %d commands not shown before the next, %zu notices\n",
                AskedAt("setBeeper ").size(), Seconds(sounding - start_).c_str(), unshown, notices);
}

// A lone hiccup costs the PC nothing. The PC switches the acquisition LED every 3 s for an hour;
// the probe leaves one of its sends untaken every 30 s, or every minute, and takes the next: every
// command but the one whose send was left untaken is shown before the next comes (that one is
// replaced while its exchange holds the loop), and the PC hears of none. Two sends left untaken in
// a row once (5 s apart): the PC hears of no more commands than the probe did not show. The hours
// are cases of their own, so that the program's shards run them side by side; the sanitizer build
// drives a quarter of each.
class LoneHiccups : public RuleClauses {
protected:
    void Check(const char* name, int64_t everyMs, int64_t runMs, const char* drop)
    {
        Timed lines;
        for (int64_t at = 15000; at < runMs - 30000 && (everyMs > 0 || lines.empty()); at += everyMs)
            lines.push_back({at, drop});
        ASSERT_NO_FATAL_FAILURE(Run({AcquisitionLed()}, lines, runMs));
        const std::vector<Send> untaken = Untakens();
        const int hiccups = static_cast<int>(std::count_if(untaken.begin(), untaken.end(), [](const Send& send) {
            return send.item == kAcquisitionLedItem;
        }));
        const int unshown = Unshown(ShowsAsked(kAcquisitionLedItem));
        const std::size_t notices = Notices(NoticeCode(kAcquisitionLedItem)).size();
        EXPECT_LE(notices, static_cast<std::size_t>(unshown));
        if (everyMs > 0) {
            EXPECT_EQ(static_cast<int>(lines.size()), hiccups);
            EXPECT_LE(unshown, hiccups);
            EXPECT_EQ(0u, notices);
        }
        std::printf("%s, %lld minutes: %d hiccups, %zu commands, %d not shown before the next, %zu notices\n", name,
                    static_cast<long long>(runMs / 60000), hiccups, AskedAt("setFeedbackLed 0 ").size(), unshown, notices);
    }
};

// An hour; a quarter of one in the sanitizer build.
const int64_t kLoneHiccupsMs = kSanitizerBuild ? 900000 : 3600000;

TEST_F(LoneHiccups, OneEveryHalfMinuteForAnHourCostsThePcNothing)
{
    Check("a hiccup every 30 s", 30000, kLoneHiccupsMs, "probe drop 1 48 49");
}

TEST_F(LoneHiccups, OneEveryMinuteForAnHourCostsThePcNothing)
{
    Check("a hiccup every minute", 60000, kLoneHiccupsMs, "probe drop 1 48 49");
}

TEST_F(LoneHiccups, TwoInARowOnceAreToldOnlyForWhatTheProbeDidNotShow)
{
    Check("two hiccups in a row once", 0, 120000, "probe drop 2 48 49");
}

// What hiccups cost by how far apart they come, for developers (CI skips it): with
// K_LONE_HICCUPS_APART=MS[,MS...], for each spacing, K_LONE_HICCUPS_MINUTES (15) of the acquisition
// LED switched every K_LONE_HICCUPS_SWITCH_MS (1000), one of its sends left untaken every so often
// and the next taken; then the same beside the exterior-button LED, switched alike, its hiccups
// half a spacing after the acquisition LED's. It prints, for each LED, its hiccups, the PC's
// commands, those not shown before the next and the notices; and the most exchanges held in any
// minute.
TEST_F(LoneHiccups, Measurement)
{
    const char* apart = std::getenv("K_LONE_HICCUPS_APART");
    if (!apart)
        GTEST_SKIP() << "K_LONE_HICCUPS_APART=MS[,MS...] runs it";
    const auto setting = [](const char* name, int64_t otherwise) {
        const char* text = std::getenv(name);
        return text ? std::atoll(text) : otherwise;
    };
    const int64_t runMs = 60000 * setting("K_LONE_HICCUPS_MINUTES", 15);
    const int64_t switchMs = setting("K_LONE_HICCUPS_SWITCH_MS", 1000);
    const struct {
        int item;
        const char* prefix;
        const char* drop;
    } leds[] = {{kAcquisitionLedItem, "setFeedbackLed 0 ", "probe drop 1 48 49"}, {kExteriorLedItem, "setFeedbackLed 1 ", "probe drop 1 50 51"}};
    for (const char* next = apart; *next != '\0';) {
        char* end = nullptr;
        const int64_t everyMs = std::strtoll(next, &end, 10);
        ASSERT_GT(everyMs, 0) << apart;
        next = *end == ',' ? end + 1 : end;
        for (std::size_t count = 1; count <= 2; ++count) {
            Timed lines;
            std::vector<Driven> driven;
            for (std::size_t k = 0; k < count; ++k) {
                driven.push_back({switchMs, k == 0 ? AcquisitionLed().commands : ExteriorLed().commands});
                for (int64_t at = 15000 + static_cast<int64_t>(k) * everyMs / 2; at < runMs - 30000; at += everyMs)
                    lines.push_back({at, leds[k].drop});
            }
            ASSERT_NO_FATAL_FAILURE(Run(driven, lines, runMs));
            std::printf("hiccups %s s apart, %zu LED(s) switched every %s s, %lld minutes: at most %d held in a minute\n",
                        Seconds(everyMs).c_str(), count, Seconds(switchMs).c_str(), static_cast<long long>(runMs / 60000),
                        MostHeld(60000).held);
            const std::vector<Send> untaken = Untakens();
            for (std::size_t k = 0; k < count; ++k) {
                const int hiccups = static_cast<int>(std::count_if(untaken.begin(), untaken.end(), [&](const Send& send) {
                    return send.item == leds[k].item;
                }));
                const std::size_t commands = AskedAt(leds[k].prefix).size();
                const std::size_t notices = Notices(NoticeCode(leds[k].item)).size();
                std::printf("  %s: %d hiccups, %zu commands, %d not shown before the next, %zu notices (%.2f a command)\n",
                            ItemName(leds[k].item), hiccups, commands, Unshown(ShowsAsked(leds[k].item)), notices,
                            commands > 0 ? static_cast<double>(notices) / static_cast<double>(commands) : 0.0);
            }
        }
    }
}

// The tip's failed readings are paced as the others' sends are. The two single-colour LEDs' lighting
// is never taken and one tip reading in three is left untaken, the tip changed every 45 s, for
// five minutes: every reading after an untaken one, a confirmation's too, comes at the earliest
// 4 s for each exchange the window holds after it (the recovery's look a step after it left
// aside), and the temperatures, which work, are read at least every 70 s.
TEST_F(RuleClauses, TheTipsFailedReadingsArePaced)
{
    const int64_t runMs = 300000;
    ASSERT_NO_FATAL_FAILURE(Run({}, {{0, "probe mute 48"}, {0, "probe mute 50"}, {0, "probe hiccups 3 7 34"}}, runMs,
                                {{0, "setFeedbackLed 0 -1 400 -1"}, {0, "setFeedbackLed 1 -1 400 -1"}}));
    std::vector<Send> tip;
    std::vector<int64_t> temperatures;
    for (const Send& send : Sends()) {
        if (send.item == kTipItem)
            tip.push_back(send);
        if (send.item == kTemperaturesItem && send.command == 26)
            temperatures.push_back(send.at);
    }
    int paced = 0;
    int64_t shortest = -1;
    for (std::size_t k = 0; k + 1 < tip.size(); ++k) {
        if (!tip[k].silent)
            continue;
        const int64_t again = tip[k + 1].at;
        const int held = HeldBefore(again);
        if (held < 2)
            continue;
        ++paced;
        EXPECT_GE(again - tip[k].at, held * KProbeLoopBound::kTipPaceMs - kStep)
            << "the tip read again " << again - tip[k].at << " ms after an untaken reading at " << tip[k].at - start_
            << " ms, " << held << " held";
        shortest = shortest < 0 ? again - tip[k].at : std::min(shortest, again - tip[k].at);
    }
    EXPECT_GT(paced, 0);
    int64_t unread = 0;
    temperatures.push_back(end_);
    for (std::size_t k = 1; k < temperatures.size(); ++k)
        unread = std::max(unread, temperatures[k] - temperatures[k - 1]);
    EXPECT_LE(unread, 70000);
    std::printf("%d readings after an untaken one while two or more were held, the soonest %s s after it; the temperatures "
                "read at least every %s s\n",
                paced, Seconds(shortest).c_str(), Seconds(unread).c_str());
}

// A short spell of the wireless kit's answers is ridden out beside items never taken. The
// exterior-button LED's lighting and the first temperature sensor are never taken; the acquisition
// LED is lit, and at moments spread over the window the kit answers its next three sends of the
// dark for the probe, the PC asking for the dark: once the dark goes (the LED paced beside the
// items never taken, maybe), the probe shows it within the second the spell is ridden out for,
// and the PC hears nothing of it meanwhile.
TEST_F(RuleClauses, AShortKitSpellIsRiddenOutBesideItemsNeverTaken)
{
    const int64_t moments[] = {40000, 100000, 160000, 220000};
    Timed lines = {{0, "probe mute 50"}, {0, "probe mute 26"}};
    Timed commands = {{0, "setFeedbackLed 1 -1 400 -1"}, {0, "setFeedbackLed 0 -1 400 -1"}};
    for (const int64_t at : moments) {
        lines.push_back({at - 100, "probe wireless down 3 49"});
        commands.push_back({at, "setFeedbackLed 0 0 400 150"});
        commands.push_back({at + 30000, "setFeedbackLed 0 -1 400 -1"});
    }
    ASSERT_NO_FATAL_FAILURE(Run({}, lines, 280000, commands));
    const std::vector<ClockedDaemon::Line> kit = daemon_->LinesStartingWith("probe command=49 port=1 answer= status=224");
    const std::vector<int64_t> notices = Notices(State::kErrorAcquisitionLedWaits);
    int64_t longest = 0;
    for (const int64_t at : AskedAt("setFeedbackLed 0 0 ")) {
        const auto spell = std::find_if(kit.begin(), kit.end(), [&](const ClockedDaemon::Line& line) { return line.at >= at; });
        ASSERT_TRUE(spell != kit.end() && spell->at < at + 30000) << "no spell for the dark asked at " << at - start_ << " ms";
        const int64_t shown = daemon_->ShownFrom(spell->at, "acquisition=off", at + 30000);
        ASSERT_GE(shown, 0) << "the dark asked at " << at - start_ << " ms";
        EXPECT_LE(shown - spell->at, KProbeKitSpell::kRiddenOutMs + 4 * kStep) << "the dark asked at " << at - start_ << " ms";
        EXPECT_EQ(0, std::count_if(notices.begin(), notices.end(), [&](int64_t n) { return n >= spell->at && n <= shown + kStep; }))
            << "the dark asked at " << at - start_ << " ms";
        longest = std::max(longest, shown - spell->at);
    }
    std::printf("the dark shown within %s s of the spell's first answer\n", Seconds(longest).c_str());
}

// A tip change beside four items never taken reaches the PC within a minute. The two single-colour
// LEDs' lighting, the beeper's tone and the first temperature sensor are never taken, the PC asking
// for a short tone every 6 s; the tip changes every 90 s for twenty minutes: each change reaches
// the PC within 60 s.
TEST_F(RuleClauses, ATipChangeBesideFourItemsNeverTakenReachesThePcWithinAMinute)
{
    tipEveryMs_ = 90000;
    ASSERT_NO_FATAL_FAILURE(Run({{6000, {"setBeeper 400 1000 200"}}},
                                {{0, "probe mute 48"}, {0, "probe mute 50"}, {0, "probe mute 40"}, {0, "probe mute 26"}}, 1200000,
                                {{0, "setFeedbackLed 0 -1 400 -1"}, {0, "setFeedbackLed 1 -1 400 -1"}}));
    const std::vector<int64_t> took = TipTook();
    int64_t latest = 0;
    int within30 = 0;
    for (std::size_t k = 0; k < took.size(); ++k) {
        EXPECT_GE(took[k], 0) << "the change at " << tipChanges_[k].first - start_ << " ms never reached the PC";
        EXPECT_LE(took[k], 60000) << "the change at " << tipChanges_[k].first - start_ << " ms";
        latest = std::max(latest, took[k]);
        within30 += took[k] >= 0 && took[k] <= 30000;
    }
    std::printf("%d of %zu tip changes within 30 s, the latest after %s s\n", within30, took.size(), Seconds(latest).c_str());
}

// The window's last place is kept for a new tip's confirmation only while the confirmation is due.
// The acquisition LED's lighting and the first temperature sensor are never taken, so that the
// window holds four exchanges again and again; the tip changes 20 s in, and the wireless kit answers
// every reading of the tip after the one that found the new tip, its confirmation's first: the
// confirmation keeps no place once its turn came. The PC switches the exterior-button LED every
// 20 s: each of its commands is shown, or the PC hears that it is not, before the next comes.
TEST_F(RuleClauses, AConfirmationTheKitAnswersKeepsNoPlace)
{
    tipEveryMs_ = 600000;
    const int64_t runMs = 300000;
    ASSERT_NO_FATAL_FAILURE(Run({{20000, ExteriorLed().commands}},
                                {{0, "probe mute 48"}, {0, "probe mute 26"}, {20000, "probe on 34 on 34 wireless down 1000000 34"}},
                                runMs, {{0, "setFeedbackLed 0 -1 400 -1"}}));
    ASSERT_FALSE(daemon_->LinesStartingWith("probe command=34 port=1 answer=00 status=224").empty()) << "the kit answered no reading";
    std::vector<Asked> asked;
    for (const Asked& a : asked_)
        if (a.command.rfind("setFeedbackLed 1 ", 0) == 0)
            asked.push_back(a);
    ASSERT_GE(asked.size(), 2u);
    const std::vector<int64_t> notices = Notices(State::kErrorExteriorButtonLedWaits);
    int untold = 0;
    int told = 0;
    for (std::size_t k = 0; k + 1 < asked.size(); ++k) {
        const int64_t from = asked[k].at;
        const int64_t until = asked[k + 1].at;
        const bool lit = asked[k].command.rfind("setFeedbackLed 1 0 ", 0) != 0;
        const bool shown = daemon_->ShownFrom(from, lit ? "exterior=on" : "exterior=off", until) >= 0;
        const bool heard = std::any_of(notices.begin(), notices.end(), [&](int64_t at) { return at >= from && at < until; });
        told += heard;
        untold += !shown && !heard;
        EXPECT_TRUE(shown || heard) << "the command asked at " << from - start_ << " ms was neither shown nor told before the next";
    }
    std::printf("%zu exterior-button LED commands beside a confirmation the kit answers: %d told, %d neither shown nor told "
                "before the next\n",
                asked.size() - 1, told, untold);
}

// The bound is the loop's: it holds across a probe identified anew. The two single-colour LEDs'
// lighting and the three-coloured LED's red are never taken, the PC asking for them every few
// seconds, so that the window is full; a minute in, another probe answers the recovery's beep
// and is identified anew: in no 90 s do more than five exchanges hold the loop, and at least 8 of
// any 13 clicks reach the PC.
TEST_F(RuleClauses, TheBoundHoldsAcrossAProbeIdentifiedAnew)
{
    const std::vector<Driven> driven = {{3000, {"setFeedbackLed 0 -1 400 -1", "setFeedbackLed 0 0 400 150"}},
                                        {4000, {"setFeedbackLed 1 -1 400 -1", "setFeedbackLed 1 0 400 150"}},
                                        {5000, {"setThreeColouredFeedbackLed 1", "setThreeColouredFeedbackLed 0"}}};
    ASSERT_NO_FATAL_FAILURE(Run(driven, {{0, "probe mute 48"}, {0, "probe mute 50"}, {0, "probe mute 52"},
                                         {60000, "probe on 46 serial 2346"}},
                                300000));
    ASSERT_EQ(2u, PcLines("probeConnected").size()) << "the probe was not identified anew";
    const Window most = MostHeld();
    const std::pair<int64_t, int> clicks = FewestClicks();
    EXPECT_LE(most.held, KProbeLoopBound::kMostHeld) << "in the 90 s from " << most.begin - start_ << " ms";
    EXPECT_GE(clicks.second, 8) << "of the 13 clicks from " << clicks.first - start_ << " ms";
    std::printf("the probe identified anew at %s s; at most %d held in a 90 s, at least %d of %d clicks\n",
                Seconds(PcLines("probeConnected").back().at - start_).c_str(), most.held, clicks.second, kClicksInAWindow);
}

// Two colours never taken, asked in turns, make their item wait as three failures in a row of one
// command do, although the LED's green is taken between: once either has failed three times the
// LED's next try comes at the earliest 30 s after that failure, and 55 s after each later one
// (an answer time after each).
TEST_F(RuleClauses, TwoColoursNeverTakenInTurnsMakeTheirItemWait)
{
    ASSERT_NO_FATAL_FAILURE(Run({{2000, {"setThreeColouredFeedbackLed 1", "setThreeColouredFeedbackLed 0"}}},
                                {{0, "probe mute 52"}, {0, "probe mute 54"}}, 400000));
    std::map<int, int> failures;
    int inARow = 0;
    int waits = 0;
    int64_t shortest = -1;
    std::vector<Send> colours;
    for (const Send& send : Sends())
        if (send.item == kThreeColouredLedItem && (send.command == 52 || send.command == 54))
            colours.push_back(send);
    for (std::size_t k = 0; k + 1 < colours.size(); ++k) {
        ASSERT_TRUE(colours[k].silent) << "a colour taken at " << colours[k].at - start_;
        const int before = inARow;
        inARow = std::max(inARow, ++failures[colours[k].command]);
        if (inARow < KProbeItemFailures::kFailuresBeforeWait)
            continue;
        const int64_t wait = before < KProbeItemFailures::kFailuresBeforeWait ? KProbeItemFailures::kFirstWaitMs : KProbeItemFailures::kWaitMs;
        const int64_t apart = colours[k + 1].at - colours[k].at;
        EXPECT_GE(apart, wait + kAnswerMs) << "the try after the failure at " << colours[k].at - start_ << " ms";
        ++waits;
        shortest = shortest < 0 ? apart - wait : std::min(shortest, apart - wait);
    }
    EXPECT_GE(waits, 3);
    std::printf("%zu colours untaken; %d waits, each at least %s s past its due\n", colours.size(), waits, Seconds(shortest).c_str());
}

}
