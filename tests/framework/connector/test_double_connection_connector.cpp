// The double-connection connector: its state machine, the echo replies it takes, and the whole
// handshake against a fake server in a child process, on the launcher's group, ports and sizes.

#include "connector/KDoubleConnectionConnector.h"
#include "error/KErrorHandler.h"
#include "framework/socket/socket_test_support.h"
#include "long_spans.h"
#include "message/KMessageRemote2CorvelConfig_echoRequest.h"
#include "message/KMessageString.h"
#include "net/KNetObjectEthernetTCP.h"
#include "net/KRouterHelperBase.h"
#include "peers/double_connection_peer.h"
#include "probe/device/manual_clock.h"
#include "util/KTime.h"
#include "util/KTimeStamp.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <fcntl.h>
#include <functional>
#include <memory>
#include <ostream>
#include <string>
#include <sys/resource.h>
#include <unistd.h>
#include <vector>

using framepeer::DoubleConnectionScript;
using framepeer::Frame;
using framepeer::PeerProcess;
using framepeer::U16;
using framepeer::U32;
using framepeer::WireText;

namespace {

using State = KDoubleConnectionConnector::State;

const char kRequestText[] = "<Request><Version>2</Version></Request>";
const char kDescription[] = "<Client>the connector under test</Client>";
const std::string kSeparator(1, KErrorHandler::kSeparator);

std::string VersionTwo(const std::string& remote)
{
    return "<Reply><Version>2</Version><IpAddressRemote>" + remote + "</IpAddressRemote></Reply>";
}

// Writes down the routes it is asked for, instead of changing any.
class RecordingRouter : public KRouterHelperBase {
public:
    int UpdateLANnetworkGateway() override { return 0; }
    int TestNetworkConnection() override { return 0; }
    int AddRoute(const std::string& destination) override { return AddRoute(destination, "LAN"); }
    int AddRoute(const std::string& destination, const std::string& localAddress) override
    {
        routes.push_back(destination + " via " + localAddress);
        return 0;
    }
    int DeleteRoute(const std::string&) override { return 0; }
    int DeleteRoutes() override { return 0; }

    std::vector<std::string> routes;
};

struct Timing {
    int32_t openingDelay = 0;
    int32_t scanInterval = 20;
    int32_t acceptTimeout = 2000;
};

// The launcher's connector with shorter delays; it takes every server and keeps what it is given.
class TestConnector : public KDoubleConnectionConnector {
public:
    TestConnector(KMessage* scan, const Timing& timing, std::unique_ptr<RecordingRouter> router)
        : KDoubleConnectionConnector("225.0.0.39", 10002, "225.0.0.40", scan, 50020, 50021, timing.openingDelay,
                                     timing.scanInterval, timing.acceptTimeout, 256, 40000, 65535, 65535, 1000, 1000,
                                     1000, 1000, std::move(router))
    {
    }

    using KDoubleConnectionConnector::ChangeState;

    int IsSuitable(const std::string& senderAddress, bool& suitable, uint32_t& secondValue, std::string& firstText,
                   std::string& secondText) override
    {
        asked.push_back(senderAddress);
        suitable = suitableAnswer;
        secondValue = 2;
        firstText = "3.1";
        secondText = kDescription;
        if (suitableResult != 0)
            KErrorHandler::GetInstance()->SetRootError(suitableResult, "cannot judge");
        return suitableResult;
    }

    int TransferDoubleConnection(const std::string& serverAddress, const std::string& acceptText,
                                 std::unique_ptr<KNetObjectEthernetTCP> primaryConnection,
                                 std::unique_ptr<KNetObjectEthernetTCP> secondaryConnection) override
    {
        ++transfers;
        server = serverAddress;
        text = acceptText;
        primary = std::move(primaryConnection);
        secondary = std::move(secondaryConnection);
        return transferResult;
    }

    int OnError(int code, const std::string& acceptText) override
    {
        errors.push_back(code);
        text = acceptText;
        return onErrorResult != 0 ? onErrorResult : KDoubleConnectionConnector::OnError(code, acceptText);
    }

    bool suitableAnswer = true;
    int suitableResult = 0;
    int transferResult = 0;
    int onErrorResult = 0;

