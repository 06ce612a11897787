// Wheel-tracker zones: the six planes and eight corners of a box under a transform, the
// zones' bodies, and the zones read from a settings archive that stores matrices.
#include "api/matrix_archive.h"
#include "api/wheeltracker/KWheelTrackerDomain.h"
#include "api/wheeltracker/KWheelTrackerDomainList.h"
#include "api/wheeltracker/wheeltracker_support.h"
#include "geometry/Frame.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace {

// Builds boxes and transforms, has a zone compute its planes and corners from them, and checks the
// result by evaluating points against the planes. A point is inside when no plane row gives a
// negative value, so most geometric checks go from Box through Computed to Inside or Apply. The
// body tests take the same computed zones through encoding and decoding, then feed in cut or
// forged bytes. The DomainArchive tests write a zone count, box matrices and one shared transform
// under fixed keys and have the list read them back. Error codes pile up between calls, so a check
// of the exact codes needs ClearErrors first.
FltMatrix Box(std::vector<double> first, std::vector<double> second)
{
    FltMatrix box(2, 5);
    for (int c = 0; c < 5; ++c) {
        box(0, c) = first[c];
        box(1, c) = second[c];
    }
    return box;
}

// Each row is one end of the box along x: x, then the low and high y, then the low and high z at
// that end. Here x runs from 0 to 1 with the same unit square at both ends.
const FltMatrix kUnitBox = Box({0, 0, 1, 0, 1}, {1, 0, 1, 0, 1});

Frame Translation(double x, double y, double z)
{
    // Relies on a new Frame being the identity, so only the shift column needs setting.
    Frame T;
    T(0, 3) = x;
    T(1, 3) = y;
    T(2, 3) = z;
    return T;
}

// Every plane row applied to (x, y, z, 1).
std::vector<double> Apply(const FltMatrix& planes, double x, double y, double z)
{
    std::vector<double> values;
    for (int r = 0; r < planes.GetNumberOfRows(); ++r)
        values.push_back(planes(r, 0) * x + planes(r, 1) * y + planes(r, 2) * z + planes(r, 3));
    return values;
}

// Corner points lie on the planes themselves, where rounding may leave a value just below zero;
// the tolerance of 1e-12 keeps them inside. A matrix without rows would count every point as
// inside, so callers need planes that were really computed.
bool Inside(const FltMatrix& planes, double x, double y, double z)
{
    for (double v : Apply(planes, x, y, z)) {
        if (v < -1e-12)
            return false;
    }
    return true;
}

// EXPECT rather than ASSERT, because a fatal assertion can't stand in a function that returns a
// value. After a failure the domain is still returned and the test goes on with it.
KWheelTrackerDomain Computed(const FltMatrix& box, const Frame& T)
{
    KWheelTrackerDomain domain;
    EXPECT_EQ(domain.ComputeMapping(box, T), 0);
    return domain;
}

TEST(WheelTrackerDomain, UnitBoxGivesTheSixFacesFacingInwards)
{
    const FltMatrix planes = Computed(kUnitBox, Frame()).GetPlanes();
    // The order of the rows is part of the check: low x, high x, high y, low y, high z, low z. Row
    // 1, for example, is -x + 1, which is positive while x is below 1.
    const double expected[6][4] = {{1, 0, 0, 0}, {-1, 0, 0, 1}, {0, -1, 0, 1},
                                   {0, 1, 0, 0}, {0, 0, -1, 1}, {0, 0, 1, 0}};
    ASSERT_EQ(planes.GetNumberOfRows(), 6);
    ASSERT_EQ(planes.GetNumberOfColumns(), 4);
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            EXPECT_DOUBLE_EQ(planes(r, c) + 0.0, expected[r][c]) << r << "," << c;
    // With unit normals a row's value is the distance to its face, and the centre is 0.5 from all
    // six.
    for (double v : Apply(planes, 0.5, 0.5, 0.5))
        EXPECT_DOUBLE_EQ(v, 0.5);
}

