// The facade through the shared library against the fake measuring driver, in the test
// network: registration, the detected drivers, the devices' states, names and identities, a
// driver that reports an error, no driver at all, the exit when the last copy goes, the
// file-transfer start by serial number, the settings given by the application as the settings
// sent, default settings that cannot be written, and measurements: polled and streamed cycles
// in the data views, polls through hiccups of the data connection (against several drivers side
// by side), a stream that meets a message that is no cycle of it, an invalid cycle, the buffered
// download and its count, the cases of another application measuring on the same driver, and a
// second registration, with another driver.

#include "KData6D.h"
#include "KDataXYZ.h"
#include "KOrvaneAPI.h"
#include "api/driver/driver_test_support.h"
#include "archive/KArchiveXML.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <chrono>
#include <cmath>
#include <cstdlib>
#include <cstring>
#include <filesystem>
#include <functional>
#include <iterator>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

// The display name of a controller's state, through a buffer of the length asked first.
std::string ControllerStateName(KOrvaneAPI& api, int controller)
{
    int length = 0;
    EXPECT_EQ(api.GetControllerStateName(controller, nullptr, length), 0);
    std::vector<char> buffer(static_cast<std::size_t>(length), '\0');
    EXPECT_EQ(api.GetControllerStateName(controller, buffer.data(), length), 0);
    return buffer.data();
}

std::string LastError(KOrvaneAPI& api)
{
    int length = 0;
    api.GetLastErrorString(nullptr, length);
    std::vector<char> buffer(static_cast<std::size_t>(length), '\0');
    api.GetLastErrorString(buffer.data(), length);
    return buffer.data();
}

// The settings an application starts from: defaults written to a file of its own, then its
// requested data, exchange mode and markers (all on strober port 0).
KSettings SettingsFile(KOrvaneAPI& api, const TempDir& dir, uint16_t flags, e_measureMode mode, uint16_t markers = 2)
{
    std::string file = dir / "settings.lmx";
    EXPECT_EQ(api.SetDefaultSettings(&file[0]), 0) << LastError(api);
    KSettings settings(api.GetSettings());
    settings.SetRequestedData(flags);
    settings.SetDataExchangeMode(mode);
    settings.SetCyclePeriod(20000);
    for (int port = 0; port < 5; ++port)
        settings.SetMarkersOnPort(port, port == 0 ? markers : 0);
    return settings;
}

// Registered with the fake driver, which has two controllers with a camera each unless the
// options say otherwise.
struct Measuring {
    explicit Measuring(const std::vector<std::string>& options = {"--controller", "C1001,192.0.2.11,K2001,192.0.2.21",
                                                                   "--controller", "C1002,192.0.2.12,K2002,192.0.2.22"})
        : driver(DriverPeer::Script(options))
    {
        EXPECT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
        EXPECT_NE(driver.WaitForLine("command received 284"), "");
    }

    int Initialise(uint16_t flags, e_measureMode mode, uint16_t markers = 2)
    {
        KSettings settings = SettingsFile(api, dir, flags, mode, markers);
        api.SetSettings(&settings);
        return api.Initialise();
    }

    // How many commands of the class the driver received, once it has read everything sent
    // before.
    std::size_t Received(const std::string& number)
    {
        EXPECT_EQ(api.RunUnitTests(), 0) << LastError(api);
        EXPECT_NE(driver.WaitForLine("command received 285"), "");
        return driver.LinesWith("command received " + number + " ").size();
    }

    TempDir dir;
    DriverPeer driver;
    KOrvaneAPI api;
};

// Every member of a settings record, to compare two records as a whole.
std::string Described(const KSettings& settings)
{
    std::string text = "requested " + std::to_string(settings.GetRequestedData()) + " exposure "
                       + std::to_string(settings.GetExposurePeriod()) + "/"
                       + std::to_string(settings.GetExposureActiveInterval()) + " cycle "
                       + std::to_string(settings.GetCyclePeriod()) + " offset "
                       + std::to_string(settings.GetTimeInterpolationOffset()) + " exchange "
                       + std::to_string(settings.GetDataExchangeMode()) + " mode "
                       + std::to_string(settings.GetMeasureModeParameters()) + " markers";
    for (int port = 0; port < 5; ++port)
        text += " " + std::to_string(settings.GetMarkersOnPort(port));
    return text;
}

uint16_t CycleNumber(KOrvaneAPI& api, uint16_t controller = 0)
{
    KData* view = api.GetCycleData(controller);
    return view != nullptr ? view->GetCycleNumber() : 0;
}

}

TEST(OrvaneAPI, RegisteredWithTheDriverOfTwoControllers)
{
    DriverPeer driver(DriverPeer::Script({"--controller", "C1001,192.0.2.11,K2001,192.0.2.21,7/8", "--controller",
                                          "C1002,192.0.2.12"}));
    KOrvaneAPI api;
    // The empty entry that counting adds is no driver: the one that answers is still chosen.
    ASSERT_EQ(api.GetNumberOfDetectedDrivers(), 1);
    ASSERT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
    ASSERT_EQ(api.GetNumberOfDetectedDrivers(), 2);
    char names[2][16];
    std::memset(names, 'x', sizeof names);
    char* list[] = {names[0], names[1]};
    ASSERT_EQ(api.GetDetectedDriverList(list), 0);
    EXPECT_STREQ(names[0], "");
    EXPECT_STREQ(names[1], "192.0.2.1");

    int controllers = 0;
    ASSERT_EQ(api.GetNumberOfControllers(&controllers), 0);
    EXPECT_EQ(controllers, 2);
    const struct {
        int controller, camera;
        KControllerState_t controllerState;
        KCameraState_t cameraState;
        const char* name;
    } rows[] = {
        {0, 0, ControllerState_measure, T850CameraState_measureStream, "Running-Measure"},
        {1, 0, ControllerProcessState_running, T850CameraProcessState_running, "Running"},
        {0, 1, ControllerState_measure, T850CameraState_undefined, "Running-Measure"},
        {2, 0, ControllerState_undefined, T850CameraState_undefined, "Running-Undefined"},
        {8, 0, ControllerState_undefined, T850CameraState_undefined, "Running-Undefined"},
        {-1, 0, ControllerState_undefined, T850CameraState_undefined, "Running-Undefined"},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.controller);
        KControllerState_t controllerState = ControllerState_error;
        KCameraState_t cameraState = T850CameraState_error;
        EXPECT_EQ(api.GetControllerState(row.controller, &controllerState), 0);
        EXPECT_EQ(api.GetCameraState(row.controller, row.camera, &cameraState), 0);
        EXPECT_EQ(controllerState, row.controllerState);
        EXPECT_EQ(cameraState, row.cameraState);
        EXPECT_EQ(ControllerStateName(api, row.controller), row.name);
    }
    // A name cut to the length given, without a terminator; a length below 1 writes nothing.
    char cut[8] = {};
    int length = 3;
    EXPECT_EQ(api.GetCameraStateName(0, 0, cut, length), 0);
    EXPECT_STREQ(cut, "Run");
    length = 0;
    cut[0] = 'x';
    EXPECT_EQ(api.GetCameraStateName(0, 0, cut, length), 0);
    EXPECT_EQ(cut[0], 'x');

    KSystemInformation* information = api.GetSystemInformation();
    EXPECT_EQ(information->GetNumberOfControllers(), 2);
    EXPECT_EQ(information->GetHardwareSerialNumberController(1), "C1002");
    EXPECT_EQ(information->GetControllerIpAddress(0), "192.0.2.11");
    EXPECT_EQ(information->GetConnectedCameras(0), 1);
    EXPECT_EQ(information->GetConnectedCameras(1), 0);
    EXPECT_EQ(information->GetHardwareSerialNumberCamera(0, 0), "K2001");
    EXPECT_TRUE(api.IsDataValid());
}

