// Who spends the one bound over all the probe's items: every item with something to send stands
// in one fair line, so that none is shut out while others fail, and what the PC hears of its
// commands is what the probe showed. Through Sondrix's main loop over the real probe side and link
// on the clock of the fake daemon, the PC driving the items (driven_sondrix.h):
//   - the tip's own failed reads beside the other items, working or dropping too: every item the
//     PC drives and the temperatures have a taken exchange at least every 120 s at one drop in
//     ten, 240 s at one in five;
//   - short faults in turns, a hiccup first: every failing item is tried again within 70 s once
//     its own wait is over; random drops: each LED and the temperatures tried at least every
//     100 s while they have something to send;
//   - a LED dropping one send in ten beside an item never taken: its taken sends at most 75 s
//     apart, and each command the probe does not show as it is asked shown within 75 s;
//   - a silence the probe keeps while the beeper waits, and tone/silence pairs faster than the
//     step: no notice for what the probe shows;
//   - a LED level superseded while a held exchange holds the loop is not sent after the PC asked
//     the next.
// Each prints its figures. A measurement mode runs the random drops of test_pc_link_bound.cpp
// for ten minutes per seed and prints each item's longest waits, the tip's changes, the bound, the
// clicks, and what the PC heard of its commands: K_FAIR_LINE_SEEDS=FIRST-LAST K_FAIR_LINE_ONE_IN=N.

#include "driven_sondrix.h"
#include "error_tree_text.h"
#include "probe/device/KConnectionToProbeStateConnected.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

namespace {

// An item's own wait: after kFailuresBeforeWait failures in a row (untaken sends of the item with
// none taken between) it is not tried for so long from the end of the last of them (its answer's
// wait). Its own wait is over that long after each failure that is the third in a row or later,
// and at the end of any other failure.
const int64_t kOwnWaitMs = 30000;
const int kFailuresBeforeWait = 3;
// After short faults, once its own wait is over, a failing item is tried again within so long;
// while every exchange drops at random, each LED and the temperatures are tried at least so often.
const int64_t kTriedAgainMs = 70000;
const int64_t kTriedAtRandomMs = 100000;
// The longest an item the PC drives, or the temperatures, goes without a taken exchange while every
// exchange drops one in ten, and one in five: about the worst of seeds 1001 to 1040 (at one in
// five an item's paced tries that fail three or four times in a row, the window full between
// them, span more than three minutes: 229.6 s at the worst).
const int64_t kTakenOneInTenMs = 120000;
const int64_t kTakenOneInFiveMs = 240000;
// A LED dropping one send in ten beside an item never taken: its taken sends at most so far apart,
// and the PC's latest command shown within so long of any command.
const int64_t kLedBesideNeverTakenMs = 75000;

const int64_t kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
const int64_t kTenMinutesMs = 600000;

std::string Seconds(int64_t ms)
{
    char text[32];
    std::snprintf(text, sizeof text, "%.1f", static_cast<double>(ms) / 1000.0);
    return text;
}

std::string Hiccups(int oneIn, unsigned seed, const std::string& bytes)
{
    return "probe hiccups " + std::to_string(oneIn) + " " + std::to_string(seed) + " " + bytes;
}

class FairLine : public DrivenSondrix {
protected:
    // A command the PC asks once the daemon wrote so many lines that begin so, so long after the
    // last of them (none while the command is empty).
    struct AskAfter {
        std::string prefix;
        std::size_t count = 0;
        int64_t afterMs = 0;
        std::string command;
    };
    AskAfter askAfter_;

    void AfterProbeSide(int64_t begun) override
    {
        DrivenSondrix::AfterProbeSide(begun);
        AskWhenDue();
    }
    void AfterLink() override
    {
        DrivenSondrix::AfterLink();
        AskWhenDue();
    }
    void WhileLinkSteps() override
    {
        DrivenSondrix::WhileLinkSteps();
        AskWhenDue();
    }
    void AskWhenDue()
    {
        if (start_ < 0 || askAfter_.command.empty())
            return;
        const std::vector<ClockedDaemon::Line> lines = daemon_->LinesStartingWith(askAfter_.prefix);
        const int64_t due = lines.size() >= askAfter_.count ? lines[askAfter_.count - 1].at + askAfter_.afterMs : -1;
        if (due >= start_ && daemon_->Milliseconds() >= due) {
            Ask(due, askAfter_.command);
            askAfter_.command.clear();
        }
    }

