// The measuring driver's system information: the client API's own defaults, the body with its
// controller slots and camera list byte for byte, counts that do not fit the body, copies and
// the text form.

#include "api/settings/KSystemInfoDriver.h"
#include "error/KErrorHandler.h"
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"

#include <gtest/gtest.h>

#include <sstream>
#include <string>
#include <vector>

namespace {

// The tail of a default record: a 32-bit controller count of 0 and a 32-bit camera count of 0,
// with no records after either.
const Bytes kEightZeroBytes(8, 0);

// Shifting puts the low byte first whatever the byte order of the machine: 9 gives 09 00 00 00,
// and a count of -1 cast to unsigned gives FF FF FF FF.
Bytes U32(uint32_t value)
{
    return {static_cast<uint8_t>(value), static_cast<uint8_t>(value >> 8), static_cast<uint8_t>(value >> 16),
            static_cast<uint8_t>(value >> 24)};
}

// A text takes two bytes more than its characters, so these five take 53 bytes: 43 characters and
// five times 2. The eight zero bytes bring that to the 61 a default record reports.
const Bytes kDefaultHead =
    Concat({Text("Undefined"), Text("2.7.58"), Text("May 16 2006"), Text("12:07:33"), Text("Undefined")});

// The address repeats the serial number, so a camera that ends up in the wrong place shows in two
// fields.
KSystemInfoCamera Camera(const std::string& serial)
{
    KSystemInfoCamera camera;
    camera.SetHardwareSerialNumber(serial);
    camera.SetSoftwareVersion("2.1");
    camera.SetBuildDate("D");
    camera.SetBuildTime("T");
    camera.SetIpAddress("10.0.1." + serial);
    KSystemInfoLord lord;
    lord.SetDriverVersion("d");
    lord.SetDriverVersionDetail("e");
    lord.SetFirmwareVersion("f");
    camera.SetFrameGrabberInfo(lord);
    return camera;
}

// Has to name the same values as Camera, in body order, so change the two together. A one-letter
// serial gives 33 bytes. Eight empty texts would still take 16, the smallest record that the count
// checks below reckon with.
Bytes CameraBody(const std::string& serial)
{
    return Concat({Text(serial), Text("2.1"), Text("D"), Text("T"), Text("10.0.1." + serial), Text("d"), Text("e"),
                   Text("f")});
}

// Camera slot 0 is filled whatever the mask says. With mask 0 the camera is in the object but not
// in its body, so the tests also show that the mask decides what is encoded.
KSystemInfoController Controller(int index, uint16_t mask)
{
    KSystemInfoController controller;
    controller.SetHardwareSerialNumber("K" + std::to_string(index));
    controller.SetIpAddress("10.0.0." + std::to_string(index));
    controller.SetConnectedCameras(mask);
    const KSystemInfoCamera camera = Camera("C" + std::to_string(index));
    controller.SetCameraInfo(0, &camera);
    return controller;
}

// Nine texts, the 16-bit mask with its low byte first, then the camera if bit 0 is set. The seven
// texts that Controller leaves alone keep their default. Other mask bits add nothing here, so a
// test that uses them has to extend this function.
Bytes ControllerBody(int index, uint16_t mask)
{
    const std::string n = std::to_string(index);
    Bytes body = Concat({Text("K" + n), Text("Undefined"), Text("Undefined"), Text("Undefined"), Text("10.0.0." + n),
                         Text("Undefined"), Text("Undefined"), Text("Undefined"), Text("Undefined"),
                         {static_cast<uint8_t>(mask), static_cast<uint8_t>(mask >> 8)}});
    if (mask & 1)
        body = Concat({body, CameraBody("C" + n)});
    return body;
}

// A driver record of the given count, slots 0 to 7 filled, with the given cameras.
KSystemInfoDriver Driver(int32_t count, const std::vector<std::string>& cameras)
{
    KSystemInfoDriver driver;
    driver.SetHardwareSerialNumber("DRV");
    driver.SetIpAddress("10.0.0.100");
    driver.SetNumberOfControllers(count);
    for (int i = 0; i < 8; ++i) {
        // Odd slots get mask 1 and carry a camera in the body, even slots do not. The controller
        // ends with each pass while the driver is read later, so the driver has to hold its own
        // copy.
        const KSystemInfoController controller = Controller(i, static_cast<uint16_t>(i % 2));
        driver.SetController(i, &controller);
    }
    for (const std::string& serial : cameras)
        driver.AddCamera(Camera(serial));
    return driver;
}

Bytes DriverBody(int32_t count, const std::vector<std::string>& cameras)
{
    Bytes body = Concat({Text("DRV"), Text("2.7.58"), Text("May 16 2006"), Text("12:07:33"), Text("10.0.0.100"),
                         U32(static_cast<uint32_t>(count))});
    // The count field above holds the raw number, while the records are limited to 0 to 8: a count
    // of 9 is followed by eight controllers, a count of -1 by none.
    for (int i = 0; i < std::max(0, std::min(count, 8)); ++i)
        body = Concat({body, ControllerBody(i, static_cast<uint16_t>(i % 2))});
    body = Concat({body, U32(static_cast<uint32_t>(cameras.size()))});
    for (const std::string& serial : cameras)
        body = Concat({body, CameraBody(serial)});
    return body;
}

std::vector<std::string> Serials(const KSystemInfoDriver& driver)
{
    std::vector<std::string> serials;
    for (uint32_t i = 0; i < driver.GetNumberOfCameras(); ++i)
        serials.push_back(driver.GetCamera(static_cast<int>(i))->GetHardwareSerialNumber());
    return serials;
}

}

