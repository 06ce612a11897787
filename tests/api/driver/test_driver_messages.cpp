// The messages between the driver proxy and the measuring driver, without a network: the
// commands' bodies byte for byte, the replies decoded from bodies written out by hand (cut
// short, forged), their reactions on a proxy, the registered texts, and what the proxy does
// before it has registered.

#include "api/driver/KMessageDriver2DriverProxy_ConnectedDevices.h"
#include "api/driver/KMessageDriver2DriverProxy_Error.h"
#include "api/driver/KMessageDriver2DriverProxy_Status.h"
#include "api/driver/KMessageDriver2DriverProxy_acknowledgement.h"
#include "api/driver/KMessageDriver2DriverProxy_bufferSize.h"
#include "api/driver/KMessageDriver2DriverProxy_clearReceiveBuffer.h"
#include "api/driver/KMessageDriver2DriverProxy_deviceSettings.h"
#include "api/driver/KMessageDriver2DriverProxy_numberOfBufferedCycles.h"
#include "api/driver/KMessageDriver2DriverProxy_serverID.h"
#include "api/driver/KMessageDriverProxy2Driver_CycleDataReceived.h"
#include "api/driver/KMessageDriverProxy2Driver_InitialiseDriver.h"
#include "api/driver/KMessageDriverProxy2Driver_Initialise.h"
#include "api/driver/KMessageDriverProxy2Driver_acknowledgement.h"
#include "api/driver/KMessageDriverProxy2Driver_exit.h"
#include "api/driver/KMessageDriverProxy2Driver_fileTransferCamera.h"
#include "api/driver/KMessageDriverProxy2Driver_fileTransferController.h"
#include "api/driver/KMessageDriverProxy2Driver_shutdown.h"
#include "api/driver/KMessageDriverProxy2Driver_startMeasuring.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/record_test_support.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorMap.h"
#include "framework/archive/error_codes.h"
#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"
#include "message/KMessageT850Config2DriverProxy_acknowledgement.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace {

// One row of the registry check: the number a class is created from, the name it must report, and
// the number of its direct base.
struct ClassRow {
    int number;
    const char* name;
    int base;
};

// 150 KMessage, 152 acknowledgement, 154 file transfer, 153 string, 155 unsigned short, 159 unsigned long.
const ClassRow kClasses[] = {
    {270, "KMessageDriverProxy2Driver_Initialise", 155},
    {271, "KMessageDriverProxy2Driver_InitialiseDriver", 150},
    {272, "KMessageDriverProxy2Driver_exit", 155},
    {273, "KMessageDriverProxy2Driver_startMeasuring", 155},
    {274, "KMessageDriverProxy2Driver_stopMeasuring", 155},
    {275, "KMessageDriverProxy2Driver_startStream", 155},
    {276, "KMessageDriverProxy2Driver_stopStream", 155},
    {277, "KMessageDriverProxy2Driver_shutdown", 155},
    {278, "KMessageDriverProxy2Driver_resume", 155},
    {279, "KMessageDriverProxy2Driver_nextCycle", 155},
    {280, "KMessageDriverProxy2Driver_CycleDataReceived", 155},
    {281, "KMessageDriverProxy2Driver_getDevicesAndStatus", 155},
    {282, "KMessageDriverProxy2Driver_fileTransferController", 154},
    {283, "KMessageDriverProxy2Driver_fileTransferCamera", 154},
    {284, "KMessageDriverProxy2Driver_acknowledgement", 152},
    {285, "KMessageDriverProxy2Driver_RunUnitTests", 155},
    {286, "KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles", 155},
    {287, "KMessageDriverProxy2Driver_getBufferedCycleData", 155},
    {288, "KMessageDriverProxy2Driver_enableBufferedCyclesDownload", 155},
    {1290, "KMessageDriverProxy2Driver_getLastError", 155},
    {290, "KMessageDriver2DriverProxy_deviceSettings", 150},
    {291, "KMessageDriver2DriverProxy_Error", 153},
    {292, "KMessageDriver2DriverProxy_ConnectedDevices", 150},
    {293, "KMessageDriver2DriverProxy_serverID", 155},
    {294, "KMessageDriver2DriverProxy_acknowledgement", 152},
    {296, "KMessageDriver2DriverProxy_clearReceiveBuffer", 155},
    {297, "KMessageDriver2DriverProxy_Status", 150},
    {298, "KMessageDriver2DriverProxy_bufferSize", 159},
    {299, "KMessageDriver2DriverProxy_numberOfBufferedCycles", 159},
    {340, "KMessageT850Config2DriverProxy_acknowledgement", 152},
    {341, "KMessageDriverProxy2T850Config_registerWithDriver", 152},
    {342, "KMessageDriverProxy2T850Config_driverAlive", 151},
};

