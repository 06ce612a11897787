// What the PC hears of its commands for every item the probe shows, after every outcome of a send,
// over the whole small space of cases: the probe side stepped as the main loop steps it against
// the fake daemon and probe on the daemon's clock (probe_side_steps.h). A row is an item (either
// feedback LED, the three-coloured LED, the beeper's switch or its frequency, the volume), a first
// command whose first send is taken, taken with its answer lost (it comes only with the probe's
// next answer), left untaken or kept back by the pace, then the PC's next command (the earlier
// value back, the same again, a third value) whose first send has one of those outcomes, the item
// paced (two other items' sends left untaken just before) or not; and, a first send taken, the
// earlier value back or a third value asked while another item's send left untaken holds the loop
// for its recovery, its send going at the first step after it. In every row, "seen" and "last
// known" being what the item's answers told, on time or late:
//   - every notice stands for a command the probe was not seen to show, none told twice;
//   - a command the probe was last known to show hears nothing;
//   - a command the probe was neither seen nor last known to show whose first send is kept back
//     hears so at once, within two steps;
//   - a command the probe does not show while it stays the PC's latest hears so within its item's
//     wait;
//   - a command asked while another item's recovery holds the loop, whose send goes and is taken at
//     the first step after it, hears nothing.
// Beside them, an answer that comes after its wait, within the look for it before the next
// command or with the probe's next answer, tells what the probe took, for every item.

#include "message/KBeepStep.h"
#include "probe/device/KConnectionToProbeStateConnected.h"
#include "probe/device/KProbeBeeper.h"
#include "probe/device/KProbeFeedbackLed.h"
#include "probe/device/KProbeItemFailures.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"
#include "probe_side_steps.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <string>
#include <vector>

