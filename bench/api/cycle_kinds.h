#ifndef CYCLE_KINDS_H
#define CYCLE_KINDS_H

// The two cycles the client API's benchmarks take, each from two controllers with a camera:
// the probe's pose alone, and 24 markers with their positions, centroids, pixel windows (of 40
// pixels per lens, the default camera settings' windows) and the camera temperatures.

#include <cstdint>

namespace benchcycles {

constexpr uint16_t kPixels = 0x01;
constexpr uint16_t kCentroids = 0x04;
constexpr uint16_t kTemperatures = 0x08;
constexpr uint16_t kPositions = 0x10;
constexpr uint16_t kPose = 0x20;

constexpr int kControllers = 2;

struct Kind {
    const char* name;
    uint16_t requestedData;
    uint16_t markers;
};

constexpr Kind kKinds[] = {
    {"6D", kPose, 6},
    {"full", kPositions | kCentroids | kPixels | kTemperatures, 24},
};

}

#endif
