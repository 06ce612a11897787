// The one bound over all of a probe's items and the one line in which they spend it, on stamps
// the test gives: the bound (five held exchanges in any 90 s, the tip's included), the pacing
// while the window holds two or more (9 s a held exchange, the tip's watch 4 s; not while all are
// one other item's), the line's order (waited 30 s first, then the tip, then by last try), and
// queries that change nothing. Each row names what it catches when a constant or a clause of the
// rule is changed.

#include "probe/device/KProbeLoopBound.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <cstdint>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The items by name: T the tip, a to f the others.
const std::string kNames = "Tabcdef";

class Items {
public:
    const void* operator[](char name) const { return &slots_.at(kNames.find(name)); }

private:
    std::array<char, 7> slots_ {};
};

// Where the events begin on the stamp clock: an early moment, after it has run for a while.
const int64_t kEarlyMs = 1000000;

// Milliseconds from the origin on the stamp clock.
KMillisecondStamp At(int64_t ms, int64_t originMs = kEarlyMs)
{
    const int64_t stamp = originMs + ms;
    KMillisecondStamp at;
    at.seconds = static_cast<int32_t>(stamp / 1000);
    at.milliseconds = static_cast<uint16_t>(stamp % 1000);
    return at;
}

int64_t Ms(double seconds)
{
    return std::llround(seconds * 1000.0);
}

// Applies the events, each "Ka@1.5": kind, item, '@', seconds. H: the item's send went out and
// held the loop (the probe did not take it); K: it went out and was taken; W: the item's send did
// not go, it waits; N: a probe identified anew (the item and the moment are not used). The tip is
// watched, and confirms a new tip when asked.
void Apply(KProbeLoopBound& bound, const Items& items, const std::string& events, int64_t originMs = kEarlyMs,
           bool tipConfirming = false)
{
    bound.SetTip(items['T'], tipConfirming);
    std::istringstream words(events);
    for (std::string event; words >> event;) {
        ASSERT_GE(event.size(), 4u) << event;
        ASSERT_EQ('@', event[2]) << event;
        const void* item = items[event[1]];
        const KMillisecondStamp at = At(Ms(std::stod(event.substr(3))), originMs);
        switch (event[0]) {
        case 'H':
        case 'K':
            bound.Went(item, event[0] == 'H', at);
            break;
        case 'W':
            bound.Waits(item, at);
            break;
        case 'N':
            bound.NewProbe();
            bound.SetTip(items['T'], tipConfirming);
            break;
        default:
            FAIL() << "unknown event " << event;
        }
    }
}

// The order of the items' turns at the moment, from the fixed order of the step.
std::string Order(const KProbeLoopBound& bound, const Items& items, const std::string& names, double atSeconds,
                  int64_t originMs = kEarlyMs)
{
    std::vector<char> line(names.begin(), names.end());
    bound.InLineOrder(line, [&](char name) { return items[name]; }, At(Ms(atSeconds), originMs));
    return std::string(line.begin(), line.end());
}

// Every answer of the line at moments from the origin, each query at once: since when each item
// waits (from the origin), the order of the turns, the held exchanges, the tip's pace and which
// items may go.
std::string Answers(const KProbeLoopBound& bound, const Items& items, int64_t originMs = kEarlyMs)
{
    const double moments[] = {0.0, 10.0, 30.0, 50.0, 61.0, 89.999, 90.0, 95.0, 150.0, 200.0};
    std::string text;
    for (const char name : kNames) {
        KMillisecondStamp since;
        text += bound.WaitsSince(items[name], since) ? std::to_string(GetElapsedMilliseconds64(At(0, originMs), since)) : "-";
        text += " ";
    }
    for (const double at : moments)
        text += Order(bound, items, kNames, at, originMs) + " ";
    for (const double at : moments) {
        const KMillisecondStamp now = At(Ms(at), originMs);
        text += std::to_string(bound.HeldWithin(now)) + " ";
        for (const char name : kNames)
            text += std::to_string(bound.GetPace(items[name], now)) + (bound.IsPacedByItsOwn(items[name], now) ? "!" : " ")
                    + (bound.MayGo(items[name], now) ? '+' : '-');
        text += ";";
    }
    return text;
}