    // The longest an item went without a try (a send that went out), and without a taken send,
    // from the start to the end: the longest gap, and when it began.
    struct Gaps {
        int64_t tries = 0;
        int64_t triesFrom = 0;
        int64_t taken = 0;
        int64_t takenFrom = 0;
    };
    std::vector<Gaps> ItemGaps() const
    {
        std::vector<Gaps> gaps(kItems);
        std::vector<int64_t> lastTry(kItems, start_);
        std::vector<int64_t> lastTaken(kItems, start_);
        const auto longer = [](int64_t at, int64_t& last, int64_t& longest, int64_t& from) {
            if (at - last > longest) {
                longest = at - last;
                from = last;
            }
            last = at;
        };
        for (const Send& send : Sends()) {
            Gaps& item = gaps[send.item];
            longer(send.at, lastTry[send.item], item.tries, item.triesFrom);
            if (send.taken)
                longer(send.at, lastTaken[send.item], item.taken, item.takenFrom);
        }
        for (int item = 0; item < kItems; ++item) {
            longer(end_, lastTry[item], gaps[item].tries, gaps[item].triesFrom);
            longer(end_, lastTaken[item], gaps[item].taken, gaps[item].takenFrom);
        }
        return gaps;
    }

    // What the probe shows of the LED when it shows what the PC last asked of it by the moment
    // ("exterior=on"): a LED lit or dark; the three-coloured LED green, or for a colour request's
    // hold the colour asked. The temperatures, read all along, always have something to send: "".
    std::string Wanted(int item, int64_t at) const
    {
        static const char* const prefixes[] = {"setFeedbackLed 0 ", "setFeedbackLed 1 ", "setThreeColouredFeedbackLed "};
        if (item > kThreeColouredLedItem)
            return "";
        const std::string prefix = prefixes[item];
        const Asked* latest = nullptr;
        for (const Asked& asked : asked_)
            if (asked.at <= at && asked.command.compare(0, prefix.size(), prefix) == 0)
                latest = &asked;
        if (item == kThreeColouredLedItem) {
            const int64_t holdMs = 1000;
            if (latest == nullptr || at >= latest->at + holdMs)
                return "colour=green";
            return latest->command.substr(prefix.size()) == "1" ? "colour=red" : "colour=orange";
        }
        const std::string led = item == kAcquisitionLedItem ? "acquisition=" : "exterior=";
        if (latest == nullptr)
            return led + "off";
        return led + (latest->command.compare(prefix.size(), 2, "0 ") == 0 ? "off" : "on");
    }

    // The longest the item went without a try (a send that went out) while it had something to
    // send: the probe did not show what the PC last asked of it (Wanted), and when that began.
    // With bridgeMs, moments with nothing to send shorter than that do not end the span (a colour
    // request whose hold the probe happens to show while the LED's fall-back waits).
    struct Untried {
        int64_t longest = 0;
        int64_t from = 0;
    };
    Untried UntriedWhileWanting(int item, int64_t bridgeMs = 0) const
    {
        std::vector<std::pair<int64_t, std::string>> shows = {{start_, daemon_->ShowsAt(start_)}};
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe shows "))
            if (line.at > start_ && line.at <= end_)
                shows.push_back({line.at, line.text.substr(12)});
        std::vector<int64_t> tries;
        for (const Send& send : Sends())
            if (send.item == item)
                tries.push_back(send.at);
        Untried untried;
        // Where the span began, or its last try; since when it has had nothing to send.
        int64_t from = -1;
        int64_t restFrom = -1;
        const auto ends = [&](int64_t at) {
            if (from >= 0 && at - from > untried.longest)
                untried = {at - from, from};
        };
        const int64_t stepMs = 10;
        std::size_t shown = 0;
        std::size_t tried = 0;
        for (int64_t at = start_; at <= end_; at += stepMs) {
            for (; tried < tries.size() && tries[tried] <= at; ++tried)
                if (from >= 0) {
                    ends(tries[tried]);
                    from = tries[tried];
                }
            for (; shown + 1 < shows.size() && shows[shown + 1].first <= at; ++shown) {
            }
            const std::string wanted = Wanted(item, at);
            if (wanted.empty() || shows[shown].second.find(wanted) == std::string::npos) {
                from = from < 0 ? at : from;
                restFrom = -1;
            } else if (from >= 0) {
                restFrom = restFrom < 0 ? at : restFrom;
                if (at - restFrom >= bridgeMs) {
                    ends(restFrom);
                    from = -1;
                    restFrom = -1;
                }
            }
        }
        ends(restFrom >= 0 ? restFrom : end_);
        return untried;
    }

