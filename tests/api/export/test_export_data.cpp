// The exported data views over the client API's cycle records: what each shows of a decoded
// cycle, that it follows the record as new cycles are decoded in place, and what a view
// without a record, or asked for what the cycle does not have, answers.

#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/export/KData6D.h"
#include "api/export/KDataCentroids.h"
#include "api/export/KDataPixels.h"
#include "api/export/KDataTemperatures.h"
#include "api/export/KDataXYZ.h"
#include "api/record_test_support.h"

#include <gtest/gtest.h>

#include <array>
#include <cmath>
#include <type_traits>
#include <vector>

// Feeds hand-built message bodies to DecodeBody, which fills a cycle record, and reads that record
// back through an exported view. The body builders derive each value from cycle, exposure, lens or
// marker, so an expected number in a test can be worked out from the builder's formula. A view
// refers to its record rather than owning it: decoding into the same record changes what an
// existing view shows, and the record has to live as long as the view is read. Error codes go to
// the one KErrorHandler instance, so a test that expects no error clears it first.
static_assert(!std::is_polymorphic<KData>::value && !std::is_polymorphic<KDataPixels>::value,
              "exported classes have no virtual operations");

namespace {

const double kPi = 3.14159265358979323846;

// A pose body: cycle number, zone, rows 0 to 2 of the rotation about z by the angle with the
// translation in column 3.
Bytes PoseBody(uint16_t cycle, uint16_t zone, double angle, double tx, double ty, double tz)
{
    const double c = std::cos(angle);
    const double s = std::sin(angle);
    const double rows[3][4] = {{c, -s, 0, tx}, {s, c, 0, ty}, {0, 0, 1, tz}};
    Body body;
    // The twelve doubles follow the two header fields row by row, so each row's translation is its
    // fourth value. The matrix's constant last row is not part of the body.
    body.U16(cycle).U16(zone);
    for (const auto& row : rows)
        for (double v : row)
            body.F64(v);
    return body;
}

Bytes MarkerBody(uint16_t cycle, const std::vector<std::array<double, 3>>& markers)
{
    Body body;
    // The count is taken from the vector, so header and positions agree. It is narrowed to 16
    // bits, which limits a body to 65535 markers.
    body.U16(cycle).U16(static_cast<uint16_t>(markers.size()));
    for (const auto& m : markers)
        body.F64(m[0]).F64(m[1]).F64(m[2]);
    return body;
}

// Centroid exposure e: lens l has error code e * 10 + l (so lens 0 of exposure 0 saw the
// marker), intensities and centroids that differ per exposure and lens.
Bytes CentroidBody(uint16_t cycle, int exposures)
{
    Body body;
    // Here the exposure count comes before the cycle number, while pose and marker bodies begin
    // with the cycle number. Swapping the two would make the decoder expect as many exposures as
    // the cycle number says.
    body.U16(static_cast<uint16_t>(exposures)).U16(cycle);
    for (int e = 0; e < exposures; ++e) {
        // Each exposure repeats the cycle number, then gives its own index and its time stamp,
        // 1000 + e: exposure 1 has 1001.
        body.U16(cycle).U16(static_cast<uint16_t>(e)).U32(1000u + e);
        for (int l = 0; l < 3; ++l) {
            // Error code, maximum and minimum intensity, in that order. Exposure 1, lens 2 gets
            // 12, 502 and 7.
            body.U16(static_cast<uint16_t>(e * 10 + l)).U16(static_cast<uint16_t>(500 + l)).U16(static_cast<uint16_t>(5 + l));
            // Centroid, then standard deviation. Exposure 1, lens 1 gets 100.5 * 2 + 1 = 202, and
            // lens 2 a deviation of 0.25 * 3 = 0.75. These values are exact in a float, which lets
            // the test compare them with EXPECT_EQ.
            body.F32(100.5f * (l + 1) + e).F32(0.25f * (l + 1));
        }
    }
    return body;
}

// One pixel exposure with windows of the given sizes; lens l's error code is given, its
// pixels count up from 0x100 * (l + 1) + base.
Bytes PixelBody(uint16_t cycle, const uint16_t (&sizes)[3], const uint16_t (&errors)[3], uint16_t base)
{
    Body body;
    body.U16(1).U16(cycle);
    // The 32-bit value is the time stamp, with the cycle number in its low half: cycle 5 gives
    // 0xABCD0005.
    body.U16(1).U16(2).U32(0xABCD0000u + cycle);
    for (int l = 0; l < 3; ++l) {
        // Error code, index of the first pixel, window size and exposure interval. The size has to
        // equal the number of pixels written at the end of this lens, because the next lens starts
        // right after them.
        body.U16(errors[l]).U16(static_cast<uint16_t>(10 * l)).U16(sizes[l]).U32(30u + l);
        // Maximum, minimum and average intensity, then the same layout for the convoluted values.
        // Each field has its own tens digit, so a getter that reads a neighbouring field is
        // noticed; that the minimum exceeds the maximum does not matter here.
        body.U16(static_cast<uint16_t>(40 + l)).U16(static_cast<uint16_t>(50 + l)).U32(60u + l);
        body.U16(static_cast<uint16_t>(70 + l)).U16(static_cast<uint16_t>(80 + l)).U32(90u + l);
        // With base 0, lens 0 holds 0x100, 0x101, 0x102 for a window of three; with base 0x10 its
        // last pixel is 0x112.
        for (uint16_t i = 0; i < sizes[l]; ++i)
            body.U16(static_cast<uint16_t>(0x100 * (l + 1) + base + i));
    }
    return body;
}

}

