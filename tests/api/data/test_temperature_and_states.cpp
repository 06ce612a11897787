// Camera temperatures and the display names of the controller and camera states.
#include "api/data/KDeviceStates.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/record_test_support.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// Checks the camera temperature record and the name lookups for the two state tables. The
// temperature tests lay out eight floats as a body by hand, decode it into a record, read every
// sensor back through the getter and encode the record again, so that decoder, getter and encoder
// are held to the same bytes. Indices outside the sensors then show what a refused call returns,
// records and leaves alone. The last test walks one table that ties each state value to both
// enumerators and both names.
const float kTemperatures[8] = {21.5f, -3.25f, 40.0f, 0.0f, 100.125f, -9999.0f, 1e-3f, 37.0f};

Bytes Golden()
{
    Body body;
    for (float t : kTemperatures)
        body.F32(t);
    return body;
}

}

TEST(CameraTemperature, Minus9999UntilDecodedThenTheBodysFloats)
{
    KT850CameraTemperature record;
    for (int s = 0; s < 8; ++s) {
        // Starting from 0 shows that the -9999 was written by the getter and is not left over in
        // the variable.
        float t = 0;
        ASSERT_EQ(record.GetSensorTemperature(&t, s), 0);
        EXPECT_EQ(t, -9999.0f) << s;
    }

    ASSERT_EQ(record.BodyLength(), 32);
    ASSERT_EQ(DecodeBody(record, Golden()), 0);
    for (int s = 0; s < 8; ++s) {
        float t = 0;
        ASSERT_EQ(record.GetSensorTemperature(&t, s), 0);
        EXPECT_EQ(t, kTemperatures[s]) << s;
    }
    EXPECT_EQ(EncodeBody(record), Golden());

    ExpectEveryTruncationFails(Golden(), [] { return std::make_unique<KT850CameraTemperature>(); }, 15066);
    Bytes shortBody = Golden();
    // The flipped byte makes the sent sensor 0 differ from the stored 21.5. Without it, a decoder
    // that stored floats as they came in would pass the last check although it had overwritten
    // part of the record before running out at byte 31 of 32.
    shortBody[0] ^= 0xFF;
    shortBody.pop_back();
    EXPECT_NE(DecodeBody(record, shortBody), 0);
    float t = 0;
    record.GetSensorTemperature(&t, 0);
    EXPECT_EQ(t, kTemperatures[0]);
}

TEST(CameraTemperature, SensorOutsideZeroToSevenLeavesTheCallersFloat)
{
    const KT850CameraTemperature record;
    for (int sensor : {8, -1, 1000}) {
        float t = 12.5f;
        ClearErrors();
        EXPECT_EQ(record.GetSensorTemperature(&t, sensor), 8100) << sensor;
        EXPECT_EQ(t, 12.5f);
        // The refusal stands behind a first entry of 0, which is why its text is read at index 1.
        // Clearing in each pass keeps the code of the previous sensor out of the list.
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{0, 8100}));
        EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1),
                  "KT850CameraTemperature::memberfunction(sensorNr):  sensorNr out of range \n \t(KT850CAMERATEMPERATURE_SENSOR_INVALIDINPUT)");
    }
}

TEST(DeviceStates, DisplayNamesOfBothTables)
{
    struct Row {
        int value;
        KControllerState_t controller;
        const char* controllerName;
        KCameraState_t camera;
        const char* cameraName;
    };
    // The two name columns part at two values: 3 has a space for the controller and a hyphen for
    // the camera, and 9 names the camera in its text. Neither table can stand in for the other.
    const Row rows[] = {
        {0, ControllerProcessState_boot, "Booting", T850CameraProcessState_boot, "Booting"},
        {1, ControllerProcessState_network, "Network", T850CameraProcessState_network, "Network"},
        {2, ControllerProcessState_running, "Running", T850CameraProcessState_running, "Running"},
        {3, ControllerProcessState_error, "Network Error", T850CameraProcessState_error, "Network-Error"},
        {4, ControllerProcessState_undefined, "Undefined", T850CameraProcessState_undefined, "Undefined"},
        {5, ControllerState_idle, "Running-Idle", T850CameraState_idle, "Running-Idle"},
        {6, ControllerState_ready, "Running-Ready", T850CameraState_ready, "Running-Ready"},
        {7, ControllerState_measure, "Running-Measure", T850CameraState_measure, "Running-Measure"},
        {8, ControllerState_measureStream, "Running-Stream", T850CameraState_measureStream, "Running-Stream"},
        {9, ControllerState_error, "Running-Error", T850CameraState_error, "Running-Camera Error"},
        {10, ControllerState_unitTest, "Running-Unit Test", T850CameraState_unitTest, "Running-Unit Test"},
        {11, ControllerState_undefined, "Running-Undefined", T850CameraState_undefined, "Running-Undefined"},
    };
    for (const Row& r : rows) {
        EXPECT_EQ(static_cast<int>(r.controller), r.value);
        EXPECT_EQ(static_cast<int>(r.camera), r.value);
        // Wrapped in a string so that the characters are compared; two plain char pointers would
        // be compared by address.
        EXPECT_EQ(std::string(KControllerStateName(r.value)), r.controllerName) << r.value;
        EXPECT_EQ(std::string(KCameraStateName(r.value)), r.cameraName) << r.value;
    }
    // The nearest values on either side of 0 to 11. The result is a null pointer, not an empty
    // text, so a caller has to check it before building a string.
    for (int outside : {-1, 12}) {
        EXPECT_EQ(KControllerStateName(outside), nullptr);
        EXPECT_EQ(KCameraStateName(outside), nullptr);
    }
}
