// The blocking Corvel client against a fake Corvel server in another process, in a test network
// whose host name resolves to 192.0.2.1: connecting, the three requests the launcher makes
// succeeding or failing, results that never come, and no server at all. Every wait of the
// client runs on a clock the test paces (paced_clock.h): the client's delays of seconds pass at
// once, and from its first echo request on the clock stands still for as long as the server
// takes to answer, however busy the machine is.

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KSynchronousCorvelConnection.h"
#include "launcher/corvel/corvel_server_process.h"
#include "launcher/corvel/paced_clock.h"
#include "probe/device/manual_clock.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string>
#include <vector>

using framepeer::CorvelResult;
using framepeer::CorvelServerScript;

namespace {

const std::string kSep(1, KErrorHandler::kSeparator);

uint16_t ClassOf(const std::string& frame)
{
    return static_cast<uint16_t>(static_cast<uint8_t>(frame[2]) | static_cast<uint8_t>(frame[3]) << 8);
}

std::vector<uint16_t> Classes(const std::vector<std::string>& frames)
{
    std::vector<uint16_t> classes;
    for (const std::string& frame : frames)
        classes.push_back(ClassOf(frame));
    return classes;
}

// As the launcher makes it, on the clock.
std::unique_ptr<KSynchronousCorvelConnection> MakeFacade(const KClock& clock)
{
    auto facade = std::make_unique<KSynchronousCorvelConnection>(0, "Fernlift", "2.0.30.1", 3, 0);
    facade->SetClock(clock);
    return facade;
}

// With the launcher's filters: a server on this computer only.
int ConnectLocally(KSynchronousCorvelConnection& facade, std::string* server = nullptr)
{
    return facade.ConnectToCorvel("127.0.0.1", "255.255.255.255", server, "0.0.0.0", "255.255.255.255");
}

CorvelResult Failure(const std::string& errorString)
{
    CorvelResult result;
    result.kind = CorvelResult::Failure;
    result.errorString = errorString;
    return result;
}

CorvelResult Document(const std::string& document)
{
    CorvelResult result;
    result.document = document;
    return result;
}

CorvelResult Silence()
{
    CorvelResult result;
    result.kind = CorvelResult::Silence;
    return result;
}

TEST(SynchronousCorvelConnection, RegistersTheTextsOfItsBand)
{
    const std::map<int, std::string>& texts = KErrorMap::GetInstance()->GetTexts();
    std::vector<int> band;
    for (auto it = texts.lower_bound(135200); it != texts.end() && it->first < 135300; ++it)
        band.push_back(it->first);
    EXPECT_EQ(band.size(), 40u);
    EXPECT_EQ(band.front(), 135200);
    EXPECT_EQ(band.back(), 135241);
    EXPECT_EQ(std::count(band.begin(), band.end(), 135201) + std::count(band.begin(), band.end(), 135216), 0);
    const std::set<int> roots = RegisteredRootCodes();
    for (int code : band)
        EXPECT_EQ(roots.count(code), code == 135223 || code == 135224 ? 1u : 0u) << code;
    // Kept as registered, misspelled symbols included.
    EXPECT_EQ(KErrorMap::GetInstance()->GetText(135221),
              "KSynchronousCorvelConnection::WaitForResult() Error \n\t (KSYNCHRONOUSCORVELCONNECTION_WAITFRORESULT)");
    EXPECT_EQ(KErrorMap::GetInstance()->GetText(135224),
              "KSynchronousCorvelConnection::WaitForResultDocument() Error \n\t Waiting for result-document timed out "
              "(KSYNCHRONOUSCORVELCONNECTION_WAITFORRESULTDOCUMENT_TIMEOUT)");
}

TEST(SynchronousCorvelConnection, ConnectsAndTheLaunchersRequestsSucceed)
{
    const std::string description
        = "<Description><Input><InputDevice><Identity>Dravnet driver</Identity></InputDevice></Input></Description>";
    CorvelServerScript script;
    script.chatty = true;
    CorvelResult disabled;
    disabled.onSecondary = true;
    CorvelResult updated;
    updated.onSecondary = true;
    script.results = {disabled, Document(description), Document(""), updated};
    CorvelServer server(script);

    PacedClock clock;
    auto facade = MakeFacade(clock);
    clock.HoldFromFirstScan();
    std::string address;
    ASSERT_EQ(ConnectLocally(*facade, &address), 0) << ErrorTreeText();
    EXPECT_EQ(address, "192.0.2.1");

    EXPECT_EQ(facade->Disable(), 0) << ErrorTreeText();
    // A result already in ends a wait at once.
    EXPECT_EQ(facade->WaitForResult(), 0);
    std::string document = "stale";
    EXPECT_EQ(facade->Describe(document), 0) << ErrorTreeText();
    EXPECT_EQ(document, description);
    // An empty description is delivered as such.
    EXPECT_EQ(facade->Describe(document), 0) << ErrorTreeText();
    EXPECT_EQ(document, "");
    EXPECT_EQ(facade->LaunchRemoteUpdate("Dravnet driver", "SN 0815", ""), 0);
    // The chatty server reported state 3 before each acknowledgement.
    EXPECT_EQ(facade->GetServerState(), 3);
    EXPECT_EQ(facade->DisconnectFromCorvel(), 0);
    EXPECT_EQ(facade->GetServerState(), KCorvelConnectionClient::kUnknownServerState);

    const std::vector<std::string> primary = server.Frames('P');
    EXPECT_EQ(Classes(primary), (std::vector<uint16_t>{1383, 1390, 1387, 1387, 1404, 1381}));
    ASSERT_EQ(primary.size(), 6u);
    EXPECT_NE(primary[4].find("<DeviceId>Dravnet driver</DeviceId>"), std::string::npos);
    EXPECT_NE(primary[4].find("<SerialNumber>SN 0815</SerialNumber>"), std::string::npos);
}

TEST(SynchronousCorvelConnection, FailureResultsCarryTheServersTreeAndLaterRequestsStillWork)
{
    CorvelServerScript script;
    CorvelResult describeFailed = Failure("4713" + kSep + "no description");
    describeFailed.onSecondary = true;
    script.results = {Failure("4711" + kSep + "not now"), Document("<Description/>"), describeFailed,
                      Failure("4712" + kSep + "no such device" + kSep + "4714" + kSep + "update refused"),
                      CorvelResult()};
    CorvelServer server(script);
    PacedClock clock;
    auto facade = MakeFacade(clock);
    clock.HoldFromFirstScan();
    ASSERT_EQ(ConnectLocally(*facade), 0) << ErrorTreeText();

    EXPECT_EQ(facade->Disable(), KSynchronousCorvelConnection::kErrorDisable);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{4711, 136802, 135221, 135213}));

    // Every result rewrites the result text: a success after a failure is a success.
    std::string document;
    EXPECT_EQ(facade->Describe(document), 0) << ErrorTreeText();
    EXPECT_EQ(document, "<Description/>");

    // A failed describe leaves the caller's document as it was.
    EXPECT_EQ(facade->Describe(document), KSynchronousCorvelConnection::kErrorDescribe);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{4713, 137002, 135222, 135210}));
    EXPECT_EQ(document, "<Description/>");

    EXPECT_EQ(facade->LaunchRemoteUpdate("Dravnet driver", "SN1", ""), KSynchronousCorvelConnection::kErrorLaunchRemoteUpdate);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{4712, 4714, 136802, 135221, 135220}));

    EXPECT_EQ(facade->Disable(), 0) << ErrorTreeText();
}

