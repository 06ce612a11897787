// Polled cycles against the fake measuring driver served on virtual time (virtual_time_driver.h),
// in the test network: seeded schedules of the driver's timing, every poll checked against what
// polls promise (a poll that succeeds hands out the cycle the driver sent for it; once the driver
// is in time again the polls succeed; polls out of step give the data connection up after the
// bound, and only then); polls out of step for longer than the bound, which give the data
// connection up until the application registers again; a registration that starts the polls
// afresh; and seeded schedules that mix polls with streams, invalid cycles, Resume and a
// registration, every call checked against the cycles the driver sent for it.
//
// CI runs each exploration's seeds from 1 to its count (220 and 120); K_EXPLORATION_SCHEDULES=N
// runs N schedules of each, K_EXPLORATION_SEED=S the one schedule of seed S, as a failure names
// it (each schedule runs the same alone as among others).

#include "api/data/KCycleData.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/driver/driver_test_support.h"
#include "api/driver/virtual_time_driver.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "framework/archive/error_codes.h"
#include "socket/KSocket.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <iterator>
#include <map>
#include <memory>
#include <optional>
#include <random>
#include <string>
#include <vector>

namespace {

// The figures the polls promise, held here and not read from the proxy: the data connection's
// wait after registration and once measuring, the wait for the driver's answer, and how long
// polls may stay out of step before the data connection is given up.
constexpr int64_t kDataWait = 100;
constexpr int64_t kMeasuringDataWait = 30000;
constexpr int64_t kReplyWait = 10000;
constexpr int64_t kOutOfStep = 10000;
// A wait that ends on the proxy's clock may end a look after its time.
constexpr int64_t kLook = 2;
constexpr int kCyclesOwed = 35357;

// The seeds an exploration runs: 1 to its count, unless the environment asks for others.
struct Seeds {
    unsigned first;
    unsigned last;

    bool One() const { return first == last; }
};

Seeds ExplorationSeeds(unsigned count)
{
    Seeds seeds {1, count};
    if (const char* wanted = std::getenv("K_EXPLORATION_SCHEDULES"))
        seeds.last = static_cast<unsigned>(std::strtoul(wanted, nullptr, 10));
    if (const char* one = std::getenv("K_EXPLORATION_SEED"))
        seeds.first = seeds.last = static_cast<unsigned>(std::strtoul(one, nullptr, 10));
    return seeds;
}

// A proxy registered with the driver on its virtual time and initialised for polled positions
// of two markers; measuring, when asked to.
struct RegisteredOnVirtualTime : VirtualTimeRegistration {
    explicit RegisteredOnVirtualTime(const std::vector<std::string>& options, bool measuring = false)
        : VirtualTimeRegistration(DriverPeer::Script(options))
    {
        KT850CycleSettings cycle;
        cycle.SetDataExchangeMode(1);
        cycle.SetPulsesToSendToStroberPort(0, 2);
        const KT850CameraSettings camera;
        EXPECT_EQ(proxy->InitialiseDriver(&cycle, &camera), 0) << testing::PrintToString(ErrorCodes());
        if (measuring) {
            EXPECT_EQ(proxy->StartMeasuring(), 0) << testing::PrintToString(ErrorCodes());
        }
    }

    bool DataConnectionLost() const { return proxy->GetDataConnection()->IsConnectionLost(); }

    // The nextCycles the driver has taken so far.
    std::size_t NextCyclesTaken()
    {
        const std::vector<VirtualTimeDriver::Line>& lines = driver.Lines();
        for (; linesRead < lines.size(); ++linesRead)
            if (lines[linesRead].text.rfind("command received 279 ", 0) == 0)
                ++nextCycles;
        return nextCycles;
    }

    uint16_t CycleNumber() const
    {
        const KCycleData* cycle = proxy->GetCycleObject(0);
        return cycle ? cycle->GetCycleNumber() : 0;
    }

    std::size_t linesRead = 0;
    std::size_t nextCycles = 0;
};

// A call of the application's as it went: what it was, when it began and ended on the virtual
// time and where among the driver's lines (those written before it began, and by its end), its
// result and the root of its error tree, the cycle it left in the objects, the nextCycles the
// driver had taken by its end, and whether the data connection was gone after it. A poll is a
// NextCycle.
struct Call {
    enum Kind { kNextCycle, kStartMeasuring, kStartStream, kStopStream, kResume, kRegister };
    Kind kind;
    int64_t start;
    int64_t end;
    std::size_t linesBefore;
    std::size_t linesAfter;
    int result;
    int root;
    uint16_t cycle;
    std::size_t asked;
    bool lostAfter;
};

// What each kind of call does, and its name.
const struct {
    const char* name;
    int (*run)(KT850DriverProxy&);
} kCalls[] = {
    {"NextCycle", [](KT850DriverProxy& proxy) { return proxy.NextCycle(); }},
    {"StartMeasuring", [](KT850DriverProxy& proxy) { return proxy.StartMeasuring(); }},
    {"StartStream", [](KT850DriverProxy& proxy) { return proxy.StartStream(); }},
    {"StopStream", [](KT850DriverProxy& proxy) { return proxy.StopStream(); }},
    {"Resume", [](KT850DriverProxy& proxy) { return proxy.Resume(); }},
    {"Register", [](KT850DriverProxy& proxy) { return proxy.RegisterWithT850Driver(""); }},
};

Call RunCall(RegisteredOnVirtualTime& registered, Call::Kind kind)
{
    Call call {};
    call.kind = kind;
    call.start = registered.driver.Time();
    call.linesBefore = registered.driver.Lines().size();
    ClearErrors();
    call.result = kCalls[kind].run(*registered.proxy);
    call.end = registered.driver.Time();
    call.linesAfter = registered.driver.Lines().size();
    call.root = KErrorHandler::GetInstance()->GetRootErrorCode();
    call.cycle = registered.CycleNumber();
    call.lostAfter = registered.DataConnectionLost();
    call.asked = registered.NextCyclesTaken();
    return call;
}

using Poll = Call;

Poll RunPoll(RegisteredOnVirtualTime& registered)
{
    return RunCall(registered, Call::kNextCycle);
}

// What the driver did with a nextCycle, read from its lines.
struct Asked {
    enum Answer { kNone, kAcknowledged, kUnreadable, kRefused };
    int64_t time = 0;
    uint16_t number = 0;
    // The command connection it came on, counted from 0.
    int connection = 0;
    Answer answer = kNone;
    int64_t answered = 0;
    // The number the driver gave its cycle, when it sent the cycle (none when it lost it or has
    // not sent it yet), whether it lost it, and when a message that is no cycle went out on the
    // data connection before it.
    uint16_t cycle = 0;
    std::optional<int64_t> sent;
    bool lost = false;
    std::optional<int64_t> stray;

