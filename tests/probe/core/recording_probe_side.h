#ifndef RECORDING_PROBE_SIDE_H
#define RECORDING_PROBE_SIDE_H

// A stand-in for the connection to the probe, as the link to the application PC sees it: it
// writes down every command with its values and answers with a chosen result and state.

#include "error/KErrorHandler.h"
#include "probe/core/KConnectionToProbeLink.h"

#include <functional>
#include <initializer_list>
#include <string>
#include <vector>

class RecordingProbeSide : public KConnectionToProbeLink {
public:
    // The calls in order, as "Operation(value,value)".
    std::vector<std::string> calls;
    // What every command answers; a non-zero result also starts the error tree with it.
    int result = 0;
    // What GetState answers: 1 while a probe is connected.
    int state = 1;
    // Runs within every command, after it is written down (what the probe side may set off).
    std::function<void()> during;

    int SetAutoTipDetection(bool on) override { return Record("SetAutoTipDetection", {on}); }
    int ActivateThreeColouredFeedbackLed(bool on) override { return Record("ActivateThreeColouredFeedbackLed", {on}); }
    int SetFeedbackLed(int led, int duration, int offTime, int onTime) override
    {
        return Record("SetFeedbackLed", {led, duration, offTime, onTime});
    }
    int SetThreeColouredFeedbackLed(int colour) override { return Record("SetThreeColouredFeedbackLed", {colour}); }
    int SetBeeper(int totalDuration, std::vector<KBeepStep> sequence) override
    {
        std::string call = "SetBeeper(" + std::to_string(totalDuration);
        for (const KBeepStep& step : sequence)
            call += ",[" + std::to_string(step.frequency) + "," + std::to_string(step.duration) + "]";
        return Finish(call + ")");
    }
    int SetSettings(int beeperVolume, int buttonPressDelay, int holdTime, int storedSetting, int threshold) override
    {
        return Record("SetSettings", {beeperVolume, buttonPressDelay, holdTime, storedSetting, threshold});
    }
    int GetTemperatures(std::vector<double>&) override { return Finish("GetTemperatures()"); }
    int GetState() override { return state; }

private:
    int Record(const std::string& name, std::initializer_list<int> values)
    {
        std::string call = name + "(";
        for (int value : values)
            call += (call.back() == '(' ? "" : ",") + std::to_string(value);
        return Finish(call + ")");
    }

    int Finish(const std::string& call)
    {
        calls.push_back(call);
        if (during)
            during();
        if (result != 0)
            KErrorHandler::GetInstance()->SetRootError(result, "the probe side refused");
        return result;
    }
};

#endif