    // How long after its own wait was over each item was tried again at the latest: the longest,
    // the failure it followed (-1: the item never failed) and the failures in a row with it.
    // Failures whose wait ends later than kTriedAgainMs before the end are not judged.
    struct Again {
        int64_t late = 0;
        int64_t after = -1;
        int inARow = 0;
    };
    std::vector<Again> TriedAgain() const
    {
        std::vector<Again> again(kItems);
        const std::vector<Send> sends = Sends();
        std::vector<int> inARow(kItems, 0);
        for (std::size_t k = 0; k < sends.size(); ++k) {
            const Send& failed = sends[k];
            inARow[failed.item] = failed.taken ? 0 : failed.silent ? inARow[failed.item] + 1 : inARow[failed.item];
            if (!failed.silent)
                continue;
            const int64_t waitOver = failed.at + kAnswerMs + (inARow[failed.item] >= kFailuresBeforeWait ? kOwnWaitMs : 0);
            if (waitOver + kTriedAgainMs > end_)
                continue;
            const auto next = std::find_if(sends.begin() + static_cast<long>(k) + 1, sends.end(),
                                           [&](const Send& send) { return send.item == failed.item; });
            const int64_t late = (next == sends.end() ? end_ : next->at) - waitOver;
            Again& item = again[failed.item];
            if (late > item.late)
                item = {late, failed.at, inARow[failed.item]};
        }
        return again;
    }

    // What the PC heard of its commands for each item it drives (Application), and how long they
    // waited: the commands, those the probe did not show before the next came, the longest a shown
    // one waited from its asking, and the notices (40311 to 40315).
    struct Heard {
        int commands = 0;
        int unshown = 0;
        int64_t longestWait = 0;
        int notices = 0;
    };
    std::vector<Heard> PcHeard() const
    {
        std::vector<Heard> heard(kPcItems);
        for (int item = 0; item < kPcItems; ++item) {
            const std::vector<int64_t> after = ShownAfter(ShowsAsked(item));
            Heard& h = heard[static_cast<std::size_t>(item)];
            h.commands = static_cast<int>(after.size());
            h.unshown = static_cast<int>(std::count(after.begin(), after.end(), -1));
            h.longestWait = after.empty() ? 0 : *std::max_element(after.begin(), after.end());
            h.notices = static_cast<int>(Notices(NoticeCode(item)).size());
        }
        return heard;
    }

    // The longest the beeper sounded at a time from the start to the end, and when that began.
    std::pair<int64_t, int64_t> LongestSounding() const
    {
        std::pair<int64_t, int64_t> longest = {0, start_};
        int64_t since = daemon_->ShowsAt(start_).find("beeper=on") != std::string::npos ? start_ : -1;
        const auto ends = [&](int64_t at) {
            if (since >= 0 && at - since > longest.first)
                longest = {at - since, since};
        };
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe shows ")) {
            if (line.at <= start_ || line.at > end_)
                continue;
            const bool on = line.text.find("beeper=on") != std::string::npos;
            if (on && since < 0)
                since = line.at;
            if (!on && since >= 0) {
                ends(line.at);
                since = -1;
            }
        }
        ends(end_);
        return longest;
    }

    void PrintGaps(const std::vector<Gaps>& gaps) const
    {
        for (int item = 0; item < kItems; ++item)
            std::printf("  %-19s longest without a try %6s s (from %s s), without a taken send %6s s (from %s s)\n", ItemName(item),
                        Seconds(gaps[item].tries).c_str(), Seconds(gaps[item].triesFrom - start_).c_str(),
                        Seconds(gaps[item].taken).c_str(), Seconds(gaps[item].takenFrom - start_).c_str());
    }
};

