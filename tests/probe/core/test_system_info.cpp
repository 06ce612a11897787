// The system-information records and the controller-interface settings base: classes, bodies
// byte for byte, every truncation, copies, text forms and what an archive keeps of them. Built
// once for the probe process and once for the client API, which both compile the records.

#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "framework/archive/error_codes.h"
#include "framework/message/message_body_support.h"
#include "probe/core/KControllerInterfaceSettings.h"
#include "probe/core/KSystemInfo.h"
#include "probe/core/KSystemInfoCamera.h"
#include "probe/core/KSystemInfoController.h"
#include "probe/core/KSystemInfoLord.h"
#include "probe/core/KSystemInfoProbe.h"
#include "probe/core/KSystemInfoTimingBoard.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Holds the records to fixed bytes and fixed printed text. Small builders fill sample records, and
// constants spell out the bodies those samples must encode to. A table pairs each sample with its
// body, class number and checks; the encoding, decoding and truncation tests all walk that table,
// so a new row is covered by all three. The remaining tests deal with registration, copying,
// version comparison, printing and archives, mostly on the same samples. Decoded messages arrive
// as the base class and are cast by reference, which throws if the class is not the expected one.
template <typename T>
T& As(KMessage& message)
{
    return dynamic_cast<T&>(message);
}

template <typename T>
std::string Printed(const T& record)
{
    std::ostringstream out;
    record.Print(out);
    return out.str();
}

// These four texts reappear in kTimingBoardBody and in the expected printout of the controller, so
// a change here has to be made there too.
KSystemInfoTimingBoard TimingBoard()
{
    KSystemInfoTimingBoard board;
    board.SetHardwareSerialNumber("4711");
    board.SetDeviceId("12");
    board.SetCoreCodeVersion("1.4");
    board.SetExtensionCodeVersion("1.8");
    return board;
}

KSystemInfoLord FrameGrabber()
{
    KSystemInfoLord lord;
    lord.SetDriverVersion("d1");
    lord.SetDriverVersionDetail("dd");
    lord.SetFirmwareVersion("f2");
    return lord;
}

KSystemInfoCamera Camera()
{
    KSystemInfoCamera camera;
    camera.SetHardwareSerialNumber("C7");
    camera.SetSoftwareVersion("2.1");
    camera.SetBuildDate("May 1 2006");
    camera.SetBuildTime("12:00");
    camera.SetIpAddress("10.0.0.9");
    camera.SetFrameGrabberInfo(FrameGrabber());
    return camera;
}

// Camera 0 is filled in whatever the mask says. The mask then decides whether that camera is
// visible, encoded, copied and printed: with 1 it is, with 0 or 2 it stays hidden in the record.
KSystemInfoController Controller(uint16_t mask)
{
    KSystemInfoController controller;
    controller.SetHardwareSerialNumber("K1");
    controller.SetSoftwareVersion("3.0");
    controller.SetBuildDate("D");
    controller.SetBuildTime("T");
    controller.SetIpAddress("10.0.0.2");
    controller.SetTimingBoardInfo(TimingBoard());
    controller.SetConnectedCameras(mask);
    KSystemInfoCamera camera = Camera();
    controller.SetCameraInfo(0, &camera);
    return controller;
}

// Each text travels as a two-byte length, low byte first, followed by its characters, so "4711"
// takes 6 bytes and this body 6 + 4 + 5 + 5 = 20. The constants must stay in this order, because
// those below are built from those above and a file's globals are initialised from top to bottom.
const Bytes kTimingBoardBody = Concat({Text("4711"), Text("12"), Text("1.4"), Text("1.8")});
const Bytes kFrameGrabberBody = Concat({Text("d1"), Text("dd"), Text("f2")});
const Bytes kCameraBody =
    Concat({Text("C7"), Text("2.1"), Text("May 1 2006"), Text("12:00"), Text("10.0.0.9"), kFrameGrabberBody});
// The controller's five own texts take 4 + 5 + 3 + 3 + 10 = 25 bytes and the timing board 20, so
// the camera mask starts at byte 45.
const Bytes kControllerHead = Concat({Text("K1"), Text("3.0"), Text("D"), Text("T"), Text("10.0.0.2"), kTimingBoardBody});

