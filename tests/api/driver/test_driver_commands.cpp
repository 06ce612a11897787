// The commands of a registered driver proxy against the fake measuring driver, in the test
// network: what arrives at the driver, how long a command waits, which replies end or fail
// the wait, a connection the driver resets, and the exit when the proxy goes.

#include "api/driver/KMessageDriverProxy2Driver_CycleDataReceived.h"
#include "api/driver/KMessageDriverProxy2Driver_Initialise.h"
#include "api/driver/KMessageDriverProxy2Driver_InitialiseDriver.h"
#include "api/driver/KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles.h"
#include "api/driver/KMessageDriverProxy2Driver_RunUnitTests.h"
#include "api/driver/KMessageDriverProxy2Driver_enableBufferedCyclesDownload.h"
#include "api/driver/KMessageDriverProxy2Driver_getBufferedCycleData.h"
#include "api/driver/KMessageDriverProxy2Driver_fileTransferCamera.h"
#include "api/driver/KMessageDriverProxy2Driver_fileTransferController.h"
#include "api/driver/KMessageDriverProxy2Driver_getDevicesAndStatus.h"
#include "api/driver/KMessageDriverProxy2Driver_getLastError.h"
#include "api/driver/KMessageDriverProxy2Driver_nextCycle.h"
#include "api/driver/KMessageDriverProxy2Driver_resume.h"
#include "api/driver/KMessageDriverProxy2Driver_shutdown.h"
#include "api/driver/KMessageDriverProxy2Driver_startMeasuring.h"
#include "api/driver/KMessageDriverProxy2Driver_startStream.h"
#include "api/driver/KMessageDriverProxy2Driver_stopMeasuring.h"
#include "api/driver/KMessageDriverProxy2Driver_stopStream.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/driver/driver_test_support.h"
#include "api/settings/KT850CycleSettings.h"
#include "framework/archive/error_codes.h"
#include "net/KNetObjectEthernetTCP.h"
#include "socket/KSocket.h"

#include <gtest/gtest.h>

#include <poll.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

using MessageFactory = std::function<std::unique_ptr<KMessage>(uint16_t serverID)>;

// Returns a factory for a command whose constructor takes nothing but the server ID. The ID is an
// argument of the factory, not of Make, because the table in ASilentDriverRunsOutTheCommandsWait
// is built before the registration that supplies the ID. Commands with further arguments need a
// lambda of their own, as in the table below.
template <class Command>
MessageFactory Make()
{
    return [](uint16_t serverID) { return std::make_unique<Command>(serverID); };
}

}