// The tip's own reads fail beside the other items, which work or drop sends too, the PC driving
// them all, for ten minutes: every item the PC drives and the temperatures have a taken exchange
// at least every 120 s (one drop in ten), 240 s (one in five): the tip's failed reads shut none
// out.
TEST_F(FairLine, TheTipsFailedReadsShutNoItemOut)
{
    const struct {
        const char* name;
        int oneIn;
        unsigned seed;
        const char* bytes;
        int64_t mostMs;
    } cases[] = {
        {"the tip's reads one in ten, the other items working", 10, 3, "34", kTakenOneInTenMs},
        {"every exchange one in ten", 10, 1002, kItemBytes, kTakenOneInTenMs},
        {"every exchange one in five", 5, 1001, kItemBytes, kTakenOneInFiveMs},
    };
    const int judged[] = {kAcquisitionLedItem, kExteriorLedItem, kThreeColouredLedItem, kBeeperItem, kVolumeItem, kTemperaturesItem};
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ", seed " + std::to_string(c.seed);
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(Run(Application(), {{0, Hiccups(c.oneIn, c.seed, c.bytes)}}, kTenMinutesMs));
        const std::vector<Gaps> gaps = ItemGaps();
        std::printf("%s:\n", name.c_str());
        PrintGaps(gaps);
        for (const int item : judged)
            EXPECT_LE(gaps[item].taken, c.mostMs) << ItemName(item) << " without a taken send from " << gaps[item].takenFrom - start_ << " ms";
    }
}

// Short faults in turns, the PC driving the items: every item that fails is tried again within
// 70 s once its own wait is over, whatever faults came before (the exchanges of faults that are
// over do not keep it). Every exchange dropping at random (one in 5, 10, 50), every item failing
// now and then: each LED and the temperatures are tried at least every 100 s while they have
// something to send (the probe does not show what the PC last asked of the LED). The
// three-coloured LED's colour requests hold 1 s and fall back: it may have nothing to send for
// long, and while its fall-back waits, a request for the colour the probe still shows leaves it
// nothing to send for that 1 s (the worst these find: 9.0 s; over the 1-s moments, 101.6 s at one
// in five, where the probe showed an orange the LED no longer held).
TEST_F(FairLine, AFailingItemIsTriedAgainOnceItsOwnWaitIsOver)
{
    // Three sends of the item left untaken in a row, or a hiccup and, 9 s later, three in a row;
    // each item's fault 21 s after the previous one's, in turns.
    const auto inTurns = [](const std::vector<std::string>& items, bool hiccupFirst, int64_t runMs) {
        Timed lines;
        for (int64_t at = 0, k = 0; at < runMs; at += 21000, ++k) {
            const std::string& bytes = items[static_cast<std::size_t>(k) % items.size()];
            if (hiccupFirst)
                lines.push_back({at, "probe drop 1 " + bytes});
            lines.push_back({at + (hiccupFirst ? 9000 : 0), "probe drop 3 " + bytes});
        }
        return lines;
    };
    const std::vector<Driven> leds = {AcquisitionLed(), ExteriorLed()};
    const std::vector<Driven> ledsAndBeeper = {AcquisitionLed(), ExteriorLed(), Beeper()};
    const std::vector<std::string> threeItems = {"48 49", "50 51", "40 41 42"};
    const struct {
        const char* name;
        std::vector<Driven> driven;
        Timed lines;
        int64_t runMs;
        bool random;
    } cases[] = {
        {"both LEDs switched every 3 s, three untaken of the acquisition LED at 0 s, of the other at 21 s", leds,
         {{0, "probe drop 3 48 49"}, {21000, "probe drop 3 50 51"}}, 180000, false},
        {"three items in turns, three untaken in a row", ledsAndBeeper, inTurns(threeItems, false, 240000), 240000, false},
        {"three items in turns, a hiccup first", ledsAndBeeper, inTurns(threeItems, true, 240000), 240000, false},
        {"every exchange one in five, seed 11", Application(), {{0, Hiccups(5, 11, kItemBytes)}}, 300000, true},
        {"every exchange one in ten, seed 31", Application(), {{0, Hiccups(10, 31, kItemBytes)}}, 300000, true},
        {"every exchange one in fifty, seed 7", Application(), {{0, Hiccups(50, 7, kItemBytes)}}, 300000, true},
    };
    const int triedAtRandom[] = {kAcquisitionLedItem, kExteriorLedItem, kThreeColouredLedItem, kTemperaturesItem};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_NO_FATAL_FAILURE(Run(c.driven, c.lines, c.runMs));
        const std::vector<Again> again = TriedAgain();
        const std::vector<Gaps> gaps = ItemGaps();
        std::printf("%s:\n", c.name);
        for (int item = 0; item < kItems; ++item) {
            if (again[item].after < 0 && !c.random)
                continue;
            const std::string failure = again[item].after < 0 ? std::string("it never failed")
                                                               : "the failure at " + Seconds(again[item].after - start_) + " s, "
                                                                     + std::to_string(again[item].inARow) + " in a row";
            std::printf("  %-19s tried again at most %s s after its own wait was over (%s); at most %s s without a try (from %s s)\n",
                        ItemName(item), Seconds(again[item].late).c_str(), failure.c_str(), Seconds(gaps[item].tries).c_str(),
                        Seconds(gaps[item].triesFrom - start_).c_str());
            if (!c.random) {
                EXPECT_LE(again[item].late, kTriedAgainMs)
                    << ItemName(item) << " after its failure at " << again[item].after - start_ << " ms, " << again[item].inARow << " in a row";
            }
        }
        for (const int item : triedAtRandom)
            if (c.random) {
                const Untried untried = UntriedWhileWanting(item);
                const Untried bridged = UntriedWhileWanting(item, 2000);
                std::printf("  %-19s at most %s s without a try while it had something to send (from %s s); %s s (from %s s) "
                            "not counting moments with nothing to send shorter than 2 s\n",
                            ItemName(item), Seconds(untried.longest).c_str(), Seconds(untried.from - start_).c_str(),
                            Seconds(bridged.longest).c_str(), Seconds(bridged.from - start_).c_str());
                EXPECT_LE(untried.longest, kTriedAtRandomMs)
                    << ItemName(item) << " without a try while it had something to send from " << untried.from - start_ << " ms";
                // The PC switches both LEDs every 3 or 4 s, and the temperatures are read all along:
                // they have something to send within every few seconds, and any gap between their
                // tries counts.
                if (item != kThreeColouredLedItem) {
                    EXPECT_LE(gaps[item].tries, kTriedAtRandomMs)
                        << ItemName(item) << " without a try from " << gaps[item].triesFrom - start_ << " ms";
                }
            }
    }
}

