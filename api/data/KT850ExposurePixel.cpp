/*
 * Moves one exposure's sensor windows between the wire and a pixel buffer laid out so that a
 * window can be copied in one piece. Error codes are kept beside the buffer, because on the wire
 * each stands in front of its window. BodyLength and Encode both normalise the window sizes first,
 * so the announced length and the written bytes agree. Decode instead checks each size against the
 * room in the buffer and the bytes left before it copies. The window getters read through At,
 * while DoOperation clears the error codes and runs the owned operation.
 */
#include "api/data/KT850ExposurePixel.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <cstddef>
#include <string>

K_IMPLEMENT_CLASS(KT850ExposurePixel, 73, KMessage)

static_assert(sizeof(KT850ExposurePixel::WindowHeader) == 24, "a window header is 24 bytes");
// 24 bytes of header and 2 x 2048 of pixels.
static_assert(sizeof(KT850ExposurePixel::Window) == 4120, "a window is 4120 bytes");
// 8 bytes of head and 3 x 4120 of windows, with no padding between them.
static_assert(sizeof(KT850ExposurePixel::PixelBuffer) == 12368, "a pixel buffer is 12368 bytes");
// The window header's fields stand where they stand on the wire.
static_assert(offsetof(KT850ExposurePixel::WindowHeader, exposureInterval) == 4
                  && offsetof(KT850ExposurePixel::WindowHeader, averageIntensity) == 12
                  && offsetof(KT850ExposurePixel::WindowHeader, averageConvoluted) == 20
                  && offsetof(KT850ExposurePixel::Window, pixels) == 24,
              "a window's layout is the wire's: its header, then its pixels");

namespace {

// Raised here but registered with the pixel cycle's errors, not in the table below.
const int kWindowTooLarge = 7003;  // the pixel cycle's decode code
const int kUpdateFailed = 7306;
const int kDoOperationFailed = 7310;
const int kNoOperation = 7311;

// Only 7306, 7310 and 7311 are raised here; the others are the driver's, registered so that
// its reports read with their texts.
const KErrorRegistrar kErrors[] = {
    {7301, "KT850ExposurePixel:: Error. \n \t No frame grabber (KT850EXPOSUREPIXEL_NOFRAMEGRABBER)", 0},
    {7302, "KT850ExposurePixel:: Error. \n \t No exposure data (KT850EXPOSUREPIXEL_NOEXPOSUREDATA)", 0},
    {7304, "KT850ExposurePixel::GetNextExposureFromFrameGrabber(): Error \n \t (KT850EXPOSUREPIXEL_GETNEXTEXPOSUREFROMFRAMEGRABBER)", 0},
    {7305, "KT850ExposurePixel::ReleaseBuffer(): Error \n \t(KT850EXPOSUREPIXEL_RELEASEBUFFER)", 0},
    {kUpdateFailed, "KT850ExposurePixel::Update(): Error \n \t(KT850EXPOSUREPIXEL_UPDATE)", 0},
    {7307, "KT850ExposurePixel::Update(): Error \n \t The notifying object is not of class KT850ExposurePixel. \n \t (KT850EXPOSUREPIXEL_UPDATE_NOTIFIEDBYWRONGOBJECT)", 0},
    {7308, "KT850ExposurePixel::Update(): Error \n \t No memory has been allocated to store exposure data \n \t (KT850EXPOSUREPIXEL_UPDATE_NOMEMORYALLOCATEDFOREXPOSUREDATA)", 0},
    {7309, "KT850ExposurePixel::ObserveExposurePixel(): Error \n \t Function argument == NULL pointer \n \t (KT850EXPOSUREPIXEL_OBSERVEEXPOSURECYCLE_NOEXPOSUREPIXELOBSERVED)", 0},
    {kDoOperationFailed, "KT850ExposurePixel::DoOperation():Error \n\t (KT850EXPOSUREPIXEL_DOOPERATION)", 0},
    {kNoOperation, "KT850ExposurePixel::DoOperation():Error \n\t No operation specified \n\t(KT850EXPOSUREPIXEL_DOOPERATION_NOOPERATION)", 0},
};

// Writes field by field in the order of the struct, 24 bytes in all. ReadWindow and the layout
// asserts above rely on the same order, so a change to one must be made in all.
void WriteHeader(KMessageWriter& writer, const KT850ExposurePixel::WindowHeader& h)
{
    writer.WriteU16(h.firstPixelIndex);
    writer.WriteU16(h.windowSize);
    writer.WriteU32(h.exposureInterval);
    writer.WriteU16(h.maxIntensity);
    writer.WriteU16(h.minIntensity);
    writer.WriteU32(h.averageIntensity);
    writer.WriteU16(h.maxConvoluted);
    writer.WriteU16(h.maxOutsideConvoluted);
    writer.WriteU32(h.averageConvoluted);
}

// A lens on the wire: its error code, then its window: the window header and the pixels.
constexpr std::size_t kLensHeadLength = 2 + sizeof(KT850ExposurePixel::WindowHeader);

// A window of the given size. In memory, too, the pixels follow the header, and both stand as
// they do on the wire: on a little-endian host the window is one copy.
bool ReadWindow(KMessageReader& reader, KT850ExposurePixel::Window& w, uint16_t windowSize)
{
#if defined(__BYTE_ORDER__) && __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // The copy runs past the header into the pixels, so the caller must have limited windowSize to
    // 2048. A window of 40 pixels copies 24 + 80 = 104 bytes.
    return reader.ReadBytes(reinterpret_cast<uint8_t*>(&w), sizeof w.header + 2u * windowSize);
#else
    // Also taken when the compiler does not define the byte order macros; the result is the same,
    // only decoded field by field.
    KMessageRecord<sizeof(KT850ExposurePixel::WindowHeader)> record;
    if (!reader.TakeRecord(record))
        return false;
    KT850ExposurePixel::WindowHeader& h = w.header;
    h.firstPixelIndex = record.U16(0);
    h.windowSize = record.U16(2);
    h.exposureInterval = record.U32(4);
    h.maxIntensity = record.U16(8);
    h.minIntensity = record.U16(10);
    h.averageIntensity = record.U32(12);
    h.maxConvoluted = record.U16(16);
    h.maxOutsideConvoluted = record.U16(18);
    h.averageConvoluted = record.U32(20);
    return reader.ReadU16Array(w.pixels, windowSize);
#endif
}

}

