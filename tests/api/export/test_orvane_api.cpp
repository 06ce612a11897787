// The facade through the shared library against the fake measuring driver, in the test
// network: registration, the detected drivers, the devices' states, names and identities, a
// driver that reports an error, no driver at all, and the exit when the last copy goes.

#include "KOrvaneAPI.h"
#include "api/driver/driver_test_support.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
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

}

TEST(OrvaneAPI, RegisteredWithTheDriverOfTwoControllers)
{
    DriverPeer driver(DriverPeer::Script({"--controller", "C1001,192.0.2.11,K2001,192.0.2.21,7/8", "--controller",
                                          "C1002,192.0.2.12"}));
    KOrvaneAPI api;
    // The empty entry that counting adds is no driver: the one that answers is still chosen.
    ASSERT_EQ(api.GetNumberOfDetectedDrivers(), 1);
    ASSERT_EQ(api.RegisterWithDriver(""), 0);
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
    ASSERT_EQ(first->RegisterWithDriver(""), 0);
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
    ASSERT_EQ(api.RegisterWithDriver(""), 0);
    ASSERT_EQ(api.GetSystemInformation()->GetNumberOfControllers(), 9);

    // No device of that number: 1, nothing is asked and the error tree stays as it was.
    EXPECT_EQ(api.GetControllerState(0, nullptr), 1);
    for (const char* serial : {"C9999", "", "C1009", "K2009", "192.0.2.11"}) {
        SCOPED_TRACE(serial);
        EXPECT_EQ(api.LaunchFtTool(serial), 1);
        EXPECT_EQ(api.GetLastErrorCode(), 92103);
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
    ASSERT_EQ(api.RegisterWithDriver(""), 0);
    for (const auto& row : {std::make_pair("C1001", 501), std::make_pair("K2001", 502)}) {
        SCOPED_TRACE(row.first);
        EXPECT_EQ(api.LaunchFtTool(row.first), 1);
        EXPECT_EQ(api.GetLastErrorCode(), row.second);
        EXPECT_TRUE(api.HasError(29100));
    }
    EXPECT_TRUE(api.HasError(35326));
}
