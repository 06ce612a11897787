// Fernlift run as a program from a directory of its own, with or without the client API's
// library beside it, against the fake Corvel server and the fake measuring driver in other
// processes, in a test network whose host name resolves to 192.0.2.1: what it writes on each
// channel and its exit code, on the Corvel road and on the client API's road. The runs that
// connect to the Corvel server take Fernlift on a clock the test paces (fernlift_run.h).
//
// Each test suite is a test of its own for CTest (tests/launcher/app/CMakeLists.txt), so that
// the suites, most of which wait out the Corvel client's connection attempt, run side by side.

#include "api/driver/driver_test_support.h"
#include "launcher/app/KFernliftApp.h"
#include "launcher/app/description_documents.h"
#include "launcher/app/fernlift_run.h"
#include "launcher/corvel/corvel_server_process.h"
#include "peers/frame_peer.h"
#include "peers/frame_wire.h"
#include "peers/router_service_peer.h"
#include "probe/device/manual_clock.h"

#include <gtest/gtest.h>

#include <csignal>
#include <cstdio>
#include <filesystem>
#include <string>
#include <unistd.h>
#include <vector>

using framepeer::CorvelResult;
using framepeer::CorvelServerScript;
using namespace fernlifttest;

namespace {

const std::string kSep(1, '\xA7');

// The usage a wrong command line writes on standard error.
const std::string kUsage = " -------- Fernlift v2.0.30.1 -------- \n\n usage: Fernlift <device>\n\n <device>: CONTROLLER or "
                           "CAMERA.\n";

// The user message of a Corvel client that found no server, as standard output shows it.
const std::string kNoCorvel = "Error Codes: 135202:134902:134426";

CorvelResult Succeeds()
{
    return CorvelResult();
}

CorvelResult Describes(const std::string& document)
{
    CorvelResult result;
    result.document = document;
    return result;
}

CorvelResult Fails(const std::string& errorString)
{
    CorvelResult result;
    result.kind = CorvelResult::Failure;
    result.errorString = errorString;
    return result;
}

CorvelResult Silent()
{
    CorvelResult result;
    result.kind = CorvelResult::Silence;
    return result;
}

CorvelResult Unacknowledged()
{
    CorvelResult result;
    result.acknowledge = false;
    return result;
}

// A server that answers Disable, Describe and RemoteUpdate in turn as given, and then waits
// for the launcher to leave.
CorvelServerScript Server(const std::vector<CorvelResult>& results)
{
    CorvelServerScript script;
    script.results = results;
    return script;
}

// The server of an installation described by the document, which launches what it is asked.
CorvelServerScript Installation(const std::string& document)
{
    return Server({Succeeds(), Describes(document), Succeeds()});
}

// The class number of a frame the server reported.
uint16_t ClassOf(const std::string& frame)
{
    return frame.size() < 4 ? 0 : static_cast<uint16_t>(static_cast<uint8_t>(frame[2]) | static_cast<uint8_t>(frame[3]) << 8);
}

std::vector<uint16_t> Classes(const std::vector<std::string>& frames)
{
    std::vector<uint16_t> classes;
    for (const std::string& frame : frames)
        classes.push_back(ClassOf(frame));
    return classes;
}

// The frames of the class the server received on its primary connection.
std::vector<std::string> FramesOf(CorvelServer& server, uint16_t classNumber)
{
    std::vector<std::string> found;
    for (const std::string& frame : server.Frames('P'))
        if (ClassOf(frame) == classNumber)
            found.push_back(frame);
    return found;
}

const uint16_t kRemoteUpdate = 1404;
const uint16_t kDisconnect = 1381;

// The driver of an installation of the given controllers (options of measuring_driver).
framepeer::DriverScript Driver(const std::vector<std::string>& options)
{
    return DriverPeer::Script(options);
}

// Standard error holds nothing after a success, and the one line that says why after every other
// end (a wrong command line's usage apart).
void ExpectOutcome(const Outcome& outcome, int exitCode, const std::string& output, const std::string& debug = "",
                   const std::string& why = "")
{
    EXPECT_EQ(outcome.exitCode, exitCode);
    EXPECT_EQ(outcome.output, output);
    EXPECT_EQ(outcome.error, why.empty() ? "" : "Fernlift: ends with " + std::to_string(exitCode) + ": " + why + "\n");
    EXPECT_EQ(outcome.debug, debug);
}

// The end line's reason when the client API's road followed a Corvel client that found no server.
const std::string kNoCorvelReason = "no Corvel server on this computer was reached (134426 "
                                    "KCorvelConnectionClient::ConnectToServer() Error Timeout connecting to server. "
                                    "(KCORVELCONNECTIONCLIENT_CONNECTTOSERVER_TIMEOUT))";

}