TEST(WheelTrackerDomain, TransformMovesPlanesAndCorners)
{
    const KWheelTrackerDomain domain = Computed(kUnitBox, Translation(10, 0, 0));
    const VectorArray& corners = domain.GetCornerPoints();
    ASSERT_EQ(corners.GetNumberOfPoints(), 8);
    // Corners are columns and coordinates are rows, with a homogeneous 1 in the fourth row. The
    // first corner (0, 0, 0) moves to (10, 0, 0).
    EXPECT_DOUBLE_EQ(corners(0, 0), 10.0);
    EXPECT_DOUBLE_EQ(corners(1, 0), 0.0);
    EXPECT_DOUBLE_EQ(corners(2, 0), 0.0);
    EXPECT_DOUBLE_EQ(corners(3, 0), 1.0);
    // P7 is the far corner (x_1, yb_1, zb_1).
    EXPECT_DOUBLE_EQ(corners(0, 6), 11.0);
    EXPECT_DOUBLE_EQ(corners(1, 6), 1.0);
    EXPECT_DOUBLE_EQ(corners(2, 6), 1.0);
    // The shift has to reach the plane offsets too: at x = 10.5 the x rows give 10.5 - 10 and
    // -10.5 + 11, both 0.5.
    for (double v : Apply(domain.GetPlanes(), 10.5, 0.5, 0.5))
        EXPECT_NEAR(v, 0.5, 1e-12);
    // The centre of the box before the shift is now outside, as the low x row gives 0.5 - 10 =
    // -9.5.
    EXPECT_FALSE(Inside(domain.GetPlanes(), 0.5, 0.5, 0.5));
}

TEST(WheelTrackerDomain, RotatedZoneHoldsTheRotatedPoints)
{
    // A quarter turn about z, then a shift: (x, y, z) goes to (-y + 5, x, z + 2).
    Frame T = Frame::FromRollPitchYaw(0, 0, 1.5707963267948966);
    T(0, 3) = 5;
    T(2, 3) = 2;
    const FltMatrix box = Box({1, -2, 3, 0, 4}, {6, -2, 3, 0, 4});
    const KWheelTrackerDomain domain = Computed(box, T);
    // By the mapping above, (3.5, 0.5, 2) lands on (4.5, 3.5, 4).
    const VectorArray moved = T * VectorArray(Vector(3.5, 0.5, 2.0, 1.0));
    EXPECT_TRUE(Inside(domain.GetPlanes(), moved(0, 0), moved(1, 0), moved(2, 0)));
    // Each point misses the box by 0.5 at one face only, so a single wrong plane is enough to fail
    // the test. Vector(6.5, 0, 2, 1), for example, breaks only the bound x = 6.
    for (const Vector& outside : {Vector(0.5, 0, 2, 1), Vector(6.5, 0, 2, 1), Vector(3, -2.5, 2, 1),
                                  Vector(3, 3.5, 2, 1), Vector(3, 0, -0.5, 1), Vector(3, 0, 4.5, 1)}) {
        const VectorArray p = T * VectorArray(outside);
        EXPECT_FALSE(Inside(domain.GetPlanes(), p(0, 0), p(1, 0), p(2, 0))) << outside(0, 0) << " " << outside(1, 0);
    }
    for (int k = 0; k < 8; ++k)
        EXPECT_TRUE(Inside(domain.GetPlanes(), domain.GetCornerPoints()(0, k), domain.GetCornerPoints()(1, k),
                           domain.GetCornerPoints()(2, k)))
            << "corner " << k + 1;
}

// Zones whose width is not a whole number keep both x-planes where the box puts them, also
// below a width of 1.
TEST(WheelTrackerDomain, XPlanesStayAtTheBoxForAnyWidth)
{
    for (double width : {1.5, 0.25, 2.0, 7.75}) {
        const FltMatrix planes = Computed(Box({2, 0, 1, 0, 1}, {2 + width, 0, 1, 0, 1}), Frame()).GetPlanes();
        EXPECT_DOUBLE_EQ(planes(0, 0), 1.0) << width;
        EXPECT_DOUBLE_EQ(planes(1, 0), -1.0) << width;
        // For width 0.25 the box spans 2 to 2.25: 2.225 and 2.025 must be inside, 2.275 and 1.975
        // outside.
        EXPECT_TRUE(Inside(planes, 2.0 + 0.9 * width, 0.5, 0.5)) << width;
        EXPECT_TRUE(Inside(planes, 2.0 + 0.1 * width, 0.5, 0.5)) << width;
        EXPECT_FALSE(Inside(planes, 2.0 + 1.1 * width, 0.5, 0.5)) << width;
        EXPECT_FALSE(Inside(planes, 2.0 - 0.1 * width, 0.5, 0.5)) << width;
    }
}