TEST(ExportedData, ViewsWithoutARecordAnswerZero)
{
    // The root code is expected to be 0 further down, which an error left by an earlier test would
    // spoil.
    ClearErrors();
    const KData data;
    const KData6D pose;
    const KDataXYZ markers;
    const KDataCentroids centroids;
    KDataPixels pixels;
    // The fives are markers: a call that fails must leave the caller's variables as they were, so
    // they are still 5 afterwards.
    double values[7] = {5, 5, 5, 5, 5, 5, 5};
    double x = 5;
    EXPECT_EQ(data.GetCycleNumber(), 0);
    EXPECT_FALSE(pose.GetProbeWRTCamera(values));
    EXPECT_EQ(values[0], 5);
    EXPECT_EQ(pose.GetFieldOfViewZone(), 0);
    EXPECT_EQ(markers.GetNumberOfMarkers(), 0);
    EXPECT_FALSE(markers.GetPosition(0, &x, &x, &x));
    EXPECT_EQ(x, 5);
    EXPECT_EQ(centroids.GetNumberOfExposures(), 0);
    EXPECT_EQ(centroids.IsValid(), 0);
    EXPECT_EQ(centroids.GetTimeStamp(0), 0u);
    EXPECT_EQ(centroids.GetCentroid(0, 0), 0.0f);
    EXPECT_EQ(centroids.IsVisible(0, 0), 0);
    EXPECT_EQ(pixels.GetCycleNumber(), 0);
    EXPECT_EQ(pixels.WindowSize(0), 0);
    EXPECT_EQ(pixels.Pixels(0, 0), nullptr);
    EXPECT_EQ(pixels.LastPixel(0, 0), nullptr);
    EXPECT_EQ(pixels.IsValid(0), 0);
    EXPECT_EQ(pixels.AverageConvoluted(0, 2), 0u);
    // This check has to come before the temperature call, which sets a root error of its own.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0) << "only the temperature view reports";

    float temperature = 5.0f;
    // This getter returns 0 for success and 1 for failure, the reverse of the bool getters above.
    EXPECT_EQ(KDataTemperatures().GetSensorTemperature(&temperature, 0), 1);
    EXPECT_EQ(temperature, 5.0f);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 92103);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetLastIndex(), 0);
}