namespace {

using State = KConnectionToProbeStateConnected;

const int64_t kAnswerMs = KProbeMetaCommunicator::kProbeAnswerMilliseconds;
// An exchange the probe does not take holds the loop for its wait and the recovery's look.
const int64_t kExchangeMs = 2 * kAnswerMs + 2 * (KSondrixMainLoop::kStepPeriodMs + 1);
// An answer late within the look comes this long after its command: past the command's wait,
// before the look for it before the next command gives up.
const int kLateMs = kAnswerMs + 500;
// A command the probe does not show hears so within its item's longest wait and an exchange.
const int64_t kToldWithinMs = KProbeItemFailures::kWaitMs + kExchangeMs;
// A row looks on after the next command in spans of this, until the probe has shown it for so
// long, or its item's wait is over.
const int64_t kLookMs = 5000;
const int64_t kShownForMs = 15000;
// Long enough that no hold, lighting or tone of a row ends within it.
const int kLongMs = 600000;

enum Outcome { kTaken, kLost, kUntaken, kKeptBack, kOutcomes, kHeld = kOutcomes };
const char* const kOutcomeNames[] = {"taken", "taken, its answer lost", "untaken", "kept back", "held by another item's recovery"};
enum Next { kEarlierBack, kSameAgain, kThird, kNexts };
const char* const kNextNames[] = {"the earlier value back", "the same again", "a third value"};

using Ask = std::function<int(KConnectionToProbe&)>;

// One value the PC asks of an item: how, the command byte (and data byte, or -1) sent for it, and
// what the probe shows when it shows it.
struct Value {
    const char* name;
    Ask ask;
    int byte;
    int data;
    const char* shows;
    // What shows it while a command before it holds (red, held over an orange request: orange
    // comes after it).
    const char* over = nullptr;
};

// An item as the rows drive it: its values A, B and C, the bytes whose sends tell what the probe
// shows of it, its notice, its send bound, and what comes before A.
struct Item {
    const char* name;
    std::array<Value, 3> values;
    std::vector<int> bytes;
    int code;
    std::function<KProbeSendBound&(KConnectionToProbe&)> bound;
    Ask setup;
    // Whether the PC's command sends at once, and fails at once when its send is not taken.
    bool atOnce;
};

Ask Led(int led, int duration)
{
    return [=](KConnectionToProbe& c) { return c.SetFeedbackLed(led, duration, 400, -1); };
}
Ask Tone(int total, int frequency)
{
    return [=](KConnectionToProbe& c) { return c.SetBeeper(total, {{frequency, 1000}}); };
}
Ask Volume(int level)
{
    return [=](KConnectionToProbe& c) { return c.SetSettings(level, 1500, kLongMs, 0, 5); };
}
Ask Colour(int colour)
{
    return [=](KConnectionToProbe& c) { return c.SetThreeColouredFeedbackLed(colour); };
}

const std::vector<Item>& Items()
{
    using Colours = KProbeThreeColouredFeedbackLed;
    static const std::vector<Item> items = {
        {"the acquisition LED",
         {{{"lit", Led(0, -1), 48, -1, "acquisition=on"},
           {"dark", Led(0, 0), 49, -1, "acquisition=off"},
           {"lit for ten minutes", Led(0, kLongMs), 48, -1, "acquisition=on"}}},
         {48, 49}, State::kErrorAcquisitionLedWaits,
         [](KConnectionToProbe& c) -> KProbeSendBound& { return c.GetFeedbackLed(0)->GetSendBound(); }, {}, false},
        {"the exterior-button LED",
         {{{"lit", Led(1, -1), 50, -1, "exterior=on"},
           {"dark", Led(1, 0), 51, -1, "exterior=off"},
           {"lit for ten minutes", Led(1, kLongMs), 50, -1, "exterior=on"}}},
         {50, 51}, State::kErrorExteriorButtonLedWaits,
         [](KConnectionToProbe& c) -> KProbeSendBound& { return c.GetFeedbackLed(1)->GetSendBound(); }, {}, false},
        {"the three-coloured LED",
         {{{"orange", Colour(Colours::kRequestOrange), 54, -1, "colour=orange", "colour=red"},
           {"red", Colour(Colours::kRequestRed), 52, -1, "colour=red"},
           {"off", [](KConnectionToProbe& c) { return c.ActivateThreeColouredFeedbackLed(false); }, 55, -1, "colour=off"}}},
         {52, 53, 54, 55}, State::kErrorThreeColouredLedWaits,
         [](KConnectionToProbe& c) -> KProbeSendBound& { return c.GetThreeColouredFeedbackLed()->GetSendBound(); },
         [](KConnectionToProbe& c) {
             const int held = c.SetSettings(1, 1500, kLongMs, 0, 5);
             return held != 0 ? held : c.ActivateThreeColouredFeedbackLed(true);
         },
         true},
        {"the beeper's switch",
         {{{"a tone without end", Tone(-1, 1000), 40, -1, "beeper=on"},
           {"silence", Tone(-1, 0), 41, -1, "beeper=off"},
           {"a tone of ten minutes", Tone(kLongMs, 1000), 40, -1, "beeper=on"}}},
         {40, 41}, State::kErrorBeeperWaits,
         [](KConnectionToProbe& c) -> KProbeSendBound& { return c.GetBeeper()->GetBeeperBound(); }, {}, false},
        {"the beeper's frequency",
         {{{"a tone of 1000", Tone(-1, 1000), 42, 20, "beeper=on frequency=20"},
           {"a tone of 2000", Tone(-1, 2000), 42, 9, "beeper=on frequency=9"},
           {"a tone of 3000", Tone(-1, 3000), 42, 6, "beeper=on frequency=6"}}},
         {40, 41, 42}, State::kErrorBeeperWaits,
         [](KConnectionToProbe& c) -> KProbeSendBound& { return c.GetBeeper()->GetBeeperBound(); }, {}, false},
        {"the volume",
         {{{"1", Volume(1), 44, -1, "volume=1"}, {"2", Volume(2), 45, -1, "volume=2"}, {"0", Volume(0), 43, -1, "volume=0"}}},
         {43, 44, 45}, State::kErrorVolumeWaits,
         [](KConnectionToProbe& c) -> KProbeSendBound& { return c.GetBeeper()->GetVolumeBound(); }, {}, true},
    };
    return items;
}

struct Row {
    std::size_t item;
    Outcome first;
    Next next;
    Outcome then;
    bool paced;
};

std::string Name(const Row& row)
{
    return std::string(Items()[row.item].name) + (row.paced ? ", paced" : ", not paced") + ": the first send "
           + kOutcomeNames[row.first] + ", then " + kNextNames[row.next] + ", its send " + kOutcomeNames[row.then];
}

// Every row. A send is kept back only where something holds it back: not paced, no row keeps one
// back.
std::vector<Row> Rows()
{
    std::vector<Row> rows;
    for (std::size_t item = 0; item < Items().size(); ++item)
        for (const bool paced : {false, true})
            for (int first = 0; first < kOutcomes; ++first)
                for (int next = 0; next < kNexts; ++next)
                    for (int then = 0; then < kOutcomes; ++then)
                        if (paced || (first != kKeptBack && then != kKeptBack))
                            rows.push_back({item, Outcome(first), Next(next), Outcome(then), paced});
    for (std::size_t item = 0; item < Items().size(); ++item)
        for (const bool paced : {false, true})
            for (const Next next : {kEarlierBack, kThird})
                rows.push_back({item, kTaken, next, kHeld, paced});
    return rows;
}

class EveryOutcome : public ProbeSideSteps, public ::testing::WithParamInterface<std::size_t> {
protected:
    // A command of the row: when it was asked, until when it was the PC's latest, its value, and
    // whether it failed at once (and heard its own error).
    struct Command {
        const Value* value;
        int64_t asked = 0;
        // The daemon's lines before its asking.
        std::size_t lines = 0;
        int64_t until = 0;
        bool failedAtOnce = false;
        // Whether a command before it holds over it (red over an orange request).
        bool over = false;
    };
    // A send of the item's bytes: when, its byte and data, and when its answer came (-1: never).
    struct Send {
        std::size_t line;
        int64_t at;
        int byte;
        int data;
        int64_t answered;
    };

