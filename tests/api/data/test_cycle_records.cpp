// The cycle records: the base record, the probe pose (6D) and the marker positions (XYZ).
#include "api/data/KCycle6D.h"
#include "api/data/KCycleData.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850ExposurePixel.h"
#include "api/record_test_support.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Element (r, c) of the pose that the 6D golden body carries: every one different, so that
// an element in the wrong place shows.
double PoseElement(int r, int c)
{
    // Row 2, column 3 gives 23.5. Halves are exact in a double, so the tests can compare with
    // equality.
    return r * 10 + c + 0.5;
}

// Two 16-bit words and 12 doubles make 100 bytes. The fourth row of the pose is not part of the
// body.
Bytes Golden6D()
{
    Body body;
    body.U16(263).U16(2);
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            body.F64(PoseElement(r, c));
    return body;
}

struct Point {
    double x, y, z;
};

// Here the cycle number comes first and the count second, the reverse of the centroid cycle's
// head. Each marker adds three doubles, 24 bytes.
Bytes GoldenXYZ(uint16_t cycle, const std::vector<Point>& markers)
{
    Body body;
    body.U16(cycle).U16(static_cast<uint16_t>(markers.size()));
    for (const Point& p : markers)
        body.F64(p.x).F64(p.y).F64(p.z);
    return body;
}

const std::vector<Point> kTwoMarkers = {{1.5, -2.0, 1000.0}, {-0.25, 3.0, 7.75}};

// A wrong count or a missing marker ends this helper at the ASSERT, before a null marker could be
// read, but the calling test goes on.
void ExpectPositions(const KCycleXYZ& cycle, const std::vector<Point>& markers)
{
    ASSERT_EQ(cycle.GetNumberOfMarkers(), markers.size());
    for (std::size_t i = 0; i < markers.size(); ++i) {
        const KMarker* m = cycle.GetMarker(static_cast<int>(i));
        ASSERT_NE(m, nullptr);
        EXPECT_EQ(*m->GetPositionElement(0), markers[i].x) << i;
        EXPECT_EQ(*m->GetPositionElement(1), markers[i].y) << i;
        EXPECT_EQ(*m->GetPositionElement(2), markers[i].z) << i;
        // The fourth element is not in the body; it must read 1 for every decoded marker.
        EXPECT_EQ(*m->GetPositionElement(3), 1.0) << i;
    }
}

// The addresses serve to tell reused markers from new ones; they stay valid only while the cycle
// keeps those markers.
std::vector<const KMarker*> Markers(const KCycleXYZ& cycle)
{
    std::vector<const KMarker*> markers;
    for (int i = 0; i < cycle.GetNumberOfMarkers(); ++i)
        markers.push_back(cycle.GetMarker(i));
    return markers;
}

}

TEST(CycleData, BodyIsTheCycleNumberAndThereIsNoArchiveForm)
{
    KCycleData cycle;
    // The low byte comes first, so 0x34, 0x12 is 0x1234, printed below as 4660.
    ASSERT_EQ(DecodeBody(cycle, {0x34, 0x12}), 0);
    EXPECT_EQ(cycle.GetCycleNumber(), 0x1234);
    EXPECT_EQ(cycle.BodyLength(), 2);
    EXPECT_EQ(EncodeBody(cycle), (Bytes{0x34, 0x12}));
    ExpectEveryTruncationFails({0x34, 0x12}, [] { return std::make_unique<KCycleData>(); }, 15066);

    std::ostringstream out;
    cycle.Print(out);
    EXPECT_EQ(out.str(), "KCycleData::m_cycleNumber:4660\n");

    KCycle6D pose;
    // The pose record is called through its base class, so the loop shows that KCycle6D refuses
    // the archive calls just as the base record does.
    for (KCycleData* record : {&cycle, static_cast<KCycleData*>(&pose)}) {
        ClearErrors();
        EXPECT_EQ(record->ReadObject(nullptr), 1);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1});
        EXPECT_EQ(record->WriteObject(nullptr), 1);
        // The list is not cleared between the two calls, yet it must again hold a single 1 after
        // the second.
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1});
    }
}