TEST(ExportedData, PoseIsTranslationThenQuaternionWithANonNegativeScalar)
{
    KCycle6D cycle;
    const KData6D view(&cycle);
    double pose[7];
    ASSERT_TRUE(view.GetProbeWRTCamera(pose)) << "no cycle yet";
    // A record that has not decoded a cycle is not the same as no record: the call succeeds and
    // gives -99999 for each translation value and the quaternion of no rotation.
    const double none[7] = {-99999.0, -99999.0, -99999.0, 0, 0, 0, 1};
    for (int i = 0; i < 7; ++i)
        EXPECT_EQ(pose[i], none[i]) << i;
    EXPECT_FALSE(view.GetProbeWRTCamera(nullptr));

    // 90 degrees about z; then 200 degrees, whose quaternion has a negative scalar unless
    // turned round.
    const struct {
        double degrees;
        // A rotation by an angle about z is (0, 0, sin, cos) of half the angle. For 200 degrees
        // that is sin 100 = 0.985 and cos 100 = -0.174; negating all four values describes the
        // same rotation, so -0.985 and 0.174 are expected.
        double qz, qw;
    } cases[] = {{90, std::sin(kPi / 4), std::cos(kPi / 4)},
                 {200, -std::sin(kPi * 100 / 180), -std::cos(kPi * 100 / 180)}};
    for (const auto& c : cases) {
        ASSERT_EQ(DecodeBody(cycle, PoseBody(77, 3, c.degrees * kPi / 180, 10.5, -20, 30)), 0);
        ASSERT_TRUE(view.GetProbeWRTCamera(pose));
        const double expected[7] = {10.5, -20, 30, 0, 0, c.qz, c.qw};
        // The tolerance covers the rounding of the sine and cosine and of the way from matrix to
        // quaternion.
        for (int i = 0; i < 7; ++i)
            EXPECT_NEAR(pose[i], expected[i], 1e-12) << c.degrees << " degrees, value " << i;
        EXPECT_GE(pose[6], 0.0);
        EXPECT_EQ(view.GetFieldOfViewZone(), 3);
        EXPECT_EQ(view.GetCycleNumber(), 77);
    }
}

TEST(ExportedData, MarkerPositionsAndMarkersTheCycleDoesNotHave)
{
    KCycleXYZ cycle;
    const KDataXYZ view(&cycle);
    ASSERT_EQ(DecodeBody(cycle, MarkerBody(9, {{1.5, -2, 1000}, {-0.25, 3, 7.75}})), 0);
    EXPECT_EQ(view.GetNumberOfMarkers(), 2);
    EXPECT_EQ(view.GetCycleNumber(), 9);
    double x = 0, y = 0, z = 0;
    ASSERT_TRUE(view.GetPosition(1, &x, &y, &z));
    EXPECT_EQ(x, -0.25);
    EXPECT_EQ(y, 3);
    EXPECT_EQ(z, 7.75);
    // The nearest indexes outside the two markers, one on each side. x is set anew in each pass so
    // that a write by either call would show.
    for (int i : {-1, 2}) {
        x = 5;
        EXPECT_FALSE(view.GetPosition(i, &x, &y, &z)) << i;
        EXPECT_EQ(x, 5) << i;
    }
    // One null pointer refuses the whole call. That x keeps its 5 shows that the pointers are
    // checked before the first coordinate is written.
    EXPECT_FALSE(view.GetPosition(0, &x, nullptr, &z));
    EXPECT_EQ(x, 5);

    // A new cycle with another number of markers shows through the same view.
    ASSERT_EQ(DecodeBody(cycle, MarkerBody(10, {{4, 5, 6}})), 0);
    EXPECT_EQ(view.GetNumberOfMarkers(), 1);
    ASSERT_TRUE(view.GetPosition(0, &x, &y, &z));
    EXPECT_EQ(z, 6);
}

TEST(ExportedData, AViewOfTheOtherKindThroughTheBaseAnswersLikeNoRecord)
{
    KCycle6D poseCycle;
    KCycleXYZ markerCycle;
    ASSERT_EQ(DecodeBody(markerCycle, MarkerBody(12, {{1, 2, 3}})), 0);
    KData6D pose(&poseCycle);
    KDataXYZ markers(&markerCycle);
    // Assigning through the base reference runs KData's assignment, so the pose view now refers to
    // a marker record. The cycle number is common to both kinds, but the pose getters must notice
    // that the record is not theirs instead of reading it as a pose.
    static_cast<KData&>(pose) = markers;
    double values[7];
    EXPECT_FALSE(pose.GetProbeWRTCamera(values));
    EXPECT_EQ(pose.GetFieldOfViewZone(), 0);
    EXPECT_EQ(pose.GetCycleNumber(), 12) << "the base still shows the cycle number";
    static_cast<KData&>(markers) = KData6D(&poseCycle);
    EXPECT_EQ(markers.GetNumberOfMarkers(), 0);
}

