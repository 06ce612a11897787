// The Corvel client against a fake Corvel server (and router service) in other processes, in a
// test network whose host name resolves to 192.0.2.1: discovery and the double connection,
// requests with their acknowledgements and results on either connection, the time budget, the
// server leaving or the connection closing or breaking off (also inside a nested pass), and
// the servers the client must not use. The client's delays of seconds run on a clock that
// passes them at once (paced_clock.h).

#include "error/KErrorHandler.h"
#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "launcher/corvel/KCorvelClientInfo.h"
#include "launcher/corvel/KCorvelConnection.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KCorvelConnector.h"
#include "launcher/corvel/KCorvelConnectorClient.h"
#include "launcher/corvel/KResultCallbackHandler.h"
#include "launcher/corvel/KResultDocumentCallbackHandler.h"
#include "launcher/corvel/corvel_server_process.h"
#include "net/KNetObjectEthernetTCP.h"
#include "paced_clock.h"
#include "peers/router_service_peer.h"
#include "util/KTime.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <vector>

using framepeer::CorvelResult;
using framepeer::CorvelServerScript;
using Clock = std::chrono::steady_clock;

namespace {

const std::string kSep(1, KErrorHandler::kSeparator);

std::string U16(uint16_t value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

long long MillisecondsSince(Clock::time_point start)
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(Clock::now() - start).count();
}

struct Results : KResultCallbackHandler, KResultDocumentCallbackHandler {
    std::vector<std::string> calls;
    void OnResult(int code) override { calls.push_back("result " + std::to_string(code)); }
    void OnResultDocument(int code, const std::string& document) override
    {
        calls.push_back("document " + std::to_string(code) + " " + document);
    }
};

// By this time on its clock a connector alone, stepped every millisecond, has sent its first
// echo request.
const int kConnectorScanDoneMs = 3300;

// As the launcher makes it, on the clock.
std::unique_ptr<KCorvelConnection> MakeConnection(const KClock& clock, uint32_t timeBudget = 0)
{
    auto connection = std::make_unique<KCorvelConnection>(0, "Fernlift", "2.0.30.1", 3, timeBudget);
    connection->GetClient().SetClock(clock);
    return connection;
}

int Connect(KCorvelConnection& connection, std::string* server = nullptr)
{
    return connection.ConnectToCorvel("127.0.0.1", "255.255.255.255", server, "0.0.0.0", "255.255.255.255");
}

// Connects with the launcher's filters while the clock stands still once the first echo
// request has left, however long the server takes to answer.
int ConnectPaced(PacedClock& clock, KCorvelConnection& connection, std::string* server = nullptr)
{
    clock.HoldFromFirstScan();
    return Connect(connection, server);
}

// Handles events until the condition holds or five seconds have passed; every pass succeeds.
void HandleWhile(KCorvelConnection& connection, const std::function<bool()>& condition)
{
    const Clock::time_point start = Clock::now();
    while (condition() && MillisecondsSince(start) < 5000) {
        ASSERT_EQ(connection.HandleEvents(), 0) << ErrorTreeText();
        KSleep(1);
    }
}

// The states a handler was told of.
struct States : KStateChangeHandler {
    std::vector<int> seen;
    std::function<void()> then;
    int OnStateChange(uint16_t state) override
    {
        seen.push_back(state);
        if (then)
            then();
        return 0;
    }
};

// Handles events until the handler has the count of results or five seconds have passed.
void HandleUntil(KCorvelConnection& connection, const Results& results, std::size_t count)
{
    const Clock::time_point start = Clock::now();
    while (results.calls.size() < count && MillisecondsSince(start) < 5000) {
        ASSERT_EQ(connection.HandleEvents(), 0) << ErrorTreeText();
        KSleep(1);
    }
}

// The fake server of the script and a connection to it on a paced clock, with the handler of
// the requests' results.
struct Session {
    explicit Session(const CorvelServerScript& script, uint32_t timeBudget = 0)
        : server(script), connection(MakeConnection(clock, timeBudget))
    {
    }