TEST(Cycle6D, NeverDecodedMeansIdentityRotationAndTranslationMinus99999)
{
    const KCycle6D cycle;
    const FltMatrix& pose = cycle.GetPose();
    ASSERT_EQ(pose.GetNumberOfRows(), 4);
    ASSERT_EQ(pose.GetNumberOfColumns(), 4);
    // The loop takes in row 3, where r never equals c, so its first three elements must be 0.
    for (int r = 0; r < 4; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_EQ(pose(r, c), r == c ? 1.0 : 0.0) << r << c;
    EXPECT_EQ(pose(0, 3), -99999.0);
    EXPECT_EQ(pose(1, 3), -99999.0);
    EXPECT_EQ(pose(2, 3), -99999.0);
    EXPECT_EQ(pose(3, 3), 1.0);
    EXPECT_EQ(cycle.GetFieldOfViewZone(), 0);
    EXPECT_EQ(cycle.GetCycleNumber(), 0);

    // An undecoded record sends the same: 100 bytes whatever it holds.
    const Bytes body = EncodeBody(cycle);
    ASSERT_EQ(body.size(), 100u);
    KCycle6D copy;
    ASSERT_EQ(DecodeBody(copy, body), 0);
    // The comparison covers the whole matrix, so the translation of -99999 survives the round trip
    // unchanged and the receiver still sees a pose that was never decoded.
    EXPECT_TRUE(copy.GetPose() == pose);
}

TEST(Cycle6D, GoldenBodyCarriesRowsZeroToTwoRowByRow)
{
    KCycle6D cycle;
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeBody(cycle, Golden6D(), &consumed), 0);
    EXPECT_EQ(consumed, 100u);
    EXPECT_EQ(cycle.GetCycleNumber(), 263);
    EXPECT_EQ(cycle.GetFieldOfViewZone(), 2);
    const FltMatrix& pose = cycle.GetPose();
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_EQ(pose(r, c), PoseElement(r, c)) << r << c;
    // The last row comes from the record and not from the body, and stays 0 0 0 1 after a decode.
    for (int c = 0; c < 4; ++c)
        EXPECT_EQ(pose(3, c), c == 3 ? 1.0 : 0.0) << c;

    EXPECT_EQ(EncodeBody(cycle), Golden6D());
}

TEST(Cycle6D, ShortBodyFailsAndLeavesThePose)
{
    ExpectEveryTruncationFails(Golden6D(), [] { return std::make_unique<KCycle6D>(); }, 15066);

    KCycle6D cycle;
    ASSERT_EQ(DecodeBody(cycle, Golden6D()), 0);
    Bytes shortBody = Golden6D();
    // 263 is 0x0107, so this low byte turns the cycle number into 355. A decode that stored the
    // number before finding the body too short would show 355 below.
    shortBody[0] = 99;
    // Only the last byte of element (2, 3) is missing, so a decode that wrote elements as it read
    // them would have changed nearly the whole pose.
    shortBody.pop_back();
    EXPECT_EQ(DecodeBody(cycle, shortBody), 15066);
    EXPECT_EQ(cycle.GetCycleNumber(), 263);
    EXPECT_EQ(cycle.GetPose()(2, 3), PoseElement(2, 3));
}

TEST(Cycle6D, PrintsTheZoneOnStandardOutputAndThePoseOnTheStream)
{
    KCycle6D cycle;
    ASSERT_EQ(DecodeBody(cycle, Golden6D()), 0);
    std::ostringstream out;
    // Print uses two outputs: the zone goes to the process's standard output whatever stream is
    // given, so it has to be captured apart from the string stream.
    testing::internal::CaptureStdout();
    cycle.Print(out);
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KCycle6D: inside zone 2\n");
    std::ostringstream pose;
    cycle.GetPose().WriteText(pose);
    // Compared with the matrix's own text form, so that the test does not depend on how the
    // numbers are laid out.
    EXPECT_EQ(out.str(), pose.str());
}

TEST(CycleXYZ, GoldenBodyIsFourPlus24BytesPerMarker)
{
    KCycleXYZ cycle;
    // A cycle without markers is still a full head of 4 bytes, number and count both 0.
    EXPECT_EQ(cycle.GetNumberOfMarkers(), 0);
    EXPECT_EQ(cycle.BodyLength(), 4);
    EXPECT_EQ(EncodeBody(cycle), (Bytes{0, 0, 0, 0}));

    const Bytes golden = GoldenXYZ(9, kTwoMarkers);
    // 4 bytes of head and 2 markers of 24 bytes.
    ASSERT_EQ(golden.size(), 52u);
    ASSERT_EQ(DecodeBody(cycle, golden), 0);
    EXPECT_EQ(cycle.GetCycleNumber(), 9);
    ExpectPositions(cycle, kTwoMarkers);
    EXPECT_EQ(cycle.BodyLength(), 52);
    EXPECT_EQ(EncodeBody(cycle), golden);

    ExpectEveryTruncationFails(golden, [] { return std::make_unique<KCycleXYZ>(2); }, 12201);
}

TEST(CycleXYZ, SameCountReusesTheMarkersAnotherReplacesThem)
{
    KCycleXYZ cycle(2);
    const auto before = Markers(cycle);
    ASSERT_EQ(DecodeBody(cycle, GoldenXYZ(1, kTwoMarkers)), 0);
    EXPECT_EQ(Markers(cycle), before);
    // Other positions with the same count: the marker objects must stay, but their old values must
    // not.
    const std::vector<Point> moved = {{4, 5, 6}, {7, 8, 9}};
    ASSERT_EQ(DecodeBody(cycle, GoldenXYZ(2, moved)), 0);
    EXPECT_EQ(Markers(cycle), before);
    ExpectPositions(cycle, moved);

    const std::vector<Point> three = {{1, 1, 1}, {2, 2, 2}, {3, 3, 3}};
    ASSERT_EQ(DecodeBody(cycle, GoldenXYZ(3, three)), 0);
    // Only the values are checked after the count has changed. Addresses would prove nothing,
    // since a new marker may be placed where a freed one was.
    ExpectPositions(cycle, three);

    // No marker at all: the markers go, and so does the array.
    ASSERT_EQ(DecodeBody(cycle, GoldenXYZ(4, {})), 0);
    EXPECT_EQ(cycle.GetNumberOfMarkers(), 0);
    EXPECT_EQ(cycle.GetMarker(0), nullptr);
    EXPECT_EQ(cycle.GetCycleNumber(), 4);
}