// A wrong command line: the usage on standard error alone, and no connection attempted: the
// Corvel server waiting beside it gives up without an echo request.
TEST(FernliftCommandLine, UsageOnStandardErrorAlone)
{
    framepeer::PeerProcess server(-1, [](framepeer::PeerContext& context) {
        return framepeer::RunCorvelServer(context, Installation(OneController()));
    });
    char tag = 0;
    std::string payload;
    ASSERT_TRUE(server.ReadTaggedReport(tag, payload));
    ASSERT_EQ(tag, 'K');

    FernliftInstallation installation(true);
    for (const std::vector<std::string>& arguments :
         {std::vector<std::string>{}, std::vector<std::string>{"CONTROLLER", "CAMERA"}}) {
        SCOPED_TRACE(arguments.size());
        const Outcome outcome = installation.Run(arguments);
        EXPECT_EQ(outcome.exitCode, 1);
        EXPECT_EQ(outcome.error, kUsage);
        EXPECT_EQ(outcome.output, "");
        EXPECT_EQ(outcome.debug, "");
    }
    EXPECT_FALSE(server.ReadTaggedReport(tag, payload, 100)) << "a report " << tag;
    EXPECT_EQ(server.Finish(), 20) << "the server got an echo request";
}

// The library is bound at run time only: the program does not name it among its needs.
TEST(FernliftCommandLine, NoLoadTimeDependencyOnTheClientApi)
{
    FILE* pipe = ::popen((std::string("readelf -d ") + K_FERNLIFT_PROGRAM).c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string dynamic;
    char buffer[512];
    while (std::fgets(buffer, sizeof buffer, pipe) != nullptr)
        dynamic += buffer;
    ASSERT_EQ(::pclose(pipe), 0);
    EXPECT_NE(dynamic.find("(NEEDED)"), std::string::npos) << dynamic;
    EXPECT_EQ(dynamic.find("OrvaneAPI"), std::string::npos) << dynamic;
}

// A signal (Ctrl-C at the command line, a kill) ends the launcher at once, with 128 + its number
// and one line on standard error that names it and the search it was in: the Corvel road's, or
// the client API's once the first found no server. A real-time signal is named as the shell's
// kill -l names it.
TEST(FernliftCommandLine, ASignalEndsItAtOnceWithALineThatNamesItsSearch)
{
    const std::string corvelSearch = "in its search for a Corvel server on this computer";
    const std::string driverSearch = "in its search for a measuring driver through the client API";
    const struct {
        int signal;
        const char* name;
        bool corvelRoad;
    } cases[] = {
        {SIGTERM, "SIGTERM (termination signal)", true},
        {SIGSEGV, "SIGSEGV (invalid memory reference)", true},
        {SIGINT, "SIGINT (terminal interrupt signal)", false},
        {SIGRTMAX - 3, "SIGRTMAX-3 (real-time signal)", true},
    };
    FernliftInstallation installation(true, FernliftInstallation::kPaced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Outcome outcome;
        const int exitCode = 128 + c.signal;
        if (c.corvelRoad) {
            // A server that takes the echo request and never answers it: the search goes on.
            CorvelServerScript silent = Installation(OneController());
            silent.answerEcho = false;
            CorvelServer server(silent);
            outcome = installation.Run({"CONTROLLER"}, std::string(), nullptr,
                                       [&] { return server.Saw('Q') ? c.signal : 0; });
            ExpectOutcome(outcome, exitCode, "", "",
                          "signal " + std::to_string(c.signal) + ", " + c.name + ": " + corvelSearch);
        } else {
            DriverPeer driver(Driver({"--no-answer"}));
            outcome = installation.Run({"CONTROLLER"}, std::string(), [] { return true; }, [&] {
                driver.TakeWrittenLines();
                return driver.LinesWith("config driverAlive").empty() ? 0 : c.signal;
            });
            ExpectOutcome(outcome, exitCode, kNoCorvel + "\n", kNoCorvel,
                          "signal " + std::to_string(c.signal) + ", " + c.name + ": " + driverSearch);
        }
    }
}

// The device lines and the remote update of the device's serial number, with "Dravnet driver";
// then the launcher leaves. Whatever word was given, upper-cased, names the device.
TEST(FernliftCorvelLaunch, TheControllerOrTheCamera)
{
    const struct {
        const char* argument;
        const char* output;
        const char* serial;
    } cases[] = {
        {"controller", "Starting FT server on CONTROLLER IP: 192.0.2.11\nSerial Number: C1001\n", "C1001"},
        {"xyz", "Starting FT server on XYZ IP: 192.0.2.11\nSerial Number: C1001\n", "C1001"},
        {"Camera", "Starting FT server on CAMERA IP: 192.0.2.21\nSerial Number: K2001\n", "K2001"},
    };
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.argument);
        CorvelServer server(Installation(OneController()));
        ExpectOutcome(installation.Run({c.argument}), 0, c.output);
        const std::vector<std::string> primary = server.Frames('P');
        EXPECT_EQ(Classes(primary), (std::vector<uint16_t>{1383, 1390, 1387, kRemoteUpdate, kDisconnect}));
        const std::vector<std::string> updates = FramesOf(server, kRemoteUpdate);
        ASSERT_EQ(updates.size(), 1u);
        EXPECT_NE(updates[0].find(std::string(">") + c.serial + "<"), std::string::npos) << updates[0];
        EXPECT_NE(updates[0].find(">Dravnet driver<"), std::string::npos) << updates[0];
    }
}

