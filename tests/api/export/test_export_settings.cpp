// The exported settings record and system-information view: defaults, the mappings to and
// from the cycle settings, and the records the view finds or does not find.

#include "api/export/KSettings.h"
#include "api/export/KSystemInformation.h"
#include "api/settings/KControllerInterfaceBoardSettings.h"
#include "api/settings/KSystemInfoDriver.h"
#include "api/settings/KT850CycleSettings.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <gtest/gtest.h>

#include <string>
#include <type_traits>
#include <vector>

// Follows the settings an application gives on their way into KT850CycleSettings by CopyTo and
// back by CopyFrom, and reads a driver's system information through its view. KSettings stores
// values as given; it is the copying that reduces the requested data and translates the exchange
// mode into the codes 1, 2, 4 and 8. Cycle settings that KSettings has no member for must survive
// a CopyTo. KSystemInformation refers to a KSystemInfoDriver, shows later changes to it, and
// answers zero or an empty string where it finds no entry.
static_assert(!std::is_polymorphic<KSettings>::value, "exported classes have no virtual operations");
static_assert(!std::is_polymorphic<KSystemInformation>::value, "exported classes have no virtual operations");
// The enumeration is passed between application and library, so both sides must agree on its size.
// The tests below also cast numbers outside its four modes into it.
static_assert(sizeof(e_measureMode) == 4, "e_measureMode is 32 bits");

TEST(ExportedSettings, DefaultsAndCopies)
{
    const KSettings settings;
    EXPECT_EQ(settings.GetRequestedData(), 0x10);
    EXPECT_EQ(settings.GetExposurePeriod(), 4000u);
    EXPECT_EQ(settings.GetExposureActiveInterval(), 3000u);
    EXPECT_EQ(settings.GetCyclePeriod(), 100000u);
    EXPECT_EQ(settings.GetTimeInterpolationOffset(), 0);
    EXPECT_EQ(settings.GetDataExchangeMode(), StreamLatest);
    EXPECT_EQ(settings.GetMeasureModeParameters(), 4);
    for (int port = 0; port < 5; ++port)
        EXPECT_EQ(settings.GetMarkersOnPort(port), 0);

    KSettings changed;
    changed.SetRequestedData(0xFFFF);
    // The largest 32-bit and 16-bit values and a negative offset would show a member that is
    // stored too narrow or without its sign.
    changed.SetExposurePeriod(0xFFFFFFFF);
    changed.SetExposureActiveInterval(7);
    changed.SetCyclePeriod(8);
    changed.SetTimeInterpolationOffset(-9);
    changed.SetDataExchangeMode(BufferedRing);
    changed.SetMeasureModeParameters(200);
    changed.SetMarkersOnPort(4, 65535);
    const KSettings copy(&changed);
    KSettings assigned;
    assigned = changed;
    // The copy made from a pointer and the assigned one go through different functions, so both
    // are checked for each member.
    for (const KSettings* s : std::vector<const KSettings*> {&copy, &assigned}) {
        EXPECT_EQ(s->GetRequestedData(), 0xFFFF);
        EXPECT_EQ(s->GetExposurePeriod(), 0xFFFFFFFFu);
        EXPECT_EQ(s->GetExposureActiveInterval(), 7u);
        EXPECT_EQ(s->GetCyclePeriod(), 8u);
        EXPECT_EQ(s->GetTimeInterpolationOffset(), -9);
        EXPECT_EQ(s->GetDataExchangeMode(), BufferedRing);
        EXPECT_EQ(s->GetMeasureModeParameters(), 200);
        EXPECT_EQ(s->GetMarkersOnPort(4), 65535);
    }
}

TEST(ExportedSettings, PortsOutsideTheFiveReadZeroAndWriteNothing)
{
    KSettings settings;
    // -1 and 5 are the nearest numbers outside the ports 0 to 4.
    for (int port : {-1, 5, 7, 1000}) {
        settings.SetMarkersOnPort(port, 9);
        EXPECT_EQ(settings.GetMarkersOnPort(port), 0) << port;
    }
    // Reading the wrong port back as 0 would not reveal a write that landed on a real one, so the
    // five real ports are checked as well.
    for (int port = 0; port < 5; ++port)
        EXPECT_EQ(settings.GetMarkersOnPort(port), 0);
}

