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
// button presses; a PC that sends one of its commands again and again, every 2 to 12 s; short
// faults of one to six sends of one command left untaken (unanswered, answered after their wait,
// or answered by the wireless kit), after which the probe takes it; two or three commands never
// answered from one moment on; the tip's or a temperature's reading never answered; hiccups in a
// pattern (the first send of every, or every second, new command of a LED left untaken, the PC
// switching that LED every 2 to 12 s); hiccups at random (one send in 2 to 20 of the items left
// untaken, never three in a row). Long runs of half an hour hold the PC's commands every few
// seconds and hiccups in a pattern, or at random with or without a command never answered. The
// configuration service answers 3 ms after each query. Each run is checked afterwards against
// figures of the test's own, from what the PC sent and heard, what the probe received and what
// it showed:
//
//   - whenever the probe has answered for a while, it shows, for each LED, the beeper and its
//     volume, the PC's last command since the probe was identified that was not reported
//     failed, unless the item waits (its last send was not taken, the PC heard that it waits, or
//     the one bound kept it);
//   - one bound over all items, whatever fails and however its failures are phased, a fault's
//     first minute too, across a probe identified anew: every exchange held went while fewer than
//     five were held in the 90 s before it, whichever probe's, and in any 90 s the probe side's
//     steps longer than a second held the loop for no more than five exchanges (two answer times
//     and two loop periods each), the recovery's own unanswered looks beside them; and every send
//     of an item went while fewer than five were held, and none while its pace surely kept it
//     (below);
//   - the fair line: an item with something to send (the tip, read every second, and again after
//     a reading not taken; the temperatures every 6 s; a LED after a send not taken) is tried,
//     once its own wait is over, by its stated time: at the first moment the loop is free, the
//     window has room and the item is not paced (by the window's exchanges unless they are all
//     one other item's, or all its own while its own do not pace it: its last two tries held, or
//     it is past its own budget of two held exchanges a minute), its pace running from its last
//     try (a reading not taken too, an answer of the wireless kit none), and a gap for its step,
//     or past each untaken exchange that went before it at such a moment; and in the line's
//     order: before an item that wanted to send goes one whose last try lies further back, or the
//     tip or one that may have waited 30 s itself, and once it has waited 30 s only one that may
//     have waited so long and whose last try lies further back;
//   - after a short fault the item is sent again and taken by that stated time; after a spell of
//     the kit's answers of a second or less, which fails nothing and paces nothing, within two
//     seconds of the moment the line lets it go, the PC hearing nothing of the spell; a change
//     that must reach the probe at once and that the kit answered for fails at once and owes
//     nothing;
//   - a rare hiccup (a lone failure of an item within its own budget, so that its own exchanges
//     surely do not pace it, no other item in its first failures near) is sent again by that
//     stated time from the recovery's end, and the PC hears nothing of it before the item's next
//     failure where the bound did not keep it;
//   - the PC's notices that a command is not carried out (40311 to 40315) stand for the item's
//     commands in their order, one each: none for a command whose ask the probe showed all
//     along, nor for the item's latest while the probe shows what it asks (Sondrix knowing what
//     it showed); and every command the probe never showed, Sondrix knowing, whose sends failed
//     twice or that lived long, is told;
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
// CI runs 35 schedules, six kept beside them (4014, 4131, 4365, 5409, 4192, 4292), and three long
// runs; K_EXPLORATION_SCHEDULES=N runs N schedules and none kept, K_EXPLORATION_SEED=S the one
// schedule of seed S, as a failure names it (each schedule runs the same alone as among others),
// K_EXPLORATION_LONG=N the first N long runs and K_EXPLORATION_LONG_SEED=S the one of seed S.
// K_EXPLORATION_FAULTS=KIND,... applies only those of the later fault kinds (mute, refuse,
// pc-junk, config-junk, press, renew, short, multi, reads, pattern, random; none for none): the
// schedules are drawn the same.

#include "clocked_sondrix.h"
#include "error_tree_text.h"
#include "peers/frame_wire.h"
#include "probe/device/KProbeThreeColouredFeedbackLed.h"
#include "probe/held_steps.h"
#include "test_part.h"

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

// Figures of the test's own, from docs/probe.md's account of the probe process.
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
// What an exchange the probe does not take holds the loop for: its wait and the recovery's look
// in the next step, an answer time and a loop period each.
const int64_t kExchangeMs = 2 * kAnswerMs + 2 * kLoopPeriodMs;
// The one bound over all items, the loop's (a probe identified anew keeps it; its items are new
// items): a send goes only while fewer than kMostHeld exchanges are held in the kBoundWindowMs
// before it, whoever's they are, the tip's readings included; each exchange counts from its
// send. While the window holds h >= 2 of them, an item tries at most once in h x kPaceMs since
// its last try (the tip's readings once in h x kTipPaceMs), unless they are all one other item's,
// or all its own while its own exchanges do not pace it. A try is a send that went out and that
// the wireless kit did not answer: a reading not taken is one, an answer of the kit holds nothing
// and is none. An item's own exchanges pace it when its last two tries in a row both held, or
// while it is past its own budget: more than kOwnBudget of its held exchanges in the last
// kOwnPeriodMs, or kOwnBudget that were two hiccups (a taken try between them) less than
// kCloseHiccupsMs apart; once past it at a try or a refused send, it stays so while any of its own
// exchanges is left in the window. The items that have waited kFirstUntilMs in the line go first
// (the tip first of them, then the one waiting longest), then the tip, then the others, the one
// whose last try lies furthest back first; an item waits from its first send that could not go
// after its last try until its next try. After three failures in a row an item waits:
// kFirstWaitMs after the failure that made them three, kWaitMs after each later one while they
// stay three or more. Its failures in a row are the more of its sends not taken since the probe
// last took one, and, for any one command, that command's failures since the probe last took a
// command of the item that had failed itself; a command that has not failed for
// kCommandFailuresKeptMs counts no more from the item's next failure. The kit's answers within the
// first kShortKitSpellMs of a spell are no failures.
const int kMostHeld = 5;
const int64_t kBoundWindowMs = 90000;
const int64_t kPaceMs = 9000;
const int64_t kTipPaceMs = 4000;
const int kOwnBudget = 2;
const int64_t kOwnPeriodMs = 60000;
const int64_t kCloseHiccupsMs = 20000;
const int64_t kFirstUntilMs = 30000;
const int kFailuresBeforeWait = 3;
const int64_t kFirstWaitMs = 30000;
const int64_t kWaitMs = 55000;
const int64_t kCommandFailuresKeptMs = 165000;
// The slack given to the moments the probe process stamps an exchange with and decides on a
// send, against the daemon's: its steps come a loop period apart, and the link's step between
// them may send what must reach the probe at once first.
const int64_t kStampMs = 2 * kLoopPeriodMs;
// Held exchanges a kind of fault makes count for what it exercised past its first stretch.
const int64_t kFreeMs = 20000;
const int64_t kMinuteMs = 60000;
// After a spell of the wireless kit's answers of a second or less the item is sent again within
// two seconds.
const int64_t kRiddenOutMs = 2000;
const int64_t kShortKitSpellMs = 1000;
// A command of the PC's that the probe never showed for this long, its item having had its turns,
// either waited or failed: it is told.
const int64_t kLongUnshownMs = 20000;
// The code under a command that failed because the wireless kit answered for the probe.
const int kKitAnsweredCode = 45125;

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

// What the PC may ask of the probe, each item by itself, then what the probe process reads by
// itself; kItems for none.
enum Item { kAcquisition, kExterior, kColour, kBeeper, kVolume, kTip, kTemperatures, kItems };
// The items the PC asks for.
const int kPcItems = kTip;
const char* const kItemNames[kItems] = {"acquisition LED", "exterior-button LED", "three-coloured LED", "beeper",
                                        "volume", "tip", "temperatures"};
// The error code that tells the PC its command for the item is not carried out now.
const int kWaitCodes[kPcItems] = {40311, 40312, 40313, 40314, 40315};

// How often the probe process reads the item by itself: the tip every second (every two while a
// new tip is confirmed), the temperatures every 6 s; 0 for what the PC asks.
int64_t ReadEveryMs(Item item)
{
    return item == kTip ? 2000 : item == kTemperatures ? 6000 : 0;
}

// The item a probe command is for: 48/49 acquisition LED, 50/51 exterior-button LED, 52 to 55
// the colours, 40 to 42 and 46 the beeper, 43 to 45 the volume, 34 the tip, 26 to 29 the
// temperatures. The beep 46 with data byte 17 is the recovery's, which no sequence of the
// schedules makes (their beeps are 2 or 5 of 100 ms).
Item ItemOf(int command, int data)
{
    if (command == 34)
        return kTip;
    if (command >= 26 && command <= 29)
        return kTemperatures;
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
enum Kind { kMute, kRefuse, kPcJunk, kConfigJunk, kPress, kRenew, kShort, kMulti, kReads, kPattern, kRandom, kKinds };
const char* const kKindNames[kKinds] = {"mute", "refuse", "pc-junk", "config-junk", "press", "renew", "short",
                                        "multi", "reads", "pattern", "random"};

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

// A short fault: from the moment, the probe leaves so many sends of the command untaken, and
// then takes it again.
struct ShortFault {
    int64_t at;
    int command;
    enum Kind { kUnanswered, kLate, kKit } kind;
    int sends;
};
const char* const kShortFaultNames[] = {"unanswered", "answered late", "answered by the kit"};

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
    std::vector<ShortFault> shortFaults;
    // The events of the renewing PC, applied with that kind, and of the PC switching a LED whose
    // hiccups follow a pattern, applied with that one.
    std::vector<Event> renewals;
    std::vector<Event> switches;
    // From when to when hiccups in a pattern or at random run, of each of those kinds.
    std::vector<std::pair<int64_t, int64_t>> hiccups[kKinds];
    // How long the schedule's window lasts.
    int64_t windowMs = kWindowMs;
};

// The commands of the items, as the probe's hiccups at random leave them untaken: all but the
// beep, which is also the recovery's.
const char* const kItemCommands = "26 27 28 29 34 40 41 42 43 44 45 48 49 50 51 52 53 54 55";

// Hiccups in a pattern, from a moment to another: the probe leaves the first send of every, or
// every second, new command of one LED untaken and takes the send after it, while the PC switches
// that LED every 2 to 12 s.
void AddPattern(std::mt19937& random, Schedule& schedule, int64_t from, int64_t until)
{
    const int led = static_cast<int>(random() % 2);
    const int every = 1 + static_cast<int>(random() % 2);
    const int64_t period = 2000 + static_cast<int64_t>(random() % 10001);
    const std::string commands = led == 0 ? "48 49" : "50 51";
    schedule.kindLines[kPattern].push_back({from, "probe hiccup " + std::to_string(every) + " " + commands});
    schedule.kindLines[kPattern].push_back({until, "probe hiccup 0"});
    schedule.hiccups[kPattern].push_back({from, until});
    const Item item = led == 0 ? kAcquisition : kExterior;
    const std::string head = "send setFeedbackLed " + std::to_string(led) + " ";
    bool on = true;
    for (int64_t at = from; at < until; at += period, on = !on) {
        const Command command = on ? Command {head + "-1 400 -1", item, 43800, 0, true, 0}
                                   : Command {head + "0 400 150", item, 43800, 0, false, 0};
        schedule.switches.push_back({at, Event::kCommand, command});
        schedule.switches.back().afterLink = random() % 2 == 0;
    }
}

// Hiccups at random, from a moment to another: each send of an item (of every item, or of those
// whose commands are given) left untaken with a chance of one in 2 to 20, never three in a row.
void AddRandomHiccups(std::mt19937& random, Schedule& schedule, int64_t from, int64_t until,
                      const std::string& commands = kItemCommands)
{
    const int oneIn = 2 + static_cast<int>(random() % 19);
    const unsigned seed = static_cast<unsigned>(random());
    schedule.kindLines[kRandom].push_back(
        {from, "probe hiccups " + std::to_string(oneIn) + " " + std::to_string(seed) + " " + commands});
    schedule.kindLines[kRandom].push_back({until, "probe hiccups 0 0"});
    schedule.hiccups[kRandom].push_back({from, until});
}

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