TEST(SynchronousCorvelConnection, ResultsThatNeverComeTimeOutAfterFiveSeconds)
{
    CorvelServerScript script;
    script.results = {Silence(), Silence(), Silence()};
    CorvelServer server(script);
    PacedClock clock;
    auto facade = MakeFacade(clock);
    clock.HoldFromFirstScan();
    ASSERT_EQ(ConnectLocally(*facade), 0) << ErrorTreeText();

    struct Case {
        const char* name;
        std::function<int()> request;
        std::vector<int> tree;
    };
    std::string document = "kept";
    const std::vector<Case> cases = {
        {"disable", [&] { return facade->Disable(); }, {135223, 135213}},
        {"describe", [&] { return facade->Describe(document); }, {135224, 135210}},
        {"remote update", [&] { return facade->LaunchRemoteUpdate("Dravnet driver", "SN1", ""); }, {135223, 135220}},
    };
    for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        // The clock stands still until the server has acknowledged the request and said that
        // it leaves it unanswered; then each 1 ms pause moves it by 1 ms.
        clock.HoldWhile([&server, i] { return server.Count('L') <= i; });
        // The time-out discards whatever the tree held.
        KErrorHandler::GetInstance()->SetRootError(4, "left over");
        const KMillisecondStamp start = clock.Now();
        EXPECT_EQ(c.request(), c.tree.back()) << c.name;
        EXPECT_EQ(ErrorCodes(), c.tree) << c.name;
        const int waited = clock.ElapsedSince(start);
        EXPECT_GE(waited, KSynchronousCorvelConnection::kResultTimeoutMs) << c.name;
        EXPECT_LE(waited, KSynchronousCorvelConnection::kResultTimeoutMs + 1) << c.name;
    }
    EXPECT_EQ(document, "kept");
}

TEST(SynchronousCorvelConnection, WithoutAServerConnectingFailsAfterFiveSecondsAndRequestsFailAtOnce)
{
    ManualClock clock;
    auto facade = MakeFacade(clock);
    const KMillisecondStamp start = clock.Now();
    EXPECT_EQ(ConnectLocally(*facade), KSynchronousCorvelConnection::kErrorConnectToCorvel);
    // On the facade's clock: the step that ends past the 5000 ms, 100 ms after the last.
    EXPECT_GT(clock.ElapsedSince(start), 5000);
    EXPECT_LE(clock.ElapsedSince(start), 5100);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134426, 134902, 135202}));

    // A request the connection cannot queue waits for nothing.
    const KMillisecondStamp before = clock.Now();
    EXPECT_EQ(facade->Disable(), KSynchronousCorvelConnection::kErrorDisable);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134422, 134917, 135213}));
    std::string document = "kept";
    EXPECT_EQ(facade->Describe(document), KSynchronousCorvelConnection::kErrorDescribe);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134422, 134914, 135210}));
    EXPECT_EQ(document, "kept");
    EXPECT_EQ(facade->LaunchRemoteUpdate("Dravnet driver", "SN1", ""), KSynchronousCorvelConnection::kErrorLaunchRemoteUpdate);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{134422, 134941, 135220}));
    EXPECT_EQ(clock.ElapsedSince(before), 0);
    // Disconnecting without a connection is no failure.
    EXPECT_EQ(facade->DisconnectFromCorvel(), 0);
}

}
