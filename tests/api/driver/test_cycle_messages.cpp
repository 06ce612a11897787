// The cycle-data message and the buffered-cycle batch without a network: bodies written out
// by hand decoded in place into the objects a template refers to, cut short and forged, and
// the length of a layout; the batch's limits, the downloader's self-test, and the acknowledge
// window.

#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/driver/KCycleDataBuffer.h"
#include "api/driver/KDriverObserverBufferedCycleData.h"
#include "api/driver/KMessageDriver2DriverProxy_CycleData.h"
#include "api/driver/KMessageDriver2DriverProxy_cycleDataBuffer.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/record_test_support.h"
#include "error/KErrorMap.h"
#include "framework/archive/error_codes.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

using CycleData = KMessageDriver2DriverProxy_CycleData;
using Batch = KMessageDriver2DriverProxy_cycleDataBuffer;

// Checks how measured cycles are turned into bytes and back, one message at a time and in batches.
// Small builders write the bodies field by field; a template message made by Objects refers to
// records that Objects owns, so decoding fills those records and the tests read the results there.
// Records keep their contents between decodes, and an untouched one is recognised by its starting
// values. The later tests take batches into a byte area given by the caller, try the downloader
// and the buffer before they are set up, and check registered error texts and the acknowledge
// window.
Bytes XYZBody(uint16_t cycle, double x)
{
    return Body().U16(cycle).U16(1).F64(x).F64(2.0).F64(3.0);
}

// Two words and twelve doubles, 100 bytes in all. The second word, 4, is read back as the
// field-of-view zone.
Bytes PoseBody(uint16_t cycle)
{
    Body body;
    body.U16(cycle).U16(4);
    for (int i = 0; i < 12; ++i)
        body.F64(i + 0.25);
    return body;
}

// One exposure: identification words, time stamp, then per lens error, maximum, minimum,
// centroid and its deviation.
Bytes CentroidBody(uint16_t cycle)
{
    Body body;
    body.U16(1).U16(cycle).U16(9).U16(cycle).U32(777);
    // Each lens takes 14 bytes, so with the 12 bytes before them a centroid body is 54 bytes long.
    for (int lens = 0; lens < 3; ++lens)
        body.U16(0).U16(200).U16(5).F32(100.5f + lens).F32(0.25f);
    return body;
}

// One exposure with windows of 2, 1 and 3 pixels.
Bytes PixelBody(uint16_t cycle)
{
    Body body;
    body.U16(1).U16(cycle).U16(9).U16(cycle).U32(555);
    const uint16_t sizes[] = {2, 1, 3};
    for (int lens = 0; lens < 3; ++lens) {
        body.U16(0).U16(10).U16(sizes[lens]).U32(1).U16(4000).U16(7).U32(300).U16(50).U16(6).U32(40);
        // The value tells lens and position apart: the last pixel of lens 2 is 1000 * 2 + 2 =
        // 2002, so a decoder that mixed up the windows would show it.
        for (uint16_t p = 0; p < sizes[lens]; ++p)
            body.U16(static_cast<uint16_t>(1000 * lens + p));
    }
    return body;
}

Bytes TemperatureBody()
{
    Body body;
    // Sensor 7 gets 37, and none of the eight values is the -9999 of a record that was not
    // decoded.
    for (int sensor = 0; sensor < 8; ++sensor)
        body.F32(30.0f + sensor);
    return body;
}

// Two controllers: an XYZ cycle with one marker and a pose, each with all three camera
// records; the template's masks connect both cameras.
struct Objects {
    KCycleXYZ xyz {1};
    KCycle6D pose;
    KT850CycleCentroid centroids[2] {KT850CycleCentroid(1), KT850CycleCentroid(1)};
    KT850CyclePixel pixels[2] {KT850CyclePixel(1), KT850CyclePixel(1)};
    KT850CameraTemperature temperatures[2];

    // The masks and pointer arrays end with this call, but the records they point to belong to
    // Objects, which must therefore outlive the message. Both masks are set by default; a decoded
    // body brings its own masks and flags, and those count from then on.
    std::unique_ptr<CycleData> Template(uint16_t flags, uint16_t mask1 = 1)
    {
        const uint16_t masks[] = {1, mask1};
        KCycleData* cycles[] = {&xyz, &pose};
        KT850CycleCentroid* c[] = {&centroids[0], &centroids[1]};
        KT850CyclePixel* p[] = {&pixels[0], &pixels[1]};
        KT850CameraTemperature* t[] = {&temperatures[0], &temperatures[1]};
        return std::make_unique<CycleData>(2, masks, flags, cycles, c, p, t);
    }
};