// The counts of the description decide: no controller, several in one device or in two, no
// camera on the one controller. Nothing is launched.
TEST(FernliftCorvelDevices, CountsThatEndTheRoad)
{
    Controller second;
    second.serial = "C1002";
    Controller withoutCamera;
    withoutCamera.hasCamera = false;
    const struct {
        const char* name;
        std::string document;
        const char* argument;
        int exitCode;
        const char* output;
        const char* debug;
        const char* why;
    } cases[] = {
        {"near-miss identities only",
         Description(InputDevice("Dravnet Driver", {Controller()}) + InputDevice("Dravnet driver ", {second})),
         "CONTROLLER", 3, "Error: No controllers present - impossible to start FT tool!\n",
         "Error: No controllers present - impossible to start FT tool!\n",
         "the Corvel server's description names no controller of a \"Dravnet driver\" device"},
        {"two in one device", Description(InputDevice("Dravnet driver", {Controller(), second})), "CONTROLLER", 4,
         "Error: Multiple controllers in the system, switch off all other controllers.\n",
         "Error: Multiple controllers present - switch off all other controllers\n",
         "the Corvel server's description names 2 controllers, where one must be on alone"},
        {"one in each of two devices",
         Description(InputDevice("Dravnet driver", {Controller()}) + InputDevice("Dravnet driver", {second})), "camera",
         4, "Error: Multiple controllers in the system, switch off all other controllers.\n",
         "Error: Multiple controllers present - switch off all other controllers\n",
         "the Corvel server's description names 2 controllers, where one must be on alone"},
        {"no camera", Description(InputDevice("Dravnet driver", {withoutCamera})), "CAMERA", 5,
         "Error: No cameras present on the controller.\n", "Error: Error: No cameras present on the controller\n",
         "CAMERA, and the Corvel server's description names no camera of the controller"},
    };
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorvelServer server(Server({Succeeds(), Describes(c.document)}));
        ExpectOutcome(installation.Run({c.argument}), c.exitCode, c.output, c.debug, c.why);
        EXPECT_TRUE(FramesOf(server, kRemoteUpdate).empty());
    }
}