TEST(ExportedSettings, DefaultsIntoDefaultCycleSettings)
{
    KT850CycleSettings cycle;
    KSettings().CopyTo(&cycle);
    EXPECT_EQ(cycle.GetRequestedData(), 0x10);
    EXPECT_EQ(cycle.GetCyclePeriod(), 100000u);
    EXPECT_EQ(cycle.GetExposurePeriod(), 4000u);
    EXPECT_EQ(cycle.GetExposureActiveInterval(), 3000u);
    // The record's measure mode parameters arrive as the measure mode.
    EXPECT_EQ(cycle.GetMeasureMode(), 4);
    EXPECT_EQ(cycle.GetDataExchangeMode(), 2);
    EXPECT_EQ(cycle.GetNumberOfMarkers(), 0u);
    // Voltage and target peak intensity have no member in KSettings; these are the values the
    // cycle settings started with.
    EXPECT_EQ(cycle.GetVoltage(), 150);
    EXPECT_EQ(cycle.GetTargetPeakIntensity(), 2000);
}

TEST(ExportedSettings, CopyToLeavesWhatTheRecordDoesNotHold)
{
    KT850CycleSettings cycle;
    // These fields get recognisable values because CopyTo must write into the existing object. If
    // it reset the object or replaced it with a new one, they would fall back to their defaults.
    cycle.SetVoltage(99);
    cycle.SetTargetPeakIntensity(1234);
    cycle.SetTimeInterpolationMode(3);
    cycle.SetUseTimeStamp(1);
    cycle.SetGetAllCyclesAtNextCall(0);
    cycle.SetReserved(77);
    KSettings settings;
    settings.SetTimeInterpolationOffset(-5);
    for (int port = 0; port < 5; ++port)
        settings.SetMarkersOnPort(port, static_cast<uint16_t>(port + 1));
    settings.CopyTo(&cycle);
    EXPECT_EQ(cycle.GetVoltage(), 99);
    EXPECT_EQ(cycle.GetTargetPeakIntensity(), 1234);
    EXPECT_EQ(cycle.GetTimeInterpolationMode(), 3);
    EXPECT_EQ(cycle.GetUseTimeStamp(), 1);
    EXPECT_EQ(cycle.GetGetAllCyclesAtNextCall(), 0);
    EXPECT_EQ(cycle.GetReserved(), 77u);
    EXPECT_EQ(cycle.GetTimeInterpolationOffset(), -5);
    // The number of markers is the sum over the ports: 1 + 2 + 3 + 4 + 5 = 15.
    EXPECT_EQ(cycle.GetNumberOfMarkers(), 15u);

    KSettings back;
    back.CopyFrom(&cycle);
    EXPECT_EQ(back.GetTimeInterpolationOffset(), -5);
    // The counts come back port by port, so the cycle settings keep each of them and not just the
    // sum.
    for (int port = 0; port < 5; ++port)
        EXPECT_EQ(back.GetMarkersOnPort(port), port + 1);

    // Null changes nothing.
    settings.CopyTo(nullptr);
    back.CopyFrom(nullptr);
    EXPECT_EQ(back.GetMarkersOnPort(4), 5);
}

TEST(ExportedSettings, RequestedDataKeepsTheKnownBitsAndXyzWins)
{
    struct Case {
        uint16_t given;
        uint16_t copied;
    };
    // Bits above 0x3F are dropped, and 0x20 is dropped when 0x10 is set too. So 0xFFFF becomes
    // 0x3F and then 0x1F, and 0x30 becomes 0x10, while 0x2F has no 0x10 and stays whole.
    const Case cases[] = {
        {0x3F, 0x1F}, {0x40, 0x00}, {0x20, 0x20}, {0x30, 0x10}, {0x2F, 0x2F}, {0xFFFF, 0x1F}, {0x0000, 0x00},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.given);
        KSettings settings;
        settings.SetRequestedData(c.given);
        KT850CycleSettings cycle;
        settings.CopyTo(&cycle);
        EXPECT_EQ(cycle.GetRequestedData(), c.copied);

        // CopyTo left the reduced value here. Setting the given one again makes CopyFrom face the
        // same input, and it has to arrive at the same result.
        cycle.SetRequestedData(c.given);
        KSettings back;
        back.CopyFrom(&cycle);
        EXPECT_EQ(back.GetRequestedData(), c.copied);
    }
}