TEST(OrvaneAPI, ADriverErrorAndNoDriverAtAll)
{
    {
        DriverPeer driver(DriverPeer::Script({"--on", "281=error:501=motor stalled"}));
        KOrvaneAPI api;
        EXPECT_EQ(api.RegisterWithDriver(""), 1);
        EXPECT_EQ(api.GetLastErrorCode(), 501);
        EXPECT_TRUE(api.HasError(29100));
        EXPECT_TRUE(api.HasError(35300));
    }
    DriverPeer nobody(DriverPeer::Script({"--no-answer"}));
    KOrvaneAPI api;
    EXPECT_EQ(api.RegisterWithDriver(""), 1);
    EXPECT_TRUE(api.HasError(35300));
    EXPECT_FALSE(api.HasError(501)) << "a new tree";
    int length = 0;
    ASSERT_FALSE(api.GetLastErrorString(nullptr, length));
    std::vector<char> message(static_cast<std::size_t>(length));
    ASSERT_TRUE(api.GetLastErrorString(message.data(), length));
    EXPECT_NE(std::string(message.data()).find("Error Codes: "), std::string::npos) << message.data();
    EXPECT_NE(std::string(message.data()).find("35300"), std::string::npos) << message.data();
}

TEST(OrvaneAPI, TheDriverHearsTheExitOnceWhenTheLastCopyGoes)
{
    DriverPeer driver(DriverPeer::Script({}));
    auto* first = new KOrvaneAPI;
    ASSERT_EQ(first->RegisterWithDriver(""), 0) << LastError(*first);
    {
        KOrvaneAPI copy(*first);
        KOrvaneAPI assigned;
        assigned = copy;
        delete first;
        int controllers = 0;
        EXPECT_EQ(assigned.GetNumberOfControllers(&controllers), 0) << "the connection is still there";
        EXPECT_EQ(controllers, 1);
        EXPECT_EQ(driver.LinesWith("received 272").size(), 0u);
    }
    EXPECT_EQ(BodyOf(driver.WaitForLine("command received 272 exit")), "0700");
    EXPECT_EQ(driver.Finish(), 0);
    EXPECT_EQ(driver.LinesWith("received 272").size(), 1u);
}

TEST(OrvaneAPI, LaunchFtToolAsksTheDeviceWithTheSerialNumber)
{
    // Nine controllers: the ninth is beyond the eight the client API serves.
    std::vector<std::string> options {"--controller", "C1001,192.0.2.11,K2001,192.0.2.21", "--controller",
                                      "C1002,192.0.2.12"};
    for (int i = 3; i <= 9; ++i) {
        options.push_back("--controller");
        options.push_back("C100" + std::to_string(i) + ",192.0.2." + std::to_string(10 + i) + ",K200"
                          + std::to_string(i) + ",192.0.2." + std::to_string(20 + i));
    }
    DriverPeer driver(DriverPeer::Script(options));
    KOrvaneAPI api;
    ASSERT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
    ASSERT_EQ(api.GetSystemInformation()->GetNumberOfControllers(), 9);

    // No device of that number: 1, nothing is asked, and the tree is a new one, empty: no code
    // names that failure, and the earlier failure's is not this one's.
    for (const char* serial : {"C9999", "", "C1009", "K2009", "192.0.2.11"}) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(api.GetControllerState(0, nullptr), 1);
        EXPECT_EQ(api.LaunchFtTool(serial), 1);
        EXPECT_EQ(api.GetLastErrorCode(), 0);
        EXPECT_FALSE(api.HasError(92103));
    }

    const struct {
        const char* serial;
        const char* line;
    } rows[] = {
        {"C1001", "command received 282 fileTransferController"},
        {"K2001", "command received 283 fileTransferCamera"},
        {"C1002", "command received 282 fileTransferController"},
        {"K2008", "command received 283 fileTransferCamera"},
    };
    const char* fields[] = {
        "server 7 controller 0 type 4 source \"\" destination \"\" size 0",
        "server 7 controller 0 camera 0 type 4 source \"\" destination \"\" size 0",
        "server 7 controller 1 type 4 source \"\" destination \"\" size 0",
        "server 7 controller 7 camera 0 type 4 source \"\" destination \"\" size 0",
    };
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        SCOPED_TRACE(rows[i].serial);
        EXPECT_EQ(api.LaunchFtTool(rows[i].serial), 0);
        const std::string line = driver.WaitForLine(rows[i].line);
        ASSERT_NE(line, "");
        EXPECT_EQ(line.substr(line.rfind(": ") + 2), fields[i]);
    }
    EXPECT_EQ(driver.LinesWith("command received 282").size() + driver.LinesWith("command received 283").size(), 4u);
}

TEST(OrvaneAPI, LaunchFtToolFailsWhenTheDriverRefuses)
{
    DriverPeer driver(DriverPeer::Script({"--on", "282=error:501=no file-transfer server", "--on",
                                          "283=error:502=camera busy"}));
    KOrvaneAPI api;
    ASSERT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
    for (const auto& row : {std::make_pair("C1001", 501), std::make_pair("K2001", 502)}) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(api.LaunchFtTool(row.first), 1);
        EXPECT_EQ(api.GetLastErrorCode(), row.second);
        EXPECT_TRUE(api.HasError(29100));
    }
    EXPECT_TRUE(api.HasError(35326));
}

