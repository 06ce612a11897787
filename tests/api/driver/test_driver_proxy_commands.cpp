// The driver proxy's own commands against the fake measuring driver, in the test network:
// what reaches the driver, what each changes in the proxy, silences and refusals, the file
// transfers with the devices' file-transfer servers, the states a Status reply leaves, the
// choice of a driver by a settings file, and the buffered steps with the downloader.

#include "api/driver/KDriverObserverBufferedCycleData.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/driver/driver_test_support.h"
#include "api/driver/virtual_time_driver.h"
#include "api/net/file_transfer_server_support.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "archive/KArchiveXML.h"
#include "framework/archive/error_codes.h"
#include "framework/util/temp_dir.h"
#include "net/KNetObjectEthernetTCP.h"
#include "socket/KSocket.h"
#include "util/KClock.h"

#include <gtest/gtest.h>

#include <netinet/in.h>
#include <netinet/tcp.h>
#include <sys/socket.h>

#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

namespace {

using Proxy = KT850DriverProxy;

// Controller and camera of the fake driver at the loopback address, where a file-transfer
// server of the test can listen and where a connection nobody listens for is refused at once.
const std::vector<std::string> kLoopbackDevices {"--controller", "C1001,127.0.0.1,K2001,127.0.0.1"};

std::vector<std::string> Options(std::vector<std::string> extra)
{
    std::vector<std::string> options = kLoopbackDevices;
    options.insert(options.end(), extra.begin(), extra.end());
    return options;
}

std::pair<int32_t, int32_t> DataWait(const Proxy& proxy)
{
    const KNetObjectEthernetTCP* data = proxy.GetDataConnection();
    return {data->GetWaitSeconds(), data->GetWaitMicroseconds()};
}

const std::pair<int32_t, int32_t> kMeasuringWait {30, 0};
const std::pair<int32_t, int32_t> kNoWait {0, 0};

// A settings file of the proxy's form with the only-local flag given.
std::string SettingsFile(const TempDir& dir, unsigned short onlyLocal)
{
    KT850CycleSettings cycle;
    KT850CameraSettings camera("");
    const std::string file = dir / "settings.lmx";
    KArchiveXML archive(file, 0, true, "");
    EXPECT_EQ(archive.OpenNew(), 0);
    EXPECT_EQ(archive.WriteObject("CycleSettings", cycle), 0);
    EXPECT_EQ(archive.WriteObject("OnlyConnectToLocalDrivers", onlyLocal), 0);
    EXPECT_EQ(archive.WriteObject("CameraSettings", camera), 0);
    EXPECT_EQ(archive.Close(), 0);
    return file;
}

}

