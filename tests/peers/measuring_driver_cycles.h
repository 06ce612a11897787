#ifndef MEASURING_DRIVER_CYCLES_H
#define MEASURING_DRIVER_CYCLES_H

// The cycles the fake measuring driver sends, composed from the record layouts alone:
//
//   CycleData (295): u8 invalid flag, u16 number of controllers N, u16 requested-data flags,
//     N u16 camera masks, then per controller its share;
//   a controller's share: the cycle record (6D when the flags hold 0x20: u16 cycle number,
//     u16 zone, 12 doubles of the pose's rows 0 to 2; else XYZ: u16 cycle number, u16 number
//     of markers, per marker x, y, z as doubles), then, when bit 0 of its mask is set, camera
//     0's centroid cycle (0x04: u16 exposures, u16 cycle number, per exposure 50 bytes), pixel
//     cycle (0x01: u16 exposures, u16 cycle number, per exposure 8 bytes of head and per lens
//     u16 error, a 24-byte window header and the window's u16 pixels) and temperatures (0x08:
//     8 floats);
//   cycleDataBuffer (300): u32 N, u32 encoded cycle size S, i8 controller, u8 last flag, then
//     N shares of S bytes.
//
// The values are made from the cycle number, the controller, the marker and the lens, so that
// a test can tell which cycle an object holds, and a reader can check each by eye (docs/api.md,
// "what the fake driver sends"). In cycle n, for controller c:
//   - marker m is at (n, m, c);
//   - the pose is a rotation by 90 degrees about z (rows 0 -1 0, 1 0 0, 0 0 1) with the
//     translation (n, c, 1), its quaternion (0, 0, 0.7071, 0.7071); the zone is c;
//   - centroid exposure e (one per marker) has cycle number n, exposure number e and time
//     stamp n, and lens j error 0, maximum intensity 100 + j, minimum j, centroid n + j / 10
//     and standard deviation 0.5;
//   - pixel exposure e has the identification words e and n and time stamp n, and lens j error
//     0, a window of 40 pixels from index 0, exposure interval n, maximum intensity 4000,
//     minimum 10, average 500, convoluted maximum 300, maximum outside 20, average 100, and
//     pixel p reading p + j;
//   - temperature sensor s reads 20 + s + n / 1000.

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace framepeer {

struct CycleLayout {
    uint16_t requestedData = 0x10;
    uint32_t markers = 0;
    // Pixels per lens window.
    uint16_t windowSizes[3] = {40, 40, 40};
    std::vector<uint16_t> cameraMasks;
};

// One controller's share of cycle n; the all-zero share when zero is set.
std::string ControllerCycleShare(const CycleLayout& layout, int controller, uint16_t n);

// The body of CycleData for cycle n.
std::string CycleDataBody(const CycleLayout& layout, uint16_t n, bool invalid);

// Appends CycleData for cycle n as a whole frame to out (the header with the message number
// and reply-to 0, then the body), composed in place: a stream that clears and reuses one buffer
// makes no allocation per cycle. Returns the body's size.
std::size_t AppendCycleDataFrame(std::string& out, const CycleLayout& layout, uint16_t n, bool invalid,
                                 uint16_t messageNumber);

// A burst of cycles is written in pieces of at least this many bytes (whole frames): one write
// per cycle would cost a sender on loopback more than the cycles cost their receiver.
constexpr std::size_t kCycleBurstWriteBytes = 65536;

// The body of one batch: count shares of the controller starting at cycle first, then, when
// endMark is set, one all-zero share.
std::string CycleBatchBody(const CycleLayout& layout, int controller, uint16_t first, uint32_t count, bool last,
                           bool endMark);

// Bytes of one controller's share.
std::size_t ControllerShareSize(const CycleLayout& layout, int controller);

}

#endif
