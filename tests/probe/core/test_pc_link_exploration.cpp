// The PC's commands against the probe's faults, through Sondrix's main loop on the fake daemon's
// clock (clocked_sondrix.h), over seeded schedules. Each schedule mixes the PC's commands (the
// feedback LEDs on, off and blinking, the three-coloured LED's colours, activation and
// deactivation, beep sequences, setSettings, lifetick requests), the probe's faults (one answer
// dropped, one held back past its wait, a refusal by the wireless kit, a silence of 1 to 60 s,
// another probe plugged in during a silence) and the PC going away for a while and coming back.
// Drawn after those, so that a schedule keeps the shape it had without them: a command the probe
// never answers from a moment on, or one the wireless kit refuses every time; PC messages that
// cannot be read (an unknown class, a setBeeper whose body holds fewer steps than it says, a
// body of the wrong size for its class); datagrams that cannot be read on the link's
// configuration connection ahead of each answer of the service (one, several, a backlog);
// button presses. The configuration service answers 3 ms after each query. Each run is checked
// afterwards against figures of the test's own, from what the PC sent and heard, what the probe
// received and what it showed:
//
//   - whenever the probe has answered for a while, it shows, for each LED, the beeper and its
//     volume, the PC's last command since the probe was identified that was not reported
//     failed, unless the item was given up since;
//   - an item (a LED, the beeper, the volume) whose command went out three times in a row and
//     was not taken (unanswered, answered late or refused by the wireless kit) is given up:
//     nothing is sent for it until the PC's next command for it or the next identification;
//     when a PC command led to it the PC hears exactly one error with the item's give-up code,
//     else none; and 8 s after the third send (its wait, one more held step, slack) the loop
//     keeps its pace: a press held two loop periods reaches the PC;
//   - a press held two loop periods while nothing keeps the probe from answering reaches the PC;
//   - every lifetick request is answered within one gap between the link's steps (5.2 s),
//     whatever the PC sent before it and whatever the probe does; one sent behind a message
//     that cannot be read, first of what the PC sent between two steps, is answered in the step
//     that read that message, which the PC hears an error for;
//   - a PC whose configuration service answered a searching link is reached in the step that
//     read the answer (within 25 ms of it, half a loop period: the step after comes a loop period
//     after the one that asked), datagrams that cannot be read ahead of it or not, and a PC that
//     came back is reached within the link's retry interval (2 s) and one gap;
//   - no step of the main loop fails.
//
// CI runs 20 schedules; K_EXPLORATION_SCHEDULES=N runs N of them, K_EXPLORATION_SEED=S the one
// schedule of seed S, as a failure names it (each schedule runs the same alone as among others).
// K_EXPLORATION_FAULTS=KIND,... applies only those of the later fault kinds (mute, refuse,
// pc-junk, config-junk, press; none for none): the schedules are drawn the same.

#include "clocked_sondrix.h"
#include "error_tree_text.h"
#include "peers/frame_wire.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cctype>
#include <cstdlib>
#include <map>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Figures of the test's own, from README's account of the probe process.
// The probe's time for each answer.
const int64_t kAnswerMs = 2500;
// A loop step starts once more than 50 ms have passed since the last one began.
const int64_t kLoopPeriodMs = 51;
// How far apart the link's steps come at most: a probe side's hold (two answer times with its
// exchanges with the daemon) and two loop periods, with slack. A lifetick request is answered
// within it.
const int64_t kGapMs = 5200;
// How often a searching link asks the configuration service.
const int64_t kRetryMs = 2000;
// How long after the configuration service's answer a PC that is there is reached: in the step
// that read the answer. The step after comes a loop period after the one that asked.
const int64_t kReachedAfterAnswerMs = 25;
// When the configuration service's answer goes after the query: well inside the 50 ms the step
// that asked waits for it.
const int kServiceDelayMs = 3;
// Sends of an item in a row that the probe did not take, after which it is given up.
const int kSendsToGiveUp = 3;
// From the third such send to the press that tells the loop keeps its pace: the send's wait (an
// answer time), at most one more held step (two answer times), and slack.
const int64_t kPressAfterGiveUpMs = 8000;
// A give-up is reported to the PC within this of its third send.
const int64_t kGiveUpReportedMs = 2 * kGapMs;

// The schedule's window, after a warm-up in which the probe is found and the PC reached, and the
// quiet after it in which everything settles.
const int64_t kWarmUpMs = 10000;
const int64_t kWindowMs = 100000;
const int64_t kQuietMs = 40000;
// The three-coloured LED's hold time, as every setSettings of the schedules sets it.
const int64_t kHoldTimeMs = 1000;
// A probe that left a command unanswered, or was identified, has settled this long after: its
// recovery ended or it was given up and found again.
const int64_t kProbeSettleMs = 2 * kGapMs + 2000;
// The blink the exterior-button LED gives a probe that was identified.
const int64_t kConnectBlinkMs = 1200;