// Documents the launcher cannot read: only the first two say so on the debugger's channel, each
// on standard error with what it lacks.
TEST(FernliftCorvelDocuments, UnreadableDescriptions)
{
    const std::string device = "<InputDevice><Identity>Dravnet driver</Identity>";
    const std::string controller = "<Controller><Identity>C1</Identity><IpAddress>10.0.0.1</IpAddress></Controller>";
    const struct {
        const char* name;
        std::string document;
        const char* argument;
        const char* debug;
        const char* why;
    } cases[] = {
        {"not well-formed", "<Description><Input></Description>", "CONTROLLER",
         "KFernliftApp: Error parsing result Document\n", "it is not well-formed XML"},
        {"no Input", "<Description><Output/></Description>", "CONTROLLER",
         "KFernliftApp: Error parsing result Document - Input field missing\n", "its root element holds no Input"},
        {"Configuration before Identity",
         Description("<InputDevice><Configuration>" + controller + "</Configuration><Identity>Dravnet driver</Identity>"
                     "</InputDevice>"),
         "CONTROLLER", "", "it lacks the Configuration after the Identity of a \"Dravnet driver\" InputDevice"},
        {"an InputDevice without Identity", Description("<InputDevice><Configuration/></InputDevice>"), "CONTROLLER", "",
         "it lacks the Identity of an InputDevice"},
        {"a controller without IpAddress",
         Description(device + "<Configuration><Controller><Identity>C1</Identity></Controller></Configuration>"
                              "</InputDevice>"),
         "CONTROLLER", "", "it lacks the IpAddress after the Identity of a Controller"},
        {"a camera without IpAddress",
         Description(device + "<Configuration><Controller><Identity>C1</Identity><Camera><Identity>K1</Identity>"
                              "</Camera></Controller></Configuration></InputDevice>"),
         "CAMERA", "", "it lacks the IpAddress after the Identity of a Camera"},
    };
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorvelServer server(Server({Succeeds(), Describes(c.document)}));
        ExpectOutcome(installation.Run({c.argument}), 10, "", c.debug,
                      std::string("the Corvel server's description of the installation cannot be read: ") + c.why);
        EXPECT_TRUE(FramesOf(server, kRemoteUpdate).empty());
    }
}

// A server that refuses: Disable (9, its own text), Describe (9, the user message), the
// remote update after the device lines (7, the user message on the debugger channel first);
// each end line holds the server's refusal, root first.
TEST(FernliftCorvelFailures, RefusedRequests)
{
    const std::string refused = "4711" + kSep + "not now";
    // The entries of the end line above the server's own of a request's failure.
    const std::string kFailed = "136802 KMessageCorvelServer2CorvelClient_resultFailure::ReactToEvent(): Error. "
                                "(KMESSAGECORVELSERVER2CORVELCLIENT_RESULTFAILURE_REACTTOEVENT); 135221 "
                                "KSynchronousCorvelConnection::WaitForResult() Error (KSYNCHRONOUSCORVELCONNECTION_WAITFRORESULT); ";
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    {
        SCOPED_TRACE("Disable");
        CorvelServer server(Server({Fails(refused)}));
        ExpectOutcome(installation.Run({"CONTROLLER"}), 9, "Failed to bring Corvel into a known state.\n",
                      "Failed to bring Corvel into a known state.\n",
                      "the Corvel server was not brought into a known state (its Disable failed): 4711 not now; " + kFailed
                          + "135213 KSynchronousCorvelConnection::Disable() Error (KSYNCHRONOUSCORVELCONNECTION_DISABLE)");
    }
    {
        SCOPED_TRACE("Describe");
        CorvelServer server(Server({Succeeds(), Fails(refused)}));
        const Outcome outcome = installation.Run({"CONTROLLER"});
        const std::string message = "Error Codes: 135210:135222:137002:4711";
        ExpectOutcome(outcome, 9, message + "\n", message,
                      "the Corvel server did not describe the installation: 4711 not now; 137002 "
                      "KMessageCorvelServer2CorvelClient_resultStringFailure::ReactToEvent(): Error. "
                      "(KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGFAILURE_REACTTOEVENT); 135222 "
                      "KSynchronousCorvelConnection::WaitForResultDocument() (KSYNCHRONOUSCORVELCONNECTION_WAITFORRESULTDOCUEMNT); "
                      "135210 KSynchronousCorvelConnection::Describe() Error (KSYNCHRONOUSCORVELCONNECTION_DESCRIBE)");
    }
    {
        SCOPED_TRACE("RemoteUpdate");
        CorvelServer server(Server({Succeeds(), Describes(OneController()), Fails(refused)}));
        const Outcome outcome = installation.Run({"CONTROLLER"});
        const std::string message = "Error Codes: 135220:135221:136802:4711";
        ExpectOutcome(outcome, 7,
                      "Starting FT server on CONTROLLER IP: 192.0.2.11\nSerial Number: C1001\n" + message + "\n",
                      message,
                      "the Corvel server did not queue the remote update that has C1001 start its file-transfer server: "
                      "4711 not now; " + kFailed + "135220 KSynchronousCorvelConnection::LaunchRemoteUpdate() Error "
                      "(KSYNCHRONOUSCORVELCONNECTION_LAUNCHREMOTEUPDATE)");
        EXPECT_TRUE(FramesOf(server, kDisconnect).empty()) << "only a launch that succeeded says goodbye";
    }
}