// The server ID 0x0107 as it stands in a body, low byte first. Its two bytes differ, so a swapped
// order would show.
const Bytes kServerID {0x07, 0x01};

// Notes the status word of every notification it gets (Notify clears the word afterwards).
struct StatusRecorder : KAnyObject {
    int Update(KAnyObject* subject) override
    {
        statuses.push_back(subject->GetStatus());
        return 0;
    }
    // Kept in order of arrival, so a test can compare the whole history, and a step that notifies
    // nobody shows as an unchanged list.
    std::vector<int> statuses;
};

// A driver record with two controllers, the first with its camera.
Bytes TwoControllerRecord()
{
    // The five texts that open the driver's, a controller's and a camera's part alike: serial
    // number, version, date, time, IP address. Serial and address are the parameters because the
    // tests tell the devices apart by them.
    auto systemInfo = [](const std::string& serial, const std::string& ip) {
        return Body().Append(Text(serial)).Append(Text("1.0")).Append(Text("date")).Append(Text("time")).Append(Text(ip))
            .bytes();
    };
    const Bytes timingBoard = Concat({Text("77"), Text("12"), Text("1.5"), Text("2.0")});
    const Bytes camera = Concat({systemInfo("K2001", "192.0.2.21"), Text("fg"), Text("detail"), Text("fw")});
    // The record has no length field; its counts steer the reading. The driver's texts are
    // followed by a 32-bit controller count, and each controller's timing board by a 16-bit camera
    // count. A last 32-bit zero closes the record, so a driver without controllers ends in eight
    // zero bytes, four for the count and four for the close.
    return Concat({systemInfo("D3001", "192.0.2.1"), Body().U32(2),
                   systemInfo("C1001", "192.0.2.11"), timingBoard, Body().U16(1), camera,
                   systemInfo("C1002", "192.0.2.12"), timingBoard, Body().U16(0), Body().U32(0)});
}

// Status pairs (controller state, camera state).
Bytes StatusBody(const std::vector<std::pair<uint16_t, uint16_t>>& pairs)
{
    // A 16-bit count, then four bytes for each pair: two pairs give 2 + 2 * 4 = 10 bytes.
    Body body;
    body.U16(static_cast<uint16_t>(pairs.size()));
    for (const auto& pair : pairs)
        body.U16(pair.first).U16(pair.second);
    return body;
}

// The driver's cycle settings and camera settings, each field apart from the defaults.
Bytes DeviceSettingsBody()
{
    // The order and width of these calls are the wire layout, so a field cannot be moved or
    // widened here alone. The cycle part adds up to 30 bytes before the ports, 10 for the five
    // ports and 8 after them, 48 in total.
    Body cycle;
    cycle.U16(0x24).U16(1).U32(0xFFFFFFFB).U32(1000).U32(500).U32(20000).U8(2).U16(900).U8(12).U32(0).U16(1);
    for (uint16_t port = 0; port < 5; ++port)
        cycle.U16(port);
    cycle.U16(0).U8(0).U8(0).U8(1).U8(0).U16(0);
    Body camera;
    camera.U8(5).U8(1);
    // Each sensor block takes 21 bytes, so the camera part is 2 + 3 * 21 = 65 bytes and the whole
    // body 48 + 65 = 113.
    for (int sensor = 0; sensor < 3; ++sensor)
        camera.U8(1).U16(10).U16(200).U32(300).U16(4).U16(4000).U16(3000).U16(50).F32(0.5f);
    return Concat({cycle, camera});
}

}

// The objects are made by number and not by their C++ type, so what is tested is the registry
// entry. An unregistered number gives null, and the assertion then ends the whole test, leaving
// the later rows unchecked.
TEST(DriverMessages, ClassesAreRegisteredWithTheirBases)
{
    for (const ClassRow& row : kClasses) {
        SCOPED_TRACE(row.name);
        const MessagePtr message = Created(row.number);
        ASSERT_NE(message, nullptr);
        EXPECT_STREQ(message->GetClassName(), row.name);
        EXPECT_EQ(message->GetClassID(), row.number);
        // The base is read from the class information and not from the object, because the
        // registered base is stated separately from the C++ inheritance and could differ from it.
        EXPECT_EQ(KAnyObject::GetClassInfo(row.number)->base->classNumber, row.base);
        EXPECT_EQ(message->GetReplyToNumber(), 0);
    }
}

