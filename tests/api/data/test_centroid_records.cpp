// The centroid records: a cycle of exposures, each with three lenses.
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850ExposureCentroid.h"
#include "api/record_test_support.h"
#include "error/KErrorMap.h"

#include <gtest/gtest.h>

#include <set>

namespace {

// One lens in the order of the body: three 16-bit words and two floats, 14 bytes.
struct LensValues {
    uint16_t error, maxIntensity, minIntensity;
    float centroid, stdDev;
};

struct ExposureValues {
    uint16_t cycle, exposure;
    uint32_t timeStamp;
    LensValues lens[3];
};

// Every value different, so that a field in the wrong place shows.
ExposureValues Exposure(int e)
{
    // Exposure 1 has base 200, so its lens 2 gets intensities 221 and 222 and centroid 513.5. The
    // fractions are exact in a float, which lets the tests compare with equality. Lens 1 alone
    // carries a nonzero error code.
    const uint16_t base = static_cast<uint16_t>(100 * (e + 1));
    ExposureValues v{static_cast<uint16_t>(40 + e), static_cast<uint16_t>(e), 0x01020304u + e, {}};
    for (int l = 0; l < 3; ++l)
        v.lens[l] = {static_cast<uint16_t>(l == 1 ? 1003 : 0), static_cast<uint16_t>(base + 10 * l + 1),
                     static_cast<uint16_t>(base + 10 * l + 2), 512.25f + e + 0.125f * l, 0.5f + l};
    return v;
}

// Builds the expected bytes independently of the record's own encoder: 8 bytes of head and 14 for
// each lens, 50 in all.
Bytes ExposureBody(const ExposureValues& v)
{
    Body body;
    body.U16(v.cycle).U16(v.exposure).U32(v.timeStamp);
    for (const LensValues& l : v.lens)
        body.U16(l.error).U16(l.maxIntensity).U16(l.minIntensity).F32(l.centroid).F32(l.stdDev);
    return body;
}

// The count stands before the cycle number, and each exposure adds 50 bytes. The exposures carry
// their own cycle numbers, 40 and up, which need not match the cycle's.
Bytes CycleBody(uint16_t cycle, int exposures)
{
    Body body;
    body.U16(static_cast<uint16_t>(exposures)).U16(cycle);
    for (int e = 0; e < exposures; ++e)
        body.Append(ExposureBody(Exposure(e)));
    return body;
}

void ExpectExposure(const KT850ExposureCentroid& got, const ExposureValues& v)
{
    EXPECT_EQ(got.GetCycleNumber(), v.cycle);
    EXPECT_EQ(got.GetExposureNumber(), v.exposure);
    EXPECT_EQ(got.GetTimeStamp(), v.timeStamp);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(got.GetLastError(l), v.lens[l].error) << l;
        EXPECT_EQ(got.GetMaxIntensity(l), v.lens[l].maxIntensity) << l;
        EXPECT_EQ(got.GetMinIntensity(l), v.lens[l].minIntensity) << l;
        EXPECT_EQ(got.GetCentroid(l), v.lens[l].centroid) << l;
        EXPECT_EQ(got.GetCentroidStdDev(l), v.lens[l].stdDev) << l;
    }
}

// Collects addresses, not values: comparing two such lists shows whether a decode kept the same
// exposure objects. The pointers belong to the cycle and must not be read once it has replaced its
// exposures.
std::vector<const KT850ExposureCentroid*> Exposures(const KT850CycleCentroid& cycle)
{
    std::vector<const KT850ExposureCentroid*> all;
    for (int e = 0; e < cycle.GetNumberOfExposures(); ++e)
        all.push_back(cycle.GetExposure(e));
    return all;
}

}