TEST(DriverProxyCommands, EachCommandCarriesTheServerIDAndChangesTheProxy)
{
    struct Row {
        const char* line;  // the start of the driver's line
        std::function<void(Proxy&)> before;
        std::function<int(Proxy&)> run;
        const char* fields;
        std::function<void(Proxy&)> after;
    };
    const auto nothing = [](Proxy&) {};
    const Row rows[] = {
        {"270 Initialise", [](Proxy& p) { p.SetDataInvalid(true); }, [](Proxy& p) { return p.Initialise(); },
         "server 7", [](Proxy& p) { EXPECT_FALSE(p.IsDataInvalid()); }},
        {"273 startMeasuring", nothing, [](Proxy& p) { return p.StartMeasuring(); }, "server 7",
         [](Proxy& p) { EXPECT_EQ(DataWait(p), kMeasuringWait); }},
        // The default settings stream only the newest cycle: the data connection does not wait.
        {"275 startStream", nothing, [](Proxy& p) { return p.StartStream(); }, "server 7",
         [](Proxy& p) {
             EXPECT_TRUE(p.IsInStreamState());
             EXPECT_EQ(DataWait(p), kNoWait);
         }},
        {"274 stopMeasuring", [](Proxy& p) { p.SetStreamState(true); }, [](Proxy& p) { return p.StopMeasuring(); },
         "server 7", [](Proxy& p) { EXPECT_FALSE(p.IsInStreamState()); }},
        {"276 stopStream", [](Proxy& p) { p.SetStreamState(true); }, [](Proxy& p) { return p.StopStream(); },
         "server 7",
         [](Proxy& p) {
             EXPECT_FALSE(p.IsInStreamState());
             EXPECT_EQ(DataWait(p), kMeasuringWait);
         }},
        {"277 shutdown", nothing, [](Proxy& p) { return p.ShutDown(3); }, "argument 3 server 7", nothing},
        {"278 resume",
         [](Proxy& p) {
             p.SetDataInvalid(true);
             p.SetStreamState(true);
         },
         [](Proxy& p) { return p.Resume(); }, "server 7",
         [](Proxy& p) {
             EXPECT_FALSE(p.IsDataInvalid());
             EXPECT_FALSE(p.IsInStreamState());
         }},
        {"285 RunUnitTests", nothing, [](Proxy& p) { return p.RunUnitTests(); }, "server 7", nothing},
        // Only the device's server is started: nobody listens on the device's port, so a
        // connection would fail the transfer.
        {"282 fileTransferController", nothing,
         [](Proxy& p) { return p.FileTransferController(0, 4, "/a", "/b", 9); },
         "server 7 controller 0 type 4 source \"/a\" destination \"/b\" size 9", nothing},
        {"283 fileTransferCamera", nothing, [](Proxy& p) { return p.FileTransferCamera(0, 0, 4, "", "", 0); },
         "server 7 controller 0 camera 0 type 4 source \"\" destination \"\" size 0", nothing},
    };
    TempDir dir;
    Registered registered(Options({}));
    Proxy& proxy = *registered.proxy;
    ASSERT_EQ(proxy.SetDefaultSettings(dir / "settings.lmx"), 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.line);
        row.before(proxy);
        ClearErrors();
        EXPECT_EQ(row.run(proxy), 0);
        const std::string line = registered.driver.WaitForLine(std::string("command received ") + row.line + " #");
        ASSERT_NE(line, "");
        EXPECT_EQ(line.substr(line.rfind(": ") + 2), row.fields);
        row.after(proxy);
    }
}

TEST(DriverProxyCommands, ASilentDriverFailsEachCommandAboveItsWait)
{
    struct Row {
        const char* what;
        std::function<int(Proxy&)> run;
        int messageCode;
        int code;
        long long limit;
    };
    const Row rows[] = {
        {"Initialise", [](Proxy& p) { return p.Initialise(); }, 27005, 35304, 10000},
        {"StartMeasuring", [](Proxy& p) { return p.StartMeasuring(); }, 27301, 35306, 10000},
        {"StopMeasuring", [](Proxy& p) { return p.StopMeasuring(); }, 27401, 35307, 50000},
        {"StartStream", [](Proxy& p) { return p.StartStream(); }, 27501, 35308, 10000},
        {"StopStream", [](Proxy& p) { return p.StopStream(); }, 27601, 35309, 50000},
        {"ShutDown", [](Proxy& p) { return p.ShutDown(1); }, 27700, 35310, 10000},
        {"Resume", [](Proxy& p) { return p.Resume(); }, 27800, 35311, 10000},
        {"RunUnitTests", [](Proxy& p) { return p.RunUnitTests(); }, 28500, 35331, 10000},
        {"FileTransferController", [](Proxy& p) { return p.FileTransferController(0, 1, "/a", "/b", 1); }, 28200,
         35325, 10000},
        {"FileTransferCamera", [](Proxy& p) { return p.FileTransferCamera(0, 0, 3, "/", "", 0); }, 28300, 35326,
         10000},
    };
    std::vector<std::string> silent;
    for (const char* number : {"270", "273", "274", "275", "276", "277", "278", "282", "283", "285"}) {
        silent.push_back("--on");
        silent.push_back(std::string(number) + "=silent");
    }
    TempDir dir;
    SwitchingClock clock(false);
    Registered registered(Options(silent), &clock);
    Proxy& proxy = *registered.proxy;
    ASSERT_EQ(proxy.SetDefaultSettings(dir / "settings.lmx"), 0);
    clock.GoVirtual();
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        proxy.SetStreamState(true);
        proxy.SetDataInvalid(false);
        const long long start = clock.VirtualNow();
        ClearErrors();
        EXPECT_EQ(row.run(proxy), row.code);
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 35312, row.messageCode, row.code}));
        EXPECT_GT(clock.VirtualElapsedSince(start), row.limit);
        EXPECT_LE(clock.VirtualElapsedSince(start), row.limit + 2);
    }
    // StopStream, the last stream command, ended the stream state before it was sent; nothing
    // after it in the table touched the flag.
    proxy.SetStreamState(true);
    EXPECT_EQ(proxy.StopStream(), 35309);
    EXPECT_FALSE(proxy.IsInStreamState());
}