    std::vector<std::string> asked;
    int transfers = 0;
    std::string server;
    std::string text;
    std::unique_ptr<KNetObjectEthernetTCP> primary;
    std::unique_ptr<KNetObjectEthernetTCP> secondary;
    std::vector<int> errors;
};

class ConnectorTest : public testing::Test {
protected:
    void Make(const Timing& timing = Timing())
    {
        auto owned = std::make_unique<RecordingRouter>();
        router = owned.get();
        connector = std::make_unique<TestConnector>(&scan, timing, std::move(owned));
    }

    // The same on a time that stands still while a server answers, so that however slowly it
    // answers no new scan and no accept time-out meets it; the opening delay and the scan
    // interval have passed at once. A test moves the time on where it wants a time-out.
    void MakeOnHeldTime(const Timing& timing = Timing())
    {
        Make(timing);
        connector->SetClock(heldTime);
        heldTime.Advance(std::max(timing.openingDelay, timing.scanInterval) + 1);
    }

    // Runs the server in a child process and waits until it listens.
    void Serve(const DoubleConnectionScript& script)
    {
        server = std::make_unique<PeerProcess>(
            -1, [script](framepeer::PeerContext& c) { return framepeer::RunDoubleConnectionServer(c, script); });
        ASSERT_EQ(Report(), std::string(1, 'K'));
    }

    // How long a step may take: 10 s, but once the test has failed nothing more is waited
    // out, so that a broken exchange fails within seconds instead of at every step.
    static int StepMs() { return HasFailure() ? 200 : 10000; }

    // The server's exit code, once the connector has closed what it held.
    int FinishServer()
    {
        connector.reset();
        const int code = server->Finish(HasFailure() ? 200 : 20000);
        server.reset();
        return code;
    }

    // The next report of the server as its tag and payload.
    std::string Report(int timeoutMs = -1)
    {
        if (timeoutMs < 0)
            timeoutMs = StepMs();
        char tag = 0;
        std::string payload;
        if (!server->ReadTaggedReport(tag, payload, timeoutMs))
            return "none";
        return std::string(1, tag) + payload;
    }

    // Calls Go until the condition holds after a call, or the deadline passes; the result of
    // the last call. Every other non-zero result is kept in failures. A server that has given
    // up, or a frame the connector cannot read, ends the wait at once: the condition can no
    // longer come, and waiting out every step would only hide where it went wrong.
    int GoUntil(const std::function<bool()>& condition, int timeoutMs = -1)
    {
        if (timeoutMs < 0)
            timeoutMs = StepMs();
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
        for (;;) {
            const int result = connector->Go();
            if (condition())
                return result;
            if (result != 0)
                failures.push_back(result);
            int code = 0;
            if (server && server->HasEnded(code)) {
                ADD_FAILURE() << "the server gave up with " << code << "; state " << connector->GetState()
                              << ErrorTreeText();
                return result;
            }
            const KErrorHandler* tree = KErrorHandler::GetInstance();
            for (int framing : {KNetObjectEthernet::kErrorNotAMessageClass, KNetObjectEthernet::kErrorBadlyEncoded,
                                KNetObjectEthernet::kErrorMessageTooLong}) {
                if (tree->HasError(framing)) {
                    ADD_FAILURE() << "the connector could not read a frame (" << framing << ")";
                    return result;
                }
            }
            if (std::chrono::steady_clock::now() > deadline) {
                ADD_FAILURE() << "condition not reached; state " << connector->GetState() << ErrorTreeText();
                return result;
            }
            KSleep(1);
        }
    }

    int GoUntilState(State state, int timeoutMs = -1)
    {
        return GoUntil([this, state] { return connector->GetState() == state; }, timeoutMs);
    }

    void TearDown() override
    {
        if (server) {
            EXPECT_EQ(FinishServer(), 0);
        }
        connector.reset();
    }

    KMessageRemote2CorvelConfig_echoRequest scan;
    RecordingRouter* router = nullptr;
    ManualClock heldTime;
    std::unique_ptr<TestConnector> connector;
    std::unique_ptr<PeerProcess> server;
    std::vector<int> failures;
};

std::string ManifestFrame()
{
    return Frame(1422, 2, 0, U32(2) + U32(2) + WireText("3.1") + WireText(kDescription) + WireText(""));
}

TEST_F(ConnectorTest, StateChanges)
{
    Make();
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::IDLE);
    EXPECT_EQ(connector->Go(), 0) << ErrorTreeText();
    EXPECT_EQ(connector->Stop(), 0);