    const Item& item() const { return Items()[row_.item]; }
    KProbeSendBound& Bound() const { return item().bound(*connection_); }

    static KMillisecondStamp Stamp(int64_t ms)
    {
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(ms / 1000);
        stamp.milliseconds = static_cast<uint16_t>(ms % 1000);
        return stamp;
    }
    // Whether the item's send may go when the command is asked (the volume and the colours send at
    // once, a millisecond on) or in the next step, as far as the bound over all items tells.
    bool MayGoNext() const
    {
        return meta_->GetLoopBound().MayGo(&Bound(), Stamp(item().atOnce ? daemon_->Milliseconds() + 1 : NextStep()));
    }

    // Steps until the condition holds before a step, for at most so long; whether it held.
    bool StepsUntilBefore(const std::function<bool()>& holds, int64_t mostMs)
    {
        const int64_t end = daemon_->Milliseconds() + mostMs;
        while (!holds()) {
            if (daemon_->Milliseconds() >= end || !Step())
                return false;
        }
        return true;
    }

    // The probe side started, the item's setup done; paced, two other items' sends were left
    // untaken once each, the first temperature sensor's and a single-colour LED's lighting, and
    // the window holds their two exchanges.
    void Begin(bool paced)
    {
        Start();
        // The exterior-button LED's connect blink is over.
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 2000)) << ErrorTreeText();
        if (paced) {
            const int otherLed = row_.item == 0 ? 1 : 0;
            ASSERT_TRUE(daemon_->Apply("probe drop 1 26"));
            ASSERT_TRUE(daemon_->Apply("probe drop 1 " + std::string(otherLed == 0 ? "48" : "50")));
            ASSERT_EQ(0, connection_->SetFeedbackLed(otherLed, -1, 400, -1));
            ASSERT_TRUE(StepsUntilBefore(
                [&] { return meta_->GetLoopBound().HeldWithin(Stamp(NextStep())) == 2 && !meta_->IsRecovering(); }, 60000))
                << "the item never came to be paced";
        }
        if (item().setup) {
            ASSERT_EQ(0, item().setup(*connection_)) << ErrorTreeText();
        }
    }

    // The command is asked now: a millisecond after the last step's events, before the next
    // step's, so that every moment of the row lies plainly before or after it.
    void Asked(Command& command)
    {
        daemon_->Advance(1);
        command.asked = daemon_->Milliseconds();
        command.lines = daemon_->Lines().size();
    }

    // The line that gives the next send of the value the outcome; none for one taken or kept back.
    static std::string OutcomeLine(Outcome outcome, const Value& value)
    {
        if (outcome == kLost)
            return "probe late " + std::to_string(value.byte);
        if (outcome == kUntaken)
            return "probe drop 1 " + std::to_string(value.byte);
        return "";
    }

    // Another item's send, a single-colour LED's, is left untaken in the next step and holds the
    // loop for its recovery; that step comes once the item, were it paced by that exchange too,
    // would be kept back until the recovery is over, and may go at the first step after it.
    void HoldTheLoop()
    {
        const int otherLed = row_.item == 0 ? 1 : 0;
        KProbeSendBound& other = connection_->GetFeedbackLed(otherLed)->GetSendBound();
        const KProbeLoopBound& loop = meta_->GetLoopBound();
        ASSERT_TRUE(StepsUntilBefore(
            [&] {
                const KMillisecondStamp next = Stamp(NextStep());
                const std::vector<Send> sends = Sends();
                const int64_t pace = loop.GetPace(&Bound(), next);
                const int64_t since = NextStep() - (sends.empty() ? 0 : sends.back().at);
                // Asked an answer time after this step, the first step after the recovery two, each
                // with a few steps to spare.
                const int64_t paced = pace + KProbeLoopBound::kPaceMs;
                const bool keptOnlyByTheHold = pace == 0 || (since >= paced - 2 * kAnswerMs + 6 * kStep && since < paced - kAnswerMs - 6 * kStep);
                return !meta_->IsRecovering() && loop.MayGo(&other, next) && keptOnlyByTheHold;
            },
            120000))
            << "no moment to hold the loop";
        const std::string led = otherLed == 0 ? "acquisition=on" : "exterior=on";
        const bool lit = ShowsAt(daemon_->Milliseconds()).find(led) != std::string::npos;
        ASSERT_TRUE(daemon_->Apply("probe drop 1 " + std::to_string(48 + 2 * otherLed + (lit ? 1 : 0))));
        ASSERT_EQ(0, connection_->SetFeedbackLed(otherLed, lit ? 0 : -1, 400, -1));
        ASSERT_TRUE(Step()) << ErrorTreeText();
        ASSERT_TRUE(meta_->IsRecovering()) << "the other item's send was taken";
    }

    // Asks the command with the outcome for its first send: kept back, at once while the item may
    // not go; held, while another item's recovery holds the loop; else the moment it may, the
    // outcome's line given to the probe first.
    void AskWith(Command& command, Outcome outcome)
    {
        if (outcome == kHeld) {
            ASSERT_NO_FATAL_FAILURE(HoldTheLoop());
        } else if (outcome != kKeptBack) {
            ASSERT_TRUE(StepsUntilBefore([&] { return MayGoNext() && !meta_->IsRecovering(); }, 120000)) << "the item never came to go";
            const std::string line = OutcomeLine(outcome, *command.value);
            if (!line.empty()) {
                ASSERT_TRUE(daemon_->Apply(line));
            }
        } else {
            ASSERT_TRUE(StepsUntilBefore([&] { return !meta_->IsRecovering(); }, 20000));
            const KProbeLoopBound& loop = meta_->GetLoopBound();
            ASSERT_FALSE(MayGoNext()) << "nothing keeps the item's send back: held " << loop.HeldWithin(Stamp(NextStep()))
                                      << ", pace " << loop.GetPace(&Bound(), Stamp(NextStep())) << Story({}, Sends(), Notices());
        }
        Asked(command);
        command.failedAtOnce = command.value->ask(*connection_) != 0;
    }

    // The sends of the item's bytes, with the moments their answers came: on time, or late (the
    // probe's late answer sent), or never (left silent).
    std::vector<Send> Sends() const
    {
        std::vector<Send> sends;
        const std::vector<ClockedDaemon::Line>& lines = daemon_->Lines();
        for (std::size_t k = 0; k < lines.size(); ++k) {
            const std::string& text = lines[k].text;
            if (text.rfind("probe command=", 0) != 0)
                continue;
            const int byte = std::stoi(text.substr(14));
            if (std::find(item().bytes.begin(), item().bytes.end(), byte) == item().bytes.end())
                continue;
            const std::size_t data = text.find(" data=");
            Send send {k, lines[k].at, byte, data == std::string::npos ? -1 : std::stoi(text.substr(data + 6)), -1};
            if (text.find(" silent") != std::string::npos || text.find(" status=224") != std::string::npos)
                send.answered = -1;
            else if (text.find(" held") == std::string::npos)
                send.answered = lines[k].at;
            else
                for (std::size_t j = k + 1; j < lines.size() && send.answered < 0; ++j)
                    if (lines[j].text.rfind("probe late answer sent", 0) == 0 || lines[j].text.rfind("probe held answer sent", 0) == 0)
                        send.answered = lines[j].at;
            sends.push_back(send);
        }
        return sends;
    }

    // Whether the probe showed the value at the moment; with over, what shows it while a command
    // before it holds.
    bool ShowsValue(int64_t at, const Value& value, bool over) const
    {
        return ShowsAt(at).find(over && value.over != nullptr ? value.over : value.shows) != std::string::npos;
    }

    // Whether what the item's answers told by the moment shows the value: the last send of the
    // item before it (seen) was answered by then and left the probe showing it; or, last known,
    // the last answered send did, whatever went unanswered after it.
    bool Seen(const std::vector<Send>& sends, int64_t at, const Value& value, bool over = false) const
    {
        const Send* last = nullptr;
        for (const Send& send : sends)
            if (send.at < at)
                last = &send;
        return last != nullptr && last->answered >= 0 && last->answered <= at && ShowsValue(last->answered, value, over);
    }
    bool LastKnown(const std::vector<Send>& sends, int64_t at, const Value& value, bool over) const
    {
        const Send* last = nullptr;
        for (const Send& send : sends)
            if (send.at < at && send.answered >= 0 && send.answered <= at)
                last = &send;
        return last != nullptr && ShowsValue(last->answered, value, over);
    }
    // Whether the command was seen shown at some moment of its life up to the moment.
    bool SeenWithin(const std::vector<Send>& sends, const Command& command, int64_t until) const
    {
        if (Seen(sends, command.asked, *command.value, command.over))
            return true;
        for (const Send& send : sends)
            if (send.answered >= command.asked && send.answered < until && Seen(sends, send.answered + 1, *command.value, command.over))
                return true;
        return false;
    }
    // The moments the link heard the item's notice.
    std::vector<int64_t> Notices() const
    {
        std::vector<int64_t> at;
        for (const Report& report : reports_)
            if (report.call.rfind("OnError() ", 0) == 0
                && std::stoi(report.call.substr(report.call.find(' ', 10) + 1)) == item().code)
                at.push_back(report.at);
        return at;
    }

    // The row as the probe and the link saw it, for a failure: the commands, the item's sends and
    // their answers, what the probe showed and the notices.
    std::string Story(const std::vector<Command>& commands, const std::vector<Send>& sends, const std::vector<int64_t>& notices) const
    {
        std::string story;
        const auto ms = [](int64_t at) { return std::to_string(at - kStart); };
        for (const Command& command : commands)
            story += "\n  asked " + std::string(command.value->name) + " at " + ms(command.asked) + (command.failedAtOnce ? ", failed at once" : "");
        for (const Send& send : sends)
            story += "\n  sent " + std::to_string(send.byte) + (send.data >= 0 ? " " + std::to_string(send.data) : "") + " at " + ms(send.at)
                     + (send.answered < 0 ? ", no answer" : ", answered at " + ms(send.answered)) + "; shows " + ShowsAt(send.at);
        for (const int64_t at : notices)
            story += "\n  notice at " + ms(at);
        return story;
    }

    // The first send for the command while it was the PC's latest, if any.
    static const Send* FirstSend(const std::vector<Send>& sends, const Command& command)
    {
        const auto first = std::find_if(sends.begin(), sends.end(), [&](const Send& send) {
            return send.line >= command.lines && send.byte == command.value->byte && (command.value->data < 0 || send.data == command.value->data);
        });
        return first == sends.end() || first->at >= command.until ? nullptr : &*first;
    }
    // Whether the send went as soon as the outcome lets it: at the next step, or held, at the first
    // step after the recovery.
    static bool WentAtOnce(const Send& send, const Command& command, Outcome outcome)
    {
        return send.at <= command.asked + (outcome == kHeld ? kAnswerMs + kStep : 0) + kStep;
    }

    // Whether the first send for the command had the outcome the row gives it; a command the
    // probe is seen to show sends nothing (nor does a colour request while red holds). Held, a
    // command that sends at once fails so only while nothing paces it (the recovery refuses its
    // send); paced, it is kept back until the recovery is over.
    void CheckOutcome(const std::vector<Command>& commands, const Command& command, Outcome outcome)
    {
        const std::vector<Send> sends = Sends();
        const Send* first = FirstSend(sends, command);
        if (outcome == kHeld) {
            EXPECT_FALSE(command.failedAtOnce && (!item().atOnce || row_.paced))
                << command.value->name << ": held, failed at once" << Story(commands, sends, Notices());
        }
        if (first == nullptr)
            return;
        const bool went = WentAtOnce(*first, command, outcome);
        const bool asPlanned = outcome == kKeptBack                     ? !went
                               : outcome == kTaken || outcome == kHeld ? went && first->answered == first->at
                               : outcome == kLost                      ? went && first->answered > first->at
                                                                       : went && first->answered < 0;
        EXPECT_TRUE(asPlanned) << command.value->name << ": its first send, at " << first->at - kStart << " ms, was not "
                               << kOutcomeNames[outcome] << Story(commands, sends, Notices());
    }

    void Check(const std::vector<Command>& commands)
    {
        const std::vector<Send> sends = Sends();
        const std::vector<int64_t> notices = Notices();
        const std::string story = Story(commands, sends, notices);
        std::vector<int64_t> told(commands.size(), -1);
        for (const int64_t at : notices) {
            // The oldest command asked before it, not told yet nor failed at once, that the probe
            // is not seen to show, the PC's latest; or was never seen to show in its life.
            std::size_t owner = commands.size();
            for (std::size_t k = 0; k < commands.size() && owner == commands.size(); ++k) {
                const Command& command = commands[k];
                const bool seen = at < command.until ? Seen(sends, at, *command.value, command.over) : SeenWithin(sends, command, command.until);
                if (command.asked <= at && told[k] < 0 && !command.failedAtOnce && !seen)
                    owner = k;
            }
            ASSERT_LT(owner, commands.size()) << "a notice at " << at - kStart << " ms stands for no command the probe was not seen to show" << story;
            told[owner] = at;
            const Command& command = commands[owner];
            EXPECT_FALSE(LastKnown(sends, at, *command.value, command.over))
                << command.value->name << ", asked at " << command.asked - kStart << " ms, told at " << at - kStart
                << " ms while the probe was last known to show it" << story;
        }
        for (std::size_t k = 0; k < commands.size(); ++k) {
            const Command& command = commands[k];
            const int64_t due = command.asked + kToldWithinMs;
            if (command.failedAtOnce || command.until <= due || SeenWithin(sends, command, due + 1))
                continue;
            EXPECT_TRUE(told[k] >= 0 && told[k] <= due)
                << command.value->name << ", asked at " << command.asked - kStart << " ms, not shown and "
                << (told[k] < 0 ? std::string("never told") : "told only at " + std::to_string(told[k] - kStart) + " ms") << story;
        }
        // What waits for a send that may not go, not shown as far as is known, hears so at once.
        for (std::size_t k = 1; k < commands.size(); ++k) {
            const Command& command = commands[k];
            const Outcome outcome = k == 1 ? row_.first : row_.then;
            if (outcome != kKeptBack || command.failedAtOnce || LastKnown(sends, command.asked, *command.value, command.over))
                continue;
            EXPECT_TRUE(told[k] >= 0 && told[k] <= command.asked + 2 * kStep)
                << command.value->name << ", asked at " << command.asked - kStart << " ms, kept back and "
                << (told[k] < 0 ? std::string("never told") : "told only at " + std::to_string(told[k] - kStart) + " ms") << story;
        }
        // What waited only for another item's recovery, sent and taken at the first step after it,
        // hears nothing.
        const Send* held = row_.then == kHeld ? FirstSend(sends, commands[2]) : nullptr;
        if (held != nullptr && WentAtOnce(*held, commands[2], kHeld) && held->answered == held->at) {
            EXPECT_LT(told[2], 0) << commands[2].value->name << ", asked at " << commands[2].asked - kStart
                                  << " ms while another item's recovery held the loop, taken at the first step after it and told"
                                  << story;
        }
    }

    Row row_ {};
};