TEST(WheelTrackerDomain, RefusesBoxesThatBoundNothingAndLeavesThePlanes)
{
    // Starts from a zone with valid planes, so that a refused call that cleared or half wrote them
    // would show.
    KWheelTrackerDomain domain = Computed(kUnitBox, Frame());
    const FltMatrix before = domain.GetPlanes();
    FltMatrix wide(2, 6);
    wide.SetZero();
    FltMatrix frame3(3, 3);
    frame3.SetIdentity();
    struct Case {
        const char* what;
        FltMatrix box;
        Frame T;
    };
    const Case cases[] = {
        {"x_0 = x_1", Box({3, 0, 1, 0, 1}, {3, 0, 1, 0, 1}), Frame()},
        {"box of six columns", wide, Frame()},
        {"transform of 3 x 3", kUnitBox, Frame(frame3)},
    };
    for (const Case& c : cases) {
        ClearErrors();
        EXPECT_EQ(domain.ComputeMapping(c.box, c.T), 71800) << c.what;
        EXPECT_EQ(ErrorCodes(), std::vector<int>({71800})) << c.what;
        EXPECT_TRUE(domain.GetPlanes() == before) << c.what;
    }
}

TEST(WheelTrackerDomain, BodyIsSizesThenRowsOfPlanes)
{
    const KWheelTrackerDomain domain = Computed(kUnitBox, Translation(10, 0, 0));
    // Two 16-bit sizes and 6 x 4 doubles: 4 + 24 * 8 = 196.
    EXPECT_EQ(domain.GetBodyLength(), 196u);
    const Bytes body = Encoded(domain);
    Body expected;
    expected.U16(6).U16(4);
    const FltMatrix planes = domain.GetPlanes();
    for (int r = 0; r < 6; ++r)
        for (int c = 0; c < 4; ++c)
            expected.F64(planes(r, c));
    EXPECT_EQ(body, expected.bytes());
    // Pins the byte order apart from the Body helper: the sizes travel low byte first.
    EXPECT_EQ(Bytes(body.begin(), body.begin() + 4), Bytes({6, 0, 4, 0}));

    KWheelTrackerDomain decoded;
    // A zone without planes still writes its two sizes, hence 4 bytes.
    EXPECT_EQ(decoded.GetBodyLength(), 4u);
    std::size_t consumed = 0;
    EXPECT_EQ(DecodeRecord(decoded, body, &consumed), 0);
    EXPECT_EQ(consumed, 196u);
    EXPECT_TRUE(decoded.GetPlanes() == planes);
    // Corner points are not part of the body, so a decoded zone has planes but no corners.
    EXPECT_EQ(decoded.GetCornerPoints().GetNumberOfPoints(), 0);
}

TEST(WheelTrackerDomain, ShortOrForgedBodiesChangeNothing)
{
    const Bytes body = Encoded(Computed(kUnitBox, Frame()));
    const FltMatrix planes = Computed(kUnitBox, Translation(1, 2, 3)).GetPlanes();
    std::vector<Bytes> bad;
    // Cuts at 0, 13, 26 and so on up to 195, one byte short of the whole body.
    for (std::size_t n = 0; n < body.size(); n += 13)
        bad.emplace_back(body.begin(), body.begin() + n);
    // Sizes that promise 65535 x 65535 doubles with one present, then a 2 x 2 matrix with three of
    // its four.
    bad.push_back(Body().U16(0xFFFF).U16(0xFFFF).F64(1).bytes());
    bad.push_back(Body().U16(2).U16(2).F64(1).F64(2).F64(3).bytes());
    for (const Bytes& b : bad) {
        // The zone's planes differ from those in the cut bodies, so even a partly applied decode
        // would be noticed.
        KWheelTrackerDomain domain = Computed(kUnitBox, Translation(1, 2, 3));
        ClearErrors();
        EXPECT_EQ(DecodeRecord(domain, b), 15066) << b.size();
        EXPECT_EQ(ErrorCodes(), std::vector<int>({15066})) << b.size();
        EXPECT_TRUE(domain.GetPlanes() == planes) << b.size();
    }
}

