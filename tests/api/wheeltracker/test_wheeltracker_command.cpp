// The wheel-tracker calibration command sent through a registered driver proxy to the fake
// measuring driver, in the test network.

#include "api/driver/KT850DriverProxy.h"
#include "api/driver/driver_test_support.h"
#include "api/wheeltracker/KMessageDriverProxy2Driver_WTSensorCalibData.h"
#include "api/wheeltracker/KWTCameraCalibData.h"
#include "api/wheeltracker/KWTProbeCalibData.h"
#include "api/wheeltracker/wheeltracker_support.h"
#include "framework/archive/error_codes.h"
#include "util/KClock.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// One lens with two parameters, no zones.
std::unique_ptr<KWTCameraCalibData> Camera()
{
    Body body;
    body.U32(1).Append(LensBody(2.0, {0.25, -0.5})).U16(0);
    auto camera = std::make_unique<KWTCameraCalibData>(0);
    EXPECT_EQ(DecodeRecord(*camera, body), 0);
    return camera;
}

std::string Hex(const Bytes& bytes)
{
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (uint8_t byte : bytes) {
        text += digits[byte >> 4];
        text += digits[byte & 15];
    }
    return text;
}

}

TEST(DriverCalibrationCommand, TravelsWithTheServerIDAndWaitsForTheReply)
{
    const auto camera = Camera();
    KWTProbeCalibData probe;
    Registered registered({"--on", "289=late:300,buffersize:99,ack"});
    KMessageDriverProxy2Driver_WTSensorCalibData message(camera.get(), &probe, 5);
    ClearErrors();
    EXPECT_EQ(message.GenerateEvent(registered.proxy.get()), 0);
    EXPECT_EQ(message.GetServerID(), framepeer::kDefaultServerID);
    // It waited for the late reply: what the driver sent before it has been taken in.
    EXPECT_EQ(registered.proxy->GetBufferSize(), 99u);
    const std::string line = registered.driver.WaitForLine("command received 289 WTSensorCalibData #");
    ASSERT_NE(line, "");
    EXPECT_EQ(MessageNumberOf(line), std::to_string(message.GetMessageNumber()));
    EXPECT_EQ(BodyOf(line), Hex(EncodeBody(message)));
    EXPECT_EQ(line.substr(line.rfind(": ") + 2),
              "server 7 argument 5 calibration-bytes " + std::to_string(message.BodyLength() - 4));
}

TEST(DriverCalibrationCommand, FailsOnSilenceAndWithoutBothHalves)
{
    const auto camera = Camera();
    KWTProbeCalibData probe;
    SwitchingClock clock(false);
    Registered registered({"--on", "289=silent"}, &clock);
    clock.GoVirtual();

    KMessageDriverProxy2Driver_WTSensorCalibData complete(camera.get(), &probe, 1);
    const long long start = clock.VirtualNow();
    ClearErrors();
    EXPECT_EQ(complete.GenerateEvent(registered.proxy.get()), 28900);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {17003, 35312, 28900}));
    EXPECT_GT(clock.VirtualElapsedSince(start), 10000);
    EXPECT_LE(clock.VirtualElapsedSince(start), 10002);
    ASSERT_NE(registered.driver.WaitForLine("command received 289"), "");

    // The rest must succeed: on the test's clock a wait for the driver's reply runs out after
    // some thousand polls, sooner than a loaded machine may let the driver answer.
    registered.proxy->SetClock(KClock::System());
    KMessageDriverProxy2Driver_WTSensorCalibData incomplete(camera.get(), nullptr, 1);
    ClearErrors();
    EXPECT_EQ(incomplete.GenerateEvent(registered.proxy.get()), 28900);
    const std::vector<int> tree = ErrorCodes();
    ASSERT_FALSE(tree.empty());
    EXPECT_EQ(tree.front(), KMessageDriverProxy2Driver_WTSensorCalibData::kErrorIncomplete);
    EXPECT_EQ(tree.back(), 28900);
    ASSERT_EQ(registered.proxy->RunUnitTests(), 0);
    ASSERT_NE(registered.driver.WaitForLine("command received 285"), "");
    EXPECT_EQ(registered.driver.LinesWith("command received 289").size(), 1u);
}