TEST_P(EveryOutcome, TheRuleHolds)
{
    row_ = Rows()[GetParam()];
    const Item& item = this->item();
    SCOPED_TRACE(Name(row_));
    ASSERT_NO_FATAL_FAILURE(Begin(row_.paced));
    // A, shown.
    Command a {&item.values[0]};
    ASSERT_TRUE(StepsUntilBefore([&] { return MayGoNext() && !meta_->IsRecovering(); }, 120000));
    Asked(a);
    ASSERT_EQ(0, a.value->ask(*connection_)) << ErrorTreeText();
    ASSERT_TRUE(StepsUntilBefore([&] { return Seen(Sends(), daemon_->Milliseconds(), *a.value); }, 120000)) << "A never shown";
    reports_.clear();

    // The first command, B, and its outcome settled: shown, its answer come or given up, or kept
    // back in its first turn.
    Command b {&item.values[1]};
    ASSERT_NO_FATAL_FAILURE(AskWith(b, row_.first));
    ASSERT_TRUE(Step()) << ErrorTreeText();
    ASSERT_TRUE(StepsUntilBefore([&] { return !meta_->IsRecovering(); }, 20000));

    const Value& nextValue = row_.next == kEarlierBack ? item.values[0] : row_.next == kSameAgain ? item.values[1] : item.values[2];
    Command n {&nextValue};
    ASSERT_NO_FATAL_FAILURE(AskWith(n, row_.then));
    // On until the probe was seen to show it for a while, or its item's wait is over.
    for (;;) {
        ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + kLookMs)) << ErrorTreeText();
        const int64_t now = daemon_->Milliseconds();
        if (now >= n.asked + kToldWithinMs + kLookMs || (now >= n.asked + kShownForMs && Seen(Sends(), now - kShownForMs, *n.value)))
            break;
    }
    // Red asked before an orange request, and not failed at once, holds over it for the row.
    n.over = !b.failedAtOnce;
    // Each command is the PC's latest until a later one that did not fail at once.
    std::vector<Command> commands = {a, b, n};
    for (std::size_t k = 0; k < commands.size(); ++k) {
        commands[k].until = daemon_->Milliseconds();
        for (std::size_t j = commands.size(); j-- > k + 1;)
            if (!commands[j].failedAtOnce)
                commands[k].until = commands[j].asked;
    }
    CheckOutcome(commands, commands[1], row_.first);
    CheckOutcome(commands, commands[2], row_.then);
    ASSERT_EQ(Connection::kConnected, connection_->GetState());
    Check(commands);
}