    // Connects while the clock stands still after the first echo request, then registers the
    // handler of state changes when there is one.
    testing::AssertionResult Connect(States* states = nullptr)
    {
        const int connected = ConnectPaced(clock, *connection);
        if (connected != 0)
            return testing::AssertionFailure() << "connecting: " << connected;
        const int registered = states ? connection->RegisterStateChangeHandler(states) : 0;
        if (registered != 0)
            return testing::AssertionFailure() << "registering the state handler: " << registered;
        return testing::AssertionSuccess();
    }

    // Connects, then queues a disable whose result the session's handler takes.
    testing::AssertionResult ConnectAndQueueDisable(States* states = nullptr)
    {
        testing::AssertionResult connected = Connect(states);
        if (!connected)
            return connected;
        const int queued = connection->QueueDisable(&results);
        if (queued != 0)
            return testing::AssertionFailure() << "queueing the disable: " << queued;
        return testing::AssertionSuccess();
    }

    CorvelServer server;
    PacedClock clock;
    std::unique_ptr<KCorvelConnection> connection;
    Results results;
};

TEST(CorvelConnection, ConnectsRequestsAndLeavesWhenTheServerSaysSo)
{
    CorvelServerScript script;
    script.chatty = true;
    CorvelResult described;
    described.onSecondary = true;
    CorvelResult refused;
    refused.kind = CorvelResult::Failure;
    refused.errorString = "4711" + kSep + "not now";
    CorvelResult updated;
    updated.onSecondary = true;
    script.results = {described, refused, updated};
    script.end = CorvelServerScript::Disconnect;
    CorvelServer server(script);

    PacedClock clock;
    auto connection = MakeConnection(clock);
    std::string address;
    ASSERT_EQ(ConnectPaced(clock, *connection, &address), 0) << ErrorTreeText();
    // The first scan waited for the opening delay from construction.
    EXPECT_GE(clock.Elapsed(), 3218);
    EXPECT_EQ(address, "192.0.2.1");
    EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kConnected);

    Results results;
    EXPECT_EQ(connection->QueueDescribe(&results), 0) << ErrorTreeText();
    EXPECT_EQ(connection->QueueDisable(&results), 0);
    EXPECT_EQ(connection->QueueRemoteUpdate(&results, "dev", "SN1", "p"), 0);
    // The chatty server's state change and grant came before each acknowledgement; its
    // disconnect, after the last result, may come in the same pass as that result.
    EXPECT_EQ(connection->GetServerState(), 3);
    EXPECT_EQ(connection->GetMeasurementHandle(), 9);
    HandleUntil(*connection, results, 3);
    // Each kind of result reaches its handlers in the order of the requests; the two kinds
    // come on different connections, so their relative order is the server's.
    std::vector<std::string> plain;
    std::copy_if(results.calls.begin(), results.calls.end(), std::back_inserter(plain),
                 [](const std::string& call) { return call.compare(0, 6, "result") == 0; });
    EXPECT_EQ(plain, (std::vector<std::string>{"result 136802", "result 0"}));
    EXPECT_NE(std::find(results.calls.begin(), results.calls.end(), "document 0 <Description/>"), results.calls.end());