// A server that refuses the launcher is named as one that was reached, with its refusal's code and
// text, not as one that was not found: the Corvel road hands over to the client API's after its
// 5 s all the same, and the end line of that road says so.
TEST(FernliftCorvelFailures, ARefusingServerIsNamedWithItsRefusal)
{
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    CorvelServerScript refusing = Installation(OneController());
    refusing.accept = CorvelServerScript::Refuse;
    CorvelServer server(refusing);
    const Outcome outcome = installation.Run({"CONTROLLER"}, std::string(), [&server] { return server.Saw('L'); });
    ExpectOutcome(outcome, 8, kNoCorvel + "\n", kNoCorvel,
                  "the Corvel server on this computer was reached and refused the launcher (134999 refused by the "
                  "test), and the client API's library cannot be used: " + installation.Directory()
                      + "/libOrvaneAPI.so cannot be loaded: cannot open shared object file: No such file or directory");
    EXPECT_TRUE(outcome.clockReleased);
}

// A request the server never acknowledges is named in the end line, whose error tree holds the
// wait's code alone below the requests' (17003, which has no text in this build): the
// subscription while connecting (which hands over to the client API's road), the Disable, the
// Describe and the remote update.
TEST(FernliftCorvelSilence, UnacknowledgedRequestsAreNamed)
{
    const std::string noLibrary = ", and the client API's library cannot be used: ";
    CorvelServerScript subscription = Installation(OneController());
    subscription.acknowledgeSubscription = false;
    const std::string launch = "Starting FT server on CONTROLLER IP: 192.0.2.11\nSerial Number: C1001\n";
    const struct {
        const char* name;
        CorvelServerScript script;
        int exitCode;
        std::string output;
        std::string why;
    } cases[] = {
        {"subscription", subscription, 8, "Error Codes: 135202:134902:134413:17003\n",
         "the Corvel server on this computer took the launcher's connection, but it did not acknowledge the "
         "subscription to its notifications within 5 s (17003 Undocumented error code; 134413 "
         "KCorvelConnectionClient::SubscribeToNotifications() Error (KCORVELCONNECTIONCLIENT_SUBSCRIBETONOTIFICATIONS); "
         "134902 "},
        {"Disable", Server({Unacknowledged()}), 9, "Failed to bring Corvel into a known state.\n",
         "the Corvel server was not brought into a known state: it did not acknowledge the Disable within 5 s: 17003 "
         "Undocumented error code; 134415 "},
        {"Describe", Server({Succeeds(), Unacknowledged()}), 9, "Error Codes: 135210:134914:134415:17003\n",
         "the Corvel server did not describe the installation: it did not acknowledge the Describe within 5 s: 17003 "
         "Undocumented error code; 134415 "},
        {"RemoteUpdate", Server({Succeeds(), Describes(OneController()), Unacknowledged()}), 7,
         launch + "Error Codes: 135220:134941:134415:17003\n",
         "the Corvel server did not queue the remote update that has C1001 start its file-transfer server: it did not "
         "acknowledge the request within 5 s: 17003 Undocumented error code; 134415 "},
    };
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        CorvelServer server(c.script);
        const Outcome outcome = installation.Run({"CONTROLLER"}, std::string(), [&server] { return server.Saw('L'); });
        EXPECT_EQ(outcome.exitCode, c.exitCode);
        EXPECT_EQ(outcome.output, c.output);
        const std::string head = "Fernlift: ends with " + std::to_string(c.exitCode) + ": " + c.why;
        EXPECT_EQ(outcome.error.compare(0, head.size(), head), 0) << outcome.error;
        EXPECT_EQ(outcome.error.find(noLibrary) != std::string::npos, c.exitCode == 8) << outcome.error;
        EXPECT_EQ(outcome.error.find('\n'), outcome.error.size() - 1) << "one line: " << outcome.error;
        EXPECT_TRUE(outcome.clockReleased);
    }
}