// Each row compares both the length a command announces and the bytes it encodes. The server ID
// leads where the command has no value of its own to put before it; the acknowledgement has no
// body at all.
TEST(DriverMessages, CommandBodiesCarryTheServerIDFirst)
{
    struct Row {
        const char* what;
        MessagePtr command;
        Bytes body;
    };
    Row rows[] = {
        {"Initialise", std::make_unique<KMessageDriverProxy2Driver_Initialise>(0x0107), kServerID},
        {"startMeasuring", std::make_unique<KMessageDriverProxy2Driver_startMeasuring>(0x0107), kServerID},
        {"exit", std::make_unique<KMessageDriverProxy2Driver_exit>(0x0107), kServerID},
        // The shutdown argument comes first, the server ID second; so the count of cycles.
        {"shutdown", std::make_unique<KMessageDriverProxy2Driver_shutdown>(3, 0x0107), {0x03, 0x00, 0x07, 0x01}},
        {"CycleDataReceived", std::make_unique<KMessageDriverProxy2Driver_CycleDataReceived>(13, 0x0107),
         {0x0D, 0x00, 0x07, 0x01}},
        {"acknowledgement", std::make_unique<KMessageDriverProxy2Driver_acknowledgement>(5), {}},
        {"before the serverID reply", std::make_unique<KMessageDriverProxy2Driver_startMeasuring>(), {0x00, 0x00}},
        // Server ID, controller (and camera) index, then the transfer: type, both paths, size.
        {"fileTransferController",
         std::make_unique<KMessageDriverProxy2Driver_fileTransferController>(0x0107, 2, 1, "src", "dst/x", 9),
         Concat({kServerID, Body().U16(2).U32(1), Text("src"), Text("dst/x"), Body().U32(9)})},
        {"fileTransferCamera",
         std::make_unique<KMessageDriverProxy2Driver_fileTransferCamera>(0x0107, 2, 0, 3, "", "", 0x01020304),
         Concat({kServerID, Body().U16(2).U16(0).U32(3), Text(""), Text(""), Body().U32(0x01020304)})},
    };
    for (Row& row : rows) {
        SCOPED_TRACE(row.what);
        // The announced length has to agree with what is really written, also for the empty body,
        // where both are 0.
        EXPECT_EQ(row.command->BodyLength(), row.body.size());
        EXPECT_EQ(EncodeBody(*row.command), row.body);
    }
    // The 5 given to the acknowledgement is missing from its body in the table above, because it
    // is the number of the message being answered and is kept as the reply number.
    EXPECT_EQ(KMessageDriverProxy2Driver_acknowledgement(5).GetReplyToNumber(), 5);
    // A path of 10 characters and one of 20: the transfer's 42 bytes behind 4 or 6.
    EXPECT_EQ(KMessageDriverProxy2Driver_fileTransferController(1, 0, 1, std::string(10, 'a'), std::string(20, 'b'), 0)
                  .BodyLength(),
              46);
    // Each text costs two bytes besides its characters: type 4, paths 12 and 22, size 4 make the
    // 42. The controller's command puts server ID and controller index before that (46), the
    // camera's also the camera index (48).
    EXPECT_EQ(
        KMessageDriverProxy2Driver_fileTransferCamera(1, 0, 0, 1, std::string(10, 'a'), std::string(20, 'b'), 0)
            .BodyLength(),
        48);
    // The counterpart to the acknowledgement: this 7 is a server ID, so it goes into the body and
    // the message still answers nothing.
    EXPECT_EQ(KMessageDriverProxy2Driver_exit(7).GetReplyToNumber(), 0);
}

TEST(DriverMessages, InitialiseDriverCarriesBothSettingsAndKeepsThoseItWasGiven)
{
    // By default: its own settings with their defaults, 2 + 48 + 65 bytes.
    const KMessageDriverProxy2Driver_InitialiseDriver defaults(0x0107);
    // The layout checked below is bytes 0 to 1 for the server ID, 2 to 49 for the cycle settings
    // and 50 to 114 for the camera settings. The settings slices are compared with the settings'
    // own encoding, so a changed default needs no change here.
    const Bytes body = EncodeBody(defaults);
    ASSERT_EQ(body.size(), 115u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 2), kServerID);
    EXPECT_EQ(Bytes(body.begin() + 2, body.begin() + 50), EncodeBody(KT850CycleSettings()));
    EXPECT_EQ(Bytes(body.begin() + 50, body.end()), EncodeBody(KT850CameraSettings()));

    // Given settings are referred to, not copied: a later change is what goes out.
    KT850CycleSettings cycle;
    KT850CameraSettings camera("camera");
    // The command keeps pointers to both settings, so they have to live at least until it has been
    // encoded. Here they are declared before it and therefore outlive it.
    const KMessageDriverProxy2Driver_InitialiseDriver given(9, &cycle, &camera);
    // Changed after the command was built: had the constructor taken a copy, the old period would
    // be encoded and the comparison below would fail.
    cycle.SetCyclePeriod(123456);
    const Bytes changed = EncodeBody(given);
    EXPECT_EQ(Bytes(changed.begin() + 2, changed.begin() + 50), EncodeBody(cycle));

    // A body that does not fit adds the command's encoding code.
    Bytes tooSmall(60);
    // 60 bytes have room for the server ID and the 48 bytes of cycle settings, but leave 10 for
    // the 65 bytes of camera settings. The shortage therefore lies in the last part, after the
    // others have fitted.
    KMessageWriter writer(tooSmall.data(), tooSmall.size());
    ClearErrors();
    EXPECT_EQ(defaults.Encode(writer), 27102);
    // The error list runs from the root to the code added last. Looking at the last entry alone
    // leaves open which codes the parts inside the command reported first.
    EXPECT_EQ(ErrorCodes().back(), 27102);
}

