// The PC's commands against the probe's faults, through Sondrix's main loop on the fake daemon's
// clock (clocked_sondrix.h), over seeded schedules. Each schedule mixes the PC's commands (the
// feedback LEDs on, off and blinking, the three-coloured LED's colours, activation and
// deactivation, beep sequences, setSettings, lifetick requests), the probe's faults (one answer
// dropped, one held back past its wait, a refusal by the wireless kit, a silence of 1 to 60 s,
// another probe plugged in during a silence) and the PC going away for a while and coming back,
// and is checked afterwards against figures of the test's own, from what the PC sent and heard
// and what the probe showed:
//
//   - whenever the probe has answered for a while, it shows, for each LED, the beeper and its
//     volume, the PC's last command since the probe was identified that was not reported failed;
//   - every lifetick request is answered before the link's steps could come further apart (a
//     probe side's hold, two answer times, and two loop periods), whatever the PC sent before it
//     and whatever the probe does;
//   - a PC whose configuration service answered a searching link is reached in that step or at
//     the next, within as long, and a PC that came back is reached within as long after the
//     link's retry interval;
//   - no step of the main loop fails.
//
// CI runs 20 schedules; K_EXPLORATION_SCHEDULES=N runs N of them, K_EXPLORATION_SEED=S the one
// schedule of seed S, as a failure names it (each schedule runs the same alone as among others).

#include "clocked_sondrix.h"
#include "error_tree_text.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// The schedule's window, after a warm-up in which the probe is found and the PC reached, and the
// quiet after it in which everything settles.
const int64_t kWarmUpMs = 10000;
const int64_t kWindowMs = 100000;
const int64_t kQuietMs = 40000;
// The three-coloured LED's hold time, as every setSettings of the schedules sets it.
const int64_t kHoldTimeMs = 1000;
// How far apart the link's steps come at most: the probe side's step between, a look for the last
// answer and a wait (two answer times) with its exchanges with the daemon, and the loop's period
// before it (a step's slack). A lifetick request is answered, and a PC whose service answered is
// reached, within it.
const int64_t kLinkStepsApartMs = 2 * ClockedSondrix::kAnswerMs + 2 * ClockedSondrix::kStep;
// A probe that left a command unanswered, or was identified, has settled this long after: its
// recovery ended or it was given up and found again.
const int64_t kProbeSettleMs = 2 * kLinkStepsApartMs + 2000;
// The blink the exterior-button LED gives a probe that was identified.
const int64_t kConnectBlinkMs = 1200;

// What the PC may ask of the probe, each item by itself.
enum Item { kAcquisition, kExterior, kColour, kBeeper, kVolume, kItems };
const char* const kItemNames[kItems] = {"acquisition LED", "exterior-button LED", "three-coloured LED", "beeper",
                                        "volume"};

// One of the PC's commands, as the schedule sends it.
struct Command {
    std::string line;       // the PC's send line
    Item item;
    int code;               // the error code of its reaction, as it names the message's class
    int64_t lastsMs;        // how long it takes to end (a blink, a hold, a sequence)
    bool on;                // a LED lit for good, the three-coloured LED activated
    int value;              // the byte of a sequence's frequency, a volume; -1 for a colour
                            // request, which shows only for its hold time
};

// Something that happens in a schedule at its moment (after the start of the window), at the
// first pause of the loop after it, or at the first after the link's step: the PC's message then
// waits for the probe side's whole next step.
struct Event {
    int64_t at;
    enum Kind { kCommand, kLifetick, kPcAway, kPcBack } kind;
    Command command;
    bool afterLink = false;
};

// One schedule: the PC's events, the daemon's probe lines, and how it reads.
struct Schedule {
    std::vector<Event> events;
    std::vector<std::pair<int64_t, std::string>> probeLines;
    std::string described;
};

