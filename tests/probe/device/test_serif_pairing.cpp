// How the serif client pairs the daemon's answers with its calls, over many schedules of a daemon
// that answers each message once and in order, on virtual time (scripted_serif_daemon.h).

#include "probe/device/serif.h"
#include "scripted_serif_daemon.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <random>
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
    int givenUp = 0;
    int ownAfterGivingUp = 0;     // calls that got their own answer on a connection made anew
    std::string log;              // the last schedule's calls, for a failure to show
};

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

// Runs the calls and checks after each one:
// - a call that returns 0 has read the answers up to its own message's and not one more, and a
//   poll that returns 0 holds its own message's answer, never a return message;
// - a call returns 0 exactly when its answer came before its wait ended and no answer on the
//   connection was lost for good before it, and fails with -8 otherwise: a daemon that answers
//   within the wait has every call get its own answer (so no board message is lost), and after
//   a lost answer or against a daemon slower than the wait calls fail;
// - the call that makes SERIF_UNANSWERED_CALLS in a row without their answer gives the stream
//   up, and the next one fails at once with -1 without a byte to the daemon; a new connection
//   is made then, and owes nothing;
// - no wait lasts longer than its limit.
// The results, in turn.
std::vector<int> RunCalls(const std::vector<Call>& calls, Tally& tally)
{
    Daemon daemon;
    serif_stream stream;
    stream.clock = &daemon.Clock();
    bool lost = false;
    bool anew = false;
    int unanswered = 0;
    int64_t begins = daemon.Time();
    std::vector<int> results;
    tally.log.clear();
    for (std::size_t k = 0; k < calls.size(); ++k) {
        SCOPED_TRACE("call " + std::to_string(k + 1));
        const Call& call = calls[k];
        const int64_t next = begins + SERIF_ANSWER_WAIT_MS + call.pause;
        daemon.AdvanceTo(begins);
        daemon.BeginCall(call.plan, next);
        begins = next;
        const bool closed = stream.closed;
        const uint32_t index = daemon.Taken();
        const unsigned owed = stream.late_answers;
        serif_msg message {};
        if (!call.poll) {
            message.msg_id = static_cast<uint32_t>(100 + k);
            message.length = 2;
        }
        const int result = call.poll ? serif_receive(daemon.Client(), &message, &stream)
                                     : serif_send(daemon.Client(), &message, &stream);
        daemon.EndCall();
        results.push_back(result);
        tally.log += "call " + std::to_string(k + 1) + (call.poll ? ": poll" : ": command") + ", answer "
                     + kMomentNames[static_cast<int>(call.plan.moment)] + (call.plan.pieces ? " in pieces" : "")
                     + ", pause " + std::to_string(call.pause) + ": " + std::to_string(result) + ", owed "
                     + std::to_string(owed) + " -> " + std::to_string(stream.late_answers) + "\n";

        if (closed) {
            EXPECT_EQ(-1, result);
            EXPECT_EQ(index, daemon.Taken());
            daemon.Reconnect();
            stream = serif_stream {};
            stream.clock = &daemon.Clock();
            lost = false;
            anew = true;
            unanswered = 0;
            continue;
        }
        EXPECT_EQ(index + 1, daemon.Taken());
        const bool answered = !lost && daemon.Delivered(index);
        EXPECT_EQ(answered ? 0 : -8, result);
        if (result == 0) {
            EXPECT_EQ(daemon.EndOf(index), daemon.BytesRead());
            if (call.poll) {
                EXPECT_EQ(Daemon::kBoardTag | index, message.msg_id) << "message " << index << " got " << Describe(message);
                EXPECT_EQ(index + 1, message.reserved);
                uint32_t body = 0;
                std::memcpy(&body, message.data, sizeof body);
                EXPECT_EQ(4u, message.length);
                EXPECT_EQ(index + 1, body);
                ++tally.pollsAnswered;
            }
            tally.ownAfterLate += owed > 0 ? 1 : 0;
            tally.ownAfterGivingUp += anew ? 1 : 0;
        }
        lost = lost || call.plan.moment == Moment::kNever;
        unanswered = result == 0 ? 0 : unanswered + 1;
        EXPECT_EQ(unanswered >= SERIF_UNANSWERED_CALLS, stream.closed);
        tally.givenUp += stream.closed ? 1 : 0;
    }
    EXPECT_EQ(0, daemon.Overruns());
    return results;
}

// How the daemon answers in a schedule: always within the wait; within it or late at random;
// the same with one return message never sent; always after the wait.
enum class Pace { kPrompt, kMixed, kOneLost, kSlow };

const int kSchedulesPerPace = 300;
const std::size_t kCallsPerSchedule = 16;

Daemon::Plan Draw(Pace pace, std::mt19937& random)
{
    static const Moment kLate[] = {Moment::kAfterWait, Moment::kBetweenCalls, Moment::kAheadOfNextCall,
                                   Moment::kWithNextMessage};
    Daemon::Plan plan {Moment::kWithinWait, static_cast<uint32_t>(random()), random() % 4 == 0};
    if (pace == Pace::kSlow || (pace != Pace::kPrompt && random() % 2 == 0))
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
    for (const Pace pace : {Pace::kPrompt, Pace::kMixed, Pace::kOneLost, Pace::kSlow}) {
        for (uint32_t seed = 1; seed <= kSchedulesPerPace; ++seed) {
            SCOPED_TRACE("pace " + std::to_string(static_cast<int>(pace)) + ", seed " + std::to_string(seed));
            std::mt19937 random(seed * 4 + static_cast<uint32_t>(pace));
            const std::vector<int> results = RunCalls(Schedule(pace, random), tally);
            if (pace == Pace::kPrompt) {
                EXPECT_EQ(std::vector<int>(kCallsPerSchedule, 0), results);
            }
            // The first schedule that fails says enough.
            if (HasFailure()) {
                std::fprintf(stderr, "%s", tally.log.c_str());
                return;
            }
            ++schedules;
        }
    }
    EXPECT_GE(schedules, 1000);
    EXPECT_GT(tally.ownAfterLate, 0);
    EXPECT_GT(tally.pollsAnswered, 0);
    EXPECT_GT(tally.givenUp, 0);
    EXPECT_GT(tally.ownAfterGivingUp, 0);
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