TEST(ExportedSettings, ExchangeModesMapBothWays)
{
    struct Case {
        int code;
        e_measureMode mode;
    };
    const Case cases[] = {{1, StreamAll}, {2, StreamLatest}, {4, BufferedLinear}, {8, BufferedRing}};
    for (const Case& c : cases) {
        SCOPED_TRACE(c.code);
        KSettings settings;
        settings.SetDataExchangeMode(c.mode);
        KT850CycleSettings cycle;
        // Presets a code other than the expected one, so the check passes only if CopyTo writes. 8
        // / code is 8, 4 and 2 for the first three rows, which preset 8; for code 8 it is 1, which
        // presets 1.
        cycle.SetDataExchangeMode(8 / c.code == 1 ? 1 : 8);
        settings.CopyTo(&cycle);
        EXPECT_EQ(cycle.GetDataExchangeMode(), c.code);
        KSettings back;
        // A new record starts with StreamLatest, which would make that row pass without any
        // copying. Starting from BufferedRing avoids this; in the BufferedRing row itself the
        // check only shows that the mode is kept.
        back.SetDataExchangeMode(BufferedRing);
        back.CopyFrom(&cycle);
        EXPECT_EQ(back.GetDataExchangeMode(), c.mode);
    }

    // A mode outside the four is StreamLatest to the cycle settings.
    for (int32_t value : {7, -1, 4}) {
        // 4 is here because the enumeration's numbers are not the codes: code 4 means
        // BufferedLinear, but the number 4 cast to the enumeration is none of the four modes.
        KSettings settings;
        settings.SetDataExchangeMode(static_cast<e_measureMode>(value));
        // The record keeps the number as it is; the replacement happens in CopyTo.
        EXPECT_EQ(settings.GetDataExchangeMode(), value);
        KT850CycleSettings cycle;
        // Starts from 1 so that the 2 expected below must have been written by CopyTo.
        cycle.SetDataExchangeMode(1);
        settings.CopyTo(&cycle);
        EXPECT_EQ(cycle.GetDataExchangeMode(), 2) << value;
    }
}

TEST(ExportedSettings, CopyToKeepsTheBoardSettings)
{
    // Board settings arrive in a body: the fields of cycle period 5000, then class number 90.
    KT850CycleSettings source;
    source.SetCyclePeriod(5000);
    std::vector<uint8_t> body(source.BodyLength());
    KMessageWriter writer(body.data(), body.size());
    ASSERT_EQ(source.Encode(writer), 0);
    // This has to follow Encode, which fills the buffer and would overwrite the 90. The resize
    // then appends 38 zero bytes, so that the reader finds content after the class number.
    body[46] = 90;
    body.resize(body.size() + 38, 0);
    KT850CycleSettings cycle;
    KMessageReader reader(body.data(), body.size());
    ASSERT_EQ(cycle.Decode(reader), 0);
    // Without this check the test could not tell board settings lost in CopyTo from ones that were
    // never decoded.
    ASSERT_NE(cycle.GetControllerInterfaceSettings(), nullptr);

    KSettings settings;
    settings.CopyFrom(&cycle);
    EXPECT_EQ(settings.GetCyclePeriod(), 5000u);
    // A changed period proves that CopyTo did its work on the same object whose board settings
    // must remain.
    settings.SetCyclePeriod(6000);
    settings.CopyTo(&cycle);
    EXPECT_EQ(cycle.GetCyclePeriod(), 6000u);
    // dynamic_cast gives null for a null pointer and for another class, so this covers both the
    // loss and the replacement of the board settings.
    EXPECT_NE(dynamic_cast<KControllerInterfaceBoardSettings*>(cycle.GetControllerInterfaceSettings()), nullptr);
}

TEST(ExportedSystemInformation, WithoutARecordEverythingIsZeroOrEmpty)
{
    KSystemInformation info;
    EXPECT_EQ(info.GetNumberOfControllers(), 0);
    EXPECT_EQ(info.GetDriverSoftwareVersion(), "");
    EXPECT_EQ(info.GetHardwareSerialNumberController(0), "");
    EXPECT_EQ(info.GetControllerIpAddress(0), "");
    EXPECT_EQ(info.GetConnectedCameras(0), 0);
    EXPECT_EQ(info.GetHardwareSerialNumberCamera(0, 0), "");
    EXPECT_EQ(info.GetCameraIpAddress(0, 0), "");
}