Command MakeCommand(std::mt19937& random, int& frequency)
{
    switch (random() % 9) {
    case 0:
    case 1: {
        const int led = static_cast<int>(random() % 2);
        const Item item = led == 0 ? kAcquisition : kExterior;
        const std::string head = "send setFeedbackLed " + std::to_string(led) + " ";
        switch (random() % 3) {
        case 0: return {head + "-1 400 -1", item, 43800, 0, true, 0};
        case 1: return {head + "0 400 150", item, 43800, 0, false, 0};
        default: {
            const int total = 600 + 700 * static_cast<int>(random() % 3);
            return {head + std::to_string(total) + " 300 150", item, 43800, total, false, 0};
        }
        }
    }
    case 2:
    case 3: {
        const bool on = random() % 3 != 0;
        return {"send activateThreeColouredFeedbackLed " + std::string(on ? "1" : "0"), kColour, 43600, 0, on, 0};
    }
    case 4:
    case 5: {
        const int colour = static_cast<int>(random() % 2);
        // Only the activation counts for what is shown once the hold time ran out.
        return {"send setThreeColouredFeedbackLed " + std::to_string(colour), kColour, 43700, kHoldTimeMs, false, -1};
    }
    case 6: {
        // Frequencies whose bytes differ: a Nimbar's beeper takes a divider of its 21685 Hz clock.
        static const int kFrequencies[] = {100, 120, 150, 200, 250, 300, 400, 500, 700, 1000};
        const int hertz = kFrequencies[frequency++ % 10];
        const int total = random() % 2 == 0 ? 400 : 1000;
        // A tone of its own, or a tone and a pause of one length, which the probe plays itself.
        const std::string steps = random() % 2 == 0 ? std::to_string(hertz) + " 200" : std::to_string(hertz) + " 100 0 100";
        return {"send setBeeper " + std::to_string(total) + " " + steps, kBeeper, 43900, total, true, 21685 / hertz - 1};
    }
    default: {
        const int volume = static_cast<int>(random() % 3);
        return {"send setSettings " + std::to_string(volume) + " 500 " + std::to_string(kHoldTimeMs) + " 1000 2 10000 20000",
                kVolume, 44000, 0, true, volume};
    }
    }
}

Schedule MakeSchedule(unsigned seed)
{
    std::mt19937 random(seed);
    Schedule schedule;
    int frequency = 0;
    const int commands = 12 + static_cast<int>(random() % 20);
    for (int k = 0; k < commands; ++k) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        if (random() % 6 == 0)
            schedule.events.push_back({at, Event::kLifetick, {}});
        else
            schedule.events.push_back({at, Event::kCommand, MakeCommand(random, frequency)});
        schedule.events.back().afterLink = random() % 2 == 0;
    }

    // The probe's faults: silences one after the other, each perhaps ending with another probe,
    // and single answers dropped or refused, for any command or for one of those that show; and
    // below, perhaps one answer held back past its wait for one of those (the probe took the
    // command, its caller cannot know).
    const char* const shownCommands[] = {"48", "49", "50", "51", "52", "53", "54", "55", "40", "41", "42", "43",
                                         "44", "45", "46"};
    std::vector<std::pair<int64_t, int64_t>> silences;
    int64_t free = static_cast<int64_t>(random() % 20000);
    const int faults = 1 + static_cast<int>(random() % 5);
    for (int k = 0; k < faults; ++k) {
        const unsigned kind = random() % 4;
        if (kind < 2) {
            const std::string command = random() % 3 == 0 ? "" : std::string(" ") + shownCommands[random() % 15];
            const int64_t at = static_cast<int64_t>(random() % kWindowMs);
            const std::string line = kind == 0 ? "probe drop 1" + command : "probe wireless down 1" + command;
            schedule.probeLines.push_back({at, line});
            schedule.described += " [" + std::to_string(at) + " " + line + "]";
            continue;
        }
        const int64_t length = 1000 + static_cast<int64_t>(random() % 59001);
        if (free + length > kWindowMs)
            continue;
        const bool swapped = kind == 3;
        schedule.probeLines.push_back({free, "probe unplug"});
        if (swapped)
            schedule.probeLines.push_back({free + length - 1, "probe serial " + std::to_string(2346 + k)});
        schedule.probeLines.push_back({free + length, "probe plug"});
        schedule.described += " [" + std::to_string(free) + " silent " + std::to_string(length) + (swapped ? " swapped]" : "]");
        silences.push_back({free, free + length});
        free += length + 2000 + static_cast<int64_t>(random() % 15000);
    }

    // The PC going away, at any moment or during a silence, and coming back.
    int64_t pcFree = 0;
    const int absences = static_cast<int>(random() % 3);
    for (int k = 0; k < absences; ++k) {
        int64_t at = pcFree + static_cast<int64_t>(random() % 30000);
        if (!silences.empty() && random() % 2 == 0) {
            const auto& silence = silences[random() % silences.size()];
            at = std::max(pcFree, silence.first + static_cast<int64_t>(random() % (silence.second - silence.first)));
        }
        const int64_t length = 1000 + static_cast<int64_t>(random() % 20000);
        if (at + length > kWindowMs)
            break;
        schedule.events.push_back({at, Event::kPcAway, {}});
        schedule.events.push_back({at + length, Event::kPcBack, {}});
        schedule.described += " [" + std::to_string(at) + " pc away " + std::to_string(length) + "]";
        pcFree = at + length + 1000;
    }
    // An answer held back, drawn last, so that the schedules without one stay as they were.
    if (random() % 2 == 0) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        const std::string line = std::string("probe late ") + shownCommands[random() % 15];
        schedule.probeLines.push_back({at, line});
        schedule.described += " [" + std::to_string(at) + " " + line + "]";
    }
    std::stable_sort(schedule.events.begin(), schedule.events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
    return schedule;
}