TEST(ExposureCentroid, NewExposureAndItsGoldenBody)
{
    KT850ExposureCentroid exposure;
    EXPECT_EQ(exposure.GetTimeStamp(), 0xFFFFFFFFu);
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(exposure.GetLastError(l), 0);
        EXPECT_EQ(exposure.GetTimeOfMeasurement(l), 0u);
    }

    // What no body carries stays as it was.
    exposure.SetExposurePeriod(777);
    exposure.SetCentroidVisible(2, 9);
    const Bytes golden = ExposureBody(Exposure(1));
    ASSERT_EQ(golden.size(), 50u);
    ASSERT_EQ(DecodeBody(exposure, golden), 0);
    ExpectExposure(exposure, Exposure(1));
    EXPECT_EQ(exposure.GetExposurePeriod(), 777u);
    EXPECT_EQ(exposure.GetCentroidVisible(2), 9);
    EXPECT_EQ(exposure.GetTimeOfMeasurement(0), 0u);
    // Encoding gives back the same 50 bytes, so the period of 777 and the visible byte set above
    // do not reach the body.
    EXPECT_EQ(EncodeBody(exposure), golden);

    ExpectEveryTruncationFails(golden, [] { return std::make_unique<KT850ExposureCentroid>(); }, 15066);
}

TEST(ExposureCentroid, VisibleExactlyWhenTheErrorCodeIsZero)
{
    struct Case {
        uint16_t error;
        uint8_t visibleByte;
        int visible;
    };
    // The visible byte is varied against the error code to show that it has no say: error 0 with
    // byte 0 is visible, error 1 with byte 1 is not. The codes run up to 65535, the largest the
    // field holds.
    const Case cases[] = {{0, 0, 1}, {0, 1, 1}, {1, 1, 0}, {999, 1, 0}, {1000, 0, 0}, {65535, 1, 0}};
    for (const Case& c : cases) {
        KT850ExposureCentroid exposure;
        exposure.SetLastError(1, c.error);
        exposure.SetCentroidVisible(1, c.visibleByte);
        EXPECT_EQ(exposure.IsVisible(1), c.visible) << c.error;
    }
}

TEST(ExposureCentroid, LensOutsideZeroToTwoIsReportedAndTouchesNothing)
{
    KT850ExposureCentroid exposure;
    // -1 and 3 are the nearest values on either side of the valid range.
    for (int lens : {-1, 3, 1000}) {
        ClearErrors();
        exposure.SetCentroid(lens, 5.0f);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{7400}) << lens;
        ClearErrors();
        // The getters answer 0 for a bad lens, which is also a legal value, so only the error
        // report tells the two apart.
        EXPECT_EQ(exposure.GetCentroid(lens), 0.0f);
        EXPECT_EQ(exposure.GetLastError(lens), 0);
        EXPECT_EQ(exposure.IsVisible(lens), 0);
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 7400);
    }
    // The 5.0 given to the setter must not have landed in a neighbouring lens.
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(exposure.GetCentroid(l), 0.0f);
}

TEST(CycleCentroid, GoldenBodyOfThreeExposuresIs154Bytes)
{
    KT850CycleCentroid cycle;
    EXPECT_EQ(cycle.IsValid(), 1);
    const Bytes golden = CycleBody(812, 3);
    // 4 bytes of head and 3 exposures of 50 bytes. The cycle was made without exposures, so the
    // decode has to create all three.
    ASSERT_EQ(golden.size(), 154u);
    ASSERT_EQ(DecodeBody(cycle, golden), 0);
    EXPECT_EQ(cycle.GetNumberOfExposures(), 3);
    EXPECT_EQ(cycle.GetCycleNumber(), 812);
    for (int e = 0; e < 3; ++e)
        ExpectExposure(*cycle.GetExposure(e), Exposure(e));
    // The index equal to the count is already outside, and gives null just as a negative one does.
    EXPECT_EQ(cycle.GetExposure(3), nullptr);
    EXPECT_EQ(cycle.GetExposure(-1), nullptr);
    EXPECT_EQ(cycle.BodyLength(), 154);
    EXPECT_EQ(EncodeBody(cycle), golden);
    EXPECT_EQ(cycle.IsValid(), 1);

    ExpectEveryTruncationFails(golden, [] { return std::make_unique<KT850CycleCentroid>(3); }, 7105);
}