// The getter's return code is dropped: for an index it refuses, the value stays at the 0 set here.
float Temperature(const KT850CameraTemperature& record, int sensor)
{
    float value = 0;
    record.GetSensorTemperature(&value, sensor);
    return value;
}

}

TEST(CycleDataMessage, BodiesDecodeInPlaceInTheirOrder)
{
    Objects objects;
    // Invalid flag, number of controllers, requested data, then one mask for each controller: 9
    // bytes. With the XYZ cycle (28), centroids (54), temperatures (32) and pose (100) the whole
    // body comes to 223 bytes.
    const Bytes head = Body().U8(0).U16(2).U16(0x0C).U16(1).U16(0);

    // Centroids before temperatures, no pixels (flag 0x01 clear); controller 1's mask bit 0 is
    // clear, so it carries only its pose.
    const Bytes body = Concat({head, XYZBody(41, 1.5), CentroidBody(41), TemperatureBody(), PoseBody(41)});
    // The template asks for pixels as well (0x0D), while the body says 0x0C. Decoding has to
    // follow the body, or it would take the temperatures for pixel data.
    std::unique_ptr<CycleData> message = objects.Template(0x0D);
    std::size_t consumed = 0;
    ClearErrors();
    ASSERT_EQ(DecodeBody(*message, body, &consumed), 0) << testing::PrintToString(ErrorCodes());
    EXPECT_EQ(consumed, body.size());
    EXPECT_EQ(message->BodyLength(), body.size());
    EXPECT_EQ(message->GetRequestedData(), 0x0C);
    EXPECT_EQ(message->GetCameraMask(1), 0);

    EXPECT_EQ(objects.xyz.GetCycleNumber(), 41);
    EXPECT_EQ(*objects.xyz.GetMarker(0)->GetPositionElement(0), 1.5);
    EXPECT_EQ(objects.centroids[0].GetCycleNumber(), 41);
    EXPECT_EQ(objects.centroids[0].GetExposure(0)->GetTimeStamp(), 777u);
    EXPECT_EQ(Temperature(objects.temperatures[0], 7), 37.0f);
    EXPECT_EQ(objects.pixels[0].GetCycleNumber(), 0) << "no pixel part was sent";
    EXPECT_EQ(objects.pose.GetCycleNumber(), 41);
    EXPECT_EQ(objects.pose.GetFieldOfViewZone(), 4);
    // The starting values, 0 here and -9999 below, show that the camera records of the controller
    // with the clear mask were left alone.
    EXPECT_EQ(objects.centroids[1].GetCycleNumber(), 0);
    EXPECT_EQ(Temperature(objects.temperatures[1], 0), -9999.0f);

    // What was decoded encodes to the same bytes.
    EXPECT_EQ(EncodeBody(*message), body);

    // Every proper prefix fails with the message's code.
    ExpectEveryTruncationFails(body, [&objects] { return objects.Template(0x0D); }, 29503);
}

TEST(CycleDataMessage, ACycleWithEveryRecord)
{
    Objects objects;
    // One controller is sent to a template made for two. The records follow in the order cycle,
    // centroids, pixels, temperatures.
    const Bytes body = Concat({Body().U8(1).U16(1).U16(0x0D).U16(1), XYZBody(9, -4.0), CentroidBody(9),
                               PixelBody(9), TemperatureBody()});
    std::unique_ptr<CycleData> message = objects.Template(0x0D);
    ASSERT_EQ(DecodeBody(*message, body), 0);
    EXPECT_EQ(message->GetInvalidFlag(), 1);
    EXPECT_EQ(message->GetNumberOfControllers(), 1);
    EXPECT_EQ(objects.pixels[0].GetCycleNumber(), 9);
    EXPECT_EQ(objects.pixels[0].GetExposure(0)->GetWindowSize(2), 3);
    EXPECT_EQ(objects.pixels[0].GetExposure(0)->GetPixels(2)[2], 2002);
    EXPECT_EQ(objects.pose.GetCycleNumber(), 0) << "controller 1 was not in the body";
    // Encoding goes by the number of controllers last decoded, 1, and not by the two the template
    // was made with; otherwise the pose would be written too.
    EXPECT_EQ(EncodeBody(*message), body);
}