    EXPECT_EQ(connector->ChangeState(KDoubleConnectionConnector::SCANNING), 142103);
    EXPECT_EQ(TreeCodes(), std::vector<int> {142103});
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KDoubleConnectionConnector::ChangeState(): Error \n\t Bug. (KDOUBLECONNECTIONCONNECTOR_CHANGESTATE_BADTRANSITION)");
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::IDLE);

    EXPECT_EQ(connector->Start(), 0);
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::OPENING);
    PlantSentinel();
    EXPECT_EQ(connector->Start(), 0);
    EXPECT_TRUE(TreeIsSentinel());
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::OPENING);
    EXPECT_EQ(connector->ChangeState(KDoubleConnectionConnector::OPENING), 142103);
    EXPECT_EQ(connector->ChangeState(KDoubleConnectionConnector::CONNECTINGPRIMARY), 142103);
    EXPECT_EQ(connector->Restart(), 0);
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::OPENING);
    EXPECT_EQ(connector->Stop(), 0);
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::IDLE);
}

TEST_F(ConnectorTest, OpensAfterTheOpeningDelayAndScansAtOnce)
{
    KTimeStamp sinceConstruction;
    sinceConstruction.Start();
    Timing timing;
    timing.openingDelay = 150;
    Make(timing);
    ASSERT_EQ(connector->Start(), 0);
    EXPECT_EQ(GoUntilState(KDoubleConnectionConnector::SCANNING), 0) << ErrorTreeText();
    EXPECT_GT(sinceConstruction.GetElapsedMs(), timing.openingDelay);
    // The scan interval has run since construction.
    EXPECT_EQ(connector->Go(), 0) << ErrorTreeText();
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::CONNECTINGPRIMARY);
    EXPECT_TRUE(failures.empty());
}

// A connector's timers run from its construction, and a program may keep it for months before it
// connects: a start days after the construction opens and scans at once, as one just after the
// opening delay and the scan interval does.
TEST_F(ConnectorTest, AStartMonthsAfterTheConstructionOpensAndScansAtOnce)
{
    Timing timing;
    timing.openingDelay = 3218;
    timing.scanInterval = 3013;
    for (const LongSpan& row : LongSpansAfter({{"just past the opening delay", 3219}})) {
        SCOPED_TRACE(row.name);
        Make(timing);
        ManualClock clock;
        connector->SetClock(clock);
        clock.Advance(row.ms);
        ASSERT_EQ(connector->Start(), 0);
        EXPECT_EQ(connector->Go(), 0) << ErrorTreeText();
        EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::SCANNING);
        EXPECT_EQ(connector->Go(), 0) << ErrorTreeText();
        EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::CONNECTINGPRIMARY);
        connector.reset();
    }
}

TEST_F(ConnectorTest, ASocketThatCannotOpenIsTriedAgainAfterTheDelay)
{
    Timing timing;
    timing.openingDelay = 50;
    Make(timing);
    ASSERT_EQ(connector->Start(), 0);

    // No descriptor is left for a socket while the delay passes.
    rlimit saved {};
    ASSERT_EQ(getrlimit(RLIMIT_NOFILE, &saved), 0);
    const int lowestFree = open("/dev/null", O_RDONLY);
    ASSERT_GE(lowestFree, 0);
    close(lowestFree);
    rlimit exhausted = saved;
    exhausted.rlim_cur = static_cast<rlim_t>(lowestFree);
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &exhausted), 0);
    // The delay runs from a moment inside the last step, so it is measured from that step's start:
    // a stamp taken after the step could lag the connector's own by any time a loaded machine takes.
    int result = 0;
    KTimeStamp waited;
    waited.Start();
    KTimeStamp sinceFailure;
    while (result == 0 && waited.GetElapsedMs() < 5000) {
        sinceFailure.Start();
        result = connector->Go();
        KSleep(1);
    }
    ASSERT_EQ(setrlimit(RLIMIT_NOFILE, &saved), 0);

    EXPECT_EQ(result, 142102);
    const std::vector<int> codes = TreeCodes();
    ASSERT_GE(codes.size(), 3u);
    EXPECT_EQ(std::vector<int>(codes.end() - 3, codes.end()), (std::vector<int> {2300, 142105, 142102}));
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::OPENING);

    EXPECT_EQ(GoUntilState(KDoubleConnectionConnector::SCANNING), 0) << ErrorTreeText();
    EXPECT_GE(sinceFailure.GetElapsedMs(), timing.openingDelay - 1);
}