    // The server's disconnect closes the connection at the end of the pass, which succeeds.
    HandleWhile(*connection, [&] { return connection->GetClient().GetState() != KCorvelConnectionClient::kIdle; });
    EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kIdle);
    EXPECT_EQ(connection->GetServerState(), KCorvelConnectionClient::kUnknownServerState);

    const std::vector<std::string> manifests = server.Frames('M');
    ASSERT_EQ(manifests.size(), 1u);
    const std::string head = std::string("\x02\x00\x00\x00\x02\x00\x00\x00\x03\x00", 10) + "3.1";
    ASSERT_EQ(manifests[0].substr(8, head.size()), head);
    const std::string rest = manifests[0].substr(8 + head.size());
    const uint16_t documentLength = static_cast<uint8_t>(rest[0]) | static_cast<uint8_t>(rest[1]) << 8;
    const std::string document = rest.substr(2, documentLength);
    EXPECT_EQ(rest.substr(2 + documentLength), U16(0));
    EXPECT_EQ(document.find("<KArchiveXML version=\"2.0\">"), 0u) << document;
    EXPECT_NE(document.find("Fernlift"), std::string::npos);
    EXPECT_NE(document.find("3.1.3"), std::string::npos);
    const std::vector<std::string> tokens = server.Frames('T');
    ASSERT_EQ(tokens.size(), 1u);
    EXPECT_EQ(tokens[0].substr(8), U16(framepeer::kCorvelToken));

    // Subscribe, then the three actions carrying the request ids 0, 1 and 2.
    std::vector<uint16_t> classes;
    std::vector<std::string> primary = server.Frames('P');
    for (const std::string& frame : primary)
        classes.push_back(static_cast<uint16_t>(static_cast<uint8_t>(frame[2]) | static_cast<uint8_t>(frame[3]) << 8));
    ASSERT_GE(classes.size(), 4u);
    EXPECT_EQ(std::vector<uint16_t>(classes.begin(), classes.begin() + 4), (std::vector<uint16_t>{1383, 1387, 1390, 1404}));
    EXPECT_EQ(primary[1].substr(8), U16(0));
    EXPECT_EQ(primary[2].substr(8), U16(1));
    EXPECT_EQ(primary[3].substr(primary[3].size() - 2), U16(2));
}

TEST(CorvelConnection, AResultForAnotherRequestIsDropped)
{
    CorvelServerScript script;
    CorvelResult wrong;
    wrong.idOffset = 1;
    script.results = {wrong};
    Session session(script);
    ASSERT_TRUE(session.ConnectAndQueueDisable()) << ErrorTreeText();

    // The result names request 1 while request 0 waits: reported, dropped, and not an error of
    // the pass.
    const Clock::time_point start = Clock::now();
    while (KErrorHandler::GetInstance()->GetRootErrorCode() != KCorvelConnection::kErrorResultUnexpected
           && MillisecondsSince(start) < 5000) {
        ASSERT_EQ(session.connection->HandleEvents(), 0) << ErrorTreeText();
        KSleep(5);
    }
    EXPECT_EQ(ErrorCodes(), std::vector<int>{134928});
    EXPECT_TRUE(session.results.calls.empty());
    EXPECT_EQ(session.connection->GetClient().GetState(), KCorvelConnectionClient::kConnected);
}

TEST(CorvelConnection, ConnectsAfterARefusalOnTheRepeatedEchoReply)
{
    CorvelServerScript script;
    script.accept = CorvelServerScript::RefuseOnce;
    Session session(script);
    ASSERT_TRUE(session.Connect()) << ErrorTreeText();
    EXPECT_EQ(session.server.Frames('M').size(), 2u);
}

TEST(CorvelConnection, ServersItMustNotUseLeaveItIdleAfterFiveSeconds)
{
    CorvelServerScript silent;
    silent.answerEcho = false;
    CorvelServerScript elsewhere;
    elsewhere.echoFrom = "192.0.2.7";
    for (const CorvelServerScript& script : {silent, elsewhere}) {
        SCOPED_TRACE(script.echoFrom);
        CorvelServer server(script);
        PacedClock clock;
        auto connection = MakeConnection(clock);
        // A reply, when one comes, is in before the clock moves on.
        int stepsAfterReply = 0;
        if (script.answerEcho) {
            clock.HoldWhile([&] {
                return clock.Elapsed() >= PacedClock::kFirstScanDoneMs && (!server.Saw('E') || ++stepsAfterReply < 10);
            });
        }
        EXPECT_EQ(Connect(*connection), KCorvelConnection::kErrorConnect);
        // Given up in the first step that ends more than 5000 ms after the start.
        EXPECT_GT(clock.Elapsed(), 5000);
        EXPECT_LE(clock.Elapsed(), 5100);
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{134426, 134902}));
        EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kIdle);
        EXPECT_TRUE(server.Frames('M').empty());
    }
}