struct Golden {
    const char* name;
    // Makes a new record on each call, so no test sees what another one did to it.
    std::function<MessagePtr()> sent;
    Bytes body;
    int classNumber;                        // decoded into a fresh record of this class
    std::function<void(KMessage&)> check;   // the decoded values
    int truncatedCode;                      // what a cut body gives; 15066 unless a sub-record is cut
};

// Built at the first call and then shared. By then the body constants above have been initialised.
const std::vector<Golden>& Goldens()
{
    static const std::vector<Golden> goldens = {
        {"system info",
         [] {
             auto info = std::make_unique<KSystemInfo>();
             info->SetHardwareSerialNumber("S1");
             info->SetSoftwareVersion("2.0");
             // release() gives up the pointer so that MessagePtr becomes the sole owner.
             return MessagePtr(info.release());
         },
         {0x02, 0x00, 'S', '1', 0x03, 0x00, '2', '.', '0'}, 12,
         [](KMessage& m) {
             EXPECT_EQ(As<KSystemInfo>(m).GetHardwareSerialNumber(), "S1");
             EXPECT_EQ(As<KSystemInfo>(m).GetSoftwareVersion(), "2.0");
         },
         15066},
        {"timing board", [] { return MessagePtr(new KSystemInfoTimingBoard(TimingBoard())); }, kTimingBoardBody, 13,
         [](KMessage& m) {
             auto& board = As<KSystemInfoTimingBoard>(m);
             EXPECT_EQ(board.GetHardwareSerialNumber(), "4711");
             EXPECT_EQ(board.GetDeviceId(), "12");
             EXPECT_EQ(board.GetCoreCodeVersion(), "1.4");
             EXPECT_EQ(board.GetExtensionCodeVersion(), "1.8");
             // This text is not in the body: the record puts it together from the two versions it
             // decoded.
             EXPECT_EQ(board.GetSoftwareVersion(), "Core code v1.4 extension code v1.8");
         },
         15066},
        {"timing board, empty texts",
         [] {
             // Texts set to empty differ from texts never set, which read "Undefined". Four
             // lengths of zero at two bytes each give the 8 zero bytes expected.
             auto board = std::make_unique<KSystemInfoTimingBoard>();
             board->SetHardwareSerialNumber("");
             board->SetDeviceId("");
             board->SetCoreCodeVersion("");
             board->SetExtensionCodeVersion("");
             return MessagePtr(board.release());
         },
         Bytes(8, 0), 13,
         [](KMessage& m) {
             // With both versions empty the fixed words of the derived text remain.
             EXPECT_EQ(As<KSystemInfoTimingBoard>(m).GetSoftwareVersion(), "Core code v extension code v");
         },
         15066},
        {"frame grabber", [] { return MessagePtr(new KSystemInfoLord(FrameGrabber())); }, kFrameGrabberBody, 17,
         [](KMessage& m) {
             auto& lord = As<KSystemInfoLord>(m);
             EXPECT_EQ(lord.GetDriverVersion(), "d1");
             EXPECT_EQ(lord.GetDriverVersionDetail(), "dd");
             EXPECT_EQ(lord.GetFirmwareVersion(), "f2");
             // The base texts do not travel.
             EXPECT_EQ(lord.GetHardwareSerialNumber(), "Undefined");
             EXPECT_EQ(lord.GetSoftwareVersion(), "Undefined");
         },
         15066},
        {"camera", [] { return MessagePtr(new KSystemInfoCamera(Camera())); }, kCameraBody, 14,
         [](KMessage& m) {
             auto& camera = As<KSystemInfoCamera>(m);
             EXPECT_EQ(camera.GetHardwareSerialNumber(), "C7");
             EXPECT_EQ(camera.GetSoftwareVersion(), "2.1");
             EXPECT_EQ(camera.GetBuildDate(), "May 1 2006");
             EXPECT_EQ(camera.GetBuildTime(), "12:00");
             EXPECT_EQ(camera.GetIpAddress(), "10.0.0.9");
             EXPECT_EQ(camera.GetFrameGrabberInfo().GetFirmwareVersion(), "f2");
         },
         15066},
        {"controller, no camera", [] { return MessagePtr(new KSystemInfoController(Controller(0))); },
         Concat({kControllerHead, {0x00, 0x00}}), 15,
         [](KMessage& m) {
             auto& controller = As<KSystemInfoController>(m);
             EXPECT_EQ(controller.GetIpAddress(), "10.0.0.2");
             EXPECT_EQ(controller.GetTimingBoardInfo().GetSoftwareVersion(), "Core code v1.4 extension code v1.8");
             EXPECT_EQ(controller.GetConnectedCameras(), 0);
             EXPECT_FALSE(controller.HasCameras());
             // The sender did hold a camera 0, but with bit 0 clear it was not sent and the
             // position answers null.
             EXPECT_EQ(controller.GetCameraInfo(0), nullptr);
         },
         1501},
        {"controller, camera 0", [] { return MessagePtr(new KSystemInfoController(Controller(1))); },
         Concat({kControllerHead, {0x01, 0x00}, kCameraBody}), 15,
         [](KMessage& m) {
             auto& controller = As<KSystemInfoController>(m);
             // Checked first because the lines below dereference the pointer. The assertion leaves
             // only this lambda, not the test that called it.
             ASSERT_NE(controller.GetCameraInfo(0), nullptr);
             EXPECT_EQ(controller.GetCameraInfo(0)->GetIpAddress(), "10.0.0.9");
             EXPECT_EQ(controller.GetCameraInfo(0)->GetFrameGrabberInfo().GetDriverVersion(), "d1");
         },
         1501},
        {"controller, only camera 1", [] { return MessagePtr(new KSystemInfoController(Controller(2))); },
         Concat({kControllerHead, {0x02, 0x00}}), 15,
         [](KMessage& m) {
             auto& controller = As<KSystemInfoController>(m);
             // Bit 1 travels in the mask, yet no camera body follows it. HasCameras therefore goes
             // by the mask, and being true does not promise that a camera can be fetched.
             EXPECT_EQ(controller.GetConnectedCameras(), 2);
             EXPECT_TRUE(controller.HasCameras());
             EXPECT_EQ(controller.GetCameraInfo(0), nullptr);
             EXPECT_EQ(controller.GetCameraInfo(1), nullptr);
         },
         1501},
        {"controller interface settings", [] { return MessagePtr(new KControllerInterfaceSettings); }, {}, 89, nullptr,
         15066},
    };
    return goldens;
}

