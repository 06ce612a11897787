// The router-service proxy against a fake router service in another process, on the service's
// own address and port: what each operation sends, how each answer ends the wait, and that
// nobody but the service can answer.

#include "error/KErrorHandler.h"
#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "framework/error/error_table.h"
#include "launcher/corvel/KRouterHelperProxy.h"
#include "peers/router_service_peer.h"
#include "util/KClock.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

using framepeer::RouterAnswer;

namespace {

// A clock that moves only when the waiter sleeps, so that a limit of seconds passes at once.
class SteppingClock : public KClock {
public:
    // Splits the millisecond count into whole seconds and a remainder below 1000: the starting
    // value 1000000 gives 1000 s and 0 ms, and 2003 ms of sleep later 1002003 gives 1002 s and 3
    // ms.
    KMillisecondStamp Now() const override
    {
        KMillisecondStamp stamp {};
        stamp.seconds = static_cast<int32_t>(now_ / 1000);
        stamp.milliseconds = static_cast<uint16_t>(now_ % 1000);
        return stamp;
    }
    // Returns at once after adding the requested pause, so a wait loop reaches its limit only if
    // it sleeps between looks at the clock.
    void Sleep(int milliseconds) const override { now_ += milliseconds; }
    // The subtracted value must stay equal to the initial value of now_, or each elapsed time is
    // off by the difference.
    int64_t Elapsed() const { return now_ - 1000000; }

private:
    // Mutable because Now and Sleep are const overrides, and sleeping still has to move the time.
    mutable int64_t now_ = 1000000;
};

RouterAnswer Answer(RouterAnswer::Kind kind, uint8_t status = 1, const std::string& text = std::string())
{
    RouterAnswer answer;
    answer.kind = kind;
    answer.status = status;
    answer.text = text;
    return answer;
}

// Low byte first: 944 is 0x03B0 and becomes the bytes B0 03. The braces build a string of exactly
// these two characters, zero bytes included; parentheses would select the constructor that takes a
// count and a fill character.
std::string U16(uint16_t value)
{
    return std::string{static_cast<char>(value & 0xFF), static_cast<char>(value >> 8)};
}

// Each test calls StartService before its first request, giving one answer per request in sending
// order. ExpectRequest then consumes the service's reports in that same order, so it can run after
// several operations have finished.
class RouterHelperProxyTest : public testing::Test {
protected:
    void StartService(const std::vector<RouterAnswer>& answers)
    {
        service = std::make_unique<framepeer::PeerProcess>(
            -1, [answers](framepeer::PeerContext& context) { return framepeer::RunRouterService(context, answers); });
        char tag = 0;
        std::string payload;
        // Blocks until the service process has reported 'K', so that no request goes out before
        // then. A failed ASSERT leaves only this helper; the test body would carry on.
        ASSERT_TRUE(service->ReadTaggedReport(tag, payload));
        ASSERT_EQ(tag, 'K');
        // The error handler is one instance for the whole process, so entries from an earlier test
        // could otherwise show up in the code lists compared later.
        ClearErrors();
    }

    // The next request the service took: its header fields and body.
    void ExpectRequest(uint16_t classNumber, const std::string& body)
    {
        char tag = 0;
        std::string datagram;
        ASSERT_TRUE(service->ReadTaggedReport(tag, datagram));
        ASSERT_EQ(tag, 'R');
        ASSERT_EQ(datagram.size(), 8 + body.size());
        EXPECT_EQ(datagram.substr(0, 2), U16(static_cast<uint16_t>(datagram.size())));
        EXPECT_EQ(datagram.substr(2, 2), U16(classNumber));
        EXPECT_EQ(datagram.substr(6, 2), U16(0)) << "requests answer nothing";
        EXPECT_EQ(datagram.substr(8), body);
    }

    void TearDown() override
    {
        // The proxy goes first, then the service process is waited for and must end with 0.
        proxy.reset();
        if (service) {
            EXPECT_EQ(service->Finish(), 0);
        }
    }