// A Disable that is never answered gives up after its 5000 ms, which pass once the server has
// left it unanswered: the program was still waiting then.
TEST(FernliftCorvelSilence, DisableUnanswered)
{
    FernliftInstallation installation(false, FernliftInstallation::kPaced);
    CorvelServer server(Server({Silent()}));
    const Outcome outcome = installation.Run({"CONTROLLER"}, std::string(), [&server] { return server.Saw('L'); });
    ExpectOutcome(outcome, 9, "Failed to bring Corvel into a known state.\n",
                  "Failed to bring Corvel into a known state.\n",
                  "the Corvel server was not brought into a known state (its Disable failed): 135223 "
                  "KSynchronousCorvelConnection::WaitForResult() Error Waiting for result timed out "
                  "(KSYNCHRONOUSCORVELCONNECTION_WAITFORRESULT_TIMEOUT); 135213 KSynchronousCorvelConnection::Disable() "
                  "Error (KSYNCHRONOUSCORVELCONNECTION_DISABLE)");
    EXPECT_TRUE(outcome.clockReleased);
}

// The Corvel road waits on the clock it is given, which the paced runs rely on: with no server,
// connecting gives up once its 5000 ms have passed on that clock, and the road hands over to
// the client API's.
TEST(FernliftCorvelClock, NoServerGivesUpOnTheGivenClock)
{
    ManualClock clock;
    KFernliftApp app;
    app.SetClock(clock);
    const KMillisecondStamp start = clock.Now();
    testing::internal::CaptureStdout();
    EXPECT_EQ(app.LaunchViaCorvel(), KFernliftApp::kExitNoConnection);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), kNoCorvel + "\n");
    EXPECT_GT(clock.ElapsedSince(start), 5000);
}

// The client API's road, after the Corvel client found no server: the device lines, then
// "Success." once the driver was asked to start the file-transfer tool (type 4) of the
// controller or of its camera, named by its position. A camera may have its controller's
// serial number: the device asked is the one the argument names all the same, and it alone.
TEST(FernliftApiLaunch, TheControllerOrTheCameraAskedForAndNoOther)
{
    const struct {
        const char* name;
        const char* controller;
        const char* argument;
        std::string output;
        const char* command;
        const char* fields;
    } cases[] = {
        {"controller", "C1001,192.0.2.11,K2001,192.0.2.21", "controller",
         "Starting FT server on controller IP: 192.0.2.11\nSerial Number: C1001\n", "282 fileTransferController",
         "server 7 controller 0 type 4 source \"\" destination \"\" size 0"},
        {"camera", "C1001,192.0.2.11,K2001,192.0.2.21", "cAmErA",
         "Starting FT server on camera IP: 192.0.2.21\nSerial Number: K2001\n", "283 fileTransferCamera",
         "server 7 controller 0 camera 0 type 4 source \"\" destination \"\" size 0"},
        {"controller of a camera with its number", "C1001,192.0.2.11,C1001,192.0.2.21", "CONTROLLER",
         "Starting FT server on controller IP: 192.0.2.11\nSerial Number: C1001\n", "282 fileTransferController",
         "server 7 controller 0 type 4 source \"\" destination \"\" size 0"},
        {"camera with its controller's number", "C1001,192.0.2.11,C1001,192.0.2.21", "CAMERA",
         "Starting FT server on camera IP: 192.0.2.21\nSerial Number: C1001\n", "283 fileTransferCamera",
         "server 7 controller 0 camera 0 type 4 source \"\" destination \"\" size 0"},
    };
    FernliftInstallation installation(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverPeer driver(Driver({"--controller", c.controller}));
        ExpectOutcome(installation.Run({c.argument}), 0, kNoCorvel + "\n" + c.output + "Success.\n", kNoCorvel);
        const std::string line = driver.WaitForLine(std::string("command received ") + c.command);
        ASSERT_NE(line, "");
        EXPECT_EQ(line.substr(line.rfind(": ") + 2), c.fields);
        EXPECT_EQ(driver.LinesWith("command received 282").size() + driver.LinesWith("command received 283").size(), 1u);
    }
}