INSTANTIATE_TEST_SUITE_P(Rows, EveryOutcome, ::testing::Range<std::size_t>(0, Rows().size()),
                         [](const ::testing::TestParamInfo<std::size_t>& info) { return "row" + std::to_string(info.param); });

// An answer that comes after its wait tells what the probe took, for every item: A is shown, B's
// send is taken and answered late, within the look for its answer before the next command, or only
// with the probe's next answer. B is not sent again; B asked again then sends nothing, the probe
// seen to show it; A asked back is sent at the item's next turn, not only made sure of; the PC
// hears nothing. A colour or a volume, which failed at once (the PC heard so), is sent back to A at
// the item's next turn. A late answer of the wireless kit's tells nothing of the probe: B is sent
// again.
class LateAnswers : public EveryOutcome {
};

TEST_F(LateAnswers, AnAnswerAfterItsWaitTellsWhatTheProbeTook)
{
    enum Late { kWithinTheLook, kWithTheNext, kTheKits };
    const char* const lateNames[] = {"the answer within the look", "the answer with the probe's next", "the kit's answer late"};
    for (std::size_t item = 0; item < Items().size(); ++item)
        for (const Late late : {kWithinTheLook, kWithTheNext, kTheKits})
            for (const Next next : {kSameAgain, kEarlierBack}) {
                row_ = {item, kLost, next, kTaken, false};
                const Item& it = Items()[item];
                SCOPED_TRACE(std::string(it.name) + ", " + lateNames[late] + ", then " + kNextNames[next]);
                ASSERT_NO_FATAL_FAILURE(Begin(false));
                Command a {&it.values[0]};
                Asked(a);
                ASSERT_EQ(0, a.value->ask(*connection_)) << ErrorTreeText();
                ASSERT_TRUE(StepsUntilBefore([&] { return Seen(Sends(), daemon_->Milliseconds(), *a.value); }, 20000));
                reports_.clear();
                Command b {&it.values[1]};
                const std::string byte = std::to_string(b.value->byte);
                ASSERT_TRUE(daemon_->Apply("probe late " + byte + (late == kWithinTheLook ? " " + std::to_string(kLateMs) : "")));
                if (late == kTheKits) {
                    ASSERT_TRUE(daemon_->Apply("probe wireless down 1 " + byte));
                }
                Asked(b);
                b.failedAtOnce = b.value->ask(*connection_) != 0;
                ASSERT_TRUE(Step()) << ErrorTreeText();
                ASSERT_TRUE(StepsUntilBefore([&] { return !meta_->IsRecovering(); }, 20000));
                ASSERT_TRUE(StepsUntil(daemon_->Milliseconds() + 2000)) << ErrorTreeText();
                const std::vector<Send> before = Sends();
                // What went after B's own send: B again (the kit's answer told nothing), or, for
                // what failed at once, A.
                const auto after = [&](const Value& value) {
                    return std::count_if(before.begin(), before.end(), [&](const Send& send) {
                        return send.line > b.lines && send.byte == value.byte && (value.data < 0 || send.data == value.data);
                    });
                };
                const std::string story = Story({a, b}, before, Notices());
                if (it.atOnce) {
                    ASSERT_TRUE(b.failedAtOnce);
                    EXPECT_TRUE(Seen(before, daemon_->Milliseconds(), *a.value)) << story;
                    EXPECT_EQ(std::vector<int64_t>(), Notices()) << story;
                    if (HasFailure())
                        return;
                    continue;
                }
                EXPECT_EQ(late == kTheKits ? 1 : 0, after(*b.value) - 1) << story;
                ASSERT_TRUE(Seen(before, daemon_->Milliseconds(), *b.value)) << story;
                Command n {next == kSameAgain ? b.value : a.value};
                Asked(n);
                n.failedAtOnce = n.value->ask(*connection_) != 0;
                ASSERT_TRUE(StepsUntil(n.asked + 10000)) << ErrorTreeText();
                const std::vector<Send> sends = Sends();
                const auto sent = std::count_if(sends.begin(), sends.end(), [&](const Send& send) {
                    return send.line >= n.lines && send.byte == n.value->byte && (n.value->data < 0 || send.data == n.value->data);
                });
                EXPECT_FALSE(n.failedAtOnce);
                EXPECT_EQ(next == kSameAgain ? 0 : 1, sent) << Story({a, b, n}, sends, Notices());
                EXPECT_TRUE(Seen(sends, daemon_->Milliseconds(), *n.value)) << Story({a, b, n}, sends, Notices());
                EXPECT_EQ(std::vector<int64_t>(), Notices()) << Story({a, b, n}, sends, Notices());
                if (HasFailure())
                    return;
            }
}