TEST(OrvaneAPI, PolledCyclesInTheViewsTheSettingsAskFor)
{
    Measuring measuring;
    KOrvaneAPI& api = measuring.api;
    const struct {
        uint16_t flags;
        bool pose;
    } rows[] = {
        {0x2D, true},
        {0x1D, false},
        // Both asked for: the marker positions win, and the view shows them.
        {0x30, false},
        {0x10, false},
    };
    uint16_t previous = 0;
    for (const auto& row : rows) {
        SCOPED_TRACE(row.flags);
        ASSERT_EQ(measuring.Initialise(row.flags, StreamAll), 0) << LastError(api);
        ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
        ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
        const uint16_t n = CycleNumber(api);
        EXPECT_EQ(n, previous + 2);
        previous = n;
        for (uint16_t controller : {0, 1}) {
            SCOPED_TRACE(controller);
            ASSERT_NE(api.GetCycleData(controller), nullptr);
            EXPECT_EQ(CycleNumber(api, controller), n);
            if (row.pose) {
                auto* view = static_cast<KData6D*>(api.GetCycleData(controller));
                double pose[7] = {};
                ASSERT_TRUE(view->GetProbeWRTCamera(pose));
                // The driver's pose: the translation (n, c, 1), a rotation by 90 degrees about z.
                EXPECT_EQ(pose[0], n);
                EXPECT_EQ(pose[1], controller);
                EXPECT_EQ(pose[2], 1.0);
                const double half = std::sqrt(0.5);
                const double quaternion[4] = {0, 0, half, half};
                for (int i = 0; i < 4; ++i)
                    EXPECT_NEAR(pose[3 + i], quaternion[i], 1e-12) << i;
                EXPECT_EQ(view->GetFieldOfViewZone(), controller);
            } else {
                auto* view = static_cast<KDataXYZ*>(api.GetCycleData(controller));
                ASSERT_EQ(view->GetNumberOfMarkers(), 2);
                double x = 0, y = 0, z = 0;
                ASSERT_TRUE(view->GetPosition(1, &x, &y, &z));
                EXPECT_EQ(x, n);
                EXPECT_EQ(y, 1.0);
                EXPECT_EQ(z, controller);
            }
            KDataCentroids* centroids = api.GetCycleCentroids(controller, 0);
            ASSERT_EQ(centroids != nullptr, (row.flags & 0x04) != 0);
            if (centroids != nullptr) {
                EXPECT_EQ(centroids->GetCycleNumber(), n);
                EXPECT_EQ(centroids->GetNumberOfExposures(), 2);
                // Each field in its getter, as the guide says the driver sends them.
                EXPECT_EQ(centroids->GetCentroid(1, 2), n + 0.2f);
                EXPECT_EQ(centroids->GetCentroidStdDev(1, 2), 0.5f);
                EXPECT_EQ(centroids->GetMaxIntensity(0, 1), 101);
                EXPECT_EQ(centroids->GetMinIntensity(0, 2), 2);
                EXPECT_EQ(centroids->GetTimeStamp(1), n);
                EXPECT_EQ(centroids->IsVisible(1, 0), 1);
            }
            KDataPixels* pixels = api.GetCyclePixels(controller, 0);
            ASSERT_EQ(pixels != nullptr, (row.flags & 0x01) != 0);
            if (pixels != nullptr) {
                EXPECT_EQ(pixels->GetCycleNumber(), n);
                EXPECT_EQ(pixels->WindowSize(1), 40);
                ASSERT_NE(pixels->Pixels(1, 1), nullptr);
                EXPECT_EQ(pixels->Pixels(1, 1)[39], 40);
                EXPECT_EQ(pixels->LastPixel(1, 2), pixels->Pixels(1, 2) + 39);
                EXPECT_EQ(*pixels->LastPixel(1, 2), 41);
                EXPECT_EQ(pixels->ExposureInterval(1, 2), n);
                EXPECT_EQ(pixels->TimeStamp(1), n);
                EXPECT_EQ(pixels->FirstPixelIndex(1, 2), 0);
                const uint32_t statistics[] = {pixels->MaxIntensity(1, 2),  pixels->MinIntensity(1, 2),
                                               pixels->AverageIntensity(1, 2), pixels->MaxConvoluted(1, 2),
                                               pixels->MaxOutsideConvoluted(1, 2), pixels->AverageConvoluted(1, 2)};
                EXPECT_EQ(std::vector<uint32_t>(std::begin(statistics), std::end(statistics)),
                          (std::vector<uint32_t> {4000, 10, 500, 300, 20, 100}));
            }
            KDataTemperatures* temperatures = api.GetCameraTemperatures(controller, 0);
            ASSERT_EQ(temperatures != nullptr, (row.flags & 0x08) != 0);
            if (temperatures != nullptr) {
                float t = 0;
                EXPECT_EQ(temperatures->GetSensorTemperature(&t, 3), 0);
                EXPECT_EQ(t, 23.0f + n / 1000.0f);
            }
        }
        // Slots of controllers the driver did not report show nothing; others are not there.
        ASSERT_NE(api.GetCycleData(7), nullptr);
        EXPECT_EQ(api.GetCycleData(7)->GetCycleNumber(), 0);
        EXPECT_EQ(api.GetCycleData(8), nullptr);
        EXPECT_EQ(api.GetCycleCentroids(0, 1), nullptr);
    }
    EXPECT_EQ(measuring.Received("279"), 8u);
}

// What the guide promises of the views' lifetimes: the views and the pixel addresses taken once
// stay what they were from cycle to cycle while the cycles keep their exposures, each showing
// the new cycle (read through the kept address, which the sanitizers check is alive).
TEST(OrvaneAPI, ViewsAndPixelAddressesStayFromCycleToCycle)
{
    Measuring measuring;
    KOrvaneAPI& api = measuring.api;
    ASSERT_EQ(measuring.Initialise(0x11, StreamAll), 0) << LastError(api);
    ASSERT_EQ(api.StartMeasurements(), 0) << LastError(api);
    KData* cycle = api.GetCycleData(0);
    KDataPixels* pixels = api.GetCyclePixels(0, 0);
    ASSERT_NE(pixels, nullptr);
    ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
    uint16_t* const first = pixels->Pixels(1, 1);
    uint16_t* const last = pixels->LastPixel(1, 1);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(pixels->FirstPixel(1, 1), first);
    EXPECT_EQ(last - first + 1, 40) << "a window of WindowSize values";
    uint16_t previous = cycle->GetCycleNumber();
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
        EXPECT_EQ(api.GetCycleData(0), cycle);
        EXPECT_EQ(api.GetCyclePixels(0, 0), pixels);
        const uint16_t n = cycle->GetCycleNumber();
        EXPECT_NE(n, previous);
        previous = n;
        EXPECT_EQ(pixels->GetCycleNumber(), n);
        EXPECT_EQ(pixels->ExposureInterval(1, 2), n);
        EXPECT_EQ(pixels->Pixels(1, 1), first);
        EXPECT_EQ(pixels->LastPixel(1, 1), last);
        EXPECT_EQ(first[39], 40);
        EXPECT_EQ(*last, 40);
    }
    EXPECT_EQ(api.StopMeasurements(false), 0) << LastError(api);
}

// A poll hands out the cycle the driver sent for it, after polls that failed as well: one
// whose cycle came after the data connection's wait of 100 ms, or whose answer did not parse,
// leaves its cycle behind, and the next poll drops what waits before it asks. Each poll is
// over, and its cycle sent, before the next one asks.
TEST(OrvaneAPI, APollHandsOutTheCycleSentForIt)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        int polls;
    } rows[] = {
        {"a cycle later than the wait", {"--on", "279#2=ack,late:400,cycle"}, 5},
        {"failed polls in a row",
         {"--on", "279#2=ack:body", "--on", "279#3=ack,late:400,cycle", "--on", "279#4=ack:body"}, 7},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Measuring measuring(row.options);
        KOrvaneAPI& api = measuring.api;
        ASSERT_EQ(measuring.Initialise(0x10, StreamAll), 0) << LastError(api);
        for (int poll = 1; poll <= row.polls; ++poll) {
            const int result = api.NextCycle();
            const std::string line = measuring.driver.WaitForLine("data sent CycleData cycle ");
            const std::string key = "CycleData cycle ";
            ASSERT_NE(line, "") << "poll " << poll << ": no cycle sent";
            const int sent = std::atoi(line.c_str() + line.find(key) + key.size());
            if (result == 0) {
                EXPECT_EQ(CycleNumber(api), sent) << "poll " << poll << ": the driver sent cycle " << sent;
            }
        }
        EXPECT_EQ(api.NextCycle(), 0) << LastError(api);
    }
}

