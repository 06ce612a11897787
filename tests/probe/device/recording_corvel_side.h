#ifndef RECORDING_CORVEL_SIDE_H
#define RECORDING_CORVEL_SIDE_H

// A stand-in for the link to the application PC, as the probe side sees it: it writes down
// every report with its values and answers each with 0, or with the result a test chose for
// that operation (which then also starts the error tree).

#include "error/KErrorHandler.h"
#include "probe/core/KConnectionToCorvelLink.h"
#include "probe/core/KSystemInfoProbe.h"

#include <map>
#include <string>
#include <vector>

class RecordingCorvelSide : public KConnectionToCorvelLink {
public:
    // The reports in order, as "Operation(value,value)"; a probe as its serial-number text and
    // tip, an alarm as its condition.
    std::vector<std::string> calls;
    // Operation name -> result.
    std::map<std::string, int> results;
    // Every alarm document in full.
    std::vector<std::string> alarms;
    // The software version of every probe reported connected.
    std::vector<std::string> probeVersions;

    // Each error as the link reads it, at the call: "ROOT TOP ROOT-TEXT".
    std::vector<std::string> errors;

    int OnError() override
    {
        const KErrorHandler* tree = KErrorHandler::GetInstance();
        errors.push_back(std::to_string(tree->GetRootErrorCode()) + " " + std::to_string(tree->GetErrorCodeAt(tree->GetLastIndex()))
                         + " " + tree->GetErrorTextAt(0));
        return Finish("OnError()");
    }
    int OnProbeAlarm(const std::string& alarm) override
    {
        alarms.push_back(alarm);
        const std::size_t start = alarm.find("<Condition>");
        const std::size_t end = alarm.find("</Condition>");
        const std::string condition =
            start == std::string::npos || end == std::string::npos ? alarm : alarm.substr(start + 11, end - start - 11);
        return Finish("OnProbeAlarm(" + condition + ")");
    }
    int OnButtonEvent(int event, int button) override
    {
        return Finish("OnButtonEvent(" + std::to_string(event) + "," + std::to_string(button) + ")");
    }
    int OnTemperatureEvent(int temperature, int sensor) override
    {
        return Finish("OnTemperatureEvent(" + std::to_string(temperature) + "," + std::to_string(sensor) + ")");
    }
    int OnNewTipNumber(int tip) override { return Finish("OnNewTipNumber(" + std::to_string(tip) + ")"); }
    int OnProbeDisconnected() override { return Finish("OnProbeDisconnected()"); }
    int OnProbeConnected(KSystemInfoProbe* probe) override
    {
        probeVersions.push_back(probe->GetProbeSoftwareVersion());
        return Finish("OnProbeConnected(" + probe->GetSerialNumber() + ",type " + std::to_string(probe->GetProbeType())
                      + ",markers " + std::to_string(probe->GetNumberOfMarkers()) + ",tip "
                      + std::to_string(probe->GetTipNumber()) + ")");
    }

    // The reports since the last call.
    std::vector<std::string> New()
    {
        std::vector<std::string> fresh(calls.begin() + static_cast<long>(seen_), calls.end());
        seen_ = calls.size();
        return fresh;
    }

private:
    int Finish(const std::string& call)
    {
        calls.push_back(call);
        const auto result = results.find(call.substr(0, call.find('(')));
        if (result == results.end() || result->second == 0)
            return 0;
        KErrorHandler::GetInstance()->SetRootError(result->second, "the link refused");
        return result->second;
    }

    std::size_t seen_ = 0;
};

#endif
