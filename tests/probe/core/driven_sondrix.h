#ifndef DRIVEN_SONDRIX_H
#define DRIVEN_SONDRIX_H

// Sondrix's main loop over the real probe side and link on the clock of the fake daemon
// (clocked_sondrix.h), the PC driving the probe's items as an application does, the probe's
// button 0 clicked for 300 ms every 7 s and its tip changed every 45 s from 20 s on; and what the
// daemon's and the PC's lines tell of a run: each item's sends, the untaken ones (each holds the
// loop for one exchange), the window of the bound over all items that holds the most, the
// clicks that reached the PC and the tip's changes.
//
// The PC writes its commands as they fall due, also while the probe side holds the loop, so that
// the link reads them in its step right after the hold, and while the link's own step holds it,
// so that the link reads them in that step.

#include "clocked_sondrix.h"
#include "error_tree_text.h"
#include "probe/device/KConnectionToProbeStateConnected.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <utility>
#include <vector>

// One item as the PC drives it: its commands in turn, one every so often.
struct Driven {
    int64_t everyMs;
    std::vector<std::string> commands;
};

class DrivenSondrix : public ClockedSondrix {
public:
    static const Driven& AcquisitionLed()
    {
        static const Driven driven = {3000, {"setFeedbackLed 0 -1 400 -1", "setFeedbackLed 0 0 400 150"}};
        return driven;
    }
    static const Driven& ExteriorLed()
    {
        static const Driven driven = {3000, {"setFeedbackLed 1 -1 400 -1", "setFeedbackLed 1 0 400 150"}};
        return driven;
    }
    static const Driven& Beeper()
    {
        static const Driven driven = {3000, {"setBeeper -1 1000 1000", "setBeeper -1 0 1000"}};
        return driven;
    }
    // Every item, as an application drives it: both LEDs switched, the three-coloured LED's
    // colours and short tones asked, the volume set now and then; the tip and temperatures are
    // read by Sondrix.
    static const std::vector<Driven>& Application()
    {
        static const std::vector<Driven> driven = {
            AcquisitionLed(),
            {4000, ExteriorLed().commands},
            {5000, {"setThreeColouredFeedbackLed 0", "setThreeColouredFeedbackLed 1"}},
            {6000, {"setBeeper 400 1000 200"}},
            {10000, {"setSettings 1 500 1000 1000 2 10000 20000", "setSettings 2 500 1000 1000 2 10000 20000"}},
        };
        return driven;
    }
    // The bytes of every item's commands and readings.
    static constexpr const char* kItemBytes = "26 27 28 29 34 40 41 42 43 44 45 48 49 50 51 52 53 54 55";

    // The probe's items, as their bytes name them.
    enum Item { kAcquisitionLedItem, kExteriorLedItem, kThreeColouredLedItem, kBeeperItem, kVolumeItem, kTipItem, kTemperaturesItem, kItems };
    static const char* ItemName(int item)
    {
        static const char* const names[] = {"acquisition LED", "exterior LED", "three-coloured LED", "beeper", "volume", "tip", "temperatures"};
        return names[item];
    }
    // The item a command byte is sent or read for; -1 for none.
    static int ItemOf(int command)
    {
        const std::vector<std::vector<int>> items = {{48, 49}, {50, 51}, {52, 53, 54, 55}, {40, 41, 42}, {43, 44, 45}, {34}, {26, 27, 28, 29}};
        for (std::size_t k = 0; k < items.size(); ++k)
            if (std::find(items[k].begin(), items[k].end(), command) != items[k].end())
                return static_cast<int>(k);
        return -1;
    }

    // The beginnings of the PC's commands for an item it drives, as Application() asks them, each
    // with what the probe shows when it shows what the command asks (the single-colour LEDs, the
    // colours, the tone, the levels); and the code of the PC's notice that a command of the item is
    // not carried out now.
    using Asks = std::vector<std::pair<std::string, std::string>>;
    static const Asks& ShowsAsked(int item)
    {
        static const Asks asks[] = {
            {{"setFeedbackLed 0 -1 ", "acquisition=on"}, {"setFeedbackLed 0 0 ", "acquisition=off"}},
            {{"setFeedbackLed 1 -1 ", "exterior=on"}, {"setFeedbackLed 1 0 ", "exterior=off"}},
            {{"setThreeColouredFeedbackLed 0", "colour=orange"}, {"setThreeColouredFeedbackLed 1", "colour=red"}},
            {{"setBeeper ", "beeper=on"}},
            {{"setSettings 1 ", "volume=1"}, {"setSettings 2 ", "volume=2"}},
        };
        return asks[item];
    }
    static int NoticeCode(int item)
    {
        using State = KConnectionToProbeStateConnected;
        static const int codes[] = {State::kErrorAcquisitionLedWaits, State::kErrorExteriorButtonLedWaits,
                                    State::kErrorThreeColouredLedWaits, State::kErrorBeeperWaits, State::kErrorVolumeWaits};
        return codes[item];
    }
    // The items the PC drives are the first so many.
    static constexpr int kPcItems = 5;