TEST(DriverMessages, RegistrationCarriesTheClientsRecordWithoutControllers)
{
    // A new record: the client API's own defaults, 61 bytes.
    const KMessageDriverProxy2T850Config_registerWithDriver fresh;
    // The five texts have 43 characters and two extra bytes each, which makes 53; the eight zero
    // bytes for no controllers bring it to 61.
    const Bytes expected = Concat({Text("Undefined"), Text("2.7.58"), Text("May 16 2006"), Text("12:07:33"),
                                   Text("Undefined"), Bytes(8, 0)});
    EXPECT_EQ(fresh.BodyLength(), 61);
    EXPECT_EQ(EncodeBody(fresh), expected);

    // Whatever the proxy's record holds, the message states no controllers (it is copied even
    // when there is nothing to send it on).
    KT850DriverProxy proxy;
    KMessageDriver2DriverProxy_ConnectedDevices devices;
    ASSERT_EQ(DecodeBody(devices, TwoControllerRecord()), 0);
    // Copied in directly, because the reaction to a ConnectedDevices message would also try to
    // send an acknowledgement, which fails on a proxy without a connection.
    proxy.GetSystemInfoDriver().CopyFrom(&devices.GetSystemInfoDriver());
    KMessageDriverProxy2T850Config_registerWithDriver registration;
    ClearErrors();
    EXPECT_EQ(registration.GenerateEvent(&proxy), 34101);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {34101});
    // The call above failed, yet the message was filled before that. The serial number D3001 shows
    // that the record came from the proxy, and the count, 2 in the proxy's record, has become 0 in
    // the message.
    EXPECT_EQ(registration.GetSystemInfoDriver()->GetNumberOfControllers(), 0);
    EXPECT_EQ(registration.GetSystemInfoDriver()->GetHardwareSerialNumber(), "D3001");

    // Its decoder is the encoder's inverse; a body cut short fails.
    KMessageDriverProxy2T850Config_registerWithDriver decoded;
    EXPECT_EQ(DecodeBody(decoded, expected), 0);
    // The helper takes a factory instead of a message, so that a shortened body can be decoded
    // into a fresh object and not into one that an earlier attempt has filled.
    ExpectEveryTruncationFails(
        expected, [] { return std::make_unique<KMessageDriverProxy2T850Config_registerWithDriver>(); }, 34102);
}

TEST(DriverMessages, RepliesDecodeTheirBodies)
{
    KMessageDriver2DriverProxy_serverID serverID;
    // Low byte first: 0x2A + 0x01 * 256 = 0x012A. The four different bytes of the buffer size
    // below check the same order for 32 bits.
    EXPECT_EQ(DecodeBody(serverID, {0x2A, 0x01}), 0);
    EXPECT_EQ(serverID.GetValue(), 0x012A);

    KMessageDriver2DriverProxy_bufferSize size;
    EXPECT_EQ(DecodeBody(size, {0x01, 0x02, 0x03, 0x04}), 0);
    EXPECT_EQ(size.GetValue(), 0x04030201u);

    KMessageDriver2DriverProxy_Error error;
    EXPECT_EQ(DecodeBody(error, Text("1\xA7one")), 0);
    // Decoding keeps the text as it came, separator included. Splitting it into error entries is
    // left to the message's reaction.
    EXPECT_EQ(error.GetString(), "1\xA7one");

    KMessageDriver2DriverProxy_ConnectedDevices devices;
    const Bytes record = TwoControllerRecord();
    // Before decoding the message holds a default record, as long as that of a new registration.
    // The length follows the content, so after decoding it must equal the size of the record that
    // was read.
    EXPECT_EQ(devices.BodyLength(), 61);
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeBody(devices, record, &consumed), 0);
    // The record carries no length, so the number of bytes taken is the check that no field was
    // skipped or read twice.
    EXPECT_EQ(consumed, record.size());
    EXPECT_EQ(devices.BodyLength(), record.size());
    EXPECT_EQ(devices.GetSystemInfoDriver().GetNumberOfControllers(), 2);
    // The second controller lies behind the first one's camera, so its serial number comes out
    // right just when that camera's fields have been read at their full length.
    EXPECT_EQ(devices.GetSystemInfoDriver().GetController(1)->GetHardwareSerialNumber(), "C1002");
    EXPECT_EQ(devices.GetSystemInfoDriver().GetController(0)->GetCameraInfo(0)->GetIpAddress(), "192.0.2.21");

    KMessageDriver2DriverProxy_deviceSettings settings;
    EXPECT_EQ(settings.BodyLength(), 48 + 65);
    EXPECT_EQ(DecodeBody(settings, DeviceSettingsBody(), &consumed), 0);
    EXPECT_EQ(consumed, 113u);
    EXPECT_EQ(settings.GetCycleSettings().GetRequestedData(), 0x24);
    EXPECT_EQ(settings.GetCycleSettings().GetCyclePeriod(), 20000u);
    // No field of the body holds this 10. It is the sum of the five port values, 0 + 1 + 2 + 3 +
    // 4.
    EXPECT_EQ(settings.GetCycleSettings().GetNumberOfMarkers(), 10u);
    EXPECT_EQ(settings.GetCycleSettings().GetDataExchangeMode(), 4);
    EXPECT_EQ(settings.GetCameraSettings().GetDigitalIO(), 5);
}