TEST(SystemInfoDriver, DefaultsDescribeTheClientApi)
{
    const KSystemInfoDriver driver;
    EXPECT_EQ(driver.GetHardwareSerialNumber(), "Undefined");
    EXPECT_EQ(driver.GetSoftwareVersion(), "2.7.58");
    EXPECT_EQ(driver.GetBuildDate(), "May 16 2006");
    EXPECT_EQ(driver.GetBuildTime(), "12:07:33");
    EXPECT_EQ(driver.GetIpAddress(), "Undefined");
    EXPECT_EQ(driver.GetNumberOfControllers(), 0);
    EXPECT_EQ(driver.GetNumberOfCameras(), 0u);
    // The eight slots exist from the start, even with a count of 0; an index outside 0 to 7 gives
    // null. The cameras are a list, so with none added index 0 is already past its end.
    ASSERT_NE(driver.GetController(0), nullptr);
    EXPECT_EQ(driver.GetController(0)->GetHardwareSerialNumber(), "Undefined");
    EXPECT_EQ(driver.GetController(0)->GetConnectedCameras(), 0);
    ASSERT_NE(driver.GetController(7), nullptr);
    EXPECT_EQ(driver.GetController(8), nullptr);
    EXPECT_EQ(driver.GetController(-1), nullptr);
    EXPECT_EQ(driver.GetCamera(0), nullptr);

    EXPECT_EQ(driver.BodyLength(), 61);
    int result = -1;
    EXPECT_EQ(Encode(driver, result), Concat({kDefaultHead, kEightZeroBytes}));
    EXPECT_EQ(result, 0);

    const MessagePtr made = Created(16);
    ASSERT_NE(dynamic_cast<KSystemInfoDriver*>(made.get()), nullptr);
    EXPECT_EQ(KAnyObject::GetClassInfo(16)->base->classNumber, 12);
}

TEST(SystemInfoDriver, BodiesCarryAtMostEightControllers)
{
    struct Case {
        int32_t count;
        std::vector<std::string> cameras;
    };
    // 8 is the last count that matches its records; 9 and -1 go past either limit. Both of these
    // have cameras behind the controllers, so a wrong number of controller records would shift the
    // camera count and show.
    const Case cases[] = {
        {0, {}}, {1, {"A"}}, {3, {"A", "B"}}, {8, {}}, {9, {"A", "B", "C"}}, {-1, {"A"}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.count);
        const KSystemInfoDriver driver = Driver(c.count, c.cameras);
        const Bytes expected = DriverBody(c.count, c.cameras);
        EXPECT_EQ(driver.BodyLength(), expected.size());
        int result = -1;
        EXPECT_EQ(Encode(driver, result), expected);
        EXPECT_EQ(result, 0);

        KSystemInfoDriver decoded;
        std::size_t consumed = 0;
        ASSERT_EQ(Decode(decoded, expected, consumed), 0);
        EXPECT_EQ(consumed, expected.size());
        EXPECT_EQ(decoded.GetNumberOfControllers(), c.count);
        EXPECT_EQ(Serials(decoded), c.cameras);
        EXPECT_EQ(decoded.GetIpAddress(), "10.0.0.100");
        // Slot 7 is the last one and odd, so its mask is 1 and camera C7 travels with it. Counts
        // below 8 do not send this slot.
        if (c.count >= 8) {
            EXPECT_EQ(decoded.GetController(7)->GetHardwareSerialNumber(), "K7");
            ASSERT_NE(decoded.GetController(7)->GetCameraInfo(0), nullptr);
            EXPECT_EQ(decoded.GetController(7)->GetCameraInfo(0)->GetIpAddress(), "10.0.1.C7");
        }
        // Encoding again shows that a count of 9 or -1 is kept as received, not cut to the number
        // of records read.
        EXPECT_EQ(Encode(decoded, result), expected);
    }
}