// Events of every kind for every item, over more than a window.
const std::vector<std::string> kSomeEvents = {"Ha@0 Kb@1 Wc@2", "HT@5 Wd@6 Hc@8", "Wa@20 Hb@25 Ha@26", "Wd@40 Ke@41 Ha@60",
                                              "WT@61 Hf@90"};

// Whether a send of the item may go: the bound over all items, and the pacing.
TEST(ProbeLoopBound, ASendGoesWithinTheBoundAndItsPace)
{
    const struct {
        const char* name;
        const char* events;
        char item;
        double at;
        bool mayGo;
        bool tipConfirming;
    } rows[] = {
        // The bound: five held, whoever's (kMostHeld; kWindowMs).
        {"five held: a sixth item waits", "Ha@0 Hb@10 Hc@20 Hd@30 He@40", 'f', 89.999, false, false},
        {"five held: it goes once the oldest is 90 s old", "Ha@0 Hb@10 Hc@20 Hd@30 He@40", 'f', 90, true, false},
        {"four held: it goes", "Ha@0 Hb@10 Hc@20 Hd@30", 'f', 40, true, false},
        {"the tip's own exchanges count, and the tip waits for the bound", "Ha@0 Hb@10 Hc@20 Hd@30 HT@40", 'T', 41, false, false},
        {"sends the probe took hold nothing", "Ha@0 Hb@10 Hc@20 Hd@30 Ke@40 Ke@41 Ke@42", 'f', 43, true, false},
        {"the bound holds across a probe identified anew", "Ha@0 Hb@10 Hc@20 Hd@30 He@40 Nf@41", 'f', 89.999, false, false},
        // The window's last place is a new tip's confirmation's.
        {"four held and a new tip to confirm: another item waits", "Ha@0 Hb@10 Hc@20 Hd@30 KT@40", 'e', 41, false, true},
        {"four held and a new tip to confirm: the confirmation goes", "Ha@0 Hb@10 Hc@20 Hd@30 KT@40", 'T', 41, true, true},
        {"three held and a new tip to confirm: another item goes", "Ha@0 Hb@10 Hc@20 KT@40", 'e', 41, true, true},
        {"four held and a confirmation that failed: the last place is anyone's", "Ha@0 Hb@10 Hc@20 HT@40", 'e', 89.999, true, true},
        // The pacing: h held, h x 9 s from the item's last try (kPaceMs, the threshold of two).
        {"two held of two items: paced 18 s", "Ha@0 Hb@1 Kc@10", 'c', 27.999, false, false},
        {"two held of two items: goes after 18 s", "Ha@0 Hb@1 Kc@10", 'c', 28, true, false},
        {"three held: paced 27 s", "Ha@0 Hb@1 Hd@2 Kc@10", 'c', 36.999, false, false},
        {"three held: goes after 27 s", "Ha@0 Hb@1 Hd@2 Kc@10", 'c', 37, true, false},
        {"paced from its last try, not its last held exchange", "Ha@0 Hb@1 Hc@2 Kc@20", 'c', 46.999, false, false},
        {"one held, its own: not paced", "Ha@0 Ka@10", 'a', 10.001, true, false},
        {"two held, both one other item's: not paced", "Hb@0 Hb@1 Ka@10", 'a', 10.001, true, false},
        {"an item never tried is not paced", "Ha@0 Hb@1 Hd@2", 'c', 3, true, false},
        {"held exchanges out of the window pace nothing", "Ha@0 Hb@1 Kc@80", 'c', 90.5, true, false},
        // Its own exchanges pace an item only while two of its tries in a row failed, or past its
        // own budget (kOwnExchanges in kOwnPeriodMs).
        {"two hiccups of its own 25 s apart: within its budget", "Ha@0 Ka@3 Ha@25 Ka@28", 'a', 28.001, true, false},
        {"two hiccups of its own 15 s apart: past its budget, paced 18 s", "Ha@0 Ka@3 Ha@15 Ka@18", 'a', 35.999, false, false},
        {"two held, both its own, in a row: paced 18 s", "Ha@0 Ha@5", 'a', 22.999, false, false},
        {"two held, both its own, in a row: goes after 18 s", "Ha@0 Ha@5", 'a', 23, true, false},
        {"a hiccup every 30 s: within its budget", "Ha@0 Ka@3 Ha@30 Ka@33 Ha@60", 'a', 62.5, true, false},
        {"three held, its own, within 10 s: past its budget, paced 27 s", "Ha@0 Ka@3 Ha@5 Ka@8 Ha@10 Ka@13", 'a', 39.999, false, false},
        {"three held, its own, within 10 s: goes after 27 s", "Ha@0 Ka@3 Ha@5 Ka@8 Ha@10 Ka@13", 'a', 40, true, false},
        {"past its budget, it stays paced while its own are in the window", "Ha@0 Ka@3 Ha@5 Ka@8 Ha@10 Ka@13 Ka@60", 'a', 86.999, false, false},
        {"past its budget, it stays paced while its own are in the window: goes after 27 s", "Ha@0 Ka@3 Ha@5 Ka@8 Ha@10 Ka@13 Ka@60", 'a', 87, true, false},
        {"past its budget, it stays past it with one of its own in the window", "Ha@0 Ka@3 Ha@5 Ka@8 Ha@10 Ka@13 Ka@60 Ka@95 Ha@99 Ka@101 Ha@105", 'a', 107, false, false},
        {"past its budget until none of its own is in the window", "Ha@0 Ka@3 Ha@5 Ka@8 Ha@10 Ka@13 Ka@60 Ka@101 Ha@102 Ka@104 Ha@130 Ka@132", 'a', 133, true, false},
        {"hiccups every 15 s: past its budget from the third", "Ha@0 Ka@3 Ha@15 Ka@18 Ha@30 Ka@33", 'a', 33.5, false, false},
        {"hiccups every 29.9 s: within its budget", "Ha@0 Ka@5 Ha@29.9 Ka@35 Ha@59.8 Ka@65", 'a', 65.001, true, false},
        // Three hiccups whose first and third lie 55 s apart stay within the budget only while no
        // two of them lie less than 20 s apart (a third of kOwnPeriodMs).
        {"three hiccups 20 s and 35 s apart: within its budget", "Ha@0 Ka@5.1 Ha@20 Ka@25.1 Ha@55 Ka@60.1", 'a', 60.101, true, false},
        {"three hiccups 19 s and 36 s apart: past its budget", "Ha@0 Ka@5.1 Ha@19 Ka@24.1 Ha@55 Ka@60.1", 'a', 60.101, false, false},
        {"three hiccups 35 s and 20 s apart: within its budget", "Ha@0 Ka@5.1 Ha@35 Ka@40.1 Ha@55 Ka@60.1", 'a', 60.101, true, false},
        {"three hiccups 36 s and 19 s apart: past its budget", "Ha@0 Ka@5.1 Ha@36 Ka@41.1 Ha@55 Ka@60.1", 'a', 60.101, false, false},
        // The tip's reads are paced from their last try as the others' are, 4 s a held exchange
        // (kTipPaceMs); a confirmation after a reading that found a new tip is not.
        {"the tip paced 8 s", "Ha@0 Hb@1 KT@10", 'T', 17.999, false, false},
        {"the tip goes after 8 s", "Ha@0 Hb@1 KT@10", 'T', 18, true, false},
        {"the tip paced from a failed read", "Ha@0 Hb@1 HT@10", 'T', 21.999, false, false},
        {"the tip's confirmation goes when due", "Ha@0 Hb@1 KT@10", 'T', 12, true, true},
        {"a confirmation that failed is paced", "Ha@0 Hb@1 HT@10", 'T', 12, false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.events);
        Items items;
        KProbeLoopBound bound;
        ASSERT_NO_FATAL_FAILURE(Apply(bound, items, row.events, kEarlyMs, row.tipConfirming));
        EXPECT_EQ(row.mayGo, bound.MayGo(items[row.item], At(Ms(row.at))));
    }
}