// The counts of the driver's system information: no controller, two, and a camera mask whose
// bit 0 is clear, whatever other bits are set.
TEST(FernliftApiDevices, CountsThatEndTheRoad)
{
    framepeer::DriverScript none = Driver({});
    none.controllers.clear();
    framepeer::DriverScript two = Driver({"--controller", "C1001,192.0.2.11", "--controller", "C1002,192.0.2.12"});
    framepeer::DriverScript otherCameras = Driver({"--controller", "C1001,192.0.2.11,K2001,192.0.2.21"});
    otherCameras.controllers[0].cameraMask = 6;
    const struct {
        const char* name;
        framepeer::DriverScript script;
        const char* argument;
        int exitCode;
        const char* line;
        const char* why;
    } cases[] = {
        {"none", none, "CONTROLLER", 3, "Error: No controllers present - impossible to start FT tool!\n",
         "the measuring driver reports no controller"},
        {"two", two, "CONTROLLER", 4, "Error: Multiple controllers in the system, switch off all other controllers.\n",
         "the measuring driver reports 2 controllers, where one must be on alone"},
        {"no camera 0", otherCameras, "CAMERA", 5, "Error: No cameras present on the controller.\n",
         "CAMERA, and the measuring driver reports no camera of the controller C1001"},
    };
    FernliftInstallation installation(true);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        DriverPeer driver(c.script);
        ExpectOutcome(installation.Run({c.argument}), c.exitCode, kNoCorvel + "\n" + c.line, kNoCorvel, c.why);
        EXPECT_TRUE(driver.LinesWith("command received 282").empty());
        EXPECT_TRUE(driver.LinesWith("command received 283").empty());
    }
}

// The driver refuses the launch (7, nothing more on standard output, the refusal's codes on
// standard error); the registration (2, the line says the driver refused); no driver at all (2,
// the client API's message after the launcher's line).
TEST(FernliftApiFailures, RefusedLaunchRefusedRegistrationAndNoDriver)
{
    FernliftInstallation installation(true);
    {
        SCOPED_TRACE("refused registration");
        // On the paced clock let go at once, the Corvel road gives up without its 5 s.
        FernliftInstallation paced(true, FernliftInstallation::kPaced);
        DriverPeer driver(Driver({"--controller", "C1001,192.0.2.11", "--on", "281=error:501=refused by the fake driver"}));
        const std::string message = "Error Codes: 35300:28100:35312:17001:35301:29100:501\n";
        ExpectOutcome(paced.Run({"CONTROLLER"}, std::string(), [] { return true; }), 2,
                      kNoCorvel + "\nError: Failed to connect to Corvel v27. Verify if Corvel is runnning.\n" + message,
                      kNoCorvel,
                      kNoCorvelReason + ", and the measuring driver that answered the client API refused its registration: "
                          + message.substr(0, message.size() - 1));
    }
    {
        SCOPED_TRACE("refused launch");
        DriverPeer driver(Driver({"--controller", "C1001,192.0.2.11", "--on", "282=error:501=no transfer"}));
        ExpectOutcome(installation.Run({"CONTROLLER"}), 7,
                      kNoCorvel + "\nStarting FT server on controller IP: 192.0.2.11\nSerial Number: C1001\n", kNoCorvel,
                      "the measuring driver did not have the controller C1001 start its file-transfer server: "
                      "Error Codes: 35325:28200:35312:17001:35301:29100:501");
    }
    {
        SCOPED_TRACE("no driver");
        DriverPeer nobody(Driver({"--no-answer"}));
        const Outcome outcome = installation.Run({"CONTROLLER"});
        EXPECT_EQ(outcome.exitCode, 2);
        EXPECT_EQ(outcome.debug, kNoCorvel);
        const std::string head = kNoCorvel + "\nError: Failed to connect to Corvel v27. Verify if Corvel is runnning.\n";
        ASSERT_EQ(outcome.output.compare(0, head.size(), head), 0) << outcome.output;
        // The client API's own user message, one line of its codes: the search found no driver.
        const std::string message = outcome.output.substr(head.size());
        EXPECT_EQ(message, "Error Codes: 35300:34201:35101:17003\n");
        EXPECT_EQ(outcome.error, "Fernlift: ends with 2: " + kNoCorvelReason
                                     + ", and the client API registered with no measuring driver: " + message);
    }
}

