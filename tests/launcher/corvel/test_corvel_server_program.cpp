// The fake Corvel server's program, as the launcher's end-to-end runs use it, against the
// synchronous Corvel connection in the test network: its description documents, the results
// its options ask for, and the lines it prints. The client waits on a clock the test paces
// (paced_clock.h), which stands still while the server has yet to answer.

#include "archive/KXmlDocument.h"
#include "error/KErrorHandler.h"
#include "error_tree_text.h"
#include "framework/archive/error_codes.h"
#include "launcher/corvel/KSynchronousCorvelConnection.h"
#include "launcher/corvel/paced_clock.h"
#include "peers/corvel_description.h"
#include "peers/fake_peer_programs.h"
#include "peers/frame_peer.h"
#include "peers/peer_program.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <memory>
#include <string>
#include <thread>
#include <vector>

using framepeer::PeerProgram;

namespace {

// As the launcher makes it and connects it, on the clock, which stands still from the first
// echo request on.
std::unique_ptr<KSynchronousCorvelConnection> ConnectedFacade(PacedClock& clock)
{
    auto facade = std::make_unique<KSynchronousCorvelConnection>(0, "Fernlift", "2.0.30.1", 3, 0);
    facade->SetClock(clock);
    clock.HoldFromFirstScan();
    EXPECT_EQ(facade->ConnectToCorvel("127.0.0.1", "255.255.255.255", nullptr, "0.0.0.0", "255.255.255.255"), 0)
        << ErrorTreeText();
    return facade;
}

std::string Variant(const std::string& name, const framepeer::CorvelDescriptionData& data = {})
{
    std::string document;
    EXPECT_TRUE(framepeer::CorvelDescription(name, data, document)) << name;
    return document;
}

TEST(CorvelServerProgram, DescriptionsAreWellFormedButOne)
{
    for (const std::string& name : framepeer::CorvelDescriptionVariants()) {
        KXmlDocument document;
        EXPECT_EQ(document.SetDoc(Variant(name)), name != "broken") << name;
    }
    std::string document;
    EXPECT_FALSE(framepeer::CorvelDescription("none such", {}, document));
}

TEST(CorvelServerProgram, DescribesTheInstallationAndRefusesTheUpdateAsAsked)
{
    PeerProgram server(framepeer::CorvelServerProgram(),
                       {"--description", "two-devices", "--controller", "SN-7,10.1.2.3", "--remote-update",
                        "fail:5000=no such device;5001=really not"});
    ASSERT_TRUE(server.WaitForLine("listening"));
    PacedClock clock;
    {
        auto facade = ConnectedFacade(clock);
        EXPECT_EQ(facade->Disable(), 0) << ErrorTreeText();
        std::string document;
        EXPECT_EQ(facade->Describe(document), 0) << ErrorTreeText();
        framepeer::CorvelDescriptionData data;
        data.controllers[0] = {"SN-7", "10.1.2.3"};
        EXPECT_EQ(document, Variant("two-devices", data));
        EXPECT_EQ(facade->LaunchRemoteUpdate("Dravnet driver", "SN-7", ""),
                  KSynchronousCorvelConnection::kErrorLaunchRemoteUpdate);
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{5000, 5001, 136802, 135221, 135220}));
    }
    // The client closed without a word.
    EXPECT_TRUE(server.WaitForLine("the client left"));
    EXPECT_EQ(server.WaitForExit(), 0);
    for (const char* expected :
         {"manifest #", "subscribeToNotifications #",
          "disable #", "describe #", "sent on primary: resultStringSuccess request 1 document of ",
          "remoteUpdate #", "sent on primary: resultFailure request 2 errors \"5000\\xa7no such device"}) {
        EXPECT_EQ(server.LinesStartingWith(expected).size(), 1u) << expected;
    }
    const auto update = server.LinesStartingWith("remoteUpdate #");
    ASSERT_EQ(update.size(), 1u);
    EXPECT_NE(update[0].text.find("request 2 document \"<RemoteUpdateConfiguration>"), std::string::npos);
    EXPECT_NE(update[0].text.find("<DeviceId>Dravnet driver</DeviceId>"), std::string::npos) << update[0].text;
    EXPECT_NE(update[0].text.find("<SerialNumber>SN-7</SerialNumber>"), std::string::npos) << update[0].text;
}