namespace {

// What a driver did so far is in time: every nextCycle it took has its cycle sent, and no spell of
// late cycles runs.
bool DriverInTime(DriverPeer& driver)
{
    const bool spell = !driver.LinesWith("data spell of late cycles for ").empty()
                       && driver.LinesWith("data spell of late cycles over").empty();
    return !spell
           && driver.LinesWith("data sent CycleData cycle ").size()
                  == driver.LinesWith("command received 279 ").size();
}

// Whether the driver sent the cycle of its last nextCycle before it answered it, with nothing
// else on the data connection in between.
bool LastCycleBeforeItsAnswer(DriverPeer& driver)
{
    const std::vector<std::string> lines = driver.LinesWith("");
    const auto asked = std::find_if(lines.rbegin(), lines.rend(), [](const std::string& line) {
        return line.rfind("command received 279 ", 0) == 0;
    });
    for (auto line = asked.base(); line != lines.end(); ++line) {
        if (line->rfind("data sent CycleData cycle ", 0) == 0)
            return true;
        if (line->rfind("command sent ", 0) == 0 || line->rfind("data ", 0) == 0)
            return false;
    }
    return false;
}

// An application that registers with the driver at the address (one of several drivers that
// answer) and polls every 10 ms through the driver's hiccup, each poll checked; see
// AHiccupCostsThePollsItTouchesAndNoPollTakesAnotherPollsCycle.
void PollThroughAHiccup(const std::string& address, DriverPeer& driver)
{
    TempDir dir;
    KOrvaneAPI api;
    std::string file = dir / "settings.lmx";
    ASSERT_EQ(api.SetDefaultSettings(&file[0]), 0) << LastError(api);
    {
        KArchiveXML archive(file, 0, true, "");
        ASSERT_EQ(archive.Open(false), 0);
        ASSERT_EQ(archive.WriteObject("OnlyConnectToLocalDrivers", static_cast<unsigned short>(0)), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    ASSERT_EQ(api.LoadSettings(&file[0]), 0) << LastError(api);
    ASSERT_EQ(api.RegisterWithDriver(address), 0) << LastError(api);
    ASSERT_NE(driver.WaitForLine("command received 284"), "");
    KSettings settings = SettingsFile(api, dir, 0x10, StreamAll);
    api.SetSettings(&settings);
    ASSERT_EQ(api.Initialise(), 0) << LastError(api);

    int failures = 0;
    // The polls that succeeded after one failed.
    int afterwards = 0;
    for (int poll = 1; afterwards < 20 && poll < 2000; ++poll) {
        const bool inTime = DriverInTime(driver);
        const std::size_t askedBefore = driver.LinesWith("command received 279 ").size();
        const int result = api.NextCycle();
        const int code = api.GetLastErrorCode();
        driver.TakeWrittenLines();
        // The driver numbers the cycle of every nextCycle, in the order asked.
        const std::size_t asked = driver.LinesWith("command received 279 ").size();
        if (inTime) {
            EXPECT_EQ(asked, askedBefore + 1) << "poll " << poll << " began with the driver in time";
        }
        if (result == 0) {
            EXPECT_EQ(asked, askedBefore + 1) << "poll " << poll << ": a cycle without a nextCycle";
            EXPECT_EQ(CycleNumber(api), asked) << "poll " << poll << ": the driver's cycle for the poll";
            afterwards += failures > 0 ? 1 : 0;
        } else {
            EXPECT_FALSE(inTime && asked == askedBefore + 1 && LastCycleBeforeItsAnswer(driver))
                << "poll " << poll << " began with the driver in time and was answered in time: " << LastError(api);
            EXPECT_TRUE(code == 2000 || code == KT850DriverProxy::kErrorCyclesOwed
                        || api.HasError(KT850DriverProxy::kErrorReadCycleData))
                << "poll " << poll << ": " << LastError(api);
            ++failures;
        }
        std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    EXPECT_GT(failures, 0) << "no hiccup";
    EXPECT_EQ(afterwards, 20) << "the polls did not come back";
}

}

// A hiccup of the data connection costs the polls it touches, and no poll hands out another poll's
// cycle, whatever the timing. From its fifth nextCycle on, the driver holds the cycle of one poll
// back (the answers on time) for 0.6 to 3 s, stalls the data connection for 1.2 to 5 s (then sends
// all it held), sends every cycle 150 ms late for 0.7 s, or sends a Status or a message of a class
// nobody knows on the data connection after its answer, the cycle 15 or 150 ms after it. Polling
// every 10 ms, a poll that succeeds asked for one cycle and hands out the one the driver sent for
// it; one that fails does so with the code of a cycle not come in time, owed or met by another
// message, and only while the driver is not in time (a cycle it was asked for not sent, or a spell
// running) or does not answer the poll in time. Once it is in time again the polls succeed by
// themselves: the data connection is not given up. Each row's driver listens on an address of its
// own, found through one configuration service, and the rows run side by side, so that they take as
// long as the longest. (How many polls fail, and for how long, the benchmark bench_cycle_stream
// measures.)
TEST(OrvaneAPIPolls, AHiccupCostsThePollsItTouchesAndNoPollTakesAnotherPollsCycle)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
    } rows[] = {
        {"one cycle held back 600 ms", {"--on", "279#5=ack,late:600,cycle"}},
        {"one cycle held back 1050 ms", {"--on", "279#5=ack,late:1050,cycle"}},
        {"one cycle held back 1500 ms", {"--on", "279#5=ack,late:1500,cycle"}},
        {"one cycle held back 3000 ms", {"--on", "279#5=ack,late:3000,cycle"}},
        {"the data connection stalled 1.2 s", {"--on", "279#5=stall:1200,ack"}},
        {"the data connection stalled 2 s", {"--on", "279#5=stall:2000,ack"}},
        {"the data connection stalled 5 s", {"--on", "279#5=stall:5000,ack"}},
        {"every cycle 150 ms late for 0.7 s", {"--late-spell", "5:700:150"}},
        {"a Status, the cycle 15 ms late", {"--on", "279#5=ack,stray:status,late:15,cycle"}},
        {"a Status, the cycle 150 ms late", {"--on", "279#5=ack,stray:status,late:150,cycle"}},
        {"a class nobody knows, the cycle 15 ms late", {"--on", "279#5=ack,stray:unknown,late:15,cycle"}},
        {"a class nobody knows, the cycle 150 ms late", {"--on", "279#5=ack,stray:unknown,late:150,cycle"}},
    };
    const auto address = [](std::size_t row) { return "127.0.0." + std::to_string(10 + row); };
    std::vector<std::string> answers {"--no-connections"};
    for (std::size_t i = 0; i < std::size(rows); ++i)
        answers.insert(answers.end(), {"--answer", address(i)});
    DriverPeer discovery(DriverPeer::Script(answers));
    // Started here, before any row's thread: a driver is a process of its own.
    std::vector<std::unique_ptr<DriverPeer>> drivers;
    for (std::size_t i = 0; i < std::size(rows); ++i) {
        std::vector<std::string> options {"--no-config", "--listen", address(i)};
        options.insert(options.end(), rows[i].options.begin(), rows[i].options.end());
        drivers.push_back(std::make_unique<DriverPeer>(DriverPeer::Script(options)));
    }
    std::vector<std::thread> applications;
    for (std::size_t i = 0; i < std::size(rows); ++i)
        applications.emplace_back([&, i] {
            SCOPED_TRACE(rows[i].name);
            PollThroughAHiccup(address(i), *drivers[i]);
        });
    for (std::thread& application : applications)
        application.join();
}

namespace {

// The line of the driver's that says it sent the cycle, once it has; "" when it did not within 10 s.
std::string SentLine(DriverPeer& driver, int cycle)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    for (;;) {
        const std::vector<std::string> sent = driver.LinesWith("data sent CycleData cycle " + std::to_string(cycle) + " ");
        if (!sent.empty())
            return sent.front();
        if (std::chrono::steady_clock::now() > deadline)
            return "";
        driver.TakeWrittenLines();
    }
}

// The cycle the driver gave its n-th nextCycle, once it has sent it; 0 when it did not within 10 s.
int CycleOfNextCycle(DriverPeer& driver, std::size_t n)
{
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    std::vector<std::string> given;
    while ((given = driver.LinesWith("data cycle ")).size() < n) {
        if (std::chrono::steady_clock::now() > deadline)
            return 0;
        driver.TakeWrittenLines();
    }
    const int cycle = std::atoi(given[n - 1].c_str() + std::strlen("data cycle "));
    return SentLine(driver, cycle).empty() ? 0 : cycle;
}

}