class PcCommandsAgainstProbeFaults : public ClockedSondrix {
protected:
    // A moment between two steps: its time, and its place in the loop's order (the clock may
    // stand still over several steps).
    struct Moment {
        int64_t at;
        uint64_t order;
    };

    // What the probe showed at the end of a link's step.
    struct Sample {
        Moment moment;
        serifpeer::ProbeShows shows;
        bool probeConnected;
    };

    // A command as the PC sent it, the link's step that read it, and what became of it.
    struct Sent {
        Command command;
        Moment moment;
        uint64_t readIn = 0;
        enum Outcome { kUnknown, kDone, kFailed } outcome = kUnknown;
    };

    // What the schedule's run saw, on the daemon's clock.
    struct Run {
        int64_t start = 0;
        std::vector<Sample> samples;
        std::vector<Moment> identified;        // the probe side's steps that found the probe
        std::vector<std::pair<int64_t, bool>> away;   // the PC went (true) or came back
        std::vector<std::pair<int64_t, bool>> answered;  // the service answered a searching link
        std::size_t nextEvent = 0;
        bool probeConnected = false;
    };

    void RunSchedule(const Schedule& schedule)
    {
        schedule_ = &schedule;
        run_ = Run();
        sent_.clear();
        answersSeen_ = 0;
        ASSERT_NO_FATAL_FAILURE(Begin({}, true));
        // The probe found and the PC reached before the schedule begins, at the same moment
        // whatever schedule ran before.
        run_.start = daemon_->Milliseconds() + kWarmUpMs;
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        ASSERT_LT(daemon_->Milliseconds(), run_.start);
        shownFrom_ = run_.start;
        for (const auto& line : schedule.probeLines)
            daemon_->ApplyAt(run_.start + line.first, line.second);
        ASSERT_TRUE(RunMainLoop([this] { return daemon_->Milliseconds() >= run_.start + kWindowMs + kQuietMs; }))
            << ErrorTreeText();
    }

    void AfterProbeSide(int64_t) override
    {
        searchingBefore_ = link_->GetStateIndex() == Link::kConnecting;
        const bool connected = probe_->GetState() == KConnectionToProbe::kConnected;
        if (connected && !run_.probeConnected)
            run_.identified.push_back(Now());
        run_.probeConnected = connected;
        ActAsPc(false);
    }

