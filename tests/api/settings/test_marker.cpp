// The marker: its 24-byte body, its two owned matrices and its text form.
#include "api/record_test_support.h"
#include "api/settings/KMarker.h"

#include <gtest/gtest.h>

#include <sstream>

namespace {

// Three doubles of 8 bytes each make the 24 bytes, and the print test later looks for 1000 in the
// matrix text.
const Bytes kGolden = Body().F64(1.5).F64(-2.0).F64(1000.0);

}

TEST(Marker, GoldenBodyIsXYZAndDecodingSetsWToOne)
{
    ASSERT_EQ(kGolden.size(), 24u);
    KMarker marker;
    EXPECT_EQ(marker.BodyLength(), 24);
    *marker.GetPositionElement(3) = 0.0;

    std::size_t consumed = 0;
    ASSERT_EQ(DecodeBody(marker, kGolden, &consumed), 0);
    EXPECT_EQ(consumed, 24u);
    EXPECT_EQ(*marker.GetPositionElement(0), 1.5);
    EXPECT_EQ(*marker.GetPositionElement(1), -2.0);
    EXPECT_EQ(*marker.GetPositionElement(2), 1000.0);
    // The element was set to 0.0 before decoding, so the 1.0 must come from the decode itself and
    // not from the constructor.
    EXPECT_EQ(*marker.GetPositionElement(3), 1.0);
    // The element pointer leads into the matrix the marker holds, so a write through it changes
    // the position directly.
    EXPECT_EQ(marker.GetPositionElement(2), &(*marker.GetPosition())[2]);
    EXPECT_EQ(EncodeBody(marker), kGolden);
}

TEST(Marker, ShortBodyFailsAndLeavesThePosition)
{
    ExpectEveryTruncationFails(kGolden, [] { return std::make_unique<KMarker>(); }, 15066);

    KMarker marker;
    ASSERT_EQ(DecodeBody(marker, kGolden), 0);
    *marker.GetPositionElement(3) = 0.0;
    // Two of the three doubles, 16 of 24 bytes: X and Y could be read, yet neither may reach the
    // position. The fourth element stays 0.0 because only a complete decode sets it to 1.0.
    const Bytes moved = Body().F64(7).F64(8);
    EXPECT_EQ(DecodeBody(marker, moved), 15066);
    EXPECT_EQ(*marker.GetPositionElement(0), 1.5);
    EXPECT_EQ(*marker.GetPositionElement(3), 0.0);
}

TEST(Marker, TakesOverTheMatricesItIsGiven)
{
    KMarker marker;
    EXPECT_EQ(marker.GetPosition()->GetNumberOfRows(), 4);
    EXPECT_EQ(marker.GetPosition()->GetNumberOfColumns(), 1);
    EXPECT_EQ(marker.GetVariance()->GetNumberOfRows(), 3);
    EXPECT_EQ(marker.GetVariance()->GetNumberOfColumns(), 3);

    // The first matrix is freed when the second arrives (the leak check would see it).
    marker.SetPosition(std::make_unique<FltMatrix>(4, 1));
    auto second = std::make_unique<FltMatrix>(4, 1);
    second->SetAll(2.5);
    // Taken before the move, which empties the unique_ptr. Comparing addresses shows that the
    // marker keeps this very matrix and not a copy.
    FltMatrix* kept = second.get();
    marker.SetPosition(std::move(second));
    EXPECT_EQ(marker.GetPosition(), kept);
    EXPECT_EQ(*marker.GetPositionElement(1), 2.5);

    auto variance = std::make_unique<FltMatrix>(3, 3);
    FltMatrix* keptVariance = variance.get();
    marker.SetVariance(std::move(variance));
    EXPECT_EQ(marker.GetVariance(), keptVariance);
}

TEST(Marker, PrintsPositionThenVarianceInMatrixText)
{
    KMarker marker;
    ASSERT_EQ(DecodeBody(marker, kGolden), 0);
    std::ostringstream position;
    std::ostringstream variance;
    // The expected text is built from the matrices' own output, so only the labels, order and line
    // ends are fixed here.
    marker.GetPosition()->WriteText(position);
    marker.GetVariance()->WriteText(variance);

    std::ostringstream out;
    marker.Print(out);
    EXPECT_EQ(out.str(), "KMarker: m_position =" + position.str() + "\n" + "KMarker: m_variance =" + variance.str() + "\n");
    EXPECT_NE(position.str().find("1000"), std::string::npos);
}
