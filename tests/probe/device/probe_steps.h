#ifndef PROBE_STEPS_H
#define PROBE_STEPS_H

// A probe command sent as the probe side's steps send it: the meta communicator recovers a
// command the probe leaves unanswered over the steps that follow, one exchange in each, and
// says so with 45218 until it ends.

#include "probe/device/KProbeMetaCommunicator.h"

#include <cstdint>
#include <functional>

// Calls SendAndReceive within a step of its own, again and again while it returns 45218 (at
// most 100 times), handing each result to the check; the last result.
inline int SendOverSteps(KProbeMetaCommunicator& meta, uint16_t count, const uint8_t* command, uint16_t answerCount,
                         uint8_t* answer, uint8_t& status, const std::function<void(int result)>& eachCall = {})
{
    int result = 0;
    for (int calls = 0; calls < 100; ++calls) {
        meta.BeginStep();
        result = meta.SendAndReceive(count, command, answerCount, answer, status);
        meta.EndStep();
        if (eachCall)
            eachCall(result);
        if (result != KProbeMetaCommunicator::kErrorNotAnswering)
            break;
    }
    return result;
}

#endif