    bool AnsweredInTime() const { return answer != kNone && answered - time <= kReplyWait; }
    // Whether the driver will send no cycle that a poll after this nextCycle must wait for, as a
    // poll that begins then sees it.
    bool SettledBy(int64_t t) const
    {
        return (answer == kRefused && answered <= t) || (sent && *sent <= t);
    }
};

std::vector<Asked> WhatTheDriverDid(const std::vector<VirtualTimeDriver::Line>& lines, uint16_t firstCycle)
{
    std::vector<Asked> asked;
    std::map<uint16_t, int64_t> sent;
    const std::string received = "command received 279 nextCycle #";
    const std::string cycle = "data sent CycleData cycle ";
    int connection = -1;
    for (const VirtualTimeDriver::Line& line : lines) {
        const std::string& text = line.text;
        if (text.rfind("command connected from ", 0) == 0) {
            ++connection;
        } else if (text.rfind(received, 0) == 0) {
            Asked next;
            next.time = line.time;
            next.number = static_cast<uint16_t>(std::atoi(text.c_str() + received.size()));
            next.connection = connection;
            asked.push_back(next);
        } else if (text.rfind(cycle, 0) == 0) {
            sent.emplace(static_cast<uint16_t>(std::atoi(text.c_str() + cycle.size())), line.time);
        } else if (text.rfind("data sent stray ", 0) == 0 && !asked.empty()) {
            asked.back().stray = line.time;
        } else if (text.rfind("command sent ", 0) == 0) {
            const std::size_t replyTo = text.rfind(" reply-to ");
            const auto answered = static_cast<uint16_t>(std::atoi(text.c_str() + replyTo + 10));
            for (Asked& one : asked) {
                if (one.number != answered || one.answer != Asked::kNone || one.connection != connection)
                    continue;
                one.answered = line.time;
                one.answer = text.find("Error") != std::string::npos                 ? Asked::kRefused
                             : text.find("acknowledgement with a body") != std::string::npos ? Asked::kUnreadable
                                                                                            : Asked::kAcknowledged;
            }
        }
    }
    // The driver numbers the cycle of every nextCycle it does not refuse, in the order asked.
    uint16_t number = firstCycle;
    for (Asked& one : asked) {
        if (one.answer == Asked::kRefused)
            continue;
        one.cycle = number++;
        const auto found = sent.find(one.cycle);
        if (found != sent.end())
            one.sent = found->second;
        else
            one.lost = std::any_of(lines.begin(), lines.end(), [&one](const VirtualTimeDriver::Line& line) {
                return line.text == "data lost cycle " + std::to_string(one.cycle);
            });
    }
    return asked;
}

// Where a schedule failed: what the driver did and the calls, on the virtual time.
void ShowCalls(const std::vector<VirtualTimeDriver::Line>& lines, const std::vector<Call>& calls)
{
    for (const VirtualTimeDriver::Line& line : lines)
        std::fprintf(stderr, "%lld driver: %s\n", static_cast<long long>(line.time), line.text.c_str());
    for (std::size_t i = 0; i < calls.size(); ++i)
        std::fprintf(stderr, "call %zu %s: %lld to %lld, result %d, root %d, cycle %u%s\n", i + 1,
                     kCalls[calls[i].kind].name, static_cast<long long>(calls[i].start),
                     static_cast<long long>(calls[i].end), calls[i].result, calls[i].root, calls[i].cycle,
                     calls[i].lostAfter ? ", data connection gone" : "");
}

// Checks every poll of one connection and its successors against what polls promise, given what
// the driver did when:
//   - a poll that succeeds asked the driver for one cycle and hands out the one the driver sent
//     for that nextCycle; no poll asks for more than one;
//   - a poll that begins once the driver has sent every cycle it owes (or refused their
//     nextCycles) asks for one, and succeeds when the driver answers it in time with its cycle
//     within the data connection's wait and nothing else on the data connection before it;
//   - a poll that asks for nothing fails with 35357, within the data connection's wait and
//     never past the bound of polls out of step; no poll waits longer than the waits it may take
//     (an owed cycle, the answer, its cycle);
//   - polls out of step (from the end of the first that failed, unless refused, without a poll
//     since that succeeded or whose nextCycle the driver refused) give the data connection up at
//     the first poll that ends once they have been so for the bound, and never before; from then
//     on every poll fails at once with a lost connection's code and asks for nothing.
// The polls given as they came, the last ones after a new registration when the data connection
// was given up, and the data connection's wait.
void CheckPolls(const std::vector<VirtualTimeDriver::Line>& lines, const std::vector<Poll>& polls,
                int64_t dataWait = kDataWait)
{
    const std::vector<Asked> asked = WhatTheDriverDid(lines, 1);
    std::size_t askedBefore = 0;
    bool givenUp = false;
    // Since when polls are out of step, while they are.
    bool outOfStep = false;
    int64_t outOfStepSince = 0;
    int connection = 0;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        const Poll& poll = polls[i];
        SCOPED_TRACE("poll " + std::to_string(i + 1) + " from " + std::to_string(poll.start) + " to "
                     + std::to_string(poll.end));
        const std::size_t asks = poll.asked - askedBefore;
        ASSERT_LE(asks, 1u) << "nextCycles sent by one poll";
        // A new registration: a fresh connection, in step.
        if (asks == 1 && asked[askedBefore].connection != connection) {
            connection = asked[askedBefore].connection;
            givenUp = false;
            outOfStep = false;
        }
        if (givenUp) {
            EXPECT_NE(poll.result, 0);
            EXPECT_TRUE(KSocket::IsConnectionLostError(poll.root)) << poll.root;
            EXPECT_EQ(asks, 0u) << "a nextCycle over a data connection given up";
            EXPECT_EQ(poll.end, poll.start) << "waited for something";
            askedBefore = poll.asked;
            continue;
        }
        const Asked* own = asks == 1 ? &asked[askedBefore] : nullptr;
        if (poll.result == 0) {
            ASSERT_NE(own, nullptr) << "a cycle handed out without a nextCycle";
            EXPECT_TRUE(own->sent.has_value()) << "the driver sent no cycle for the poll";
            EXPECT_EQ(poll.cycle, own->cycle) << "the cycle the driver sent for the poll";
        }
        // An Error that refused a nextCycle after its poll gave up waiting for the answer comes
        // as a message that answers no waiting command: the next poll meets it first and fails
        // on it, asking for nothing. The driver owes no cycle for that nextCycle.
        bool lateRefusal = false;
        for (std::size_t k = 0; k < askedBefore; ++k)
            if (asked[k].answer == Asked::kRefused && !asked[k].AnsweredInTime() && asked[k].answered <= poll.start
                && (i == 0 || asked[k].answered > polls[i - 1].start))
                lateRefusal = true;
        if (lateRefusal) {
            EXPECT_NE(poll.result, 0);
            EXPECT_EQ(asks, 0u);
            outOfStep = false;
            EXPECT_FALSE(poll.lostAfter);
            askedBefore = poll.asked;
            continue;
        }
        // The driver in time again.
        bool inStep = true;
        for (std::size_t k = 0; k < askedBefore; ++k)
            if (asked[k].connection == connection && !asked[k].SettledBy(poll.start))
                inStep = false;
        if (inStep) {
            EXPECT_EQ(asks, 1u) << "no nextCycle, though the driver owed nothing";
            if (own && own->answer == Asked::kAcknowledged && own->AnsweredInTime() && !own->stray && own->sent
                && *own->sent <= own->answered + dataWait) {
                EXPECT_EQ(poll.result, 0) << "the driver answered in time: " << poll.root;
            }
        }
        const int64_t took = poll.end - poll.start;
        if (asks == 0) {
            EXPECT_NE(poll.result, 0);
            EXPECT_EQ(poll.root, kCyclesOwed);
            EXPECT_LE(took, dataWait + kLook);
            if (outOfStep) {
                EXPECT_LE(poll.end, std::max(poll.start, outOfStepSince + kOutOfStep) + kLook)
                    << "waited past the bound";
            }
        }
        EXPECT_LE(took, dataWait + kReplyWait + dataWait + 3 * kLook);
        const bool refused = own && own->answer == Asked::kRefused && own->AnsweredInTime();
        if (poll.result == 0 || refused) {
            outOfStep = false;
        } else if (!outOfStep) {
            outOfStep = true;
            outOfStepSince = poll.end;
        }
        givenUp = outOfStep && poll.end - outOfStepSince >= kOutOfStep;
        EXPECT_EQ(poll.lostAfter, givenUp) << "the data connection given up";
        askedBefore = poll.asked;
        if (testing::Test::HasFatalFailure())
            break;
    }
    if (testing::Test::HasFailure())
        ShowCalls(lines, polls);
}