// The bytes of the controller's own fields; cuts beyond them fall into a sub-record.
std::size_t OwnFieldsEnd(const Golden& g, std::size_t size)
{
    // Callers only ask whether the result is zero. Classes other than the controller count as own
    // fields throughout, which fits their rows, where the code is 15066 anyway.
    if (g.classNumber != 15)
        return g.body.size();
    const std::size_t head = kControllerHead.size() - kTimingBoardBody.size();
    const std::size_t mask = kControllerHead.size();
    // With the sample controller, sizes 0 to 24 cut its own texts and 45 or 46 cut the mask. Sizes
    // 25 to 44 cut the timing board and those from 47 on the camera, which gives 0 here.
    return size < head || (size >= mask && size < mask + 2) ? g.body.size() : 0;
}

}

TEST(SystemInfo, ClassesAreRegisteredWithUndefinedTexts)
{
    struct Case {
        int number;
        const char* name;
        int base;
    };
    const Case cases[] = {
        {12, "KSystemInfo", 150},           {13, "KSystemInfoTimingBoard", 12}, {14, "KSystemInfoCamera", 12},
        {15, "KSystemInfoController", 12},  {17, "KSystemInfoLord", 12},        {89, "KControllerInterfaceSettings", 150},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const MessagePtr record = Created(c.number);
        ASSERT_NE(record, nullptr);
        EXPECT_STREQ(record->GetClassName(), c.name);
        EXPECT_EQ(KAnyObject::GetClassInfo(c.number)->base->classNumber, c.base);
        EXPECT_EQ(record->GetReplyToNumber(), 0);
        // Class 89 derives directly from 150 and is no KSystemInfo, so the cast would throw for
        // it.
        if (c.number != 89) {
            EXPECT_EQ(As<KSystemInfo>(*record).GetHardwareSerialNumber(), "Undefined");
            EXPECT_EQ(As<KSystemInfo>(*record).GetSoftwareVersion(), "Undefined");
        }
    }

    // The probe record has no class of its own: it answers as, and makes, a plain record.
    const KSystemInfoProbe probe;
    EXPECT_EQ(probe.GetClassID(), 12);
    EXPECT_STREQ(probe.GetClassName(), "KSystemInfo");
    const std::unique_ptr<KAnyObject> made(probe.CreateObject());
    // typeid applied to a reference to a polymorphic object gives the class of the object itself,
    // so a derived record would be noticed.
    const KAnyObject& madeObject = *made;
    EXPECT_EQ(typeid(madeObject), typeid(KSystemInfo));
    // Two texts of 9 characters, both "Undefined", with two length bytes each: 4 + 9 + 9 = 22.
    // None of the probe's further fields count towards the body.
    EXPECT_EQ(probe.BodyLength(), 4 + 9 + 9);
}