// Sends one command per row through the same registered proxy and compares three things in the
// driver's log line: the message number, the raw body and the fields the driver decoded from it.
// Destroying the proxy afterwards must send the exit command and close the connection.
TEST(DriverCommands, EachCommandArrivesWithTheServerID)
{
    struct Row {
        const char* line;  // the start of the driver's line
        std::function<std::unique_ptr<KMessage>()> make;
        // The body in hex, two digits a byte, low byte first: server 7 is 0700, and shutdown(3, 7)
        // gives 03000700, so the argument precedes the server ID. A null body means that only its
        // length is checked.
        const char* body;
        const char* fields;
    };
    // The expected bodies and fields spell this ID out as 7, so a different default breaks the
    // whole table.
    const uint16_t id = framepeer::kDefaultServerID;
    // Captured by reference in the last row, so it has to outlive the loop that calls the
    // factories. The values 0x24 and 66666 set here come back in that row's fields.
    KT850CycleSettings cycle;
    cycle.SetRequestedData(0x24);
    cycle.SetCyclePeriod(66666);
    cycle.SetPulsesToSendToStroberPort(0, 3);
    cycle.SetPulsesToSendToStroberPort(4, 2);
    const Row rows[] = {
        {"270 Initialise", [id] { return std::make_unique<KMessageDriverProxy2Driver_Initialise>(id); }, "0700",
         "server 7"},
        {"273 startMeasuring", [id] { return std::make_unique<KMessageDriverProxy2Driver_startMeasuring>(id); },
         "0700", "server 7"},
        {"274 stopMeasuring", [id] { return std::make_unique<KMessageDriverProxy2Driver_stopMeasuring>(id); },
         "0700", "server 7"},
        {"275 startStream", [id] { return std::make_unique<KMessageDriverProxy2Driver_startStream>(id); }, "0700",
         "server 7"},
        {"276 stopStream", [id] { return std::make_unique<KMessageDriverProxy2Driver_stopStream>(id); }, "0700",
         "server 7"},
        {"277 shutdown", [id] { return std::make_unique<KMessageDriverProxy2Driver_shutdown>(3, id); }, "03000700",
         "argument 3 server 7"},
        {"278 resume", [id] { return std::make_unique<KMessageDriverProxy2Driver_resume>(id); }, "0700", "server 7"},
        {"279 nextCycle", [id] { return std::make_unique<KMessageDriverProxy2Driver_nextCycle>(id); }, "0700",
         "server 7"},
        {"280 CycleDataReceived",
         [id] { return std::make_unique<KMessageDriverProxy2Driver_CycleDataReceived>(13, id); }, "0d000700",
         "cycles 13 server 7"},
        {"281 getDevicesAndStatus",
         [id] { return std::make_unique<KMessageDriverProxy2Driver_getDevicesAndStatus>(id); }, "0700", "server 7"},
        {"282 fileTransferController",
         [id] {
             // The body splits into 0700 server, 0100 controller, 01000000 type, 0100 61 for "a",
             // 0600 2f746d702f62 for "/tmp/b" and 05000000 size. Strings carry a two-byte length
             // and no terminator, which is why the two empty ones in the next row take only 0000
             // each.
             return std::make_unique<KMessageDriverProxy2Driver_fileTransferController>(id, 1, 1, "a", "/tmp/b", 5);
         },
         "070001000100000001006106002f746d702f6205000000",
         "server 7 controller 1 type 1 source \"a\" destination \"/tmp/b\" size 5"},
        {"283 fileTransferCamera",
         [id] { return std::make_unique<KMessageDriverProxy2Driver_fileTransferCamera>(id, 1, 0, 4, "", "", 0); },
         "070001000000040000000000000000000000",
         "server 7 controller 1 camera 0 type 4 source \"\" destination \"\" size 0"},
        {"285 RunUnitTests", [id] { return std::make_unique<KMessageDriverProxy2Driver_RunUnitTests>(id); }, "0700",
         "server 7"},
        {"286 RequestNumberOfBufferedCycles",
         [id] { return std::make_unique<KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles>(id); }, "0700",
         "server 7"},
        {"287 getBufferedCycleData",
         [id] { return std::make_unique<KMessageDriverProxy2Driver_getBufferedCycleData>(id); }, "0700",
         "server 7"},
        {"288 enableBufferedCyclesDownload",
         [id] { return std::make_unique<KMessageDriverProxy2Driver_enableBufferedCyclesDownload>(id); }, "0700",
         "server 7"},
        {"1290 getLastError", [id] { return std::make_unique<KMessageDriverProxy2Driver_getLastError>(id); },
         "0700", "server 7"},
        // The settings as the driver reads them from their layout.
        {"271 InitialiseDriver",
         [id, &cycle] { return std::make_unique<KMessageDriverProxy2Driver_InitialiseDriver>(id, &cycle); }, nullptr,
         "server 7 requested 0x0024 cycle-period 66666 intensity 2000 markers 5 exchange 0,1,0,0 board 0 camera-bytes 65"},
    };
    // The count is unusual on purpose of the check after the loop: 42 can be stored in the proxy
    // only if it took in what the driver reported.
    Registered registered({"--buffered-cycles", "42"});
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        const std::unique_ptr<KMessage> command = row.make();
        ClearErrors();
        EXPECT_EQ(command->GenerateEvent(registered.proxy.get()), 0);
        // The " #" closes the command's name, so a longer name that starts the same way cannot
        // match. An empty result means the line never came, and the test stops before it takes the
        // line apart.
        const std::string line = registered.driver.WaitForLine(std::string("command received ") + row.line + " #");
        ASSERT_NE(line, "");
        // Registration sends a 281 of its own, so the message number is what ties the line to the
        // command made in this row.
        EXPECT_EQ(MessageNumberOf(line), std::to_string(command->GetMessageNumber()));
        if (row.body)
            EXPECT_EQ(BodyOf(line), row.body);
        else
            EXPECT_EQ(BodyOf(line).size(), 2u * 115);
        // The fields follow the last ": " of the line, so no expected field text may contain that
        // pair itself.
        EXPECT_EQ(line.substr(line.rfind(": ") + 2), row.fields);
    }
    // The replies of 286 and 281 reached the proxy while it waited.
    EXPECT_EQ(registered.proxy->GetStoredNumberOfBufferedCycles(), 42u);
    // Only the proxy goes here; the driver process stays up so that its log can still show the
    // exit and the closing.
    registered.proxy.reset();
    EXPECT_EQ(BodyOf(registered.driver.WaitForLine("command received 272 exit")), "0700");
    EXPECT_NE(registered.driver.WaitForLine("command closed by the client"), "");
}