TEST_F(ConnectorTest, EchoReplies)
{
    Make();
    struct Case {
        uint16_t replyTo;
        std::string text;
        int result;
        std::vector<int> codes;
    };
    const std::vector<Case> cases {
        {0, "", 0, {}},
        {1, "", 142115, {142115}},
        {0, "<Reply><Version>3</Version></Reply>", 142113, {142113}},
        {0, "<Reply><Version>4294967298</Version></Reply>", 142113, {142113}},
        {0, "<Reply><Version>-2</Version></Reply>", 142113, {142113}},
        {0, "<Reply><Version>two</Version></Reply>", 142112, {142112}},
        {0, "<Reply><Other>2</Other></Reply>", 142112, {142112}},
        {0, "Version 2", 142112, {142112}},
        {0, "<Reply><Version> +1 and more</Version></Reply>", 0, {}},
        // Version 2 needs a plain dotted address, whatever else the element holds.
        {0, "<Reply><Version>2</Version></Reply>", 142111, {142110, 142111}},
        {0, VersionTwo(""), 142111, {142110, 142111}},
        {0, VersionTwo("10.0.0.1; reboot"), 142111, {142110, 142111}},
        {0, VersionTwo("10.0.0.1&lt;/IpAddressConfig&gt;"), 142111, {142110, 142111}},
        {0, VersionTwo("010.0.0.1"), 142111, {142110, 142111}},
        {0, VersionTwo("host.example"), 142111, {142110, 142111}},
        // A good one that did not come through the connector's socket has no sender.
        {0, VersionTwo("10.0.0.1"), 142111, {142109, 142111}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.text);
        PlantSentinel();
        EXPECT_EQ(connector->OnEchoReply(c.replyTo, c.text), c.result);
        EXPECT_EQ(TreeCodes(), c.result == 0 ? std::vector<int> {77} : c.codes);
    }
    EXPECT_TRUE(router->routes.empty());

    // Numbers compare as 16-bit unsigned values.
    scan.SetMessageNumber(40000);
    EXPECT_EQ(connector->OnEchoReply(40000, ""), 0);
    EXPECT_EQ(connector->OnEchoReply(39999, ""), 142115);
}

TEST_F(ConnectorTest, NoServerKeepsScanningQuietly)
{
    Timing timing;
    timing.acceptTimeout = 40;
    Make(timing);
    ASSERT_EQ(connector->Start(), 0);
    int scans = 0;
    State last = connector->GetState();
    GoUntil([&] {
        const State now = connector->GetState();
        scans += now == KDoubleConnectionConnector::CONNECTINGPRIMARY && last != now;
        last = now;
        return scans == 3;
    });
    EXPECT_TRUE(failures.empty());
    EXPECT_TRUE(connector->asked.empty());
    EXPECT_EQ(connector->transfers, 0);
}

// The whole handshake: with a reply to another number first, which changes nothing, and a
// version-2 reply from this host's own address, which needs no route.
struct HandshakeCase {
    std::string echoReply;
    int transferResult;
};

void PrintTo(const HandshakeCase& c, std::ostream* out)
{
    *out << "echo reply \"" << c.echoReply << "\", transfer result " << c.transferResult;
}

class HandshakeTest : public ConnectorTest, public testing::WithParamInterface<HandshakeCase> {};