TEST(SystemInfo, EncodeGivesExactlyTheWireBytes)
{
    for (const Golden& g : Goldens()) {
        const MessagePtr record = g.sent();
        EXPECT_EQ(record->BodyLength(), g.body.size()) << g.name;
        // Starts at a value that is not success, so a result that Encode left untouched fails the
        // check below.
        int result = -1;
        EXPECT_EQ(Encode(*record, result), g.body) << g.name;
        EXPECT_EQ(result, 0) << g.name;
    }
}

TEST(SystemInfo, DecodeOfTheWireBytesGivesTheValuesBack)
{
    for (const Golden& g : Goldens()) {
        const MessagePtr record = Created(g.classNumber);
        std::size_t consumed = 0;
        EXPECT_EQ(Decode(*record, g.body, consumed), 0) << g.name;
        EXPECT_EQ(consumed, g.body.size()) << g.name;
        // The settings row has no values to check and leaves the function empty; calling an empty
        // std::function would throw.
        if (g.check)
            g.check(*record);
        int result = -1;
        // Encoding the decoded record again catches a field that was read but not kept, even where
        // the row's own checks do not ask for it.
        EXPECT_EQ(Encode(*record, result), g.body) << g.name << " encoded again";

        // A body longer than the record: the record reads its own bytes only.
        Bytes longer = g.body;
        longer.push_back(0x5A);
        EXPECT_EQ(Decode(*Created(g.classNumber), longer, consumed), 0) << g.name;
        EXPECT_EQ(consumed, g.body.size()) << g.name;
    }
}

TEST(SystemInfo, EveryTruncationIsRefusedWithinTheBody)
{
    for (const Golden& g : Goldens()) {
        // Runs through each length shorter than the body. The settings row has an empty body and
        // so is not cut at all.
        for (std::size_t size = 0; size < g.body.size(); ++size) {
            SCOPED_TRACE(std::string(g.name) + " cut to " + std::to_string(size));
            // The first code in the list is examined below, so codes from the previous cut must be
            // gone.
            ClearErrors();
            const MessagePtr record = Created(g.classNumber);
            std::size_t consumed = 0;
            const Bytes truncated(g.body.begin(), g.body.begin() + size);
            const bool own = OwnFieldsEnd(g, size) != 0;
            // A cut in a sub-record of the controller is reported twice: the sub-record adds
            // 15066, then the controller adds 1501 and returns it. Cut to 30 bytes, the list
            // starts with 15066 and ends with 1501; cut to 10, both ends are 15066.
            const int expected = own ? 15066 : g.truncatedCode;
            EXPECT_EQ(Decode(*record, truncated, consumed), expected);
            EXPECT_LE(consumed, size);
            EXPECT_EQ(ErrorCodes().front(), 15066);
            EXPECT_EQ(ErrorCodes().back(), expected);
        }
    }
}