TEST(DriverMessages, RepliesCutShortFail)
{
    struct Row {
        int classNumber;
        Bytes body;
        int code;
    };
    // The expected code depends on the decoder that reports. Numbers, the error text and the
    // status share 15066, while ConnectedDevices and deviceSettings end in a code of their own.
    const Row rows[] = {
        {293, {0x2A, 0x01}, 15066},
        {296, {0x05, 0x00}, 15066},
        {298, {1, 2, 3, 4}, 15066},
        {299, {1, 2, 3, 4}, 15066},
        {291, Text("27402\xA7stop"), 15066},
        {297, StatusBody({{1, 2}, {3, 4}}), 15066},
        // A record cut anywhere is the message's failure: no half record reaches the proxy.
        {292, TwoControllerRecord(), 1601},
        {290, DeviceSettingsBody(), 29003},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.classNumber);
        // Creating by class number lets one loop serve unrelated message types. The lambda refers
        // to the current row, so it may be used during this call but not kept beyond it.
        ExpectEveryTruncationFails(row.body, [&row] { return Created(row.classNumber); }, row.code);
    }
}

TEST(DriverMessages, StatusKeepsEightPairsAndRefusesUnknownStates)
{
    // Two pairs.
    KMessageDriver2DriverProxy_Status two;
    EXPECT_EQ(DecodeBody(two, StatusBody({{1, 0}, {11, 5}})), 0);
    EXPECT_EQ(two.GetNumberOfControllers(), 2);
    // Two bytes of count and two pairs of four bytes.
    EXPECT_EQ(two.BodyLength(), 10);
    EXPECT_EQ(two.GetControllerState(1), 11);
    EXPECT_EQ(two.GetCameraState(1), 5);
    // An index behind the last pair received answers 11, the same value that stands for an unknown
    // state, so a caller need not compare with the count first.
    EXPECT_EQ(two.GetControllerState(2), 11);

    // Nine pairs: all are read, the first eight kept.
    std::vector<std::pair<uint16_t, uint16_t>> nine;
    // The pairs are (1, 0), (2, 1) up to (9, 8). Controller states start at 1 because 0 would be
    // refused as unknown and fail the decoding for another reason than the one tested.
    for (uint16_t i = 0; i < 9; ++i)
        nine.emplace_back(static_cast<uint16_t>(i + 1), i);
    KMessageDriver2DriverProxy_Status many;
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeBody(many, StatusBody(nine), &consumed), 0);
    EXPECT_EQ(consumed, 38u);
    // The length counts the nine pairs that were in the body, 2 + 9 * 4 = 38, and not the eight
    // kept, which would give 34.
    EXPECT_EQ(many.BodyLength(), 38);
    EXPECT_EQ(many.GetControllerState(7), 8);
    // The ninth pair carried state 9. It has been dropped, so index 8 answers like any index
    // without a pair.
    EXPECT_EQ(many.GetControllerState(8), 11);

    // Controller state 0 and camera state 12 are unknown: kept as 11, the pairs after them
    // still read, and the decoding fails.
    KMessageDriver2DriverProxy_Status unknown;
    ClearErrors();
    EXPECT_EQ(DecodeBody(unknown, StatusBody({{0, 1}, {2, 12}, {3, 4}}), &consumed), 29700);
    // The body holds two unknown states, but the code is added once for the message and not once
    // for each state.
    EXPECT_EQ(ErrorCodes(), std::vector<int> {29700});
    // 2 + 3 * 4: reading went on to the end of the body in spite of the failure.
    EXPECT_EQ(consumed, 14u);
    EXPECT_EQ(unknown.GetControllerState(0), 11);
    // The replacement concerns the single value: in the pair (0, 1) the controller state becomes
    // 11 and the camera state 1 is kept.
    EXPECT_EQ(unknown.GetCameraState(0), 1);
    EXPECT_EQ(unknown.GetCameraState(1), 11);
    EXPECT_EQ(unknown.GetControllerState(2), 3);

    // A count that the body cannot hold reads nothing.
    KMessageDriver2DriverProxy_Status forged;
    // A count of 100 needs 400 bytes and 8 follow. Those 8 would make two whole pairs, so the
    // count of 0 below shows that the refusal comes before the first pair is stored.
    EXPECT_EQ(DecodeBody(forged, Concat({Body().U16(100), Bytes(8, 1)})), 15066);
    EXPECT_EQ(forged.GetNumberOfControllers(), 0);
}

