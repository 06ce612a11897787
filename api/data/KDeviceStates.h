#ifndef KDEVICESTATES_H
#define KDEVICESTATES_H

#include "api/export/KDeviceStateTypes.h"

const int kNumberOfDeviceStates = 12;

// The display name of a state ("Running-Measure"), or null for a value outside 0 to 11.
const char* KControllerStateName(int state);
const char* KCameraStateName(int state);

#endif