    static constexpr int64_t kWindowMs = 90000;
    static constexpr int64_t kClickEveryMs = 7000;
    static constexpr int64_t kClickMs = 300;
    static constexpr int kClicksInAWindow = 13;
    static constexpr int64_t kTipEveryMs = 45000;
    // No tip change comes so late in a run that it could not reach the PC within this by the end.
    static constexpr int64_t kTipsEndBeforeMs = 30000;
    // A press reaches the PC within the gap between two of the link's steps after its release.
    static constexpr int64_t kGapMs = 5200;

protected:
    // Lines at moments after the start: the daemon's, or the PC's commands ("setFeedbackLed 1 0
    // 400 150").
    using Timed = std::vector<std::pair<int64_t, std::string>>;

    // Connects, activates the three-coloured LED, then from the start on drives the items, hands
    // the daemon each of its lines and the PC each of its commands at its moment after the start,
    // for so long. The PC's commands due together are written together, and the link reads them
    // in one step.
    void Run(const std::vector<Driven>& driven, const Timed& lines, int64_t runMs, const Timed& commands = {})
    {
        driven_ = driven;
        next_.assign(driven.size(), 0);
        sent_.assign(driven.size(), 0);
        scheduled_ = commands;
        std::stable_sort(scheduled_.begin(), scheduled_.end(), [](const auto& a, const auto& b) { return a.first < b.first; });
        nextScheduled_ = 0;
        asked_.clear();
        clicks_.clear();
        start_ = -1;
        ASSERT_NO_FATAL_FAILURE(Begin({}, false));
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        ApplyToPc("send activateThreeColouredFeedbackLed 1");
        const int64_t connected = daemon_->Milliseconds();
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= connected + 2000; })) << ErrorTreeText();
        ASSERT_TRUE(PcLines("error ").empty()) << "the setup failed";
        start_ = daemon_->Milliseconds();
        shownFrom_ = start_;
        for (std::size_t k = 0; k < driven.size(); ++k)
            next_[k] = start_ + static_cast<int64_t>(k) * 500;
        for (const auto& line : lines)
            daemon_->ApplyAt(start_ + line.first, line.second);
        tipChanges_.clear();
        for (int64_t at = start_ + 20000, tip = 4; at < start_ + runMs - kTipsEndBeforeMs; at += tipEveryMs_, tip = tip % 9 + 1) {
            daemon_->ApplyAt(at, "probe tip " + std::to_string(tip));
            tipChanges_.push_back({at, static_cast<int>(tip)});
        }
        for (int64_t click = start_ + 1000; click < start_ + runMs; click += kClickEveryMs) {
            daemon_->ApplyAt(click, "probe press 0");
            daemon_->ApplyAt(click + kClickMs, "probe release 0");
            clicks_.push_back(click);
        }
        end_ = start_ + runMs;
        ASSERT_TRUE(RunMainLoop([&] { return daemon_->Milliseconds() >= end_; })) << ErrorTreeText();
    }

    void AfterProbeSide(int64_t) override { Drive(); }
    void AfterLink() override { Drive(); }
    void WhileLinkSteps() override { Drive(); }

    void Drive()
    {
        if (start_ < 0)
            return;
        const int64_t now = daemon_->Milliseconds();
        for (std::size_t k = 0; k < driven_.size(); ++k)
            for (; next_[k] <= now; next_[k] += driven_[k].everyMs)
                Ask(next_[k], driven_[k].commands[sent_[k]++ % driven_[k].commands.size()]);
        for (; nextScheduled_ < scheduled_.size() && start_ + scheduled_[nextScheduled_].first <= now; ++nextScheduled_)
            Ask(start_ + scheduled_[nextScheduled_].first, scheduled_[nextScheduled_].second);
    }

    // When the PC heard an error with the code on top (the last of its codes).
    std::vector<int64_t> Notices(int code) const
    {
        std::vector<int64_t> notices;
        for (const Line& line : PcLines("error ")) {
            const std::size_t codes = line.text.find("codes=") + 6;
            const std::size_t top = line.text.find_last_of(':', line.text.find(' ', codes));
            if (std::atoi(line.text.c_str() + (top == std::string::npos || top < codes ? codes : top + 1)) == code)
                notices.push_back(line.at);
        }
        return notices;
    }

    // The moments the PC asked a command that begins so.
    std::vector<int64_t> AskedAt(const std::string& prefix) const
    {
        std::vector<int64_t> at;
        for (const Asked& asked : asked_)
            if (asked.command.compare(0, prefix.size(), prefix) == 0)
                at.push_back(asked.at);
        return at;
    }

    // The PC's commands that begin so, each with what the probe shows when it shows what the
    // command asks: how long after its asking the probe showed it, before the next of them (or the
    // end); -1 where it did not.
    std::vector<int64_t> ShownAfter(const Asks& asks) const
    {
        std::vector<std::pair<int64_t, std::string>> commands;
        for (const Asked& asked : asked_)
            for (const auto& ask : asks)
                if (asked.command.compare(0, ask.first.size(), ask.first) == 0)
                    commands.push_back({asked.at, ask.second});
        std::vector<int64_t> after;
        for (std::size_t k = 0; k < commands.size(); ++k) {
            const int64_t until = k + 1 < commands.size() ? commands[k + 1].first : end_;
            const int64_t shown = daemon_->ShownFrom(commands[k].first, commands[k].second, until);
            after.push_back(shown < 0 ? -1 : shown - commands[k].first);
        }
        return after;
    }
    // How many of them the probe never showed from their asking to the next.
    int Unshown(const Asks& asks) const
    {
        const std::vector<int64_t> after = ShownAfter(asks);
        return static_cast<int>(std::count(after.begin(), after.end(), -1));
    }

    // A send of an item the probe received: whether it left it silent, and whether it took it
    // (answered it itself, not the wireless kit).
    struct Send {
        int64_t at;
        int item;
        int command;
        bool silent;
        bool taken;
    };
    // Every send of an item from the start to the end.
    std::vector<Send> Sends() const
    {
        std::vector<Send> sends;
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            const int command = std::stoi(line.text.substr(14));
            const int item = ItemOf(command);
            if (line.at < start_ || line.at > end_ || item < 0)
                continue;
            const bool silent = line.text.find(" silent") != std::string::npos;
            sends.push_back({line.at, item, command, silent, !silent && line.text.find(" status=0") != std::string::npos});
        }
        return sends;
    }

    // The sends the probe left untaken (each held the loop for one exchange), in order.
    std::vector<Send> Untakens() const
    {
        std::vector<Send> untaken;
        for (const Send& send : Sends())
            if (send.silent)
                untaken.push_back(send);
        return untaken;
    }

    // The window of the bound (or of so many milliseconds) that holds the most untaken sends (those
    // that begin at one hold the most): where it begins (-1: none), and how many.
    struct Window {
        int64_t begin = -1;
        int held = 0;
    };
    Window MostHeld(int64_t windowMs = kWindowMs) const
    {
        const std::vector<Send> untaken = Untakens();
        Window most;
        for (const Send& first : untaken) {
            const int held = static_cast<int>(std::count_if(untaken.begin(), untaken.end(), [&](const Send& u) {
                return u.at >= first.at && u.at < first.at + windowMs;
            }));
            if (held > most.held)
                most = {first.at, held};
        }
        return most;
    }

    // Whether each click's press reached the PC (within a gap after its release).
    std::vector<bool> ClicksReached() const
    {
        const std::vector<Line> events = PcLines("buttonEvent ");
        std::vector<bool> reached;
        for (const int64_t click : clicks_)
            reached.push_back(std::any_of(events.begin(), events.end(), [&](const Line& line) {
                return line.at >= click && line.at <= click + kClickMs + kGapMs
                       && line.text.find(" button=0 event=0") != std::string::npos;
            }));
        return reached;
    }
    // The 13 clicks in a row of which the fewest reached the PC: the first click, and how many.
    std::pair<int64_t, int> FewestClicks() const
    {
        const std::vector<bool> reached = ClicksReached();
        std::pair<int64_t, int> fewest = {-1, kClicksInAWindow};
        for (std::size_t k = 0; k + kClicksInAWindow <= clicks_.size(); ++k) {
            const auto from = reached.begin() + static_cast<long>(k);
            const int count = static_cast<int>(std::count(from, from + kClicksInAWindow, true));
            if (count < fewest.second)
                fewest = {clicks_[k], count};
        }
        return fewest;
    }

    // How long each change of the tip took to reach the PC, before the next change or the end;
    // -1 where it did not.
    std::vector<int64_t> TipTook() const
    {
        const std::vector<Line> tips = PcLines("newTipNumber ");
        std::vector<int64_t> took;
        for (std::size_t k = 0; k < tipChanges_.size(); ++k) {
            const int64_t at = tipChanges_[k].first;
            const int64_t until = k + 1 < tipChanges_.size() ? tipChanges_[k + 1].first : end_;
            const std::string tip = " tip=" + std::to_string(tipChanges_[k].second);
            const auto reached = std::find_if(tips.begin(), tips.end(), [&](const Line& line) {
                return line.at >= at && line.at < until && line.text.find(tip) != std::string::npos;
            });
            took.push_back(reached == tips.end() ? -1 : reached->at - at);
        }
        return took;
    }

    // A command the PC wrote after the start: when it fell due (the PC asked it then, also while
    // the loop was held; it was written as the hold ended), and the command ("setFeedbackLed 1 0
    // 400 150").
    struct Asked {
        int64_t at;
        std::string command;
    };
    std::vector<Asked> asked_;
    std::vector<int64_t> clicks_;
    // How often the tip changes from 20 s on.
    int64_t tipEveryMs_ = kTipEveryMs;
    std::vector<std::pair<int64_t, int>> tipChanges_;
    int64_t start_ = -1;
    int64_t end_ = 0;

    // The PC asks the command that fell due then: it writes it now.
    void Ask(int64_t due, const std::string& command)
    {
        asked_.push_back({due, command});
        WriteToLinkNow("send " + command);
    }

private:
    std::vector<Driven> driven_;
    std::vector<int64_t> next_;
    std::vector<std::size_t> sent_;
    Timed scheduled_;
    std::size_t nextScheduled_ = 0;
};

#endif
