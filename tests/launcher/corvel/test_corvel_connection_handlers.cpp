// What the Corvel connection does with what the connection client passes up: request ids,
// results against the pending requests, and dispatch to handlers that register and unregister
// themselves, also from inside a callback.

#include "framework/archive/error_codes.h"
#include "launcher/corvel/KCorvelConnection.h"
#include "launcher/corvel/KResultCallbackHandler.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Shared by the handlers below as one log, so the order of entries shows the order of calls across
// handlers. It outlives a single test, which is why SetUp empties it. Tests also clear it between
// dispatches to compare just the latest one.
std::vector<std::string> calls;

struct StateHandler : KStateChangeHandler {
    std::string name;
    // Runs after the call has been logged, so a handler can change registrations while the
    // dispatch that called it is still under way. An empty function means the handler only logs.
    std::function<void()> during;
    explicit StateHandler(std::string n) : name(std::move(n)) {}
    int OnStateChange(uint16_t state) override
    {
        calls.push_back(name + ":" + std::to_string(state));
        if (during)
            during();
        return 0;
    }
};

struct CycleHandler : KCycleHandler {
    int OnCycle(uint32_t value, const KCorvelCycleRecord& record) override
    {
        // Logs how many values the record holds, not the values, so a dispatch with no cells at
        // all can be checked.
        calls.push_back("cycle " + std::to_string(record.channel) + "/" + std::to_string(value) + " cells " +
                        std::to_string(record.values.size()));
        return 0;
    }
};


class CorvelConnectionHandlers : public testing::Test {
protected:
    void SetUp() override
    {
        calls.clear();
        ClearErrors();
    }
    // googletest builds a new fixture object for each test, so each starts with a connection that
    // has no handlers and whose request ids begin at 0.
    KCorvelConnection connection{0, "Fernlift", "2.0.30.1", 3, 0};
};

TEST_F(CorvelConnectionHandlers, RequestIdsCountOnModulo65536)
{
    EXPECT_EQ(connection.NextRequestId(), 0);
    // Takes the 65534 ids from 1 to 65534, so that the next two calls land on the last 16-bit
    // value and on the wrap to 0.
    for (int i = 1; i < 65535; ++i)
        connection.NextRequestId();
    EXPECT_EQ(connection.NextRequestId(), 65535);
    EXPECT_EQ(connection.NextRequestId(), 0);
}

TEST_F(CorvelConnectionHandlers, ResultsWithoutPendingRequestsAreReportedAndDropped)
{
    // An id that nothing waits for is no failure for the caller: the return is 0 and the thread's
    // error tree alone tells of it. The tree is not cleared before the second call, so finding
    // just 134929 there shows that the report replaces the earlier one instead of stacking on it.
    EXPECT_EQ(connection.OnResult(0, 0), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{134927});
    EXPECT_EQ(connection.OnResultDocument(0, 0, "<x/>"), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{134929});
}

TEST_F(CorvelConnectionHandlers, HandlersAreCalledInAddressOrderAndRegistrationsWaitForTheNextPass)
{
    // Elements of one array have rising addresses, so the expected order a, b, c is fixed by the
    // language and does not depend on where separate objects happen to lie.
    StateHandler handlers[3] = {StateHandler("a"), StateHandler("b"), StateHandler("c")};
    // Registered out of order: dispatch follows the addresses.
    ASSERT_EQ(connection.RegisterStateChangeHandler(&handlers[2]), 0);
    ASSERT_EQ(connection.RegisterStateChangeHandler(&handlers[0]), 0);
    // The first registration has not taken effect yet, as HandleEvents() has not run. The refusal
    // shows that the duplicate check also covers registrations that are still waiting.
    EXPECT_EQ(connection.RegisterStateChangeHandler(&handlers[0]), KCorvelConnection::kErrorStateChangeRegistered);
    connection.OnStateChange(1);
    EXPECT_TRUE(calls.empty()) << "registrations wait for event handling";

    ASSERT_EQ(connection.HandleEvents(), 0);
    connection.OnStateChange(2);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:2", "c:2"}));

    // From inside a callback: b registers (not called in this dispatch) and c is removed
    // (skipped at once).
    calls.clear();
    // By address a comes first, so c is removed before its turn and b is added while the pass is
    // running. State 3 therefore logs a alone, and after the next HandleEvents() state 4 logs a
    // and b.
    handlers[0].during = [&]() {
        connection.RegisterStateChangeHandler(&handlers[1]);
        connection.UnregisterStateChangeHandler(&handlers[2]);
        handlers[0].during = nullptr;
    };
    connection.OnStateChange(3);
    EXPECT_EQ(calls, std::vector<std::string>{"a:3"});
    ASSERT_EQ(connection.HandleEvents(), 0);
    calls.clear();
    connection.OnStateChange(4);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:4", "b:4"}));
    EXPECT_EQ(connection.UnregisterStateChangeHandler(&handlers[2]), KCorvelConnection::kErrorStateChangeNotRegistered);

    // A handler that removes itself: the one after it is still called in the same dispatch.
    calls.clear();
    // The handler drops its own entry while the dispatch stands on it, so the walk must still find
    // its way to b. The return value is checked inside the callback, since this is the call that
    // could fail.
    handlers[0].during = [&]() { EXPECT_EQ(connection.UnregisterStateChangeHandler(&handlers[0]), 0); };
    connection.OnStateChange(5);
    EXPECT_EQ(calls, (std::vector<std::string>{"a:5", "b:5"}));
    ASSERT_EQ(connection.HandleEvents(), 0);
    calls.clear();
    connection.OnStateChange(6);
    EXPECT_EQ(calls, std::vector<std::string>{"b:6"});
}

TEST_F(CorvelConnectionHandlers, CyclesGoToTheHandlersOfTheirKey)
{
    CycleHandler handler;
    // The handler is filed under the pair 1 and 2. A cycle for 1 and 3 finds no handler and logs
    // nothing, and unregistering under 1 and 3 is refused although the same handler is registered
    // under the other key.
    ASSERT_EQ(connection.RegisterCycleHandler(1, 2, &handler), 0);
    ASSERT_EQ(connection.HandleEvents(), 0);
    connection.OnCycle(1, 2, 0, nullptr);
    connection.OnCycle(1, 3, 0, nullptr);
    EXPECT_EQ(calls, std::vector<std::string>{"cycle 1/2 cells 0"});
    EXPECT_EQ(connection.UnregisterCycleHandler(1, 3, &handler), KCorvelConnection::kErrorCycleNotRegistered);
}

TEST_F(CorvelConnectionHandlers, OnlyTheCurrentMeasurementHandleIsRevoked)
{
    EXPECT_EQ(connection.GetMeasurementHandle(), -1);
    // -1 stands for no handle. Revoking 8 while 9 is held changes nothing, so a revocation that
    // names another handle cannot take away the one in use.
    connection.OnGrantMeasurementHandle(9);
    connection.OnRevokeMeasurementHandle(8);
    EXPECT_EQ(connection.GetMeasurementHandle(), 9);
    connection.OnRevokeMeasurementHandle(9);
    EXPECT_EQ(connection.GetMeasurementHandle(), -1);
}

}