TEST(WheelTrackerDomainList, BodyIsCountThenZones)
{
    KWheelTrackerDomainList list;
    EXPECT_EQ(list.GetBodyLength(), 2u);
    EXPECT_EQ(Encoded(list), Bytes({0, 0}));

    const Bytes zone = Encoded(Computed(kUnitBox, Frame()));
    const Bytes two = Concat({Bytes({2, 0}), zone, zone});
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeRecord(list, two, &consumed), 0);
    EXPECT_EQ(consumed, two.size());
    ASSERT_EQ(list.GetNumberOfDomains(), 2);
    EXPECT_EQ(list.GetBodyLength(), 2u + 2 * 196);
    EXPECT_EQ(Encoded(list), two);

    // Another count replaces the zones; 0 leaves none.
    EXPECT_EQ(DecodeRecord(list, Bytes({0, 0})), 0);
    EXPECT_EQ(list.GetNumberOfDomains(), 0);
    EXPECT_EQ(list.GetBodyLength(), 2u);
    EXPECT_EQ(list.GetDomain(0), nullptr);
}

TEST(WheelTrackerDomainList, ForgedCountFailsBeforeMakingZones)
{
    const Bytes zone = Encoded(Computed(kUnitBox, Frame()));
    KWheelTrackerDomainList list;
    ASSERT_EQ(DecodeRecord(list, Concat({Bytes({1, 0}), zone})), 0);

    ClearErrors();
    // 60000 zones of at least 4 bytes each cannot stand in 200 bytes.
    EXPECT_EQ(DecodeRecord(list, Concat({Bytes({0x60, 0xEA}), zone})), 15066);
    EXPECT_EQ(ErrorCodes(), std::vector<int>({15066}));
    // The zone decoded before is still there, so the count is checked before the list is resized.
    EXPECT_EQ(list.GetNumberOfDomains(), 1);

    const Bytes two = Concat({Bytes({2, 0}), zone, zone});
    // The cuts fall in the count, in the first zone and, from 204 on, in the second, after a first
    // zone that is complete.
    for (std::size_t n = 0; n < two.size(); n += 17) {
        KWheelTrackerDomainList fresh;
        ClearErrors();
        EXPECT_EQ(DecodeRecord(fresh, Bytes(two.begin(), two.begin() + n)), 15066) << n;
    }
}

// Zones in a settings archive. The client API's own archive stores no matrix, so these read
// from one that does.
class DomainArchive : public ::testing::Test {
public:
    // Public, unlike the members below, because the case lambdas call it through a DomainArchive
    // reference, and a derived test class may not reach protected members that way.
    void Zones(double count) { ASSERT_EQ(archive.WriteObject("WheeltrackerDomain_nrOfZones", count), 0); }
    void Matrix(const std::string& key, const FltMatrix& m) { ASSERT_EQ(archive.WriteObject(key, m), 0); }

    int Read()
    {
        ClearErrors();
        return list.ReadObject(&archive);
    }

protected:
    MatrixArchive archive;
    KWheelTrackerDomainList list;
};

TEST_F(DomainArchive, ReadsTheWholeNumberOfZonesUnderTheirNames)
{
    // The count is stored as a double and its fraction is dropped: 2.7 means two zones. Rounding
    // up to three would fail, since there is no WTDomain2.
    Zones(2.7);
    Matrix("WTDomain0", kUnitBox);
    Matrix("WTDomain1", Box({2, 0, 1, 0, 1}, {3, 0, 1, 0, 1}));
    Matrix("Tcmm2wt", Translation(10, 0, 0));
    ASSERT_EQ(Read(), 0);
    ASSERT_EQ(list.GetNumberOfDomains(), 2);
    EXPECT_EQ(list.GetDomain(0)->GetName(), "WTDomain0");
    EXPECT_EQ(list.GetDomain(1)->GetName(), "WTDomain1");
    EXPECT_TRUE(Inside(list.GetDomain(0)->GetPlanes(), 10.5, 0.5, 0.5));
    EXPECT_TRUE(Inside(list.GetDomain(1)->GetPlanes(), 12.5, 0.5, 0.5));
    EXPECT_FALSE(Inside(list.GetDomain(1)->GetPlanes(), 10.5, 0.5, 0.5));
    // The one transform applies to each zone: the second box starts at x = 2 and is moved by 10.
    EXPECT_DOUBLE_EQ(list.GetDomain(1)->GetCornerPoints()(0, 0), 12.0);
    EXPECT_EQ(list.GetBodyLength(), 2u + 2 * 196);
}

