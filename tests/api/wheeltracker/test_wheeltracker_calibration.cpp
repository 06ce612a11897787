// Wheel-tracker calibration: the lens, camera and probe records with their bodies and
// self-tests, and the two messages that carry a sensor calibration.
#include "api/wheeltracker/KMessageApplicationPC2Controller_WTSensorCalibData.h"
#include "api/wheeltracker/KMessageDriverProxy2Driver_WTSensorCalibData.h"
#include "api/wheeltracker/KWTCameraCalibData.h"
#include "api/wheeltracker/KWTLensCalibData.h"
#include "api/wheeltracker/KWTProbeCalibData.h"
#include "api/wheeltracker/KWheelTrackerDomain.h"
#include "api/wheeltracker/wheeltracker_support.h"
#include "geometry/Frame.h"

#include <gtest/gtest.h>

#include <memory>
#include <vector>

namespace {

// Planes of a zone as a decoded body gives them: 6 x 4, values 0.5, 1.5, ... row by row.
Bytes ZoneBody()
{
    // Two 16-bit dimensions and 24 doubles make 4 + 192 = 196 bytes for a zone.
    Body body;
    body.U16(6).U16(4);
    for (int i = 0; i < 24; ++i)
        body.F64(i + 0.5);
    return body;
}

// A camera body of the given lenses (their parameter counts) and zones.
Bytes CameraBody(const std::vector<int>& parameterCounts, int zones)
{
    // A 32-bit lens count, the lenses, a 16-bit zone count, the zones. Parameter counts {1, 0, 2}
    // and one zone give 4 + 224 + 216 + 232 + 2 + 196 = 874 bytes.
    Body body;
    body.U32(static_cast<uint32_t>(parameterCounts.size()));
    for (std::size_t l = 0; l < parameterCounts.size(); ++l) {
        std::vector<double> parameters;
        // The value tells lens and position: parameter 1 of lens 2 is 2001.125. The fraction is
        // exact in binary, so nothing is lost to rounding.
        for (int p = 0; p < parameterCounts[l]; ++p)
            parameters.push_back(1000.0 * l + p + 0.125);
        body.Append(LensBody(10.0 * l, parameters));
    }
    body.U16(static_cast<uint16_t>(zones));
    for (int z = 0; z < zones; ++z)
        body.Append(ZoneBody());
    return body;
}

// Fills the record by decoding a body, so tests that use it depend on the decoder as well. The
// check is an EXPECT because a fatal ASSERT returns without a value and does not compile in a
// function that returns one.
std::unique_ptr<KWTCameraCalibData> Camera(const std::vector<int>& parameterCounts, int zones)
{
    auto camera = std::make_unique<KWTCameraCalibData>(0);
    EXPECT_EQ(DecodeRecord(*camera, CameraBody(parameterCounts, zones)), 0);
    return camera;
}

std::unique_ptr<KWTProbeCalibData> Probe(double shift)
{
    // The frame is 16 doubles column by column, so an element is found at 4 * column + row: index
    // 12 is 4 * 3 + 0.
    std::vector<double> frame = Identity();
    frame[12] = shift;  // column 3, row 0
    auto probe = std::make_unique<KWTProbeCalibData>();
    EXPECT_EQ(DecodeRecord(*probe, ProbeBody(frame)), 0);
    return probe;
}

// A lens without parameters takes 216 bytes and each parameter adds 8, so three give 240. The
// index is not taken from the body: it stays the 1 given to the constructor. Reading a parameter
// past the last gives 0.0.
TEST(WTLensCalibData, BodyRoundTripsEveryMember)
{
    KWTLensCalibData lens(1);
    EXPECT_EQ(lens.GetBodyLength(), 216u);
    const Bytes body = LensBody(0.5, {3.25, -4.5, 5.75});
    ASSERT_EQ(body.size(), 240u);
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeRecord(lens, body, &consumed), 0);
    EXPECT_EQ(consumed, 240u);
    EXPECT_EQ(lens.GetBodyLength(), 240u);
    EXPECT_EQ(lens.GetIndex(), 1);
    // Column order: the second double is row 1 of column 0.
    EXPECT_DOUBLE_EQ(lens.GetLensMatrix()(1, 0), 1.5);
    EXPECT_DOUBLE_EQ(lens.GetLensMatrix()(0, 1), 4.5);
    EXPECT_DOUBLE_EQ(lens.GetSecondMatrix()(1, 0), 101.5);
    EXPECT_DOUBLE_EQ(lens.GetSecondMatrix()(0, 2), 104.5);
    EXPECT_DOUBLE_EQ(lens.GetCoefficient(3), 203.5);
    EXPECT_EQ(lens.GetValue(), 7);
    ASSERT_EQ(lens.GetNumberOfParameters(), 3);
    EXPECT_DOUBLE_EQ(lens.GetParameter(2), 5.75);
    EXPECT_DOUBLE_EQ(lens.GetParameter(3), 0.0);
    EXPECT_EQ(Encoded(lens), body);
    EXPECT_EQ(lens.UnitTest(), 0);
}