TEST(SystemInfo, ALengthRunningPastTheBodyIsRefused)
{
    // A serial number that claims 300 bytes where three arrived.
    const Bytes forged = {0x2C, 0x01, 'a', 'b', 'c'};
    // All five bodies begin with a text, so the forged length is the first thing each of these
    // classes reads.
    for (int number : {12, 13, 14, 15, 17}) {
        SCOPED_TRACE(number);
        std::size_t consumed = 0;
        EXPECT_NE(Decode(*Created(number), forged, consumed), 0);
        EXPECT_EQ(ErrorCodes().front(), 15066);
    }
}

TEST(SystemInfo, ControllerEncodingThatDoesNotFitIsRefused)
{
    const KSystemInfoController controller = Controller(1);
    // With 30 bytes the controller's own 25 fit and the timing board, which needs 20, does not.
    // With 45 + 3 = 48 the mask fits as well and one byte is left for the camera. Either way the
    // sub-record reports 15067 first and the controller adds 1500.
    for (std::size_t room : {std::size_t(30), kControllerHead.size() + 3}) {
        SCOPED_TRACE(room);
        ClearErrors();
        Bytes out(room);
        KMessageWriter writer(out.data(), out.size());
        EXPECT_EQ(controller.Encode(writer), 1500);
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {15067, 1500}));
        EXPECT_LE(writer.Written(), room);
    }
}

TEST(SystemInfo, TimingBoardDerivesItsSoftwareVersion)
{
    KSystemInfoTimingBoard board;
    EXPECT_EQ(board.GetSoftwareVersion(), "Undefined");
    board.SetCoreCodeVersion("1.4");
    // Setting one version is enough to rebuild the text, with the other one still at its default.
    EXPECT_EQ(board.GetSoftwareVersion(), "Core code v1.4 extension code vUndefined");
    board.SetExtensionCodeVersion("1.8");
    EXPECT_EQ(board.GetSoftwareVersion(), "Core code v1.4 extension code v1.8");

    // The copy takes the derived text with the versions.
    const KSystemInfoTimingBoard copy(board);
    EXPECT_EQ(copy.GetSoftwareVersion(), "Core code v1.4 extension code v1.8");
    EXPECT_EQ(copy.GetCoreCodeVersion(), "1.4");
}

TEST(SystemInfo, ControllerHasOneCameraPosition)
{
    KSystemInfoController controller;
    KSystemInfoCamera camera = Camera();
    controller.SetCameraInfo(1, &camera);
    controller.SetCameraInfo(-1, &camera);
    controller.SetCameraInfo(0, nullptr);
    // All sixteen bits are set, so a null answer below is due to the index and not to a missing
    // bit.
    controller.SetConnectedCameras(0xFFFF);
    ASSERT_NE(controller.GetCameraInfo(0), nullptr);
    // The two calls with other indexes and the one with a null camera changed nothing: position 0
    // still holds its default record.
    EXPECT_EQ(controller.GetCameraInfo(0)->GetHardwareSerialNumber(), "Undefined");
    // Includes both sides of the valid index, the last bit of the mask and the first index beyond
    // it.
    for (int index : {-1, 1, 15, 16, 1000})
        EXPECT_EQ(controller.GetCameraInfo(index), nullptr) << index;

    controller.SetCameraInfo(0, &camera);
    EXPECT_EQ(controller.GetCameraInfo(0)->GetHardwareSerialNumber(), "C7");
}

