// The pixel records: a cycle of exposures, each with a pixel window per lens in one buffer.
#include "api/data/KT850CyclePixel.h"
#include "api/data/KT850ExposurePixel.h"
#include "api/record_test_support.h"

#include <gtest/gtest.h>

namespace {

using Header = KT850ExposurePixel::WindowHeader;

// What one lens is expected to hold: ExposureBody turns it into bytes and ExpectWindows compares a
// decoded exposure with it. header.windowSize and pixels.size() must agree, since the body names
// the first and carries the second. Window keeps them equal.
struct LensWindow {
    uint16_t error;
    Header header;
    std::vector<uint16_t> pixels;
};

// A window header whose every field differs from the others and from the other lenses'.
Header HeaderOf(int l, uint16_t size)
{
    // A base of 1000, 2000 or 3000 keeps the lenses apart: lens 1 gets 2001, 2004, 2005, 2007 and
    // 2008. Its three 32-bit values are 0x20003, 0x40006 and 0x60009, which do not fit in 16 bits,
    // so a field copied too narrow would show.
    const uint16_t b = static_cast<uint16_t>(1000 * (l + 1));
    return {static_cast<uint16_t>(b + 1), size, 0x10000u * (l + 1) + 3, static_cast<uint16_t>(b + 4),
            static_cast<uint16_t>(b + 5), 0x20000u * (l + 1) + 6, static_cast<uint16_t>(b + 7),
            static_cast<uint16_t>(b + 8), 0x30000u * (l + 1) + 9};
}

LensWindow Window(int l, uint16_t error, uint16_t size)
{
    LensWindow w{error, HeaderOf(l, size), {}};
    // A pixel is its lens in the high byte plus its index: lens 2 with two pixels holds 0x0300 and
    // 0x0301. From 256 pixels on the index runs into the high byte, so long windows share values
    // with other lenses.
    for (uint16_t i = 0; i < size; ++i)
        w.pixels.push_back(static_cast<uint16_t>(0x0100 * (l + 1) + i));
    return w;
}

// Lays the bytes out by hand, so the expected body does not depend on Encode. The head takes 8
// bytes, a lens 2 for its error code and 24 for its header, then 2 per pixel: three lenses make 8
// + 3 x 26 = 86 bytes before the pixels. Window sizes are not checked, which lets a caller compose
// an oversized one.
Bytes ExposureBody(const std::vector<LensWindow>& lenses, uint32_t timeStamp = 0x11223344)
{
    Body body;
    body.U16(0xA1B2).U16(3).U32(timeStamp);
    for (const LensWindow& w : lenses) {
        const Header& h = w.header;
        body.U16(w.error).U16(h.firstPixelIndex).U16(h.windowSize).U32(h.exposureInterval);
        body.U16(h.maxIntensity).U16(h.minIntensity).U32(h.averageIntensity);
        body.U16(h.maxConvoluted).U16(h.maxOutsideConvoluted).U32(h.averageConvoluted);
        for (uint16_t p : w.pixels)
            body.U16(p);
    }
    return body;
}

// The error codes 0, 999 and 1000 sit on the limits of IsVisible and IsValid. The windows hold 3 +
// 1 + 2 = 6 pixels and none is empty, because computing the length would change an empty one and
// the body would no longer encode back to the same bytes.
std::vector<LensWindow> GoldenLenses()
{
    return {Window(0, 0, 3), Window(1, 999, 1), Window(2, 1000, 2)};
}

Bytes CycleBody(uint16_t cycle, const std::vector<Bytes>& exposures)
{
    Body body;
    // The count comes before the cycle number and follows from the vector. A caller that wants a
    // false count overwrites the first two bytes afterwards.
    body.U16(static_cast<uint16_t>(exposures.size())).U16(cycle);
    for (const Bytes& e : exposures)
        body.Append(e);
    return body;
}

// The exposure must have been decoded and lenses must have three entries with at least one pixel
// each: for an empty window GetLastPixel answers null, not the address before the first pixel.
void ExpectWindows(const KT850ExposurePixel& exposure, const std::vector<LensWindow>& lenses)
{
    for (int l = 0; l < 3; ++l) {
        const Header& h = lenses[l].header;
        EXPECT_EQ(exposure.GetLastError(l), lenses[l].error) << l;
        EXPECT_EQ(exposure.GetFirstPixelIndex(l), h.firstPixelIndex) << l;
        EXPECT_EQ(exposure.GetWindowSize(l), h.windowSize) << l;
        EXPECT_EQ(exposure.GetExposureInterval(l), h.exposureInterval) << l;
        EXPECT_EQ(exposure.GetMaxIntensity(l), h.maxIntensity) << l;
        EXPECT_EQ(exposure.GetMinIntensity(l), h.minIntensity) << l;
        EXPECT_EQ(exposure.GetAverageIntensity(l), h.averageIntensity) << l;
        EXPECT_EQ(exposure.GetMaxConvoluted(l), h.maxConvoluted) << l;
        EXPECT_EQ(exposure.GetMaxOutsideConvoluted(l), h.maxOutsideConvoluted) << l;
        EXPECT_EQ(exposure.GetAverageConvoluted(l), h.averageConvoluted) << l;
        const std::vector<uint16_t> pixels(exposure.GetPixels(l), exposure.GetPixels(l) + h.windowSize);
        EXPECT_EQ(pixels, lenses[l].pixels) << l;
        EXPECT_EQ(exposure.GetLastPixel(l), exposure.GetPixels(l) + h.windowSize - 1) << l;
    }
}

// Writes the sizes straight into the buffer, which is how values such as 0 or 5000 get in without
// a body. The exposure must already have its buffer, from the constructor's true or from a decode,
// as GetPixelBuffer is null otherwise.
void SetWindowSizes(KT850ExposurePixel& exposure, uint16_t w0, uint16_t w1, uint16_t w2)
{
    KT850ExposurePixel::PixelBuffer* buffer = exposure.GetPixelBuffer();
    buffer->windows[0].header.windowSize = w0;
    buffer->windows[1].header.windowSize = w1;
    buffer->windows[2].header.windowSize = w2;
}

// The address of lens 0's first pixel stands for an exposure's buffer. Equal lists before and
// after a decode mean that the buffers were kept, whatever their contents are now.
std::vector<const uint16_t*> Buffers(const KT850CyclePixel& cycle)
{
    std::vector<const uint16_t*> all;
    for (int e = 0; e < cycle.GetNumberOfExposures(); ++e)
        all.push_back(cycle.GetExposure(e)->GetPixels(0));
    return all;
}

}