// What the PC may ask of the probe, each item by itself; kItems for none.
enum Item { kAcquisition, kExterior, kColour, kBeeper, kVolume, kItems };
const char* const kItemNames[kItems] = {"acquisition LED", "exterior-button LED", "three-coloured LED", "beeper",
                                        "volume"};
// The error code that names each item given up.
const int kGiveUpCodes[kItems] = {40311, 40312, 40313, 40314, 40315};

// The item a probe command is for: 48/49 acquisition LED, 50/51 exterior-button LED, 52 to 55
// the colours, 40 to 42 and 46 the beeper, 43 to 45 the volume. The beep 46 with data byte 17
// is the recovery's, which no sequence of the schedules makes (their beeps are 2 or 5 of 100 ms).
Item ItemOf(int command, int data)
{
    if (command == 48 || command == 49)
        return kAcquisition;
    if (command == 50 || command == 51)
        return kExterior;
    if (command >= 52 && command <= 55)
        return kColour;
    if (command >= 43 && command <= 45)
        return kVolume;
    if (command == 40 || command == 41 || command == 42 || (command == 46 && data != 17))
        return kBeeper;
    return kItems;
}

// The later fault kinds, which K_EXPLORATION_FAULTS may leave out.
enum Kind { kMute, kRefuse, kPcJunk, kConfigJunk, kPress, kKinds };
const char* const kKindNames[kKinds] = {"mute", "refuse", "pc-junk", "config-junk", "press"};

std::array<bool, kKinds> KindsApplied()
{
    std::array<bool, kKinds> applied;
    applied.fill(true);
    const char* wanted = std::getenv("K_EXPLORATION_FAULTS");
    if (!wanted)
        return applied;
    applied.fill(false);
    std::istringstream words(std::string(wanted) + ",");
    for (std::string word; std::getline(words, word, ',');)
        for (int kind = 0; kind < kKinds; ++kind)
            applied[kind] = applied[kind] || word == kKindNames[kind];
    return applied;
}

// Whether the PC's line names the code: a number of its own within it.
bool Names(const std::string& line, int code)
{
    const std::string digits = std::to_string(code);
    for (std::size_t at = line.find(digits); at != std::string::npos; at = line.find(digits, at + 1)) {
        const bool before = at > 0 && std::isdigit(static_cast<unsigned char>(line[at - 1]));
        const std::size_t end = at + digits.size();
        const bool after = end < line.size() && std::isdigit(static_cast<unsigned char>(line[end]));
        if (!before && !after)
            return true;
    }
    return false;
}

// One of the PC's commands, as the schedule sends it.
struct Command {
    std::string line;       // the PC's send line
    Item item;              // kItems: a message that cannot be read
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
    enum Kind { kCommand, kLifetick, kPcAway, kPcBack, kUnreadable } kind;
    Command command;
    bool afterLink = false;
};

// A press of button 0: when, and for how long.
struct Press {
    int64_t at;
    int64_t heldMs;
};