TEST(SystemInfo, CopiesGoThroughTheSourcesGetters)
{
    // A source whose getters answer otherwise than its members.
    class Renamed : public KSystemInfoCamera {
    public:
        // The base members keep their defaults, so these texts can reach a copy only through
        // virtual calls on the source.
        std::string GetIpAddress() const override { return "from the getter"; }
        std::string GetHardwareSerialNumber() const override { return "serial from the getter"; }
    };
    const Renamed source;
    const KSystemInfoCamera copy(source);
    EXPECT_EQ(copy.GetIpAddress(), "from the getter");
    EXPECT_EQ(copy.GetHardwareSerialNumber(), "serial from the getter");
    KSystemInfoCamera assigned;
    assigned = source;
    EXPECT_EQ(assigned.GetIpAddress(), "from the getter");

    // A copy is a fresh message.
    KSystemInfo original;
    original.SetReplyToNumber(9);
    // The reply number belongs to the one message and is not copied with the texts.
    EXPECT_EQ(KSystemInfo(original).GetReplyToNumber(), 0);
}

TEST(SystemInfo, ControllerCopiesCameraZeroOnlyWhenItIsConnected)
{
    const KSystemInfoController withCamera = Controller(1);
    const KSystemInfoController copy(withCamera);
    ASSERT_NE(copy.GetCameraInfo(0), nullptr);
    EXPECT_EQ(copy.GetCameraInfo(0)->GetHardwareSerialNumber(), "C7");
    EXPECT_EQ(copy.GetTimingBoardInfo().GetDeviceId(), "12");

    // Without bit 0 the camera stays behind, in construction and in assignment alike.
    const KSystemInfoController onlyCameraOne = Controller(2);
    KSystemInfoController target;
    target = onlyCameraOne;
    // Turning bit 0 on afterwards makes position 0 visible. It shows the default record, not the
    // "C7" camera which the source was holding.
    target.SetConnectedCameras(1);
    EXPECT_EQ(target.GetCameraInfo(0)->GetHardwareSerialNumber(), "Undefined");
    KSystemInfoController constructed(onlyCameraOne);
    constructed.SetConnectedCameras(1);
    EXPECT_EQ(constructed.GetCameraInfo(0)->GetHardwareSerialNumber(), "Undefined");
    EXPECT_EQ(constructed.GetIpAddress(), "10.0.0.2");
}

TEST(SystemInfo, SoftwareVersionComparesMajorAndMinor)
{
    struct Case {
        const char* version;
        const char* asked;
        bool same;
    };
    // Both texts must begin with two numbers joined by a dot; what follows them is ignored, so
    // 3.0.40 matches 3.0. Blanks and a sign before a number are accepted. A text that does not
    // parse equals nothing, not even itself, and the same goes for 99999999999, which is too large
    // for a 32-bit integer.
    const Case cases[] = {
        {"3.0", "3.0", true},     {"3.1", "3.0", false},  {"3.0.40", "3.0", true}, {"3.0", "4.0", false},
        {" 3.0", "+3.0", true},   {"3", "3.0", false},    {"3.0", "3", false},     {"Undefined", "Undefined", false},
        {"", "", false},          {"3.x", "3.0", false},  {"-1.-2", "-1.-2", true}, {"99999999999.0", "99999999999.0", false},
    };
    for (const Case& c : cases) {
        KSystemInfo info;
        info.SetSoftwareVersion(c.version);
        EXPECT_EQ(info.IsSoftwareVersion(c.asked), c.same) << c.version << " / " << c.asked;
    }
}