TEST_P(HandshakeTest, HandsOverTwoOpenConnections)
{
    DoubleConnectionScript script;
    script.echoReplyText = GetParam().echoReply;
    script.wrongNumberFirst = true;
    script.acceptText = "the acceptor's notes";
    script.token = 513;
    script.thirdText = "unused";
    Serve(script);
    MakeOnHeldTime();
    connector->transferResult = GetParam().transferResult;
    ASSERT_EQ(connector->Start(), 0);

    const int result = GoUntil([this] { return connector->transfers == 1; });
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
    EXPECT_EQ(connector->asked, std::vector<std::string> {"192.0.2.1"});
    EXPECT_TRUE(router->routes.empty());
    EXPECT_EQ(connector->server, "192.0.2.1");
    EXPECT_EQ(connector->text, "the acceptor's notes");
    if (GetParam().transferResult == 0) {
        EXPECT_EQ(result, 0);
        EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::IDLE);
    } else {
        // The connections are the subclass's all the same; the next reply would start again.
        EXPECT_EQ(result, 142100);
        EXPECT_EQ(TreeCodes().back(), 142100);
        EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::CONNECTINGPRIMARY);
    }

    EXPECT_EQ(Report(), "Q" + Frame(1360, 2, 0, WireText(kRequestText)));
    EXPECT_EQ(Report(), "M" + ManifestFrame());
    EXPECT_EQ(Report(), "T" + Frame(1424, 2, 0, std::string("\x01\x02", 2)));

    // Both connections are open and lead to the server's two ports.
    ASSERT_NE(connector->primary, nullptr);
    ASSERT_NE(connector->secondary, nullptr);
    EXPECT_FALSE(connector->primary->IsConnectionLost());
    EXPECT_FALSE(connector->secondary->IsConnectionLost());
    KMessageString onPrimary("on the primary", 0);
    KMessageString onSecondary("on the secondary", 0);
    ASSERT_EQ(connector->primary->Send(&onPrimary), 0) << ErrorTreeText();
    ASSERT_EQ(connector->secondary->Send(&onSecondary), 0) << ErrorTreeText();
    EXPECT_EQ(Report(), "P" + Frame(153, 3, 0, WireText("on the primary")));
    EXPECT_EQ(Report(), "S" + Frame(153, 3, 0, WireText("on the secondary")));
}

INSTANTIATE_TEST_SUITE_P(Replies, HandshakeTest,
                         testing::Values(HandshakeCase {"", 0}, HandshakeCase {VersionTwo("192.0.2.1"), 0},
                                         HandshakeCase {"", 9}));

TEST_F(ConnectorTest, VersionTwoReplyFromAnotherHost)
{
    // The service answers from 127.0.0.1, which is none of this host's LAN addresses; nobody
    // listens on the TCP ports.
    DoubleConnectionScript script;
    script.echoReplyText = VersionTwo("192.0.2.1");
    script.answerFromLoopback = true;
    script.expectRouteNotice = true;
    script.listen = false;
    Serve(script);
    Timing timing;
    timing.acceptTimeout = 100;
    MakeOnHeldTime(timing);
    ASSERT_EQ(connector->Start(), 0);

    const int result = GoUntil([this] { return !connector->asked.empty(); });
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
    EXPECT_EQ(connector->asked, std::vector<std::string> {"127.0.0.1"});
    EXPECT_EQ(router->routes, std::vector<std::string> {"127.0.0.1 via 192.0.2.1"});

    // No primary connection after four attempts: the connector stays, for the next reply.
    EXPECT_EQ(result, 142100);
    const std::vector<int> codes = TreeCodes();
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(std::vector<int>(codes.end() - 2, codes.end()), (std::vector<int> {142107, 142100}));
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::CONNECTINGPRIMARY);

    EXPECT_EQ(Report(), "Q" + Frame(1360, 2, 0, WireText(kRequestText)));
    EXPECT_EQ(Report(),
              "N" + Frame(1377, 3, 2,
                          WireText("<Route><Version>2</Version><IpAddressRemote>192.0.2.1</IpAddressRemote>"
                                   "<IpAddressConfig>127.0.0.1</IpAddressConfig></Route>")));

    // The next scan goes to the service that answered, not to the group, once the accept
    // time-out has passed.
    heldTime.Advance(timing.acceptTimeout + 1);
    std::string next;
    GoUntil([&] {
        next = Report(0);
        return next != "none";
    });
    EXPECT_EQ(next, "Q" + Frame(1360, 4, 0, WireText(kRequestText)));
}

TEST_F(ConnectorTest, RepliesThatLeadNowhere)
{
    struct Case {
        std::string echoReply;
        bool suitable;
        int suitableResult;
        int result;
        std::vector<int> codes;  // the end of the tree
    };
    const std::vector<Case> cases {
        {"<Reply><Version>3</Version></Reply>", true, 0, 142100, {142113, 136102, 142100}},
        {"", false, 0, 0, {}},
        {"", true, 777, 142100, {777, 142100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.echoReply + " " + std::to_string(c.suitableResult));
        DoubleConnectionScript script;
        script.echoReplyText = c.echoReply;
        script.listen = false;
        Serve(script);
        MakeOnHeldTime();
        connector->suitableAnswer = c.suitable;
        connector->suitableResult = c.suitableResult;
        ASSERT_EQ(connector->Start(), 0);
        EXPECT_EQ(GoUntil([this] { return !connector->asked.empty(); }), c.result);
        const std::vector<int> codes = TreeCodes();
        ASSERT_GE(codes.size(), c.codes.size());
        EXPECT_EQ(std::vector<int>(codes.end() - c.codes.size(), codes.end()), c.codes);
        EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::CONNECTINGPRIMARY);
        EXPECT_EQ(FinishServer(), 0);
    }
}