// One schedule: the PC's events, the daemon's probe lines, and how it reads.
struct Schedule {
    std::vector<Event> events;
    std::vector<std::pair<int64_t, std::string>> probeLines;
    std::string described;
    // Of the later kinds: the probe's lines of each kind, the presses, and the datagrams that
    // cannot be read ahead of each answer of the service, and how long after the query.
    std::vector<std::pair<int64_t, std::string>> kindLines[kKinds];
    std::vector<Press> presses;
    int configJunk = 0;
    int configJunkAfterMs = 0;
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

// A message of the PC's that arrives whole and cannot be read, written from the wire layout.
Command MakeUnreadable(std::mt19937& random)
{
    using framepeer::U16;
    using framepeer::U32;
    std::string line;
    switch (random() % 3) {
    case 0: line = "send raw 9999 0 " + serifpeer::Hex(U32(7)); break;
    // A sequence of five steps that holds one.
    case 1: line = "send raw 439 0 " + serifpeer::Hex(U32(1000) + U16(5) + U32(440) + U32(100)); break;
    // A feedback LED command three or five words long, where it is four.
    default: line = "send raw 438 0 " + serifpeer::Hex(std::string(random() % 2 == 0 ? 12 : 20, '\0')); break;
    }
    return {line, kItems, 0, 0, false, 0};
}

// A datagram that cannot be read, written from the wire layout: cut within its header, longer by
// its header than it is, or of a class that is no message.
std::string UnreadableDatagram(int kind)
{
    using framepeer::U16;
    switch (kind % 3) {
    case 0: return U16(8) + U16(446) + U16(1).substr(0, 1);
    case 1: return U16(20) + U16(445) + U16(1) + U16(0);
    default: return U16(8) + U16(9999) + U16(1) + U16(0);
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

    // The later kinds. A command the probe never answers from a moment on, and one the wireless
    // kit refuses every time.
    if (random() % 4 != 0) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        schedule.kindLines[kMute].push_back({at, std::string("probe mute ") + shownCommands[random() % 15]});
    }
    if (random() % 2 == 0) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        schedule.kindLines[kRefuse].push_back({at, std::string("probe wireless down 1000000 ") + shownCommands[random() % 15]});
    }
    // The PC's messages that cannot be read.
    const int unreadable = static_cast<int>(random() % 4);
    for (int k = 0; k < unreadable; ++k) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        schedule.events.push_back({at, Event::kUnreadable, MakeUnreadable(random)});
        schedule.events.back().afterLink = random() % 2 == 0;
        schedule.described += " [" + std::to_string(at) + " " + schedule.events.back().command.line + "]";
    }
    // Datagrams that cannot be read ahead of each answer of the service: none, one, several or a
    // backlog.
    static const int kJunk[] = {0, 1, 3, 40};
    schedule.configJunk = kJunk[random() % 4];
    schedule.configJunkAfterMs = static_cast<int>(random() % kServiceDelayMs);
    if (schedule.configJunk > 0)
        schedule.described += " [" + std::to_string(schedule.configJunk) + " datagrams after each query]";
    // Presses of button 0, held two to four loop periods, apart.
    const int presses = static_cast<int>(random() % 4);
    for (int k = 0; k < presses; ++k) {
        const Press press {static_cast<int64_t>(random() % kWindowMs), (2 + static_cast<int64_t>(random() % 3)) * kLoopPeriodMs + 5};
        const bool apart = std::all_of(schedule.presses.begin(), schedule.presses.end(), [&](const Press& other) {
            return std::abs(other.at - press.at) > 2 * kGapMs;
        });
        if (!apart)
            continue;
        schedule.presses.push_back(press);
        schedule.kindLines[kPress].push_back({press.at, "probe press 0"});
        schedule.kindLines[kPress].push_back({press.at + press.heldMs, "probe release 0"});
    }
    for (int kind = 0; kind < kKinds; ++kind)
        if (kind != kPress)
            for (const auto& line : schedule.kindLines[kind])
                schedule.described += " [" + std::to_string(line.first) + " " + line.second + "]";
    for (const Press& press : schedule.presses)
        schedule.described += " [" + std::to_string(press.at) + " press " + std::to_string(press.heldMs) + "]";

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

    // A message as the PC sent it, the link's step that read it, and what became of it; and
    // whether nothing the PC sent was waiting before it.
    struct Sent {
        Command command;
        Moment moment;
        uint64_t readIn = 0;
        enum Outcome { kUnknown, kDone, kFailed } outcome = kUnknown;
        bool first = false;
    };

    // An item given up: its third send in a row not taken, and whether a PC command led to it
    // (known once the PC's lines are read).
    struct GiveUp {
        Item item;
        Moment moment;
        bool pcLed = false;
    };

    // A press of button 0 on the daemon's clock; for a press after a give-up, its third send.
    struct Pressed {
        int64_t at;
        int64_t release;
        int64_t afterGiveUp;
        Item item;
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
        // The probe's commands read so far, and per item the sends in a row not taken and
        // whether it is given up.
        std::size_t scanned = 0;
        std::array<int, kItems> untaken {};
        std::array<bool, kItems> givenUp {};
        std::array<bool, kItems> sentAgain {};
        std::vector<Moment> identifications;   // each identification's first command
        std::vector<GiveUp> giveUps;
        std::vector<Pressed> presses;
        bool pending = false;                  // the PC sent something since the link's step
        // What went wrong while the loop ran, told once it stopped (its output is not shown).
        std::vector<std::string> violations;
    };

    void RunSchedule(const Schedule& schedule)
    {
        schedule_ = &schedule;
        run_ = Run();
        sent_.clear();
        answersSeen_ = 0;
        junkQueries_.clear();
        SetServiceAnswerDelay(kServiceDelayMs);
        ASSERT_NO_FATAL_FAILURE(Begin({}, true));
        // The probe found and the PC reached before the schedule begins, at the same moment
        // whatever schedule ran before.
        run_.start = daemon_->Milliseconds() + kWarmUpMs;
        ASSERT_TRUE(RunMainLoop([this] { return !PcLines("probeConnected").empty(); })) << ErrorTreeText();
        ASSERT_LT(daemon_->Milliseconds(), run_.start);
        shownFrom_ = run_.start;
        for (const auto& line : schedule.probeLines)
            daemon_->ApplyAt(run_.start + line.first, line.second);
        for (int kind = 0; kind < kKinds; ++kind)
            if (applied_[kind])
                for (const auto& line : schedule.kindLines[kind])
                    daemon_->ApplyAt(run_.start + line.first, line.second);
        if (applied_[kPress])
            for (const Press& press : schedule.presses)
                run_.presses.push_back({run_.start + press.at, run_.start + press.at + press.heldMs, -1, kItems});
        const bool stepsPassed = RunMainLoop([this] { return daemon_->Milliseconds() >= run_.start + kWindowMs + kQuietMs; });
        for (const std::string& violation : run_.violations)
            ADD_FAILURE() << violation;
        ASSERT_TRUE(stepsPassed) << ErrorTreeText();
    }

    void AfterProbeSide(int64_t) override
    {
        ScanProbe();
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
        // What was sent before it, this step read: an item the PC asked for again may be sent
        // again. A colour request that the three-coloured LED ignores, not being active, asks for
        // nothing: the count goes on. (A step's activation or deactivation starts it anew
        // whatever its requests, so the LED's state after the step tells.)
        const KProbeThreeColouredFeedbackLed* colourLed = probe_->GetThreeColouredFeedbackLed();
        const bool colourActive = colourLed && colourLed->GetState() != KProbeThreeColouredFeedbackLed::kNotActive;
        for (Sent& sent : sent_) {
            if (sent.readIn != 0)
                continue;
            sent.readIn = run_.samples.back().moment.order;
            const bool ignored = sent.command.item == kColour && sent.command.value == -1 && !colourActive;
            if (sent.command.item != kItems && !ignored) {
                run_.untaken[sent.command.item] = 0;
                run_.givenUp[sent.command.item] = false;
                run_.sentAgain[sent.command.item] = false;
            }
        }
        run_.pending = false;
        ScanProbe();
        ActAsPc(true);
    }

    // Datagrams that cannot be read go to the link's configuration connection after each query
    // of the window, ahead of the service's answer.
    void OnServiceQuery(int64_t at) override
    {
        if (!schedule_ || run_.start == 0 || at < run_.start || !applied_[kConfigJunk] || schedule_->configJunk == 0)
            return;
        for (int k = 0; k < schedule_->configJunk; ++k)
            SendToConfigConnectionAt(at + schedule_->configJunkAfterMs, UnreadableDatagram(k));
        junkQueries_.push_back(at);
    }

    // The probe's commands since the last look, item by item: a send the probe did not take
    // counts, one it took starts the count anew, and the third in a row gives the item up. The
    // beeper's sends of one step (a frequency, then the beeper on, say) count as one: the step is
    // taken when all of them are, and counts once when one is not. An identification starts
    // every count anew.
    void ScanProbe()
    {
        const std::vector<ClockedDaemon::Line>& lines = daemon_->Lines();
        const ClockedDaemon::Line* beeperUntaken = nullptr;
        bool beeperTaken = false;
        for (; run_.scanned < lines.size(); ++run_.scanned) {
            const ClockedDaemon::Line& line = lines[run_.scanned];
            int command = -1;
            int data = -1;
            if (std::sscanf(line.text.c_str(), "probe command=%d data=%d", &command, &data) < 1)
                continue;
            if (command == 1) {
                run_.untaken.fill(0);
                run_.givenUp.fill(false);
                run_.sentAgain.fill(false);
                run_.identifications.push_back(Now());
                beeperUntaken = nullptr;
                beeperTaken = false;
                continue;
            }
            const Item item = ItemOf(command, data);
            if (item == kItems)
                continue;
            if (run_.givenUp[item]) {
                if (!run_.sentAgain[item])
                    run_.violations.push_back(std::string(kItemNames[item]) + " sent again at " + std::to_string(line.at - run_.start)
                                              + " (" + line.text + ") after " + std::to_string(kSendsToGiveUp)
                                              + " sends in a row not taken, before the PC's next command for it or an identification");
                run_.sentAgain[item] = true;
                continue;
            }
            const bool untaken = Untaken(line.text);
            if (item == kBeeper) {
                if (untaken && !beeperUntaken)
                    beeperUntaken = &line;
                beeperTaken = beeperTaken || !untaken;
                continue;
            }
            Count(item, line, untaken);
        }
        if (beeperUntaken || beeperTaken)
            Count(kBeeper, beeperUntaken ? *beeperUntaken : lines.back(), beeperUntaken != nullptr);
    }

    // One send of the item, taken or not, at the line.
    void Count(Item item, const ClockedDaemon::Line& line, bool untaken)
    {
        if (!untaken) {
            run_.untaken[item] = 0;
            return;
        }
        if (++run_.untaken[item] < kSendsToGiveUp)
            return;
        run_.givenUp[item] = true;
        run_.giveUps.push_back({item, {line.at, ++order_}});
        if (!applied_[kMute] && !applied_[kRefuse])
            return;
        const int64_t press = line.at + kPressAfterGiveUpMs;
        daemon_->ApplyAt(press, "probe press 0");
        daemon_->ApplyAt(press + 2 * kLoopPeriodMs + 5, "probe release 0");
        run_.presses.push_back({press, press + 2 * kLoopPeriodMs + 5, line.at, item});
    }

    // Whether the probe's line tells of a command it did not take as far as its sender can know:
    // left unanswered or cut short, answered by the wireless kit, or its answer held back.
    static bool Untaken(const std::string& text)
    {
        return text.find(" silent") != std::string::npos || text.find(" incomplete") != std::string::npos
               || text.find(" status=224") != std::string::npos || text.find(" held") != std::string::npos;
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
            } else if (PcSession() && (event.kind != Event::kUnreadable || applied_[kPcJunk])) {
                if (event.kind != Event::kLifetick) {
                    sent_.push_back({event.command, Now()});
                    sent_.back().first = !run_.pending;
                    ApplyToPc(event.command.line);
                }
                // Every command is followed by a lifetick request: the answers tell which
                // errors are the command's, and how long a request waits behind it.
                ApplyToPc("send getLifetick");
                run_.pending = true;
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
            uint64_t step;
            std::size_t command;   // sent_ index of the message before the request, or none
        };
        std::vector<Pending> requests;
        std::vector<Line> errors;
        const std::size_t none = static_cast<std::size_t>(-1);
        std::size_t lastCommand = none;
        for (const Line& line : pcLines_) {
            const std::string& text = line.text;
            if (text.rfind("connected from", 0) == 0) {
                requests.clear();
                errors.clear();
            } else if (text.rfind("sent getLifetick", 0) == 0) {
                requests.push_back({line.at, line.step, lastCommand});
                lastCommand = none;
            } else if (text.rfind("sent ", 0) == 0) {
                lastCommand = command++;
            } else if (text.rfind("error ", 0) == 0) {
                errors.push_back(line);
            } else if (text.rfind("lifetick id=", 0) == 0 && !requests.empty()) {
                const Pending request = requests.front();
                requests.erase(requests.begin());
                waits_.push_back(line.at - request.at);
                EXPECT_LE(line.at - request.at, kGapMs) << "a lifetick request sent at " << request.at - run_.start;
                if (request.command != none) {
                    Sent& sent = sent_[request.command];
                    sent.outcome = Sent::kDone;
                    for (const Line& error : errors)
                        if (sent.command.item != kItems && Names(error.text, sent.command.code))
                            sent.outcome = Sent::kFailed;
                    if (sent.command.item == kItems && sent.first) {
                        ++unreadableChecked_;
                        EXPECT_EQ(line.step, request.step + 1)
                            << "the lifetick request behind " << sent.command.line << " sent at "
                            << request.at - run_.start << " was answered at " << line.at - run_.start << ", "
                            << line.step - request.step - 1 << " of the link's steps after the one that read it";
                        EXPECT_FALSE(errors.empty()) << "no error for " << sent.command.line << " sent at "
                                                     << request.at - run_.start;
                    }
                }
                errors.clear();
            }
        }
        ASSERT_EQ(command, sent_.size());
    }

    // The present moment, next in the loop's order.
    Moment Now() { return {daemon_->Milliseconds(), ++order_}; }

    // Whether the item was given up, or the PC told so, after the moment and by the sample.
    bool GivenUpSince(Item item, const Moment& since, const Sample& sample) const
    {
        for (const GiveUp& giveUp : run_.giveUps)
            if (giveUp.item == item && giveUp.moment.order > since.order && giveUp.moment.order <= sample.moment.order)
                return true;
        for (const Line& line : PcLines("error "))
            if (Names(line.text, kGiveUpCodes[item]) && line.at >= since.at && line.at <= sample.moment.at)
                return true;
        return false;
    }

    // What the item should show at the sample, from the PC's commands that the link read since
    // the probe was identified and that were not reported failed: false when that is not known
    // (a command whose outcome the PC never heard, one whose time is not over, an item given up
    // since its last command or the identification).
    bool Expected(Item item, const Sample& sample, const Moment& identified, serifpeer::ProbeShows& shows) const
    {
        const int64_t at = sample.moment.at;
        const Sent* last = nullptr;
        bool known = true;
        // The identification's blink, then each command, is read within a hold and carried out
        // within a step, once its own time is over.
        int64_t settled = identified.at + kConnectBlinkMs;
        Moment since = identified;
        for (const Sent& sent : sent_) {
            if (sent.command.item != item || sent.readIn < identified.order || sent.readIn > sample.moment.order)
                continue;
            settled = std::max(settled, sent.moment.at + sent.command.lastsMs);
            // A colour request shows only for its hold time; the activation stays.
            if (sent.outcome == Sent::kFailed || sent.command.value == -1)
                continue;
            known = sent.outcome == Sent::kDone;
            last = &sent;
            since = {sent.moment.at, sent.readIn};
        }
        if (!known || at < settled + kGapMs + kLoopPeriodMs || GivenUpSince(item, since, sample))
            return false;
        switch (item) {
        case kAcquisition: shows.acquisitionLed = last && last->command.on; return true;
        case kExterior: shows.exteriorLed = last && last->command.on; return true;
        case kColour: shows.colour = last && last->command.on ? "green" : "off"; return true;
        case kBeeper:
            // A sequence whose time ran out while the probe did not answer, or was still being
            // recovered, is over unplayed.
            shows.beeper = false;
            if (last && !Unanswered(last->moment.at - kProbeSettleMs, last->moment.at + last->command.lastsMs + kGapMs + kLoopPeriodMs))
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
    // answer was held back) from the one moment to the other, of any item but the one.
    bool Unanswered(int64_t from, int64_t to, Item except = kItems) const
    {
        const auto earlier = [](const std::pair<int64_t, Item>& line, int64_t at) { return line.first < at; };
        for (auto first = std::lower_bound(unanswered_.begin(), unanswered_.end(), from, earlier);
             first != unanswered_.end() && first->first <= to; ++first)
            if (except == kItems || first->second != except)
                return true;
        return false;
    }

    // Every sample taken while the probe had answered for a while shows what the PC was told.
    void CheckSamples()
    {
        unanswered_.clear();
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            int command = -1;
            int data = -1;
            std::sscanf(line.text.c_str(), "probe command=%d data=%d", &command, &data);
            if (Untaken(line.text))
                unanswered_.push_back({line.at, ItemOf(command, data)});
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

    // Whether the PC went away, its connection closed or began anew, or the probe was lost (the
    // link stops searching), within the window from the moment.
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

    // Whether the PC had one session with the link, told of the probe, from the one moment to
    // the other.
    bool OneSession(int64_t from, int64_t to) const
    {
        const auto before = std::find_if(run_.away.rbegin(), run_.away.rend(),
                                         [&](const std::pair<int64_t, bool>& a) { return a.first <= from; });
        if (before != run_.away.rend() && before->second)
            return false;
        if (Interrupted(from, to - from))
            return false;
        int64_t told = -1;
        for (const Line& line : pcLines_) {
            if (line.at > to)
                break;
            const bool within = line.at >= from;
            if (line.text.rfind("probeConnected", 0) == 0)
                told = line.at;
            if (within && (line.text.rfind("closed", 0) == 0 || line.text.rfind("connected from", 0) == 0
                           || line.text.rfind("probeDisconnected", 0) == 0))
                return false;
        }
        return told >= 0 && told <= from;
    }

    // A searching link whose service answered reaches the PC in the step that read the answer,
    // and a PC that came back is reached at the first step after the link's retry interval,
    // unless the PC went away meanwhile or the probe went and the link stopped searching. The
    // service answers well within the 50 ms the step that asked waits, so no answer is one that
    // only the next step can read (as one later than the wait would be): each is held to the
    // tight bound.
    void CheckReached()
    {
        const std::vector<Line> requests = PcLines("requestConnection id=");
        const auto reachedAfter = [&](int64_t from, int64_t bound, const std::string& what, int64_t& longest) {
            const auto reached = std::find_if(requests.begin(), requests.end(), [&](const Line& l) { return l.at >= from; });
            ASSERT_NE(reached, requests.end()) << what << " at " << from - run_.start;
            longest = std::max(longest, reached->at - from);
            EXPECT_LE(reached->at - from, bound) << what << " at " << from - run_.start;
        };
        for (const auto& answer : run_.answered) {
            if (!answer.second || Interrupted(answer.first, kGapMs))
                continue;
            ++reachedChecked_;
            const bool junk = std::any_of(junkQueries_.begin(), junkQueries_.end(), [&](int64_t query) {
                return query <= answer.first && answer.first <= query + kGapMs;
            });
            reachedBehindJunk_ += junk;
            ASSERT_NO_FATAL_FAILURE(reachedAfter(answer.first, kReachedAfterAnswerMs,
                                                 junk ? "the service answered behind datagrams that cannot be read"
                                                      : "the service answered",
                                                 longestReach_));
        }
        const int64_t backBound = kRetryMs + kGapMs;
        for (const auto& back : run_.away) {
            if (back.second || Interrupted(back.first, backBound))
                continue;
            ++backChecked_;
            ASSERT_NO_FATAL_FAILURE(reachedAfter(back.first, backBound, "the PC came back", longestBack_));
        }
    }

    // Each give-up the PC's command led to is told to the PC once, within its time, and one of
    // Sondrix's own commands not at all, while the PC and the probe stayed.
    void CheckGiveUps()
    {
        const std::vector<Line> errors = PcLines("error ");
        for (std::size_t k = 0; k < run_.giveUps.size(); ++k) {
            GiveUp& giveUp = run_.giveUps[k];
            // Led by the PC: the last command for the item that the link read since the
            // identification (before the sends, as a command read starts the count anew) was
            // carried out; none: Sondrix's own. One that failed at once changed nothing, and
            // whose sends followed it is not told apart here: what the PC hears is not checked.
            const auto identification = std::find_if(
                run_.identifications.rbegin(), run_.identifications.rend(),
                [&](const Moment& moment) { return moment.order < giveUp.moment.order; });
            const uint64_t from = identification == run_.identifications.rend() ? 0 : identification->order;
            // A colour request while the LED is not active (not activated since the
            // identification, or last deactivated) is ignored: it leads to nothing.
            const Sent* last = nullptr;
            bool active = false;
            for (const Sent& sent : sent_) {
                if (sent.command.item != giveUp.item || sent.readIn <= from || sent.readIn >= giveUp.moment.order)
                    continue;
                const bool request = sent.command.item == kColour && sent.command.value == -1;
                if (request && !active)
                    continue;
                if (sent.command.item == kColour && !request && sent.outcome == Sent::kDone)
                    active = sent.command.on;
                last = &sent;
            }
            if (last && last->outcome != Sent::kDone)
                continue;
            giveUp.pcLed = last != nullptr;
            int64_t end = giveUp.moment.at + kGiveUpReportedMs;
            for (std::size_t next = k + 1; next < run_.giveUps.size(); ++next)
                if (run_.giveUps[next].item == giveUp.item) {
                    end = std::min(end, run_.giveUps[next].moment.at);
                    break;
                }
            if (!OneSession(giveUp.moment.at - kGapMs, giveUp.moment.at + kGiveUpReportedMs))
                continue;
            const auto told = std::count_if(errors.begin(), errors.end(), [&](const Line& line) {
                return line.at >= giveUp.moment.at && line.at < end && Names(line.text, kGiveUpCodes[giveUp.item]);
            });
            ++giveUpsChecked_[giveUp.pcLed];
            EXPECT_EQ(told, giveUp.pcLed ? 1 : 0)
                << kItemNames[giveUp.item] << " given up at " << giveUp.moment.at - run_.start << ", "
                << (giveUp.pcLed ? "a PC command led to it: the PC is told once" : "Sondrix's own command: the PC is not told");
        }
    }

    // A press held two loop periods reaches the PC where nothing else keeps the probe from
    // answering: after a give-up, once its third send's wait and one more held step are over.
    void CheckPresses()
    {
        const std::vector<Line> events = PcLines("buttonEvent");
        for (const Pressed& press : run_.presses) {
            if (press.release + kGapMs > run_.start + kWindowMs + kQuietMs)
                continue;
            const bool overlaps = std::any_of(run_.presses.begin(), run_.presses.end(), [&](const Pressed& other) {
                return &other != &press && other.release >= press.at - kGapMs && other.at <= press.release + kGapMs;
            });
            const bool held = press.afterGiveUp >= 0
                                  ? Unanswered(press.at - 2 * kGapMs, press.release, press.item)
                                        || Unanswered(press.afterGiveUp + 1, press.release)
                                  : Unanswered(press.at - 2 * kGapMs, press.release);
            const bool identified = std::any_of(run_.identified.begin(), run_.identified.end(), [&](const Moment& m) {
                return m.at >= press.at - 2 * kGapMs && m.at <= press.release;
            });
            if (overlaps || held || identified || !OneSession(press.at - 2 * kGapMs, press.release + kGapMs))
                continue;
            ++pressesChecked_[press.afterGiveUp >= 0];
            const bool reached = std::any_of(events.begin(), events.end(), [&](const Line& line) {
                return line.at >= press.at && line.at <= press.release + kGapMs
                       && line.text.find(" button=0 event=0") != std::string::npos;
            });
            EXPECT_TRUE(reached) << "a press from " << press.at - run_.start << " to " << press.release - run_.start
                                 << (press.afterGiveUp >= 0 ? " after a give-up at " + std::to_string(press.afterGiveUp - run_.start) : "")
                                 << " did not reach the PC: the loop did not keep its pace";
        }
    }

    void Summarise()
    {
        for (const Sent& sent : sent_)
            failed_ += sent.command.item != kItems && sent.outcome == Sent::kFailed;
    }

    const Schedule* schedule_ = nullptr;
    const std::array<bool, kKinds> applied_ = KindsApplied();
    Run run_;
    std::vector<Sent> sent_;
    uint64_t order_ = 0;
    std::vector<std::pair<int64_t, Item>> unanswered_;
    std::size_t answersSeen_ = 0;
    std::vector<int64_t> junkQueries_;
    // Over all schedules: what was checked, and how.
    std::map<int, int> checked_;
    int reachedChecked_ = 0;
    int reachedBehindJunk_ = 0;
    int64_t longestReach_ = 0;
    int backChecked_ = 0;
    int64_t longestBack_ = 0;
    bool searchingBefore_ = false;
    int failed_ = 0;
    int unreadableChecked_ = 0;
    std::array<int, 2> giveUpsChecked_ {};
    std::array<int, 2> pressesChecked_ {};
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
    std::string left;
    for (int kind = 0; kind < kKinds; ++kind)
        if (!applied_[kind])
            left += std::string(" ") + kKindNames[kind];
    for (unsigned seed = first; seed <= last; ++seed) {
        const Schedule schedule = MakeSchedule(seed);
        SCOPED_TRACE("seed " + std::to_string(seed) + (left.empty() ? "" : " (left out:" + left + ")") + ":"
                     + schedule.described);
        ASSERT_NO_FATAL_FAILURE(RunSchedule(schedule));
        ASSERT_NO_FATAL_FAILURE(ReadPcLines());
        ASSERT_NO_FATAL_FAILURE(CheckSamples());
        ASSERT_NO_FATAL_FAILURE(CheckReached());
        ASSERT_NO_FATAL_FAILURE(CheckGiveUps());
        ASSERT_NO_FATAL_FAILURE(CheckPresses());
        Summarise();
        if (std::getenv("K_DUMP_PROBE")) for (const auto& l : daemon_->Lines()) if (l.text.rfind("probe command=3",0)!=0 && l.text.rfind("probe command=2",0)!=0 && l.text.rfind("probe command=1",0)!=0) std::printf("daemon %lld: %s\n", (long long)(l.at - run_.start), l.text.c_str());
        if (HasFailure())
            return;
    }
    // The schedules met what they are for.
    std::ostringstream figures;
    for (int item = 0; item < kItems; ++item)
        figures << kItemNames[item] << " " << checked_[item] << ", ";
    figures << "reached " << reachedChecked_ << " (behind junk " << reachedBehindJunk_ << ", longest " << longestReach_
            << " ms), came back " << backChecked_ << " (longest " << longestBack_ << " ms), refused " << failed_
            << ", longest lifetick wait " << (waits_.empty() ? 0 : *std::max_element(waits_.begin(), waits_.end()))
            << ", unreadable " << unreadableChecked_ << ", given up " << giveUpsChecked_[1] << " told and "
            << giveUpsChecked_[0] << " own, presses " << pressesChecked_[0] << " and " << pressesChecked_[1]
            << " after a give-up";
    std::printf("%s\n", figures.str().c_str());
    if (first == last)
        return;
    for (int item = 0; item < kItems; ++item)
        EXPECT_GT(checked_[item], 0) << kItemNames[item];
    EXPECT_GT(reachedChecked_, 0);
    EXPECT_GT(backChecked_, 0);
    EXPECT_GT(failed_, 0);
    if (applied_[kPcJunk]) {
        EXPECT_GT(unreadableChecked_, 0);
    }
    if (applied_[kConfigJunk]) {
        EXPECT_GT(reachedBehindJunk_, 0);
    }
    if (applied_[kMute] || applied_[kRefuse]) {
        EXPECT_GT(giveUpsChecked_[0] + giveUpsChecked_[1], 0);
    }
    if (applied_[kPress]) {
        EXPECT_GT(pressesChecked_[0], 0);
    }
}

}