    void AfterLink() override
    {
        for (std::size_t k = answersSeen_; k < ServiceAnswers().size(); ++k)
            run_.answered.push_back({ServiceAnswers()[k], searchingBefore_ || link_->GetStateIndex() == Link::kConnecting});
        answersSeen_ = ServiceAnswers().size();
        run_.samples.push_back({Now(), daemon_->Probe().Showing(), run_.probeConnected});
        // What was sent before it, this step read.
        for (Sent& sent : sent_)
            if (sent.readIn == 0)
                sent.readIn = run_.samples.back().moment.order;
        ActAsPc(true);
    }

    // The PC's events whose moment has come, in their order, between the steps.
    void ActAsPc(bool afterLink)
    {
        if (!schedule_ || run_.start == 0)
            return;
        const int64_t now = daemon_->Milliseconds();
        for (; run_.nextEvent < schedule_->events.size() && run_.start + schedule_->events[run_.nextEvent].at <= now;
             ++run_.nextEvent) {
            const Event& event = schedule_->events[run_.nextEvent];
            if (event.afterLink && !afterLink)
                return;
            if (event.kind == Event::kPcAway) {
                SendPcAway();
                run_.away.push_back({now, true});
            } else if (event.kind == Event::kPcBack) {
                ASSERT_TRUE(BringPcBack());
                run_.away.push_back({now, false});
            } else if (PcSession()) {
                if (event.kind == Event::kCommand) {
                    ApplyToPc(event.command.line);
                    sent_.push_back({event.command, Now()});
                }
                // Every command is followed by a lifetick request: the answers tell which
                // errors are the command's, and how long a request waits behind it.
                ApplyToPc("send getLifetick");
            }
        }
    }

    // Whether the PC has a session with the link: connected and told of the probe.
    bool PcSession() const
    {
        if (!PcConnected())
            return false;
        const std::vector<Line> connected = PcLines("connected from");
        const std::vector<Line> told = PcLines("probeConnected");
        return !connected.empty() && !told.empty() && told.back().at >= connected.back().at;
    }

    // Reads the PC's lines: each command's outcome, and each lifetick request's wait.
    void ReadPcLines()
    {
        // The commands in the order sent, each with the lifetick request behind it.
        std::size_t command = 0;
        struct Pending {
            int64_t at;
            std::size_t command;   // sent_ index of the command before the request, or none
        };
        std::vector<Pending> requests;
        std::vector<std::string> errors;
        const std::size_t none = static_cast<std::size_t>(-1);
        std::size_t lastCommand = none;
        for (const Line& line : pcLines_) {
            const std::string& text = line.text;
            if (text.rfind("connected from", 0) == 0) {
                requests.clear();
                errors.clear();
            } else if (text.rfind("sent getLifetick", 0) == 0) {
                requests.push_back({line.at, lastCommand});
                lastCommand = none;
            } else if (text.rfind("sent ", 0) == 0) {
                lastCommand = command++;
            } else if (text.rfind("error ", 0) == 0) {
                errors.push_back(text);
            } else if (text.rfind("lifetick id=", 0) == 0 && !requests.empty()) {
                const Pending request = requests.front();
                requests.erase(requests.begin());
                waits_.push_back(line.at - request.at);
                EXPECT_LE(line.at - request.at, kLinkStepsApartMs) << "a lifetick request sent at " << request.at - run_.start;
                if (request.command != none) {
                    Sent& sent = sent_[request.command];
                    const std::string code = ":" + std::to_string(sent.command.code) + ":";
                    sent.outcome = Sent::kDone;
                    for (const std::string& error : errors)
                        if (error.find(code) != std::string::npos)
                            sent.outcome = Sent::kFailed;
                }
                errors.clear();
            }
        }
        ASSERT_EQ(command, sent_.size());
    }

    // The present moment, next in the loop's order.
    Moment Now() { return {daemon_->Milliseconds(), ++order_}; }

