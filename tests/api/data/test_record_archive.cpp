// The archive forms of the marker cycle and the centroid cycle.
#include "api/data/KCycleXYZ.h"
#include "api/matrix_archive.h"
#include "api/record_test_support.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>

namespace {

// A marker cycle whose every matrix element differs from the others.
std::unique_ptr<KCycleXYZ> MarkerCycle(uint16_t markers)
{
    auto cycle = std::make_unique<KCycleXYZ>(markers);
    Body body;
    body.U16(321).U16(markers);
    for (int i = 0; i < markers; ++i)
        body.F64(i + 0.5).F64(-i - 0.25).F64(1000.0 + i);
    EXPECT_EQ(DecodeBody(*cycle, body), 0);
    for (int i = 0; i < markers; ++i) {
        FltMatrix& v = *cycle->GetMarker(i)->GetVariance();
        for (int k = 0; k < 9; ++k)
            v[k] = i * 100 + k + 0.125;
    }
    return cycle;
}

void ExpectSameMarkers(const KCycleXYZ& got, const KCycleXYZ& expected)
{
    EXPECT_EQ(got.GetCycleNumber(), expected.GetCycleNumber());
    ASSERT_EQ(got.GetNumberOfMarkers(), expected.GetNumberOfMarkers());
    for (int i = 0; i < got.GetNumberOfMarkers(); ++i) {
        EXPECT_TRUE(*got.GetMarker(i)->GetPosition() == *expected.GetMarker(i)->GetPosition()) << i;
        EXPECT_TRUE(*got.GetMarker(i)->GetVariance() == *expected.GetMarker(i)->GetVariance()) << i;
    }
}

bool Holds(KArchive& archive, const std::string& key)
{
    return archive.GetContents().find("<" + key + ">") != std::string::npos ||
           archive.GetContents().find("<" + key + " ") != std::string::npos;
}

}

TEST(CycleXYZArchive, MarkersTravelUnderTwoDigitKeysAndToleranceIsOnlyRead)
{
    MatrixArchive archive;
    const auto written = MarkerCycle(13);
    ASSERT_EQ(written->WriteObject(&archive), 0);
    for (const char* key : {"cycleNumber", "numberOfMarkers", "position00", "position07", "variance07",
                            "position12", "variance12"})
        EXPECT_TRUE(Holds(archive, key)) << key;
    EXPECT_FALSE(Holds(archive, "position13"));
    EXPECT_EQ(archive.GetContents().find("tolerance"), std::string::npos);

    KCycleXYZ read(2);
    EXPECT_FALSE(read.GetPositionTolerance().has_value());
    ClearErrors();
    ASSERT_EQ(read.ReadObject(&archive), 0);
    ExpectSameMarkers(read, *written);
    EXPECT_EQ(read.GetPositionTolerance(), 0.1);
    EXPECT_EQ(read.GetVarianceTolerance(), 0.1);

    ASSERT_EQ(archive.WriteObject("position_tolerance", 0.25), 0);
    ASSERT_EQ(archive.WriteObject("variance_tolerance", 0.5), 0);
    ASSERT_EQ(read.ReadObject(&archive), 0);
    EXPECT_EQ(read.GetPositionTolerance(), 0.25);
    EXPECT_EQ(read.GetVarianceTolerance(), 0.5);
}

TEST(CycleXYZArchive, FromMarker100OnTheKeysHaveThreeDigits)
{
    MatrixArchive archive;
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
        std::vector<int> tree;
    };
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
    archive.refusedWrites.insert("variance01");
    ClearErrors();
    EXPECT_EQ(MarkerCycle(3)->WriteObject(&archive), 12203);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1118, 12203}));
    EXPECT_TRUE(Holds(archive, "position01"));
    EXPECT_FALSE(Holds(archive, "position02"));
}

TEST(CycleXYZArchive, TheClientsOwnArchiveStoresNoMatrixAndSaysSo)
{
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
    EXPECT_EQ(read.GetNumberOfMarkers(), 2);
}
