// Polled cycles against the fake measuring driver served on virtual time (virtual_time_driver.h),
// in the test network: seeded schedules of the driver's timing, each poll checked against what
// the rule of owed cycles says of it; and polls out of step for longer than the bound, which give
// the data connection up until the application registers again.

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

// The data connection's wait after registration, the wait for the driver's answer, and the
// bounds of the rule.
constexpr int64_t kDataWait = 100;
constexpr int64_t kReplyWait = 10000;
constexpr int64_t kQuiet = KT850DriverProxy::kSettleQuietMilliseconds;
constexpr int64_t kOutOfStep = KT850DriverProxy::kOutOfStepMilliseconds;

// A proxy registered with the driver on its virtual time and initialised for polled positions
// of two markers.
struct RegisteredOnVirtualTime {
    explicit RegisteredOnVirtualTime(const std::vector<std::string>& options)
        : driver(DriverPeer::Script(options)), proxy(std::make_unique<KT850DriverProxy>())
    {
        EXPECT_TRUE(driver.IsListening());
        driver.Serve(*proxy);
        ClearErrors();
        EXPECT_EQ(proxy->RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
        KT850CycleSettings cycle;
        cycle.SetDataExchangeMode(1);
        cycle.SetPulsesToSendToStroberPort(0, 2);
        const KT850CameraSettings camera;
        EXPECT_EQ(proxy->InitialiseDriver(&cycle, &camera), 0) << testing::PrintToString(ErrorCodes());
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

    // The driver before the proxy, which reads its clock to the end.
    VirtualTimeDriver driver;
    std::unique_ptr<KT850DriverProxy> proxy;
    std::size_t linesRead = 0;
    std::size_t nextCycles = 0;
};

// A poll as it went: when it began and ended on the virtual time, its result, the root of its
// error tree, the cycle it left in the objects, whether the data connection was gone after it,
// and the nextCycles the driver had taken by its end.
struct Poll {
    int64_t start;
    int64_t end;
    int result;
    int root;
    uint16_t cycle;
    bool lostAfter;
    std::size_t asked;
};

Poll RunPoll(RegisteredOnVirtualTime& registered)
{
    Poll poll {};
    poll.start = registered.driver.Time();
    ClearErrors();
    poll.result = registered.proxy->NextCycle();
    poll.end = registered.driver.Time();
    poll.root = KErrorHandler::GetInstance()->GetRootErrorCode();
    poll.cycle = registered.CycleNumber();
    poll.lostAfter = registered.DataConnectionLost();
    poll.asked = registered.NextCyclesTaken();
    return poll;
}

// What the driver did with a nextCycle, read from its lines.
struct Asked {
    enum Answer { kNone, kAcknowledged, kUnreadable, kRefused };
    int64_t time = 0;
    uint16_t number = 0;
    Answer answer = kNone;
    int64_t answered = 0;
    // The number the driver gave its cycle, and when it sent the cycle (none when it lost it).
    uint16_t cycle = 0;
    std::optional<int64_t> sent;
};

std::vector<Asked> WhatTheDriverDid(const std::vector<VirtualTimeDriver::Line>& lines, uint16_t firstCycle)
{
    std::vector<Asked> asked;
    std::map<uint16_t, int64_t> sent;
    const std::string received = "command received 279 nextCycle #";
    const std::string cycle = "data sent CycleData cycle ";
    for (const VirtualTimeDriver::Line& line : lines) {
        const std::string& text = line.text;
        if (text.rfind(received, 0) == 0) {
            Asked next;
            next.time = line.time;
            next.number = static_cast<uint16_t>(std::atoi(text.c_str() + received.size()));
            asked.push_back(next);
        } else if (text.rfind(cycle, 0) == 0) {
            sent.emplace(static_cast<uint16_t>(std::atoi(text.c_str() + cycle.size())), line.time);
        } else if (text.rfind("command sent ", 0) == 0) {
            const std::size_t replyTo = text.rfind(" reply-to ");
            const auto answered = static_cast<uint16_t>(std::atoi(text.c_str() + replyTo + 10));
            for (Asked& one : asked) {
                if (one.number != answered || one.answer != Asked::kNone)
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
    }
    return asked;
}

// What the rule says of a poll that begins at a moment: whether it asks the driver (when), how it
// ends (when), and with which cycle; given what the driver did with each nextCycle.
struct Verdict {
    bool asks = false;
    int64_t asked = 0;
    bool succeeds = false;
    bool owedFailure = false;
    bool lost = false;
    int64_t end = 0;
    uint16_t cycle = 0;
};

class PollRule {
public:
    explicit PollRule(const std::vector<Asked>& asked) : asked_(asked)
    {
        for (std::size_t i = 0; i < asked.size(); ++i)
            if (asked[i].sent)
                coming_.push_back(i);
    }

    // Whether the data connection has been given up.
    bool IsGivenUp() const { return lost_; }

    Verdict Next(int64_t start)
    {
        Verdict verdict;
        verdict.end = start;
        if (lost_) {
            verdict.lost = true;
            return verdict;
        }
        // What has come before the poll is dropped.
        int64_t t = start;
        while (Arrived(t)) {
            ++taken_;
            if (owed_ > 0)
                Settle(t);
        }
        // Nothing is asked until the owed cycles have come, or the connection has been quiet.
        while (owed_ > 0) {
            while (owed_ > 0 && Arrived(t)) {
                ++taken_;
                Settle(t);
            }
            if (owed_ == 0)
                break;
            if (t - quietSince_ >= kQuiet) {
                Forgive(t);
                break;
            }
            if (t - start >= kDataWait) {
                verdict.owedFailure = true;
                verdict.end = t;
                Close(verdict, false);
                return verdict;
            }
            ++t;
        }
        verdict.asks = true;
        verdict.asked = t;
        if (next_ >= asked_.size()) {
            ADD_FAILURE() << "the rule asks at " << t << ", the driver took no nextCycle then";
            return verdict;
        }
        const Asked& asked = asked_[next_++];
        bool answered = false;
        const bool inTime = asked.answer != Asked::kNone && asked.answered - t <= kReplyWait;
        if (!inTime) {
            verdict.end = t + kReplyWait + 1;
            Owe(verdict.end);
        } else if (asked.answer == Asked::kRefused) {
            verdict.end = asked.answered;
            answered = true;
        } else if (asked.answer == Asked::kUnreadable) {
            verdict.end = asked.answered;
            Owe(verdict.end);
        } else if (asked.sent && *asked.sent <= asked.answered + kDataWait) {
            // Its own cycle, for nothing the driver sent before it is left.
            if (taken_ >= coming_.size() || coming_[taken_] != next_ - 1)
                ADD_FAILURE() << "the rule leaves a cycle of an earlier poll before that of the poll at " << t;
            ++taken_;
            verdict.succeeds = true;
            verdict.cycle = asked.cycle;
            verdict.end = std::max(asked.answered, *asked.sent);
            answered = true;
        } else {
            verdict.end = asked.answered + kDataWait;
            Owe(verdict.end);
        }
        Close(verdict, answered);
        return verdict;
    }

private:
    // Whether the next cycle on its way, of a nextCycle asked already, has come by then.
    bool Arrived(int64_t t) const
    {
        return taken_ < coming_.size() && coming_[taken_] < next_ && *asked_[coming_[taken_]].sent <= t;
    }

    void Settle(int64_t t)
    {
        --owed_;
        quietSince_ = t;
    }

    void Owe(int64_t t)
    {
        ++owed_;
        quietSince_ = t;
    }

    // The cycles owed count as lost: the schedules keep to the bound of lateness, so none of
    // the cycles asked for so far may come after this.
    void Forgive(int64_t t)
    {
        for (std::size_t i = taken_; i < coming_.size(); ++i)
            if (coming_[i] < next_)
                ADD_FAILURE() << "cycle " << asked_[coming_[i]].cycle << " comes at " << *asked_[coming_[i]].sent
                              << ", after the quiet at " << t << " counted it as lost";
        owed_ = 0;
    }

    void Close(Verdict& verdict, bool answered)
    {
        if (answered)
            outOfStepSince_.reset();
        if (owed_ == 0)
            return;
        if (!outOfStepSince_)
            outOfStepSince_ = verdict.end;
        else if (verdict.end - *outOfStepSince_ > kOutOfStep)
            lost_ = true;
    }

    const std::vector<Asked>& asked_;
    // The nextCycles whose cycle the driver sent, in order; the number of them taken so far.
    std::vector<std::size_t> coming_;
    std::size_t taken_ = 0;
    std::size_t next_ = 0;
    uint32_t owed_ = 0;
    int64_t quietSince_ = 0;
    std::optional<int64_t> outOfStepSince_;
    bool lost_ = false;
};

// When the driver's spell of late cycles ends (0 when none began).
int64_t SpellEnd(const VirtualTimeDriver& driver)
{
    const std::string spell = "data spell of late cycles for ";
    for (const VirtualTimeDriver::Line& line : driver.Lines())
        if (line.text.rfind(spell, 0) == 0)
            return line.time + std::atoi(line.text.c_str() + spell.size());
    return 0;
}

// Where a schedule failed: what the driver did and the polls, on the virtual time.
void ShowRun(const std::vector<VirtualTimeDriver::Line>& lines, const std::vector<Poll>& polls)
{
    for (const VirtualTimeDriver::Line& line : lines)
        std::fprintf(stderr, "%lld driver: %s\n", static_cast<long long>(line.time), line.text.c_str());
    for (std::size_t i = 0; i < polls.size(); ++i)
        std::fprintf(stderr, "poll %zu: %lld to %lld, result %d, root %d, cycle %u%s\n", i + 1,
                     static_cast<long long>(polls[i].start), static_cast<long long>(polls[i].end), polls[i].result,
                     polls[i].root, polls[i].cycle, polls[i].lostAfter ? ", given up" : "");
}

// Checks each poll against what the rule says of it, given when it began and what the driver did
// when: whether it asks the driver (when), when it ends, whether it hands out its own cycle or
// fails (with which code), and whether the data connection is given up after it. The verdicts.
std::vector<Verdict> CheckAgainstTheRule(const std::vector<VirtualTimeDriver::Line>& lines,
                                         const std::vector<Poll>& polls)
{
    const std::vector<Asked> asked = WhatTheDriverDid(lines, 1);
    PollRule rule(asked);
    std::vector<Verdict> verdicts;
    std::size_t askedBefore = 0;
    for (std::size_t i = 0; i < polls.size(); ++i) {
        const Poll& poll = polls[i];
        SCOPED_TRACE("poll " + std::to_string(i + 1) + " from " + std::to_string(poll.start) + " to "
                     + std::to_string(poll.end));
        const Verdict verdict = rule.Next(poll.start);
        verdicts.push_back(verdict);
        EXPECT_EQ(poll.asked - askedBefore, verdict.asks ? 1u : 0u) << "nextCycles sent";
        if (poll.asked - askedBefore != (verdict.asks ? 1u : 0u))
            break;
        if (verdict.asks) {
            EXPECT_EQ(asked[askedBefore].time, verdict.asked);
        }
        askedBefore = poll.asked;
        EXPECT_EQ(poll.end, verdict.end);
        EXPECT_EQ(poll.result == 0, verdict.succeeds) << testing::PrintToString(poll.root);
        if (poll.result == 0) {
            EXPECT_EQ(poll.cycle, verdict.cycle) << "the cycle the driver sent for the poll";
        }
        if (verdict.owedFailure) {
            EXPECT_EQ(poll.root, KT850DriverProxy::kErrorCyclesOwed);
        }
        if (verdict.lost) {
            EXPECT_TRUE(KSocket::IsConnectionLostError(poll.root)) << poll.root;
        }
        EXPECT_EQ(poll.lostAfter, rule.IsGivenUp()) << "the data connection given up";
    }
    if (testing::Test::HasFailure())
        ShowRun(lines, polls);
    return verdicts;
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
    {"the cycle within the data connection's wait", "ack,late:40,cycle", false},
    {"the cycle 150 ms after the answer", "ack,late:150,cycle", true},
    {"the cycle 600 ms after the answer", "ack,late:600,cycle", true},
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
// parse, or after the proxy's wait for the answer (with the cycle before or after the answer);
// or sends the cycle 40, 150 or 600 ms after the answer, or loses it, or refuses the nextCycle
// with an Error; or a spell begins in which every cycle comes 150 ms after its answer, for 0.7,
// 3 or 12 s. Between polls the application pauses for nothing, or up to a second. Every poll is
// checked against what the rule says of it, given when it began and what the driver did when:
// whether it asks the driver, when it ends, whether it hands out its own cycle or fails (and
// with which code), and whether the data connection is given up after it. Once the schedule has
// run out, and a pause longer than the quiet, the polls succeed unless the connection was given
// up. Over every seed, each kind of hiccup is followed by a poll that succeeds, and some
// schedules give the data connection up.
TEST(PollSchedules, PollsOverSeededSchedulesHandOutOnlyTheirOwnCycle)
{
    constexpr int kScripted = 16;
    constexpr int kMostPolls = 150;
    constexpr int64_t kScheduleTime = 40000;
    const int pausesMs[] = {0, 0, 0, 10, 50, 300, 1000};
    std::map<std::string, int> recovered;
    int givenUp = 0;
    for (unsigned seed = 1; seed <= 220; ++seed) {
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
        const int64_t begin = registered.driver.Time();

        // Until the scripted nextCycles are taken and a spell is over, or the data connection is
        // given up.
        std::vector<Poll> polls;
        bool stop = false;
        for (int i = 0; i < kMostPolls && !stop; ++i) {
            registered.driver.Pause(pausesMs[random() % std::size(pausesMs)]);
            polls.push_back(RunPoll(registered));
            stop = polls.back().lostAfter || registered.driver.Time() - begin > kScheduleTime
                   || (polls.back().asked > kScripted && registered.driver.Time() > SpellEnd(registered.driver));
        }
        // The schedule has run out: after a pause longer than the quiet, the polls succeed.
        registered.driver.Pause(static_cast<int>(kQuiet + kDataWait + 100));
        for (int i = 0; i < 3; ++i)
            polls.push_back(RunPoll(registered));

        const std::vector<Verdict> verdicts = CheckAgainstTheRule(registered.driver.Lines(), polls);
        if (HasFailure())
            break;
        // The nextCycle (counted from 1) of the last poll that asked and failed; 0 for none since
        // the last that succeeded.
        std::size_t failedAsk = 0;
        for (std::size_t i = 0; i < polls.size(); ++i) {
            if (verdicts[i].asks && polls[i].result != 0)
                failedAsk = polls[i].asked;
            if (polls[i].result == 0 && failedAsk != 0) {
                ++recovered[failedAsk < kindOf.size() ? kindOf[failedAsk] : spell ? kSpell : "on time"];
                failedAsk = 0;
            }
        }
        if (polls.back().lostAfter) {
            ++givenUp;
        } else {
            for (std::size_t i = polls.size() - 3; i < polls.size(); ++i)
                EXPECT_EQ(polls[i].result, 0) << "poll " << i + 1 << " after the schedule";
        }
    }
    for (const Kind& kind : kKinds) {
        if (kind.fails) {
            EXPECT_GT(recovered[kind.name], 0) << kind.name << ": no poll succeeded after one";
        }
    }
    EXPECT_GT(recovered[kSpell], 0);
    EXPECT_GT(givenUp, 0) << "no schedule gave the data connection up";
}

// Polls out of step for longer than the bound give the data connection up, exactly when the rule
// says: a driver late on every cycle for longer than that, or whose every answer does not parse.
// From then on every poll fails at once with a lost connection's code and asks the driver for
// nothing, until the application registers again: the next poll hands out its own cycle. A spell
// of late cycles shorter than the bound costs its polls and nothing more, and so does a driver
// that refuses polls (an Error answers them) for longer than the bound between two late cycles:
// a poll the driver refused is no poll out of step.
TEST(PollSchedules, PollsOutOfStepLongerThanTheBoundGiveTheDataConnectionUp)
{
    struct Row {
        const char* name;
        std::vector<std::string> options;
        int pauseMs;  // between polls
        bool givenUp;
    };
    std::vector<std::string> refusing {"--on", "279=error:27901=refused", "--on", "279#1=ack", "--on",
                                       "279#2=ack,late:150,cycle", "--on", "279#30=ack,late:150,cycle"};
    for (int n = 31; n <= 40; ++n)
        refusing.insert(refusing.end(), {"--on", "279#" + std::to_string(n) + "=ack"});
    const Row rows[] = {
        {"every cycle 150 ms late for 12 s", {"--late-spell", "2:12000:150"}, 10, true},
        {"every answer unparsable", {"--on", "279=ack:body", "--on", "279#1=ack"}, 50, true},
        {"every cycle 150 ms late for 5 s", {"--late-spell", "2:5000:150"}, 10, false},
        {"refusals for 14 s between two late cycles", refusing, 500, false},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.name);
        RegisteredOnVirtualTime registered(row.options);
        const int64_t begin = registered.driver.Time();
        std::vector<Poll> polls;
        while (registered.driver.Time() - begin < 16000 && !registered.DataConnectionLost()) {
            registered.driver.Pause(row.pauseMs);
            polls.push_back(RunPoll(registered));
        }
        CheckAgainstTheRule(registered.driver.Lines(), polls);
        ASSERT_FALSE(HasFailure());
        EXPECT_EQ(polls.back().lostAfter, row.givenUp);
        if (!row.givenUp) {
            EXPECT_EQ(polls.back().result, 0) << "the polls came back";
            continue;
        }
        const std::size_t asked = registered.NextCyclesTaken();
        for (int i = 0; i < 2; ++i) {
            const Poll poll = RunPoll(registered);
            EXPECT_NE(poll.result, 0);
            EXPECT_TRUE(KSocket::IsConnectionLostError(poll.root)) << poll.root;
            EXPECT_EQ(poll.end, poll.start) << "waited for something";
        }
        EXPECT_EQ(registered.NextCyclesTaken(), asked) << "a nextCycle over a connection given up";

        ClearErrors();
        ASSERT_EQ(registered.proxy->RegisterWithT850Driver(""), 0) << testing::PrintToString(ErrorCodes());
        const Poll poll = RunPoll(registered);
        ASSERT_EQ(poll.result, 0) << poll.root;
        const std::vector<Asked> done = WhatTheDriverDid(registered.driver.Lines(), 1);
        ASSERT_EQ(done.size(), asked + 1);
        EXPECT_EQ(poll.cycle, done.back().cycle) << "the cycle the driver sent for the poll";
    }
}