// Three cameras become two and then none: old entries must not remain behind the new ones, and a
// count of 0 has to empty the list rather than leave it alone.
TEST(SystemInfoDriver, DecodingReplacesTheCameraList)
{
    KSystemInfoDriver driver = Driver(1, {"A", "B", "C"});
    std::size_t consumed = 0;
    ASSERT_EQ(Decode(driver, DriverBody(1, {"X", "Y"}), consumed), 0);
    EXPECT_EQ(Serials(driver), (std::vector<std::string> {"X", "Y"}));
    EXPECT_EQ(driver.GetCamera(2), nullptr);
    ASSERT_EQ(Decode(driver, DriverBody(1, {}), consumed), 0);
    EXPECT_EQ(driver.GetNumberOfCameras(), 0u);
}

TEST(SystemInfoDriver, EveryTruncationFails)
{
    const Bytes body = DriverBody(2, {"A", "B"});
    for (std::size_t size = 0; size < body.size(); ++size) {
        SCOPED_TRACE(size);
        // A new driver with its own three cameras for each size, so that an untouched list can be
        // told from an emptied one.
        KSystemInfoDriver driver = Driver(1, {"P", "Q", "R"});
        ClearErrors();
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(driver, Bytes(body.begin(), body.begin() + size), consumed), 1601);
        // The front code is the root cause, the body running short; the back one is the record's
        // own code, added after it.
        EXPECT_EQ(ErrorCodes().front(), 15066);
        EXPECT_EQ(ErrorCodes().back(), 1601);
        EXPECT_LE(consumed, size);
        // The list is replaced only once its count fits what remains (two records of at least
        // 16 bytes); the cameras read before a cut record stay.
        const std::size_t list = body.size() - 2 * CameraBody("A").size();
        std::vector<std::string> expected = {"P", "Q", "R"};
        // The list starts at byte 277 of 343. Up to size 308 the old P, Q, R stay; at 309 the
        // count is accepted and the list emptied, but A lacks its last byte; from 310 on A is
        // there. B is never complete.
        if (size >= list + 32)
            expected = size >= list + CameraBody("A").size() ? std::vector<std::string> {"A"}
                                                             : std::vector<std::string> {};
        EXPECT_EQ(Serials(driver), expected);
    }
    EXPECT_NE(KErrorHandler::GetInstance()->GetErrorTextAt(99).find("(KSYSTEMINFODRIVER_DECODE)"), std::string::npos);
}

TEST(SystemInfoDriver, ACameraCountBeyondTheBodyIsRefusedBeforeTheList)
{
    // Two cameras present (66 bytes), counts claiming more than 16-byte records could fill.
    for (uint32_t claimed : {5u, 1000u, 0xFFFFFFFFu}) {
        SCOPED_TRACE(claimed);
        const Bytes head = DriverBody(0, {});
        // Drops the camera count of 0 that ends the head, so that the claimed count can take its
        // place.
        Bytes body(head.begin(), head.end() - 4);
        body = Concat({body, U32(claimed), CameraBody("A"), CameraBody("B")});
        KSystemInfoDriver driver = Driver(0, {"P"});
        ClearErrors();
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(driver, body, consumed), 1601);
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {15066, 1601}));
        // 5 is the smallest count refused here: 5 times 16 is 80, more than the 66 bytes left,
        // while 4 times 16 is 64. P is still there because the check comes before the list is
        // cleared.
        EXPECT_EQ(Serials(driver), (std::vector<std::string> {"P"}));
    }

    // A count that the smallest records could fill, running past the body in a later record:
    // the records before it are kept.
    const Bytes head = DriverBody(0, {});
    Bytes body(head.begin(), head.end() - 4);
    // 59 bytes follow the count and 3 times 16 is 48, so the count passes. Sixteen zero bytes are
    // eight empty texts, a complete camera with an empty serial number; the last ten bytes hold
    // only five texts.
    body = Concat({body, U32(3), CameraBody("A"), Bytes(16, 0), Bytes(10, 0)});
    KSystemInfoDriver driver;
    std::size_t consumed = 0;
    EXPECT_EQ(Decode(driver, body, consumed), 1601);
    EXPECT_EQ(Serials(driver), (std::vector<std::string> {"A", ""}));
}