// A command the probe is last known to show, replaced before its item's turn, shares the fate of
// the command that replaced it only where it is not shown: A is shown, B's send is left untaken (so
// that A is last known), and in one step the PC asks X and then B again, whose send is kept back
// by the pace and which hears so. X, for what the probe is last known to show (A again: a colour,
// the volume, a LED's light, a tone without end at its frequency, or silence), is carried out as
// it is asked and hears nothing, nor does B, which shares its fate: one notice, B's again. X a tone
// that ends, which the probe shows only by playing it, is told with B again, and B with it: three.
// And a command replaced before the answer of its send that failed
// came, late, was carried out: B's send taken and answered with the probe's next answer, and A
// asked back in the step before the answer came: one notice, A's (its send kept back).
TEST_F(LateAnswers, ACommandCarriedOutHearsNothingWhenReplacedBeforeItsTurn)
{
    const Value silence = {"silence", Tone(-1, 0), 41, -1, "beeper=off"};
    const Value tone = {"a tone without end", Tone(-1, 1000), 40, -1, "beeper=on"};
    const struct {
        std::size_t item;
        // A and B where not the item's own, and what is shown before A (so that B sends one
        // command); X (none: A asked back before B's late answer came).
        const Value* a;
        const Value* b;
        const Value* before;
        const Value* x;
        std::size_t notices;
    } cases[] = {
        {0, nullptr, nullptr, nullptr, &Items()[0].values[0], 1},
        {1, nullptr, nullptr, nullptr, &Items()[1].values[0], 1},
        {2, nullptr, nullptr, nullptr, &Items()[2].values[0], 1},
        {3, nullptr, nullptr, nullptr, &Items()[3].values[0], 1},
        {3, &silence, &tone, &tone, &silence, 1},
        {3, nullptr, nullptr, nullptr, &Items()[3].values[2], 3},
        {4, nullptr, nullptr, nullptr, &Items()[4].values[0], 1},
        {5, nullptr, nullptr, nullptr, &Items()[5].values[0], 1},
        {0, nullptr, nullptr, nullptr, nullptr, 1},
        {4, nullptr, nullptr, nullptr, nullptr, 1},
    };
    for (const auto& c : cases) {
        row_ = {c.item, kUntaken, kEarlierBack, kKeptBack, true};
        const Item& it = Items()[c.item];
        const Value& a = c.a ? *c.a : it.values[0];
        const Value& b = c.b ? *c.b : it.values[1];
        SCOPED_TRACE(std::string(it.name) + ": " + a.name + ", then " + b.name
                     + (c.x ? std::string(" untaken, then ") + c.x->name + " and " + b.name : std::string(" answered late, then ") + a.name));
        ASSERT_NO_FATAL_FAILURE(Begin(true));
        if (c.before) {
            ASSERT_EQ(0, c.before->ask(*connection_)) << ErrorTreeText();
            ASSERT_TRUE(StepsUntilBefore([&] { return Seen(Sends(), daemon_->Milliseconds(), *c.before); }, 120000));
        }
        Command first {&a};
        ASSERT_TRUE(StepsUntilBefore([&] { return MayGoNext() && !meta_->IsRecovering(); }, 120000));
        Asked(first);
        ASSERT_EQ(0, first.value->ask(*connection_)) << ErrorTreeText();
        ASSERT_TRUE(StepsUntilBefore([&] { return Seen(Sends(), daemon_->Milliseconds(), a); }, 120000)) << "A never shown";
        reports_.clear();
        Command second {&b};
        ASSERT_NO_FATAL_FAILURE(AskWith(second, c.x ? kUntaken : kLost));
        std::vector<Command> commands = {first, second};
        if (!c.x) {
            // Its send fails in the next step, and its answer comes in the step after.
            ASSERT_TRUE(Step()) << ErrorTreeText();
            Command back {&a};
            Asked(back);
            EXPECT_EQ(0, back.value->ask(*connection_)) << ErrorTreeText();
            commands.push_back(back);
        } else {
            ASSERT_TRUE(Step()) << ErrorTreeText();
            ASSERT_TRUE(StepsUntilBefore([&] { return !meta_->IsRecovering(); }, 20000));
            ASSERT_FALSE(MayGoNext()) << "nothing keeps the item's sends back";
            for (const Value* value : {c.x, &b}) {
                Command command {value};
                Asked(command);
                EXPECT_EQ(0, command.value->ask(*connection_)) << ErrorTreeText();
                commands.push_back(command);
            }
        }
        ASSERT_TRUE(StepsUntil(commands.back().asked + 60000)) << ErrorTreeText();
        EXPECT_EQ(c.notices, Notices().size()) << Story(commands, Sends(), Notices());
        if (HasFailure())
            return;
    }
}

}
