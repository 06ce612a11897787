// The archive forms of the marker cycle and the centroid cycle.
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/matrix_archive.h"
#include "api/record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A marker cycle whose every matrix element differs from the others.
std::unique_ptr<KCycleXYZ> MarkerCycle(uint16_t markers)
{
    // The body gives the cycle number first and then the count, the other way round from a pixel
    // cycle. It carries three coordinates per marker and no variance, so the variances are filled
    // in through the markers after the decode.
    auto cycle = std::make_unique<KCycleXYZ>(markers);
    Body body;
    body.U16(321).U16(markers);
    for (int i = 0; i < markers; ++i)
        body.F64(i + 0.5).F64(-i - 0.25).F64(1000.0 + i);
    EXPECT_EQ(DecodeBody(*cycle, body), 0);
    for (int i = 0; i < markers; ++i) {
        FltMatrix& v = *cycle->GetMarker(i)->GetVariance();
        // Marker 2 gets 200.125 to 208.125. With nine elements and steps of 100 no two markers
        // share a value, and the fraction 0.125 is exact in binary, so the values can be compared
        // with ==.
        for (int k = 0; k < 9; ++k)
            v[k] = i * 100 + k + 0.125;
    }
    return cycle;
}

void ExpectSameMarkers(const KCycleXYZ& got, const KCycleXYZ& expected)
{
    EXPECT_EQ(got.GetCycleNumber(), expected.GetCycleNumber());
    // The assertion leaves this helper when the counts differ, so the loop does not ask expected
    // for a marker it does not have.
    ASSERT_EQ(got.GetNumberOfMarkers(), expected.GetNumberOfMarkers());
    for (int i = 0; i < got.GetNumberOfMarkers(); ++i) {
        EXPECT_TRUE(*got.GetMarker(i)->GetPosition() == *expected.GetMarker(i)->GetPosition()) << i;
        EXPECT_TRUE(*got.GetMarker(i)->GetVariance() == *expected.GetMarker(i)->GetVariance()) << i;
    }
}

// Looks for the opening tag with its end, either > or the space before an attribute. Without that
// end, position10 would be found inside position100.
bool Holds(KArchive& archive, const std::string& key)
{
    return archive.GetContents().find("<" + key + ">") != std::string::npos ||
           archive.GetContents().find("<" + key + " ") != std::string::npos;
}

// A centroid cycle with every field of every exposure set, the ones no body carries too.
std::unique_ptr<KT850CycleCentroid> CentroidCycle(uint16_t exposures)
{
    auto cycle = std::make_unique<KT850CycleCentroid>(exposures);
    for (int e = 0; e < exposures; ++e) {
        // The values are chosen to show a field that is too narrow: periods and times of
        // measurement exceed 16 bits, and 4000000000 exceeds a signed 32-bit integer. The
        // centroids are multiples of 0.25, exact in a float: exposure 2, lens 1 has 1026.75.
        KT850ExposureCentroid& x = *cycle->GetExposure(e);
        x.SetCycleNumber(static_cast<uint16_t>(60 + e));
        x.SetExposureNumber(static_cast<uint16_t>(e));
        x.SetExposurePeriod(70000u + e);
        x.SetTimeStamp(4000000000u + e);
        for (int l = 0; l < 3; ++l) {
            x.SetCentroid(l, 1024.5f + e + 0.25f * l);
            x.SetCentroidStdDev(l, 0.125f * (l + 1));
            x.SetCentroidVisible(l, static_cast<uint8_t>(l));
            x.SetTimeOfMeasurement(l, 90000u + 10 * e + l);
            x.SetLastError(l, static_cast<uint16_t>(l == 2 ? 1001 : 0));
            x.SetMaxIntensity(l, static_cast<uint16_t>(4000 + l));
            x.SetMinIntensity(l, static_cast<uint16_t>(10 + l));
        }
    }
    return cycle;
}