// A cycle that does not decode is still counted, and its mark read for it: one cut short within
// its head carries none, never the mark of the cycle decoded before it, so that a Resume after
// that cycle is not undone by the next.
TEST(CycleDataMessage, ACycleCutShortCarriesNoMarkOfTheCycleBefore)
{
    Objects objects;
    std::unique_ptr<CycleData> message = objects.Template(0x10);
    const Bytes invalid = Concat({Body().U8(1).U16(1).U16(0x10).U16(1), XYZBody(9, -4.0)});
    const Bytes valid = Concat({Body().U8(0).U16(1).U16(0x10).U16(1), XYZBody(10, 1.0)});
    for (std::size_t length = 0; length < valid.size(); ++length) {
        // Sets the mark to 1 again before every cut, so the 0 expected below must come from the
        // failed decode. At length 0 not even the byte of the mark is there to be read.
        ASSERT_EQ(DecodeBody(*message, invalid), 0);
        ASSERT_EQ(message->GetInvalidFlag(), 1);
        EXPECT_EQ(DecodeBody(*message, Bytes(valid.begin(), valid.begin() + static_cast<std::ptrdiff_t>(length))),
                  29503)
            << "the first " << length << " bytes";
        EXPECT_EQ(message->GetInvalidFlag(), 0) << "the first " << length << " bytes";
    }
}

TEST(CycleDataMessage, ALayoutWithoutObjectsIsAsLongAsTheBodyOfTheObjects)
{
    // The rows vary the cycle type, the camera parts, the masks and the window sizes. For the
    // first, three markers without camera parts, the length is 5 + 4 + 2 * (4 + 24 * 3) = 161
    // bytes.
    const struct {
        uint16_t flags;
        uint16_t masks[2];
        uint16_t markers;
        uint16_t windows[3];
    } rows[] = {
        {0x10, {1, 1}, 3, {40, 40, 40}},
        {0x3D, {1, 1}, 2, {10, 20, 30}},
        {0x1D, {1, 0}, 4, {2048, 1, 40}},
        {0x0D, {0, 1}, 5, {1, 2, 3}},
        {0x21, {1, 1}, 1, {2048, 2048, 2048}},
    };
    for (const auto& row : rows) {
        SCOPED_TRACE(testing::Message() << "flags " << row.flags << " masks " << row.masks[0] << row.masks[1]);
        std::unique_ptr<KCycleData> cycles[2];
        std::unique_ptr<KT850CycleCentroid> centroids[2];
        std::unique_ptr<KT850CyclePixel> pixels[2];
        KT850CameraTemperature temperatures[2];
        for (int c = 0; c < 2; ++c) {
            // Flag 0x20 selects a pose, whose length does not depend on the markers; the marker
            // count still sets the number of exposures in the camera records.
            if (row.flags & 0x20)
                cycles[c] = std::make_unique<KCycle6D>();
            else
                cycles[c] = std::make_unique<KCycleXYZ>(row.markers);
            centroids[c] = std::make_unique<KT850CycleCentroid>(row.markers);
            pixels[c] = std::make_unique<KT850CyclePixel>(row.markers);
            // The length of a pixel record depends on the window sizes in its headers, so they are
            // filled in although no pixels are.
            for (int e = 0; e < row.markers; ++e)
                for (int lens = 0; lens < 3; ++lens)
                    pixels[c]->GetExposure(e)->GetPixelBuffer()->windows[lens].header.windowSize = row.windows[lens];
        }
        KCycleData* c[] = {cycles[0].get(), cycles[1].get()};
        KT850CycleCentroid* k[] = {centroids[0].get(), centroids[1].get()};
        KT850CyclePixel* p[] = {pixels[0].get(), pixels[1].get()};
        KT850CameraTemperature* t[] = {&temperatures[0], &temperatures[1]};
        const CycleData message(2, row.masks, row.flags, c, k, p, t);
        const uint16_t windows[3] = {row.windows[0], row.windows[1], row.windows[2]};
        EXPECT_EQ(CycleData::LayoutLength(2, row.masks, row.flags, row.markers, windows), message.BodyLength());
    }
    // Beyond what 16 bits hold: counted on, not cut to 65535.
    const uint16_t masks[] = {1, 1};
    const uint16_t windows[3] = {40, 40, 40};
    // Head of 5 bytes, two masks of 2 bytes, then for each controller 4 bytes and three doubles
    // per marker: 15728417 in all, far above 65535.
    EXPECT_EQ(CycleData::LayoutLength(2, masks, 0x10, 327675, windows), 5 + 4 + 2 * (4 + 24 * 327675ull));
}