// A buffer made here starts zeroed, so its window sizes are 0 until something fills them or a
// length is asked for.
KT850ExposurePixel::KT850ExposurePixel(bool createBuffer, std::unique_ptr<KOperation> operation)
    : buffer_(createBuffer ? std::make_unique<PixelBuffer>() : nullptr), operation_(std::move(operation))
{
}

// Gives a writable window from a const method, because the buffer is held by pointer. A bad lens
// is answered with null and no error report.
KT850ExposurePixel::Window* KT850ExposurePixel::At(int lens) const
{
    if (!buffer_ || lens < 0 || lens >= kLenses)
        return nullptr;
    return &buffer_->windows[lens];
}

uint16_t KT850ExposurePixel::GetFirstPixelIndex(int lens) const
{
    return Header(lens, &WindowHeader::firstPixelIndex);
}

uint16_t KT850ExposurePixel::GetWindowSize(int lens) const
{
    return Header(lens, &WindowHeader::windowSize);
}

uint32_t KT850ExposurePixel::GetExposureInterval(int lens) const
{
    return Header(lens, &WindowHeader::exposureInterval);
}

uint16_t KT850ExposurePixel::GetMaxIntensity(int lens) const
{
    return Header(lens, &WindowHeader::maxIntensity);
}

uint16_t KT850ExposurePixel::GetMinIntensity(int lens) const
{
    return Header(lens, &WindowHeader::minIntensity);
}

uint32_t KT850ExposurePixel::GetAverageIntensity(int lens) const
{
    return Header(lens, &WindowHeader::averageIntensity);
}

uint16_t KT850ExposurePixel::GetMaxConvoluted(int lens) const
{
    return Header(lens, &WindowHeader::maxConvoluted);
}

uint16_t KT850ExposurePixel::GetMaxOutsideConvoluted(int lens) const
{
    return Header(lens, &WindowHeader::maxOutsideConvoluted);
}

uint32_t KT850ExposurePixel::GetAverageConvoluted(int lens) const
{
    return Header(lens, &WindowHeader::averageConvoluted);
}

uint16_t* KT850ExposurePixel::GetPixels(int lens) const
{
    Window* w = At(lens);
    return w != nullptr ? w->pixels : nullptr;
}

uint16_t* KT850ExposurePixel::GetLastPixel(int lens) const
{
    Window* w = At(lens);
    // Sizes can be written from outside through GetPixelBuffer, so both ends are checked: 0 would
    // index before the array and 2049 past it. A size of 40 gives pixel 39.
    if (w == nullptr || w->header.windowSize == 0 || w->header.windowSize > kMaxWindowPixels)
        return nullptr;
    return &w->pixels[w->header.windowSize - 1];
}

uint16_t KT850ExposurePixel::GetLastError(int lens) const
{
    // The 0 for a bad lens equals the code of a visible one; IsVisible and IsValid answer 0 for
    // such a lens and so tell the difference.
    return lens >= 0 && lens < kLenses ? errorCodes_[lens] : 0;
}

int KT850ExposurePixel::IsValid(int lens) const
{
    // A code of 999 is still valid, 1000 is not. A lens can therefore be valid without being
    // visible.
    return lens >= 0 && lens < kLenses && errorCodes_[lens] < 1000 ? 1 : 0;
}

