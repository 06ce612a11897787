// How the serif client pairs the daemon's answers with its calls, over many schedules of a daemon
// that answers each message once and in order, on virtual time (scripted_serif_daemon.h).

#include "probe/device/serif.h"
#include "scripted_serif_daemon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
#include <utility>
#include <string>
#include <vector>

namespace {

using Daemon = ScriptedSerifDaemon;
using Moment = Daemon::Moment;

// One call of a schedule: a poll or a command, what the daemon does with its answer, and the
// pause between the end of the call's wait and the next call.
struct Call {
    bool poll;
    Daemon::Plan plan;
    int pause;
};

// What the schedules came across: a rule that no schedule puts to the test is not tested.
struct Tally {
    int ownAfterLate = 0;         // calls that dropped late answers and then got their own
    int pollsAnswered = 0;
    int lateHanded = 0;           // board messages handed over after their poll had failed
    int givenUp = 0;
    int ownAfterGivingUp = 0;     // calls that got their own answer on a connection made anew
    int stalledWithoutGivingUp = 0;   // calls that got their own answer after a stall of over a second
    std::string log;              // the last schedule's calls, for a failure to show
};

// How long calls may go on out of step before the stream is given up: the test's own second,
// so that a client that gives up sooner or later fails it.
const int kOutOfStepMs = 1000;

const char* const kMomentNames[] = {"within the wait", "after the wait", "between calls", "ahead of the next call",
                                    "with the next message", "never"};

// What an answer says it answers, for a failure to show.
std::string Describe(const serif_msg& answer)
{
    const char* kind = (answer.msg_id & 0xFF000000u) == Daemon::kBoardTag    ? "the board's answer to message "
                       : (answer.msg_id & 0xFF000000u) == Daemon::kReturnTag ? "the return message of message "
                                                                             : "an answer to message ";
    return kind + std::to_string(static_cast<int>(answer.reserved) - 1);
}

// A stall of the daemon: from the moment (after the schedule's start) for so long no answer goes
// out.
struct Stall {
    int64_t from = 0;
    int64_t length = 0;
};

// Runs the calls and checks after each one:
// - a call that returns 0 has read the answers up to its own message's and not one more, and a
//   poll that returns 0 holds its own message's answer, never a return message;
// - a call returns 0 exactly when its answer came before its wait ended and no answer on the
//   connection was lost for good before it, and fails with -8 otherwise: a daemon that answers
//   within the wait has every call get its own answer (so no board message is lost), and after
//   a lost answer or against a daemon slower than the wait calls fail;
// - no board message is lost while the stream is in step: every answer to a poll that the client
//   read up to the end of the last call that got its own answer is handed to the caller once,
//   as the poll's own or kept as a late one, in the order of the polls (after an answer lost
//   for good, order pairs a return message where a poll's answer should be, and no call gets
//   its own answer again: nothing read after that is handed);
// - calls that failed although they read answers owed to earlier calls give the stream up when
//   such a run of calls has lasted longer than kOutOfStepMs from the start of its first call,
//   and only then; the next call fails at once with -1 without a byte to the daemon, and a new
//   connection is made then, which owes nothing (the late board messages kept go with the
//   caller); calls of a stall, which read nothing, never give the stream up;
// - no wait lasts longer than its limit.
// The results, in turn.
std::vector<int> RunCalls(const std::vector<Call>& calls, Tally& tally, const Stall& stall = {})
{
    Daemon daemon;
    if (stall.length > 0)
        daemon.Stall(daemon.Time() + stall.from, daemon.Time() + stall.from + stall.length);
    serif_stream stream;
    stream.clock = &daemon.Clock();
    bool lost = false;
    bool anew = false;
    bool outOfStep = false;
    int64_t outOfStepSince = 0;
    // The polls on this connection, and the board messages handed over on it, as the messages
    // they answer.
    std::vector<uint32_t> polls;
    std::vector<uint32_t> handed;
    std::size_t confirmed = 0;
    int64_t begins = daemon.Time();
    std::vector<int> results;
    tally.log.clear();
    const auto messageOf = [](const serif_msg& answer) { return answer.reserved - 1; };
    for (std::size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE("call " + std::to_string(k + 1));
        const Call& call = calls[k];
        const int64_t next = begins + SERIF_ANSWER_WAIT_MS + call.pause;
        daemon.AdvanceTo(begins);
        daemon.BeginCall(call.plan, next);
        const int64_t began = daemon.Time();
        begins = next;
        const bool closed = stream.closed;
        const uint32_t index = daemon.Taken();
        const std::size_t owed = stream.owed.size();
        const std::size_t readBefore = daemon.BytesRead();
        serif_msg message {};
        if (!call.poll) {
            message.msg_id = static_cast<uint32_t>(100 + k);
            message.length = 2;
        }
        const int result = call.poll ? serif_receive(daemon.Client(), &message, &stream)
                                     : serif_send(daemon.Client(), &message, &stream);
        daemon.EndCall();
        results.push_back(result);
        tally.log += "call " + std::to_string(k + 1) + " at " + std::to_string(began - 1000000)
                     + (call.poll ? ": poll" : ": command") + ", answer "
                     + kMomentNames[static_cast<int>(call.plan.moment)] + (call.plan.pieces ? " in pieces" : "")
                     + ", pause " + std::to_string(call.pause) + ": " + std::to_string(result) + ", owed "
                     + std::to_string(owed) + " -> " + std::to_string(stream.owed.size()) + "\n";

        if (closed) {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(index, daemon.Taken());
            daemon.Reconnect();
            serif_stream fresh;
            fresh.clock = &daemon.Clock();
            stream = std::move(fresh);
            lost = false;
            anew = true;
            outOfStep = false;
            polls.clear();
            handed.clear();
            confirmed = 0;
            continue;
        }
        EXPECT_EQ(index + 1, daemon.Taken());
        if (call.poll)
            polls.push_back(index);
        const bool answered = !lost && daemon.Delivered(index);
        EXPECT_EQ(answered ? 0 : -8, result);
        for (const serif_msg& late : stream.late_messages) {
            EXPECT_EQ(Daemon::kBoardTag, late.msg_id & 0xFF000000u) << Describe(late);
            handed.push_back(messageOf(late));
            ++tally.lateHanded;
        }
        stream.late_messages.clear();
        if (result == 0) {
            EXPECT_EQ(daemon.EndOf(index), daemon.BytesRead());
            if (call.poll) {
                EXPECT_EQ(Daemon::kBoardTag | index, message.msg_id) << "message " << index << " got " << Describe(message);
                EXPECT_EQ(index + 1, message.reserved);
                uint32_t body = 0;
                std::memcpy(&body, message.data, sizeof body);
                EXPECT_EQ(4u, message.length);
                EXPECT_EQ(index + 1, body);
                handed.push_back(index);
                ++tally.pollsAnswered;
            }
            tally.ownAfterLate += owed > 0 ? 1 : 0;
            tally.ownAfterGivingUp += anew ? 1 : 0;
            tally.stalledWithoutGivingUp += owed > 0 && stall.length > 1000 && began >= 1000000 + stall.from ? 1 : 0;
            outOfStep = false;
            confirmed = daemon.BytesRead();
        } else if (daemon.BytesRead() > readBefore && !outOfStep) {
            outOfStep = true;
            outOfStepSince = began;
        }
        lost = lost || call.plan.moment == Moment::kNever;
        EXPECT_EQ(outOfStep && daemon.Time() - outOfStepSince > kOutOfStepMs, stream.closed);
        if (stream.closed) {
            EXPECT_EQ(daemon.Time() - outOfStepSince, stream.given_up_ms);
            ++tally.givenUp;
        } else {
            // Every poll's answer read so far has been handed over, in order.
            std::vector<uint32_t> read;
            for (const uint32_t poll : polls)
                if (daemon.Delivered(poll) && daemon.EndOf(poll) <= confirmed)
                    read.push_back(poll);
            EXPECT_EQ(read, handed);
        }
    }
    EXPECT_EQ(0, daemon.Overruns());
    return results;
}

// How the daemon answers in a schedule: always within the wait; within it or late at random;
// the same with one return message never sent; always after the wait; within the wait but for
// a stall of up to 5 s, which some late answers may precede.
enum class Pace { kPrompt, kMixed, kOneLost, kSlow, kStalled };

const int kSchedulesPerPace = 300;
const std::size_t kCallsPerSchedule = 16;
const int kLongestStall = 5000;

Daemon::Plan Draw(Pace pace, std::mt19937& random)
{
    static const Moment kLate[] = {Moment::kAfterWait, Moment::kBetweenCalls, Moment::kAheadOfNextCall,
                                   Moment::kWithNextMessage};
    Daemon::Plan plan {Moment::kWithinWait, static_cast<uint32_t>(random()), random() % 4 == 0};
    const bool late = pace == Pace::kSlow || ((pace == Pace::kMixed || pace == Pace::kOneLost) && random() % 2 == 0)
                      || (pace == Pace::kStalled && random() % 8 == 0);
    if (late)
        plan.moment = kLate[random() % 4];
    return plan;
}

std::vector<Call> Schedule(Pace pace, std::mt19937& random)
{
    std::vector<Call> calls(kCallsPerSchedule);
    for (Call& call : calls) {
        call.poll = random() % 2 == 0;
        call.plan = Draw(pace, random);
        call.pause = random() % 4 == 0 ? 0 : static_cast<int>(random() % 301);
    }
    if (pace == Pace::kOneLost) {
        Call& call = calls[random() % (kCallsPerSchedule / 2)];
        call.poll = false;
        call.plan.moment = Moment::kNever;
    }
    return calls;
}

TEST(SerifPairing, NoScheduleHandsACallAnotherCallsAnswer)
{
    Tally tally;
    int schedules = 0;
    for (const Pace pace : {Pace::kPrompt, Pace::kMixed, Pace::kOneLost, Pace::kSlow, Pace::kStalled}) {
        for (uint32_t seed = 1; seed <= kSchedulesPerPace; ++seed) {
            SCOPED_TRACE("pace " + std::to_string(static_cast<int>(pace)) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed * 5 + static_cast<uint32_t>(pace));
            const std::vector<Call> calls = Schedule(pace, random);
            Stall stall;
            if (pace == Pace::kStalled) {
                stall.from = static_cast<int64_t>(random() % 2000);
                stall.length = 1 + static_cast<int64_t>(random() % kLongestStall);
            }
            const std::vector<int> results = RunCalls(calls, tally, stall);
            if (pace == Pace::kPrompt) {
                EXPECT_EQ(std::vector<int>(kCallsPerSchedule, 0), results);
            }
            // The first schedule that fails says enough.
            if (HasFailure()) {
                std::fprintf(stderr, "stall from %lld for %lld ms\n%s", static_cast<long long>(stall.from),
                             static_cast<long long>(stall.length), tally.log.c_str());
                return;
            }
            ++schedules;
        }
    }
    EXPECT_GE(schedules, 1500);
    EXPECT_GT(tally.ownAfterLate, 0);
    EXPECT_GT(tally.pollsAnswered, 0);
    EXPECT_GT(tally.lateHanded, 0);
    EXPECT_GT(tally.givenUp, 0);
    EXPECT_GT(tally.ownAfterGivingUp, 0);
    EXPECT_GT(tally.stalledWithoutGivingUp, 0);
}

// The bound is one of time, on named schedules of calls back to back: calls that fail while
// answers owed to earlier calls come (a daemon slower than the wait, or a return message lost
// for good) give the stream up once such a run has gone on for over a second from
// the start of its first call, and a new connection goes on; a stall, in which nothing comes
// until it ends, never gives the stream up, however long it lasts, and the first call after it
// is in step.
TEST(SerifPairing, CallsOutOfStepGiveTheStreamUpAfterATimeAndAStallNever)
{
    const Call prompt {false, {Moment::kWithinWait, 20, false}, 0};
    const Call slow {false, {Moment::kAfterWait, 49, false}, 0};
    const Call lost {false, {Moment::kNever, 0, false}, 0};
    const auto repeat = [](const Call& call, std::size_t count) { return std::vector<Call>(count, call); };
    const auto join = [](std::vector<Call> calls, const std::vector<Call>& more) {
        calls.insert(calls.end(), more.begin(), more.end());
        return calls;
    };
    const auto results = [](std::initializer_list<std::pair<int, std::size_t>> runs) {
        std::vector<int> all;
        for (const auto& run : runs)
            all.insert(all.end(), run.second, run.first);
        return all;
    };
    // Calls of 200 ms back to back give the stream up at the seventh.
    struct Case {
        const char* name;
        std::vector<Call> calls;
        Stall stall;
        std::vector<int> results;
    };
    const Case cases[] = {
        // Each answer 250 ms after its message: the second call on hears the one before it.
        {"a daemon 50 ms slower than the wait", repeat(slow, 10), {}, results({{-8, 7}, {-1, 1}, {-8, 2}})},
        {"a return message lost for good", join({lost}, repeat(prompt, 9)), {}, results({{-8, 7}, {-1, 1}, {0, 2}})},
        {"a stall of 3 s", repeat(prompt, 20), {100, 3000}, results({{0, 1}, {-8, 14}, {0, 5}})},
        {"a stall of 5 s", repeat(prompt, 30), {100, 5000}, results({{0, 1}, {-8, 24}, {0, 5}})},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tally tally;
        EXPECT_EQ(c.results, RunCalls(c.calls, tally, c.stall)) << tally.log;
    }
}

// The rest of an answer that came in part is waited for on the stream's clock, for an answer
// that missed its wait as for the call's own: the daemon sends each further piece only as that
// clock is read.
TEST(SerifPairing, TheRestOfAnAnswerInPiecesIsWaitedForOnTheStreamsClock)
{
    const bool cmd = false;
    const bool poll = true;
    struct Case {
        const char* name;
        std::vector<Call> calls;
        std::vector<int> results;
    };
    const Case cases[] = {
        {"the call's own", {{cmd, {Moment::kWithinWait, 20, true}, 100}}, {0}},
        {"a late return begun before the next call",
         {{cmd, {Moment::kBetweenCalls, 0, true}, 100}, {cmd, {Moment::kWithinWait, 20, false}, 100}},
         {-8, 0}},
        {"a late return that comes with the next message",
         {{cmd, {Moment::kWithNextMessage, 0, true}, 100}, {poll, {Moment::kWithinWait, 20, false}, 100}},
         {-8, 0}},
        {"a poll's late answer there as the next call begins",
         {{poll, {Moment::kAheadOfNextCall, 0, true}, 100}, {cmd, {Moment::kWithinWait, 20, true}, 100}},
         {-8, 0}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        Tally tally;
        EXPECT_EQ(c.results, RunCalls(c.calls, tally)) << tally.log;
    }
}

}