TEST(CorvelConnection, RequestsWhileIdleSendNothingAndUseTheirIds)
{
    auto connection = MakeConnection(KClock::System());
    Results results;
    EXPECT_EQ(connection->QueueDisable(&results), KCorvelConnection::kErrorQueueDisable);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134422, 134917}));
    EXPECT_EQ(connection->QueueDescribe(&results), KCorvelConnection::kErrorQueueDescribe);
    EXPECT_EQ(connection->NextRequestId(), 2);
    EXPECT_EQ(connection->DisconnectFromCorvel(), 0);
}

TEST(CorvelConnection, ConnectingWhileConnectingOrConnectedChangesNothing)
{
    // While connecting: the client asks itself to connect when the connector asks it about the
    // server that answered.
    class Reentering : public KCorvelConnectionClient {
    public:
        explicit Reentering(KCorvelClientInfo& info) : KCorvelConnectionClient(nullptr, info, 0) {}
        bool AcceptsServer(const std::string& address) override
        {
            if (tree.empty()) {
                result = ConnectToServer("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255");
                tree = ErrorCodes();
                state = GetState();
            }
            return KCorvelConnectionClient::AcceptsServer(address);
        }
        int result = 0;
        std::vector<int> tree;
        int state = -1;
    };
    {
        CorvelServer server(CorvelServerScript{});
        KCorvelClientInfo info;
        Reentering client(info);
        PacedClock clock;
        client.SetClock(clock);
        clock.HoldFromFirstScan();
        ASSERT_EQ(client.ConnectToServer("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255"), 0);
        EXPECT_EQ(client.result, KCorvelConnectionClient::kErrorAlreadyConnected);
        EXPECT_EQ(client.tree, std::vector<int>{134405});
        EXPECT_EQ(client.state, KCorvelConnectionClient::kConnecting);
        EXPECT_EQ(client.GetState(), KCorvelConnectionClient::kConnected);
        EXPECT_EQ(server.Frames('M').size(), 1u);
    }

    // While connected: the connections stay, and so does the server's acknowledgement of what
    // comes next.
    CorvelServerScript script;
    script.results = {CorvelResult()};
    Session session(script);
    KCorvelConnection& connection = *session.connection;
    ASSERT_TRUE(session.Connect()) << ErrorTreeText();
    KNetObjectEthernetTCP* const primary = connection.GetClient().GetClientServerConnection();
    EXPECT_EQ(Connect(connection), KCorvelConnection::kErrorConnect);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134405, 134902}));
    EXPECT_EQ(connection.GetClient().GetState(), KCorvelConnectionClient::kConnected);
    EXPECT_EQ(connection.GetClient().GetClientServerConnection(), primary);
    EXPECT_EQ(connection.QueueDisable(&session.results), 0);
    HandleWhile(connection, [&] { return session.results.calls.empty(); });
    EXPECT_EQ(session.results.calls, std::vector<std::string>{"result 0"});
    EXPECT_EQ(session.server.Frames('M').size(), 1u);
}

TEST(CorvelConnection, TheTimeBudgetBoundsThePassOnThePrimaryConnection)
{
    // Five state changes and the disconnect come at once; each state change takes 30 ms of the
    // clock. Without a budget one pass takes everything; with 50 ms a pass goes on while less
    // than the budget has passed, and the disconnect closes at the end of the pass that takes it.
    struct Case {
        uint32_t budget;
        std::vector<std::size_t> seenAfterEachPass;
    };
    for (const Case& c : {Case{0, {5}}, Case{50, {2, 4, 5}}}) {
        SCOPED_TRACE(c.budget);
        CorvelServerScript script;
        script.results = {CorvelResult()};
        script.stateBurst = 5;
        script.end = CorvelServerScript::Disconnect;
        Session session(script, c.budget);
        KCorvelConnection& connection = *session.connection;
        States states;
        states.then = [&session] { session.clock.Advance(30); };
        ASSERT_TRUE(session.ConnectAndQueueDisable(&states)) << ErrorTreeText();
        HandleWhile(connection, [&] { return states.seen.empty(); });

        std::vector<std::size_t> seen = {states.seen.size()};
        while (connection.GetClient().GetState() == KCorvelConnectionClient::kConnected && seen.size() < 10) {
            ASSERT_EQ(connection.HandleEvents(), 0) << ErrorTreeText();
            seen.push_back(states.seen.size());
        }
        EXPECT_EQ(seen, c.seenAfterEachPass);
        EXPECT_EQ(states.seen, (std::vector<int>{1, 2, 3, 4, 5}));
        EXPECT_EQ(session.results.calls, std::vector<std::string>{"result 0"});
    }
}