// One proxy goes through the whole sequence, and the recorder's list grows with it. A step added
// or moved here therefore changes the expected histories of the steps after it.
TEST(DriverMessages, RepliesChangeTheProxy)
{
    KT850DriverProxy proxy;
    StatusRecorder recorder;
    proxy.Attach(&recorder);

    KMessageDriver2DriverProxy_serverID serverID(0x0123);
    EXPECT_EQ(proxy.ReactToEvent(&serverID), 0);
    EXPECT_EQ(proxy.GetServerID(), 0x0123);

    KMessageDriver2DriverProxy_bufferSize size(4096);
    KMessageDriver2DriverProxy_numberOfBufferedCycles buffered(17);
    EXPECT_EQ(proxy.ReactToEvent(&size), 0);
    EXPECT_EQ(proxy.ReactToEvent(&buffered), 0);
    EXPECT_EQ(proxy.GetBufferSize(), 4096u);
    EXPECT_EQ(proxy.GetStoredNumberOfBufferedCycles(), 17u);

    KMessageDriver2DriverProxy_deviceSettings settings;
    ASSERT_EQ(DecodeBody(settings, DeviceSettingsBody()), 0);
    EXPECT_EQ(proxy.ReactToEvent(&settings), 0);
    // The list holds a single entry, so the server ID, the buffer size and the number of buffered
    // cycles were stored without notifying the observers.
    EXPECT_EQ(recorder.statuses, std::vector<int> {5});
    EXPECT_EQ(proxy.GetDriverCycleSettings().GetCyclePeriod(), 20000u);
    EXPECT_EQ(proxy.GetDriverCameraSettings().GetDigitalIO(), 5);

    // Without a command connection the devices are taken, but their acknowledgement fails.
    KMessageDriver2DriverProxy_ConnectedDevices devices;
    ASSERT_EQ(DecodeBody(devices, TwoControllerRecord()), 0);
    ClearErrors();
    EXPECT_EQ(proxy.ReactToEvent(&devices), 35301);
    // Codes begin with the number of their class, which shows the path: the acknowledgement (284)
    // could not be sent, the reaction of ConnectedDevices (292) passed that on, and the proxy
    // added 35301 as the outermost entry.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {28400, 29200, 35301}));
    EXPECT_EQ(proxy.GetNumberOfControllers(), 2);
    // The observers heard of the devices although the call failed, so a failed result does not
    // mean an unchanged proxy.
    EXPECT_EQ(recorder.statuses, (std::vector<int> {5, 1}));

    // Two pairs: controllers 2 to 7 become undefined, and the data count as valid again.
    proxy.SetDataInvalid(true);
    KMessageDriver2DriverProxy_Status status;
    ASSERT_EQ(DecodeBody(status, StatusBody({{3, 4}, {5, 6}})), 0);
    EXPECT_EQ(proxy.ReactToEvent(&status), 0);
    EXPECT_EQ(recorder.statuses, (std::vector<int> {5, 1, 4}));
    // The flag was set to true just before, so false can come from the status message alone.
    EXPECT_FALSE(proxy.IsDataInvalid());
    EXPECT_EQ(proxy.GetControllerState(1), 5);
    EXPECT_EQ(proxy.GetCameraState(1, 0), 6);
    // A status message carries one camera state for each controller. It goes to camera 0, and
    // camera 1 of the same controller reads as undefined.
    EXPECT_EQ(proxy.GetCameraState(1, 1), 11);
    EXPECT_EQ(proxy.GetControllerState(2), 11);
    EXPECT_EQ(proxy.GetCameraState(2, 0), 11);

    // No cycle objects yet: nothing to read up to; an acknowledgement changes nothing.
    KMessageDriver2DriverProxy_clearReceiveBuffer clear(9);
    KMessageDriver2DriverProxy_acknowledgement acknowledgement(4);
    EXPECT_EQ(proxy.ReactToEvent(&clear), 0);
    EXPECT_EQ(proxy.ReactToEvent(&acknowledgement), 0);
    EXPECT_EQ(recorder.statuses.size(), 3u);
    // The values 9 and 4 came in messages that also carry a number, but neither has been taken for
    // a server ID.
    EXPECT_EQ(proxy.GetServerID(), 0x0123);

    // The configuration service's acknowledgement names no driver unless it answers the
    // proxy's own query.
    KMessageT850Config2DriverProxy_acknowledgement stray(2);
    EXPECT_EQ(proxy.ReactToEvent(&stray), 0);
    // The reaction reports success although it ignored the message, so the result cannot tell the
    // two cases apart; the count of drivers does.
    EXPECT_EQ(proxy.GetNumberOfDetectedDrivers(), 0);

    // A command is never taken in: its reaction refuses the proxy.
    KMessageDriverProxy2Driver_startMeasuring command;
    ClearErrors();
    EXPECT_EQ(proxy.ReactToEvent(&command), 35301);
    // The command's own reaction sets the root 15006, and the proxy adds 35301 on top, as it did
    // for the failed acknowledgement above.
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {15006, 35301}));
    // The recorder is declared after the proxy and so is destroyed before it. Detaching it here
    // keeps the proxy from holding a pointer to a dead observer.
    proxy.Detach(&recorder);
}

