#ifndef KBEEPSTEP_H
#define KBEEPSTEP_H

#include <cstdint>

// One step of a beep sequence: a frequency value for the probe's beeper (0: silent) and how
// long the step lasts, in ms.
struct KBeepStep {
    int32_t frequency = 0;
    int32_t duration = 0;
};

#endif