TEST(CycleXYZ, ForgedCountFailsBeforeAnyMarkerIsMade)
{
    KCycleXYZ cycle(2);
    ASSERT_EQ(DecodeBody(cycle, GoldenXYZ(5, kTwoMarkers)), 0);
    const auto before = Markers(cycle);

    // Two markers fill 52 bytes, while a count of 3 would need 76, so even the smallest forged
    // count must fail.
    for (uint16_t forged : {3, 1000, 65535}) {
        Bytes body = GoldenXYZ(6, kTwoMarkers);
        // The count is the second word of this body, so its low byte is at index 2.
        body[2] = static_cast<uint8_t>(forged);
        body[3] = static_cast<uint8_t>(forged >> 8);
        ClearErrors();
        EXPECT_EQ(DecodeBody(cycle, body), 12201) << forged;
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{15066, 12201}));
        EXPECT_EQ(Markers(cycle), before);
        // The forged body says 6; the 5 of the last good decode must stand, as must its markers
        // and their positions.
        EXPECT_EQ(cycle.GetCycleNumber(), 5);
        ExpectPositions(cycle, kTwoMarkers);
    }
}

TEST(CycleXYZ, BodyTooLongForALengthIsNeverWrittenPastIt)
{
    // 3000 markers need 72004 bytes: the length reads 65535 and nothing goes beyond it.
    KCycleXYZ cycle(3000);
    // The length is a 16-bit value, so it stops at its largest instead of wrapping: 72004 cut to
    // 16 bits would read 6468.
    EXPECT_EQ(cycle.BodyLength(), 65535);
    int result = 0;
    ClearErrors();
    const Bytes written = EncodeBody(cycle, result);
    EXPECT_EQ(result, 12200);
    // At most 2730 whole markers fit under the limit, since 4 + 2730 * 24 is 65524.
    EXPECT_LE(written.size(), 65535u);
    // The error of the full buffer comes first, then the record's own code, which is the result of
    // the encode.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{15067, 12200}));
}

TEST(CycleXYZ, PrintsEveryMarkerOnTheStream)
{
    KCycleXYZ cycle;
    ASSERT_EQ(DecodeBody(cycle, GoldenXYZ(1, kTwoMarkers)), 0);
    std::ostringstream out;
    testing::internal::CaptureStdout();
    cycle.Print(out);
    // Only the heading goes to standard output; the markers go to the given stream, in index
    // order.
    EXPECT_EQ(testing::internal::GetCapturedStdout(), "KCycleXYZ: \n");
    std::ostringstream markers;
    cycle.GetMarker(0)->Print(markers);
    cycle.GetMarker(1)->Print(markers);
    EXPECT_EQ(out.str(), markers.str());
}

// Ties each class number to its name and base, so a class that is renumbered or loses its
// registration fails here.
TEST(RecordClasses, RegisteredWithNumberNameAndBase)
{
    struct Row {
        int number;
        const char* name;
        int base;
    };
    const Row rows[] = {
        {124, "KCycleData", 150},         {125, "KCycle6D", 124},         {122, "KCycleXYZ", 124},
        {121, "KMarker", 150},            {71, "KT850CycleCentroid", 150}, {74, "KT850ExposureCentroid", 150},
        {70, "KT850CyclePixel", 150},     {73, "KT850ExposurePixel", 150}, {81, "KT850CameraTemperature", 150},
    };
    for (const Row& r : rows) {
        const std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(r.number));
        ASSERT_NE(made, nullptr) << r.name;
        EXPECT_EQ(made->GetClassID(), r.number);
        EXPECT_STREQ(made->GetClassName(), r.name);
        const KClassInfo* info = KAnyObject::GetClassInfo(r.number);
        ASSERT_NE(info, nullptr);
        ASSERT_NE(info->base, nullptr);
        EXPECT_EQ(info->base->classNumber, r.base) << r.name;
        // KCycle6D and KCycleXYZ reach 150 only through 124, so IsKindOf has to follow the chain
        // of bases and not just look at the direct one.
        EXPECT_EQ(KAnyObject::IsKindOf(r.number, 150), 1) << r.name;
    }

    // Default instances: no sub-records, no pixel buffer.
    const std::unique_ptr<KAnyObject> xyz(KAnyObject::CreateInstance(122));
    // The cast to a reference throws if number 122 made another class, so the test fails instead
    // of reading through a null pointer.
    EXPECT_EQ(dynamic_cast<KCycleXYZ&>(*xyz).GetNumberOfMarkers(), 0);
    const std::unique_ptr<KAnyObject> exposure(KAnyObject::CreateInstance(73));
    EXPECT_EQ(dynamic_cast<KT850ExposurePixel&>(*exposure).GetPixelBuffer(), nullptr);
}