TEST(ExportedData, CentroidsPerExposureAndLens)
{
    ClearErrors();
    KT850CycleCentroid cycle;
    ASSERT_EQ(DecodeBody(cycle, CentroidBody(31, 2)), 0);
    // The body carries no exposure period, time of measurement or visible byte, so these are set
    // on the record itself.
    cycle.GetExposure(0)->SetExposurePeriod(4000);
    cycle.GetExposure(1)->SetTimeOfMeasurement(2, 77);
    // The visible bytes contradict the error codes on purpose: lens 0 of exposure 0 has code 0 but
    // byte 0, lens 1 of exposure 1 has code 11 but byte 1. Only then can the test tell which of
    // them IsVisible uses.
    cycle.GetExposure(0)->SetCentroidVisible(0, 0);
    cycle.GetExposure(1)->SetCentroidVisible(1, 1);
    const KDataCentroids view(&cycle);
    EXPECT_EQ(view.GetCycleNumber(), 31);
    EXPECT_EQ(view.GetNumberOfExposures(), 2);
    // The cycle counts as valid although five of its six lenses have an error code other than 0.
    EXPECT_EQ(view.IsValid(), 1);
    EXPECT_EQ(view.GetExposurePeriod(0), 4000u);
    EXPECT_EQ(view.GetTimeStamp(1), 1001u);
    EXPECT_EQ(view.GetMaxIntensity(1, 2), 502);
    EXPECT_EQ(view.GetMinIntensity(1, 1), 6);
    EXPECT_EQ(view.GetLastError(1, 2), 12);
    EXPECT_EQ(view.GetCentroid(1, 1), 202.0f);
    EXPECT_EQ(view.GetCentroidStdDev(0, 2), 0.75f);
    EXPECT_EQ(view.GetTimeOfMeasurement(1, 2), 77u);
    // Visible by the error code alone, whatever the visible byte says.
    EXPECT_EQ(view.GetCentroidVisible(0, 0), 0);
    EXPECT_EQ(view.IsVisible(0, 0), 1);
    EXPECT_EQ(view.GetCentroidVisible(1, 1), 1);
    EXPECT_EQ(view.IsVisible(1, 1), 0);
    // An exposure the cycle does not have.
    for (int e : {-1, 2}) {
        EXPECT_EQ(view.GetTimeStamp(e), 0u) << e;
        EXPECT_EQ(view.GetCentroid(e, 0), 0.0f) << e;
        EXPECT_EQ(view.IsVisible(e, 0), 0) << e;
    }
    // Asking for an exposure that does not exist gives 0 without reporting an error.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 0);
}

TEST(ExportedData, PixelWindowsPointIntoTheRecordAndFollowEachCycle)
{
    KT850CyclePixel cycle;
    // The error codes 0, 999 and 1000 give three cases: visible and valid, valid but not visible,
    // and neither.
    ASSERT_EQ(DecodeBody(cycle, PixelBody(5, {3, 1, 2}, {0, 999, 1000}, 0)), 0);
    KDataPixels view(&cycle);
    EXPECT_EQ(view.GetCycleNumber(), 5);
    EXPECT_EQ(view.GetNumberOfExposures(), 1);
    EXPECT_EQ(view.TimeStamp(0), 0xABCD0005u);
    EXPECT_EQ(view.WindowSize(0), 3);
    EXPECT_EQ(view.WindowSize(2), 2);
    EXPECT_EQ(view.FirstPixelIndex(0, 1), 10);
    EXPECT_EQ(view.ExposureInterval(0, 2), 32u);
    EXPECT_EQ(view.MaxIntensity(0, 1), 41);
    EXPECT_EQ(view.MinIntensity(0, 1), 51);
    EXPECT_EQ(view.AverageIntensity(0, 1), 61u);
    EXPECT_EQ(view.MaxConvoluted(0, 2), 72);
    EXPECT_EQ(view.MaxOutsideConvoluted(0, 2), 82);
    EXPECT_EQ(view.AverageConvoluted(0, 2), 92u);
    // The pixel body has no field for the period or the time of measurement, so both stay 0 after
    // decoding.
    EXPECT_EQ(view.GetExposurePeriod(), 0u);
    EXPECT_EQ(view.TimeOfMeasurement(0, 0), 0u);
    EXPECT_EQ(view.GetLastError(0, 1), 999);
    EXPECT_EQ(view.IsVisible(0, 0), 1);
    EXPECT_EQ(view.IsVisible(0, 1), 0);
    EXPECT_EQ(view.IsValid(0, 1), 1);
    EXPECT_EQ(view.IsValid(0, 2), 0);
    // Without a lens the question is about the whole exposure, and lens 2 with its code 1000 is
    // enough to make it invalid. In the next cycle all codes are 0 and the answer is 1.
    EXPECT_EQ(view.IsValid(0), 0);

    uint16_t* const first = view.Pixels(0, 0);
    ASSERT_NE(first, nullptr);
    EXPECT_EQ(view.FirstPixel(0, 0), first);
    // LastPixel points at the last value, not one past it: a window of three ends at first + 2.
    EXPECT_EQ(view.LastPixel(0, 0), first + 2);
    EXPECT_EQ(first[2], 0x102);
    EXPECT_EQ(view.LastPixel(0, 1), view.Pixels(0, 1)) << "a window of one pixel";
    EXPECT_EQ(view.Pixels(1, 0), nullptr);
    EXPECT_EQ(view.TimeStamp(1), 0u);

    // The next cycle is decoded in place: the same addresses show its values.
    ASSERT_EQ(DecodeBody(cycle, PixelBody(6, {3, 1, 2}, {0, 0, 0}, 0x10)), 0);
    // The address is kept here for a cycle with the same exposure count and window sizes; nothing
    // is tested for a cycle whose windows change size.
    EXPECT_EQ(view.Pixels(0, 0), first);
    EXPECT_EQ(first[2], 0x112);
    EXPECT_EQ(view.IsValid(0), 1);
    EXPECT_EQ(view.TimeOfMeasurement(0, 0), 0u);
}

