/*
 * Composes the fake cycles in two passes over one CycleLayout: a size function works out the
 * bytes, then a Composer writes the fields into a string grown by just that much. The Composer
 * checks no bounds, so a field added to a writer must be added to the matching size function too.
 * Share writes one controller's records for both kinds of message: Body puts the shares of the
 * layout's controllers behind one head, and CycleBatchBody puts successive cycles of a single
 * controller behind another. No state is kept between calls; the caller passes the cycle number.
 */
#include "peers/measuring_driver_cycles.h"

#include "peers/frame_peer.h"

#include <algorithm>
#include <cstring>

namespace framepeer {

namespace {

constexpr uint16_t kCycleDataClass = 295;
constexpr std::size_t kHeaderBytes = 8;
constexpr std::size_t kCycleDataHead = 5;
constexpr std::size_t kRecordHead = 4;
// Two 16-bit words and 12 doubles: 4 + 96.
constexpr std::size_t kPoseBytes = 100;
constexpr std::size_t kMarkerBytes = 24;
// 8 bytes of numbers and time stamp, then 14 for each of three lenses: 8 + 42.
constexpr std::size_t kCentroidExposureBytes = 50;
constexpr std::size_t kPixelExposureHead = 8;
constexpr std::size_t kLensHead = 2 + 24;
constexpr std::size_t kTemperatureBytes = 32;

bool CameraConnected(const CycleLayout& layout, int controller)
{
    // A controller beyond the mask list counts as one without a camera; the index must not be
    // negative.
    return controller < static_cast<int>(layout.cameraMasks.size()) && (layout.cameraMasks[controller] & 1) != 0;
}

std::size_t CycleRecordSize(const CycleLayout& layout)
{
    return (layout.requestedData & 0x20) ? kPoseBytes : kRecordHead + kMarkerBytes * layout.markers;
}

std::size_t PixelExposureSize(const CycleLayout& layout)
{
    // Three windows of 40 pixels come to 8 + 3 * (26 + 80) = 326 bytes per exposure.
    std::size_t size = kPixelExposureHead;
    for (uint16_t window : layout.windowSizes)
        size += kLensHead + 2u * window;
    return size;
}

// Little-endian fields written one after another into bytes that were sized beforehand: a
// cycle of thousands of fields is composed without a temporary or a reallocation. Each field
// is written through a pointer of its own, so that the compiler may join its byte stores.
class Composer {
public:
    explicit Composer(char* at) : at_(at) {}

    void U8(uint8_t value) { *at_++ = static_cast<char>(value); }
    void U16(uint16_t value) { Put<2>(value); }
    void U32(uint32_t value) { Put<4>(value); }
    void Float(float value)
    {
        // The float's bits are copied into an integer, so that Put can split them by shifts, low
        // byte first, whatever the host's byte order.
        uint32_t image = 0;
        std::memcpy(&image, &value, sizeof image);
        Put<4>(image);
    }
    void Double(double value)
    {
        uint64_t image = 0;
        std::memcpy(&image, &value, sizeof image);
        Put<8>(image);
    }
    void Bytes(const char* bytes, std::size_t count)
    {
        std::memcpy(at_, bytes, count);
        at_ += count;
    }

private:
    template <std::size_t N>
    void Put(uint64_t value)
    {
        unsigned char* const at = reinterpret_cast<unsigned char*>(at_);
        for (std::size_t i = 0; i < N; ++i)
            at[i] = static_cast<unsigned char>(value >> (8 * i));
        at_ += N;
    }