// The two directions differ on a count of 0: encoding reports 7104 although the 4 bytes of the
// head are written, while decoding succeeds and drops the exposures the cycle held.
TEST(CycleCentroid, EmptyCycleWritesItsHeadAndFailsButDecodes)
{
    KT850CycleCentroid cycle;
    int result = 0;
    ClearErrors();
    EXPECT_EQ(EncodeBody(cycle, result), (Bytes{0, 0, 0, 0}));
    EXPECT_EQ(result, 7104);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{0, 7104}));

    KT850CycleCentroid full(2);
    EXPECT_EQ(DecodeBody(full, Body().U16(0).U16(17)), 0);
    EXPECT_EQ(full.GetNumberOfExposures(), 0);
    EXPECT_EQ(full.GetExposure(0), nullptr);
    EXPECT_EQ(full.GetCycleNumber(), 17);
}

TEST(CycleCentroid, SameCountReusesTheExposuresForgedCountMakesNone)
{
    KT850CycleCentroid cycle(3);
    const auto before = Exposures(cycle);
    ASSERT_EQ(DecodeBody(cycle, CycleBody(1, 3)), 0);
    EXPECT_EQ(Exposures(cycle), before);

    // The body really holds 3 exposures in 154 bytes, while a count of 4 would need 204. The count
    // is the first word, low byte first, so 1000 goes in as 0xE8, 0x03.
    for (uint16_t forged : {4, 1000, 65535}) {
        Bytes body = CycleBody(2, 3);
        body[0] = static_cast<uint8_t>(forged);
        body[1] = static_cast<uint8_t>(forged >> 8);
        ClearErrors();
        EXPECT_EQ(DecodeBody(cycle, body), 7105) << forged;
        // The length error comes first and the cycle's own code follows it; the decode returns the
        // latter.
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{15066, 7105}));
        EXPECT_EQ(Exposures(cycle), before);
        // Still 1 and not the 2 in the forged body: a failed decode leaves the cycle number as
        // well as the exposures alone.
        EXPECT_EQ(cycle.GetCycleNumber(), 1);
    }

    // After the failed decodes the same record still takes a good body, here with a smaller count.
    ASSERT_EQ(DecodeBody(cycle, CycleBody(3, 2)), 0);
    EXPECT_EQ(cycle.GetNumberOfExposures(), 2);
    ExpectExposure(*cycle.GetExposure(1), Exposure(1));
}

TEST(CycleCentroid, CentroidCalculationCodesAreRegisteredRootsRaisedByNothing)
{
    KErrorMap* map = KErrorMap::GetInstance();
    const std::set<int> roots = RegisteredRootCodes();

    for (int code = 7402; code <= 7412; ++code) {
        // 7406 is a gap in the range: the map answers it with its text for unknown codes.
        if (code == 7406) {
            EXPECT_EQ(map->GetText(code), "Undocumented error code");
            continue;
        }
        EXPECT_EQ(roots.count(code), 1u) << code;
    }
    EXPECT_EQ(map->GetText(7403), "MirrorMethod():Calculation of centroid failed: INTENSITY_CLIPPING");
    EXPECT_EQ(map->GetText(7412), "COG(): Calculation of centroid failed: \n\t No peak found in image (DIVIDE_BY_ZERO_IN_COG)");
    // A lens outside 0 to 2 starts a tree of its own.
    EXPECT_EQ(roots.count(7400), 1u);
    // These codes are not roots: 7104 and 7105, for example, are reported above as the second
    // entry, behind the error that led to them.
    for (int code : {7103, 7104, 7105, 7113, 7413})
        EXPECT_EQ(roots.count(code), 0u) << code;
}