TEST(ExposurePixel, GoldenBodyIs86BytesAndTwoPerPixel)
{
    KT850ExposurePixel exposure;
    // Without a buffer the exposure has no length and encodes to no bytes at all, not to a body of
    // zeros. The decode below makes the buffer.
    EXPECT_EQ(exposure.GetPixelBuffer(), nullptr);
    EXPECT_EQ(exposure.BodyLength(), 0);
    EXPECT_EQ(EncodeBody(exposure), Bytes{});

    const Bytes golden = ExposureBody(GoldenLenses());
    ASSERT_EQ(golden.size(), 86u + 2 * 6);
    std::size_t consumed = 0;
    ASSERT_EQ(DecodeBody(exposure, golden, &consumed), 0);
    EXPECT_EQ(consumed, golden.size());
    ASSERT_NE(exposure.GetPixelBuffer(), nullptr);
    EXPECT_EQ(exposure.GetTimeStamp(), 0x11223344u);
    EXPECT_EQ(exposure.GetPixelBuffer()->identification1, 0xA1B2);
    ExpectWindows(exposure, GoldenLenses());
    EXPECT_EQ(exposure.BodyLength(), golden.size());
    EXPECT_EQ(EncodeBody(exposure), golden);

    ExpectEveryTruncationFails(golden, [] { return std::make_unique<KT850ExposurePixel>(); }, 15066);
}