// A handler that runs an event-handling pass of its own, as a callback may; what that inner
// pass returned and what it left.
struct NestedPass {
    int result = -1;
    int state = -1;
    bool connected = false;
    void Run(KCorvelConnection& connection, const std::function<bool(int)>& again)
    {
        const Clock::time_point start = Clock::now();
        do {
            result = connection.HandleEvents();
        } while (again(result) && MillisecondsSince(start) < 5000);
        state = connection.GetClient().GetState();
        connected = connection.GetClient().GetClientServerConnection() != nullptr;
    }
};

TEST(CorvelConnection, OnlyTheOutermostPassClosesAfterADisconnectOrALoss)
{
    struct Case {
        const char* name;
        bool onSecondary;
        CorvelServerScript::End end;
        bool untilFailure;   // the inner pass runs again until it fails
        int innerResult;
        int outerResult;
    };
    const std::vector<Case> cases = {
        // The state change and the disconnect come together on the primary connection: the
        // inner pass takes the disconnect, the outer one closes and succeeds.
        {"disconnect", false, CorvelServerScript::Disconnect, false, 0, 0},
        // The state change comes on the secondary connection, which the server then closes: the
        // inner pass finds it closed, the outer one closes both and fails with the loss.
        {"loss", true, CorvelServerScript::Close, true, KCorvelConnection::kErrorHandleEvents,
         KCorvelConnection::kErrorHandleEvents},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        CorvelServerScript script;
        script.results = {CorvelResult()};
        script.stateBurst = 1;
        script.burstOnSecondary = c.onSecondary;
        script.end = c.end;
        Session session(script);
        KCorvelConnection& connection = *session.connection;
        NestedPass inner;
        States states;
        states.then = [&] { inner.Run(connection, [&c](int result) { return c.untilFailure && result == 0; }); };
        ASSERT_TRUE(session.ConnectAndQueueDisable(&states)) << ErrorTreeText();
        const Clock::time_point start = Clock::now();
        int outer = 0;
        while (states.seen.empty() && MillisecondsSince(start) < 5000 && (outer = connection.HandleEvents()) == 0)
            KSleep(1);
        EXPECT_EQ(inner.result, c.innerResult);
        EXPECT_EQ(inner.state, KCorvelConnectionClient::kConnected);
        EXPECT_TRUE(inner.connected);
        EXPECT_EQ(outer, c.outerResult);
        EXPECT_EQ(connection.GetClient().GetState(), KCorvelConnectionClient::kIdle);
    }
}

TEST(CorvelConnection, APassInsideARequestsWaitLeavesTheConnectionsToTheNextPass)
{
    // The second disable is never acknowledged; while it waits, the state change and the
    // disconnect come, and the state change's handler runs a pass.
    CorvelServerScript script;
    script.results = {CorvelResult()};
    script.stateBurst = 1;
    script.end = CorvelServerScript::Disconnect;
    Session session(script);
    KCorvelConnection& connection = *session.connection;
    NestedPass inner;
    States states;
    states.then = [&] {
        inner.Run(connection, [](int) { return false; });
        session.clock.Release();   // the wait may now run out
    };
    ASSERT_TRUE(session.Connect(&states)) << ErrorTreeText();
    connection.HandleEvents();
    ASSERT_EQ(connection.QueueDisable(&session.results), 0);
    EXPECT_EQ(connection.QueueDisable(&session.results), KCorvelConnection::kErrorQueueDisable);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{17003, 134415, 134917}));
    EXPECT_EQ(states.seen, std::vector<int>{1});
    EXPECT_EQ(inner.result, 0);
    EXPECT_EQ(inner.state, KCorvelConnectionClient::kConnected);
    EXPECT_TRUE(inner.connected);

    EXPECT_EQ(connection.HandleEvents(), 0);
    EXPECT_EQ(connection.GetClient().GetState(), KCorvelConnectionClient::kIdle);
}