// The exterior-button LED, switched by the PC every 2 s, drops one send in ten (never three in a
// row) beside the acquisition LED, whose lighting the probe never takes (the PC switching it every
// 3 s, or lighting it once), for ten minutes: the LED's taken sends come at most 75 s apart, and
// each command the probe does not show as it is asked is shown within 75 s (a taken send of the
// LED brings the probe to the PC's latest command).
TEST_F(FairLine, ALedDroppingSendsBesideAnItemNeverTakenShowsTheLatestCommand)
{
    const Driven exterior = {2000, ExteriorLed().commands};
    const struct {
        const char* name;
        std::vector<Driven> driven;
        Timed commands;
        unsigned seed;
    } cases[] = {
        {"the acquisition LED switched every 3 s", {exterior, AcquisitionLed()}, {}, 1},
        {"the acquisition LED lit once", {exterior}, {{0, "setFeedbackLed 0 -1 400 -1"}}, 1},
    };
    for (const auto& c : cases) {
        const std::string name = std::string(c.name) + ", seed " + std::to_string(c.seed);
        SCOPED_TRACE(name);
        ASSERT_NO_FATAL_FAILURE(Run(c.driven, {{0, "probe mute 48"}, {0, Hiccups(10, c.seed, "50 51")}}, kTenMinutesMs, c.commands));
        const Gaps gaps = ItemGaps()[kExteriorLedItem];
        EXPECT_LE(gaps.taken, kLedBesideNeverTakenMs) << "no send of the LED taken from " << gaps.takenFrom - start_ << " ms";
        // Each command the probe does not show as it is asked is shown by the LED's next taken
        // send that brings the probe to the PC's latest command (the light or the dark): a LED
        // whose sends the probe takes follows the PC. Commands never shown while they were the
        // latest are counted.
        std::vector<std::pair<int64_t, std::string>> asked;
        for (const Asked& a : asked_)
            if (a.command.compare(0, 17, "setFeedbackLed 1 ") == 0)
                asked.push_back({a.at, a.command.compare(17, 2, "0 ") == 0 ? "exterior=off" : "exterior=on"});
        const auto latestAt = [&](int64_t at) {
            std::string latest;
            for (const auto& a : asked)
                latest = a.first <= at ? a.second : latest;
            return latest;
        };
        std::vector<int64_t> followed;
        for (const Send& send : Sends())
            if (send.item == kExteriorLedItem && send.taken && daemon_->ShowsAt(send.at).find(latestAt(send.at)) != std::string::npos)
                followed.push_back(send.at);
        int64_t longest = 0;
        int64_t longestFrom = 0;
        int neverShown = 0;
        for (std::size_t k = 0; k < asked.size(); ++k) {
            const int64_t until = k + 1 < asked.size() ? asked[k + 1].first : end_;
            neverShown += daemon_->ShownFrom(asked[k].first, asked[k].second, until) < 0;
            if (daemon_->ShowsAt(asked[k].first).find(asked[k].second) != std::string::npos)
                continue;
            const auto next = std::lower_bound(followed.begin(), followed.end(), asked[k].first);
            const int64_t shown = next == followed.end() ? end_ : *next;
            if (shown - asked[k].first > longest) {
                longest = shown - asked[k].first;
                longestFrom = asked[k].first;
            }
        }
        EXPECT_LE(longest, kLedBesideNeverTakenMs) << "the command at " << longestFrom - start_ << " ms";
        std::printf("%s: taken sends at most %s s apart (from %s s); each command shown within %s s (the command at %s s); "
                    "%d of %zu commands never shown while they were the latest\n",
                    name.c_str(), Seconds(gaps.taken).c_str(), Seconds(gaps.takenFrom - start_).c_str(), Seconds(longest).c_str(),
                    Seconds(longestFrom - start_).c_str(), neverShown, asked.size());
    }
}