// The same table pointer after a shorter body shows that the memory is reused. Count and body
// length still follow the new body, 216 + 2 * 8 = 232, so the third value left from before is not
// sent. Four parameters are more than the table was made for and must arrive complete as well.
TEST(WTLensCalibData, FewerParametersKeepTheTable)
{
    KWTLensCalibData lens(0);
    ASSERT_EQ(DecodeRecord(lens, LensBody(0, {1, 2, 3})), 0);
    const double* table = lens.GetParameterTable();
    ASSERT_EQ(DecodeRecord(lens, LensBody(0, {8, 9})), 0);
    EXPECT_EQ(lens.GetParameterTable(), table);
    EXPECT_EQ(lens.GetNumberOfParameters(), 2);
    EXPECT_EQ(lens.GetBodyLength(), 232u);
    EXPECT_DOUBLE_EQ(lens.GetParameter(1), 9.0);
    EXPECT_EQ(Encoded(lens), LensBody(0, {8, 9}));
    ASSERT_EQ(DecodeRecord(lens, LensBody(0, {1, 2, 3, 4})), 0);
    EXPECT_EQ(lens.GetNumberOfParameters(), 4);
    EXPECT_DOUBLE_EQ(lens.GetParameter(3), 4.0);
}

// A lens that was never decoded into has to pass too, and without leaving an error behind.
TEST(WTLensCalibData, SelfTestOfAFreshLensPasses)
{
    const KWTLensCalibData lens(5);
    ClearErrors();
    EXPECT_EQ(lens.UnitTest(), 0);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0);
}

// The third argument of LensBody puts a count in the body that differs from the parameters that
// follow. A count of 3 with two doubles asks for 24 bytes where 16 are left; 2^28 doubles are 2^31
// bytes, one more than a signed 32-bit number can hold.
TEST(WTLensCalibData, ShortOrForgedParameterTailsAreRefused)
{
    struct Case {
        const char* what;
        Bytes body;
    };
    const Bytes bare = LensBody(0, {});
    const Case cases[] = {
        {"negative count", LensBody(0, {1, 2}, -1)},
        {"most negative count", LensBody(0, {1, 2}, INT32_MIN)},
        {"count beyond the body", LensBody(0, {1, 2}, 3)},
        {"count of 2^28", LensBody(0, {}, 1 << 28)},
        {"fixed part cut", Bytes(bare.begin(), bare.begin() + 215)},
    };
    for (const Case& c : cases) {
        KWTLensCalibData lens(0);
        // The lens holds three parameters first, so that a refused body can be seen to leave count
        // and table as they were. A table replaced before the count is checked would fail here.
        ASSERT_EQ(DecodeRecord(lens, LensBody(9, {1, 2, 3})), 0);
        const double* table = lens.GetParameterTable();
        ClearErrors();
        EXPECT_EQ(DecodeRecord(lens, c.body), 15066) << c.what;
        EXPECT_EQ(ErrorCodes(), std::vector<int>({15066})) << c.what;
        EXPECT_EQ(lens.GetNumberOfParameters(), 3) << c.what;
        EXPECT_EQ(lens.GetParameterTable(), table) << c.what;
    }
    // A cut in the parameters themselves fails too.
    const Bytes body = LensBody(0, {1, 2, 3});
    // The cuts fall at 216, 221, 226, 231 and 236 of 240 bytes. The fixed part is complete in each
    // of them and its count still says 3, so only the missing doubles can cause the failure.
    for (std::size_t n = 216; n < body.size(); n += 5) {
        KWTLensCalibData lens(0);
        EXPECT_EQ(DecodeRecord(lens, Bytes(body.begin(), body.begin() + n)), 15066) << n;
    }
}