TEST(CorvelConnection, AHandlerThatDisconnectsLeavesTheClosingToTheOutermostPass)
{
    // A state-change handler disconnects while the connections are in use: inside an
    // event-handling pass (the state change the server sends after its result, together with
    // its own disconnect), or inside a request's wait (the chatty server's state change before
    // the acknowledgement; no result follows, so that the server reads the disconnect next).
    // The disconnect goes out at once; the pass or the wait carries on on the connections, and
    // they are closed when it ends.
    struct Case {
        const char* name;
        bool inWait;
    };
    for (const Case& c : {Case{"pass", false}, Case{"wait", true}}) {
        SCOPED_TRACE(c.name);
        CorvelServerScript script;
        CorvelResult result;
        if (c.inWait)
            result.kind = CorvelResult::Silence;
        script.results = {result};
        script.chatty = c.inWait;
        script.stateBurst = c.inWait ? 0 : 1;
        script.end = c.inWait ? CorvelServerScript::Wait : CorvelServerScript::Disconnect;
        Session session(script);
        KCorvelConnection& connection = *session.connection;
        States states;
        int disconnected = -1;
        int stateInside = -1;
        states.then = [&] {
            if (disconnected != -1)
                return;
            disconnected = connection.DisconnectFromCorvel();
            stateInside = connection.GetClient().GetState();
        };
        ASSERT_TRUE(session.Connect(&states)) << ErrorTreeText();
        // The registration is taken in by a pass, before the request's wait.
        ASSERT_EQ(connection.HandleEvents(), 0) << ErrorTreeText();

        EXPECT_EQ(connection.QueueDisable(&session.results), 0);
        HandleWhile(connection, [&] { return states.seen.empty(); });
        EXPECT_EQ(disconnected, 0);
        EXPECT_EQ(stateInside, KCorvelConnectionClient::kConnected);
        EXPECT_EQ(connection.GetClient().GetState(), KCorvelConnectionClient::kIdle);
        EXPECT_EQ(connection.GetClient().GetClientServerConnection(), nullptr);
        if (c.inWait) {
            const std::vector<std::string> primary = session.server.Frames('P');
            ASSERT_FALSE(primary.empty());
            EXPECT_EQ(primary.back().substr(2, 2), U16(1381));
        }
    }
}

TEST(CorvelConnection, ALostConnectionBringsIdle)
{
    // The server closes both connections, or sends half a message whose rest never comes: the
    // primary connection's receive then gives up after its second (of real time: the point is
    // the socket's).
    struct Case {
        CorvelServerScript::End end;
        std::vector<int> treeEnd;
    };
    const std::vector<Case> cases = {
        {CorvelServerScript::Close, {134503, 134800, 134401, 134900}},
        {CorvelServerScript::CutOff, {2115, 17004, 17000, 134503, 134800, 134401, 134900}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.end);
        CorvelServerScript script;
        script.results = {CorvelResult()};
        script.end = c.end;
        Session session(script);
        ASSERT_TRUE(session.ConnectAndQueueDisable()) << ErrorTreeText();

        const Clock::time_point start = Clock::now();
        int handled = 0;
        while ((handled = session.connection->HandleEvents()) == 0 && MillisecondsSince(start) < 10000)
            KSleep(5);
        EXPECT_EQ(handled, KCorvelConnection::kErrorHandleEvents);
        const std::vector<int> tree = ErrorCodes();
        ASSERT_GE(tree.size(), c.treeEnd.size());
        EXPECT_EQ(std::vector<int>(tree.end() - c.treeEnd.size(), tree.end()), c.treeEnd);
        EXPECT_EQ(session.connection->GetClient().GetState(), KCorvelConnectionClient::kIdle);
        EXPECT_EQ(session.results.calls, std::vector<std::string>{"result 0"});
    }
}