// A silence the probe keeps hears nothing. The beeper waits after three untaken sends of a 60 s
// tone (the probe silent all along); 2 s after the third the PC asks for silence, for good or as a
// pattern of silence only: the PC hears nothing of it, the tone having heard once that it waits.
// And tone/silence pairs faster than the step (both read in one step, the tone replaced before its
// turn) after a 20 s tone that the probe did not take: no more notices than the tone and the pairs
// the probe did not show silent, the beeper's sends dropping three in a row, and one in ten.
TEST_F(FairLine, ASilenceTheProbeKeepsHearsNothing)
{
    const int code = KConnectionToProbeStateConnected::kErrorBeeperWaits;
    const std::string untaken = "probe command=40 port=1 silent";
    for (const std::string silence : {"setBeeper -1 0 1000", "setBeeper 4000 0 500 0 500"}) {
        SCOPED_TRACE(silence);
        askAfter_ = {untaken, 3, 2000, silence};
        ASSERT_NO_FATAL_FAILURE(Run({}, {{0, "probe drop 3 40"}}, 90000, {{0, "setBeeper 60000 1000 60000"}}));
        const std::vector<int64_t> asked = AskedAt(silence);
        ASSERT_EQ(1u, asked.size()) << "the beeper did not come to wait";
        const std::vector<int64_t> notices = Notices(code);
        const auto before = std::count_if(notices.begin(), notices.end(), [&](int64_t at) { return at < asked.front(); });
        EXPECT_TRUE(daemon_->ShownAllAlong(start_, end_, "beeper=off"));
        EXPECT_EQ(1u, notices.size()) << "the tone's, and none for the silence, which the probe kept";
        std::printf("%s asked at %s s while the beeper waits: %zu notices, %lld of them before it\n", silence.c_str(),
                    Seconds(asked.front() - start_).c_str(), notices.size(), static_cast<long long>(before));
    }
    askAfter_ = {};

    const struct {
        const char* name;
        Timed lines;
    } faults[] = {
        {"the beeper's sends dropping three in a row", {{0, "probe drop 3 40"}}},
        {"the beeper's sends dropping three in a row, then one in ten", {{0, "probe drop 3 40"}, {20000, Hiccups(10, 3, "40 41 42")}}},
    };
    for (const auto& fault : faults) {
        SCOPED_TRACE(std::string("tone/silence pairs, ") + fault.name);
        const int64_t pairsFrom = 15000;
        const int64_t runMs = 180000;
        Timed commands = {{0, "setBeeper 20000 1000 20000"}};
        for (int64_t at = pairsFrom; at < runMs - 20000; at += 3000) {
            commands.push_back({at, "setBeeper 400 1000 200"});
            commands.push_back({at, "setBeeper -1 0 1000"});
        }
        ASSERT_NO_FATAL_FAILURE(Run({}, fault.lines, runMs, commands));
        // A pair is shown when the probe was silent at some moment of its life, up to the next.
        const std::vector<int64_t> pairs = AskedAt("setBeeper -1 ");
        int unshown = 0;
        for (std::size_t k = 0; k < pairs.size(); ++k) {
            const int64_t until = k + 1 < pairs.size() ? pairs[k + 1] : end_;
            unshown += daemon_->ShownFrom(pairs[k], "beeper=off", until) < 0;
        }
        // The tone before them, never shown, is told once.
        const std::size_t notices = Notices(code).size();
        EXPECT_LE(notices, static_cast<std::size_t>(unshown) + 1);
        std::printf("tone/silence pairs, %s: %zu notices for the tone and %zu pairs, %d of the pairs not shown\n", fault.name, notices,
                    pairs.size(), unshown);
    }
}