TEST(DriverMessages, AnErrorReplyReplacesTheTreeAndFails)
{
    KT850DriverProxy proxy;
    struct Row {
        const char* what;
        std::string text;
        // The expected codes from the root to the last one added.
        std::vector<int> tree;
    };
    // The first text is written as two literals because a hexadecimal escape takes in all hex
    // digits that follow it: without the break, \xA7 would swallow the 27401.
    const Row rows[] = {
        {"the driver's entries, root first", "27402\xA7stop failed\xA7" "27401\xA7in the driver",
         {27402, 27401, 29100}},
        {"one entry", "501\xA7no", {501, 29100}},
        // No entry: the tree starts with 29100 rather than standing on an older one.
        {"no entry", "something went wrong", {29100}},
        {"empty", "", {29100}},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        // An older failure is planted before each row, so a reaction that merely added to the
        // existing tree would show 77 at the front.
        KErrorHandler::GetInstance()->SetRootError(77, "an older failure");
        KMessageDriver2DriverProxy_Error error(row.text, 0);
        // The reaction is called on the message itself and not through the proxy, so the tree ends
        // in 29100 without the proxy's 35301. The first row splits into number and text by turns:
        // 27402 becomes the root, 27401 follows, and the reaction adds its own code.
        EXPECT_EQ(error.ReactToEvent(&proxy), 29100);
        EXPECT_EQ(ErrorCodes(), row.tree);
    }
}

TEST(DriverMessages, AProxyThatHasNotRegisteredSendsNothing)
{
    KT850DriverProxy proxy;
    ClearErrors();
    EXPECT_EQ(proxy.ReactToAllPendingEvents(), 35342);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35342});
    // The errors are not cleared between these calls. 35342 and 35343 are root codes, which start
    // a new tree, so the earlier code must be gone from the list.
    EXPECT_EQ(proxy.WaitForReply(2, 10), 35343);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35343});

    // exit: nothing to send it on.
    KMessageDriverProxy2Driver_exit exit(3);
    EXPECT_EQ(exit.GenerateEvent(&proxy), 27200);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {27200});
    // A message that was not sent keeps the number 0.
    EXPECT_EQ(exit.GetMessageNumber(), 0);

    // A command that waits names itself at the root; one that first takes in what is waiting
    // fails on that step.
    KMessageDriverProxy2Driver_Initialise initialise;
    EXPECT_EQ(initialise.GenerateEvent(&proxy), 27005);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {27005});
    KMessageDriverProxy2Driver_startMeasuring start;
    // Called through the proxy this time, which adds 35302 last. Before it stand 35342 from taking
    // in the waiting messages and 27301 from the command that gave up on it.
    EXPECT_EQ(proxy.GenerateEvent(&start), 35302);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {35342, 27301, 35302}));

    // The base of the proxy handles no message itself.
    KT850DriverNetwork network;
    // Here 1 is a plain sign that the message was not handled and not an error code; the proxy's
    // own versions answer with 0 or a code.
    EXPECT_EQ(network.ReactToEvent(&start), 1);
    EXPECT_EQ(network.GenerateEvent(&start), 1);
    EXPECT_EQ(network.WaitForReplyOnConfigConnection(2, 10), 35101);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35101});

    // The detected-driver list keeps each address once, in the order of first arrival.
    proxy.AddDetectedDriver("192.0.2.7");
    proxy.AddDetectedDriver("");
    proxy.AddDetectedDriver("192.0.2.7");
    // Three calls leave two entries. The empty address counts as an entry like any other and is
    // included in the number of drivers.
    EXPECT_EQ(proxy.GetDetectedDriverList(), (std::vector<std::string> {"192.0.2.7", ""}));
    EXPECT_EQ(proxy.GetNumberOfDetectedDrivers(), 2);
    EXPECT_EQ(proxy.GetOnlyConnectToLocalDrivers(), 1);
    // Without any status received, a controller's state already reads as 11, undefined.
    EXPECT_EQ(proxy.GetControllerState(0), 11);
}