// The connector alone, stepped every millisecond of its clock until a step fails, the client
// has the connections or ten seconds of real time have passed; the last step's result. The
// clock stands still once the first echo request has left. When asked, the clock's time at the
// first step that left the echo request.
int RunConnector(KCorvelConnector& connector, PacedClock& clock, const std::function<bool()>& done,
                 int* scannedAt = nullptr)
{
    clock.HoldFrom(kConnectorScanDoneMs);
    connector.Start();
    const Clock::time_point start = Clock::now();
    int result = 0;
    while ((result = connector.Go()) == 0 && !done() && MillisecondsSince(start) < 10000) {
        if (scannedAt && *scannedAt < 0 && connector.GetState() == KDoubleConnectionConnector::CONNECTINGPRIMARY)
            *scannedAt = clock.Elapsed();
        clock.Sleep(1);
    }
    return result;
}

// Takes every server and counts the hand-overs.
class AcceptingClient : public KCorvelConnectorClient {
public:
    bool AcceptsServer(const std::string&) override { return true; }
    int OnConnectionEstablished(const std::string&, std::unique_ptr<KNetObjectEthernetTCP>,
                                std::unique_ptr<KNetObjectEthernetTCP>) override
    {
        ++established;
        return 0;
    }
    int established = 0;
};