TEST(ExposurePixel, ValidBelow1000VisibleOnlyAtZero)
{
    KT850ExposurePixel exposure;
    ASSERT_EQ(DecodeBody(exposure, ExposureBody(GoldenLenses())), 0);
    // A code below 1000 still counts as valid, so lens 1 with 999 is valid but not visible, while
    // lens 2 with 1000 is neither.
    const int valid[] = {1, 1, 0};
    const int visible[] = {1, 0, 0};
    for (int l = 0; l < 3; ++l) {
        EXPECT_EQ(exposure.IsValid(l), valid[l]) << l;
        EXPECT_EQ(exposure.IsVisible(l), visible[l]) << l;
        // The body has no field for the time of measurement or the exposure period, so both
        // getters answer 0 after a decode.
        EXPECT_EQ(exposure.GetTimeOfMeasurement(l), 0u);
    }
    // Without a lens, IsValid speaks for the three together: lens 2 with 1000 makes it 0 here. In
    // the second body the highest code is 999 and it becomes 1.
    EXPECT_EQ(exposure.IsValid(), 0);
    EXPECT_EQ(exposure.GetExposurePeriod(), 0u);

    ASSERT_EQ(DecodeBody(exposure, ExposureBody({Window(0, 0, 1), Window(1, 999, 1), Window(2, 0, 1)})), 0);
    EXPECT_EQ(exposure.IsValid(), 1);
    // A window of one pixel: its last pixel is its first.
    EXPECT_EQ(exposure.GetLastPixel(0), exposure.GetPixels(0));
}

TEST(ExposurePixel, LengthNormalisesEmptyAndOversizedWindowsToForty)
{
    struct Case {
        uint16_t w0, w1, w2;
        uint16_t length;
        uint16_t after[3];
    };
    // The limit is 2048 pixels, and 0 or anything above it becomes 40. In the first row 2046 + 40
    // + 40 = 2126 pixels give 86 + 4252 = 4338 bytes; in the second 3 x 2048 give 86 + 12288 =
    // 12374.
    const Case cases[] = {
        {2046, 0, 5000, 4338, {2046, 40, 40}},
        {2048, 2048, 2048, 12374, {2048, 2048, 2048}},
        {2049, 1, 0, 86 + 2 * 81, {40, 1, 40}},
    };
    for (const Case& c : cases) {
        KT850ExposurePixel exposure(true);
        SetWindowSizes(exposure, c.w0, c.w1, c.w2);
        // BodyLength changes the sizes in the buffer as well as adding them up, so it has to run
        // before the sizes are compared with after.
        EXPECT_EQ(exposure.BodyLength(), c.length) << c.w0;
        for (int l = 0; l < 3; ++l)
            EXPECT_EQ(exposure.GetWindowSize(l), c.after[l]) << c.w0 << " lens " << l;
        EXPECT_EQ(EncodeBody(exposure).size(), c.length);
    }

    // Encode normalises on its own: it never sends more pixels than a window holds.
    KT850ExposurePixel exposure(true);
    SetWindowSizes(exposure, 5000, 5000, 5000);
    // BodyLength is not called here, so the sizes are still 5000 when Encode starts. It must bring
    // them to 40 itself and write 86 + 2 x 120 = 326 bytes.
    Bytes out(20000);
    KMessageWriter writer(out.data(), out.size());
    EXPECT_EQ(exposure.Encode(writer), 0);
    EXPECT_EQ(writer.Written(), 86u + 2 * 120);
}