    std::unique_ptr<KRouterHelperProxy> proxy = std::make_unique<KRouterHelperProxy>();
    std::unique_ptr<framepeer::PeerProcess> service;
};

TEST_F(RouterHelperProxyTest, RouteThroughAnInterfaceIsOneDatagramEndedByTheAcknowledgement)
{
    StartService({Answer(RouterAnswer::Acknowledgement)});
    EXPECT_FALSE(proxy->AreSocketsOpen());
    EXPECT_EQ(proxy->AddRoute("10.1.2.3", "eth0"), 0);
    EXPECT_TRUE(proxy->AreSocketsOpen()) << ErrorTreeText();
    // Each string in the body follows its own 16-bit length. The interface makes this class 944;
    // without one, AddRoute sends class 937 and the address alone.
    ExpectRequest(944, U16(8) + "10.1.2.3" + U16(4) + "eth0");
}

TEST_F(RouterHelperProxyTest, EachOperationSendsItsRequest)
{
    StartService({Answer(RouterAnswer::Acknowledgement), Answer(RouterAnswer::Acknowledgement),
                  Answer(RouterAnswer::Acknowledgement), Answer(RouterAnswer::Acknowledgement),
                  Answer(RouterAnswer::Gateway, 0, "192.0.2.254"), Answer(RouterAnswer::NetworkStatus, 1)});
    EXPECT_EQ(proxy->AddRoute("10.0.0.9"), 0);
    EXPECT_EQ(proxy->DeleteRoute("10.0.0.9"), 0);
    EXPECT_EQ(proxy->DeleteRoutes(), 0);
    EXPECT_EQ(proxy->SetLANname("lan1"), 0);
    // Reads the value the proxy holds and sends nothing, which is why six answers suffice for
    // seven calls. The address changes only with the update on the next line.
    EXPECT_EQ(proxy->GetLANnetworkGateway(), "0.0.0.0");
    EXPECT_EQ(proxy->UpdateLANnetworkGateway(), 0);
    EXPECT_EQ(proxy->TestNetworkConnection(), 0) << ErrorTreeText();

    ExpectRequest(937, U16(8) + "10.0.0.9");
    ExpectRequest(938, U16(8) + "10.0.0.9");
    ExpectRequest(942, "");
    ExpectRequest(939, U16(4) + "lan1");
    ExpectRequest(941, "");
    ExpectRequest(934, "");
    EXPECT_EQ(proxy->GetLANname(), "lan1");
    EXPECT_EQ(proxy->GetLANnetworkGateway(), "192.0.2.254");
    EXPECT_TRUE(proxy->IsNetworkUp());
}

TEST_F(RouterHelperProxyTest, NetworkStatusOtherThanOneIsDown)
{
    // Status 2, then an acknowledgement, which ends the wait but says nothing of the network.
    StartService({Answer(RouterAnswer::NetworkStatus, 1), Answer(RouterAnswer::NetworkStatus, 2),
                  Answer(RouterAnswer::Acknowledgement)});
    EXPECT_EQ(proxy->TestNetworkConnection(), 0) << ErrorTreeText();
    EXPECT_EQ(proxy->TestNetworkConnection(), KRouterHelperProxy::kErrorNetworkDown);
    // The wait itself succeeded, so the tree holds just the network-down entry and no 93304 from a
    // failed wait.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{93303});
    EXPECT_FALSE(proxy->IsNetworkUp());
    EXPECT_EQ(proxy->TestNetworkConnection(), KRouterHelperProxy::kErrorNetworkDown);
}

TEST_F(RouterHelperProxyTest, ErrorAnswerLeavesTheServiceEntriesBelowTheProxys)
{
    const std::string sep(1, KErrorHandler::kSeparator);
    // Codes and texts alternate between separators, so this one string yields two entries, 4020
    // and 77701. They come first in the list below, followed by the proxy's own codes, ending with
    // AddRoute's 93300; index 1 is therefore "route refused".
    StartService({Answer(RouterAnswer::Error, 0, "4020" + sep + "reset" + sep + "77701" + sep + "route refused")});
    EXPECT_EQ(proxy->AddRoute("10.1.2.3", "eth0"), KRouterHelperProxy::kErrorAddRoute);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{4020, 77701, 94301, 93306, 17001, 93304, 94401, 93300}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "route refused");
}

TEST_F(RouterHelperProxyTest, SilenceFailsOnceTheLimitHasPassed)
{
    StartService({Answer(RouterAnswer::Silence), Answer(RouterAnswer::Silence)});
    SteppingClock clock;
    proxy->SetClock(clock);
    EXPECT_EQ(proxy->AddRoute("10.1.2.3", "eth0"), KRouterHelperProxy::kErrorAddRoute);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{17003, 93304, 94401, 93300}));
    // Accepts 2004 to 2009 ms: the wait has to go past 2003 ms, with a little room for the size of
    // its last steps.
    EXPECT_GT(clock.Elapsed(), 2003);
    EXPECT_LT(clock.Elapsed(), 2010);

    // The clock keeps running from the first wait, so the second is measured as a difference. Its
    // limit of 50 ms replaces the default, which would take more than 2000 ms.
    const int64_t before = clock.Elapsed();
    EXPECT_EQ(proxy->UpdateLANnetworkGateway(50), KRouterHelperProxy::kErrorUpdateLANnetworkGateway);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{17003, 93304, 94101, 93305}));
    EXPECT_LT(clock.Elapsed() - before, 60);
}