TEST(SystemInfo, TextForms)
{
    const std::string board =
        "TIMING/CONTROLLER-INTERFACE BOARD SYSTEM INFORMATION: \n"
        "  Hardware Serial Number:  Undefined\n"
        "  Device ID:               Undefined\n"
        "  Software version (core): Undefined\n"
        "  Software version (ext) : Undefined\n"
        "\n";
    EXPECT_EQ(Printed(KSystemInfoTimingBoard()), board);
    EXPECT_EQ(Printed(KSystemInfo()),
              "SYSTEM INFORMATION: \nHardware Serial Number: Undefined\nSoftware version:       Undefined\n");

    const std::string lord =
        "FRAMEGRABBER SYSTEM INFORMATION: \n"
        "  Driver version:   d1\n"
        "                    dd\n"
        "  Firmware version: f2\n";
    EXPECT_EQ(Printed(FrameGrabber()), lord);

    const std::string camera =
        "T850 CAMERA SYSTEM INFORMATION: \n"
        "  Hardware Serial Number: C7\n"
        "  Software version:       2.1\n"
        "                          built May 1 2006 12:00\n"
        "  IP address:             10.0.0.9\n" + lord;
    // The camera prints its frame grabber as its own last part, so the expected text ends with the
    // grabber's text unchanged.
    EXPECT_EQ(Printed(Camera()), camera);

    const std::string head =
        "T850 CONTROLLER SYSTEM INFORMATION: \n"
        "  Hardware Serial Number: K1\n"
        "  Software version:       3.0\n"
        "                          built D T\n"
        "  IP address:             10.0.0.2\n"
        "\n"
        "TIMING/CONTROLLER-INTERFACE BOARD SYSTEM INFORMATION: \n"
        "  Hardware Serial Number:  4711\n"
        "  Device ID:               12\n"
        "  Software version (core): 1.4\n"
        "  Software version (ext) : 1.8\n"
        "\n";
    const std::string cameras = "Connected cameras: \n-------------------\n";
    // The heading for cameras depends on the mask as a whole and the camera text on bit 0: mask 0
    // prints neither, 1 prints both, and 2 prints the heading with nothing beneath it.
    EXPECT_EQ(Printed(Controller(0)), head);
    EXPECT_EQ(Printed(Controller(1)), head + cameras + camera);
    EXPECT_EQ(Printed(Controller(2)), head + cameras);

    // The settings base prints nothing.
    EXPECT_EQ(Printed(KControllerInterfaceSettings()), "");
}

TEST(SystemInfo, ProbeRecordTextForm)
{
    const std::string defaults =
        "SONDRIX SYSTEM INFORMATION: \n"
        "  Software version:       Undefined\n"
        "                          built Undefined\n"
        "  IP address:             Undefined\n"
        "\n"
        "TIMING/CONTROLLER-INTERFACE BOARD SYSTEM INFORMATION: \n"
        "  Hardware Serial Number:  Undefined\n"
        "  Device ID:               Undefined\n"
        "  Software version (core): Undefined\n"
        "  Software version (ext) : Undefined\n"
        "\n"
        "CONNECTED PPROBE SYSTEM INFORMATION:\n"
        "Serial Number:             Undefined\n"
        "Embedded Software Version: Undefined\n"
        "Number of leds             0\n"
        "Probe type:                No Probe\n"
        "Port number                65535\n"
        "Probe Tip Number:          No Tip\n";
    EXPECT_EQ(Printed(KSystemInfoProbe()), defaults);

    struct Case {
        uint16_t type;
        uint16_t tip;
        const char* typeLine;
        const char* tipLine;
    };
    // Tip 127 prints as "No Tip" while its neighbour 126 and also 0 print as numbers, so zero is a
    // real tip. Types 0 and 1 have names, and 5 falls back to "No Probe".
    const Case cases[] = {
        {0, 126, "Probe type:                Nimbar\n", "Probe Tip Number:          126\n"},
        {1, 127, "Probe type:                Brevis Probe\n", "Probe Tip Number:          No Tip\n"},
        {5, 0, "Probe type:                No Probe\n", "Probe Tip Number:          0\n"},
    };
    for (const Case& c : cases) {
        KSystemInfoProbe probe;
        probe.SetProbeType(c.type);
        probe.SetTipNumber(c.tip);
        const std::string text = Printed(probe);
        // Each expected line ends with its line break, so a longer value that merely starts the
        // same way does not match.
        EXPECT_NE(text.find(c.typeLine), std::string::npos) << c.type;
        EXPECT_NE(text.find(c.tipLine), std::string::npos) << c.tip;
    }
}