// Whether the driver still has something of a hiccup to do by now: a spell of late cycles that
// runs, or a nextCycle of the connection whose answer or cycle it has not sent (unless it lost
// the cycle or refused the nextCycle); or whether the last poll, which began then, has yet to
// meet an Error that refused a nextCycle after its wait for the answer.
bool HiccupRuns(const VirtualTimeDriver& driver, int64_t lastPollStart)
{
    const std::string spell = "data spell of late cycles for ";
    for (const VirtualTimeDriver::Line& line : driver.Lines())
        if (line.text.rfind(spell, 0) == 0 && driver.Time() < line.time + std::atoi(line.text.c_str() + spell.size()))
            return true;
    const std::vector<Asked> asked = WhatTheDriverDid(driver.Lines(), 1);
    const int connection = asked.empty() ? 0 : asked.back().connection;
    return std::any_of(asked.begin(), asked.end(), [connection, lastPollStart](const Asked& one) {
        return one.connection == connection
               && (one.answer == Asked::kNone || (!one.sent && !one.lost && one.answer != Asked::kRefused)
                   || (one.answer == Asked::kRefused && one.answered > lastPollStart));
    });
}

// Whether a cycle of the present connection was lost: the polls cannot come back by themselves.
bool CycleLost(const VirtualTimeDriver& driver)
{
    const std::vector<Asked> asked = WhatTheDriverDid(driver.Lines(), 1);
    const int connection = asked.empty() ? 0 : asked.back().connection;
    return std::any_of(asked.begin(), asked.end(),
                       [connection](const Asked& one) { return one.connection == connection && one.lost; });
}

// The driver's behaviour for one nextCycle.
struct Kind {
    const char* name;
    const char* steps;  // "" for the default: the cycle, then the acknowledgement
    bool fails;         // whether the poll that asks fails
};

const Kind kKinds[] = {
    {"on time", "", false},
    {"on time", "", false},
    {"on time", "", false},
    {"an answer that does not parse", "ack:body", true},
    {"an answer later than the wait", "late:10050,ack", true},
    {"an answer later than the wait, the cycle after it", "late:10050,ack,cycle", true},
    {"an Error later than the wait", "late:10050,error:27901=refused", true},
    {"the cycle within the data connection's wait", "ack,late:40,cycle", false},
    {"the cycle 150 ms after the answer", "ack,late:150,cycle", true},
    {"the cycle 600 ms after the answer", "ack,late:600,cycle", true},
    {"the cycle 1000 ms after the answer", "ack,late:1000,cycle", true},
    {"the cycle 1500 ms after the answer", "ack,late:1500,cycle", true},
    {"the cycle 3000 ms after the answer", "ack,late:3000,cycle", true},
    {"the data connection stalled 1.2 s", "stall:1200,ack", true},
    {"the data connection stalled 5 s", "stall:5000,ack", true},
    {"a Status before the cycle, 15 ms late", "ack,stray:status,late:15,cycle", true},
    {"a class nobody knows before the cycle, 150 ms late", "ack,stray:unknown,late:150,cycle", true},
    {"a class nobody knows after the wait, then the cycle", "ack,late:150,stray:unknown,late:50,cycle", true},
    {"a Status before the cycle, within the wait", "ack,stray:status,late:40,cycle", true},
    {"the cycle lost", "ack,lost", true},
    {"refused", "error:27901=refused", true},
};