TEST(CorvelConnector, ScansAfterItsOpeningDelayAndRefusesOtherEchoVersions)
{
    struct Case {
        std::string text;
        std::vector<int> tree;
    };
    const std::vector<Case> cases = {
        {"<Reply><Version>7</Version></Reply>", {142113, 136102, 142100}},
        {"<Reply><Version>2</Version></Reply>", {142110, 142111, 136102, 142100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        CorvelServerScript script;
        script.echoText = c.text;
        CorvelServer server(script);
        AcceptingClient client;
        KCorvelClientInfo info;
        KCorvelConnector connector(&client, info);
        PacedClock clock;
        connector.SetClock(clock);
        int scannedAt = -1;
        EXPECT_EQ(RunConnector(connector, clock, [] { return false; }, &scannedAt), KDoubleConnectionConnector::kErrorGo);
        // The echo request left in the second step after the opening delay from construction.
        EXPECT_EQ(scannedAt, 3220);
        EXPECT_EQ(ErrorCodes(), c.tree);
        EXPECT_EQ(client.established, 0);
        EXPECT_TRUE(server.Frames('M').empty());

        // It waits for other replies, and scans again once the scan interval has passed.
        clock.Release();
        while (connector.GetState() == KDoubleConnectionConnector::CONNECTINGPRIMARY && clock.Elapsed() < 10000) {
            clock.Sleep(1);
            connector.Go();
        }
        EXPECT_EQ(clock.Elapsed() - scannedAt, 3014);
        EXPECT_EQ(connector.GetState(), KDoubleConnectionConnector::SCANNING);
    }
}

TEST(CorvelConnector, VersionTwoFromThisComputerConnectsWithoutARoute)
{
    CorvelServerScript script;
    script.echoText = "<Reply><Version>2</Version><IpAddressRemote>192.0.2.1</IpAddressRemote></Reply>";
    CorvelServer server(script);
    AcceptingClient client;
    KCorvelClientInfo info;
    KCorvelConnector connector(&client, info);
    PacedClock clock;
    connector.SetClock(clock);
    EXPECT_EQ(RunConnector(connector, clock, [&client] { return client.established > 0; }), 0) << ErrorTreeText();
    EXPECT_EQ(client.established, 1);
    EXPECT_EQ(connector.GetState(), KDoubleConnectionConnector::IDLE);
}

// A server on another host (192.0.2.7, which the host name does not resolve to) is only ever
// taken by a connector whose client takes every server: it asks the router service for a host
// route through the address the server saw, tells the server so from the scan socket, and
// connects once the route is in place.
TEST(CorvelConnector, VersionTwoFromAnotherHostAsksTheRouterServiceForARoute)
{
    const std::string sep(1, KErrorHandler::kSeparator);
    struct Case {
        const char* name;
        framepeer::RouterAnswer answer;
        int result;
        std::vector<int> treeEnd;
    };
    framepeer::RouterAnswer refused;
    refused.kind = framepeer::RouterAnswer::Error;
    refused.text = "77701" + sep + "route refused";
    const std::vector<Case> cases = {
        {"acknowledged", framepeer::RouterAnswer(), 0, {}},
        {"refused", refused, KDoubleConnectionConnector::kErrorGo,
         {77701, 94301, 93306, 17001, 93304, 94401, 93300, 142114, 142109, 142111, 136102, 142100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const std::vector<framepeer::RouterAnswer> answers = {c.answer};
        framepeer::PeerProcess router(
            -1, [answers](framepeer::PeerContext& context) { return framepeer::RunRouterService(context, answers); });
        char tag = 0;
        std::string request;
        ASSERT_TRUE(router.ReadTaggedReport(tag, request));
        ASSERT_EQ(tag, 'K');

        CorvelServerScript script;
        script.echoFrom = "192.0.2.7";
        script.echoText = "<Reply><Version>2</Version><IpAddressRemote>192.0.2.1</IpAddressRemote></Reply>";
        script.expectRouteNotice = c.result == 0;
        // Made after the router service, so it ends first: its process holds the service's
        // command channel too.
        auto owned = std::make_unique<CorvelServer>(script);
        CorvelServer& server = *owned;
        AcceptingClient client;
        KCorvelClientInfo info;
        KCorvelConnector connector(&client, info);
        PacedClock clock;
        connector.SetClock(clock);
        EXPECT_EQ(RunConnector(connector, clock, [&client] { return client.established > 0; }), c.result);

        // The route to the server goes through the address it saw, as one request.
        ASSERT_TRUE(router.ReadTaggedReport(tag, request));
        EXPECT_EQ(tag, 'R');
        EXPECT_EQ(request.substr(2, 2), U16(944));
        EXPECT_EQ(request.substr(8), U16(9) + "192.0.2.7" + U16(9) + "192.0.2.1");
        if (c.result == 0) {
            EXPECT_EQ(client.established, 1);
            const std::vector<std::string> echoes = server.Frames('Q');
            const std::vector<std::string> notices = server.Frames('N');
            ASSERT_EQ(echoes.size(), 1u);
            ASSERT_EQ(notices.size(), 1u);
            const std::string route = "<Route><Version>2</Version><IpAddressRemote>192.0.2.1</IpAddressRemote>"
                                      "<IpAddressConfig>192.0.2.7</IpAddressConfig></Route>";
            EXPECT_EQ(notices[0].substr(2, 2), U16(1377));
            // It answers the echo request the reply answered.
            EXPECT_EQ(notices[0].substr(6, 2), echoes[0].substr(4, 2));
            EXPECT_EQ(notices[0].substr(8), U16(static_cast<uint16_t>(route.size())) + route);
            EXPECT_EQ(server.Frames('M').size(), 1u);
        } else {
            const std::vector<int> tree = ErrorCodes();
            ASSERT_GE(tree.size(), c.treeEnd.size());
            EXPECT_EQ(std::vector<int>(tree.end() - c.treeEnd.size(), tree.end()), c.treeEnd);
            EXPECT_EQ(client.established, 0);
            EXPECT_TRUE(server.Frames('N').empty());
            EXPECT_TRUE(server.Frames('M').empty());
        }
        owned.reset();
        EXPECT_EQ(router.Finish(), 0);
    }
}

TEST(CorvelConnector, WithoutAClientTheConnectionsAreClosed)
{
    CorvelServer server(CorvelServerScript{});
    KCorvelClientInfo info;
    KCorvelConnector connector(nullptr, info);
    PacedClock clock;
    connector.SetClock(clock);
    EXPECT_EQ(RunConnector(connector, clock, [] { return false; }), KDoubleConnectionConnector::kErrorGo);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{135302, 142100}));
}

}