// A clock on which each reading costs a millisecond and a pause its length: a call's time on it
// is the count of its looks at the clock, however fast the machine reads. At each reading the
// driver on virtual time is served.
class ReadingsCostClock : public KClock {
public:
    explicit ReadingsCostClock(const VirtualTimeDriver& driver) : driver_(driver) {}
    KMillisecondStamp Now() const override
    {
        driver_.Now();
        ++ms_;
        KMillisecondStamp stamp;
        stamp.seconds = static_cast<int32_t>(ms_ / 1000);
        stamp.milliseconds = static_cast<uint16_t>(ms_ % 1000);
        return stamp;
    }
    void Sleep(int milliseconds) const override
    {
        driver_.Sleep(milliseconds);
        ms_ += milliseconds;
    }
    long long Milliseconds() const { return ms_; }

private:
    const VirtualTimeDriver& driver_;
    mutable long long ms_ = 1000000;
};

// A driver that sends Status messages without pause on the command connection holds no call:
// the look before a command reacts to some of what waits, the command goes out, and the wait for
// its reply, which this driver never sends, ends at its limit. The driver is served whenever the
// proxy reads its clock, so the connection always holds more than the proxy has read, and each
// message the proxy takes stamps its receipt on the clock, which costs a millisecond: a proxy that
// read on until nothing waited would spend the flood's 2,000,000 messages on it before its
// command went out.
TEST(DriverProxyCommands, ADriverThatNeverStopsSendingHoldsNoCallPastItsTimeOut)
{
    constexpr long long kReplyWait = 10000;
    struct Row {
        const char* what;
        std::function<int(Proxy&)> run;
        int messageCode;
        int code;
    };
    const Row rows[] = {
        // One look at the command connection before the command, and two.
        {"RunUnitTests", [](Proxy& p) { return p.RunUnitTests(); }, 28500, 35331},
        {"StartMeasuring", [](Proxy& p) { return p.StartMeasuring(); }, 27301, 35306},
    };
    VirtualTimeRegistration registered(DriverPeer::Script(
        Options({"--on", "285#1=ack,flood:2000000", "--on", "285=silent", "--on", "273=silent"})));
    Proxy& proxy = *registered.proxy;
    ASSERT_EQ(proxy.RunUnitTests(), 0) << testing::PrintToString(ErrorCodes());
    ASSERT_EQ(registered.LinesWith("command flood of"), 1u);
    const ReadingsCostClock clock(registered.driver);
    proxy.SetClock(clock);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        const long long start = clock.Milliseconds();
        ClearErrors();
        EXPECT_EQ(row.run(proxy), row.code);
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 35312, row.messageCode, row.code}));
        EXPECT_LT(clock.Milliseconds() - start, 2 * kReplyWait) << "the call read on before or after its wait";
    }
    EXPECT_EQ(registered.LinesWith("command received 285"), 2u);
    EXPECT_EQ(registered.LinesWith("command received 273"), 1u);
    EXPECT_EQ(registered.LinesWith("command flood over"), 0u) << "the flood ended before the calls";
    proxy.SetClock(registered.driver);
}