// A spell of late cycles (every cycle 150 ms after its answer) that begins with a nextCycle and
// lasts one of these times; the longest outlasts the bound of polls out of step.
const int kSpells[] = {700, 3000, 12000};
const char* const kSpell = "a spell of late cycles";

}

// Polls over seeded schedules of the driver's timing, on virtual time. For each nextCycle the
// driver sends the cycle and answers at once; or answers with an acknowledgement that does not
// parse, or after the proxy's wait for the answer (with the cycle before or after the answer, or
// with an Error that refuses it); or sends the cycle 40 ms to 3 s after the answer, or stalls
// the data connection for 1.2 or 5 s, or sends a Status or a message of a class nobody knows on
// the data connection before the cycle, or loses the cycle, or refuses the nextCycle with an
// Error; or a spell begins in which every cycle comes 150 ms after its answer, for 0.7, 3 or
// 12 s. Between polls the application pauses for nothing, or up to a second. Every poll is
// checked against what polls promise (CheckPolls). The schedule runs until its scripted
// nextCycles are taken and no hiccup runs any more; then the polls succeed,
// unless a cycle was lost: then they fail until the bound gives the data connection up. Over
// every seed, each kind of hiccup is followed by a poll that succeeds, and some schedules give
// the data connection up.
TEST(PollSchedules, PollsOverSeededSchedulesHandOutOnlyTheirOwnCycle)
{
    constexpr int kScripted = 16;
    // More than any schedule takes: a hiccup ends within a bound, and so does a spell.
    constexpr int kMostPolls = 2000;
    const int pausesMs[] = {0, 0, 0, 10, 50, 300, 1000};
    std::map<std::string, int> recovered;
    int givenUp = 0;
    const Seeds seeds = ExplorationSeeds(220);
    for (unsigned seed = seeds.first; seed <= seeds.last; ++seed) {
        std::mt19937 random(seed);
        std::vector<std::string> options;
        // The kind of the n-th nextCycle; those beyond are on time, or in the spell.
        std::vector<const char*> kindOf(1, "");
        bool spell = false;
        std::string described;
        for (int n = 1; n <= kScripted && !spell; ++n) {
            if (random() % 12 == 0) {
                const int spellMs = kSpells[random() % std::size(kSpells)];
                options.insert(options.end(),
                               {"--late-spell", std::to_string(n) + ":" + std::to_string(spellMs) + ":150"});
                described += " spell:" + std::to_string(spellMs);
                spell = true;
                continue;
            }
            const Kind& kind = kKinds[random() % std::size(kKinds)];
            if (*kind.steps != '\0')
                options.insert(options.end(), {"--on", "279#" + std::to_string(n) + "=" + kind.steps});
            described += std::string(" ") + (*kind.steps ? kind.steps : "default");
            kindOf.push_back(kind.name);
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + described);
        RegisteredOnVirtualTime registered(options);
        std::vector<Poll> polls;
        for (;;) {
            registered.driver.Pause(pausesMs[random() % std::size(pausesMs)]);
            polls.push_back(RunPoll(registered));
            if (polls.back().lostAfter)
                break;
            if (polls.back().asked > kScripted && !HiccupRuns(registered.driver, polls.back().start))
                break;
            ASSERT_LT(polls.size(), static_cast<std::size_t>(kMostPolls)) << "the schedule did not end";
        }
        // The driver is in time again: the polls succeed, unless a cycle was lost. Then they
        // fail until the bound gives the data connection up, and a new registration brings
        // them back.
        const bool lost = CycleLost(registered.driver);
        for (int after = 0; !polls.back().lostAfter && (lost || after < 3); ++after) {
            registered.driver.Pause(pausesMs[random() % std::size(pausesMs)]);
            polls.push_back(RunPoll(registered));
            if (!lost) {
                EXPECT_EQ(polls.back().result, 0) << "poll " << polls.size() << " after the schedule";
            }
            ASSERT_LT(polls.size(), static_cast<std::size_t>(kMostPolls)) << "a lost cycle was never given up";
        }
        if (polls.back().lostAfter)
            ++givenUp;

        CheckPolls(registered.driver.Lines(), polls);
        if (HasFailure())
            break;
        // The nextCycle (counted from 1) of the last poll that asked and failed; 0 for none since
        // the last that succeeded.
        std::size_t failedAsk = 0;
        std::size_t askedBefore = 0;
        for (const Poll& poll : polls) {
            if (poll.asked > askedBefore && poll.result != 0)
                failedAsk = poll.asked;
            if (poll.result == 0 && failedAsk != 0) {
                ++recovered[failedAsk < kindOf.size() ? kindOf[failedAsk] : spell ? kSpell : "on time"];
                failedAsk = 0;
            }
            askedBefore = poll.asked;
        }
    }
    if (seeds.One())
        return;
    for (const Kind& kind : kKinds) {
        // After a lost cycle no poll succeeds until the data connection is given up.
        if (kind.fails && std::string(kind.steps) != "ack,lost") {
            EXPECT_GT(recovered[kind.name], 0) << kind.name << ": no poll succeeded after one";
        }
    }
    EXPECT_GT(recovered[kSpell], 0);
    EXPECT_GT(givenUp, 0) << "no schedule gave the data connection up";
}