    // What the item should show at the sample, from the PC's commands that the link read since
    // the probe was identified and that were not reported failed: false when that is not known
    // (a command whose outcome the PC never heard, one whose time is not over).
    bool Expected(Item item, const Sample& sample, const Moment& identified, serifpeer::ProbeShows& shows) const
    {
        const int64_t at = sample.moment.at;
        const Sent* last = nullptr;
        bool known = true;
        // The identification's blink, then each command, is read within a hold and carried out
        // within a step, once its own time is over.
        int64_t settled = identified.at + kConnectBlinkMs;
        for (const Sent& sent : sent_) {
            if (sent.command.item != item || sent.readIn < identified.order || sent.readIn > sample.moment.order)
                continue;
            settled = std::max(settled, sent.moment.at + sent.command.lastsMs);
            // A colour request shows only for its hold time; the activation stays.
            if (sent.outcome == Sent::kFailed || sent.command.value == -1)
                continue;
            known = sent.outcome == Sent::kDone;
            last = &sent;
        }
        if (!known || at < settled + kLinkStepsApartMs + kStep)
            return false;
        switch (item) {
        case kAcquisition: shows.acquisitionLed = last && last->command.on; return true;
        case kExterior: shows.exteriorLed = last && last->command.on; return true;
        case kColour: shows.colour = last && last->command.on ? "green" : "off"; return true;
        case kBeeper:
            // A sequence whose time ran out while the probe did not answer, or was still being
            // recovered, is over unplayed.
            shows.beeper = false;
            if (last && !Unanswered(last->moment.at - kProbeSettleMs, last->moment.at + last->command.lastsMs + kLinkStepsApartMs + kStep))
                shows.frequency = last->command.value;
            return true;
        case kVolume:
            if (!last)
                return false;
            shows.volume = last->command.value;
            return true;
        default: return false;
        }
    }

    // Whether the probe left a command unanswered (or its wireless kit answered for it, or its
    // answer was held back) from the one moment to the other.
    bool Unanswered(int64_t from, int64_t to) const
    {
        const auto first = std::lower_bound(unanswered_.begin(), unanswered_.end(), from);
        return first != unanswered_.end() && *first <= to;
    }