void ExpectSameExposures(const KT850CycleCentroid& got, const KT850CycleCentroid& expected)
{
    // As with the markers, a different count ends the comparison before the loop can index past
    // either cycle. What follows is compared without a tolerance, floats included.
    ASSERT_EQ(got.GetNumberOfExposures(), expected.GetNumberOfExposures());
    for (int e = 0; e < got.GetNumberOfExposures(); ++e) {
        const KT850ExposureCentroid& a = *got.GetExposure(e);
        const KT850ExposureCentroid& b = *expected.GetExposure(e);
        EXPECT_EQ(a.GetCycleNumber(), b.GetCycleNumber());
        EXPECT_EQ(a.GetExposureNumber(), b.GetExposureNumber());
        EXPECT_EQ(a.GetExposurePeriod(), b.GetExposurePeriod());
        EXPECT_EQ(a.GetTimeStamp(), b.GetTimeStamp());
        for (int l = 0; l < 3; ++l) {
            EXPECT_EQ(a.GetCentroid(l), b.GetCentroid(l)) << e << l;
            EXPECT_EQ(a.GetCentroidStdDev(l), b.GetCentroidStdDev(l)) << e << l;
            EXPECT_EQ(a.GetCentroidVisible(l), b.GetCentroidVisible(l)) << e << l;
            EXPECT_EQ(a.GetTimeOfMeasurement(l), b.GetTimeOfMeasurement(l)) << e << l;
            EXPECT_EQ(a.GetLastError(l), b.GetLastError(l)) << e << l;
            EXPECT_EQ(a.GetMaxIntensity(l), b.GetMaxIntensity(l)) << e << l;
            EXPECT_EQ(a.GetMinIntensity(l), b.GetMinIntensity(l)) << e << l;
        }
    }
}

}

TEST(CycleXYZArchive, MarkersTravelUnderTwoDigitKeysAndToleranceIsOnlyRead)
{
    MatrixArchive archive;
    // Thirteen markers use the keys 00 to 12, so both a padded and a true two-digit number occur,
    // and position13 must be absent.
    const auto written = MarkerCycle(13);
    ASSERT_EQ(written->WriteObject(&archive), 0);
    for (const char* key : {"cycleNumber", "numberOfMarkers", "position00", "position07", "variance07",
                            "position12", "variance12"})
        EXPECT_TRUE(Holds(archive, key)) << key;
    EXPECT_FALSE(Holds(archive, "position13"));
    EXPECT_EQ(archive.GetContents().find("tolerance"), std::string::npos);

    // Starts with two markers, so the read must also change the count to 13.
    KCycleXYZ read(2);
    EXPECT_FALSE(read.GetPositionTolerance().has_value());
    ClearErrors();
    ASSERT_EQ(read.ReadObject(&archive), 0);
    ExpectSameMarkers(read, *written);
    // The archive has no tolerance entry, yet the read succeeds and puts 0.1 where there was no
    // value before.
    EXPECT_EQ(read.GetPositionTolerance(), 0.1);
    EXPECT_EQ(read.GetVarianceTolerance(), 0.1);

    // Tolerances come in only when somebody else has put them into the archive. The second read
    // takes them in place of 0.1.
    ASSERT_EQ(archive.WriteObject("position_tolerance", 0.25), 0);
    ASSERT_EQ(archive.WriteObject("variance_tolerance", 0.5), 0);
    ASSERT_EQ(read.ReadObject(&archive), 0);
    EXPECT_EQ(read.GetPositionTolerance(), 0.25);
    EXPECT_EQ(read.GetVarianceTolerance(), 0.5);
}

TEST(CycleXYZArchive, FromMarker100OnTheKeysHaveThreeDigits)
{
    MatrixArchive archive;
    // The 101 markers are numbered 0 to 100. Two digits are a minimum width and not a limit: 99
    // keeps two and 100 takes three.
    ASSERT_EQ(MarkerCycle(101)->WriteObject(&archive), 0);
    EXPECT_TRUE(Holds(archive, "position99"));
    EXPECT_TRUE(Holds(archive, "position100"));
    EXPECT_TRUE(Holds(archive, "variance100"));
}