// Each command's reply is suppressed, and the wait must end with the command's own code just past
// its limit. The limits, in milliseconds, differ: 50000 for the two stop commands, 10000 for the
// others.
TEST(DriverCommands, ASilentDriverRunsOutTheCommandsWait)
{
    struct Row {
        const char* what;
        MessageFactory make;
        int code;
        long long limit;
    };
    const Row rows[] = {
        {"Initialise", Make<KMessageDriverProxy2Driver_Initialise>(), 27005, 10000},
        {"startMeasuring", Make<KMessageDriverProxy2Driver_startMeasuring>(), 27301, 10000},
        {"stopMeasuring", Make<KMessageDriverProxy2Driver_stopMeasuring>(), 27401, 50000},
        {"stopStream", Make<KMessageDriverProxy2Driver_stopStream>(), 27601, 50000},
        {"enableBufferedCyclesDownload", Make<KMessageDriverProxy2Driver_enableBufferedCyclesDownload>(), 28800,
         10000},
    };
    // Declared before the registration, which keeps a pointer to it, so that it is destroyed
    // later. The clock turns virtual only once registration is over; from then on the long waits
    // cost virtual time instead of real time.
    SwitchingClock clock(false);
    Registered registered({"--on", "270=silent", "--on", "273=silent", "--on", "274=silent", "--on", "276=silent",
                           "--on", "288=silent"},
                          &clock);
    clock.GoVirtual();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const std::unique_ptr<KMessage> command = row.make(registered.proxy->GetServerID());
        const long long start = clock.VirtualNow();
        ClearErrors();
        EXPECT_EQ(command->GenerateEvent(registered.proxy.get()), row.code);
        // The root cause comes first and the code GenerateEvent returned comes last. 17003 at the
        // root marks a wait that reached its limit.
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 35312, row.code}));
        // A wait gives up once the elapsed time exceeds the limit, not when it equals it: for
        // 10000 the accepted values are 10001 and 10002.
        EXPECT_GT(clock.VirtualElapsedSince(start), row.limit);
        EXPECT_LE(clock.VirtualElapsedSince(start), row.limit + 2);
    }
}