int KT850ExposurePixel::IsValid() const
{
    return IsValid(0) && IsValid(1) && IsValid(2) ? 1 : 0;
}

// Looks at the error code alone: a new exposure, even one without a buffer, counts as visible in
// all three lenses.
int KT850ExposurePixel::IsVisible(int lens) const
{
    return lens >= 0 && lens < kLenses && errorCodes_[lens] == 0 ? 1 : 0;
}

// Changes the buffer although it is const, and needs one to exist; both callers test for that
// first.
void KT850ExposurePixel::NormaliseWindowSizes() const
{
    for (Window& w : buffer_->windows) {
        if (w.header.windowSize == 0 || w.header.windowSize > kMaxWindowPixels)
            w.header.windowSize = kDefaultWindowSize;
    }
}

uint16_t KT850ExposurePixel::BodyLength() const
{
    if (!buffer_)
        return 0;
    NormaliseWindowSizes();
    std::size_t pixels = 0;
    for (const Window& w : buffer_->windows)
        pixels += w.header.windowSize;
    // A freshly made buffer gives 86 + 2 x 120 = 326 bytes. The largest body, three windows of
    // 2048, is 12374, so the cast loses nothing.
    return static_cast<uint16_t>(kMinBodyLength + 2 * pixels);
}

int KT850ExposurePixel::Encode(KMessageWriter& writer) const
{
    if (!buffer_)
        return 0;
    // Repeated here because sizes may have changed since BodyLength was asked; it also keeps the
    // pixel loop inside the array.
    NormaliseWindowSizes();
    writer.WriteU16(buffer_->identification1);
    writer.WriteU16(buffer_->identification2);
    writer.WriteU32(buffer_->timeStamp);
    for (int l = 0; l < kLenses; ++l) {
        const Window& w = buffer_->windows[l];
        writer.WriteU16(errorCodes_[l]);
        WriteHeader(writer, w.header);
        for (int i = 0; i < w.header.windowSize; ++i)
            writer.WriteU16(w.pixels[i]);
    }
    return writer.Result();
}

int KT850ExposurePixel::Decode(KMessageReader& reader)
{
    // Checked before the buffer is made or touched, so a body below 86 bytes leaves the exposure
    // as it was. It also means that taking the 8-byte head cannot run short.
    if (!reader.Require(kMinBodyLength))
        return reader.Result();
    if (!buffer_)
        buffer_ = std::make_unique<PixelBuffer>();

    KMessageRecord<8> head;
    reader.TakeRecord(head);
    buffer_->identification1 = head.U16(0);
    buffer_->identification2 = head.U16(2);
    buffer_->timeStamp = head.U32(4);
    for (int l = 0; l < kLenses; ++l) {
        // The window's size is seen before anything of the lens is taken.
        KMessageRecord<kLensHeadLength> lens;
        // The first check covers three lens heads but no pixels, so the windows of earlier lenses
        // may have used up the bytes this head needs.
        if (!reader.PeekRecord(lens))
            return reader.Result();
        // Offset 4 skips the error code and the first pixel index, 2 bytes each.
        const uint16_t windowSize = lens.U16(4);
        // This bound is what keeps ReadWindow from writing beyond the window. A size of 0 passes
        // and is stored as it is, until BodyLength or Encode turns it into 40.
        if (windowSize > kMaxWindowPixels) {
            return K_ROOT_ERROR_DETAILS(kWindowTooLarge, "window of " + std::to_string(windowSize) +
                                                             " pixels, at most 2048 fit");
        }
        // Asks for the whole lens, 26 + 80 = 106 bytes for 40 pixels, so a lens cut short leaves
        // its old error code and window in place.
        if (!reader.Require(kLensHeadLength + 2u * windowSize))
            return reader.Result();

        reader.ReadU16(errorCodes_[l]);
        ReadWindow(reader, buffer_->windows[l], windowSize);
    }
    // Reached only after all three lenses were read: when a lens fails, GetTimeStamp keeps the
    // earlier value while the buffer already holds the new one.
    timeStamp_ = buffer_->timeStamp;
    return reader.Result();
}

int KT850ExposurePixel::DoOperation()
{
    // The codes are cleared even if no operation is set, so a call that fails with 7311 still
    // discards what the driver reported.
    for (uint16_t& code : errorCodes_)
        code = 0;
    return KRunOperation(this, operation_.get(),
                         {KNotifyRule::WhenChangedIsOne, false, kNoOperation, kDoOperationFailed});
}

int KT850ExposurePixel::Update(KAnyObject*)
{
    // Runs for any subject, without checking its class. The 7310 or 7311 from DoOperation stays
    // beneath the 7306 added here.
    if (DoOperation() != 0)
        return K_CASCADE_ERROR(kUpdateFailed);
    return 0;
}