TEST_F(ConnectorTest, AnswersOtherThanAGrant)
{
    struct Case {
        const char* name;
        uint16_t answerClass;
        std::string refusal;
        bool listenSecondary;
        int onErrorResult;
        int result;
        std::vector<int> codes;  // the end of the tree
    };
    const std::string refusal = "4024" + kSeparator + "the acceptor's socket" + kSeparator + "13500" + kSeparator
                                + "the acceptor refuses";
    const std::vector<Case> cases {
        // The acceptor's reasons become the tree, under the connector's code.
        {"refusal", 1423, refusal, true, 0, 0, {4024, 13500, 142100}},
        {"refusal not accepted", 1423, refusal, true, 7, 142100, {4024, 13500, 142100, 142100}},
        {"other message", 153, "hello", true, 0, 142101, {142101}},
        {"no secondary", 1423, "", false, 0, 142100, {142108, 142100}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        DoubleConnectionScript script;
        script.answerClass = c.answerClass;
        script.refusal = c.refusal;
        script.listenSecondary = c.listenSecondary;
        script.acceptText = "why";
        Serve(script);
        MakeOnHeldTime();
        connector->onErrorResult = c.onErrorResult;
        ASSERT_EQ(connector->Start(), 0);
        EXPECT_EQ(GoUntilState(KDoubleConnectionConnector::CONNECTINGSECONDARY), 0) << ErrorTreeText();
        EXPECT_EQ(GoUntilState(KDoubleConnectionConnector::CONNECTINGPRIMARY), c.result);
        const std::vector<int> codes = TreeCodes();
        if (c.listenSecondary) {
            EXPECT_EQ(codes, c.codes);
        } else {
            ASSERT_GE(codes.size(), c.codes.size());
            EXPECT_EQ(std::vector<int>(codes.end() - c.codes.size(), codes.end()), c.codes);
        }
        EXPECT_EQ(connector->errors, c.refusal.empty() || c.answerClass != 1423 ? std::vector<int> {}
                                                                                 : std::vector<int> {142100});
        EXPECT_EQ(connector->transfers, 0);
        // What the acceptor gave as its reasons is kept for the owner, until the next start.
        const bool refused = !c.refusal.empty() && c.answerClass == 1423;
        EXPECT_EQ(connector->GetLastRefusal(), refused ? "4024 the acceptor's socket; 13500 the acceptor refuses" : "");
        EXPECT_EQ(connector->Stop(), 0);
        ASSERT_EQ(connector->Start(), 0);
        EXPECT_EQ(connector->GetLastRefusal(), "");
        EXPECT_EQ(FinishServer(), 0);
    }
}

TEST_F(ConnectorTest, ASilentAcceptorTimesOut)
{
    DoubleConnectionScript script;
    script.answerManifest = false;
    Serve(script);
    Timing timing;
    timing.acceptTimeout = 300;
    MakeOnHeldTime(timing);
    ASSERT_EQ(connector->Start(), 0);
    EXPECT_EQ(GoUntilState(KDoubleConnectionConnector::CONNECTINGSECONDARY), 0) << ErrorTreeText();
    EXPECT_EQ(connector->Go(), 0) << ErrorTreeText();
    EXPECT_EQ(connector->GetState(), KDoubleConnectionConnector::CONNECTINGSECONDARY);
    heldTime.Advance(timing.acceptTimeout + 1);
    EXPECT_EQ(GoUntilState(KDoubleConnectionConnector::CONNECTINGPRIMARY), 0) << ErrorTreeText();
    EXPECT_TRUE(failures.empty()) << testing::PrintToString(failures);
    EXPECT_EQ(Report(), "Q" + Frame(1360, 2, 0, WireText(kRequestText)));
    EXPECT_EQ(Report(), "M" + ManifestFrame());
    // The primary connection was closed.
    EXPECT_EQ(Report(), "C");
}

}