TEST(ExportedSystemInformation, AnEmptyDriverRecordStillHasItsFirstController)
{
    KSystemInfoDriver driver;
    KSystemInformation info(&driver);
    // The count is 0, yet index 0 still answers with the \"Undefined\" of a controller entry not
    // filled in. An empty string, as for the camera below, means that there is no entry at all.
    EXPECT_EQ(info.GetNumberOfControllers(), 0);
    EXPECT_EQ(info.GetDriverSoftwareVersion(), "2.7.58");
    EXPECT_EQ(info.GetHardwareSerialNumberController(0), "Undefined");
    EXPECT_EQ(info.GetControllerIpAddress(0), "Undefined");
    EXPECT_EQ(info.GetConnectedCameras(0), 0);
    EXPECT_EQ(info.GetHardwareSerialNumberCamera(0, 0), "");
}

TEST(ExportedSystemInformation, ReadsTheLatestRecordAndNamesNoRecordOutsideIt)
{
    KSystemInfoDriver driver;
    KSystemInformation info(&driver);

    // Filled after the view was made: the view shows it.
    KSystemInfoController controller;
    controller.SetHardwareSerialNumber("K7");
    controller.SetIpAddress("10.0.0.7");
    // The value is a bit mask, not a count: 1 stands for camera 0 and 2 for camera 1.
    controller.SetConnectedCameras(1);
    KSystemInfoCamera camera;
    camera.SetHardwareSerialNumber("C7");
    camera.SetIpAddress("10.0.1.7");
    controller.SetCameraInfo(0, &camera);
    driver.SetController(7, &controller);
    // The same local object is changed and stored again as controller 0. Controller 7 still shows
    // the mask 1 below, so SetController must have copied it.
    controller.SetConnectedCameras(2);
    driver.SetController(0, &controller);
    driver.SetNumberOfControllers(8);
    driver.SetSoftwareVersion("3.1.4");

    EXPECT_EQ(info.GetNumberOfControllers(), 8);
    EXPECT_EQ(info.GetDriverSoftwareVersion(), "3.1.4");
    EXPECT_EQ(info.GetHardwareSerialNumberController(7), "K7");
    EXPECT_EQ(info.GetControllerIpAddress(7), "10.0.0.7");
    EXPECT_EQ(info.GetConnectedCameras(7), 1);
    EXPECT_EQ(info.GetHardwareSerialNumberCamera(7, 0), "C7");
    EXPECT_EQ(info.GetCameraIpAddress(7, 0), "10.0.1.7");

    // Controller 0 has only camera 1 in its mask, which has no record.
    EXPECT_EQ(info.GetConnectedCameras(0), 2);
    // Camera 0 was given a record on this controller, but the mask 2 leaves its bit clear. Camera
    // 1 has its bit set but was never given a record. Both conditions are needed for an answer.
    EXPECT_EQ(info.GetHardwareSerialNumberCamera(0, 0), "");
    EXPECT_EQ(info.GetHardwareSerialNumberCamera(0, 1), "");

    // 8 equals the number of controllers and is therefore the first index past the end; 7 is the
    // last that answers.
    for (int index : {8, -1, 1000}) {
        SCOPED_TRACE(index);
        EXPECT_EQ(info.GetHardwareSerialNumberController(index), "");
        EXPECT_EQ(info.GetControllerIpAddress(index), "");
        EXPECT_EQ(info.GetConnectedCameras(index), 0);
        EXPECT_EQ(info.GetHardwareSerialNumberCamera(index, 0), "");
    }
    for (int cameraIndex : {1, -1, 15}) {
        EXPECT_EQ(info.GetHardwareSerialNumberCamera(7, cameraIndex), "") << cameraIndex;
        EXPECT_EQ(info.GetCameraIpAddress(7, cameraIndex), "") << cameraIndex;
    }

    // Assignment shows the other view's record.
    KSystemInformation other;
    other = info;
    EXPECT_EQ(other.GetHardwareSerialNumberController(7), "K7");
    // Assigning a view without a record detaches this one, which then answers like a newly made
    // view.
    other = KSystemInformation();
    EXPECT_EQ(other.GetNumberOfControllers(), 0);
}