// Without the library beside the program: 8, after the Corvel client's message and nothing
// more on standard output, also when the working directory holds a copy of the library;
// standard error names the library looked for and why it could not be loaded.
TEST(FernliftNoLibrary, NotCreatedWithoutALibraryBesideTheProgram)
{
    FernliftInstallation installation(false);
    ScratchDirectory working;
    std::filesystem::copy_file(K_ORVANEAPI_LIBRARY,
                               std::filesystem::path(working.Path()) / std::filesystem::path(K_ORVANEAPI_LIBRARY).filename());
    DriverPeer driver(Driver({}));
    for (const std::string& directory : {std::string(), working.Path()}) {
        SCOPED_TRACE(directory);
        const Outcome outcome = installation.Run({"CONTROLLER"}, directory);
        ExpectOutcome(outcome, 8, kNoCorvel + "\n", kNoCorvel,
                      kNoCorvelReason + ", and the client API's library cannot be used: " + installation.Directory()
                          + "/libOrvaneAPI.so cannot be loaded: cannot open shared object file: No such file or directory");
        EXPECT_GE(outcome.milliseconds, 5000);
    }
    // A query of the test's own, once the runs are over: the driver takes its queries in turn, so
    // that one of a client API's would have come before it, however late the driver reads.
    const int query = framepeer::OpenUdp(0);
    ASSERT_GE(query, 0);
    EXPECT_TRUE(framepeer::SendDatagram(query, 10000, framepeer::Frame(342, 4711, 0, "")));
    EXPECT_NE(driver.WaitForLine("config driverAlive #4711 from 127.0.0.1:"), "");
    close(query);
    EXPECT_EQ(driver.LinesWith("config driverAlive").size(), 1u) << "a client API asked for a driver";
}

// The user message takes its text from the table beside the program.
TEST(FernliftNoLibrary, TheUserMessageOfTheTableBesideTheProgram)
{
    FernliftInstallation installation(false);
    installation.AddFile("ErrorMap.csv", "134426;0;No Corvel server answered.\n");
    const std::string message = "No Corvel server answered.\n" + kNoCorvel;
    ExpectOutcome(installation.Run({"CAMERA"}), 8, message + "\n", message,
                  kNoCorvelReason + ", and the client API's library cannot be used: " + installation.Directory()
                      + "/libOrvaneAPI.so cannot be loaded: cannot open shared object file: No such file or directory");
}

// A Corvel server on another computer is not taken, and no route is asked of the router
// service for it, even when its echo reply names an address to route through: the client API's
// road runs.
TEST(FernliftForeignServer, TheClientApiRoadRuns)
{
    framepeer::PeerProcess router(-1, [](framepeer::PeerContext& context) {
        return framepeer::RunRouterService(context, {framepeer::RouterAnswer()});
    });
    char tag = 0;
    std::string payload;
    ASSERT_TRUE(router.ReadTaggedReport(tag, payload));
    ASSERT_EQ(tag, 'K');

    CorvelServerScript elsewhere = Installation(OneController());
    elsewhere.echoFrom = "192.0.2.7";
    elsewhere.echoText = "<Reply><Version>2</Version><IpAddressRemote>192.0.2.1</IpAddressRemote></Reply>";
    CorvelServer server(elsewhere);
    FernliftInstallation installation(false);
    ExpectOutcome(installation.Run({"CONTROLLER"}), 8, kNoCorvel + "\n", kNoCorvel,
                  kNoCorvelReason + ", and the client API's library cannot be used: " + installation.Directory()
                      + "/libOrvaneAPI.so cannot be loaded: cannot open shared object file: No such file or directory");
    EXPECT_TRUE(server.Frames('M').empty());
    EXPECT_FALSE(router.ReadTaggedReport(tag, payload, 100)) << "a request of class " << ClassOf(payload);
    // The service gives up waiting for the one request it expects.
    EXPECT_EQ(router.Finish(), 20);
}