TEST_F(RouterHelperProxyTest, OnlyTheServiceCanAnswer)
{
    // Another port of this host sends "network up" for the awaited request first; the service
    // itself only acknowledges, so the network stays down.
    RouterAnswer acknowledged = Answer(RouterAnswer::Acknowledgement);
    acknowledged.strangerFirst = true;
    StartService({acknowledged});
    // Had the stranger's answer counted, this call would return 0 and the network would be up.
    EXPECT_EQ(proxy->TestNetworkConnection(), KRouterHelperProxy::kErrorNetworkDown);
    EXPECT_FALSE(proxy->IsNetworkUp());
}

TEST(RouterHelperProxyErrors, TextsAndRootFlags)
{
    // A detail brings its own trailing space, so an empty one leaves no double space before the
    // bracketed symbol. 93311 is spelled out below because its text names no method.
    const auto text = [](const std::string& method, const std::string& detail, const std::string& symbol) {
        return "KRouterHelperProxy::" + method + "(): Error. \n \t " + detail + "(KROUTERHELPERPROXY_" + symbol + ")";
    };
    ExpectErrorTable({{93300, text("AddRoute", "", "ADDROUTE"), false},
                      {93301, text("DeleteRoute", "", "DELETEROUTE"), false},
                      {93302, text("TestNetworkConnection", "", "TESTNETWORKCONNECTION"), false},
                      {93303, text("TestNetworkConnection", "The Dravnet is down. ", "TESTNETWORKCONNECTION_NOK"), true},
                      {93304, text("WaitForReplyOnNetworkConnection", "", "WAITFORREPLYONNETWORKCONNECTION"), false},
                      {93305, text("UpdateLANnetworkGateway", "", "UPDATELANNETWORKGATEWAY"), false},
                      {93306, text("ReactToEvent", "", "REACTTOEVENT"), false},
                      {93307, text("ReactToAllPendingEventsOnNetworkConnection", "",
                                   "REACTTOALLPENDINGEVENTSONNETWORKCONNECTION"), false},
                      {93308, text("OpenSockets", "", "OPENSOCKETS"), false},
                      {93309, text("OpenSockets", "Failed to create MessageEventHandler. ", "OPENSOCKETS_MSGEVENTHANDLER"),
                       true},
                      {93310, text("SetLANname", "", "SETLANNAME"), false},
                      {93311, "KRouterHelperProxy: Error. \n \t The Pathmon Service is not responding. Verify if the "
                              "service is installed and started. (KROUTERHELPERPROXY_KROUTERSERVICE_NOTRESPONDING)", true},
                      {93312, "", false}},
                     93300, 93399);
    // The symbol is the class name in capitals plus the suffix, and the suffix also decides which
    // method the text names. Underscores pass through unchanged, as in KMESSAGEFROMROUTER_ERROR.
    const auto message = [](const std::string& cls, const std::string& suffix) {
        std::string symbol = cls;
        // Changes the copy in place, leaving cls in its own case for the text. The cast matters
        // because toupper is undefined for negative char values.
        for (char& c : symbol)
            c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
        return cls + "::" + (suffix == "_REACTTOEVENT_ERRORRECEIVED" ? "ReactToEvent" : "GenerateEvent") +
               "(): Error. \n \t (" + symbol + suffix + ")";
    };
    // For the requests, the code is the class number times 100 plus 1: class 944 has 94401, the
    // entry seen when AddRoute with an interface fails. None is a root, since each sits above the
    // cause it reports.
    ExpectErrorTable({{93401, message("KMessage2RouterGetNetworkStatus", "_GENERATEEVENT"), false},
                      {93701, message("KMessage2RouterAddIPAddress", "_GENERATEEVENT"), false},
                      {93801, message("KMessage2RouterDeleteIPAddress", "_GENERATEEVENT"), false},
                      {93901, message("KMessage2RouterSetLANname", "_GENERATEEVENT"), false},
                      {94101, message("KMessage2RouterUpdateLANnetworkGateway", "_GENERATEEVENT"), false},
                      {94201, message("KMessage2RouterDeleteRoutes", "_GENERATEEVENT"), false},
                      {94301, message("KMessageFromRouter_Error", "_REACTTOEVENT_ERRORRECEIVED"), false},
                      {94401, message("KMessage2RouterAddIPAddressWithInterface", "_GENERATEEVENT"), false}},
                     93400, 94499);
}

}