TEST(ExposurePixel, ReceivedWindowAboveTheBufferFailsBeforeItsPixels)
{
    KT850ExposurePixel exposure;
    ASSERT_EQ(DecodeBody(exposure, ExposureBody(GoldenLenses())), 0);
    const uint16_t firstPixel = exposure.GetPixels(1)[0];

    // Lens 1 names 2049 pixels and carries them all: they would run past the window.
    std::vector<LensWindow> lenses = {Window(0, 5, 2), Window(1, 0, 2049), Window(2, 0, 1)};
    ClearErrors();
    // Decoding goes lens by lens and stops at the first bad window. Lens 0 already has its new
    // error code 5 and size 2, while lens 1 keeps the size 1 of the earlier body: a failed decode
    // leaves the exposure partly updated.
    EXPECT_EQ(DecodeBody(exposure, ExposureBody(lenses)), 7003);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{7003});
    EXPECT_EQ(exposure.GetWindowSize(1), 1);
    EXPECT_EQ(exposure.GetPixels(1)[0], firstPixel);
    EXPECT_EQ(exposure.GetLastError(0), 5);
    EXPECT_EQ(exposure.GetWindowSize(0), 2);
}

TEST(ExposurePixel, WithoutBufferOrOutsideTheLensesGettersAnswerNothing)
{
    const KT850ExposurePixel bare;
    EXPECT_EQ(bare.GetWindowSize(0), 0);
    EXPECT_EQ(bare.GetPixels(0), nullptr);
    EXPECT_EQ(bare.GetLastPixel(0), nullptr);

    KT850ExposurePixel exposure(true);
    EXPECT_EQ(exposure.GetLastPixel(0), nullptr);  // an empty window has no last pixel
    // -1 and 3 are the neighbours of the lens range 0 to 2. GetLastError answers 0 there although
    // IsValid answers 0 too, so an error code of 0 alone does not show that a lens exists.
    for (int lens : {-1, 3}) {
        EXPECT_EQ(exposure.GetPixels(lens), nullptr);
        EXPECT_EQ(exposure.GetAverageConvoluted(lens), 0u);
        EXPECT_EQ(exposure.GetLastError(lens), 0);
        EXPECT_EQ(exposure.IsValid(lens), 0);
        EXPECT_EQ(exposure.IsVisible(lens), 0);
    }
}

TEST(CyclePixel, EmptyCycleIsItsFourByteHead)
{
    KT850CyclePixel cycle;
    EXPECT_EQ(cycle.GetExposure(0), nullptr);
    EXPECT_EQ(EncodeBody(cycle), (Bytes{0, 0, 0, 0}));
    KT850CyclePixel full(2);
    // A count of 0 is a good body: it takes the two exposures away and still sets the cycle
    // number.
    EXPECT_EQ(DecodeBody(full, Body().U16(0).U16(31)), 0);
    EXPECT_EQ(full.GetNumberOfExposures(), 0);
    EXPECT_EQ(full.GetCycleNumber(), 31);
}

TEST(CyclePixel, GoldenCycleReusesBuffersOrReplacesExposures)
{
    // Mixes a small, an empty and a full window, so the second exposure can only be found right if
    // the sizes of the first are followed exactly.
    const Bytes second = ExposureBody({Window(0, 1, 4), Window(1, 2, 0), Window(2, 3, 2048)}, 77);
    const Bytes golden = CycleBody(1200, {ExposureBody(GoldenLenses()), second});

    KT850CyclePixel cycle(2);
    const auto buffers = Buffers(cycle);
    ASSERT_EQ(DecodeBody(cycle, golden), 0);
    // The count of 2 matches the exposures already there, so they decode into the buffers they
    // have and pointers taken earlier stay good.
    EXPECT_EQ(Buffers(cycle), buffers);
    EXPECT_EQ(cycle.GetCycleNumber(), 1200);
    ExpectWindows(*cycle.GetExposure(0), GoldenLenses());
    EXPECT_EQ(cycle.GetExposure(1)->GetTimeStamp(), 77u);
    EXPECT_EQ(cycle.GetExposure(1)->GetWindowSize(1), 0);
    // Reading the length normalises the empty window, as sending does.
    EXPECT_EQ(cycle.BodyLength(), golden.size() + 80);
    EXPECT_EQ(cycle.GetExposure(1)->GetWindowSize(1), 40);

    ExpectEveryTruncationFails(golden, [] { return std::make_unique<KT850CyclePixel>(2); }, 7003);

    // Another count: new exposures, which make their buffers while they decode.
    KT850CyclePixel other(5);
    ASSERT_EQ(DecodeBody(other, golden), 0);
    ASSERT_EQ(other.GetNumberOfExposures(), 2);
    ExpectWindows(*other.GetExposure(0), GoldenLenses());
    EXPECT_NE(other.GetExposure(1)->GetPixelBuffer(), nullptr);
    EXPECT_EQ(EncodeBody(*other.GetExposure(0)), ExposureBody(GoldenLenses()));
}