// A stream's cycles are the ones the stream sent, and no cycle is handed out after one marked
// invalid until the mark is cleared, whatever became of the poll before. In one row the driver
// holds the cycle of the second poll back 1.5 s and the application starts measuring as that poll
// fails: the stream's first cycle is one the stream sent, not the held poll's (the stream's start
// waits for it and drops it), and the poll after StopMeasurements hands out its own. In the other the
// second poll's cycle comes 150 ms late, marked invalid: the poll that drops it fails with 35315,
// and so does every NextCycle until Resume, after which the next poll hands out its own cycle.
TEST(OrvaneAPIPolls, NoCallHandsOutACycleOfAnotherCallOrAfterAnInvalidOne)
{
    const struct {
        const char* name;
        const char* steps;  // the driver's for the second nextCycle
        bool streams;
        bool invalid;
    } rows[] = {
        {"a poll's cycle held back 1.5 s, then a stream", "ack,late:1500,cycle", true, false},
        {"a poll's cycle 150 ms late, marked invalid", "invalid,ack,late:150,cycle", false, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Measuring measuring({"--on", std::string("279#2=") + row.steps});
        KOrvaneAPI& api = measuring.api;
        DriverPeer& driver = measuring.driver;
        ASSERT_EQ(measuring.Initialise(0x10, StreamAll), 0) << LastError(api);
        ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
        EXPECT_EQ(CycleNumber(api), CycleOfNextCycle(driver, 1));
        api.NextCycle();
        if (row.streams) {
            // At once, while the held cycle is still owed.
            ASSERT_EQ(api.StartMeasurements(), 0) << LastError(api);
            int previous = 0;
            for (int call = 1; call <= 3; ++call) {
                ASSERT_EQ(api.NextCycle(), 0) << "call " << call << ": " << LastError(api);
                const int cycle = CycleNumber(api);
                const std::string line = SentLine(driver, cycle);
                EXPECT_NE(line.find(" streamed"), std::string::npos)
                    << "call " << call << " handed out cycle " << cycle << ", which the stream did not send: " << line;
                EXPECT_GT(cycle, previous) << "call " << call;
                previous = cycle;
            }
            ASSERT_EQ(api.StopMeasurements(false), 0) << LastError(api);
        }
        if (row.invalid) {
            // Whatever became of the poll, its cycle has been sent before the next one.
            ASSERT_NE(CycleOfNextCycle(driver, 2), 0);
            for (int call = 1; call <= 2; ++call) {
                EXPECT_EQ(api.NextCycle(), 1) << "call " << call << " handed out cycle " << CycleNumber(api);
                EXPECT_EQ(api.GetLastErrorCode(), KT850DriverProxy::kErrorInvalidDataCycle) << LastError(api);
                EXPECT_FALSE(api.IsDataValid()) << "call " << call;
            }
            ASSERT_EQ(api.Resume(), 0) << LastError(api);
        }
        ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
        EXPECT_EQ(CycleNumber(api), CycleOfNextCycle(driver, measuring.Received("279"))) << "the poll's own cycle";
    }
}

// A stream stays a stream: a message on the data connection that is no cycle of the stream (an
// acknowledgement, a message of a class nobody knows, a cycle cut short) fails the one NextCycle
// that meets it, and the next takes the next streamed cycle: no cycle the driver streamed is
// passed over while the calls succeed, and the driver is never asked for a cycle. A
// StartMeasurements whose StartStream failed (the driver refused it, and streams all the same)
// leaves the driver counted as streaming: every NextCycle fails with 35356 and asks for nothing
// until StartMeasurements succeeds; then the cycles come in order, the first stream's too.
TEST(OrvaneAPIDataFaults, AStreamStaysAStream)
{
    const struct {
        const char* name;
        std::vector<std::string> options;
        bool startFails;
    } rows[] = {
        {"an acknowledgement in place of cycle 5", {"--stream-burst", "12", "--cycle-fault", "5:foreign"}, false},
        {"a message of an unknown class in place of cycle 5", {"--stream-burst", "12", "--cycle-fault", "5:unknown"},
         false},
        {"cycle 5 cut short", {"--stream-burst", "12", "--cycle-fault", "5:cut"}, false},
        {"StartStream refused while the driver streams", {"--stream-burst", "12", "--on", "275#1=error:27501=busy"},
         true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.name);
        Measuring measuring(row.options);
        KOrvaneAPI& api = measuring.api;
        ASSERT_EQ(measuring.Initialise(0x20, StreamAll), 0) << LastError(api);
        std::vector<int> expected;
        if (row.startFails) {
            EXPECT_EQ(api.StartMeasurements(), 1);
            EXPECT_EQ(api.GetLastErrorCode(), 27501) << LastError(api);
            ASSERT_NE(measuring.driver.WaitForLine("stream burst sent: 12 cycles"), "");
            for (int call = 1; call <= 3; ++call) {
                EXPECT_EQ(api.NextCycle(), 1) << "call " << call << " took cycle " << CycleNumber(api);
                EXPECT_EQ(api.GetLastErrorCode(), KT850DriverProxy::kErrorStreamNotRunning) << LastError(api);
                EXPECT_FALSE(api.IsInStreamState());
            }
            for (int n = 1; n <= 24; ++n)
                expected.push_back(n);
        } else {
            for (int n = 1; n <= 12; ++n)
                if (n != 5)
                    expected.push_back(n);
        }
        ASSERT_EQ(api.StartMeasurements(), 0) << LastError(api);
        ASSERT_NE(measuring.driver.WaitForLine("stream burst sent: 12 cycles"), "");

        std::vector<int> handedOut;
        std::vector<int> failedCalls;
        const int calls = row.startFails ? 24 : 12;
        for (int call = 1; call <= calls; ++call) {
            if (api.NextCycle() == 0) {
                handedOut.push_back(CycleNumber(api));
            } else {
                failedCalls.push_back(call);
                EXPECT_TRUE(api.HasError(35314)) << LastError(api);
            }
            EXPECT_TRUE(api.IsInStreamState()) << "call " << call;
        }
        EXPECT_EQ(handedOut, expected);
        EXPECT_EQ(failedCalls, row.startFails ? std::vector<int> {} : std::vector<int> {5});
        EXPECT_EQ(measuring.Received("279"), 0u) << "a cycle was asked of a streaming driver";
        EXPECT_EQ(api.StopMeasurements(false), 0) << LastError(api);
    }
}

TEST(OrvaneAPI, AStreamThisApplicationStartsAndStops)
{
    Measuring measuring;
    KOrvaneAPI& api = measuring.api;
    ASSERT_EQ(measuring.Initialise(0x10, StreamAll), 0) << LastError(api);
    ASSERT_EQ(api.StartMeasurements(), 0) << LastError(api);
    EXPECT_TRUE(api.IsInStreamState());
    uint16_t previous = 0;
    for (int i = 0; i < 3; ++i) {
        ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
        if (previous != 0) {
            EXPECT_EQ(CycleNumber(api), previous + 1) << "every streamed cycle in turn";
        }
        previous = CycleNumber(api);
    }
    ASSERT_EQ(api.StopMeasurements(false), 0) << LastError(api);
    EXPECT_FALSE(api.IsInStreamState());
    for (const char* number : {"270", "273", "275", "276", "274"})
        EXPECT_EQ(measuring.Received(number), 1u) << number;
    EXPECT_EQ(measuring.Received("279"), 0u) << "a stream is not asked for each cycle";
}

TEST(OrvaneAPI, AnInvalidCycleFailsUntilResumed)
{
    Measuring measuring({"--invalid-cycle", "2"});
    KOrvaneAPI& api = measuring.api;
    ASSERT_EQ(measuring.Initialise(0x10, StreamAll), 0) << LastError(api);
    ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
    EXPECT_EQ(api.NextCycle(), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 35315);
    EXPECT_FALSE(api.IsDataValid());
    EXPECT_EQ(api.NextCycle(), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 35315);
    ASSERT_EQ(api.Resume(), 0) << LastError(api);
    EXPECT_TRUE(api.IsDataValid());
    ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
    EXPECT_EQ(CycleNumber(api), 3);
}

TEST(OrvaneAPI, BufferedCyclesDownloadedWhenAllowed)
{
    Measuring measuring({"--buffered-cycles", "5", "--on", "281=devices,status,buffersize:4096"});
    KOrvaneAPI& api = measuring.api;
    EXPECT_EQ(api.GetCycleDataBufferSize(), 4096u);
    EXPECT_FALSE(api.IsInBufferedMeasureMode());
    ASSERT_EQ(measuring.Initialise(0x20, BufferedLinear), 0) << LastError(api);
    EXPECT_TRUE(api.IsInBufferedMeasureMode());
    uint32_t count = 0;
    ASSERT_EQ(api.GetNumberOfBufferedCycles(&count), 0) << LastError(api);
    EXPECT_EQ(count, 5u);
    EXPECT_EQ(api.GetNumberOfBufferedCycles(nullptr), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 92103);

    EXPECT_EQ(api.NextCycle(), 1) << "not allowed yet";
    EXPECT_EQ(api.GetLastErrorCode(), 35351);
    ASSERT_EQ(api.EnableBufferedCyclesDownload(), 0) << LastError(api);
    for (uint16_t cycle = 1; cycle <= 5; ++cycle) {
        ASSERT_EQ(api.NextCycle(), 0) << cycle << LastError(api);
        EXPECT_EQ(CycleNumber(api), cycle);
        double pose[7] = {};
        ASSERT_TRUE(static_cast<KData6D*>(api.GetCycleData(0))->GetProbeWRTCamera(pose));
        EXPECT_EQ(pose[0], cycle);
    }
    EXPECT_EQ(api.NextCycle(), 1) << "the end of the buffer";
    EXPECT_EQ(CycleNumber(api), 5);
    EXPECT_EQ(measuring.Received("287"), 1u);

    // A stream mode has no buffered cycles.
    ASSERT_EQ(measuring.Initialise(0x20, StreamAll), 0) << LastError(api);
    EXPECT_FALSE(api.IsInBufferedMeasureMode());
    EXPECT_EQ(api.GetNumberOfBufferedCycles(&count), 1);
    EXPECT_EQ(api.GetLastErrorCode(), 35345);
}

TEST(OrvaneAPI, SettingsGivenAreTheSettingsSent)
{
    // What the application gives: each member apart from the record's defaults.
    KSettings given;
    given.SetRequestedData(0x14);
    given.SetExposurePeriod(2500);
    given.SetExposureActiveInterval(1200);
    given.SetCyclePeriod(25000);
    given.SetTimeInterpolationOffset(-7);
    given.SetDataExchangeMode(StreamAll);
    given.SetMeasureModeParameters(3);
    given.SetMarkersOnPort(1, 3);
    const std::string sent = "requested 0x0014 cycle-period 25000 intensity ";
    const std::string markers = " markers 3 exchange 1,0,0,0 ";

    // Where the application was when it gave them, and what the settings sent hold beyond the
    // record: the driver's own settings, or those the proxy defaulted or loaded.
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::function<void(Measuring&)> before;
        std::function<void(Measuring&)> after;
        int intensity;
    } rows[] = {
        {"given right after registration, over the settings the driver reports",
         {"--on", "281=devices,status,settings"}, [](Measuring&) {}, [](Measuring&) {}, 900},
        {"given after defaults were written", {},
         [](Measuring& m) {
             std::string file = m.dir / "defaults.lmx";
             ASSERT_EQ(m.api.SetDefaultSettings(&file[0]), 0) << LastError(m.api);
         },
         [](Measuring&) {}, 2000},
        {"given before defaults were written", {}, [](Measuring&) {},
         [](Measuring& m) {
             std::string file = m.dir / "defaults.lmx";
             ASSERT_EQ(m.api.SetDefaultSettings(&file[0]), 0) << LastError(m.api);
         },
         2000},
        {"given after a file was loaded", {},
         [](Measuring& m) {
             std::string file = m.dir / "loaded.lmx";
             ASSERT_EQ(m.api.SetDefaultSettings(&file[0]), 0) << LastError(m.api);
             ASSERT_EQ(m.api.LoadSettings(&file[0]), 0) << LastError(m.api);
         },
         [](Measuring&) {}, 2000},
    };
    // The defaults, as an application that never gave a record sees them.
    TempDir dir;
    KOrvaneAPI fresh;
    std::string defaultsFile = dir / "defaults.lmx";
    ASSERT_EQ(fresh.SetDefaultSettings(&defaultsFile[0]), 0) << LastError(fresh);
    const std::string defaults = Described(*fresh.GetSettings());
    ASSERT_NE(defaults, Described(given));

    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Measuring m(row.options);
        row.before(m);
        m.api.SetSettings(&given);
        row.after(m);
        EXPECT_EQ(Described(*m.api.GetSettings()), Described(given)) << "GetSettings shows the record given";
        ASSERT_EQ(m.api.Initialise(), 0) << LastError(m.api);
        const std::string line = m.driver.WaitForLine("command received 271 ");
        EXPECT_NE(line.find(sent + std::to_string(row.intensity) + markers), std::string::npos) << line;
        EXPECT_EQ(Described(*m.api.GetSettings()), Described(given)) << "and the settings sent after Initialise";

        // Initialise has used the record: it waits no more, and defaults written now show.
        std::string later = m.dir / "later.lmx";
        ASSERT_EQ(m.api.SetDefaultSettings(&later[0]), 0) << LastError(m.api);
        EXPECT_EQ(Described(*m.api.GetSettings()), defaults) << "GetSettings shows the defaults written after Initialise";
    }
}