// The schedule's later kinds in its description, and its events in their order.
void Describe(Schedule& schedule)
{
    for (int kind = 0; kind < kKinds; ++kind)
        if (kind != kPress)
            for (const auto& line : schedule.kindLines[kind])
                schedule.described += " [" + std::to_string(line.first) + " " + line.second + "]";
    for (const Press& press : schedule.presses)
        schedule.described += " [" + std::to_string(press.at) + " press " + std::to_string(press.heldMs) + "]";
    if (!schedule.switches.empty())
        schedule.described += " [" + schedule.switches.front().command.line + " and back every "
                              + std::to_string(schedule.switches.size() > 1 ? schedule.switches[1].at - schedule.switches[0].at : 0)
                              + "]";
    std::stable_sort(schedule.events.begin(), schedule.events.end(),
                     [](const Event& a, const Event& b) { return a.at < b.at; });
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
    // A PC that sends one of its commands again and again: most often for the item whose command
    // the probe never answers, from a moment after that begins.
    if (random() % 4 != 0) {
        Command command = MakeCommand(random, frequency);
        int64_t from = static_cast<int64_t>(random() % kWindowMs);
        if (!schedule.kindLines[kMute].empty() && random() % 4 != 0) {
            const auto& mute = schedule.kindLines[kMute].front();
            const Item item = ItemOf(std::atoi(mute.second.c_str() + mute.second.rfind(' ') + 1), -1);
            for (int tries = 0; tries < 100 && command.item != item; ++tries)
                command = MakeCommand(random, frequency);
            from = std::min(kWindowMs - 1, mute.first + static_cast<int64_t>(random() % 20000));
        }
        const int64_t every = 2000 + static_cast<int64_t>(random() % 10001);
        const int64_t until = std::min(kWindowMs, from + 20000 + static_cast<int64_t>(random() % 40001));
        for (int64_t at = from; at < until; at += every) {
            schedule.renewals.push_back({at, Event::kCommand, command});
            schedule.renewals.back().afterLink = random() % 2 == 0;
        }
        schedule.described += " [" + std::to_string(from) + " to " + std::to_string(until) + " every " + std::to_string(every)
                              + ": " + command.line + "]";
    }
    // Short faults of one command, after which the probe takes it again: the tip's or the
    // temperatures' reading, which the probe process sends on its own, or the command that ends
    // or shows one of the PC's commands (a LED's lighting or dark, a tone's end, the fall-back to
    // green after a colour), from the moment the PC sends it.
    std::vector<const Event*> shown;
    for (const Event& event : schedule.events)
        if (event.kind == Event::kCommand && event.command.item != kVolume
            && (event.command.item != kColour || event.command.value == -1))
            shown.push_back(&event);
    const int shortFaults = 3 + static_cast<int>(random() % 3);
    std::vector<Item> faulted;
    for (int k = 0; k < shortFaults; ++k) {
        int64_t at = static_cast<int64_t>(random() % kWindowMs);
        int faulty = random() % 2 == 0 ? 34 : 26;
        if (random() % 5 >= 2 && !shown.empty()) {
            const Event& event = *shown[random() % shown.size()];
            const bool exterior = event.command.item == kExterior;
            at = event.at;
            if (event.command.item == kColour)
                faulty = 53;
            else if (event.command.item == kBeeper)
                faulty = 41;
            else
                faulty = (exterior ? 50 : 48) + (!event.command.on && event.command.lastsMs == 0 ? 1 : 0);
        }
        ShortFault fault {at, faulty, static_cast<ShortFault::Kind>(random() % 3), 1 + static_cast<int>(random() % 6)};
        // One fault of an item at a time: two would share their untaken sends.
        if (std::find(faulted.begin(), faulted.end(), ItemOf(faulty, -1)) != faulted.end())
            continue;
        faulted.push_back(ItemOf(faulty, -1));
        const std::string command = std::to_string(fault.command);
        const std::string sends = std::to_string(fault.sends);
        if (fault.kind == ShortFault::kUnanswered)
            schedule.kindLines[kShort].push_back({fault.at, "probe drop " + sends + " " + command});
        else if (fault.kind == ShortFault::kKit)
            schedule.kindLines[kShort].push_back({fault.at, "probe wireless down " + sends + " " + command});
        else
            for (int late = 0; late < fault.sends; ++late)
                schedule.kindLines[kShort].push_back({fault.at, "probe late " + command});
        schedule.shortFaults.push_back(fault);
    }
    // Two or three commands of as many items never answered from one moment on.
    if (random() % 3 == 0) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        const int count = 2 + static_cast<int>(random() % 2);
        std::vector<Item> items;
        while (static_cast<int>(items.size()) < count) {
            const char* command = shownCommands[random() % 15];
            const Item item = ItemOf(std::atoi(command), -1);
            if (std::find(items.begin(), items.end(), item) != items.end())
                continue;
            items.push_back(item);
            schedule.kindLines[kMulti].push_back({at, std::string("probe mute ") + command});
        }
    }
    // The tip's or the first temperature's reading never answered from a moment on.
    if (random() % 3 == 0) {
        const int64_t at = static_cast<int64_t>(random() % kWindowMs);
        schedule.kindLines[kReads].push_back({at, random() % 2 == 0 ? "probe mute 34" : "probe mute 26"});
    }
    // A press half a minute after a command is no longer answered, held two loop periods: past
    // the fault's first exchanges, the loop keeps its pace.
    for (const Kind kind : {kMute, kMulti, kReads}) {
        for (const auto& line : schedule.kindLines[kind]) {
            const Press press {line.first + 30000 + static_cast<int64_t>(random() % 5000), 2 * kLoopPeriodMs + 5};
            schedule.presses.push_back(press);
            schedule.kindLines[kPress].push_back({press.at, "probe press 0"});
            schedule.kindLines[kPress].push_back({press.at + press.heldMs, "probe release 0"});
            if (kind == kMulti)
                break;
        }
    }
    // Hiccups in a pattern, and hiccups at random, drawn last.
    if (random() % 3 == 0) {
        const int64_t from = static_cast<int64_t>(random() % (kWindowMs / 2));
        AddPattern(random, schedule, from, std::min(kWindowMs, from + 40000 + static_cast<int64_t>(random() % 40001)));
    }
    if (random() % 4 == 0)
        AddRandomHiccups(random, schedule, static_cast<int64_t>(random() % kWindowMs), kWindowMs);
    Describe(schedule);
    return schedule;
}