// Polls out of step for the bound give the data connection up, exactly when it says: a driver late
// on every cycle for longer than that, whose every answer does not parse, or that lost one cycle
// (once measuring too, where the poll whose cycle is lost waits 30 s for it, and the next one no
// longer than the bound leaves). From then on every poll fails at once with a lost connection's
// code and asks the driver for nothing, until the application registers again: the next poll hands
// out its own cycle. A spell of late cycles shorter than the bound costs its polls and nothing
// more, and so do a cycle held back for 5 s, a driver that refuses polls (an Error answers them)
// for longer than the bound between two late cycles, and an Error that refuses a poll after its
// wait for the answer: a poll the driver refused is no poll out of step, and owes no cycle.
TEST(PollSchedules, PollsOutOfStepForTheBoundGiveTheDataConnectionUp)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        int pauseMs;  // between polls
        bool givenUp;
        bool measuring = false;
    };
    std::vector<std::string> refusing {"--on", "279=error:27901=refused", "--on", "279#1=ack", "--on",
                                       "279#2=ack,late:150,cycle", "--on", "279#30=ack,late:150,cycle"};
    for (int n = 31; n <= 40; ++n)
        refusing.insert(refusing.end(), {"--on", "279#" + std::to_string(n) + "=ack"});
    const Row rows[] = {
        {"every cycle 150 ms late for 12 s", {"--late-spell", "2:12000:150"}, 10, true},
        {"every answer unparsable", {"--on", "279=ack:body", "--on", "279#1=ack"}, 50, true},
        {"one cycle lost", {"--on", "279#2=ack,lost"}, 10, true},
        {"one cycle lost once measuring", {"--on", "279#2=ack,lost"}, 10, true, true},
        {"every cycle 150 ms late for 5 s", {"--late-spell", "2:5000:150"}, 10, false},
        {"one cycle held back 5 s", {"--on", "279#2=ack,late:5000,cycle"}, 10, false},
        {"refusals for 14 s between two late cycles", refusing, 500, false},
        {"an Error after the wait for the answer", {"--on", "279#2=late:10050,error:27901=refused"}, 10, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegisteredOnVirtualTime registered(row.options, row.measuring);
        const int64_t dataWait = row.measuring ? kMeasuringDataWait : kDataWait;
        const int64_t begin = registered.driver.Time();
        std::vector<Poll> polls;
        while (registered.driver.Time() - begin < 16000 + 2 * dataWait && !registered.DataConnectionLost()) {
            registered.driver.Pause(row.pauseMs);
            polls.push_back(RunPoll(registered));
        }
        ASSERT_EQ(polls.back().lostAfter, row.givenUp);
        if (!row.givenUp) {
            EXPECT_EQ(polls.back().result, 0) << "the polls came back";
        } else {
            const std::size_t asked = registered.NextCyclesTaken();
            for (int i = 0; i < 2; ++i)
                polls.push_back(RunPoll(registered));
            EXPECT_EQ(registered.NextCyclesTaken(), asked) << "a nextCycle over a connection given up";
            ClearErrors();
            ASSERT_EQ(registered.proxy->RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
            polls.push_back(RunPoll(registered));
            EXPECT_EQ(polls.back().result, 0) << "the poll after a new registration: " << polls.back().root;
        }
        CheckPolls(registered.driver.Lines(), polls, dataWait);
        ASSERT_FALSE(HasFailure());
    }
}

// A stream asked for while a poll's cycle is owed waits for that cycle as a poll does, and asks
// for no stream while it has not come (StartStream fails with 35357). A cycle the driver lost
// so costs the data connection once the calls have been out of step for the bound from the end
// of the poll that left it owed, StartStreams as polls: the first that ends past the bound gives
// it up, and none before. From then on StartStream fails at once with a lost connection's code,
// and no stream is ever asked for, until a registration connects anew.
TEST(PollSchedules, StreamsAskedForWhileALostCycleIsOwedGiveTheDataConnectionUpAtTheBound)
{
    RegisteredOnVirtualTime registered({"--on", "279#2=ack,lost"});
    ASSERT_EQ(RunPoll(registered).result, 0);
    const Poll lost = RunPoll(registered);
    ASSERT_NE(lost.result, 0);
    ASSERT_FALSE(lost.lostAfter);
    std::vector<Call> calls;
    while (registered.driver.Time() - lost.end < kOutOfStep + 2000) {
        // Each StartStream waits the data connection's wait for the cycle; the tenth ends just
        // as the bound does.
        registered.driver.Pause(900);
        calls.push_back(RunCall(registered, Call::kStartStream));
        const Call& start = calls.back();
        SCOPED_TRACE("StartStream from " + std::to_string(start.start - lost.end) + " to "
                     + std::to_string(start.end - lost.end) + " ms after the poll");
        EXPECT_NE(start.result, 0);
        const bool givenUpBefore = calls.size() > 1 && calls[calls.size() - 2].lostAfter;
        if (givenUpBefore) {
            EXPECT_TRUE(KSocket::IsConnectionLostError(start.root)) << start.root;
            EXPECT_EQ(start.end, start.start) << "waited for something";
        } else {
            EXPECT_EQ(start.root, kCyclesOwed);
            EXPECT_EQ(start.lostAfter, start.end - lost.end >= kOutOfStep) << "the data connection given up";
        }
    }
    EXPECT_TRUE(registered.DataConnectionLost());
    EXPECT_EQ(registered.LinesWith("command received 275"), 0u) << "a stream asked for behind a cycle owed";

    ClearErrors();
    ASSERT_EQ(registered.proxy->RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(RunCall(registered, Call::kStartStream).result, 0);
    EXPECT_EQ(registered.LinesWith("command received 275"), 1u);
    if (HasFailure())
        ShowCalls(registered.driver.Lines(), calls);
}

// A registration starts the polls afresh: the stream the previous connection asked for, started
// or refused (the driver streamed a few cycles either way), is forgotten with it, so that the
// next NextCycle asks the driver for a cycle and hands out the one sent for it, instead of
// failing as a stream that is not running.
TEST(PollSchedules, ARegistrationForgetsTheStreamThePreviousConnectionAskedFor)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        int startResult;
    } rows[] = {
        {"a stream started", {"--stream-burst", "3"}, 0},
        {"a stream refused", {"--stream-burst", "3", "--on", "275#1=error:27501=busy"},
         KT850DriverProxy::kErrorStartStream},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        RegisteredOnVirtualTime registered(row.options);
        KT850DriverProxy& proxy = *registered.proxy;
        ClearErrors();
        ASSERT_EQ(proxy.StartStream(), row.startResult) << testing::PrintToString(ErrorCodes());
        ClearErrors();
        ASSERT_EQ(proxy.RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
        const std::size_t asked = registered.NextCyclesTaken();
        const Poll poll = RunPoll(registered);
        EXPECT_EQ(poll.result, 0) << poll.root;
        EXPECT_EQ(poll.asked, asked + 1) << "the new connection's driver was not asked for a cycle";
        const std::vector<VirtualTimeDriver::Line>& lines = registered.driver.Lines();
        const std::string sent = "data sent CycleData cycle ";
        const auto last = std::find_if(lines.rbegin(), lines.rend(), [&sent](const VirtualTimeDriver::Line& line) {
            return line.text.rfind(sent, 0) == 0;
        });
        ASSERT_NE(last, lines.rend());
        EXPECT_EQ(poll.cycle, std::atoi(last->text.c_str() + sent.size())) << "the cycle sent for the poll";
    }
}

namespace {

// What the driver sent, read from its lines: every cycle it sent or lost by its number (where
// among its lines, on which data connection, streamed or for a nextCycle, marked invalid), the
// cycle it gave each nextCycle in the order they came (0 for none: refused, or not yet), and
// where each stream began (the first start after a stop) with the number of the cycle made
// last before it.
struct DriverCycles {
    struct Cycle {
        std::size_t line;
        int dataConnection;
        bool streamed;
        bool invalid;
        bool lost;
    };
    struct Stream {
        std::size_t line;
        uint16_t after;
    };
    std::map<uint16_t, Cycle> cycles;
    std::vector<uint16_t> nextCycles;
    // The command connection each nextCycle came on, counted from 0.
    std::vector<int> nextCycleConnections;
    std::vector<Stream> streams;
    // The data connections by the line each began at.
    std::vector<std::size_t> dataConnections;

    // The data connection of the line, counted from 0 (-1 before the first).
    int DataConnectionAt(std::size_t line) const
    {
        return static_cast<int>(std::upper_bound(dataConnections.begin(), dataConnections.end(), line)
                                - dataConnections.begin())
               - 1;
    }
};

DriverCycles WhatTheDriverSent(const std::vector<VirtualTimeDriver::Line>& lines)
{
    DriverCycles sent;
    int commandConnection = -1;
    bool streaming = false;
    const std::string sentCycle = "data sent CycleData cycle ";
    const std::string lostCycle = "data lost cycle ";
    const std::string given = "data cycle ";
    const std::string started = "stream started every ";
    for (std::size_t i = 0; i < lines.size(); ++i) {
        const std::string& text = lines[i].text;
        const auto number = [&text](const std::string& prefix) {
            return static_cast<uint16_t>(std::atoi(text.c_str() + prefix.size()));
        };
        const auto endsWith = [&text](const std::string& end) {
            return text.size() >= end.size() && text.compare(text.size() - end.size(), end.size(), end) == 0;
        };
        if (text.rfind("command connected from ", 0) == 0) {
            ++commandConnection;
        } else if (text.rfind("data connected from ", 0) == 0) {
            sent.dataConnections.push_back(i);
        } else if (text.rfind("command received 279 ", 0) == 0) {
            sent.nextCycles.push_back(0);
            sent.nextCycleConnections.push_back(commandConnection);
        } else if (text.rfind(given, 0) == 0 && !sent.nextCycles.empty()) {
            sent.nextCycles.back() = number(given);
        } else if (text.rfind(sentCycle, 0) == 0) {
            sent.cycles[number(sentCycle)] = {i, static_cast<int>(sent.dataConnections.size()) - 1,
                                              endsWith(" streamed"), text.find(" invalid ") != std::string::npos,
                                              false};
        } else if (text.rfind(lostCycle, 0) == 0) {
            sent.cycles[number(lostCycle)] = {i, static_cast<int>(sent.dataConnections.size()) - 1, false,
                                              endsWith(" invalid"), true};
        } else if (text.rfind(started, 0) == 0) {
            if (!streaming)
                sent.streams.push_back({i, static_cast<uint16_t>(std::atoi(text.c_str() + text.rfind(' ') + 1))});
            streaming = true;
        } else if (text.rfind("stream stopped", 0) == 0 || text.rfind("stream burst sent", 0) == 0) {
            streaming = false;
        }
    }
    return sent;
}

// Whether the driver owes the proxy's present connection a cycle it gave a nextCycle: numbered,
// neither sent nor lost yet.
bool DriverOwesACycle(const VirtualTimeDriver& driver)
{
    const DriverCycles sent = WhatTheDriverSent(driver.Lines());
    for (std::size_t k = 0; k < sent.nextCycles.size(); ++k)
        if (sent.nextCycleConnections[k] == sent.nextCycleConnections.back() && sent.nextCycles[k] != 0
            && sent.cycles.count(sent.nextCycles[k]) == 0)
            return true;
    return false;
}


// Checks every call against what calls promise, given what the driver sent where:
//   - a NextCycle asks the driver for one cycle at most; one that succeeds and asked hands out
//     the cycle the driver gave that nextCycle, sent for it;
//   - one that succeeds and asked for nothing hands out a cycle the driver streamed on the data
//     connection of the moment, in the stream that runs (made after it began), later than any
//     an earlier call of that stream handed out;
//   - no NextCycle succeeds with a cycle that came after one marked invalid on its data
//     connection, unless a Resume ended after the invalid one was sent and before the call;
//   - over a data connection that is gone every NextCycle fails and asks for nothing.
void CheckCalls(const std::vector<VirtualTimeDriver::Line>& lines, const std::vector<Call>& calls)
{
    const DriverCycles sent = WhatTheDriverSent(lines);
    std::size_t askedBefore = 0;
    bool gone = false;
    // The stream of the last cycle a stream's call handed out, and that cycle.
    std::size_t streamHandedOut = SIZE_MAX;
    uint16_t lastStreamed = 0;
    for (std::size_t i = 0; i < calls.size(); ++i) {
        const Call& call = calls[i];
        SCOPED_TRACE("call " + std::to_string(i + 1) + " " + kCalls[call.kind].name + " from "
                     + std::to_string(call.start) + " to " + std::to_string(call.end));
        const std::size_t asks = call.asked - askedBefore;
        askedBefore = call.asked;
        if (call.kind == Call::kRegister) {
            gone = call.lostAfter;
            continue;
        }
        if (call.kind != Call::kNextCycle) {
            EXPECT_EQ(asks, 0u) << "a nextCycle sent by a command";
            gone = gone || call.lostAfter;
            continue;
        }
        ASSERT_LE(asks, 1u) << "nextCycles sent by one call";
        if (gone) {
            EXPECT_NE(call.result, 0) << "a cycle over a data connection given up";
            EXPECT_EQ(asks, 0u) << "a nextCycle over a data connection given up";
        }
        gone = call.lostAfter;
        if (call.result != 0)
            continue;
        const auto found = sent.cycles.find(call.cycle);
        ASSERT_NE(found, sent.cycles.end()) << "cycle " << call.cycle << " handed out, never sent";
        const DriverCycles::Cycle& cycle = found->second;
        EXPECT_FALSE(cycle.lost) << "cycle " << call.cycle << " handed out, lost";
        EXPECT_EQ(cycle.dataConnection, sent.DataConnectionAt(call.linesAfter - 1))
            << "cycle " << call.cycle << " of another data connection";
        if (asks == 1) {
            EXPECT_EQ(call.cycle, sent.nextCycles[call.asked - 1])
                << "the poll asked for cycle " << sent.nextCycles[call.asked - 1] << ", not for cycle " << call.cycle;
            EXPECT_FALSE(cycle.streamed) << "a streamed cycle handed out for a poll";
        } else {
            EXPECT_TRUE(cycle.streamed) << "cycle " << call.cycle << " handed out for a stream, the stream did not send it";
            const auto stream = std::upper_bound(sent.streams.begin(), sent.streams.end(), call.linesAfter,
                                                 [](std::size_t line, const DriverCycles::Stream& one) {
                                                     return line <= one.line;
                                                 });
            ASSERT_NE(stream, sent.streams.begin()) << "a cycle handed out for a stream before any began";
            const std::size_t running = static_cast<std::size_t>(stream - sent.streams.begin()) - 1;
            EXPECT_GT(call.cycle, sent.streams[running].after) << "a cycle made before the stream began";
            if (streamHandedOut == running) {
                EXPECT_GT(call.cycle, lastStreamed) << "a streamed cycle out of order, or twice";
            }
            streamHandedOut = running;
            lastStreamed = call.cycle;
        }
        for (const auto& numbered : sent.cycles) {
            const DriverCycles::Cycle& other = numbered.second;
            if (!other.invalid || other.lost || other.dataConnection != cycle.dataConnection || other.line >= cycle.line)
                continue;
            const bool cleared = std::any_of(calls.begin(), calls.begin() + static_cast<std::ptrdiff_t>(i),
                                             [&other, &call](const Call& earlier) {
                                                 return earlier.kind == Call::kResume && earlier.result == 0
                                                        && earlier.linesAfter > other.line
                                                        && earlier.linesAfter <= call.linesBefore;
                                             });
            EXPECT_TRUE(cleared) << "cycle " << call.cycle << " handed out after cycle " << numbered.first
                                 << ", marked invalid, with no Resume since";
        }
        if (testing::Test::HasFatalFailure())
            break;
    }
    if (testing::Test::HasFailure())
        ShowCalls(lines, calls);
}

}

// Calls of every kind over seeded schedules of the driver's timing, on virtual time: polls as in
// PollsOverSeededSchedulesHandOutOnlyTheirOwnCycle (cycles in time, held back 150 ms to 3 s, an
// answer late or unparsable, a stall, a Status before the cycle, a cycle lost, a poll refused),
// the cycles of some marked invalid, in time or late; between them StartMeasuring, StartStream
// (alone, or after StartMeasuring as StartMeasurements does), NextCycles of the stream,
// StopStream and Resume, and a registration while the driver owes a cycle. Every call is checked
// against the driver's lines (CheckCalls): no call hands out a cycle that another call asked
// for, poll or stream, nor one after a cycle marked invalid until a Resume has cleared the mark.
// Each schedule ends with the stream stopped and the mark cleared: then the polls succeed again
// (a registration where the data connection was given up). Over every seed, streams begin while
// a poll's cycle is owed and hand out cycles, invalid cycles fail the calls after them, and
// registrations come while a cycle is owed.
TEST(PollSchedules, CallsOfStreamsAndPollsOverSeededSchedulesHandOutOnlyTheirOwnCycles)
{
    constexpr int kScripted = 12;
    constexpr int kActions = 40;
    constexpr std::size_t kMostCalls = 3000;
    const char* const kinds[] = {
        "", "", "", "",
        "invalid,ack",
        "invalid,ack,late:150,cycle",
        "invalid,ack,late:1500,cycle",
        "ack,late:150,cycle",
        "ack,late:1500,cycle",
        "ack,late:3000,cycle",
        "stall:1200,ack",
        "late:10050,ack",
        "ack:body",
        "error:27901=refused",
        "ack,stray:status,late:150,cycle",
        "ack,lost",
    };
    const int pausesMs[] = {0, 0, 10, 50, 300, 1000};
    int streamsWhileOwed = 0;
    int streamedCycles = 0;
    int invalidFailures = 0;
    int registrationsWhileOwed = 0;
    const Seeds seeds = ExplorationSeeds(120);
    for (unsigned seed = seeds.first; seed <= seeds.last; ++seed) {
        std::mt19937 random(seed);
        // The hiccups are those of the driver's first nextCycles, whichever connection they come on.
        std::vector<std::string> options {"--count-across-connections"};
        std::string described;
        for (int n = 1; n <= kScripted; ++n) {
            const char* steps = kinds[random() % std::size(kinds)];
            if (*steps != '\0')
                options.insert(options.end(), {"--on", "279#" + std::to_string(n) + "=" + steps});
            described += std::string(" ") + (*steps ? steps : "default");
        }
        SCOPED_TRACE("seed " + std::to_string(seed) + ":" + described);
        RegisteredOnVirtualTime registered(options);
        std::vector<Call> calls;
        bool registeredAgain = false;
        for (int action = 0; action < kActions; ++action) {
            registered.driver.Pause(pausesMs[random() % std::size(pausesMs)]);
            const bool owed = DriverOwesACycle(registered.driver);
            const unsigned pick = random() % 16;
            if (owed && !registeredAgain && random() % 6 == 0) {
                registeredAgain = true;
                ++registrationsWhileOwed;
                calls.push_back(RunCall(registered, Call::kRegister));
                ASSERT_EQ(calls.back().result, 0) << "a registration while a cycle is owed";
            } else if (pick == 0) {
                calls.push_back(RunCall(registered, Call::kStartMeasuring));
                streamsWhileOwed += DriverOwesACycle(registered.driver) ? 1 : 0;
                calls.push_back(RunCall(registered, Call::kStartStream));
            } else if (pick == 1) {
                streamsWhileOwed += owed ? 1 : 0;
                calls.push_back(RunCall(registered, Call::kStartStream));
            } else if (pick == 2) {
                calls.push_back(RunCall(registered, Call::kStopStream));
            } else if (pick == 3) {
                calls.push_back(RunCall(registered, Call::kResume));
            } else {
                calls.push_back(RunCall(registered, Call::kNextCycle));
                invalidFailures += calls.back().root == KT850DriverProxy::kErrorInvalidDataCycle ? 1 : 0;
            }
        }
        // The stream stopped and the mark cleared, the polls come back: again after a mark that a
        // late cycle brings, or by a registration where the data connection was given up.
        calls.push_back(RunCall(registered, Call::kStopStream));
        calls.push_back(RunCall(registered, Call::kResume));
        for (int succeeded = 0; succeeded < 3;) {
            registered.driver.Pause(pausesMs[random() % std::size(pausesMs)]);
            calls.push_back(RunCall(registered, Call::kNextCycle));
            const Call& poll = calls.back();
            succeeded = poll.result == 0 ? succeeded + 1 : 0;
            if (poll.lostAfter)
                calls.push_back(RunCall(registered, Call::kRegister));
            else if (poll.root == KT850DriverProxy::kErrorInvalidDataCycle)
                calls.push_back(RunCall(registered, Call::kResume));
            if (calls.size() >= kMostCalls)
                ShowCalls(registered.driver.Lines(), calls);
            ASSERT_LT(calls.size(), kMostCalls) << "the polls did not come back";
        }
        const DriverCycles sent = WhatTheDriverSent(registered.driver.Lines());
        for (const Call& call : calls)
            streamedCycles += call.kind == Call::kNextCycle && call.result == 0 && sent.cycles.count(call.cycle) != 0
                                      && sent.cycles.at(call.cycle).streamed
                                  ? 1
                                  : 0;
        CheckCalls(registered.driver.Lines(), calls);
        if (HasFailure())
            break;
    }
    if (seeds.One())
        return;
    EXPECT_GT(streamsWhileOwed, 0) << "no stream began while a poll's cycle was owed";
    EXPECT_GT(streamedCycles, 0) << "no stream handed out a cycle";
    EXPECT_GT(invalidFailures, 0) << "no call failed on a cycle marked invalid";
    EXPECT_GT(registrationsWhileOwed, 0) << "no registration while a cycle was owed";
}

// A cycle marked invalid that comes after its poll's wait counts when it is dropped: the poll
// that drops it fails with 35315 and asks the driver for nothing, and so does every poll after
// it, until Resume clears the mark. One that still waits when Resume comes is dropped by Resume
// with the rest, before the mark is cleared. Either way the poll after Resume asks and hands out
// its own cycle.
TEST(PollSchedules, ALateCycleMarkedInvalidHoldsUntilResumeClearsTheMark)
{
    for (const bool pollsFirst : {true, false}) {
        SCOPED_TRACE(pollsFirst ? "polls drop the invalid cycle" : "Resume drops the invalid cycle");
        RegisteredOnVirtualTime registered({"--on", "279#2=invalid,ack,late:150,cycle"});
        std::vector<Call> calls;
        calls.push_back(RunPoll(registered));
        ASSERT_EQ(calls.back().result, 0);
        calls.push_back(RunPoll(registered));
        ASSERT_NE(calls.back().result, 0) << "the invalid cycle came within its poll's wait";
        // Now it has come.
        registered.driver.Pause(200);
        for (int poll = 3; pollsFirst && poll <= 4; ++poll) {
            calls.push_back(RunPoll(registered));
            EXPECT_EQ(calls.back().root, KT850DriverProxy::kErrorInvalidDataCycle) << "poll " << poll;
            EXPECT_EQ(calls.back().asked, 2u) << "poll " << poll << " asked for a cycle it could not hand out";
        }
        calls.push_back(RunCall(registered, Call::kResume));
        ASSERT_EQ(calls.back().result, 0) << "root " << calls.back().root;
        calls.push_back(RunPoll(registered));
        const Call& after = calls.back();
        EXPECT_EQ(after.result, 0) << "root " << after.root;
        EXPECT_FALSE(registered.proxy->IsDataInvalid());
        EXPECT_EQ(after.asked, 3u);
        const std::vector<uint16_t> given = WhatTheDriverSent(registered.driver.Lines()).nextCycles;
        EXPECT_EQ(after.cycle, given.size() == 3 ? given[2] : 0) << "the poll's own cycle";
        if (HasFailure())
            ShowCalls(registered.driver.Lines(), calls);
    }
}