// The held exchanges the window counts, and the pace of the tip (kTipPaceMs a held exchange) and
// of an item (kPaceMs), with the same threshold and the same exemptions.
TEST(ProbeLoopBound, TheWindowCountsHeldExchangesAndPacesTheItems)
{
    const struct {
        const char* events;
        double at;
        int held;
        int64_t tipPaceMs;
        int64_t paceOfAMs;
    } rows[] = {
        {"HT@0", 1, 1, 0, 0},
        {"HT@0 HT@1", 2, 2, 8000, 0},
        {"HT@0 HT@1 HT@2", 3, 3, 12000, 0},
        {"Ha@0 Ka@0.5 Ha@25", 26, 2, 0, 0},
        {"Ha@0 Ka@0.5 Ha@1", 2, 2, 0, 18000},
        {"Ha@0 Ha@1", 2, 2, 0, 18000},
        {"Ha@0 Ka@0.5 Ha@1 Ka@1.5 Ha@2", 3, 3, 0, 27000},
        {"Ha@0 Ka@0.5 Ha@1 Ka@1.5 Ha@2", 61.5, 3, 0, 27000},
        {"Ha@0 Ka@0.5 Ha@1 Ka@1.5 Ha@2", 92.5, 0, 0, 0},
        {"Ha@0 HT@1", 2, 2, 8000, 18000},
        {"Ha@0 Hb@1 Hc@2", 3, 3, 12000, 27000},
        {"Ha@0 Hb@1 Hc@2 Kd@3 KT@4", 89.999, 3, 12000, 27000},
        {"Ha@0 Hb@1 Hc@2", 90, 2, 8000, 18000},
        {"Ha@0 Hb@1 Hc@2", 92, 0, 0, 0},
        {"Ha@0 Hb@1 Nc@2", 3, 2, 8000, 18000},
        {"Ha@0 Ha@1 Nc@2", 3, 2, 0, 0},
        {"Ha@0 Ha@1 Nc@2 Hb@3", 4, 3, 12000, 27000},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.events) + " at " + std::to_string(row.at) + " s");
        Items items;
        KProbeLoopBound bound;
        ASSERT_NO_FATAL_FAILURE(Apply(bound, items, row.events));
        EXPECT_EQ(row.held, bound.HeldWithin(At(Ms(row.at))));
        EXPECT_EQ(row.tipPaceMs, bound.GetPace(items['T'], At(Ms(row.at))));
        EXPECT_EQ(row.paceOfAMs, bound.GetPace(items['a'], At(Ms(row.at))));
    }
}