TEST(CycleDataMessage, BodiesWithoutControllersOrWithTooManyChangeNoObject)
{
    Objects objects;
    std::unique_ptr<CycleData> message = objects.Template(0x10);

    const Bytes empty = Body().U8(0).U16(0).U16(0x10);
    ClearErrors();
    ASSERT_EQ(DecodeBody(*message, empty), 0);
    EXPECT_EQ(empty.size(), 5u);
    EXPECT_EQ(message->BodyLength(), 5);
    EXPECT_EQ(objects.xyz.GetCycleNumber(), 0);

    // Nine controllers: the template holds eight.
    Body nine;
    nine.U8(0).U16(9).U16(0x10);
    for (int i = 0; i < 9; ++i)
        nine.U16(0);
    // All nine cycles are there in full, so the refusal comes from the count and not from a lack
    // of bytes.
    for (int i = 0; i < 9; ++i)
        nine.Append(XYZBody(5, 1.0));
    ClearErrors();
    EXPECT_EQ(DecodeBody(*message, nine), 29503);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {29503});
    EXPECT_EQ(objects.xyz.GetCycleNumber(), 0);
}

TEST(CycleDataMessage, AnEmptyTemplateReadsOnlyItsHead)
{
    CycleData message;
    // The body announces two controllers with camera parts, but without objects to fill, decoding
    // stops after the 9 bytes of head and masks and still succeeds.
    const Bytes body = Body().U8(0).U16(2).U16(0x0D).U16(1).U16(1);
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeBody(message, body, &consumed), 0);
    EXPECT_EQ(consumed, body.size());
    EXPECT_EQ(message.BodyLength(), body.size());
    EXPECT_EQ(Created(295)->GetClassID(), 295);
}

TEST(CycleDataBatch, ABatchIsTakenIntoItsArea)
{
    uint8_t area[6] = {};
    Batch batch(area, 2, 3);
    // A head of 10 bytes (cycles, bytes per cycle, controller index, last-buffer mark) and 2 * 3
    // bytes of cycles. The mark 0x7F counts as set but is encoded as 1, so this batch does not
    // come back byte for byte.
    const Bytes body = Body().U32(2).U32(3).U8(1).U8(0x7F).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6);
    ASSERT_EQ(DecodeBody(batch, body), 0);
    EXPECT_EQ(batch.GetNumberOfCycles(), 2u);
    EXPECT_EQ(batch.GetEncodedCycleSize(), 3u);
    EXPECT_EQ(batch.GetControllerIndex(), 1);
    EXPECT_TRUE(batch.IsLastBuffer());
    EXPECT_EQ(Bytes(area, area + 6), (Bytes {1, 2, 3, 4, 5, 6}));
    EXPECT_EQ(batch.BodyLength(), 16);
    EXPECT_EQ(EncodeBody(batch), (Body().U32(2).U32(3).U8(1).U8(1).U8(1).U8(2).U8(3).U8(4).U8(5).U8(6).bytes()));

    // A smaller batch, with a negative controller index.
    ASSERT_EQ(DecodeBody(batch, Body().U32(1).U32(2).U8(0xFF).U8(0).U8(9).U8(8)), 0);
    EXPECT_EQ(batch.GetControllerIndex(), -1);
    EXPECT_FALSE(batch.IsLastBuffer());
    // Only the 1 * 2 bytes sent are overwritten; 3 to 6 are left from the batch before. A reader
    // must go by the number of cycles and their size, not by the length of the area.
    EXPECT_EQ(Bytes(area, area + 6), (Bytes {9, 8, 3, 4, 5, 6}));
}

TEST(CycleDataBatch, ABatchLargerThanItsAreaOrCutShortIsRefused)
{
    struct Row {
        const char* what;
        Bytes body;
        int code;
    };
    // Count and size are each held to their own limit: 3 cycles of 2 bytes would fit into the 6
    // bytes, yet are refused because the area was given as 2 cycles. In the wrapping row,
    // 0x80000000 * 2 is 0 in 32 bits, so a check of the product alone would let it through.
    const Row rows[] = {
        {"more cycles than the area holds", Body().U32(3).U32(2).U8(0).U8(0).Append(Bytes(6, 7)), 30001},
        {"more bytes than the area holds", Body().U32(2).U32(4).U8(0).U8(0).Append(Bytes(8, 7)), 30001},
        {"a count that wraps", Body().U32(0x80000000u).U32(2).U8(0).U8(0), 30001},
        {"cycles cut short", Body().U32(2).U32(3).U8(0).U8(0).Append(Bytes(5, 7)), 15066},
        {"a head cut short", Body().U32(2).U32(3).U8(0), 15066},
    };
    for (const Row& row : rows) {
        SCOPED_TRACE(row.what);
        uint8_t area[6] = {1, 1, 1, 1, 1, 1};
        Batch batch(area, 2, 3);
        ClearErrors();
        EXPECT_EQ(DecodeBody(batch, row.body), row.code);
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), row.code);
        // The ones are still in place and the count is still the constructor's 2: a refused batch
        // changes neither the area nor the message, even when 5 of its 6 bytes had arrived.
        EXPECT_EQ(Bytes(area, area + 6), Bytes(6, 1));
        EXPECT_EQ(batch.GetNumberOfCycles(), 2u);
    }
}