// A clock that counts the pauses taken on it and the waits for input.
class CountingClock : public KClock {
public:
    explicit CountingClock(const KClock& clock) : clock_(clock) {}
    KMillisecondStamp Now() const override { return clock_.Now(); }
    void Sleep(int milliseconds) const override
    {
        ++sleeps;
        clock_.Sleep(milliseconds);
    }
    bool WaitForInput(KInputWait& input, int milliseconds) const override
    {
        ++waits;
        return clock_.WaitForInput(input, milliseconds);
    }
    mutable int sleeps = 0;
    mutable int waits = 0;

private:
    const KClock& clock_;
};

// The command connection sends each message at once (a nextCycle that follows a
// CycleDataReceived does not wait for the driver to acknowledge the first), and a command's wait
// for its reply, 50 ms late, blocks on the connection and wakes as the reply comes instead of
// sleeping between looks. The driver runs on virtual time, whose waits block as the system's
// do: its reply comes after the wait began however slow the machine.
TEST(DriverProxyCommands, CommandsGoOutAtOnceAndTheirRepliesWakeTheWait)
{
    VirtualTimeRegistration registered(DriverPeer::Script(Options({"--on", "278=late:50,ack"})));
    Proxy& proxy = *registered.proxy;
    for (const KNetObjectEthernetTCP* connection : {proxy.GetCommandConnection(), proxy.GetDataConnection()}) {
        int noDelay = 0;
        socklen_t size = sizeof noDelay;
        ASSERT_EQ(getsockopt(connection->GetSocket()->GetDescriptor(), IPPROTO_TCP, TCP_NODELAY, &noDelay, &size), 0);
        EXPECT_NE(noDelay, 0);
    }

    VirtualTimeDriver& driver = registered.driver;
    driver.WaitOnInput(true);
    CountingClock clock(driver);
    proxy.SetClock(clock);
    const int64_t start = driver.Time();
    EXPECT_EQ(proxy.Resume(), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(driver.Time() - start, 50) << "the wait ended when the reply came";
    EXPECT_EQ(registered.LinesWith("command received 278"), 1u);
    EXPECT_EQ(clock.sleeps, 0);
    EXPECT_GE(clock.waits, 1);
    EXPECT_LE(clock.waits, 2);
    proxy.SetClock(driver);
}

TEST(DriverProxyCommands, InitialiseWithoutCycleSettingsSendsNothing)
{
    Registered registered(Options({}));
    Proxy& proxy = *registered.proxy;
    ASSERT_EQ(proxy.GetCycleSettings(), nullptr);
    ClearErrors();
    EXPECT_EQ(proxy.Initialise(), 35335);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35335});

    // Starting and streaming without settings skip what would read them.
    EXPECT_EQ(proxy.StartMeasuring(), 0);
    EXPECT_EQ(proxy.StartStream(), 0);
    EXPECT_EQ(DataWait(proxy), kMeasuringWait);

    ASSERT_EQ(proxy.RunUnitTests(), 0);
    ASSERT_NE(registered.driver.WaitForLine("command received 285"), "");
    EXPECT_TRUE(registered.driver.LinesWith("command received 270").empty());
}

TEST(DriverProxyCommands, AStatusSetsTheStatesOfTheControllersItNames)
{
    Registered registered(Options({"--report-controllers", "8", "--on",
                                   "281=devices,status:1/1;2/2;3/3;4/4;5/5;6/6;7/7;8/8", "--on",
                                   "285=status:4/5;6/9,ack"}));
    Proxy& proxy = *registered.proxy;
    ASSERT_EQ(proxy.GetControllerState(5), 6);
    ASSERT_EQ(proxy.GetCameraState(5, 0), 6);

    proxy.SetDataInvalid(true);
    ASSERT_EQ(proxy.RunUnitTests(), 0);
    EXPECT_FALSE(proxy.IsDataInvalid());
    EXPECT_EQ(proxy.GetControllerState(0), 4);
    EXPECT_EQ(proxy.GetCameraState(0, 0), 5);
    EXPECT_EQ(proxy.GetControllerState(1), 6);
    EXPECT_EQ(proxy.GetCameraState(1, 0), 9);
    for (int controller = 2; controller < 8; ++controller)
        EXPECT_EQ(proxy.GetControllerState(controller), 11) << controller;
    EXPECT_EQ(proxy.GetCameraState(0, 1), 11);
    EXPECT_EQ(proxy.GetCameraState(8, 0), 11);
}