TEST(CyclePixel, ForgedCountFailsBeforeAnyExposureIsMade)
{
    KT850CyclePixel cycle(1);
    const auto buffers = Buffers(cycle);
    // Two exposures of 86 bytes named by a count of 3, 1000 and 65535.
    const Bytes empty = ExposureBody({Window(0, 0, 0), Window(1, 0, 0), Window(2, 0, 0)});
    for (uint16_t forged : {3, 1000, 65535}) {
        Bytes body = CycleBody(9, {empty, empty});
        // Overwrites the count, low byte first: 1000 is 0x03E8 and becomes E8 03. Even a count of
        // 3 needs 3 x 86 = 258 bytes of exposures, and only 172 follow the head.
        body[0] = static_cast<uint8_t>(forged);
        body[1] = static_cast<uint8_t>(forged >> 8);
        ClearErrors();
        EXPECT_EQ(DecodeBody(cycle, body), 7003) << forged;
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{15066, 7003}));
        // The refused body changes neither the count, the buffers nor the cycle number, which is
        // why one cycle can serve the three rounds.
        EXPECT_EQ(cycle.GetNumberOfExposures(), 1);
        EXPECT_EQ(Buffers(cycle), buffers);
        EXPECT_EQ(cycle.GetCycleNumber(), 0);
    }
}

TEST(CyclePixel, OversizedWindowInACycleFailsWith7003)
{
    const Bytes body = CycleBody(1, {ExposureBody({Window(0, 0, 1), Window(1, 0, 3000), Window(2, 0, 1)})});
    KT850CyclePixel cycle(1);
    ClearErrors();
    EXPECT_EQ(DecodeBody(cycle, body), 7003);
    // The exposure and the cycle report the same number: the first 7003 is the root from the
    // window, the second is added by the cycle.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{7003, 7003}));
}

TEST(CyclePixel, BodyAbove65535BytesIsRefusedWithNothingWritten)
{
    // Six full exposures: 4 + 6 x 12374 bytes.
    KT850CyclePixel cycle(6);
    for (int e = 0; e < 6; ++e)
        SetWindowSizes(*cycle.GetExposure(e), 2048, 2048, 2048);
    // The real length is 74248, more than 16 bits can hold, so BodyLength answers the highest
    // value, 65535, instead of wrapping round to 8712.
    EXPECT_EQ(cycle.BodyLength(), 65535);

    // The buffer has room for the whole cycle, so the refusal comes from the length limit and not
    // from a lack of space. It also comes before the four-byte head is written.
    Bytes out(100000);
    KMessageWriter writer(out.data(), out.size());
    ClearErrors();
    EXPECT_EQ(cycle.Encode(writer), 7002);
    EXPECT_EQ(writer.Written(), 0u);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{7002});

    // Five fit: 61874 bytes.
    KT850CyclePixel fits(5);
    for (int e = 0; e < 5; ++e)
        SetWindowSizes(*fits.GetExposure(e), 2048, 2048, 2048);
    EXPECT_EQ(fits.BodyLength(), 61874);
    EXPECT_EQ(EncodeBody(fits).size(), 61874u);
}