TEST(CycleXYZArchive, ReadFailures)
{
    struct Case {
        const char* name;
        std::function<void(MatrixArchive&)> spoil;
        // The expected codes with the root first. A key that cannot be found has the archive's
        // 1113 as its root; a matrix of the wrong shape is the cycle's own finding, so 12202
        // stands there twice.
        std::vector<int> tree;
    };
    // Each entry damages one thing in a good archive. A position needs four elements, so three
    // rows fail. The variance of one row has the right nine elements but the wrong shape, so
    // counting elements would not be enough.
    const Case cases[] = {
        {"missing variance", [](MatrixArchive& a) { a.Rename("variance02", "other"); }, {1113, 12202}},
        {"position of three rows",
         [](MatrixArchive& a) { ASSERT_EQ(a.WriteObject("position01", FltMatrix(3, 1)), 0); }, {12202, 12202}},
        {"variance of one row",
         [](MatrixArchive& a) { ASSERT_EQ(a.WriteObject("variance00", FltMatrix(1, 9)), 0); }, {12202, 12202}},
        {"missing count", [](MatrixArchive& a) { a.Rename("numberOfMarkers", "other"); },
         {1113, 12202}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixArchive archive;
        const auto written = MarkerCycle(4);
        ASSERT_EQ(written->WriteObject(&archive), 0);
        // The damage is done after the writing, so the other keys keep their good values. An
        // ASSERT inside one of these functions leaves only that function, not the loop.
        c.spoil(archive);
        KCycleXYZ read(4);
        ClearErrors();
        EXPECT_EQ(read.ReadObject(&archive), 12202);
        EXPECT_EQ(ErrorCodes(), c.tree);
        // Whatever is wrong, every position is still one a reader can index.
        for (int i = 0; i < read.GetNumberOfMarkers(); ++i)
            EXPECT_EQ(read.GetMarker(i)->GetPosition()->GetNumberOfElements(), 4);
    }
}

TEST(CycleXYZArchive, FirstMatrixThatCannotBeWrittenEndsTheWriting)
{
    MatrixArchive archive;
    // The refusal must be in place before the writing starts. A marker's position is written
    // before its variance, marker by marker, so position01 is already stored when variance01 fails
    // and position02 is not reached.
    archive.refusedWrites.insert("variance01");
    ClearErrors();
    EXPECT_EQ(MarkerCycle(3)->WriteObject(&archive), 12203);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1118, 12203}));
    EXPECT_TRUE(Holds(archive, "position01"));
    EXPECT_FALSE(Holds(archive, "position02"));
}

TEST(CycleXYZArchive, TheClientsOwnArchiveStoresNoMatrixAndSaysSo)
{
    // This is the plain KArchiveXML and not the MatrixArchive used elsewhere here. Writing a
    // matrix to it fails with the root code 1, to which the cycle adds 12203.
    KArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("", false), 0);
    ClearErrors();
    EXPECT_EQ(MarkerCycle(2)->WriteObject(&archive), 12203);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1, 12203}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "Undocumented error code");

    // The counts are there; the markers' matrices cannot be.
    KCycleXYZ read;
    ClearErrors();
    EXPECT_EQ(read.ReadObject(&archive), 12202);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1, 12202}));
    // The count is read and applied before the first matrix fails, so a failed read can leave this
    // record with a new number of markers. The centroid cycle keeps its exposures in the same
    // case.
    EXPECT_EQ(read.GetNumberOfMarkers(), 2);
}