TEST(OrvaneAPI, AFailedInitialisationLeavesTheViewsOnTheObjectsThatAreLeft)
{
    // RunUnitTests has the driver report its controllers without cameras, Resume with them.
    Measuring measuring({"--controller", "C1001,192.0.2.11,K2001,192.0.2.21", "--controller",
                         "C1002,192.0.2.12,K2002,192.0.2.22", "--on", "285=devices:no-camera,ack", "--on",
                         "278=devices,ack"});
    KOrvaneAPI& api = measuring.api;
    ASSERT_EQ(measuring.Initialise(0x2D, StreamAll), 0) << LastError(api);
    ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
    KData* cycle = api.GetCycleData(0);
    KDataCentroids* centroids = api.GetCycleCentroids(0, 0);
    KDataPixels* pixels = api.GetCyclePixels(0, 0);
    KDataTemperatures* temperatures = api.GetCameraTemperatures(0, 0);
    ASSERT_EQ(centroids->GetCycleNumber(), 1);

    // So many markers that no message carries a cycle of both controllers: refused before
    // anything was replaced, the views show the last cycle still.
    EXPECT_EQ(measuring.Initialise(0x10, StreamAll, 2730), 1);
    EXPECT_TRUE(api.HasError(35349)) << LastError(api);
    EXPECT_EQ(api.GetCycleData(0), cycle);
    EXPECT_EQ(cycle->GetCycleNumber(), 1);
    EXPECT_EQ(centroids->GetCycleNumber(), 1);

    // No camera left: the driver's objects were replaced before the proxy refused them.
    ASSERT_EQ(api.RunUnitTests(), 0) << LastError(api);
    EXPECT_EQ(measuring.Initialise(0x10, StreamAll), 1);
    EXPECT_TRUE(api.HasError(35348)) << LastError(api);
    EXPECT_EQ(api.GetCycleData(0), cycle) << "the views stay";
    EXPECT_EQ(api.GetCycleCentroids(0, 0), centroids);
    EXPECT_EQ(cycle->GetCycleNumber(), 0) << "a new marker cycle";
    double pose[7] = {};
    EXPECT_FALSE(static_cast<KData6D*>(cycle)->GetProbeWRTCamera(pose)) << "no pose to show";
    EXPECT_EQ(centroids->GetCycleNumber(), 0);
    EXPECT_EQ(centroids->GetNumberOfExposures(), 0);
    EXPECT_EQ(pixels->Pixels(0, 0), nullptr);
    float t = 0;
    EXPECT_EQ(temperatures->GetSensorTemperature(&t, 0), 1);

    ASSERT_EQ(api.Resume(), 0) << LastError(api);
    ASSERT_EQ(measuring.Initialise(0x2D, StreamAll), 0) << LastError(api);
    ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
    EXPECT_EQ(api.GetCycleCentroids(0, 0)->GetCycleNumber(), CycleNumber(api));
    EXPECT_NE(CycleNumber(api), 0);
}