TEST(DriverProxyCommands, FileTransfersWithTheDevices)
{
    TempDir dir;
    Registered registered(Options({}));
    Proxy& proxy = *registered.proxy;

    // An upload arrives whole at the controller's address.
    const std::string content = Pattern(5000);
    const std::string source = dir.Write("upload.bin", content + "not sent");
    {
        framepeer::FileTransferScript script;
        script.uploadBytes = content.size();
        FakeFileTransferServer controller(framepeer::kControllerFileTransferPort, script);
        ClearErrors();
        EXPECT_EQ(proxy.FileTransferController(0, 1, source, "/flash/upload.bin", 5000), 0)
           ;
        EXPECT_EQ(controller.Upload(), content);
    }
    EXPECT_NE(registered.driver.WaitForLine("command received 282"), "");

    // A camera's listing is received and shown once.
    {
        framepeer::FileTransferScript script;
        script.listing = "image1.bin 1024\nimage2.bin 2048\n";
        FakeFileTransferServer camera(framepeer::kCameraFileTransferPort, script);
        testing::internal::CaptureStdout();
        const int result = proxy.FileTransferCamera(0, 0, 3, "/flash", "", 0);
        const std::string shown = testing::internal::GetCapturedStdout();
        EXPECT_EQ(result, 0);
        EXPECT_EQ(shown, script.listing);
        camera.Upload();
    }

    // Nobody at the device's address: the transfer fails after the driver's acknowledgement.
    ClearErrors();
    EXPECT_EQ(proxy.FileTransferController(0, 1, source, "/flash/upload.bin", 5000), 35325);
    const std::vector<int> tree = ErrorCodes();
    ASSERT_GE(tree.size(), 2u);
    EXPECT_EQ(tree[tree.size() - 2], 8603);
    EXPECT_EQ(tree.back(), 35325);
}

TEST(DriverProxyCommands, IndicesOutsideTheDevicesSendNothing)
{
    struct Row {
        const char* what;
        std::function<int(Proxy&)> run;
        int code;
    };
    const Row rows[] = {
        {"controller 8", [](Proxy& p) { return p.FileTransferController(8, 1, "/a", "/b", 1); }, 35328},
        {"controller beyond the count", [](Proxy& p) { return p.FileTransferController(1, 4, "", "", 0); }, 35328},
        {"controller -1", [](Proxy& p) { return p.FileTransferController(-1, 4, "", "", 0); }, 35328},
        {"camera of controller 8", [](Proxy& p) { return p.FileTransferCamera(8, 0, 4, "", "", 0); }, 35329},
        {"camera of a controller beyond the count", [](Proxy& p) { return p.FileTransferCamera(1, 0, 4, "", "", 0); },
         35329},
        {"camera 1", [](Proxy& p) { return p.FileTransferCamera(0, 1, 4, "", "", 0); }, 35330},
    };
    Registered registered(Options({}));
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        ClearErrors();
        EXPECT_EQ(row.run(*registered.proxy), row.code);
        EXPECT_EQ(ErrorCodes(), std::vector<int> {row.code});
    }
    ASSERT_EQ(registered.proxy->RunUnitTests(), 0);
    ASSERT_NE(registered.driver.WaitForLine("command received 285"), "");
    EXPECT_TRUE(registered.driver.LinesWith("command received 282").empty());
    EXPECT_TRUE(registered.driver.LinesWith("command received 283").empty());
}