    // Every sample taken while the probe had answered for a while shows what the PC was told.
    void CheckSamples()
    {
        unanswered_.clear();
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            if (line.text.find(" silent") != std::string::npos || line.text.find(" incomplete") != std::string::npos
                || line.text.find(" status=224") != std::string::npos || line.text.find(" held") != std::string::npos)
                unanswered_.push_back(line.at);
        }
        for (const Sample& sample : run_.samples) {
            if (sample.moment.at < run_.start || !sample.probeConnected)
                continue;
            const auto identified = std::upper_bound(
                run_.identified.begin(), run_.identified.end(), sample.moment.order,
                [](uint64_t order, const Moment& moment) { return order < moment.order; });
            if (identified == run_.identified.begin())
                continue;
            if (Unanswered(sample.moment.at - kProbeSettleMs, sample.moment.at))
                continue;
            for (int item = 0; item < kItems; ++item) {
                serifpeer::ProbeShows expected = sample.shows;
                if (!Expected(static_cast<Item>(item), sample, *(identified - 1), expected))
                    continue;
                ++checked_[item];
                EXPECT_EQ(expected.Text(), sample.shows.Text())
                    << kItemNames[item] << " at " << sample.moment.at - run_.start;
                if (HasFailure())
                    return;
            }
        }
    }

    // Whether the PC went away, or the probe was lost (the link stops searching), within the
    // window from the moment.
    bool Interrupted(int64_t from, int64_t window) const
    {
        const auto away = std::find_if(run_.away.begin(), run_.away.end(), [&](const std::pair<int64_t, bool>& a) {
            return a.second && a.first >= from && a.first <= from + window;
        });
        const auto lost = std::find_if(run_.samples.begin(), run_.samples.end(), [&](const Sample& s) {
            return !s.probeConnected && s.moment.at >= from && s.moment.at <= from + window;
        });
        return away != run_.away.end() || lost != run_.samples.end();
    }

    // A searching link whose service answered reaches the PC in that step or at its next, and a
    // PC that came back is reached at the first step after the link's retry interval, unless
    // the PC went away meanwhile or the probe went and the link stopped searching.
    void CheckReached()
    {
        const std::vector<Line> requests = PcLines("requestConnection id=");
        const auto reachedAfter = [&](int64_t from, int64_t bound, const char* what, int64_t& longest) {
            const auto reached = std::find_if(requests.begin(), requests.end(), [&](const Line& l) { return l.at >= from; });
            ASSERT_NE(reached, requests.end()) << what << " at " << from - run_.start;
            longest = std::max(longest, reached->at - from);
            EXPECT_LE(reached->at - from, bound) << what << " at " << from - run_.start;
        };
        for (const auto& answer : run_.answered) {
            if (!answer.second || Interrupted(answer.first, kLinkStepsApartMs))
                continue;
            ++reachedChecked_;
            ASSERT_NO_FATAL_FAILURE(reachedAfter(answer.first, kLinkStepsApartMs, "the service answered", longestReach_));
        }
        const int64_t backBound = KSondrixConnectionToCorvel::kDefaultConnectRetryInterval + kLinkStepsApartMs;
        for (const auto& back : run_.away) {
            if (back.second || Interrupted(back.first, backBound))
                continue;
            ++backChecked_;
            ASSERT_NO_FATAL_FAILURE(reachedAfter(back.first, backBound, "the PC came back", longestBack_));
        }
    }

    void Summarise()
    {
        for (const Sent& sent : sent_)
            failed_ += sent.outcome == Sent::kFailed;
    }

    const Schedule* schedule_ = nullptr;
    Run run_;
    std::vector<Sent> sent_;
    uint64_t order_ = 0;
    std::vector<int64_t> unanswered_;
    std::size_t answersSeen_ = 0;
    // Over all schedules: what was checked, and how.
    std::map<int, int> checked_;
    int reachedChecked_ = 0;
    int64_t longestReach_ = 0;
    int backChecked_ = 0;
    int64_t longestBack_ = 0;
    bool searchingBefore_ = false;
    int failed_ = 0;
    std::vector<int64_t> waits_;
};

TEST_F(PcCommandsAgainstProbeFaults, ThePcIsToldTheTruthAndAnsweredInTime)
{
    unsigned first = 1;
    unsigned last = 20;
    if (const char* wanted = std::getenv("K_EXPLORATION_SCHEDULES"))
        last = static_cast<unsigned>(std::strtoul(wanted, nullptr, 10));
    if (const char* one = std::getenv("K_EXPLORATION_SEED"))
        first = last = static_cast<unsigned>(std::strtoul(one, nullptr, 10));
    for (unsigned seed = first; seed <= last; ++seed) {
        const Schedule schedule = MakeSchedule(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + schedule.described);
        ASSERT_NO_FATAL_FAILURE(RunSchedule(schedule));
        ASSERT_NO_FATAL_FAILURE(ReadPcLines());
        ASSERT_NO_FATAL_FAILURE(CheckSamples());
        ASSERT_NO_FATAL_FAILURE(CheckReached());
        Summarise();
        if (HasFailure())
            return;
    }
    // The schedules met what they are for.
    std::ostringstream figures;
    for (int item = 0; item < kItems; ++item)
        figures << kItemNames[item] << " " << checked_[item] << ", ";
    figures << "reached " << reachedChecked_ << " (longest " << longestReach_ << " ms), came back " << backChecked_
            << " (longest " << longestBack_ << " ms), refused " << failed_ << ", longest lifetick wait "
            << (waits_.empty() ? 0 : *std::max_element(waits_.begin(), waits_.end()));
    std::printf("%s\n", figures.str().c_str());
    if (first == last)
        return;
    for (int item = 0; item < kItems; ++item)
        EXPECT_GT(checked_[item], 0) << kItemNames[item];
    EXPECT_GT(reachedChecked_, 0);
    EXPECT_GT(backChecked_, 0);
    EXPECT_GT(failed_, 0);
}

}