TEST(OrvaneAPI, AnotherApplicationOnTheSameDriver)
{
    const std::vector<std::string> otherMeasures {"--controller", "C1001,192.0.2.11,K2001,192.0.2.21,8/5"};
    const struct {
        const char* what;
        std::vector<std::string> options;
        std::function<void(Measuring&)> run;
        std::vector<std::pair<const char*, std::size_t>> received;
    } rows[] = {
        {"Initialise while another application measures", otherMeasures,
         [](Measuring& m) {
             EXPECT_EQ(m.Initialise(0x14, StreamAll), 0) << LastError(m.api);
             ASSERT_NE(m.api.GetCycleCentroids(0, 0), nullptr) << "the views are made all the same";
             EXPECT_EQ(m.api.GetCycleCentroids(0, 0)->GetCycleNumber(), 0);
         },
         {{"271", 1}, {"278", 1}, {"270", 0}}},
        {"StopMeasurements(false) of one that did not start the measurement", otherMeasures,
         [](Measuring& m) {
             ASSERT_EQ(m.Initialise(0x10, StreamAll), 0) << LastError(m.api);
             EXPECT_EQ(m.api.StartMeasurements(), 0) << LastError(m.api);
             EXPECT_EQ(m.api.StopMeasurements(false), 0) << LastError(m.api);
         },
         {{"273", 0}, {"275", 1}, {"276", 1}, {"274", 0}}},
        {"StopMeasurements(true) stops it all the same", otherMeasures,
         [](Measuring& m) {
             ASSERT_EQ(m.Initialise(0x10, StreamAll), 0) << LastError(m.api);
             EXPECT_EQ(m.api.StartMeasurements(), 0) << LastError(m.api);
             EXPECT_EQ(m.api.StopMeasurements(true), 0) << LastError(m.api);
         },
         {{"273", 0}, {"276", 1}, {"274", 1}}},
        {"Initialise before any settings continues with the driver's", {"--on", "281=devices,status,settings"},
         [](Measuring& m) {
             ASSERT_EQ(m.api.Initialise(), 0) << LastError(m.api);
             EXPECT_EQ(m.api.GetSettings()->GetCyclePeriod(), 20000u);
             ASSERT_EQ(m.api.NextCycle(), 0) << LastError(m.api);
             EXPECT_EQ(static_cast<KDataXYZ*>(m.api.GetCycleData(0))->GetNumberOfMarkers(), 10);
         },
         {{"270", 1}, {"271", 1}}},
        {"a driver that refuses to measure", {"--on", "273=error:501=lamp broken"},
         [](Measuring& m) {
             ASSERT_EQ(m.Initialise(0x10, StreamAll), 0) << LastError(m.api);
             EXPECT_EQ(m.api.StartMeasurements(), 1);
             EXPECT_EQ(m.api.GetLastErrorCode(), 501);
             EXPECT_TRUE(m.api.HasError(35306));
             EXPECT_FALSE(m.api.IsInStreamState());
         },
         {{"273", 1}, {"275", 0}}},
        {"ShutDown", {},
         [](Measuring& m) { EXPECT_EQ(m.api.ShutDown(3), 0) << LastError(m.api); },
         {{"277", 1}}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        Measuring measuring(row.options);
        row.run(measuring);
        for (const auto& received : row.received)
            EXPECT_EQ(measuring.Received(received.first), received.second) << received.first;
    }
}

// Defaults that could not be written change nothing: the settings loaded stay what GetSettings
// shows and what a later SaveSettings writes back to the loaded file.
TEST(OrvaneAPI, DefaultsThatCannotBeWrittenChangeNothing)
{
    TempDir dir;
    const std::string folder = dir / "a folder";
    std::filesystem::create_directory(folder);
    const struct {
        const char* what;
        std::string name;
        std::vector<int> codes;  // the root last
    } rows[] = {
        {"a folder that does not exist", dir / "no such directory/defaults.lmx", {35316, 1120, 1134}},
        {"a folder in the file's place", folder, {35316, 1120, 1134}},
        {"an empty name", "", {35316, 1124}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        // A file with a cycle period of 12345 and 4 markers.
        std::string loaded = dir / "loaded.lmx";
        {
            KOrvaneAPI writer;
            ASSERT_EQ(writer.SetDefaultSettings(&loaded[0]), 0) << LastError(writer);
            KSettings settings(writer.GetSettings());
            settings.SetCyclePeriod(12345);
            settings.SetMarkersOnPort(0, 4);
            writer.SetSettings(&settings);
            ASSERT_EQ(writer.SaveSettings(&loaded[0]), 0) << LastError(writer);
        }
        KOrvaneAPI api;
        ASSERT_EQ(api.LoadSettings(&loaded[0]), 0) << LastError(api);
        std::string name = row.name;
        EXPECT_EQ(api.SetDefaultSettings(&name[0]), 1);
        EXPECT_EQ(api.GetLastErrorCode(), row.codes.back()) << LastError(api);
        for (int code : row.codes)
            EXPECT_TRUE(api.HasError(code)) << code << ": " << LastError(api);
        EXPECT_EQ(api.GetSettings()->GetCyclePeriod(), 12345u);
        EXPECT_EQ(api.GetSettings()->GetMarkersOnPort(0), 4);

        // An empty name saves to the file loaded.
        char remembered[] = "";
        ASSERT_EQ(api.SaveSettings(remembered), 0) << LastError(api);
        KOrvaneAPI reader;
        ASSERT_EQ(reader.LoadSettings(&loaded[0]), 0) << LastError(reader);
        EXPECT_EQ(reader.GetSettings()->GetCyclePeriod(), 12345u) << "the file keeps its values";
        EXPECT_EQ(reader.GetSettings()->GetMarkersOnPort(0), 4);
    }
}

namespace {

// How many commands of the class a driver received, once it has read everything sent before.
std::size_t ReceivedBy(KOrvaneAPI& api, DriverPeer& driver, const std::string& number)
{
    EXPECT_EQ(api.RunUnitTests(), 0) << LastError(api);
    EXPECT_NE(driver.WaitForLine("command received 285"), "");
    return driver.LinesWith("command received " + number + " ").size();
}

}

// Registering with a second driver, as an application does to come back after a lost
// connection, starts from the new driver's state. Driver A reports settings of its own (cycle
// period 20000) and is left in some state; driver B reports no settings, and in most rows no
// states (in one, no devices) either. Nothing of A's survives: not its reports, the stream it
// was asked for, its invalid cycle, its buffer figures or the download it allowed, nor the
// measurement this application started there; the application's own settings stay.
TEST(OrvaneAPIRegistration, ASecondRegistrationStartsFromTheNewDriversState)
{
    // An application's own settings, apart from A's (cycle period 20000).
    const auto ownSettings = [](KOrvaneAPI& api, const TempDir& dir, uint16_t flags, e_measureMode mode) {
        KSettings settings = SettingsFile(api, dir, flags, mode);
        settings.SetCyclePeriod(25000);
        api.SetSettings(&settings);
        ASSERT_EQ(api.Initialise(), 0) << LastError(api);
    };
    const std::vector<std::string> bWithoutStates {"--controller", "C2001,192.0.2.31,K2101,192.0.2.41", "--on",
                                                    "281=devices"};
    const struct {
        const char* what;
        std::vector<std::string> a;
        std::function<void(KOrvaneAPI&, const TempDir&, DriverPeer&)> onA;
        std::vector<std::string> b;
        // The controllers B reports, the first one's serial number ("Undefined" for none) and
        // the states of it and its camera.
        int controllersOnB;
        const char* controllerOnB;
        KControllerState_t stateOnB;
        KCameraState_t cameraStateOnB;
        std::function<void(KOrvaneAPI&, DriverPeer&)> onB;
        // Whether the application has settings of its own to send B.
        bool own;
    } rows[] = {
        {"another application streams on A, this one without settings of its own",
         {"--controller", "C1001,192.0.2.11,K2001,192.0.2.21,8/5", "--on", "281=devices,status,settings"},
         [](KOrvaneAPI& api, const TempDir&, DriverPeer&) {
             ASSERT_EQ(api.StartMeasurements(), 0) << LastError(api);
             ASSERT_TRUE(api.IsInStreamState());
         },
         {"--on", "281=ack"}, 0, "Undefined", ControllerState_undefined, T850CameraState_undefined, [](KOrvaneAPI&, DriverPeer&) {}, false},
        {"this application streams the newest cycles from A",
         {"--on", "281=devices,status,settings"},
         [&](KOrvaneAPI& api, const TempDir& dir, DriverPeer&) {
             ownSettings(api, dir, 0x10, StreamLatest);
             ASSERT_EQ(api.StartMeasurements(), 0) << LastError(api);
             ASSERT_TRUE(api.IsInStreamState());
             ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
         },
         {"--controller", "C2001,192.0.2.31,K2101,192.0.2.41,8/5"}, 1, "C2001", ControllerState_measureStream, T850CameraState_idle,
         [](KOrvaneAPI& api, DriverPeer& b) {
             // Another application measures on B: this one started nothing there.
             EXPECT_EQ(api.StopMeasurements(false), 0) << LastError(api);
             EXPECT_EQ(ReceivedBy(api, b, "276"), 1u);
             EXPECT_EQ(ReceivedBy(api, b, "274"), 0u) << "B's measurement stopped";
         },
         true},
        {"A's buffered cycles are half downloaded",
         {"--buffered-cycles", "5", "--on", "281=devices,status,settings,buffersize:4096"},
         [&](KOrvaneAPI& api, const TempDir& dir, DriverPeer&) {
             ownSettings(api, dir, 0x20, BufferedLinear);
             uint32_t count = 0;
             ASSERT_EQ(api.GetNumberOfBufferedCycles(&count), 0) << LastError(api);
             ASSERT_EQ(count, 5u);
             ASSERT_EQ(api.EnableBufferedCyclesDownload(), 0) << LastError(api);
             ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
             ASSERT_EQ(api.NextCycle(), 0) << LastError(api);
             ASSERT_EQ(CycleNumber(api), 2);
         },
         bWithoutStates, 1, "C2001", ControllerState_undefined, T850CameraState_undefined,
         [](KOrvaneAPI& api, DriverPeer& b) {
             EXPECT_EQ(api.GetLastErrorCode(), 35351) << "the download B allowed: " << LastError(api);
             // Allowed by B, the download asks B for its cycles instead of going on with A's.
             ASSERT_EQ(api.EnableBufferedCyclesDownload(), 0) << LastError(api);
             api.NextCycle();
             EXPECT_NE(CycleNumber(api), 3) << "A's next buffered cycle";
             EXPECT_EQ(ReceivedBy(api, b, "287"), 1u);
         },
         true},
        {"A's last cycle was invalid",
         {"--invalid-cycle", "1", "--on", "281=devices,status,settings"},
         [&](KOrvaneAPI& api, const TempDir& dir, DriverPeer&) {
             ownSettings(api, dir, 0x10, StreamAll);
             ASSERT_EQ(api.NextCycle(), 1);
             ASSERT_EQ(api.GetLastErrorCode(), 35315) << LastError(api);
             ASSERT_FALSE(api.IsDataValid());
         },
         bWithoutStates, 1, "C2001", ControllerState_undefined, T850CameraState_undefined, [](KOrvaneAPI&, DriverPeer&) {}, true},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(row.what);
        TempDir dir;
        KOrvaneAPI api;
        auto a = std::make_unique<DriverPeer>(DriverPeer::Script(row.a));
        ASSERT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
        ASSERT_NE(a->WaitForLine("command received 284"), "");
        ASSERT_EQ(api.GetDriverSettings()->GetCyclePeriod(), 20000u);
        row.onA(api, dir, *a);
        if (testing::Test::HasFatalFailure())
            return;
        // A goes away, B takes its place.
        EXPECT_EQ(a->Finish(), 0);
        a.reset();
        DriverPeer b(DriverPeer::Script(row.b));
        ASSERT_EQ(api.RegisterWithDriver(""), 0) << LastError(api);
        if (row.controllersOnB > 0) {
            ASSERT_NE(b.WaitForLine("command received 284"), "");
        }

        EXPECT_EQ(api.GetDriverSettings()->GetCyclePeriod(), 66666u) << "B reported none: the defaults";
        EXPECT_FALSE(api.IsInStreamState());
        EXPECT_TRUE(api.IsDataValid());
        EXPECT_EQ(api.GetCycleDataBufferSize(), 0u);
        KControllerState_t state = ControllerState_error;
        EXPECT_EQ(api.GetControllerState(0, &state), 0) << LastError(api);
        EXPECT_EQ(state, row.stateOnB);
        KCameraState_t cameraState = T850CameraState_error;
        EXPECT_EQ(api.GetCameraState(0, 0, &cameraState), 0) << LastError(api);
        EXPECT_EQ(cameraState, row.cameraStateOnB);
        EXPECT_EQ(api.GetSystemInformation()->GetHardwareSerialNumberController(0), row.controllerOnB);
        EXPECT_EQ(api.GetSystemInformation()->GetNumberOfControllers(), row.controllersOnB);
        // B was never told to stream: a cycle comes only when it is asked for one.
        if (api.NextCycle() == 0) {
            EXPECT_EQ(ReceivedBy(api, b, "279"), 1u) << "a cycle that B neither streamed nor was asked for";
        }
        row.onB(api, b);

        // Initialise sends B the application's own settings, or none: never A's.
        if (row.own) {
            EXPECT_EQ(api.GetSettings()->GetCyclePeriod(), 25000u);
            EXPECT_EQ(api.Initialise(), 0) << LastError(api);
            EXPECT_NE(b.WaitForLine("command received 271 ").find("cycle-period 25000 "), std::string::npos);
        } else {
            EXPECT_EQ(api.Initialise(), 1) << "B's defaults have no markers";
            EXPECT_EQ(api.GetLastErrorCode(), 35340) << LastError(api);
        }
        for (const std::string& line : b.LinesWith("command received 271 "))
            EXPECT_EQ(line.find("cycle-period 20000 "), std::string::npos) << line;
    }
}

// GetNumberOfBufferedCycles gives only the count that answers its own request: a driver that
// answers it otherwise fails the call, and the count of an earlier request is never handed out
// again. The rows are the driver's answers to one request after another.
TEST(OrvaneAPI, TheBufferedCountIsTheOneThatAnswersTheRequest)
{
    const struct {
        const char* answer;
        const char* steps;  // the driver's steps, after the class and request number
        int result;
        uint32_t count;     // what the call gives, or leaves
        int root;
    } rows[] = {
        {"the count", "buffered:5", 0, 5, 0},
        {"a plain acknowledgement", "ack", 1, 99, 35334},
        {"a count that answers nothing, then an acknowledgement", "buffered:9,ack", 1, 99, 35334},
        {"an error", "error:501=no buffer", 1, 99, 501},
        {"the count again", "buffered:9", 0, 9, 0},
        {"a plain acknowledgement after it", "ack", 1, 99, 35334},
    };
    std::vector<std::string> options;
    for (std::size_t i = 0; i < sizeof rows / sizeof rows[0]; ++i) {
        options.push_back("--on");
        options.push_back("286#" + std::to_string(i + 1) + "=" + rows[i].steps);
    }
    Measuring measuring(options);
    KOrvaneAPI& api = measuring.api;
    ASSERT_EQ(measuring.Initialise(0x20, BufferedLinear), 0) << LastError(api);
    for (const auto& row : rows) {
        SCOPED_TRACE(row.answer);
        uint32_t count = 99;
        EXPECT_EQ(api.GetNumberOfBufferedCycles(&count), row.result);
        EXPECT_EQ(count, row.count);
        if (row.result != 0) {
            EXPECT_EQ(api.GetLastErrorCode(), row.root) << LastError(api);
            EXPECT_TRUE(api.HasError(35334)) << LastError(api);
        }
    }
    EXPECT_EQ(measuring.Received("286"), sizeof rows / sizeof rows[0]);
}