// Two lenses without parameters and no zones take 4 + 2 * 216 + 2 = 438 bytes. The first four are
// the lens count, low byte first, and the last two the zone count.
TEST(WTCameraCalibData, BodyIsLensesThenZones)
{
    const KWTCameraCalibData camera(2);
    EXPECT_EQ(camera.GetBodyLength(), 438u);
    const Bytes body = Encoded(camera);
    ASSERT_EQ(body.size(), 438u);
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), Bytes({2, 0, 0, 0}));
    EXPECT_EQ(Bytes(body.end() - 2, body.end()), Bytes({0, 0}));

    const Bytes full = CameraBody({1, 0, 2}, 1);
    KWTCameraCalibData decoded(0);
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeRecord(decoded, full, &consumed), 0);
    EXPECT_EQ(consumed, full.size());
    EXPECT_EQ(decoded.GetBodyLength(), full.size());
    EXPECT_EQ(decoded.GetDomainList().GetNumberOfDomains(), 1);
    EXPECT_DOUBLE_EQ(decoded.GetLens(2)->GetParameter(1), 2001.125);
    EXPECT_EQ(Encoded(decoded), full);
    EXPECT_EQ(decoded.UnitTest(), 0);
}

// A changed lens count replaces the records, and the new ones are numbered from 0 by position, as
// the body carries no index. Pointers from GetLens therefore hold only as long as the number of
// lenses stays the same.
TEST(WTCameraCalibData, AnotherNumberOfLensesMakesNewNumberedRecords)
{
    KWTCameraCalibData camera(2);
    const KWTLensCalibData* first = camera.GetLens(0);
    ASSERT_EQ(DecodeRecord(camera, CameraBody({0, 0, 0}, 0)), 0);
    ASSERT_EQ(camera.GetNumberOfLenses(), 3u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(camera.GetLens(i)->GetIndex(), i);
    EXPECT_EQ(camera.GetLens(3), nullptr);

    // The same number decodes into the records there are.
    first = camera.GetLens(0);
    ASSERT_EQ(DecodeRecord(camera, CameraBody({1, 1, 1}, 0)), 0);
    EXPECT_EQ(camera.GetLens(0), first);
}

TEST(WTCameraCalibData, ShortOrForgedBodiesFail)
{
    KWTCameraCalibData camera(1);
    ClearErrors();
    // 2^32 - 1 lenses of 216 bytes each.
    EXPECT_EQ(DecodeRecord(camera, Concat({Bytes({0xFF, 0xFF, 0xFF, 0xFF}), LensBody(0, {})})), 15066);
    EXPECT_EQ(ErrorCodes(), std::vector<int>({15066}));
    EXPECT_EQ(camera.GetNumberOfLenses(), 1u);

    const Bytes body = CameraBody({2, 1}, 1);
    // The body has 658 bytes, and steps of 11 put cuts in the lens count, both lenses and the
    // zone.
    for (std::size_t n = 0; n < body.size(); n += 11) {
        KWTCameraCalibData fresh(2);
        ClearErrors();
        EXPECT_EQ(DecodeRecord(fresh, Bytes(body.begin(), body.begin() + n)), 15066) << n;
    }
}

// Lenses with and without parameters are mixed, and a camera with no lenses has to pass as well.
TEST(WTCameraCalibData, SelfTestRunsEveryLens)
{
    ClearErrors();
    EXPECT_EQ(Camera({3, 0, 1}, 2)->UnitTest(), 0);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0);
    EXPECT_EQ(KWTCameraCalibData(0).UnitTest(), 0);
}

// The body is twelve doubles of matrix, 96 bytes, and sixteen of frame, 128 bytes. A new probe has
// a zero matrix but an identity frame, so its body is not all zeros.
TEST(WTProbeCalibData, DefaultBodyEndsWithTheIdentity)
{
    const KWTProbeCalibData probe;
    const Bytes body = Encoded(probe);
    ASSERT_EQ(body.size(), 224u);
    Body identity;
    for (double v : Identity())
        identity.F64(v);
    EXPECT_EQ(Bytes(body.begin() + 96, body.end()), identity.bytes());
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 96), Bytes(96, 0));
    EXPECT_EQ(probe.GetPoints().GetNumberOfPoints(), 3);
    EXPECT_DOUBLE_EQ(probe.GetPoints()(3, 2), 1.0);
    EXPECT_EQ(probe.UnitTest(), 0);
}