TEST(DriverCommands, RepliesThatEndOrFailAWait)
{
    // Each entry scripts the driver's answer to one command number, its steps carried out in the
    // order written. The position of ack therefore decides what the proxy has already been sent
    // when its wait ends.
    Registered registered({"--on", "273=error:501=motor stalled;502=axis 2", "--on",
                           "275=other,late:200,buffersize:77,ack", "--on", "278=late:300,ack", "--on",
                           "279=settings,buffersize:4096,ack", "--on",
                           "285=errortext:no entries here"});
    const uint16_t id = registered.proxy->GetServerID();

    // An Error reply fails the command with the driver's codes at the root.
    KMessageDriverProxy2Driver_startMeasuring start(id);
    ClearErrors();
    EXPECT_EQ(start.GenerateEvent(registered.proxy.get()), 27301);
    // 501 and 502 keep the order of the driver's reply and sit below the proxy's own codes, so
    // index 0 holds the driver's first text.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {501, 502, 29100, 35301, 17001, 35312, 27301}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(0), "motor stalled");

    KMessageDriverProxy2Driver_RunUnitTests tests(id);
    EXPECT_EQ(tests.GenerateEvent(registered.proxy.get()), 28500);
    // There is no ClearErrors before this command, so the codes of the failed startMeasuring must
    // have been replaced, not added to. The error text yields no driver codes, and the tree starts
    // at 29100.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {29100, 35301, 17001, 35312, 28500}));

    // Another command's reply does not end the wait: what the driver sends after it, up to
    // the reply, has been reacted to when the command returns.
    KMessageDriverProxy2Driver_startStream stream(id);
    EXPECT_EQ(stream.GenerateEvent(registered.proxy.get()), 0);
    // The size is sent after the other command's reply and a delay, so a wait that ended at that
    // reply would return before 77 was stored.
    EXPECT_EQ(registered.proxy->GetBufferSize(), 77u);
    // A late reply within the limit ends the wait.
    KMessageDriverProxy2Driver_resume resume(id);
    EXPECT_EQ(resume.GenerateEvent(registered.proxy.get()), 0);
    KMessageDriverProxy2Driver_nextCycle next(id);
    EXPECT_EQ(next.GenerateEvent(registered.proxy.get()), 0);
    EXPECT_EQ(registered.proxy->GetBufferSize(), 4096u);
    // Nothing in this test sets a period on the proxy; 20000 comes from the settings the driver
    // sends ahead of its ack.
    EXPECT_EQ(registered.proxy->GetDriverCycleSettings().GetCyclePeriod(), 20000u);
}

// The driver resets the command connection when it receives 280. The proxy finds out when it next
// handles pending events, and must then leave the stream state and report the loss.
TEST(DriverCommands, AResetConnectionEndsTheStreamState)
{
    Registered registered({"--on", "280=reset"});
    KMessageDriverProxy2Driver_CycleDataReceived received(5, registered.proxy->GetServerID());
    // Succeeds although the driver answers with a reset: sending the command does not wait for a
    // reply.
    EXPECT_EQ(received.GenerateEvent(registered.proxy.get()), 0);
    ASSERT_NE(registered.driver.WaitForLine("command reset"), "");
    // The driver's log line shows that it has reset, not that the reset has reached this socket.
    // Polling until the descriptor is ready keeps ReactToAllPendingEvents from running too early
    // and finding nothing.
    pollfd reset {registered.proxy->GetCommandConnection()->GetSocket()->GetDescriptor(), POLLIN, 0};
    ASSERT_EQ(poll(&reset, 1, 10000), 1);

    // Set by hand, since no stream was started; otherwise the final check would pass without the
    // reaction doing anything.
    registered.proxy->SetStreamState(true);
    ClearErrors();
    EXPECT_EQ(registered.proxy->ReactToAllPendingEvents(), 35303);
    EXPECT_EQ(ErrorCodes().front(), 4024);
    EXPECT_EQ(ErrorCodes().back(), 35303);
    EXPECT_FALSE(registered.proxy->IsInStreamState());
}

// The devices reply to 281 is truncated while the status after it is whole. Registration must
// fail, keep none of the partly read devices and send no acknowledgement for them.
TEST(DriverCommands, DevicesCutShortFailTheRegistrationAndChangeNothing)
{
    DriverPeer driver(DriverPeer::Script({"--on", "281=devices:cut,status"}));
    KT850DriverProxy proxy;
    ClearErrors();
    EXPECT_EQ(proxy.RegisterWithT850Driver(""), 35300);
    const std::vector<int> tree = ErrorCodes();
    ASSERT_GE(tree.size(), 4u);
    // Only the last four codes are fixed; whatever the failed reading puts beneath them is left
    // open. The size check above keeps end() - 4 inside the vector.
    EXPECT_EQ(std::vector<int>(tree.end() - 4, tree.end()), (std::vector<int> {17001, 35312, 28100, 35300}));
    EXPECT_EQ(proxy.GetNumberOfControllers(), 0);
    EXPECT_EQ(proxy.GetSystemInfoDriver().GetHardwareSerialNumber(), "Undefined");
    EXPECT_TRUE(driver.LinesWith("command received 284").empty());
}
