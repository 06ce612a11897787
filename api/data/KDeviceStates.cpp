/*
 * Turns device state numbers into display names through two parallel tables, with one shared range
 * check.
 */
#include "api/data/KDeviceStates.h"

namespace {

// The state value is the index, so the order of the entries is fixed: 7 must stay
// "Running-Measure".
const char* const kControllerStateNames[kNumberOfDeviceStates] = {
    "Booting",
    "Network",
    "Running",
    "Network Error",
    "Undefined",
    "Running-Idle",
    "Running-Ready",
    "Running-Measure",
    "Running-Stream",
    "Running-Error",
    "Running-Unit Test",
    "Running-Undefined",
};

// The camera's differ in values 3 and 9 only.
const char* const kCameraStateNames[kNumberOfDeviceStates] = {
    "Booting",
    "Network",
    "Running",
    "Network-Error",
    "Undefined",
    "Running-Idle",
    "Running-Ready",
    "Running-Measure",
    "Running-Stream",
    "Running-Camera Error",
    "Running-Unit Test",
    "Running-Undefined",
};

// The parameter is a reference to an array of exactly kNumberOfDeviceStates entries, so the bound
// tested here cannot differ from the table's declared length.
const char* NameOf(const char* const (&names)[kNumberOfDeviceStates], int state)
{
    return state >= 0 && state < kNumberOfDeviceStates ? names[state] : nullptr;
}

}

const char* KControllerStateName(int state)
{
    return NameOf(kControllerStateNames, state);
}

const char* KCameraStateName(int state)
{
    return NameOf(kCameraStateNames, state);
}