TEST(DriverMessages, TextsAreRegisteredInTheirForms)
{
    KErrorMap* map = KErrorMap::GetInstance();
    // The texts are compared as a whole because they cannot be derived from the class names: this
    // one writes StartStream where the registered class is called startStream.
    EXPECT_EQ(map->GetText(27501),
              "KMessageDriverProxy2Driver_StartStream::GenerateEvent(): Error. \n \t "
              "(KMESSAGEDRIVERPROXY2DRIVER_STARTSTREAM_GENERATEEVENT)");
    EXPECT_EQ(map->GetText(27300),
              "KMessageDriverProxy2Driver_StartMeasuring::ReactToEvent(): Error. \n \t "
              "(KMESSAGEDRIVERPROXY2DRIVER_STARTMEASURING_REACTTOEVENT)");
    EXPECT_EQ(map->GetText(28103),
              "KMessageDriverProxy2Driver_getDevicesAndStatus::ReactToEvent(): Error. \n \t "
              "(KMESSAGEDRIVERPROXY2DRIVER_GETDEVICESANDSTATUS_REACTTOEVENT_WRONGSERVERID)");
    EXPECT_EQ(map->GetText(129000),
              "KMessageDriverProxy2Driver_getLastError::GenerateEvent(): Error. \n \t "
              "(KMESSAGEDRIVERPROXY2DRIVER_GETLASTERROR_GENERATEEVENT)");
    EXPECT_EQ(map->GetText(29400),
              "KMessageDriver2DriverProxy_Acknowledgement::GenerateEvent(): Error. \n \t "
              "(KMESSAGEDRIVER2DRIVERPROXY_ACKNOWLEDGEMENT_GENERATEEVENT)");
    EXPECT_EQ(map->GetText(34201),
              "KMessageDriverProxy2T850Config_driverAlive::GenerateEvent(): Error. \n \t "
              "(KMESSAGEDRIVERPROXY2T850CONFIG_DRIVERALIVE_GENERATEEVENT)");
    // Unlike the texts above, this one has no full stop after "Error".
    EXPECT_EQ(map->GetText(35101),
              "KT850DriverNetwork::WaitForReplyOnConfigConnection(): Error \n \t "
              "(KT850DRIVERNETWORK_WAITFORREPLYONCONFIGCONNECTION)");
    // A code can be in use without a text: 29003 is what a shortened deviceSettings body fails
    // with. The lookup then gives a fixed phrase.
    for (int code : {29003, 29702, 35324})
        EXPECT_EQ(map->GetText(code), "Undocumented error code") << code;
    // These texts are checked for presence and not for wording. HasText is asked because GetText
    // also answers for a code without an entry.
    for (int code : {27004, 27104, 27103, 27600, 27701, 27801, 27901, 28001, 28201, 28301, 28400, 28501, 28502,
                     28503, 28601, 28701, 28801, 129001, 29101, 29200, 29201, 29300, 29600, 29601, 29800, 29900,
                     34000, 34100, 34101, 34102, 34200, 34202, 35100, 35300, 35303, 35312, 35338, 35342})
        EXPECT_EQ(map->HasText(code), 1) << code;

    const std::set<int> roots = RegisteredRootCodes();
    for (int code : {27200, 27201, 28103, 28502, 29700, 35332, 35333, 35337, 35338, 35342, 35343})
        EXPECT_EQ(roots.count(code), 1u) << code;
    // Standing first in a tree does not make a code a registered root code: 27005 and 35101 were
    // the sole entries in the test before this one, yet they are not in the set.
    for (int code : {27005, 27301, 28100, 29100, 29200, 34201, 35101, 35300, 35312})
        EXPECT_EQ(roots.count(code), 0u) << code;
}
