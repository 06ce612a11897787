// The Corvel client against a fake Corvel server in another process, in a test network whose
// host name resolves to 192.0.2.1: discovery and the double connection, requests with their
// acknowledgements and results on either connection, the server leaving or the connection
// closing, and the servers the client must not use.

#include "error/KErrorHandler.h"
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

std::unique_ptr<KCorvelConnection> MakeConnection()
{
    return std::make_unique<KCorvelConnection>(0, "Fernlift", "2.0.30.1", 3, 0);
}

int Connect(KCorvelConnection& connection, std::string* server = nullptr)
{
    return connection.ConnectToCorvel("127.0.0.1", "255.255.255.255", server, "0.0.0.0", "255.255.255.255");
}

// Handles events until the handler has the count of results or five seconds have passed.
void HandleUntil(KCorvelConnection& connection, const Results& results, std::size_t count)
{
    const Clock::time_point start = Clock::now();
    while (results.calls.size() < count && MillisecondsSince(start) < 5000) {
        ASSERT_EQ(connection.HandleEvents(), 0);
        KSleep(1);
    }
}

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

    const Clock::time_point built = Clock::now();
    auto connection = MakeConnection();
    std::string address;
    ASSERT_EQ(Connect(*connection, &address), 0) << KErrorHandler::GetInstance()->GetErrorString();
    // The first scan waits for the opening delay from construction; the server answers at once.
    EXPECT_GE(MillisecondsSince(built), 3218);
    EXPECT_LT(MillisecondsSince(built), 5000);
    EXPECT_EQ(address, "192.0.2.1");
    EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kConnected);

    Results results;
    EXPECT_EQ(connection->QueueDescribe(&results), 0);
    EXPECT_EQ(connection->QueueDisable(&results), 0);
    EXPECT_EQ(connection->QueueRemoteUpdate(&results, "dev", "SN1", "p"), 0);
    HandleUntil(*connection, results, 3);
    // Each kind of result reaches its handlers in the order of the requests; the two kinds
    // come on different connections, so their relative order is the server's.
    std::vector<std::string> plain;
    std::copy_if(results.calls.begin(), results.calls.end(), std::back_inserter(plain),
                 [](const std::string& call) { return call.compare(0, 6, "result") == 0; });
    EXPECT_EQ(plain, (std::vector<std::string>{"result 136802", "result 0"}));
    EXPECT_NE(std::find(results.calls.begin(), results.calls.end(), "document 0 <Description/>"), results.calls.end());
    // The chatty server's state change and grant reached the connection.
    EXPECT_EQ(connection->GetServerState(), 3);
    EXPECT_EQ(connection->GetMeasurementHandle(), 9);

    // The server's disconnect closes the connection at the end of the pass, which succeeds.
    const Clock::time_point waiting = Clock::now();
    while (connection->GetClient().GetState() != KCorvelConnectionClient::kIdle && MillisecondsSince(waiting) < 5000) {
        ASSERT_EQ(connection->HandleEvents(), 0);
        KSleep(5);
    }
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
    CorvelServer server(script);
    auto connection = MakeConnection();
    ASSERT_EQ(Connect(*connection), 0);
    Results results;
    ASSERT_EQ(connection->QueueDisable(&results), 0);

    // The result names request 1 while request 0 waits: reported, dropped, and not an error of
    // the pass.
    const Clock::time_point start = Clock::now();
    while (KErrorHandler::GetInstance()->GetRootErrorCode() != KCorvelConnection::kErrorResultUnexpected
           && MillisecondsSince(start) < 5000) {
        ASSERT_EQ(connection->HandleEvents(), 0);
        KSleep(5);
    }
    EXPECT_EQ(ErrorCodes(), std::vector<int>{134928});
    EXPECT_TRUE(results.calls.empty());
    EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kConnected);
}

