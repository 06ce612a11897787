/*
 * Looks up rotation conventions in parallel tables indexed by convention number. Names and counts
 * have one entry per convention, while the component names lie in one flat run whose offsets are
 * summed from the counts. The returned pointers refer to static tables, so callers do not free
 * them.
 */
#include "geometry/OrientationConvention.h"

#include <cstring>

namespace {

const char* const kNames[kOrientationConventions] = {
    "none",
    "quaternion",
    "screw",
    "roll-pitch-yaw",
    "zyz-euler",
    "zxy-euler",
    "abc-rcm",
    "abc-krc",
    "alpha-beta-gamma",
    "matrix-columnwise",
    "matrix-rowwise",
    "yzx-euler",
    "steer-camber-spin",
};

// The entries add up to the 49 component names; a changed count shifts the names of all later
// conventions.
const int kCounts[kOrientationConventions] = {0, 4, 3, 3, 3, 3, 3, 3, 3, 9, 9, 3, 3};

// The component names of conventions 1 to 12, one after the other.
const char* const kComponentNames[] = {
    "q1", "q2", "q3", "q4",
    "rx", "ry", "rz",
    "roll", "pitch", "yaw",
    "Z", "Y", "Zdot",
    "Z", "X", "Y",
    "A", "B", "C",
    "A", "B", "C",
    "alpha", "beta", "gamma",
    "r11", "r21", "r31", "r12", "r22", "r32", "r13", "r23", "r33",
    "r11", "r12", "r13", "r21", "r22", "r23", "r31", "r32", "r33",
    "Y", "Z", "X",
    "steer", "camber", "spin",
};

static_assert(sizeof kComponentNames / sizeof kComponentNames[0] == 49, "one name per component");

bool InTable(int convention)
{
    return convention >= 0 && convention < kOrientationConventions;
}

}

int OrientationConventionFromName(const char* name)
{
    if (name == nullptr)
        return 0;
    // Stops at 1 because "none" and unknown text both give 0.
    for (int c = kOrientationConventions - 1; c >= 1; --c)
        if (std::strcmp(name, kNames[c]) == 0)
            return c;
    return 0;
}

const char* OrientationConventionName(int convention)
{
    return InTable(convention) ? kNames[convention] : kNames[0];
}

const char* const* OrientationComponentNames(int convention)
{
    // For convention 4 the counts 4 + 3 + 3 give start 10, the "Z" of "Z", "Y", "Zdot".
    int start = 0;
    if (InTable(convention))
        for (int c = 1; c < convention; ++c)
            start += kCounts[c];
    return kComponentNames + start;
}

int OrientationComponentCount(int convention)
{
    return InTable(convention) ? kCounts[convention] : 0;
}