TEST(CorvelServerProgram, LeavesADisableUnacknowledgedAndFailsTheDescribe)
{
    PeerProgram server(framepeer::CorvelServerProgram(), {"--disable", "unacknowledged", "--describe", "fail"});
    ASSERT_TRUE(server.WaitForLine("listening"));
    PacedClock clock;
    auto facade = ConnectedFacade(clock);
    // The client waits its 5000 ms for the acknowledgement, which pass once the server has
    // said that it leaves the request unacknowledged.
    clock.HoldWhile([&server] { return server.LinesStartingWith("no acknowledgment for #").empty(); });
    EXPECT_EQ(facade->Disable(), KSynchronousCorvelConnection::kErrorDisable);
    EXPECT_TRUE(server.WaitForLine("no acknowledgment for #"));
    clock.Hold();
    std::string document = "kept";
    EXPECT_EQ(facade->Describe(document), KSynchronousCorvelConnection::kErrorDescribe);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{4711, 137002, 135222, 135210}));
    EXPECT_EQ(document, "kept");
    EXPECT_EQ(facade->DisconnectFromCorvel(), 0);
    EXPECT_EQ(server.WaitForExit(), 0);
    EXPECT_EQ(server.LinesStartingWith("sent on primary: resultStringFailure request 1 document of ").size(), 1u);
}

TEST(CorvelServerProgram, GivesADocumentFromAFileAndLeavesADisableUnanswered)
{
    char path[] = "/tmp/corvel_documentXXXXXX";
    const int descriptor = mkstemp(path);
    ASSERT_GE(descriptor, 0);
    const std::string contents = "<Anything>\n\tat all, \xC3\xA4 & more</Anything>";
    ASSERT_EQ(write(descriptor, contents.data(), contents.size()), static_cast<ssize_t>(contents.size()));
    close(descriptor);

    PeerProgram server(framepeer::CorvelServerProgram(), {"--document", path, "--disable", "silent"});
    ASSERT_TRUE(server.WaitForLine("listening"));
    PacedClock clock;
    auto facade = ConnectedFacade(clock);
    // The 5000 ms of the wait for the result pass once the server has acknowledged the request
    // and said that it leaves it unanswered.
    clock.HoldWhile([&server] { return server.LinesStartingWith("no result for request 0").empty(); });
    EXPECT_EQ(facade->Disable(), KSynchronousCorvelConnection::kErrorDisable);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{135223, 135213}));
    EXPECT_TRUE(server.WaitForLine("no result for request 0"));
    clock.Hold();
    std::string document;
    EXPECT_EQ(facade->Describe(document), 0) << ErrorTreeText();
    EXPECT_EQ(document, contents);
    std::remove(path);
}

// Run by hand, the server waits for its client's search however long a person takes to start
// the client, longer than any later step of the exchange may wait.
TEST(CorvelServerProgram, WaitsForItsClientHoweverLateItComes)
{
    PeerProgram server(framepeer::CorvelServerProgram(), {"--wait", "200", "--no-echo"});
    ASSERT_TRUE(server.WaitForLine("listening"));
    std::this_thread::sleep_for(std::chrono::milliseconds(1000));
    const int client = framepeer::OpenUdpAt("192.0.2.1", 0);
    ASSERT_GE(client, 0);
    EXPECT_TRUE(framepeer::SendDatagramTo(client, "225.0.0.39", 10002, framepeer::Frame(1360, 5, 0, "")));
    close(client);
    EXPECT_TRUE(server.WaitForLine("echo request #5"));
    EXPECT_EQ(server.WaitForExit(), 0);
}

TEST(CorvelServerProgram, RefusesBadOptions)
{
    for (const std::vector<std::string>& arguments :
         std::vector<std::vector<std::string>>{{"--description", "three"},
                                               {"--disable", "maybe"},
                                               {"--describe", "fail:x=y"},
                                               {"--controller", "no-comma"},
                                               {"--document", "/nonexistent/file"},
                                               {"--wait"}}) {
        PeerProgram server(framepeer::CorvelServerProgram(), arguments);
        EXPECT_EQ(server.WaitForExit(), 1) << arguments[0];
    }
}

}