TEST(WTProbeCalibData, BodyIsMatrixThenFrameInColumnOrder)
{
    std::vector<double> frame = Identity();
    // Index 13 is 4 * 3 + 1, read back below as row 1, column 3. Swapping rows and columns would
    // put the value in the bottom row instead.
    frame[13] = 2.5;  // column 3, row 1
    const Bytes body = ProbeBody(frame);
    KWTProbeCalibData probe;
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeRecord(probe, body, &consumed), 0);
    EXPECT_EQ(consumed, 224u);
    EXPECT_DOUBLE_EQ(probe.GetMatrix()(1, 0), 2.0);
    EXPECT_DOUBLE_EQ(probe.GetMatrix()(0, 1), 5.0);
    EXPECT_DOUBLE_EQ(probe.GetFrame()(1, 3), 2.5);
    EXPECT_EQ(Encoded(probe), body);
    EXPECT_EQ(probe.UnitTest(), 0);

    // The cuts leave nothing, a matrix one byte short, a whole matrix without a frame, and a frame
    // one byte short. In each case the frame keeps its default, so a partly read frame is not
    // taken over.
    for (std::size_t n : {0u, 95u, 96u, 223u}) {
        KWTProbeCalibData cut;
        ClearErrors();
        EXPECT_EQ(DecodeRecord(cut, Bytes(body.begin(), body.begin() + n)), 15066) << n;
        EXPECT_TRUE(cut.GetFrame() == Frame()) << n;
    }
}

// This message puts nothing before the camera: 434 bytes of camera and 224 of probe follow each
// other directly, 658 in all.
TEST(PC2ControllerCalibration, BodyIsCameraThenProbe)
{
    auto camera = Camera({2}, 1);
    auto probe = Probe(4.0);
    const KMessageApplicationPC2Controller_WTSensorCalibData message(camera.get(), probe.get());
    const Bytes expected = Concat({CameraBody({2}, 1), Encoded(*probe)});
    EXPECT_EQ(message.BodyLength(), expected.size());
    EXPECT_EQ(EncodeBody(message), expected);
}

// Received: the message makes both halves, and frees them with itself (the sanitizer build
// reports a leak otherwise).
TEST(PC2ControllerCalibration, DecodingIntoABareMessageMakesBothHalves)
{
    const Bytes body = Concat({CameraBody({1, 2, 0}, 2), ProbeBody(Identity())});
    const MessagePtr message = Created(246);
    ASSERT_NE(message, nullptr);
    auto* calib = dynamic_cast<KMessageApplicationPC2Controller_WTSensorCalibData*>(message.get());
    ASSERT_NE(calib, nullptr);
    EXPECT_EQ(calib->GetCameraCalibData(), nullptr);
    // With neither half present the length is already 224, the size of a probe record. After
    // decoding it follows the real content: 1070 bytes of camera and 224 of probe.
    EXPECT_EQ(calib->BodyLength(), 224u);
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeBody(*message, body, &consumed), 0);
    EXPECT_EQ(consumed, body.size());
    ASSERT_NE(calib->GetCameraCalibData(), nullptr);
    ASSERT_NE(calib->GetProbeCalibData(), nullptr);
    EXPECT_EQ(calib->GetCameraCalibData()->GetNumberOfLenses(), 3u);
    EXPECT_EQ(message->BodyLength(), body.size());
    EXPECT_EQ(EncodeBody(*message), body);
}

// Ownership is settled for each half on its own. The camera handed in is decoded into in place and
// remains the caller's, while the missing probe is made by the message and goes with it. The inner
// block ends the message first, so that the last check reads the camera after that.
TEST(PC2ControllerCalibration, HalvesOfTheSenderStayTheSenders)
{
    auto camera = Camera({1}, 0);
    auto probe = std::make_unique<KWTProbeCalibData>();
    {
        KMessageApplicationPC2Controller_WTSensorCalibData message(camera.get(), nullptr);
        ASSERT_EQ(DecodeBody(message, Concat({CameraBody({0, 0}, 0), ProbeBody(Identity())})), 0);
        EXPECT_EQ(message.GetCameraCalibData(), camera.get());
        EXPECT_NE(message.GetProbeCalibData(), nullptr);
    }
    // Still the test's, and decoded into.
    EXPECT_EQ(camera->GetNumberOfLenses(), 2u);
}

// Encoding without a probe gives only the message's own code 24602, since no reader or writer
// failed below it. A short body gives the cause 15066 first and then 24603.
TEST(PC2ControllerCalibration, FailuresCarryTheMessagesCodes)
{
    auto camera = Camera({}, 0);
    KMessageApplicationPC2Controller_WTSensorCalibData noProbe(camera.get(), nullptr);
    int result = 0;
    ClearErrors();
    EncodeBody(noProbe, result);
    EXPECT_EQ(result, 24602);
    EXPECT_EQ(ErrorCodes(), std::vector<int>({24602}));

    const Bytes body = Concat({CameraBody({1}, 1), ProbeBody(Identity())});
    for (std::size_t n = 0; n < body.size(); n += 29) {
        // A bare message for each cut, so the halves are made anew and one failed decode cannot
        // influence the next.
        const MessagePtr message = Created(246);
        ClearErrors();
        EXPECT_EQ(DecodeBody(*message, Bytes(body.begin(), body.begin() + n)), 24603) << n;
        EXPECT_EQ(ErrorCodes(), std::vector<int>({15066, 24603})) << n;
    }
}