TEST(SystemInfo, ProbeRecordCopiesEveryField)
{
    KSystemInfoProbe probe;
    probe.SetSoftwareVersion("3.0.40");
    probe.SetSoftwareBuildDate("Oct 22 2008");
    // An empty address and port 0 differ from the defaults "Undefined" and 65535, so a copy that
    // skips values looking empty would be caught.
    probe.SetIPAddress("");
    probe.SetProbeType(1);
    probe.SetPortNumber(0);
    probe.SetSerialNumber("NMB-2001");
    probe.SetProbeSoftwareVersion("2.9");
    probe.SetTipNumber(4);
    probe.SetNumberOfMarkers(9);
    probe.SetMarkerOffset(3);
    probe.SetSystemInfoTimingBoard(TimingBoard());

    // Compares field by field through the getters, the timing board by its derived version and its
    // device id. A new field of the record has to be added here to be covered.
    const auto same = [](const KSystemInfoProbe& a, const KSystemInfoProbe& b) {
        EXPECT_EQ(a.GetSoftwareVersion(), b.GetSoftwareVersion());
        EXPECT_EQ(a.GetSoftwareBuildDate(), b.GetSoftwareBuildDate());
        EXPECT_EQ(a.GetIPAddress(), b.GetIPAddress());
        EXPECT_EQ(a.GetProbeType(), b.GetProbeType());
        EXPECT_EQ(a.GetPortNumber(), b.GetPortNumber());
        EXPECT_EQ(a.GetSerialNumber(), b.GetSerialNumber());
        EXPECT_EQ(a.GetProbeSoftwareVersion(), b.GetProbeSoftwareVersion());
        EXPECT_EQ(a.GetTipNumber(), b.GetTipNumber());
        EXPECT_EQ(a.GetNumberOfMarkers(), b.GetNumberOfMarkers());
        EXPECT_EQ(a.GetMarkerOffset(), b.GetMarkerOffset());
        EXPECT_EQ(a.GetSystemInfoTimingBoard().GetSoftwareVersion(), b.GetSystemInfoTimingBoard().GetSoftwareVersion());
        EXPECT_EQ(a.GetSystemInfoTimingBoard().GetDeviceId(), b.GetSystemInfoTimingBoard().GetDeviceId());
    };
    const KSystemInfoProbe copy(probe);
    same(copy, probe);
    // Compared with the literal as well, since two records that had both lost the value would
    // still be equal to each other.
    EXPECT_EQ(copy.GetSerialNumber(), "NMB-2001");
    KSystemInfoProbe assigned;
    assigned = probe;
    same(assigned, probe);
    EXPECT_EQ(assigned.GetSystemInfoTimingBoard().GetHardwareSerialNumber(), "4711");
}

TEST(SystemInfo, ArchivesKeepTheClassOnly)
{
    // The records write no members: an archive brings back a default record of the stored
    // class, and the settings base reads and writes nothing.
    KArchiveXML archive("", 0, false, "");
    // Starts an empty archive in memory, without a file; false leaves it open for writing, where
    // the reader below passes true.
    ASSERT_EQ(archive.SetContents("", false), 0);
    KSystemInfoController controller = Controller(1);
    KControllerInterfaceSettings settings;
    ASSERT_EQ(archive.WriteObject("Controller", &controller), 0);
    ASSERT_EQ(archive.WriteObject("Board", &settings), 0);

    KArchiveXML reader("", 0, false, "");
    ASSERT_EQ(reader.SetContents(archive.GetContents(), true), 0);
    KAnyObject* read = nullptr;
    ASSERT_EQ(reader.ReadObject("Controller", read), 0);
    // The archive creates the object and the caller has to delete it, so it is given an owner
    // before the first assertion that could leave the test.
    const std::unique_ptr<KAnyObject> owned(read);
    // Must come before the static_cast, which does not check the class itself.
    ASSERT_EQ(read->GetClassID(), 15);
    EXPECT_EQ(static_cast<KSystemInfoController*>(read)->GetIpAddress(), "Undefined");

    KAnyObject* board = nullptr;
    ASSERT_EQ(reader.ReadPolymorfObject(board, 89), 0);
    const std::unique_ptr<KAnyObject> ownedBoard(board);
    ASSERT_NE(board, nullptr);
    EXPECT_EQ(board->GetClassID(), 89);
    // The settings have nothing to read or write, so both calls succeed whatever position the two
    // archives have reached.
    EXPECT_EQ(settings.ReadObject(&reader), 0);
    EXPECT_EQ(settings.WriteObject(&archive), 0);
}