TEST(CycleCentroidArchive, ElevenMatricesOfOneRowPerExposureAndToleranceIsOnlyRead)
{
    MatrixArchive archive;
    const auto written = CentroidCycle(3);
    ASSERT_EQ(written->WriteObject(&archive), 0);
    // Thirteen keys: the count, the cycle number and the eleven matrices.
    for (const char* key : {"cc_numberOfExposures", "cc_cycleNumber", "cc_cycleNumbers", "cc_exposureNumbers",
                            "cc_exposurePeriod", "cc_exposureTimeStamp", "cc_centroids", "cc_centroidsStd",
                            "cc_centroidsVisible", "cc_timeOfMeasurement", "cc_errorCodes", "cc_maxIntensity",
                            "cc_minIntensity"})
        EXPECT_TRUE(Holds(archive, key)) << key;
    EXPECT_EQ(archive.GetContents().find("tolerance"), std::string::npos);

    FltMatrix centroids;
    ASSERT_EQ(archive.ReadObject("cc_centroids", &centroids), 0);
    EXPECT_EQ(centroids.GetNumberOfRows(), 3);
    EXPECT_EQ(centroids.GetNumberOfColumns(), 3);
    // Rows are exposures and columns are lenses, both from 0: exposure 2, lens 1 holds 1024.5 + 2
    // + 0.25 = 1026.75.
    EXPECT_EQ(centroids(2, 1), 1024.5 + 2 + 0.25);

    // One exposure at first, so the read has to make three.
    KT850CycleCentroid read(1);
    ClearErrors();
    ASSERT_EQ(read.ReadObject(&archive), 0);
    ExpectSameExposures(read, *written);
    for (int t = 0; t < KT850CycleCentroid::kTolerances; ++t)
        EXPECT_EQ(read.GetTolerance(static_cast<KT850CycleCentroid::Tolerance>(t)), 0.1) << t;

    // A tolerance key has no cc_ prefix. Setting one leaves the others at 0.1.
    ASSERT_EQ(archive.WriteObject("centroidMinIntensity_tolerance", 2.0), 0);
    ASSERT_EQ(read.ReadObject(&archive), 0);
    EXPECT_EQ(read.GetTolerance(KT850CycleCentroid::kMinIntensity), 2.0);
    EXPECT_EQ(read.GetTolerance(KT850CycleCentroid::kCentroid), 0.1);

    // A cycle without exposures can be written and read back. The read succeeds and takes away the
    // three exposures that were there.
    MatrixArchive empty;
    ASSERT_EQ(KT850CycleCentroid().WriteObject(&empty), 0);
    ASSERT_EQ(read.ReadObject(&empty), 0);
    EXPECT_EQ(read.GetNumberOfExposures(), 0);
}