// A long run: half an hour of the PC's commands every few seconds, its lifetick requests, presses
// now and then, and the probe's hiccups in a pattern, or at random with or without a command it
// never answers, all along.
Schedule MakeLongSchedule(unsigned seed)
{
    std::mt19937 random(seed);
    Schedule schedule;
    schedule.windowMs = 30 * 60000;
    int frequency = 0;
    for (int64_t at = 0; at < schedule.windowMs; at += 2000 + static_cast<int64_t>(random() % 10001)) {
        if (random() % 6 == 0)
            schedule.events.push_back({at, Event::kLifetick, {}});
        else
            schedule.events.push_back({at, Event::kCommand, MakeCommand(random, frequency)});
        schedule.events.back().afterLink = random() % 2 == 0;
    }
    for (int64_t at = 60000; at < schedule.windowMs; at += 60000 + static_cast<int64_t>(random() % 60000)) {
        const Press press {at, 2 * kLoopPeriodMs + 5};
        schedule.presses.push_back(press);
        schedule.kindLines[kPress].push_back({press.at, "probe press 0"});
        schedule.kindLines[kPress].push_back({press.at + press.heldMs, "probe release 0"});
    }
    // At random: of every item, or of one LED, the three-coloured LED or the beeper alone.
    const char* const someCommands[] = {kItemCommands, "48 49", "50 51", "52 53 54 55", "40 41 42"};
    if (seed % 2 == 0)
        AddPattern(random, schedule, 0, schedule.windowMs);
    else
        AddRandomHiccups(random, schedule, 0, schedule.windowMs, someCommands[random() % 5]);
    // A pattern holds the loop by itself; hiccups at random, beside a command never answered or
    // not.
    if (seed % 2 == 1 && random() % 2 == 0) {
        const char* const shownCommands[] = {"48", "49", "50", "51", "53", "55", "40", "41", "44"};
        schedule.kindLines[kMute].push_back({static_cast<int64_t>(random() % 60000),
                                             std::string("probe mute ") + shownCommands[random() % 9]});
    }
    Describe(schedule);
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

    // What the probe showed at the end of a link's step, and which of the link's steps it was (as
    // the PC's lines count them).
    struct Sample {
        Moment moment;
        serifpeer::ProbeShows shows;
        bool probeConnected;
        uint64_t linkStep;
    };

    // A message as the PC sent it, the link's step that read it, and what became of it; and
    // whether nothing the PC sent was waiting before it.
    struct Sent {
        Command command;
        Moment moment;
        uint64_t readIn = 0;
        // The link's step that read it: the one that answered the lifetick request behind it.
        uint64_t readStep = 0;
        // Done: taken, and carried out once its item takes commands; noticed: taken, and the PC
        // told at once that it is not carried out now (its item waits for its next try).
        enum Outcome { kUnknown, kDone, kNoticed, kFailed } outcome = kUnknown;
        bool first = false;
    };

    // A press of button 0 on the daemon's clock.
    struct Pressed {
        int64_t at;
        int64_t release;
    };

    // A send of an item's command: when, and whether the probe took it as far as Sondrix can
    // know; whether the wireless kit answered it.
    struct Send {
        int64_t at;
        bool taken;
        bool kit;
        int command;
        // Whether the probe may have taken it, its answer coming after its wait or cut short:
        // Sondrix cannot know; and whether its answer came after its wait, with the probe's next
        // answer: Sondrix learns from it that the probe took it.
        bool mayBeTaken = false;
        bool late = false;
        // The span of one probe's connection it went in (kNoSpan: none).
        std::size_t span = 0;
        // Of a send that held the loop: whether its item may be past its own budget from it on,
        // just after it or since before it, until none of its own exchanges is left in the
        // window.
        bool mayBePastBudget = false;
        // Whether it was the identification's reading of the tip, in the step that found the
        // probe: no send of the tip's model, and so no try.
        bool identifying = false;

        // Whether it was a try of its item: it went out in the item's turn, and the wireless kit
        // did not answer it.
        bool Try() const { return !kit && !identifying; }
    };

    // What the schedule's run saw, on the daemon's clock.
    struct Run {
        int64_t start = 0;
        std::vector<Sample> samples;
        std::vector<Moment> identified;        // the probe side's steps that found the probe
        std::vector<uint64_t> identifiedAfter; // and the link's step before each
        heldsteps::Steps steps;                // the probe side's steps
        std::vector<std::pair<int64_t, bool>> away;   // the PC went (true) or came back
        std::vector<std::pair<int64_t, bool>> answered;  // the service answered a searching link
        std::size_t nextEvent = 0;
        bool probeConnected = false;
        std::vector<Pressed> presses;
        bool pending = false;                  // the PC sent something since the link's step
        // What went wrong while the loop ran, told once it stopped (its output is not shown).
        std::vector<std::string> violations;
    };

    void RunSchedule(const Schedule& schedule)
    {
        schedule_ = &schedule;
        run_ = Run();
        events_ = schedule.events;
        if (applied_[kRenew])
            events_.insert(events_.end(), schedule.renewals.begin(), schedule.renewals.end());
        if (applied_[kPattern])
            events_.insert(events_.end(), schedule.switches.begin(), schedule.switches.end());
        std::stable_sort(events_.begin(), events_.end(), [](const Event& a, const Event& b) { return a.at < b.at; });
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
                run_.presses.push_back({run_.start + press.at, run_.start + press.at + press.heldMs});
        const bool stepsPassed = RunMainLoop([this] { return daemon_->Milliseconds() >= run_.start + schedule_->windowMs + kQuietMs; });
        for (const std::string& violation : run_.violations)
            ADD_FAILURE() << violation;
        ASSERT_TRUE(stepsPassed) << ErrorTreeText();
    }

    void AfterProbeSide(int64_t begun) override
    {
        run_.steps.push_back({begun, daemon_->Milliseconds() - begun});
        searchingBefore_ = link_->GetStateIndex() == Link::kConnecting;
        const bool connected = probe_->GetState() == KConnectionToProbe::kConnected;
        if (connected && !run_.probeConnected) {
            run_.identified.push_back(Now());
            run_.identifiedAfter.push_back(linkStepsSeen_);
        }
        run_.probeConnected = connected;
        ActAsPc(false);
    }

    void AfterLink() override
    {
        for (std::size_t k = answersSeen_; k < ServiceAnswers().size(); ++k)
            run_.answered.push_back({ServiceAnswers()[k], searchingBefore_ || link_->GetStateIndex() == Link::kConnecting});
        answersSeen_ = ServiceAnswers().size();
        run_.samples.push_back({Now(), daemon_->Probe().Showing(), run_.probeConnected, ++linkStepsSeen_});
        for (Sent& sent : sent_)
            if (sent.readIn == 0) {
                sent.readIn = run_.samples.back().moment.order;
                sent.readStep = linkStepsSeen_;
            }
        run_.pending = false;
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

    // Whether the probe's line tells of a command it did not take as far as its sender can know:
    // left unanswered or cut short, answered by the wireless kit, or its answer held back.
    static bool Untaken(const std::string& text)
    {
        return text.find(" silent") != std::string::npos || text.find(" incomplete") != std::string::npos
               || text.find(" status=224") != std::string::npos || text.find(" held") != std::string::npos;
    }

    // Whether the wireless kit answered the command in time: an answer that holds nothing. Its
    // answer held back past the wait held the loop as any late answer.
    static bool KitAnswered(const std::string& text)
    {
        return text.find(" status=224") != std::string::npos && text.find(" held") == std::string::npos;
    }

    // The PC's events whose moment has come, in their order, between the steps.
    void ActAsPc(bool afterLink)
    {
        if (!schedule_ || run_.start == 0)
            return;
        const int64_t now = daemon_->Milliseconds();
        for (; run_.nextEvent < events_.size() && run_.start + events_[run_.nextEvent].at <= now; ++run_.nextEvent) {
            const Event& event = events_[run_.nextEvent];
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
                    sent.readStep = line.step;
                    for (const Line& error : errors) {
                        if (sent.command.item >= kPcItems)
                            continue;
                        if (Names(error.text, sent.command.code))
                            sent.outcome = Sent::kFailed;
                        else if (sent.outcome == Sent::kDone && Names(error.text, kWaitCodes[sent.command.item]))
                            sent.outcome = Sent::kNoticed;
                    }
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

    // The sends of each item's commands, from the probe's lines, and the PC's notices for each
    // item.
    void ReadSends()
    {
        for (auto& sends : sends_)
            sends.clear();
        tipsRead_.clear();
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            int command = -1;
            int data = -1;
            std::sscanf(line.text.c_str(), "probe command=%d data=%d", &command, &data);
            const Item item = ItemOf(command, data);
            if (item != kItems)
                sends_[item].push_back({line.at, !Untaken(line.text), KitAnswered(line.text), command,
                                        line.text.find(" held") != std::string::npos
                                            || line.text.find(" incomplete") != std::string::npos,
                                        line.text.find(" held") != std::string::npos});
            const std::size_t answer = line.text.find(" answer=");
            if (item == kTip && !Untaken(line.text) && answer != std::string::npos)
                tipsRead_.push_back({line.at, line.text.substr(answer, line.text.find(' ', answer + 1) - answer)});
        }
        for (int item = 0; item < kPcItems; ++item) {
            notices_[item].clear();
            for (const Line& line : PcLines("error "))
                if (Names(line.text, kWaitCodes[item]))
                    notices_[item].push_back(line.at);
        }
    }

    // Whether the item's last send by the moment was not taken, or the last send of one of its
    // commands held the loop, or the PC heard since its last taken send that a command of it is
    // not carried out now (it waits for its next try or for the one bound), or the one bound kept
    // the item within a gap before (its window full, or the item paced), even where the PC heard
    // nothing (what waits may be only the rest of a command told before, a colour's fall-back; the
    // PC may have been away): it may show what it showed before.
    bool Failing(Item item, int64_t at) const
    {
        const std::vector<Send>& sends = sends_[item];
        const auto after = std::upper_bound(sends.begin(), sends.end(), at, [](int64_t moment, const Send& send) { return moment < send.at; });
        int64_t lastTaken = -1;
        for (auto send = sends.begin(); send != after; ++send)
            if (send->taken)
                lastTaken = send->at;
        const std::vector<int64_t>& notices = notices_[item];
        if (std::any_of(notices.begin(), notices.end(), [&](int64_t notice) { return notice >= lastTaken && notice <= at; })
            || FailedBySends(item, at))
            return true;
        return KeptWithin(item, at - kGapMs, at);
    }

    // Whether the one bound kept the item from going at some moment from the one to the other.
    bool KeptWithin(Item item, int64_t from, int64_t to) const
    {
        for (int64_t moment = from; moment <= to; moment += kLoopPeriodMs)
            if (Kept(item, moment))
                return true;
        return false;
    }

    // Whether the item's last send by the moment was not taken, or the last send of one of its
    // commands held the loop.
    bool FailedBySends(Item item, int64_t at) const
    {
        const std::vector<Send>& sends = sends_[item];
        const auto after = std::upper_bound(sends.begin(), sends.end(), at, [](int64_t moment, const Send& send) { return moment < send.at; });
        if (after == sends.begin())
            return false;
        if (!(after - 1)->taken)
            return true;
        std::map<int, bool> held;
        for (auto send = sends.begin(); send != after; ++send)
            held[send->command] = !send->taken && !send->kit;
        return std::any_of(held.begin(), held.end(), [](const std::pair<const int, bool>& command) { return command.second; });
    }

    // What the item should show at the sample, from the PC's commands that the link read since
    // the probe was identified and that were not reported failed: false when that is not known
    // (a command whose outcome the PC never heard, one whose time is not over, an item whose last
    // send was not taken).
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
            // One kept while its item waits shows once the item takes commands again, unless its
            // time is over by then (a blink, a sequence).
            known = sent.outcome == Sent::kDone || (sent.outcome == Sent::kNoticed && sent.command.lastsMs == 0 && item != kBeeper);
            last = &sent;
        }
        if (!known || at < settled + kGapMs + kLoopPeriodMs || Failing(item, at))
            return false;
        switch (item) {
        case kAcquisition: shows.acquisitionLed = last && last->command.on; return true;
        case kExterior: shows.exteriorLed = last && last->command.on; return true;
        case kColour: shows.colour = last && last->command.on ? "green" : "off"; return true;
        case kBeeper: {
            // A sequence whose time ran out while the probe did not answer, or was still being
            // recovered, or the beeper waited (the PC heard so), is over unplayed.
            shows.beeper = false;
            const int64_t over = last ? last->moment.at + last->command.lastsMs + kGapMs + kLoopPeriodMs : 0;
            const std::vector<int64_t>& notices = notices_[kBeeper];
            const bool waited = last && std::any_of(notices.begin(), notices.end(), [&](int64_t notice) {
                return notice >= last->moment.at && notice <= over;
            });
            if (last && !waited && !Unanswered(last->moment.at - kProbeSettleMs, over))
                shows.frequency = last->command.value;
            return true;
        }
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

    // Whether hiccups in a pattern or at random ran, as the schedule applies them, from the one
    // moment to the other.
    bool Hiccups(int64_t from, int64_t to) const
    {
        for (const Kind kind : {kPattern, kRandom})
            if (applied_[kind])
                for (const auto& span : schedule_->hiccups[kind])
                    if (run_.start + span.first <= to && run_.start + span.second + kProbeSettleMs >= from)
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

    // Whether a probe line is a fault of one command, which it names last.
    static bool OfCommand(const std::string& line)
    {
        const auto words = std::count(line.begin(), line.end(), ' ');
        return line.rfind("probe mute ", 0) == 0 || line.rfind("probe late ", 0) == 0
               || (line.rfind("probe drop ", 0) == 0 && words == 3) || (line.rfind("probe wireless down ", 0) == 0 && words == 4);
    }

    // The probe's faults: the moments they begin (its lines of the schedule, and each
    // identification), the item each is of (kItems: of any command, or of the probe), and its
    // silences.
    struct Faults {
        std::vector<int64_t> at;
        std::vector<int64_t> applied;   // when the line applied (an identification: when it came)
        std::vector<Item> items;
        std::vector<std::pair<int64_t, int64_t>> silences;

        // Whether the moment lies within a silence, from what ends it to what begins it.
        bool Silent(int64_t from, int64_t to) const
        {
            return std::any_of(silences.begin(), silences.end(), [&](const std::pair<int64_t, int64_t>& s) {
                return to >= s.first && from <= s.second;
            });
        }
    };

    Faults ReadFaults() const
    {
        Faults result;
        std::vector<int64_t>& faults = result.at;
        std::vector<Item>& items = result.items;
        std::vector<std::pair<int64_t, int64_t>>& silences = result.silences;
        std::vector<std::pair<int64_t, std::string>> lines = schedule_->probeLines;
        for (int kind = 0; kind < kKinds; ++kind)
            if (applied_[kind] && kind != kPress)
                lines.insert(lines.end(), schedule_->kindLines[kind].begin(), schedule_->kindLines[kind].end());
        // A fault of one command begins when the command first meets it; one of any command at
        // the next command.
        const std::vector<ClockedDaemon::Line> received = daemon_->LinesStartingWith("probe command=");
        for (const auto& line : lines) {
            // What ends hiccups is no fault.
            if (line.second == "probe hiccup 0" || line.second == "probe hiccups 0 0")
                continue;
            const int64_t at = run_.start + line.first;
            const std::size_t last = line.second.rfind(' ');
            const bool ofCommand = OfCommand(line.second);
            const std::string prefix = "probe command=" + (ofCommand ? line.second.substr(last + 1) + " " : std::string());
            const auto met = std::find_if(received.begin(), received.end(), [&](const ClockedDaemon::Line& r) {
                return r.at >= at && r.text.rfind(prefix, 0) == 0;
            });
            faults.push_back(met == received.end() ? at : met->at);
            result.applied.push_back(at);
            items.push_back(ofCommand ? ItemOf(std::atoi(line.second.c_str() + last + 1), -1) : kItems);
            if (line.second == "probe unplug")
                silences.push_back({run_.start + line.first, -1});
            if (line.second == "probe plug")
                silences.back().second = run_.start + line.first;
        }
        for (const Moment& identified : run_.identified) {
            faults.push_back(identified.at);
            result.applied.push_back(identified.at);
            items.push_back(kItems);
        }
        // A probe not identified is away for the probe process, however it answers: it is sought
        // at every step, each holding the loop for what the probe leaves unanswered.
        for (std::size_t k = 0; k < run_.samples.size(); ++k) {
            if (run_.samples[k].probeConnected || (k > 0 && !run_.samples[k - 1].probeConnected))
                continue;
            std::size_t back = k;
            while (back < run_.samples.size() && !run_.samples[back].probeConnected)
                ++back;
            silences.push_back({run_.samples[k].moment.at - kGapMs,
                                back < run_.samples.size() ? run_.samples[back].moment.at : daemon_->Milliseconds()});
        }
        return result;
    }

    // The sends of any item that held the loop: not taken, and not answered by the kit.
    std::vector<int64_t> HeldSends() const
    {
        std::vector<int64_t> held;
        for (const auto& sends : sends_)
            for (const Send& send : sends)
                if (!send.taken && !send.kit)
                    held.push_back(send.at);
        std::sort(held.begin(), held.end());
        return held;
    }

    static constexpr std::size_t kNoSpan = static_cast<std::size_t>(-1);

    // An exchange of an item that held the loop (the probe left its send untaken, the kit did not
    // answer it) while a probe was connected: the one bound counts it, whichever probe's it was;
    // its span tells whose item it was (a probe identified anew has items of its own).
    struct HeldExchange {
        int64_t at;
        Item item;
        std::size_t span;
    };

    // The span of one probe's connection the moment lies in, from the step that identified it to
    // the one that lost it.
    std::size_t SpanOf(int64_t at) const
    {
        for (std::size_t span = 0; span < spans_.size(); ++span)
            if (at >= spans_[span].first && at < spans_[span].second)
                return span;
        return kNoSpan;
    }

    // The spans of the probe's connections, each item's sends in them, and the exchanges of the
    // items that held the loop, each marked with whether its item may be past its own budget.
    void ReadBound()
    {
        spans_.clear();
        for (const Moment& identified : run_.identified) {
            const auto lost = std::find_if(run_.samples.begin(), run_.samples.end(), [&](const Sample& sample) {
                return sample.moment.order > identified.order && !sample.probeConnected;
            });
            spans_.push_back({identified.at, lost == run_.samples.end() ? daemon_->Milliseconds() + 1 : lost->moment.at});
        }
        held_.clear();
        for (int item = 0; item < kItems; ++item) {
            for (Send& send : sends_[item]) {
                send.span = SpanOf(send.at);
                // The tip's model reads a second after the probe was found at the earliest.
                send.identifying = item == kTip && send.span != kNoSpan && send.at <= spans_[send.span].first;
                if (!send.taken && !send.kit && send.span != kNoSpan)
                    held_.push_back({send.at, static_cast<Item>(item), send.span});
            }
            MarkPastBudget(sends_[item]);
        }
        std::stable_sort(held_.begin(), held_.end(), [](const HeldExchange& a, const HeldExchange& b) { return a.at < b.at; });
        // The schedules keep one tip, so no reading finds a new tip: the window's last place, kept
        // for a new tip's confirmation, is not modelled, and a schedule that changed the tip would
        // need it.
        for (std::size_t k = 1; k < tipsRead_.size(); ++k)
            EXPECT_FALSE(SpanOf(tipsRead_[k].first) == SpanOf(tipsRead_[k - 1].first)
                         && tipsRead_[k].second != tipsRead_[k - 1].second)
                << "the tip read at " << tipsRead_[k].first - run_.start << " is new: its confirmation is not judged";
        untakenExchanges_.clear();
        ofNoItem_.clear();
        for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=")) {
            int command = -1;
            int data = -1;
            std::sscanf(line.text.c_str(), "probe command=%d data=%d", &command, &data);
            if (Untaken(line.text) && !KitAnswered(line.text))
                untakenExchanges_.push_back({line.at, ItemOf(command, data)});
            if (Untaken(line.text) && ItemOf(command, data) == kItems)
                ofNoItem_.push_back(line.at);
        }
        // What Sondrix knew the probe to show of each item, from each moment on: nothing from an
        // identification, then what a send taken showed, until one the probe may have taken unseen.
        for (int item = 0; item < kItems; ++item) {
            std::vector<std::pair<int64_t, bool>>& known = known_[item];
            known.clear();
            for (const Moment& identified : run_.identified)
                known.push_back({identified.at, false});
            for (const Send& send : sends_[item])
                if (send.taken || send.mayBeTaken)
                    known.push_back({send.at, send.taken});
            std::stable_sort(known.begin(), known.end(),
                             [](const std::pair<int64_t, bool>& a, const std::pair<int64_t, bool>& b) { return a.first < b.first; });
        }
    }

    // Marks each of the item's sends that held the loop with whether the item may be past its own
    // budget from it on: just after it (more than kOwnBudget of its own held exchanges within
    // kOwnPeriodMs, or kOwnBudget that were two hiccups, a taken try between them, less than
    // kCloseHiccupsMs apart), or since an earlier one, none of its own exchanges leaving the
    // window between (the rule keeps it past its budget while one is left: as it judges that at
    // its tries and refused sends, which the probe's lines do not show, any moment counts). The
    // slack on the rule's side: what may be past its budget counts as past it.
    static void MarkPastBudget(std::vector<Send>& sends)
    {
        const Send* before = nullptr;
        for (std::size_t k = 0; k < sends.size(); ++k) {
            Send& send = sends[k];
            if (send.taken || send.kit || send.span == kNoSpan)
                continue;
            if (before && before->span != send.span)
                before = nullptr;
            int within = 0;
            for (std::size_t j = k + 1; j-- > 0 && sends[j].span == send.span && sends[j].at > send.at - kOwnPeriodMs - 2 * kStampMs;)
                within += !sends[j].taken && !sends[j].kit;
            bool past = within > kOwnBudget;
            if (within == kOwnBudget && before) {
                // Hiccups: the try before this one was taken.
                std::size_t previous = k;
                while (previous > 0 && !sends[previous - 1].Try())
                    --previous;
                const bool hiccups = previous > 0 && sends[previous - 1].taken && sends[previous - 1].span == send.span;
                past = hiccups && send.at - before->at < kCloseHiccupsMs + 2 * kStampMs;
            }
            send.mayBePastBudget = past || (before && before->mayBePastBudget && send.at - before->at < kBoundWindowMs + 2 * kStampMs);
            before = &send;
        }
    }

    // The held exchanges of the window that ends at the moment: those sent within the
    // kBoundWindowMs before it. widenMs widens the window by so much at both ends (a check that
    // gives slack to an item's wait widens it, one that gives slack to the bound narrows it).
    std::pair<std::vector<HeldExchange>::const_iterator, std::vector<HeldExchange>::const_iterator>
    WindowAt(int64_t at, int64_t widenMs) const
    {
        const auto first = std::upper_bound(held_.begin(), held_.end(), at - kBoundWindowMs - widenMs,
                                            [](int64_t moment, const HeldExchange& exchange) { return moment < exchange.at; });
        const auto last = std::upper_bound(first, held_.end(), at + widenMs,
                                           [](int64_t moment, const HeldExchange& exchange) { return moment < exchange.at; });
        return {first, last};
    }

    int HeldAt(int64_t at, int64_t widenMs) const
    {
        const auto window = WindowAt(at, widenMs);
        return static_cast<int>(window.second - window.first);
    }

    // Whether the item's own exchanges may pace it at the moment, the slack on the rule's side: its
    // last two tries in a row held (a try within the slack of the moment counted or not), or it may
    // be past its own budget, with one of its own held exchanges in the window. A lone hiccup (at
    // most kOwnBudget of its own in a period, not two in a row, not two hiccups closer than
    // kCloseHiccupsMs, none past its budget before it with its own exchanges in the window since)
    // surely does not pace it.
    bool MayBePacedByItsOwn(Item item, int64_t at) const
    {
        const std::size_t span = SpanOf(at);
        const std::vector<Send>& sends = sends_[item];
        const auto end = std::lower_bound(sends.begin(), sends.end(), at + kStampMs,
                                          [](const Send& send, int64_t moment) { return send.at < moment; });
        // Its tries, latest first: each that may be its last try at the moment, and the one before.
        const Send* later = nullptr;
        bool mayBeLast = true;
        for (auto send = end; send != sends.begin() && mayBeLast;) {
            --send;
            if (send->span != span)
                break;
            if (!send->Try())
                continue;
            if (later) {
                if (!later->taken && !send->taken)
                    return true;
                mayBeLast = later->at >= at - kStampMs;
            }
            later = &*send;
        }
        for (auto send = end; send != sends.begin();) {
            --send;
            if (send->span != span || send->at <= at - kBoundWindowMs - kStampMs)
                return false;
            if (!send->taken && !send->kit)
                return send->mayBePastBudget;
        }
        return false;
    }

    // How far apart the one bound paces the item's tries at the moment: for each exchange its
    // window holds, while it holds two or more, unless they are all one other item's (of this
    // probe or an earlier one), or all its own while its own do not pace it; 0 while it does not.
    // The window widened by widenMs (the longer pace).
    int64_t PaceAt(Item item, int64_t at, int64_t widenMs) const
    {
        const std::size_t span = SpanOf(at);
        const auto window = WindowAt(at, widenMs);
        const int held = static_cast<int>(window.second - window.first);
        if (held < 2)
            return 0;
        bool mine = false;
        bool several = false;
        for (auto exchange = window.first; exchange != window.second; ++exchange) {
            mine = mine || (exchange->item == item && exchange->span == span);
            several = several || exchange->item != window.first->item || exchange->span != window.first->span;
        }
        const bool paced = several || (mine && MayBePacedByItsOwn(item, at));
        return paced ? held * (item == kTip ? kTipPaceMs : kPaceMs) : 0;
    }

    // The item's last try before the moment, in the moment's span (a probe identified anew has new
    // items, not yet tried): its last send that went out and that the kit did not answer, a
    // reading not taken too; -1: none.
    int64_t LastTry(Item item, int64_t at) const
    {
        const std::size_t span = SpanOf(at);
        const std::vector<Send>& sends = sends_[item];
        for (auto send = std::lower_bound(sends.begin(), sends.end(), at, [](const Send& s, int64_t moment) { return s.at < moment; });
             send != sends.begin();) {
            --send;
            if (send->span != span)
                return -1;
            if (send->Try())
                return send->at;
        }
        return -1;
    }

    // Whether the item is surely not paced at the moment. The slack on the rule's side.
    bool Unpaced(Item item, int64_t at) const
    {
        const int64_t pace = PaceAt(item, at, kStampMs);
        const int64_t last = LastTry(item, at);
        return pace == 0 || last < 0 || at - last >= pace + kStampMs;
    }

    // Whether the one bound kept the item from going at the moment: its window full, or the item
    // paced. The slack on the item's side.
    bool Kept(Item item, int64_t at) const
    {
        if (HeldAt(at, kStampMs) >= kMostHeld)
            return true;
        const int64_t pace = PaceAt(item, at, kStampMs);
        const int64_t last = LastTry(item, at);
        return pace > 0 && last >= 0 && at - last < pace + kStampMs;
    }

    // Whether the item surely may go at the moment, as far as the rule lets it: the loop free of
    // untaken exchanges, fewer than kMostHeld held in the window, the item not paced. The slack on
    // the rule's side.
    bool MayGo(Item item, int64_t at) const
    {
        return !LoopHeldAt(at) && HeldAt(at, kStampMs) < kMostHeld && Unpaced(item, at);
    }

    // What an item's failures before the moment are, as its own wait counts them: in a row, the
    // more of its sends not taken since the probe last took one of them and, for any one command,
    // that command's failures since the probe last took a command of the item that had failed
    // itself (one that had not failed for kCommandFailuresKeptMs counting no more from the next
    // failure); the kit's answers past the first kShortKitSpellMs of their spell among them. The
    // last one's end, and whether the item was at kFailuresBeforeWait or more before it (its wait
    // after it is the longer one).
    struct Failures {
        int inARow = 0;
        int64_t last = 0;
        bool waitedBefore = false;
    };
    Failures FailuresBefore(Item item, int64_t at) const
    {
        const std::size_t span = SpanOf(at);
        Failures failures;
        int ofAny = 0;
        // Each command's failures, and its last failure's end.
        std::map<int, std::pair<int, int64_t>> ofCommands;
        const auto inARow = [&] {
            int most = ofAny;
            for (const auto& command : ofCommands)
                most = std::max(most, command.second.first);
            return most;
        };
        int64_t spell = -1;
        for (const Send& send : sends_[item]) {
            if (send.at >= at)
                break;
            if (send.span != span)
                continue;
            if (send.taken) {
                ofAny = 0;
                if (ofCommands.count(send.command) > 0)
                    ofCommands.clear();
                spell = -1;
                continue;
            }
            if (send.kit) {
                spell = spell < 0 ? send.at : spell;
                if (send.at - spell <= kShortKitSpellMs)
                    continue;
            } else {
                spell = -1;
            }
            const int64_t end = send.at + (send.kit ? 0 : kAnswerMs);
            for (auto command = ofCommands.begin(); command != ofCommands.end();)
                command = end - command->second.second >= kCommandFailuresKeptMs ? ofCommands.erase(command) : std::next(command);
            failures.waitedBefore = inARow() >= kFailuresBeforeWait;
            ++ofAny;
            std::pair<int, int64_t>& failed = ofCommands[send.command];
            failed = {failed.first + 1, end};
            failures.last = end;
        }
        failures.inARow = inARow();
        return failures;
    }

    // When the item's own wait after its failures in a row is over (0: it does not wait): the
    // first wait after the failure that made them kFailuresBeforeWait, the longer one after each
    // later one.
    static int64_t OwnTryAt(const Failures& failures)
    {
        if (failures.inARow < kFailuresBeforeWait)
            return 0;
        return failures.last + (failures.waitedBefore ? kWaitMs : kFirstWaitMs);
    }

    // Whether an exchange that the probe left untaken (of any command) holds the loop at the moment.
    bool LoopHeldAt(int64_t at) const
    {
        const auto first = std::lower_bound(untakenExchanges_.begin(), untakenExchanges_.end(), at - kExchangeMs + 1,
                                            [](const std::pair<int64_t, Item>& e, int64_t moment) { return e.first < moment; });
        return first != untakenExchanges_.end() && first->first <= at;
    }

    // When an item that wants to send from a moment on (its own wait over, its recovery ended) is
    // tried at the latest: the fair line's stated time. At the first moment at which the loop is
    // free, the window has room and the item is not paced (the time the window needs to free room,
    // and its pace), its step comes within stepMs. Where an untaken exchange of another item (or of
    // none: a button read, a recovery's beep) went out in that time before the item's try, it took
    // that step first: the item is tried at the first such moment after it. Whether the rule kept
    // it past the first moment the loop was free (the PC may hear that it waits), and which
    // exchanges the models sent before it in the line: another item's untaken exchange at a step in
    // which it wanted to send and was not paced (the exchange shows the window had room; once it
    // went, the rest of the step is refused while it is recovered).
    struct Served {
        int64_t by = 0;
        int64_t free = 0;
        int64_t opened = 0;
        bool kept = false;
        std::vector<std::pair<int64_t, Item>> ahead;
    };
    Served ServedBy(Item item, int64_t from, int64_t tried, int64_t stepMs) const
    {
        const int64_t end = daemon_->Milliseconds();
        Served served;
        served.free = from;
        while (served.free < end && LoopHeldAt(served.free))
            served.free += kLoopPeriodMs;
        bool passed = false;
        for (int64_t at = from;;) {
            // Past its try the item's pace runs from that try.
            int64_t open = at;
            while (open < std::min(end, tried) && !MayGo(item, open))
                open += kLoopPeriodMs;
            if (!passed)
                served.opened = open;
            served.by = open + stepMs;
            const auto first = std::lower_bound(untakenExchanges_.begin(), untakenExchanges_.end(), open,
                                                [](const std::pair<int64_t, Item>& e, int64_t moment) { return e.first < moment; });
            if (open >= end || first == untakenExchanges_.end() || first->first >= std::min(served.by, tried))
                break;
            passed = true;
            at = first->first;
        }
        served.kept = served.opened > served.free || passed;
        const auto models = [](Item other) { return other != kColour && other != kVolume && other != kItems; };
        for (auto exchange = std::lower_bound(untakenExchanges_.begin(), untakenExchanges_.end(), from,
                                              [](const std::pair<int64_t, Item>& e, int64_t moment) { return e.first < moment; });
             exchange != untakenExchanges_.end() && exchange->first < tried; ++exchange)
            if (models(exchange->second) && exchange->second != item && Unpaced(item, exchange->first))
                served.ahead.push_back(*exchange);
        return served;
    }

    // The fair line's order: an item that has waited kFirstUntilMs in line goes first, then the
    // tip, then the others, and of each the one whose last try lies further back. An item waits
    // in line from its first turn after it wanted to send (the first step at which the loop was
    // free), and one that has waited so long tried last at least so long ago. So before an item
    // that has waited so long goes only one that may have waited so long too and whose last try
    // lies further back; before one that has not, the tip too, one that may have waited so long,
    // or one whose last try lies further back. The tip leaves the line at every step its watch is
    // paced: only one that may have waited so long goes before it.
    void CheckLine(Item item, int64_t from, const Served& served, const std::string& what)
    {
        const int64_t waited = served.free + kGapMs + kFirstUntilMs;
        const int64_t mine = LastTry(item, from);
        for (const auto& ahead : served.ahead) {
            const int64_t theirs = LastTry(ahead.second, ahead.first - kStampMs);
            const bool mayHaveWaited = theirs < 0 || theirs <= ahead.first - kFirstUntilMs + kStampMs;
            const bool furtherBack = mine < 0 || theirs <= mine + kStampMs;
            const bool hasWaited = ahead.first >= waited;
            ++aheadInLine_;
            passedAfterWait_ += hasWaited;
            // Once the item has waited 30 s, only the tip or another that may have waited so long
            // (and longer: its wait may have begun before this one's, whatever its last try) goes
            // before it.
            EXPECT_TRUE(item == kTip    ? mayHaveWaited
                        : hasWaited ? mayHaveWaited || ahead.second == kTip
                                    : furtherBack || mayHaveWaited || ahead.second == kTip)
                << "the " << kItemNames[ahead.second] << " (last tried at " << theirs - run_.start << ") went at "
                << ahead.first - run_.start << " before the " << kItemNames[item] << " (last tried at " << mine - run_.start
                << "), which wanted to send from " << from - run_.start << " " << what;
        }
    }

    // The one bound over all items: each exchange of an item that held the loop went while fewer
    // than kMostHeld were held in the window before it, in any window, a fault's first minute too,
    // whichever probe's they were (the bound holds across a probe identified anew). And in any
    // kBoundWindowMs the probe side's steps held the loop for no more than kMostHeld exchanges
    // (outside the probe's silences, and away from exchanges of what is no item: a button read, a
    // recovery's beep, which hold the loop beside the bound).
    void CheckLoopBound()
    {
        for (std::size_t k = 0; k < held_.size(); ++k) {
            const HeldExchange& exchange = held_[k];
            // Narrowed by the slack: an exchange that may have left the window does not count.
            int before = 0;
            for (std::size_t j = k; j-- > 0 && exchange.at - held_[j].at < kBoundWindowMs - kStampMs;)
                ++before;
            heldCounted_[exchange.item] += 1;
            mostBefore_ = std::max(mostBefore_, before);
            EXPECT_LT(before, kMostHeld) << "the " << kItemNames[exchange.item] << " held the loop at " << exchange.at - run_.start
                                         << " beside " << before << " exchanges held in the " << kBoundWindowMs << " ms before";
            if (HasFailure())
                return;
        }
        const Faults faults = ReadFaults();
        heldsteps::Steps longSteps;
        for (const auto& step : run_.steps)
            if (step.second > 1000)
                longSteps.push_back(step);
        // Windows that span a probe lost and found meet its silence, or the steps that sought it.
        if (spans_.empty())
            return;
        for (int64_t begin = std::max(spans_.front().first, run_.start); begin + kBoundWindowMs <= spans_.back().second;
             begin += 250) {
            const int64_t end = begin + kBoundWindowMs;
            const auto within = [&](int64_t at) { return at >= begin - kExchangeMs && at < end; };
            if (faults.Silent(begin - kExchangeMs, end) || std::any_of(ofNoItem_.begin(), ofNoItem_.end(), within))
                continue;
            const int64_t held = heldsteps::HeldWithin(longSteps, begin, end);
            mostHeld_ = std::max(mostHeld_, held);
            EXPECT_LE(held, kMostHeld * kExchangeMs) << "the " << kBoundWindowMs << " ms from " << begin - run_.start;
            if (HasFailure())
                return;
        }
    }

    // How far apart the one bound surely paced the item's tries at its send (of the item's sends,
    // by index): the window that ends at it narrowed by the slack, holding two or more exchanges
    // that are not all of one item, or all its own while its last two tries before the send both
    // held; 0 where it may not have. Its own budget, which the probe's lines do not show whole (the
    // rule judges it at refused sends too), is left out: the slack on the rule's side.
    int64_t SurePace(Item item, std::size_t index) const
    {
        const std::vector<Send>& sends = sends_[item];
        const Send& send = sends[index];
        const auto window = WindowAt(send.at, -kStampMs);
        const int held = static_cast<int>(window.second - window.first);
        if (held < 2)
            return 0;
        const bool several = std::any_of(window.first, window.second, [&](const HeldExchange& exchange) {
            return exchange.item != window.first->item || exchange.span != window.first->span;
        });
        bool paced = several;
        if (!several && window.first->item == item && window.first->span == send.span) {
            int heldInARow = 0;
            for (std::size_t j = index; j-- > 0 && sends[j].span == send.span && heldInARow < 2;) {
                if (!sends[j].Try())
                    continue;
                if (sends[j].taken)
                    break;
                ++heldInARow;
            }
            paced = heldInARow >= 2;
        }
        return paced ? held * (item == kTip ? kTipPaceMs : kPaceMs) : 0;
    }

    // Every send of an item, taken, left untaken or answered by the kit, went only where the rule
    // let the item go: while fewer than kMostHeld exchanges were held in the window, and not while
    // its pace surely kept it, counted from its last try (a reading not taken too; an answer of the
    // kit is none).
    void CheckPace()
    {
        for (int item = 0; item < kItems; ++item) {
            const std::vector<Send>& sends = sends_[item];
            for (std::size_t k = 0; k < sends.size(); ++k) {
                const Send& send = sends[k];
                if (send.span == kNoSpan || send.identifying)
                    continue;
                ++triesChecked_;
                const int held = HeldAt(send.at, -kStampMs);
                EXPECT_LT(held, kMostHeld) << "the " << kItemNames[item] << " sent at " << send.at - run_.start << " beside " << held
                                           << " exchanges held in the " << kBoundWindowMs << " ms before";
                int64_t last = -1;
                for (std::size_t j = k; j-- > 0 && sends[j].span == send.span;)
                    if (sends[j].Try()) {
                        last = sends[j].at;
                        break;
                    }
                const int64_t pace = SurePace(static_cast<Item>(item), k);
                pacedTries_ += pace > 0 && last >= 0;
                EXPECT_FALSE(last >= 0 && send.at - last + kStampMs < pace)
                    << "the " << kItemNames[item] << " sent at " << send.at - run_.start << ", " << send.at - last
                    << " ms after its last try, paced " << pace << " ms apart";
                if (HasFailure())
                    return;
            }
        }
    }

    // After a short fault the item is sent again and taken once its own wait is over, by the fair
    // line's stated time (ServedBy). After a spell of the kit's answers of a second or less (which
    // fails nothing and paces nothing, of an item that had not failed since the probe last took
    // it), within two seconds of the moment the line lets it go, its pace running from its last
    // try before the spell, and the PC hears nothing of the spell unless the bound kept the item
    // waiting. A change that must reach the probe at once and whose send the kit answered failed
    // at once and owes nothing.
    void CheckShortFaults()
    {
        if (!applied_[kShort])
            return;
        const Faults faults = ReadFaults();
        const std::vector<Line> errors = PcLines("error ");
        // Commands of the item's never answered from before, which keep it failing.
        std::vector<std::pair<int64_t, Item>> lines;
        const auto itemOf = [](const std::string& line) {
            return OfCommand(line) ? ItemOf(std::atoi(line.c_str() + line.rfind(' ') + 1), -1) : kItems;
        };
        for (const Kind kind : {kMute, kRefuse, kMulti, kReads})
            if (applied_[kind])
                for (const auto& line : schedule_->kindLines[kind])
                    lines.push_back({run_.start + line.first, itemOf(line.second)});
        const int64_t end = daemon_->Milliseconds();
        for (const ShortFault& fault : schedule_->shortFaults) {
            const int64_t from = run_.start + fault.at;
            const Item item = ItemOf(fault.command, -1);
            std::vector<int64_t> faultSends;
            for (const ClockedDaemon::Line& line : daemon_->LinesStartingWith("probe command=" + std::to_string(fault.command) + " "))
                if (line.at >= from && static_cast<int>(faultSends.size()) < fault.sends)
                    faultSends.push_back(line.at);
            if (static_cast<int>(faultSends.size()) < fault.sends)
                continue;
            const int64_t last = faultSends.back();
            if (fault.kind == ShortFault::kKit && FailedAtOnce(item, last))
                continue;
            // A send answered late was taken, and its answer, come with the probe's next, tells
            // Sondrix so: nothing of it is owed.
            if (fault.kind == ShortFault::kLate)
                continue;
            const std::vector<Send>& sends = sends_[item];
            // The send after the fault's last one, in the order the probe received them.
            auto next = sends.begin();
            for (int counted = 0; next != sends.end() && counted < fault.sends; ++next)
                counted += next->at >= from && next->command == fault.command;
            const int64_t until = next == sends.end() ? end : next->at;
            // Nothing else of the item's on the way: no other fault of its own or of the probe's
            // that began meanwhile or was still to meet its command (an earlier answer held
            // back), none of its commands never answered from before, no silence.
            bool disturbed = SpanOf(from) == kNoSpan || SpanOf(from) != SpanOf(until);
            for (std::size_t f = 0; f < faults.at.size(); ++f) {
                const bool own = faults.applied[f] == from && faults.items[f] == item;
                const bool pending = faults.applied[f] < from && faults.at[f] >= from;
                disturbed = disturbed
                            || (!own && (pending || (faults.at[f] >= from && faults.at[f] <= until))
                                && (faults.items[f] == item || faults.items[f] == kItems));
            }
            for (const auto& line : lines)
                disturbed = disturbed || (line.first < until && line.second == item);
            disturbed = disturbed || faults.Silent(from - kExchangeMs, until + kExchangeMs);
            // Hiccups in a pattern or at random that left more of the item's sends untaken.
            if (Hiccups(from, until)) {
                const auto untaken = std::count_if(sends.begin(), sends.end(), [&](const Send& send) {
                    return send.at >= from && send.at <= until && !send.taken && !send.kit;
                });
                disturbed = disturbed || untaken > (fault.kind == ShortFault::kKit ? 0 : fault.sends);
            }
            if (disturbed)
                continue;
            // The kit's answers of a second or less fail nothing and are no tries: the item goes on
            // as before the spell, as it may.
            const bool ridden = fault.kind == ShortFault::kKit && last - faultSends.front() <= kShortKitSpellMs
                                && FailuresBefore(item, faultSends.front()).inARow == 0;
            // Once the recovery ended and its own wait is over; a reading at its next due moment.
            const int64_t recovered = std::max(last + (fault.kind == ShortFault::kKit ? kLoopPeriodMs : kExchangeMs),
                                               last + ReadEveryMs(item));
            const int64_t earliest = std::max(recovered, OwnTryAt(FailuresBefore(item, last + 1)));
            const Served served = ServedBy(item, earliest, until, ridden ? kRiddenOutMs : kGapMs);
            const int64_t due = served.by;
            if (next == sends.end() && end < due)
                continue;
            const auto latest = LatestBefore(item, last);
            if ((next == sends.end() || next->at > due) && OverAtRest(item, latest, due))
                continue;
            // A command of the PC's asking something else before the try was due changed what is
            // owed (perhaps to what the probe shows).
            if (std::any_of(sent_.begin(), sent_.end(), [&](const Sent& sent) {
                    return sent.command.item == item && sent.outcome != Sent::kFailed && sent.moment.at >= last
                           && sent.moment.at <= due && (latest == sent_.rend() || sent.command.line != latest->command.line);
                }))
                continue;
            ++shortChecked_[fault.kind];
            CheckLine(item, earliest, served, "after its short fault from " + std::to_string(fault.at));
            EXPECT_TRUE(next != sends.end() && next->taken && next->at <= due)
                << kItemNames[item] << (next == sends.end() ? " not sent again" : next->taken ? " sent again" : " sent again, not taken,")
                << " at " << until - run_.start << " after its fault (" << kShortFaultNames[fault.kind] << ", " << fault.sends
                << " sends) from " << fault.at << ", the last untaken at " << last - run_.start << ": due by " << due - run_.start;
            // The PC hears nothing of a spell ridden out, from its first answer up to the item's next
            // exchange that held the loop (a hiccup of its own after the spell), unless the PC
            // replaced its command during the spell: that one was never shown, and is told.
            const bool replaced = std::any_of(sent_.begin(), sent_.end(), [&](const Sent& sent) {
                return sent.command.item == item && sent.outcome != Sent::kFailed && sent.moment.at >= faultSends.front()
                       && sent.moment.at <= until;
            });
            if (!ridden || item >= kPcItems || served.kept || KeptWithin(item, faultSends.front(), due) || replaced)
                continue;
            int64_t quietUntil = due;
            for (const Send& send : sends)
                if (send.at > last && !send.taken && !send.kit) {
                    quietUntil = std::min(quietUntil, send.at);
                    break;
                }
            // A command that was over before the spell ended (a short blink) is not carried out,
            // and the PC hears so: the item's code alone, no failure of the item's below it.
            EXPECT_TRUE(std::none_of(errors.begin(), errors.end(), [&](const Line& line) {
                return line.at >= faultSends.front() && line.at < quietUntil && Names(line.text, kWaitCodes[item])
                       && line.text.find("codes=" + std::to_string(kWaitCodes[item]) + " ") == std::string::npos;
            })) << "the PC heard of a spell of the kit's answers for the " << kItemNames[item] << " from " << fault.at;
        }
    }

    // Whether the send of the item at the moment may have been for a change that must reach the
    // probe at once (the three-coloured LED's, a volume) and failed at once: the PC heard the
    // command's own error (over the kit's where the kit answered), or went away before it heard
    // its fate. The model changes nothing and the probe shows what it showed, so nothing of the
    // item is owed before the PC's next command for it.
    bool FailedAtOnce(Item item, int64_t at) const
    {
        return (item == kColour || item == kVolume) && std::any_of(sent_.begin(), sent_.end(), [&](const Sent& sent) {
                   return sent.command.item == item && sent.outcome != Sent::kDone && sent.outcome != Sent::kNoticed
                          && sent.moment.at <= at && sent.moment.at >= at - kGapMs;
               });
    }

    // The PC's latest command for the item sent before the moment that did not fail at once.
    std::vector<Sent>::const_reverse_iterator LatestBefore(Item item, int64_t at) const
    {
        return std::find_if(sent_.rbegin(), sent_.rend(), [&](const Sent& sent) {
            return sent.command.item == item && sent.outcome != Sent::kFailed && sent.moment.at < at;
        });
    }

    // Whether what lasted only a while (a blink, a sequence, a colour's hold) was over when the
    // item's try was due, the probe showing the item at rest then: nothing of it is owed.
    bool OverAtRest(Item item, std::vector<Sent>::const_reverse_iterator latest, int64_t due) const
    {
        const auto shown = std::lower_bound(run_.samples.begin(), run_.samples.end(), due,
                                            [](const Sample& sample, int64_t at) { return sample.moment.at < at; });
        return latest != sent_.rend() && latest->command.lastsMs > 0 && latest->moment.at + latest->command.lastsMs <= due
               && shown != run_.samples.end() && AtRest(item, shown->shows);
    }

    // Whether the probe shows the item as it is once what lasts only a while is over: a LED dark,
    // the beeper silent, the three-coloured LED green.
    static bool AtRest(Item item, const serifpeer::ProbeShows& shows)
    {
        switch (item) {
        case kAcquisition: return !shows.acquisitionLed;
        case kExterior: return !shows.exteriorLed;
        case kBeeper: return !shows.beeper;
        case kColour: return shows.colour == "green";
        default: return false;
        }
    }

    // Whether the command asks for what lasts and the probe shows or not: a LED on or off for good,
    // the three-coloured LED's activation, a volume (not a blink, a sequence, a colour's hold).
    static bool Lasting(const Command& command)
    {
        return command.lastsMs == 0 && command.value != -1
               && (command.item == kAcquisition || command.item == kExterior || command.item == kColour || command.item == kVolume);
    }

    // Whether the probe shows what the lasting command asks: surely, or perhaps (the three-coloured
    // LED active, in the colour of a request's hold).
    static bool ShowsAsked(const Command& command, const serifpeer::ProbeShows& shows, bool surely)
    {
        switch (command.item) {
        case kAcquisition: return shows.acquisitionLed == command.on;
        case kExterior: return shows.exteriorLed == command.on;
        case kColour: return command.on ? (surely ? shows.colour == "green" : shows.colour != "off") : shows.colour == "off";
        case kVolume: return shows.volume == command.value;
        default: return false;
        }
    }

    // Whether Sondrix knew what the probe showed of the item at the moment: the probe took a send
    // of the item since it was identified and none since that it may have taken unseen (answered
    // after its wait, or cut short), and it was not silent.
    bool Known(Item item, int64_t at, const Faults& faults) const
    {
        const std::vector<std::pair<int64_t, bool>>& known = known_[item];
        const auto after = std::upper_bound(known.begin(), known.end(), at,
                                            [](int64_t moment, const std::pair<int64_t, bool>& k) { return moment < k.first; });
        return after != known.begin() && (after - 1)->second && !faults.Silent(at - 2 * kProbeSettleMs, at);
    }

    // What the PC hears that its commands are not carried out now (40311 to 40315), for each item.
    // The notices carry no command, but come in the order of the item's commands: they must stand
    // for commands in that order, one each, such that none stands for a command whose ask the
    // probe showed all along until it was told or replaced, nor for its item's latest command
    // while the probe showed what it asks (Sondrix knowing what the probe showed), nor for one
    // read after the step that told it or before the probe was identified anew. And each command
    // that the probe never showed for its whole life, Sondrix knowing, the PC there to hear, the
    // models having their turns (no silence, the probe answering its recovery and button reads),
    // whose sends failed twice or that lived long (it waited), is one they stand for. What needs
    // no notice: a command replaced after a single failed send, or before its item's turn
    // (it shares the fate of the one that replaced it), or one that lasts only a while.
    void CheckNotices()
    {
        const Faults faults = ReadFaults();
        const std::vector<Line> errors = PcLines("error ");
        const uint64_t firstStep = run_.samples.front().linkStep;
        const auto sampleOf = [&](uint64_t step) -> const Sample& {
            return run_.samples[std::min<uint64_t>(run_.samples.size() - 1, step - std::min(step, firstStep))];
        };
        for (int item = 0; item < kPcItems; ++item) {
            std::vector<const Line*> notices;
            for (const Line& line : errors)
                if (Names(line.text, kWaitCodes[item]))
                    notices.push_back(&line);
            std::vector<const Sent*> commands;
            for (const Sent& sent : sent_)
                if (sent.command.item == item && sent.outcome != Sent::kFailed)
                    commands.push_back(&sent);
            const std::size_t n = notices.size();
            const std::size_t m = commands.size();
            noticesChecked_ += static_cast<int>(n);
            // Each command's life, from the step that read it to the one that read the next; the
            // first of its steps at whose end the probe did not surely show it, Sondrix knowing;
            // and whether it is to be told.
            const uint64_t lastStep = run_.samples.back().linkStep;
            std::vector<uint64_t> next(m);
            std::vector<uint64_t> unshown(m);
            std::vector<bool> must(m);
            for (std::size_t j = 0; j < m; ++j) {
                const Sent& sent = *commands[j];
                next[j] = j + 1 < m ? commands[j + 1]->readStep : lastStep;
                unshown[j] = sent.readStep;
                if (!Lasting(sent.command))
                    continue;
                while (unshown[j] <= next[j] && ShowsAsked(sent.command, sampleOf(unshown[j]).shows, true)
                       && Known(static_cast<Item>(item), sampleOf(unshown[j]).moment.at, faults))
                    ++unshown[j];
                const int64_t begin = sampleOf(sent.readStep).moment.at;
                const int64_t lifeEnd = sampleOf(next[j]).moment.at;
                bool unseen = sent.outcome != Sent::kUnknown && OneSession(begin, lifeEnd + kGapMs)
                              && !faults.Silent(begin - kProbeSettleMs, lifeEnd)
                              && std::none_of(ofNoItem_.begin(), ofNoItem_.end(),
                                              [&](int64_t at) { return at >= begin - kExchangeMs && at <= lifeEnd; });
                for (uint64_t step = sent.readStep; unseen && step <= next[j]; ++step) {
                    const Sample& sample = sampleOf(step);
                    unseen = sample.probeConnected && !ShowsAsked(sent.command, sample.shows, false)
                             && Known(static_cast<Item>(item), sample.moment.at, faults);
                }
                for (const uint64_t identified : run_.identifiedAfter)
                    unseen = unseen && (identified < sent.readStep || identified >= next[j]);
                const auto failed = std::count_if(sends_[item].begin(), sends_[item].end(), [&](const Send& send) {
                    return send.at > begin && send.at <= lifeEnd && !send.taken;
                });
                must[j] = unseen && (failed >= 2 || lifeEnd - begin >= kLongUnshownMs);
                mustTell_ += must[j];
            }
            const auto eligible = [&](std::size_t i, std::size_t j) {
                const Line& notice = *notices[i];
                const Sent& sent = *commands[j];
                if (sent.readStep >= notice.step)
                    return false;
                for (const uint64_t identified : run_.identifiedAfter)
                    if (identified >= sent.readStep && identified < notice.step)
                        return false;
                if (!Lasting(sent.command))
                    return true;
                if (unshown[j] > std::min(notice.step, next[j]))
                    return false;
                const Sample& told = sampleOf(notice.step);
                return next[j] < notice.step || !Known(static_cast<Item>(item), told.moment.at, faults)
                       || !ShowsAsked(sent.command, told.shows, true);
            };
            for (std::size_t i = 0; i < n; ++i) {
                const auto latest = std::find_if(commands.rbegin(), commands.rend(), [&](const Sent* sent) {
                    return sent->readStep < notices[i]->step;
                });
                shownChecked_ += latest != commands.rend() && Lasting((*latest)->command)
                                 && Known(static_cast<Item>(item), notices[i]->at, faults);
            }
            // Whether notices i on can stand for commands j on in order, every command to be told
            // among them told.
            std::vector<std::vector<char>> can(n + 1, std::vector<char>(m + 1, 0));
            can[n][m] = 1;
            for (std::size_t j = m; j-- > 0;)
                can[n][j] = can[n][j + 1] && !must[j];
            for (std::size_t i = n; i-- > 0;)
                for (std::size_t j = m; j-- > 0;)
                    can[i][j] = (!must[j] && can[i][j + 1]) || (eligible(i, j) && can[i + 1][j + 1]);
            if (can[0][0])
                continue;
            std::ostringstream told;
            for (const Line* notice : notices)
                told << " " << notice->at - run_.start;
            std::ostringstream asked;
            for (std::size_t j = 0; j < m; ++j)
                asked << "\n  " << commands[j]->moment.at - run_.start << " " << commands[j]->command.line
                      << (must[j] ? " (never shown: to be told)" : "")
                      << (Lasting(commands[j]->command) && unshown[j] > next[j] ? " (shown all along)" : "");
            ADD_FAILURE() << "the PC's notices for the " << kItemNames[item] << " at" << told.str()
                          << " stand for none of its commands in order, one each, every command to be told told; its commands:"
                          << asked.str();
            return;
        }
    }

    // A rare hiccup (an exchange that held the loop, not answered late, the item's only failure in
    // a row, within its own budget so that its own exchanges surely do not pace it: at most
    // kOwnBudget of them in the last kOwnPeriodMs, not two hiccups closer than kCloseHiccupsMs, none
    // past its budget before with its own exchanges in the window since; no other item in its first
    // failures in a row around it, no silence of the probe near), also beside an item the probe
    // never takes, costs
    // only itself: the item is sent again as soon as the recovery ends (a temperature at its next
    // reading) and the bound lets a send after a hiccup go (its window's room, and its pace where
    // other items' exchanges are in the window), and the PC hears nothing of it before the item's
    // next failure where the bound did not keep it.
    void CheckRareHiccups()
    {
        const Faults faults = ReadFaults();
        const std::vector<int64_t> held = HeldSends();
        const std::vector<Line> errors = PcLines("error ");
        const std::vector<ClockedDaemon::Line> recoveries = daemon_->LinesStartingWith("probe command=46 data=17 ");
        // The untaken sends of each item that were among its first three in a row.
        std::vector<std::pair<int64_t, int>> firstFailures;
        for (int item = 0; item < kItems; ++item) {
            int inARow = 0;
            for (const Send& send : sends_[item]) {
                if (send.kit)
                    continue;
                inARow = send.taken ? 0 : inARow + 1;
                if (!send.taken && inARow <= 3)
                    firstFailures.push_back({send.at, item});
            }
        }
        for (int item = 0; item < kItems; ++item) {
            const std::vector<Send>& sends = sends_[item];
            for (std::size_t k = 1; k + 1 < sends.size(); ++k) {
                const Send& send = sends[k];
                if (send.taken || send.kit || send.late || send.span == kNoSpan || FailuresBefore(static_cast<Item>(item), send.at + 1).inARow != 1
                    || MayBePacedByItsOwn(static_cast<Item>(item), send.at + kStampMs + 1))
                    continue;
                // The item is sent again once the recovery ends (a reading when it is due), by the
                // fair line's stated time.
                const int64_t from = send.at + kExchangeMs + ReadEveryMs(static_cast<Item>(item));
                const Served served = ServedBy(static_cast<Item>(item), from, sends[k + 1].at, kGapMs);
                const int64_t soon = served.by;
                const auto others = [&](int64_t until) {
                    return std::count_if(held.begin(), held.end(), [&](int64_t at) { return at > send.at && at <= until; });
                };
                // The recovery the probe does not answer either is a silence.
                const bool unrecovered = std::any_of(recoveries.begin(), recoveries.end(), [&](const ClockedDaemon::Line& line) {
                    return line.at > send.at && line.at <= soon && Untaken(line.text);
                });
                if (unrecovered
                    || std::any_of(firstFailures.begin(), firstFailures.end(), [&](const std::pair<int64_t, int>& other) {
                           return other.second != item && other.first >= send.at - kMinuteMs && other.first <= soon;
                       })
                    || faults.Silent(send.at - kProbeSettleMs - kExchangeMs, soon) || soon > daemon_->Milliseconds())
                    continue;
                // Nothing of the item may be owed after its hiccup: what the PC asked lasted only a
                // while and was over, or it failed at once.
                if (sends[k + 1].at > soon
                    && (FailedAtOnce(static_cast<Item>(item), send.at)
                        || OverAtRest(static_cast<Item>(item), LatestBefore(static_cast<Item>(item), send.at), soon)))
                    continue;
                ++rareChecked_;
                CheckLine(static_cast<Item>(item), from, served, "after a rare hiccup at " + std::to_string(send.at - run_.start));
                EXPECT_LE(sends[k + 1].at, soon) << "after a rare hiccup of the " << kItemNames[item] << " at " << send.at - run_.start
                                                 << " it was sent again only at " << sends[k + 1].at - run_.start;
                // A command whose time ran out meanwhile (a short blink) is over unplayed, and the
                // PC hears so.
                const bool over = std::any_of(sent_.begin(), sent_.end(), [&](const Sent& sent) {
                    return sent.command.item == item && sent.command.lastsMs > 0 && sent.moment.at <= send.at + kExchangeMs
                           && sent.moment.at + sent.command.lastsMs + kGapMs >= send.at;
                });
                if (item >= kPcItems || over || others(soon) > 0 || served.kept || KeptWithin(static_cast<Item>(item), send.at, soon))
                    continue;
                // What the item's own next failure brings (a spell of the kit's answers after the
                // hiccup) is not the hiccup's.
                const auto failure = std::find_if(sends.begin() + static_cast<std::ptrdiff_t>(k) + 1, sends.end(),
                                                  [](const Send& later) { return !later.taken; });
                const int64_t quietUntil = failure == sends.end() ? soon : std::min(soon, failure->at);
                EXPECT_TRUE(std::none_of(errors.begin(), errors.end(), [&](const Line& line) {
                    return line.at >= send.at && line.at < quietUntil && Names(line.text, kWaitCodes[item]);
                })) << "the PC heard of a rare hiccup of the " << kItemNames[item] << " at " << send.at - run_.start;
            }
        }
    }

    // The fair line: every item with something to send is tried by its stated time (ServedBy) once
    // its own wait is over, and an item that has waited long goes before those tried since it
    // (CheckLine). What surely has something to send: the tip, read every second (every two while
    // a new tip is confirmed) from its last reading taken, and again after one not taken; the
    // temperatures, read every 6 s from the start of their last pass; a LED whose send the probe
    // left untaken, which Sondrix then sends again to make sure (not one whose answer came late:
    // Sondrix learns from it that the probe took it). Judged wherever the probe was not silent, not
    // identified anew and no fault of any command came near.
    void CheckFairLine()
    {
        const Faults faults = ReadFaults();
        const int64_t end = daemon_->Milliseconds();
        for (const Item item : {kTip, kTemperatures, kAcquisition, kExterior}) {
            const bool reading = item == kTip || item == kTemperatures;
            const int first = item == kTip ? 34 : 26;
            const std::vector<Send>& sends = sends_[item];
            for (std::size_t k = 0; k < sends.size(); ++k) {
                const Send& send = sends[k];
                if (send.span == kNoSpan || (reading ? send.command != first : send.taken || send.kit || send.late))
                    continue;
                // A reading's pass: its sends up to the next reading's first (the temperatures' other
                // sensors); the recovery of what it left untaken.
                std::size_t next = k + 1;
                int64_t from = send.at + ReadEveryMs(item);
                for (std::size_t pass = k; pass < sends.size() && (pass == k || (reading && sends[pass].command != first)); ++pass) {
                    if (!sends[pass].taken)
                        from = std::max(from, sends[pass].at + (sends[pass].kit ? kLoopPeriodMs : kExchangeMs));
                    next = pass + 1;
                }
                const int64_t tried = next < sends.size() ? sends[next].at : end;
                from = std::max(from, OwnTryAt(FailuresBefore(item, tried)));
                const Served served = ServedBy(item, from, tried, kGapMs);
                if (served.by > end || SpanOf(from) != send.span || (next < sends.size() && sends[next].span != send.span)
                    || faults.Silent(send.at - kProbeSettleMs, served.by))
                    continue;
                bool disturbed = false;
                for (std::size_t f = 0; f < faults.at.size(); ++f)
                    disturbed = disturbed
                                || (faults.items[f] == kItems && faults.applied[f] >= send.at - kProbeSettleMs
                                    && faults.applied[f] <= served.by);
                if (disturbed)
                    continue;
                ++lineChecked_[item];
                longestOpening_[item] = std::max(longestOpening_[item], served.opened - from);
                longestServed_[item] = std::max(longestServed_[item], tried - from);
                mostAhead_ = std::max(mostAhead_, static_cast<int>(served.ahead.size()));
                EXPECT_LE(tried, served.by) << "the " << kItemNames[item] << (next < sends.size() ? " tried at " : " not tried to ")
                                            << tried - run_.start << " after its send at " << send.at - run_.start
                                            << ", wanting to send from " << from - run_.start << ": the line let it go from "
                                            << served.opened - run_.start << ", " << served.ahead.size()
                                            << " untaken exchanges going ahead of it, due by " << served.by - run_.start;
                CheckLine(item, from, served, "after its send at " + std::to_string(send.at - run_.start));
                if (HasFailure())
                    return;
            }
        }
    }

    // A press held two loop periods reaches the PC where nothing else keeps the probe from
    // answering.
    void CheckPresses()
    {
        const std::vector<Line> events = PcLines("buttonEvent");
        for (const Pressed& press : run_.presses) {
            if (press.release + kGapMs > run_.start + schedule_->windowMs + kQuietMs)
                continue;
            const bool overlaps = std::any_of(run_.presses.begin(), run_.presses.end(), [&](const Pressed& other) {
                return &other != &press && other.release >= press.at - kGapMs && other.at <= press.release + kGapMs;
            });
            const bool held = Unanswered(press.at - 2 * kGapMs, press.release);
            const bool identified = std::any_of(run_.identified.begin(), run_.identified.end(), [&](const Moment& m) {
                return m.at >= press.at - 2 * kGapMs && m.at <= press.release;
            });
            if (overlaps || held || identified || !OneSession(press.at - 2 * kGapMs, press.release + kGapMs))
                continue;
            ++pressesChecked_;
            const bool reached = std::any_of(events.begin(), events.end(), [&](const Line& line) {
                return line.at >= press.at && line.at <= press.release + kGapMs
                       && line.text.find(" button=0 event=0") != std::string::npos;
            });
            EXPECT_TRUE(reached) << "a press from " << press.at - run_.start << " to " << press.release - run_.start
                                 << " did not reach the PC: the loop did not keep its pace";
        }
    }

    // What each later kind did in the schedule, as the checks saw it.
    void CountKinds(const Schedule& schedule)
    {
        // The untaken exchanges of a muted command past its first stretch.
        const auto heldPast = [&](const std::pair<int64_t, std::string>& line) {
            const int command = std::atoi(line.second.c_str() + line.second.rfind(' ') + 1);
            int held = 0;
            for (const ClockedDaemon::Line& sent : daemon_->LinesStartingWith("probe command=" + std::to_string(command) + " "))
                held += sent.at > run_.start + line.first + kFreeMs && Untaken(sent.text) && !KitAnswered(sent.text);
            return held;
        };
        for (const Kind kind : {kMute, kReads}) {
            if (applied_[kind])
                for (const auto& line : schedule.kindLines[kind])
                    exercised_[kind] += heldPast(line) > 0;
        }
        if (applied_[kMulti]) {
            int held = 0;
            for (const auto& line : schedule.kindLines[kMulti])
                held += heldPast(line) > 0;
            exercised_[kMulti] += held >= 2;
        }
        if (applied_[kRefuse]) {
            for (const auto& line : schedule.kindLines[kRefuse]) {
                const int command = std::atoi(line.second.c_str() + line.second.rfind(' ') + 1);
                std::vector<int64_t> kit;
                for (const ClockedDaemon::Line& sent : daemon_->LinesStartingWith("probe command=" + std::to_string(command) + " "))
                    if (sent.text.find(" status=224") != std::string::npos)
                        kit.push_back(sent.at);
                exercised_[kRefuse] += kit.size() > 1 && kit.back() - kit.front() > kShortKitSpellMs;
            }
        }
        // Hiccups in a pattern or at random that held the loop past their first stretch.
        for (const Kind kind : {kPattern, kRandom}) {
            if (!applied_[kind])
                continue;
            for (const auto& span : schedule.hiccups[kind])
                for (const auto& sends : sends_)
                    for (const Send& send : sends)
                        exercised_[kind] += !send.taken && !send.kit && send.at > run_.start + span.first + kFreeMs
                                            && send.at <= run_.start + span.second;
        }
        exercised_[kPress] = pressesChecked_;
        exercised_[kRenew] = renewedFailing_;
        exercised_[kShort] = shortChecked_[0] + shortChecked_[1] + shortChecked_[2];
    }

    // Whether a command that the renewing PC sends again met its item failing.
    void CountRenewals()
    {
        if (!applied_[kRenew])
            return;
        for (const Event& renewal : schedule_->renewals)
            renewedFailing_ += renewal.command.item != kItems && Failing(renewal.command.item, run_.start + renewal.at);
    }

    void Summarise()
    {
        for (const Sent& sent : sent_)
            failed_ += sent.command.item != kItems && sent.outcome == Sent::kFailed;
    }

    // Runs the schedule and checks it; a failure tells what the probe did not take, and the probe
    // lines that came over it.
    void Explore(unsigned seed, const Schedule& schedule)
    {
        std::string left;
        for (int kind = 0; kind < kKinds; ++kind)
            if (!applied_[kind])
                left += std::string(" ") + kKindNames[kind];
        SCOPED_TRACE("seed " + std::to_string(seed) + (left.empty() ? "" : " (left out:" + left + ")") + ":"
                     + schedule.described);
        ASSERT_NO_FATAL_FAILURE(RunSchedule(schedule));
        ReadSends();
        ReadBound();
        ASSERT_NO_FATAL_FAILURE(ReadPcLines());
        ASSERT_NO_FATAL_FAILURE(CheckSamples());
        ASSERT_NO_FATAL_FAILURE(CheckReached());
        ASSERT_NO_FATAL_FAILURE(CheckLoopBound());
        ASSERT_NO_FATAL_FAILURE(CheckPace());
        ASSERT_NO_FATAL_FAILURE(CheckShortFaults());
        ASSERT_NO_FATAL_FAILURE(CheckNotices());
        ASSERT_NO_FATAL_FAILURE(CheckRareHiccups());
        ASSERT_NO_FATAL_FAILURE(CheckFairLine());
        ASSERT_NO_FATAL_FAILURE(CheckPresses());
        CountRenewals();
        CountKinds(schedule);
        Summarise();
        if (HasFailure()) {
            for (const ClockedDaemon::Line& line : daemon_->Lines())
                if (line.text.rfind("applied probe", 0) == 0 || (line.text.rfind("probe command=", 0) == 0 && Untaken(line.text))
                    || line.text.rfind("probe shows", 0) == 0)
                    std::fprintf(stderr, "probe %lld: %s\n", static_cast<long long>(line.at - run_.start), line.text.c_str());
        }
    }

    // What the schedules met, over all of them.
    void PrintFigures() const
    {
        std::ostringstream figures;
        for (int item = 0; item < kItems; ++item)
            figures << kItemNames[item] << " " << checked_.at(item) << ", ";
        figures << "reached " << reachedChecked_ << " (behind junk " << reachedBehindJunk_ << ", longest " << longestReach_
                << " ms), came back " << backChecked_ << " (longest " << longestBack_ << " ms), refused " << failed_
                << ", longest lifetick wait " << (waits_.empty() ? 0 : *std::max_element(waits_.begin(), waits_.end()))
                << ", unreadable " << unreadableChecked_ << ", presses " << pressesChecked_ << ", notices " << noticesChecked_ << " (" << shownChecked_ << " against what the probe showed)"
                << ", commands to be told " << mustTell_ << ", renewals of a failing item " << renewedFailing_
                << ", most held in " << kBoundWindowMs << " ms " << mostHeld_ << " ms, most exchanges held before one in "
                << kBoundWindowMs << " ms " << mostBefore_ << ", sends judged against the bound " << triesChecked_
                << " (paced " << pacedTries_ << ")";
        for (int item = 0; item < kItems; ++item)
            figures << ", " << kItemNames[item] << " held " << heldCounted_[item];
        for (int kind = 0; kind < 3; ++kind)
            figures << ", short faults " << kShortFaultNames[kind] << " " << shortChecked_[kind];
        figures << ", rare hiccups " << rareChecked_;
        for (const Item item : {kTip, kTemperatures, kAcquisition, kExterior})
            figures << ", " << kItemNames[item] << " in line " << lineChecked_[item] << " (its longest wait for the line "
                    << longestOpening_[item] << " ms, for its try " << longestServed_[item] << " ms)";
        figures << ", most exchanges sent before one item wanting to send " << mostAhead_ << ", in all "
                << aheadInLine_ << " (after it waited " << passedAfterWait_ << ")";
        for (int kind = 0; kind < kKinds; ++kind)
            figures << ", " << kKindNames[kind] << " " << exercised_[kind];
        std::printf("%s\n", figures.str().c_str());
    }

    const Schedule* schedule_ = nullptr;
    const std::array<bool, kKinds> applied_ = KindsApplied();
    Run run_;
    std::vector<Sent> sent_;
    uint64_t order_ = 0;
    // The link's steps so far, as the PC's lines count them.
    uint64_t linkStepsSeen_ = 0;
    std::vector<std::pair<int64_t, Item>> unanswered_;
    std::size_t answersSeen_ = 0;
    std::vector<int64_t> junkQueries_;
    // Over all schedules: what was checked, and how.
    std::map<int, int> checked_ {{kAcquisition, 0}, {kExterior, 0}, {kColour, 0}, {kBeeper, 0}, {kVolume, 0}, {kTip, 0}, {kTemperatures, 0}};
    int reachedChecked_ = 0;
    int reachedBehindJunk_ = 0;
    int64_t longestReach_ = 0;
    int backChecked_ = 0;
    int64_t longestBack_ = 0;
    bool searchingBefore_ = false;
    int failed_ = 0;
    int unreadableChecked_ = 0;
    std::array<int, 3> shortChecked_ {};
    int rareChecked_ = 0;
    std::array<int, kItems> heldCounted_ {};
    int64_t mostHeld_ = 0;
    // The sends of the items judged against the window's room and their pace, and those of them
    // that went where a pace surely ran (once it had run out).
    int triesChecked_ = 0;
    int pacedTries_ = 0;
    int mostBefore_ = 0;
    int noticesChecked_ = 0;
    int shownChecked_ = 0;
    int mustTell_ = 0;
    // The fair line: the tries judged of each item, the longest an item waited from wanting to
    // send to the moment the line let it go and to its try, the most untaken exchanges that went
    // ahead of one, and how many went ahead of an item that had waited long.
    std::array<int, kItems> lineChecked_ {};
    std::array<int64_t, kItems> longestOpening_ {};
    std::array<int64_t, kItems> longestServed_ {};
    int mostAhead_ = 0;
    int aheadInLine_ = 0;
    int passedAfterWait_ = 0;
    int renewedFailing_ = 0;
    int pressesChecked_ = 0;
    std::array<int, kKinds> exercised_ {};
    std::array<std::vector<Send>, kItems> sends_;
    std::array<std::vector<int64_t>, kItems> notices_;
    std::vector<Event> events_;
    std::vector<int64_t> waits_;
    // The spans of one probe's connection, the exchanges of the items that held the loop in them,
    // and every exchange the probe left untaken (of any command) with its item (kItems: none).
    std::vector<std::pair<int64_t, int64_t>> spans_;
    std::vector<HeldExchange> held_;
    // The tip's readings the probe took, and what each answered.
    std::vector<std::pair<int64_t, std::string>> tipsRead_;
    std::vector<std::pair<int64_t, Item>> untakenExchanges_;
    // The commands of no item the probe left untaken, or its kit answered (a button read, a
    // recovery's beep): the models have no turn in such a step.
    std::vector<int64_t> ofNoItem_;
    std::array<std::vector<std::pair<int64_t, bool>>, kItems> known_;
};

TEST_F(PcCommandsAgainstProbeFaults, ThePcIsToldTheTruthAndAnsweredInTime)
{
    unsigned first = 1;
    unsigned last = 35;
    if (const char* wanted = std::getenv("K_EXPLORATION_SCHEDULES"))
        last = static_cast<unsigned>(std::strtoul(wanted, nullptr, 10));
    if (const char* one = std::getenv("K_EXPLORATION_SEED"))
        first = last = static_cast<unsigned>(std::strtoul(one, nullptr, 10));
    // Split into parts (tests/test_part.h), the schedules are one run and each long run another.
    const bool schedules = testpart::Takes(0);
    for (unsigned seed = first; schedules && seed <= last; ++seed) {
        ASSERT_NO_FATAL_FAILURE(Explore(seed, MakeSchedule(seed)));
        if (HasFailure())
            return;
    }
    // Schedules kept beside those, spread over the long runs' parts: in four, a hiccup whose
    // item had nothing more to send (a sequence over during its recovery, a volume failed at once),
    // which the checks once took for an item kept from its try; in one, a lone hiccup of a LED
    // that its own exchanges must not pace; in one, a short spell of the kit's answers for the
    // temperatures, which must pace nothing.
    const unsigned keptSeeds[] = {4014, 4131, 4365, 5409, 4192, 4292};
    const bool kept = !std::getenv("K_EXPLORATION_SCHEDULES") && !std::getenv("K_EXPLORATION_SEED");
    for (std::size_t k = 0; kept && k < sizeof keptSeeds / sizeof keptSeeds[0]; ++k) {
        if (!testpart::Takes(static_cast<unsigned>(1 + k % 3)))
            continue;
        ASSERT_NO_FATAL_FAILURE(Explore(keptSeeds[k], MakeSchedule(keptSeeds[k])));
        if (HasFailure())
            return;
    }
    // The long runs: a pattern, hiccups at random beside a command never answered, and alone
    // (K_EXPLORATION_LONG=N runs the first N instead; none with a seed picked).
    std::vector<unsigned> longSeeds = {6, 9, 13};
    if (std::getenv("K_EXPLORATION_SEED"))
        longSeeds.clear();
    if (const char* wanted = std::getenv("K_EXPLORATION_LONG")) {
        longSeeds.clear();
        for (unsigned seed = 1; seed <= std::strtoul(wanted, nullptr, 10); ++seed)
            longSeeds.push_back(seed);
    }
    bool randomRun = false;
    for (std::size_t run = 0; run < longSeeds.size(); ++run) {
        if (!testpart::Takes(static_cast<unsigned>(run + 1)))
            continue;
        randomRun = randomRun || longSeeds[run] % 2 == 1;
        ASSERT_NO_FATAL_FAILURE(Explore(longSeeds[run], MakeLongSchedule(longSeeds[run])));
        if (HasFailure())
            return;
    }
    PrintFigures();
    // Rare hiccups come from the long runs' hiccups at random, so whichever part ran one checks
    // that some were judged.
    if (randomRun) {
        EXPECT_GT(rareChecked_, 0);
    }
    if (first == last || !schedules)
        return;
    for (int item = 0; item < kPcItems; ++item)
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
    // Each later kind did what it is for in some schedule: a command never answered held the
    // loop past its fault's first stretch, one the kit refused was answered so for more than a
    // second, presses were checked, a failing item was renewed, short faults of each way were
    // checked, two or three items held the loop together, a reading did, and hiccups in a
    // pattern and at random held it past their first stretch.
    for (const Kind kind : {kMute, kRefuse, kPress, kRenew, kShort, kMulti, kReads, kPattern, kRandom}) {
        if (applied_[kind]) {
            EXPECT_GT(exercised_[kind], 0) << kKindNames[kind];
        }
    }
    if (applied_[kPress]) {
        EXPECT_GT(pressesChecked_, 0);
    }
    if (applied_[kRenew]) {
        EXPECT_GT(renewedFailing_, 0);
    }
    // A short fault ends undisturbed in some schedules: one of the kit's, and one left
    // unanswered or answered late (test_probe_hiccups.cpp takes each way by itself).
    if (applied_[kShort]) {
        EXPECT_GT(shortChecked_[ShortFault::kKit], 0);
        EXPECT_GT(shortChecked_[ShortFault::kUnanswered] + shortChecked_[ShortFault::kLate], 0);
    }
    for (const Item item : {kTip, kTemperatures, kAcquisition, kExterior}) {
        EXPECT_GT(lineChecked_[item], 0) << kItemNames[item];
    }
    EXPECT_GT(shownChecked_, 0);
    // Some command the probe never showed had to be told.
    EXPECT_GT(mustTell_, 0);
}

// Half an hour of hiccups in a pattern (even seeds) or at random (odd seeds), with or without a
// command the probe never answers, under the PC's commands every few seconds, the one schedule of
// K_EXPLORATION_LONG_SEED=S: the same checks. The test above runs three with its own.
TEST_F(PcCommandsAgainstProbeFaults, ALongRunOfHiccupsKeepsTheBudget)
{
    const char* one = std::getenv("K_EXPLORATION_LONG_SEED");
    if (!one)
        GTEST_SKIP() << "K_EXPLORATION_LONG_SEED picks the long run";
    const unsigned seed = static_cast<unsigned>(std::strtoul(one, nullptr, 10));
    ASSERT_NO_FATAL_FAILURE(Explore(seed, MakeLongSchedule(seed)));
    PrintFigures();
}

}