TEST(DriverProxyCommands, TheChoiceOfADriverByASettingsFile)
{
    struct Row {
        const char* what;
        std::vector<std::string> options;
        bool emptyEntryFirst;  // as an application's count of the drivers adds one
        const char* preferred;
        int result;
    };
    const Row rows[] = {
        {"one driver", {"--answer", "127.0.0.2", "--listen", "127.0.0.2"}, false, "", 0},
        {"one driver after an empty entry", {"--answer", "127.0.0.2", "--listen", "127.0.0.2"}, true, "", 0},
        {"two drivers without a name", {"--answer", "", "--answer", "127.0.0.2", "--listen", "127.0.0.2"}, false, "",
         35332},
        {"two drivers, one named", {"--answer", "", "--answer", "127.0.0.2", "--listen", "127.0.0.2"}, false,
         "127.0.0.2", 0},
        {"two drivers, another named", {"--answer", "", "--answer", "127.0.0.2", "--listen", "127.0.0.2"}, false,
         "127.0.0.3", 35333},
    };
    TempDir dir;
    const std::string file = SettingsFile(dir, 0);
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        DriverPeer driver(DriverPeer::Script(row.options));
        {
            Proxy proxy;
            ASSERT_EQ(proxy.LoadSettings(file), 0);
            ASSERT_EQ(proxy.GetOnlyConnectToLocalDrivers(), 0);
            if (row.emptyEntryFirst)
                proxy.AddDetectedDriver("");
            ClearErrors();
            EXPECT_EQ(proxy.RegisterWithT850Driver(row.preferred), row.result);
            if (row.result != 0) {
                EXPECT_EQ(ErrorCodes(), std::vector<int> {row.result});
                EXPECT_EQ(proxy.GetCommandConnection(), nullptr);
                EXPECT_EQ(proxy.GetDataConnection(), nullptr);
                continue;
            }
            EXPECT_EQ(proxy.GetServerID(), framepeer::kDefaultServerID);
            EXPECT_NE(driver.WaitForLine("command connected from"), "");
        }
        EXPECT_NE(driver.WaitForLine("command received 272 exit"), "");
        EXPECT_EQ(driver.Finish(), 0);
    }
}

TEST(DriverProxyCommands, BufferedStepsOfInitialiseAndStartMeasuring)
{
    Registered registered(Options({"--buffered-cycles", "700"}));
    Proxy& proxy = *registered.proxy;
    KT850CycleSettings cycle;
    cycle.SetRequestedData(0x20);
    cycle.SetDataExchangeMode(4);
    cycle.SetPulsesToSendToStroberPort(0, 2);
    const KT850CameraSettings camera;
    ASSERT_EQ(proxy.InitialiseDriver(&cycle, &camera), 0);
    ASSERT_TRUE(proxy.IsBufferedMode());
    KDriverObserverBufferedCycleData* observer = proxy.GetBufferedCycleObserver();
    ASSERT_NE(observer, nullptr);

    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
    ASSERT_EQ(proxy.NextCycle(), 0);
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_NE(observer->GetBatchIndex(), -1);

    // A new measurement: the next cycle starts a new batch, once the download is allowed again.
    ClearErrors();
    ASSERT_EQ(proxy.StartMeasuring(), 0);
    EXPECT_FALSE(proxy.IsBufferedCyclesDownloadAllowed());
    EXPECT_EQ(observer->GetBatchIndex(), -1);
    ClearErrors();
    EXPECT_EQ(proxy.NextCycle(), 35313);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35351, 35313}));

    ASSERT_EQ(proxy.EnableBufferedCyclesDownload(), 0);
    ASSERT_EQ(proxy.NextCycle(), 0);
    EXPECT_NE(observer->GetBatchIndex(), -1);

    // Initialise makes the downloader ready anew.
    ASSERT_EQ(proxy.Initialise(), 0);
    EXPECT_FALSE(proxy.IsBufferedCyclesDownloadAllowed());
    EXPECT_EQ(proxy.GetBufferedCycleObserver(), observer);
    EXPECT_EQ(observer->GetBatchIndex(), -1);
    EXPECT_EQ(observer->GetCapacity(), 655u);
}