TEST(CycleCentroidArchive, FailedReadLeavesTheExposuresAsTheyWere)
{
    struct Case {
        const char* name;
        std::function<void(MatrixArchive&)> spoil;
        std::vector<int> tree;
    };
    // The lens matrices need three columns, and every matrix needs one row per exposure, so two
    // columns or two rows are refused for three exposures. As with the markers, a bad shape gives
    // the cycle's code twice and an unknown key has the root 1113.
    const Case cases[] = {
        {"missing error codes", [](MatrixArchive& a) { a.Rename("cc_errorCodes", "other"); }, {1113, 7113}},
        {"centroids of two columns",
         [](MatrixArchive& a) { ASSERT_EQ(a.WriteObject("cc_centroids", FltMatrix(3, 2)), 0); }, {7113, 7113}},
        {"time stamps of two rows",
         [](MatrixArchive& a) { ASSERT_EQ(a.WriteObject("cc_exposureTimeStamp", FltMatrix(2, 1)), 0); }, {7113, 7113}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        MatrixArchive archive;
        ASSERT_EQ(CentroidCycle(3)->WriteObject(&archive), 0);
        c.spoil(archive);

        KT850CycleCentroid read(3);
        // A new cycle of the same size shows what read held before the call. Good matrices in the
        // same archive must not reach the exposures either, so the read has to check everything
        // before it stores anything.
        const auto untouched = std::make_unique<KT850CycleCentroid>(3);
        ClearErrors();
        EXPECT_EQ(read.ReadObject(&archive), 7113);
        EXPECT_EQ(ErrorCodes(), c.tree);
        ExpectSameExposures(read, *untouched);
    }
}

TEST(CycleCentroidArchive, StoredValuesAreTruncatedToTheirFieldsLowBits)
{
    MatrixArchive archive;
    // Starts from a good archive and replaces four matrices. The rest stay readable, so the read
    // returns 0 and only the conversions are in question.
    ASSERT_EQ(CentroidCycle(1)->WriteObject(&archive), 0);
    FltMatrix errors(1, 3);
    errors(0, 0) = 65537.9;   // 65537 keeps 1
    errors(0, 1) = -1.5;      // -1 keeps 0xFFFF
    // 10^12 is 0xE8D4A51000, whose low 16 bits are 0x1000, or 4096. It needs more than 32 bits,
    // and C++ does not define a direct cast of so large a double to uint16_t, so the conversion
    // has to pass through a wider integer.
    errors(0, 2) = 1.0e12;
    ASSERT_EQ(archive.WriteObject("cc_errorCodes", errors), 0);
    FltMatrix visible(1, 3);
    // The fraction is dropped towards zero before the low byte is taken: 256.7 becomes 256 and
    // keeps 0, -0.5 becomes 0 and 3.9 becomes 3.
    visible(0, 0) = 256.7;
    visible(0, 1) = -0.5;
    visible(0, 2) = 3.9;
    ASSERT_EQ(archive.WriteObject("cc_centroidsVisible", visible), 0);
    FltMatrix stamps(1, 1);
    // 2 to the power 32 plus 5: the low 32 bits keep 5.
    stamps(0, 0) = 4294967296.0 + 5;
    ASSERT_EQ(archive.WriteObject("cc_exposureTimeStamp", stamps), 0);
    FltMatrix centroids(1, 3);
    // Centroids are floats and do not go through an integer. 0.1 is rounded to the nearest float,
    // 1e300 is too large and arrives as infinity, and -2.75 is exact.
    centroids(0, 0) = 0.1;
    centroids(0, 1) = 1e300;
    centroids(0, 2) = -2.75;
    ASSERT_EQ(archive.WriteObject("cc_centroids", centroids), 0);

    KT850CycleCentroid read(1);
    ASSERT_EQ(read.ReadObject(&archive), 0);
    const KT850ExposureCentroid& e = *read.GetExposure(0);
    EXPECT_EQ(e.GetLastError(0), 1);
    EXPECT_EQ(e.GetLastError(1), 0xFFFF);
    EXPECT_EQ(e.GetLastError(2), static_cast<uint16_t>(1000000000000ULL & 0xFFFF));
    EXPECT_EQ(e.GetCentroidVisible(0), 0);
    EXPECT_EQ(e.GetCentroidVisible(1), 0);
    EXPECT_EQ(e.GetCentroidVisible(2), 3);
    EXPECT_EQ(e.GetTimeStamp(), 5u);
    EXPECT_EQ(e.GetCentroid(0), 0.1f);
    EXPECT_TRUE(std::isinf(e.GetCentroid(1)));
    EXPECT_EQ(e.GetCentroid(2), -2.75f);
}

TEST(CycleCentroidArchive, TheClientsOwnArchiveStoresNoMatrixAndSaysSo)
{
    KArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("", false), 0);
    ClearErrors();
    EXPECT_EQ(CentroidCycle(2)->WriteObject(&archive), 7112);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1, 7112}));
    // The count is written before the first matrix, so it is in the archive although the writing
    // failed with 7112.
    EXPECT_TRUE(Holds(archive, "cc_numberOfExposures"));

    KT850CycleCentroid read(2);
    ClearErrors();
    EXPECT_EQ(read.ReadObject(&archive), 7113);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1, 7113}));
    // The count could be read but the first matrix could not, and the two exposures still equal
    // those of a new cycle.
    ExpectSameExposures(read, KT850CycleCentroid(2));
}
