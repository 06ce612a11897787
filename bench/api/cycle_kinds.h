#ifndef CYCLE_KINDS_H
#define CYCLE_KINDS_H

// The cycles the client API's benchmarks take, each from four controllers with a camera and 20
// markers: the probe's pose alone ("6D", a body of 413 bytes), the markers' positions alone
// ("positions", 1949 bytes), and the positions with the centroids, pixel windows (of 40 pixels
// per lens, the default camera settings' windows) and camera temperatures ("full", 32189
// bytes).

#include "peers/measuring_driver_cycles.h"

#include <cstdint>

namespace benchcycles {

constexpr uint16_t kPixels = 0x01;
constexpr uint16_t kCentroids = 0x04;
constexpr uint16_t kTemperatures = 0x08;
constexpr uint16_t kPositions = 0x10;
constexpr uint16_t kPose = 0x20;

constexpr int kControllers = 4;

struct Kind {
    const char* name;
    uint16_t requestedData;
    uint16_t markers;
};

constexpr Kind kKinds[] = {
    {"6D", kPose, 20},
    {"positions", kPositions, 20},
    {"full", kPositions | kCentroids | kPixels | kTemperatures, 20},
};

// The fake driver's layout of the kind's cycles: each controller with its camera.
inline framepeer::CycleLayout LayoutOf(const Kind& kind)
{
    framepeer::CycleLayout layout;
    layout.requestedData = kind.requestedData;
    layout.markers = kind.markers;
    layout.cameraMasks.assign(kControllers, 1);
    return layout;
}

}

#endif