// The body starts with two 16-bit numbers, low byte first: server ID 0xA0B0 gives B0 A0 and
// argument 0x0102 gives 02 01. Their bytes all differ, so a swap of the fields or of their bytes
// would show.
TEST(DriverCalibrationCommand, BodyIsServerIdArgumentCameraAndProbe)
{
    auto camera = Camera({1, 0}, 1);
    auto probe = Probe(-3.0);
    KMessageDriverProxy2Driver_WTSensorCalibData message(camera.get(), probe.get(), 0x0102);
    message.SetServerID(0xA0B0);
    const Bytes expected = Concat({Bytes({0xB0, 0xA0, 0x02, 0x01}), CameraBody({1, 0}, 1), Encoded(*probe)});
    EXPECT_EQ(message.BodyLength(), expected.size());
    EXPECT_EQ(EncodeBody(message), expected);

    const MessagePtr received = Created(289);
    ASSERT_NE(received, nullptr);
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeBody(*received, expected, &consumed), 0);
    EXPECT_EQ(consumed, expected.size());
    auto* decoded = dynamic_cast<KMessageDriverProxy2Driver_WTSensorCalibData*>(received.get());
    ASSERT_NE(decoded, nullptr);
    EXPECT_EQ(decoded->GetServerID(), 0xA0B0);
    EXPECT_EQ(decoded->GetArgument(), 0x0102);
    EXPECT_EQ(EncodeBody(*decoded), expected);

    ClearErrors();
    EXPECT_EQ(message.UnitTest(), 0);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0);
}

// Either missing half is enough to stop the command. Encoding then reports 3 alone, without the
// command's encoding code 28902 on top, while the self-test adds its own 28904 after it. The
// length is 0, not the four bytes of server ID and argument.
TEST(DriverCalibrationCommand, WithoutBothHalvesThereIsNoBody)
{
    auto camera = Camera({}, 0);
    auto probe = std::make_unique<KWTProbeCalibData>();
    const KMessageDriverProxy2Driver_WTSensorCalibData noProbe(camera.get(), nullptr, 1);
    const KMessageDriverProxy2Driver_WTSensorCalibData noCamera(nullptr, probe.get(), 1);
    for (const KMessageDriverProxy2Driver_WTSensorCalibData* message : {&noProbe, &noCamera}) {
        EXPECT_EQ(message->BodyLength(), 0);
        int result = 0;
        ClearErrors();
        EncodeBody(*message, result);
        EXPECT_EQ(result, 3);
        EXPECT_EQ(ErrorCodes(), std::vector<int>({3}));
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(), "Undocumented error code");
        ClearErrors();
        EXPECT_EQ(message->UnitTest(), 28904);
        EXPECT_EQ(ErrorCodes(), std::vector<int>({3, 28904}));
    }
}

// The body has 4 + 230 + 224 = 458 bytes, and steps of 23 put cuts in the leading numbers, the
// camera and the probe. Wherever the body ends, the caller sees the command's 28903, with the
// cause 15066 before it.
TEST(DriverCalibrationCommand, ShortBodiesFailWithTheCommandsCode)
{
    auto camera = Camera({1}, 0);
    auto probe = Probe(1.0);
    KMessageDriverProxy2Driver_WTSensorCalibData message(camera.get(), probe.get(), 9);
    const Bytes body = EncodeBody(message);
    for (std::size_t n = 0; n < body.size(); n += 23) {
        const MessagePtr received = Created(289);
        ClearErrors();
        EXPECT_EQ(DecodeBody(*received, Bytes(body.begin(), body.begin() + n)), 28903) << n;
        EXPECT_EQ(ErrorCodes(), std::vector<int>({15066, 28903})) << n;
    }
    // A body that does not fit its buffer fails with the command's code too.
    Bytes small(body.size() - 1);
    KMessageWriter writer(small.data(), small.size());
    ClearErrors();
    EXPECT_EQ(message.Encode(writer), 28902);
    EXPECT_EQ(ErrorCodes(), std::vector<int>({15067, 28902}));
}

}