TEST(SystemInfoDriver, EncodingThatDoesNotFitIsRefused)
{
    const KSystemInfoDriver driver = Driver(2, {"A"});
    const std::size_t full = DriverBody(2, {"A"}).size();
    // The full body takes 310 bytes. A room of 3 ends in the first text, 40 in the address, 280 in
    // the camera just after its serial number, and 309 lacks the last byte.
    for (std::size_t room : {std::size_t(3), std::size_t(40), full - 30, full - 1}) {
        SCOPED_TRACE(room);
        ClearErrors();
        Bytes out(room);
        KMessageWriter writer(out.data(), out.size());
        EXPECT_EQ(driver.Encode(writer), 1600);
        EXPECT_EQ(ErrorCodes().front(), 15067);
        EXPECT_EQ(ErrorCodes().back(), 1600);
    }
}

TEST(SystemInfoDriver, SettersAndCopies)
{
    KSystemInfoDriver driver;
    const KSystemInfoController controller = Controller(5, 1);
    // A slot outside 0 to 7 and a null controller are ignored, which the loop shows by finding the
    // eight slots at their defaults.
    driver.SetController(8, &controller);
    driver.SetController(-1, &controller);
    driver.SetController(3, nullptr);
    for (int i = 0; i < 8; ++i)
        EXPECT_EQ(driver.GetController(i)->GetHardwareSerialNumber(), "Undefined") << i;
    driver.SetController(3, &controller);
    EXPECT_EQ(driver.GetController(3)->GetCameraInfo(0)->GetHardwareSerialNumber(), "C5");

    driver.AddCamera(Camera("A"));
    driver.AddCamera(Camera("B"));
    driver.ClearCameras();
    EXPECT_EQ(driver.GetNumberOfCameras(), 0u);
    EXPECT_EQ(driver.GetCamera(0), nullptr);

    const KSystemInfoDriver source = Driver(9, {"A", "B"});
    // The target starts with another count and a longer camera list, so the bytes match only if
    // count, slots and list were replaced together.
    KSystemInfoDriver copy = Driver(1, {"P", "Q", "R"});
    copy.CopyFrom(&source);
    int result = -1;
    EXPECT_EQ(Encode(copy, result), DriverBody(9, {"A", "B"}));

    // A source without cameras empties the list; null and the record itself change nothing.
    copy.CopyFrom(nullptr);
    copy.CopyFrom(&copy);
    EXPECT_EQ(Serials(copy), (std::vector<std::string> {"A", "B"}));
    const KSystemInfoDriver empty;
    copy.CopyFrom(&empty);
    EXPECT_EQ(copy.GetNumberOfCameras(), 0u);
    EXPECT_EQ(copy.GetSoftwareVersion(), "2.7.58");
    EXPECT_EQ(copy.GetController(0)->GetHardwareSerialNumber(), "Undefined");
}

TEST(SystemInfoDriver, PrintListsTheDriverTheControllersInUseAndTheCameras)
{
    // The nested parts of the expected text come from their own Print, so this test fixes only the
    // driver's heading, the order of the parts and which of them appear.
    const KSystemInfoDriver driver = Driver(2, {"A"});
    std::ostringstream expected;
    expected << "\nDRIVER SYSTEM INFORMATION  \n"
             << "  Software version:       2.7.58\n"
             << "                          built May 16 2006 12:07:33\n"
             << "  IP address:             10.0.0.100\n\n";
    driver.GetController(0)->Print(expected);
    driver.GetController(1)->Print(expected);
    driver.GetCamera(0)->Print(expected);

    std::ostringstream printed;
    driver.Print(printed);
    EXPECT_EQ(printed.str(), expected.str());
    // Slots 2 to 7 are filled as well; the count of 2 keeps them out of the text.
    EXPECT_EQ(printed.str().find("K2"), std::string::npos);
}