    char* at_;
};

void CycleRecord(Composer& out, const CycleLayout& layout, int controller, uint16_t n)
{
    out.U16(n);
    if (layout.requestedData & 0x20) {
        out.U16(static_cast<uint16_t>(controller));
        // A rotation by 90 degrees about z, rows 0 to 2 with the translation (n, c, 1) last.
        const double rows[3][4] = {{0, -1, 0, static_cast<double>(n)},
                                   {1, 0, 0, static_cast<double>(controller)},
                                   {0, 0, 1, 1}};
        for (const auto& row : rows)
            for (double element : row)
                out.Double(element);
        // A 6D record has no marker list, so its size does not depend on the number of markers.
        return;
    }
    // The count goes out in 16 bits while the loop runs over the full number, so markers must not
    // exceed 65535 for the two to agree.
    out.U16(static_cast<uint16_t>(layout.markers));
    for (uint32_t m = 0; m < layout.markers; ++m) {
        out.Double(n);
        out.Double(m);
        out.Double(controller);
    }
}

void CentroidCycle(Composer& out, const CycleLayout& layout, uint16_t n)
{
    out.U16(static_cast<uint16_t>(layout.markers));
    out.U16(n);
    for (uint32_t e = 0; e < layout.markers; ++e) {
        // Cycle number, exposure number, time stamp.
        out.U16(n);
        out.U16(static_cast<uint16_t>(e));
        out.U32(n);
        for (int lens = 0; lens < 3; ++lens) {
            // Error, maximum and minimum intensity, centroid and its standard deviation.
            out.U16(0);
            out.U16(static_cast<uint16_t>(100 + lens));
            out.U16(static_cast<uint16_t>(lens));
            // Cycle 7 gives about 7.0, 7.1 and 7.2 for the three lenses.
            out.Float(n + lens / 10.0f);
            out.Float(0.5f);
        }
    }
}

void PixelCycle(Composer& out, const CycleLayout& layout, uint16_t n)
{
    // Pixel p of lens j reads p + j in every exposure: each lens's run is composed once.
    constexpr uint16_t kLongestRun = 2048;
    char runs[3][2 * kLongestRun];
    for (int lens = 0; lens < 3; ++lens) {
        Composer run(runs[lens]);
        // A run holds 2048 pixels at most: without this bound a longer window would write past the
        // buffer. Such a window is written pixel by pixel further down.
        for (uint16_t p = 0; p < std::min(layout.windowSizes[lens], kLongestRun); ++p)
            run.U16(static_cast<uint16_t>(p + lens));
    }
    out.U16(static_cast<uint16_t>(layout.markers));
    out.U16(n);
    for (uint32_t e = 0; e < layout.markers; ++e) {
        // The exposure number comes before the cycle number here, the reverse of a centroid
        // exposure.
        out.U16(static_cast<uint16_t>(e));
        out.U16(n);
        out.U32(n);
        for (int lens = 0; lens < 3; ++lens) {
            const uint16_t size = layout.windowSizes[lens];
            // Error, then the window header: first pixel, size, exposure interval, maximum and
            // minimum intensity, average, maximum convoluted, maximum outside, average convoluted.
            out.U16(0);
            out.U16(0);
            out.U16(size);
            out.U32(n);
            out.U16(4000);
            out.U16(10);
            out.U32(500);
            out.U16(300);
            out.U16(20);
            out.U32(100);
            if (size <= kLongestRun) {
                out.Bytes(runs[lens], 2u * size);
                continue;
            }
            for (uint16_t p = 0; p < size; ++p)
                out.U16(static_cast<uint16_t>(p + lens));
        }
    }
}

void Temperatures(Composer& out, uint16_t n)
{
    // Sensor 3 in cycle 250 reads 20 + 3 + 0.25 = 23.25.
    for (int sensor = 0; sensor < 8; ++sensor)
        out.Float(20.0f + sensor + n / 1000.0f);
}

void Share(Composer& out, const CycleLayout& layout, int controller, uint16_t n)
{
    CycleRecord(out, layout, controller, n);
    if (!CameraConnected(layout, controller))
        return;
    // The order is centroid, pixel, temperatures, not that of the flag bits. ControllerShareSize
    // must count the same parts under the same conditions.
    if (layout.requestedData & 0x04)
        CentroidCycle(out, layout, n);
    if (layout.requestedData & 0x01)
        PixelCycle(out, layout, n);
    if (layout.requestedData & 0x08)
        Temperatures(out, n);
}

std::size_t CycleDataBodySize(const CycleLayout& layout)
{
    // One controller with two markers and no camera data takes 5 + 2 + 52 = 59 bytes.
    std::size_t size = kCycleDataHead + 2 * layout.cameraMasks.size();
    for (std::size_t c = 0; c < layout.cameraMasks.size(); ++c)
        size += ControllerShareSize(layout, static_cast<int>(c));
    return size;
}

void Body(Composer& out, const CycleLayout& layout, uint16_t n, bool invalid)
{
    const uint16_t controllers = static_cast<uint16_t>(layout.cameraMasks.size());
    out.U8(invalid ? 1 : 0);
    out.U16(controllers);
    out.U16(layout.requestedData);
    for (uint16_t mask : layout.cameraMasks)
        out.U16(mask);
    for (int c = 0; c < controllers; ++c)
        Share(out, layout, c, n);
}

}

// With a camera, two markers, windows of 40 pixels and the flags 0x0D, the share is 52 for the
// record, 104 for centroids, 656 for pixels and 32 for temperatures: 844 bytes.
std::size_t ControllerShareSize(const CycleLayout& layout, int controller)
{
    std::size_t size = CycleRecordSize(layout);
    if (!CameraConnected(layout, controller))
        return size;
    if (layout.requestedData & 0x04)
        size += kRecordHead + kCentroidExposureBytes * layout.markers;
    if (layout.requestedData & 0x01)
        size += kRecordHead + PixelExposureSize(layout) * layout.markers;
    if (layout.requestedData & 0x08)
        size += kTemperatureBytes;
    return size;
}

std::string ControllerCycleShare(const CycleLayout& layout, int controller, uint16_t n)
{
    std::string share(ControllerShareSize(layout, controller), '\0');
    Composer out(&share[0]);
    Share(out, layout, controller, n);
    return share;
}

std::string CycleDataBody(const CycleLayout& layout, uint16_t n, bool invalid)
{
    std::string body(CycleDataBodySize(layout), '\0');
    Composer out(&body[0]);
    Body(out, layout, n, invalid);
    return body;
}

std::size_t AppendCycleDataFrame(std::string& out, const CycleLayout& layout, uint16_t n, bool invalid,
                                 uint16_t messageNumber)
{
    const std::size_t body = CycleDataBodySize(layout);
    const std::size_t start = out.size();
    out.resize(start + kHeaderBytes + body);
    // The pointer is taken after the resize, which may move the string's bytes. Starting at the
    // old end keeps the frames already in out.
    Composer frame(&out[start]);
    // The length field has 16 bits, so header and body together must stay within 65535 bytes.
    frame.U16(static_cast<uint16_t>(kHeaderBytes + body));
    frame.U16(kCycleDataClass);
    frame.U16(messageNumber);
    frame.U16(0);
    Body(frame, layout, n, invalid);
    return body;
}

std::string CycleBatchBody(const CycleLayout& layout, int controller, uint16_t first, uint32_t count, bool last,
                           bool endMark)
{
    const std::size_t size = ControllerShareSize(layout, controller);
    std::string cycles;
    // Cycle numbers wrap at 16 bits: first 65534 with count 3 gives 65534, 65535 and 0.
    for (uint32_t i = 0; i < count; ++i)
        cycles += ControllerCycleShare(layout, controller, static_cast<uint16_t>(first + i));
    if (endMark)
        cycles += std::string(size, '\0');
    // The stated count includes the end mark, so three cycles with one are announced as 4 shares.
    // The last flag is set on its own and does not imply an end mark.
    return U32(count + (endMark ? 1 : 0)) + U32(static_cast<uint32_t>(size))
           + std::string(1, static_cast<char>(controller)) + std::string(1, last ? '\x01' : '\x00') + cycles;
}

}
