#include "peers/measuring_driver_cycles.h"

#include "peers/frame_peer.h"

#include <cstring>

namespace framepeer {

namespace {

std::string Double(double value)
{
    uint64_t image = 0;
    std::memcpy(&image, &value, sizeof image);
    return U32(static_cast<uint32_t>(image)) + U32(static_cast<uint32_t>(image >> 32));
}

std::string Float(float value)
{
    uint32_t image = 0;
    std::memcpy(&image, &value, sizeof image);
    return U32(image);
}

bool CameraConnected(const CycleLayout& layout, int controller)
{
    return controller < static_cast<int>(layout.cameraMasks.size()) && (layout.cameraMasks[controller] & 1) != 0;
}

std::string CycleRecord(const CycleLayout& layout, int controller, uint16_t n)
{
    std::string body = U16(n);
    if (layout.requestedData & 0x20) {
        body += U16(static_cast<uint16_t>(controller));
        for (int r = 0; r < 3; ++r)
            for (int k = 0; k < 4; ++k)
                body += Double(n + 10 * r + k + 0.5);
        return body;
    }
    body += U16(static_cast<uint16_t>(layout.markers));
    for (uint32_t m = 0; m < layout.markers; ++m)
        body += Double(n) + Double(m) + Double(controller);
    return body;
}

std::string CentroidCycle(const CycleLayout& layout, uint16_t n)
{
    std::string body = U16(static_cast<uint16_t>(layout.markers)) + U16(n);
    for (uint32_t e = 0; e < layout.markers; ++e) {
        body += U16(static_cast<uint16_t>(e)) + U16(n) + U32(n);
        for (int lens = 0; lens < 3; ++lens)
            body += U16(0) + U16(static_cast<uint16_t>(100 + lens)) + U16(static_cast<uint16_t>(lens))
                    + Float(n + lens / 10.0f) + Float(0.5f);
    }
    return body;
}

std::string PixelCycle(const CycleLayout& layout, uint16_t n)
{
    std::string body = U16(static_cast<uint16_t>(layout.markers)) + U16(n);
    // Thousands of pixels per cycle: appended in place, so that a stream of large cycles
    // is not slowed by the driver's own composing.
    body.reserve(4 + layout.markers * (8 + 3 * 26 + 2u * (layout.windowSizes[0] + layout.windowSizes[1] + layout.windowSizes[2])));
    for (uint32_t e = 0; e < layout.markers; ++e) {
        body += U16(static_cast<uint16_t>(e)) + U16(n) + U32(n);
        for (int lens = 0; lens < 3; ++lens) {
            const uint16_t size = layout.windowSizes[lens];
            // Error, then the window header: first pixel, size, exposure interval, maximum and
            // minimum intensity, average, maximum convoluted, maximum outside, average convoluted.
            body += U16(0) + U16(0) + U16(size) + U32(n) + U16(4000) + U16(10) + U32(500) + U16(300) + U16(20)
                    + U32(100);
            for (uint16_t p = 0; p < size; ++p) {
                const auto value = static_cast<uint16_t>(p + lens);
                body.push_back(static_cast<char>(value & 0xFF));
                body.push_back(static_cast<char>(value >> 8));
            }
        }
    }
    return body;
}

std::string Temperatures(uint16_t n)
{
    std::string body;
    for (int sensor = 0; sensor < 8; ++sensor)
        body += Float(20.0f + sensor + n / 1000.0f);
    return body;
}

}

std::string ControllerCycleShare(const CycleLayout& layout, int controller, uint16_t n)
{
    std::string share = CycleRecord(layout, controller, n);
    if (!CameraConnected(layout, controller))
        return share;
    if (layout.requestedData & 0x04)
        share += CentroidCycle(layout, n);
    if (layout.requestedData & 0x01)
        share += PixelCycle(layout, n);
    if (layout.requestedData & 0x08)
        share += Temperatures(n);
    return share;
}

std::size_t ControllerShareSize(const CycleLayout& layout, int controller)
{
    return ControllerCycleShare(layout, controller, 0).size();
}

std::string CycleDataBody(const CycleLayout& layout, uint16_t n, bool invalid)
{
    const uint16_t controllers = static_cast<uint16_t>(layout.cameraMasks.size());
    std::string body = std::string(1, invalid ? '\x01' : '\x00') + U16(controllers) + U16(layout.requestedData);
    for (uint16_t mask : layout.cameraMasks)
        body += U16(mask);
    for (int c = 0; c < controllers; ++c)
        body += ControllerCycleShare(layout, c, n);
    return body;
}

std::string CycleBatchBody(const CycleLayout& layout, int controller, uint16_t first, uint32_t count, bool last,
                           bool endMark)
{
    const std::size_t size = ControllerShareSize(layout, controller);
    std::string cycles;
    for (uint32_t i = 0; i < count; ++i)
        cycles += ControllerCycleShare(layout, controller, static_cast<uint16_t>(first + i));
    if (endMark)
        cycles += std::string(size, '\0');
    return U32(count + (endMark ? 1 : 0)) + U32(static_cast<uint32_t>(size))
           + std::string(1, static_cast<char>(controller)) + std::string(1, last ? '\x01' : '\x00') + cycles;
}

}