TEST_F(DomainArchive, SameCountReadsTheZonesAgain)
{
    Zones(1);
    Matrix("WTDomain0", kUnitBox);
    Matrix("Tcmm2wt", Frame());
    ASSERT_EQ(Read(), 0);
    const KWheelTrackerDomain* first = list.GetDomain(0);
    ASSERT_EQ(Read(), 0);
    // Reading the same count again refills the existing zone objects, so a pointer from GetDomain
    // stays valid across it.
    EXPECT_EQ(list.GetDomain(0), first);
}

TEST_F(DomainArchive, RefusedReadsSayWhichPartFailed)
{
    struct Case {
        const char* what;
        std::function<void(DomainArchive&)> fill;
        std::vector<int> tail;  // the last entries of the tree
    };
    const Case cases[] = {
        {"no number of zones", [](DomainArchive& t) { t.Matrix("Tcmm2wt", Frame()); }, {71900}},
        {"negative number", [](DomainArchive& t) { t.Zones(-1); }, {71900}},
        {"number beyond 16 bits", [](DomainArchive& t) { t.Zones(70000); }, {71900}},
        {"second box missing",
         [](DomainArchive& t) {
             t.Zones(2);
             t.Matrix("WTDomain0", kUnitBox);
             t.Matrix("Tcmm2wt", Frame());
         },
         {71800, 71901}},
        {"no transform",
         [](DomainArchive& t) {
             t.Zones(1);
             t.Matrix("WTDomain0", kUnitBox);
         },
         {71800, 71901}},
        {"box of one row",
         [](DomainArchive& t) {
             t.Zones(1);
             FltMatrix row(1, 5);
             row.SetZero();
             t.Matrix("WTDomain0", row);
             t.Matrix("Tcmm2wt", Frame());
         },
         {71800, 71901}},
        {"flat box",
         [](DomainArchive& t) {
             t.Zones(1);
             t.Matrix("WTDomain0", Box({1, 0, 1, 0, 1}, {1, 0, 1, 0, 1}));
             t.Matrix("Tcmm2wt", Frame());
         },
         {71800, 71901}},
    };
    for (const Case& c : cases) {
        // The cases share one archive, so the keys of the case before must go: "no transform"
        // would otherwise find the Tcmm2wt written just before it.
        archive.SetContents("", false);
        c.fill(*this);
        const int expected = c.tail.back();
        EXPECT_EQ(Read(), expected) << c.what;
        const std::vector<int> codes = ErrorCodes();
        // Guards the iterator arithmetic below, which would step before the start of a shorter
        // vector. Only the tail is compared, so other entries may come before it.
        ASSERT_GE(codes.size(), c.tail.size()) << c.what;
        EXPECT_EQ(std::vector<int>(codes.end() - c.tail.size(), codes.end()), c.tail) << c.what;
    }
}

TEST_F(DomainArchive, ZonesBeforeAFailedOneAreRead)
{
    Zones(2);
    Matrix("WTDomain0", kUnitBox);
    Matrix("Tcmm2wt", Frame());
    EXPECT_EQ(Read(), 71901);
    ASSERT_EQ(list.GetNumberOfDomains(), 2);
    EXPECT_EQ(list.GetDomain(0)->GetBodyLength(), 196u);
    // A failed read is not rolled back: the list keeps both zones, the first filled and the second
    // with only its two sizes to write.
    EXPECT_EQ(list.GetDomain(1)->GetBodyLength(), 4u);
}

}