// The order of the turns in a step: the items that have waited 30 s or longer first
// (kFirstUntilMs), the tip first of them, then the one waiting longest; an item waits from its
// first send that could not go after its last try, whether or not it wanted something all along.
// Then the tip, then the others, the one whose last try lies furthest back first, one never tried
// before all; ties keep the step's fixed order.
TEST(ProbeLoopBound, TheLineOrdersTheTurns)
{
    const struct {
        const char* name;
        const char* events;
        double at;
        const char* order;
    } rows[] = {
        {"none tried: the tip first, then the fixed order", "", 0, "Tabcd"},
        {"the last try furthest back first, one never tried before all", "Ka@0 Kb@10 Kc@20", 30, "Tdabc"},
        {"a held or a taken try alike", "Kc@0 Ha@10 Kb@20 Hd@30", 31, "Tcabd"},
        {"by the last try, not the last held exchange", "Ha@0 Hb@5 Ka@10 Kc@11 Kd@12", 20, "Tbacd"},
        {"the tip before the others, however recent its try", "Ka@0 Kb@1 Kc@2 Kd@3 KT@40", 41, "Tabcd"},
        {"waited 30 s: before the tip", "Ka@0 Kb@10 Kd@12 Kc@15 Wc@20", 50, "cTabd"},
        {"waited 29.999 s: behind the tip", "Ka@0 Kb@10 Kd@12 Kc@15 Wc@20", 49.999, "Tabdc"},
        {"two that waited: the one waiting longest first, not by their last try", "Ka@0 Kb@5 Kc@6 Kd@7 Wb@10 Wa@15", 50, "baTcd"},
        {"waiting again and again keeps the place", "Ka@0 Kb@1 Kc@2 Kd@3 Wb@10 Wb@25 Wb@39", 40, "bTacd"},
        {"one whose wish came and went waits until its next try", "Ka@0 Kb@1 Kc@2 Kd@3 Wb@5", 40, "bTacd"},
        {"one whose send went waits no more", "Ka@0 Kc@2 Kd@3 Wb@4 Kb@20 Wb@21", 40, "Tacdb"},
        {"the tip that waited 30 s goes first of those that did", "KT@0 Ka@1 Kb@2 WT@3 Wa@4", 40, "Tacdb"},
        {"the tip that waited 30 s goes first, though another waited longer", "KT@0 Ka@1 Wa@2 WT@3", 40, "Tabcd"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(std::string(row.name) + ": " + row.events);
        Items items;
        KProbeLoopBound bound;
        ASSERT_NO_FATAL_FAILURE(Apply(bound, items, row.events));
        EXPECT_EQ(row.order, Order(bound, items, "Tabcd", row.at));
    }
}

// Queries change nothing: a line queried again and again between its events answers as one
// never queried, and its answers do not change by being asked.
TEST(ProbeLoopBound, QueriesChangeNothing)
{
    Items items;
    KProbeLoopBound quiet;
    KProbeLoopBound asked;
    for (const std::string& some : kSomeEvents) {
        ASSERT_NO_FATAL_FAILURE(Apply(quiet, items, some));
        ASSERT_NO_FATAL_FAILURE(Apply(asked, items, some));
        const std::string first = Answers(asked, items);
        for (int k = 0; k < 3; ++k)
            EXPECT_EQ(first, Answers(asked, items)) << "after " << some;
    }
    EXPECT_EQ(Answers(quiet, items), Answers(asked, items));
}

// The process runs for months: 25, 50 and 100 days after the stamp clock's start the line
// answers as it does early on, its windows, paces and waits measured alike.
TEST(ProbeLoopBound, TheLineAnswersAlikeMonthsAfterTheStart)
{
    const int64_t dayMs = 24LL * 3600 * 1000;
    Items items;
    KProbeLoopBound early;
    std::vector<std::string> expected;
    for (const std::string& some : kSomeEvents) {
        ASSERT_NO_FATAL_FAILURE(Apply(early, items, some));
        expected.push_back(Answers(early, items));
    }
    for (const int64_t days : {25, 50, 100}) {
        SCOPED_TRACE(std::to_string(days) + " days after the start");
        const int64_t originMs = days * dayMs + 123;
        KProbeLoopBound late;
        for (std::size_t k = 0; k < kSomeEvents.size(); ++k) {
            ASSERT_NO_FATAL_FAILURE(Apply(late, items, kSomeEvents[k], originMs));
            EXPECT_EQ(expected[k], Answers(late, items, originMs)) << "after " << kSomeEvents[k];
        }
    }
}

}