// A LED level superseded during a hold is not sent after the PC asked the next. The exterior-button
// LED is lit; the PC asks the acquisition LED lit and the exterior-button LED dark in one step, and
// the acquisition LED's send, which goes first, is left untaken: it holds the loop for its wait,
// and the dark is refused while it is recovered. The PC asks the exterior-button LED lit again
// while the hold goes on (during the wait, or during the recovery's look in the next step), the
// send of the light dropped or not: the dark is never sent after the PC asked the light, the probe
// shows the LED lit all along, and the PC hears nothing of it.
TEST_F(FairLine, ALevelSupersededDuringAHoldIsNotSent)
{
    const int64_t darkAt = 10000;
    const struct {
        const char* name;
        int64_t lightAfterMs;
        bool lightDropped;
    } cases[] = {
        {"the light asked during the wait", 1500, false},
        {"the light asked during the recovery's look", 3500, false},
        {"the light asked during the recovery's look, its send dropped", 3500, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const int64_t lightAt = darkAt + c.lightAfterMs;
        Timed lines = {{darkAt, "probe drop 1 48"}};
        if (c.lightDropped)
            lines.push_back({lightAt, "probe drop 1 50"});
        ASSERT_NO_FATAL_FAILURE(Run({}, lines, 60000,
                                    {{0, "setFeedbackLed 1 -1 400 -1"},
                                     {darkAt, "setFeedbackLed 0 -1 400 -1"},
                                     {darkAt, "setFeedbackLed 1 0 400 150"},
                                     {lightAt, "setFeedbackLed 1 -1 400 -1"}}));
        ASSERT_EQ(1u, daemon_->LinesStartingWith("probe command=48 port=1 silent").size());
        const int64_t lightAsked = AskedAt("setFeedbackLed 1 -1").back();
        int64_t darkSent = -1;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=51 "))
            if (line.at >= lightAsked && darkSent < 0)
                darkSent = line.at;
        EXPECT_LT(darkSent, 0) << "the dark sent " << darkSent - lightAsked << " ms after the PC asked the light";
        EXPECT_TRUE(daemon_->ShownAllAlong(start_ + 1000, end_, "exterior=on"));
        const std::size_t notices = Notices(KConnectionToProbeStateConnected::kErrorExteriorButtonLedWaits).size();
        EXPECT_EQ(0u, notices);
        std::printf("%s: the light asked at %s s, the dark sent %s; %zu notices\n", c.name, Seconds(lightAsked - start_).c_str(),
                    darkSent < 0 ? "never" : ("at " + Seconds(darkSent - start_) + " s").c_str(), notices);
    }
}

// The figures of the random drops of test_pc_link_bound.cpp for ten minutes a seed, for each seed
// and the worst over them, with K_FAIR_LINE_SEEDS=FIRST-LAST and K_FAIR_LINE_ONE_IN=N (one drop in
// N of every exchange, the tip's and the temperatures' reads included): per item the longest gap
// between its tries and between its taken sends; the tip's changes within 30 s, the latest, and
// those that reached the PC later but before the next change; the most held exchanges in any 90 s;
// the fewest of 13 clicks in a row that reached the PC; and for each item the PC drives, its
// commands, those the probe did not show before the next, the longest a shown one waited and the
// PC's notices, with the notices an hour over all seeds; and the longest the beeper sounded at a
// time (the PC asks 400 ms tones: what is longer waited for its end).
TEST_F(FairLine, SeededMeasurement)
{
    const char* seeds = std::getenv("K_FAIR_LINE_SEEDS");
    const char* oneInText = std::getenv("K_FAIR_LINE_ONE_IN");
    if (!seeds || !oneInText)
        GTEST_SKIP() << "K_FAIR_LINE_SEEDS=FIRST-LAST and K_FAIR_LINE_ONE_IN=N run it";
    unsigned first = 0;
    unsigned last = 0;
    const int oneIn = std::atoi(oneInText);
    ASSERT_EQ(2, std::sscanf(seeds, "%u-%u", &first, &last)) << seeds;
    ASSERT_GT(oneIn, 0);
    const int64_t tipMs = 30000;
    std::vector<Gaps> worst(kItems);
    std::vector<unsigned> worstTry(kItems);
    std::vector<unsigned> worstTaken(kItems);
    int changes = 0;
    int within = 0;
    int lateBeforeNext = 0;
    int never = 0;
    int64_t latestTip = 0;
    int mostHeld = 0;
    int fewestClicks = kClicksInAWindow;
    int64_t longestSounding = 0;
    std::vector<Heard> heard;
    for (unsigned seed = first; seed <= last; ++seed) {
        SCOPED_TRACE("seed " + std::to_string(seed));
        ASSERT_NO_FATAL_FAILURE(Run(Application(), {{0, Hiccups(oneIn, seed, kItemBytes)}}, kTenMinutesMs));
        const std::vector<Gaps> gaps = ItemGaps();
        const std::vector<int64_t> took = TipTook();
        int seedWithin = 0;
        int seedLate = 0;
        int seedNever = 0;
        int64_t seedLatest = 0;
        for (const int64_t t : took) {
            seedWithin += t >= 0 && t <= tipMs;
            seedLate += t > tipMs;
            seedNever += t < 0;
            seedLatest = std::max(seedLatest, t);
        }
        const int held = MostHeld().held;
        const int clicks = FewestClicks().second;
        const std::pair<int64_t, int64_t> sounding = LongestSounding();
        std::printf("seed %u, one in %d: tip changes %d of %zu within 30 s, latest %s s, %d later before the next change, %d not "
                    "before it; at most %d held in a 90 s; at least %d of %d clicks; the beeper sounded at most %s s at a time (from "
                    "%s s)\n",
                    seed, oneIn, seedWithin, took.size(), Seconds(seedLatest).c_str(), seedLate, seedNever, held, clicks, kClicksInAWindow,
                    Seconds(sounding.first).c_str(), Seconds(sounding.second - start_).c_str());
        longestSounding = std::max(longestSounding, sounding.first);
        PrintGaps(gaps);
        const std::vector<Heard> seedHeard = PcHeard();
        heard.resize(seedHeard.size());
        for (std::size_t item = 0; item < seedHeard.size(); ++item) {
            const Heard& h = seedHeard[item];
            std::printf("  %-19s %3d commands, %3d not shown before the next, a shown one shown within %5s s; %3d notices\n",
                        ItemName(static_cast<int>(item)), h.commands, h.unshown, Seconds(h.longestWait).c_str(), h.notices);
            heard[item].commands += h.commands;
            heard[item].unshown += h.unshown;
            heard[item].longestWait = std::max(heard[item].longestWait, h.longestWait);
            heard[item].notices += h.notices;
        }
        for (int item = 0; item < kItems; ++item) {
            if (gaps[item].tries > worst[item].tries) {
                worst[item].tries = gaps[item].tries;
                worstTry[item] = seed;
            }
            if (gaps[item].taken > worst[item].taken) {
                worst[item].taken = gaps[item].taken;
                worstTaken[item] = seed;
            }
        }
        changes += static_cast<int>(took.size());
        within += seedWithin;
        lateBeforeNext += seedLate;
        never += seedNever;
        latestTip = std::max(latestTip, seedLatest);
        mostHeld = std::max(mostHeld, held);
        fewestClicks = std::min(fewestClicks, clicks);
    }
    std::printf("seeds %u-%u, one in %d: tip changes %d of %d within 30 s, latest %s s, %d later before the next change, %d not "
                "before it; at most %d held in a 90 s; at least %d of %d clicks; the beeper sounded at most %s s at a time\n",
                first, last, oneIn, within, changes, Seconds(latestTip).c_str(), lateBeforeNext, never, mostHeld, fewestClicks,
                kClicksInAWindow, Seconds(longestSounding).c_str());
    for (int item = 0; item < kItems; ++item)
        std::printf("  %-19s longest without a try %6s s (seed %u), without a taken send %6s s (seed %u)\n", ItemName(item),
                    Seconds(worst[item].tries).c_str(), worstTry[item], Seconds(worst[item].taken).c_str(), worstTaken[item]);
    int notices = 0;
    for (std::size_t item = 0; item < heard.size(); ++item) {
        const Heard& h = heard[item];
        std::printf("  %-19s %4d commands, %4d not shown before the next, a shown one shown within %5s s; %4d notices\n",
                    ItemName(static_cast<int>(item)), h.commands, h.unshown, Seconds(h.longestWait).c_str(), h.notices);
        notices += h.notices;
    }
    const double hours = (last - first + 1) * static_cast<double>(kTenMinutesMs) / 3600000.0;
    std::printf("  notices: %d in %.1f hours, %.1f an hour\n", notices, hours, notices / hours);
}

}