TEST(ExportedData, TemperaturesOfTheEightSensors)
{
    KT850CameraTemperature record;
    const KDataTemperatures view(&record);
    float t = 0;
    ASSERT_EQ(view.GetSensorTemperature(&t, 7), 0);
    EXPECT_EQ(t, -9999.0f) << "before the first cycle";
    Body body;
    // Sensor s gets 20.5 + s, so sensor 3 reads 23.5, again exact in a float.
    for (int s = 0; s < 8; ++s)
        body.F32(20.5f + s);
    ASSERT_EQ(DecodeBody(record, body), 0);
    ASSERT_EQ(view.GetSensorTemperature(&t, 3), 0);
    EXPECT_EQ(t, 23.5f);

    // Each failure starts a tree of its own: the record's 8100 does not stand above an
    // earlier failure's (a settings file that did not exist).
    for (int sensor : {8, -1}) {
        // Builds a tree of two errors. The view's failure must replace both, leaving 8100 as the
        // only code.
        KErrorHandler::GetInstance()->SetRootError(1125, "no such file");
        KErrorHandler::GetInstance()->SetError(35320, "load");
        t = 1.0f;
        EXPECT_EQ(view.GetSensorTemperature(&t, sensor), 1);
        EXPECT_EQ(t, 1.0f);
        EXPECT_EQ(ErrorCodes(), (std::vector<int> {8100})) << sensor;
    }
    // A null output is reported with 92103, as a view without a record is, and not with the 8100
    // of a sensor number out of range.
    EXPECT_EQ(view.GetSensorTemperature(nullptr, 0), 1);
    EXPECT_EQ(ErrorCodes(), (std::vector<int> {92103}));
}

TEST(ExportedData, AssignedViewsShowOneRecordThatOutlivesThem)
{
    KCycleXYZ cycle;
    ASSERT_EQ(DecodeBody(cycle, MarkerBody(40, {{1, 2, 3}})), 0);
    KT850CameraTemperature temperatures;
    {
        // Both pairs of views share a record and are destroyed at the end of this block. If a view
        // deleted its record, the record would be deleted twice, and the reads after the block
        // would touch a dead object.
        KDataXYZ a(&cycle);
        KDataXYZ b;
        b = a;
        EXPECT_EQ(b.GetCycleNumber(), 40);
        KDataTemperatures t1(&temperatures);
        KDataTemperatures t2;
        t2 = t1;
        float t = 0;
        EXPECT_EQ(t2.GetSensorTemperature(&t, 0), 0);
    }
    EXPECT_EQ(cycle.GetNumberOfMarkers(), 1);
    EXPECT_EQ(*cycle.GetMarker(0)->GetPositionElement(2), 3);
}