TEST(CorvelConnection, ClosedConnectionBringsIdle)
{
    CorvelServerScript script;
    script.results = {CorvelResult()};
    script.end = CorvelServerScript::Close;
    CorvelServer server(script);
    auto connection = MakeConnection();
    ASSERT_EQ(Connect(*connection), 0);
    Results results;
    ASSERT_EQ(connection->QueueDisable(&results), 0);

    const Clock::time_point start = Clock::now();
    int handled = 0;
    while ((handled = connection->HandleEvents()) == 0 && MillisecondsSince(start) < 5000)
        KSleep(5);
    EXPECT_EQ(handled, KCorvelConnection::kErrorHandleEvents);
    const std::vector<int> tree = ErrorCodes();
    ASSERT_GE(tree.size(), 4u);
    EXPECT_EQ(std::vector<int>(tree.end() - 4, tree.end()), (std::vector<int>{134503, 134800, 134401, 134900}));
    EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kIdle);
    EXPECT_EQ(results.calls, std::vector<std::string>{"result 0"});
}

TEST(CorvelConnection, ConnectsAfterARefusalOnTheRepeatedEchoReply)
{
    CorvelServerScript script;
    script.accept = CorvelServerScript::RefuseOnce;
    CorvelServer server(script);
    auto connection = MakeConnection();
    ASSERT_EQ(Connect(*connection), 0) << KErrorHandler::GetInstance()->GetErrorString();
    EXPECT_EQ(server.Frames('M').size(), 2u);
}

TEST(CorvelConnection, ServersItMustNotUseLeaveItIdleAfterFiveSeconds)
{
    CorvelServerScript silent;
    silent.answerEcho = false;
    CorvelServerScript elsewhere;
    elsewhere.echoFrom = "192.0.2.7";
    for (const CorvelServerScript& script : {silent, elsewhere}) {
        CorvelServer server(script);
        auto connection = MakeConnection();
        const Clock::time_point start = Clock::now();
        EXPECT_EQ(Connect(*connection), KCorvelConnection::kErrorConnect);
        EXPECT_GE(MillisecondsSince(start), 5000);
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{134426, 134902}));
        EXPECT_EQ(connection->GetClient().GetState(), KCorvelConnectionClient::kIdle);
        EXPECT_TRUE(server.Frames('M').empty());
    }
}

TEST(CorvelConnection, RequestsWhileIdleSendNothingAndUseTheirIds)
{
    auto connection = MakeConnection();
    Results results;
    EXPECT_EQ(connection->QueueDisable(&results), KCorvelConnection::kErrorQueueDisable);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134422, 134917}));
    EXPECT_EQ(connection->QueueDescribe(&results), KCorvelConnection::kErrorQueueDescribe);
    EXPECT_EQ(connection->NextRequestId(), 2);
    EXPECT_EQ(connection->DisconnectFromCorvel(), 0);
}

// Steps the connector until a step fails, the client has the connections or five seconds
// have passed; the last step's result.
int RunConnector(KCorvelConnector& connector, const std::function<bool()>& done)
{
    connector.Start();
    const Clock::time_point start = Clock::now();
    int result = 0;
    while ((result = connector.Go()) == 0 && !done() && MillisecondsSince(start) < 5000)
        KSleep(10);
    return result;
}

// The connector alone, driven step by step, for the echo replies it must refuse.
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

TEST(CorvelConnector, EchoRepliesItRefuses)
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
        CorvelServerScript script;
        script.echoText = c.text;
        CorvelServer server(script);
        AcceptingClient client;
        KCorvelClientInfo info;
        KCorvelConnector connector(&client, info);
        EXPECT_EQ(RunConnector(connector, [] { return false; }), KDoubleConnectionConnector::kErrorGo) << c.text;
        EXPECT_EQ(ErrorCodes(), c.tree) << c.text;
        EXPECT_EQ(client.established, 0);
        EXPECT_TRUE(server.Frames('M').empty());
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
    EXPECT_EQ(RunConnector(connector, [&client] { return client.established > 0; }), 0);
    EXPECT_EQ(client.established, 1);
    EXPECT_EQ(connector.GetState(), KDoubleConnectionConnector::IDLE);
}

TEST(CorvelConnector, WithoutAClientTheConnectionsAreClosed)
{
    CorvelServer server(CorvelServerScript{});
    KCorvelClientInfo info;
    KCorvelConnector connector(nullptr, info);
    EXPECT_EQ(RunConnector(connector, [] { return false; }), KDoubleConnectionConnector::kErrorGo);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{135302, 142100}));
}

}