TEST(CycleDataBatch, TheDownloaderChecksItsBatchAndWantsInitialising)
{
    KDriverObserverBufferedCycleData downloader;
    EXPECT_EQ(downloader.SelfTest(), 0);
    // Before it is initialised the downloader throws on both calls, whereas the buffer further
    // down answers the same situation with an error code. Callers have to handle the two
    // differently.
    EXPECT_THROW(downloader.NextBufferedCycle(), std::logic_error);
    EXPECT_THROW(downloader.GetNextBuffer(), std::logic_error);
    ClearErrors();
    EXPECT_EQ(downloader.Initialise(), 35806);
    EXPECT_EQ(ErrorCodes(), std::vector<int> {35806});

    // A buffer without a proxy has no cycle to size.
    KCycleDataBuffer buffer;
    EXPECT_EQ(buffer.Initialise(), 12808);
    EXPECT_EQ(buffer.NextBufferedCycle(), 12805);
    EXPECT_EQ(buffer.SelfTest(), 0);
}

TEST(CycleDataBatch, TextsAreRegisteredInTheirForms)
{
    KErrorMap* map = KErrorMap::GetInstance();
    // Texts are compared character by character, including the blanks around the line break and
    // the tab.
    EXPECT_EQ(map->GetText(29503), "KMessageDriver2DriverProxy_CycleData::Decode(): Error. \n \t "
                                   "(KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATA_DECODE)");
    EXPECT_EQ(map->GetText(30000), "KMessageDriver2DriverProxy_CycleDataBuffer::GenerateEvent(): Error. \n \t "
                                   "(KMESSAGEDRIVER2DRIVERPROXY_CYCLEDATABUFFER_GENERATEEVENT)");
    EXPECT_EQ(map->GetText(12804), "KCycleDataBuffer::NextBufferedCycle(): Error. \n \t "
                                   "(KCYCLEDATABUFFER_NEXTBUFFEREDCYCLE)");
    EXPECT_EQ(map->GetText(35803), "KDriverObserverBufferedCycleData::NextBufferedCycle(): Error. \n \t "
                                   "(KDRIVEROBSERVERBUFFEREDCYCLEDATA_NEXTBUFFEREDCYCLE)");
    for (int code : {12800, 12801, 12802, 12803, 12806, 29500, 29501, 29502, 35305, 35313, 35314, 35321, 35322,
                     35334, 35339, 35801, 35804})
        EXPECT_EQ(map->HasText(code), 1) << code;
    const std::set<int> roots = RegisteredRootCodes();
    for (int code : {12805, 12806, 12807, 35315, 35323, 35340, 35341, 35344, 35345, 35347, 35348, 35349, 35351,
                     35802, 35805, 35806, 12809, 35807, 35808})
        EXPECT_EQ(roots.count(code), 1u) << code;
    // 12804, 29503 and 35803 have a text, as checked above, and still must not be among the roots:
    // having a text and being a root code are separate properties.
    for (int code : {12804, 29500, 29503, 35313, 35314, 35321, 35803, 35804, 30003})
        EXPECT_EQ(roots.count(code), 0u) << code;
}

TEST(AcknowledgeWindow, IsAnEighthOfTwoHundredMillisecondsOfCyclesAndNeverWraps)
{
    // The rows follow 200000 divided by the period, held between 100 and 65535. Period 4 gives
    // 50000 and 1000 gives 200; 3 would give 66666, which would wrap to 1130 in 16 bits and is cut
    // to 65535 instead; 66666 would give 3 and is raised to 100. Period 0, which cannot be divided
    // by, gives the upper limit.
    const struct {
        uint32_t cyclePeriod;
        uint16_t window;
    } rows[] = {{0, 65535}, {1, 65535}, {2, 65535}, {3, 65535}, {4, 50000}, {1000, 200},
                {1999, 100}, {2000, 100}, {66666, 100}, {0xFFFFFFFFu, 100}};
    for (const auto& row : rows)
        EXPECT_EQ(KT850DriverProxy::AcknowledgeWindow(row.cyclePeriod), row.window) << row.cyclePeriod;
}
