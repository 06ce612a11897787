#ifndef RECORDING_LINK_H
#define RECORDING_LINK_H

// A stand-in for the probe process's link to the application PC: it writes down every operation
// a message calls on it, with its values, and answers with a chosen result. Its command
// connection, when a test gives it one, is a real network object.

#include "error/KErrorHandler.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessage.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetTCP.h"

#include <memory>
#include <string>
#include <vector>

class RecordingLink : public KConnectionToCorvel {
public:
    // The calls in order, as "Operation(value,value)".
    std::vector<std::string> calls;
    // What every command answers; a non-zero result also starts the error tree with it.
    int result = 0;

    std::unique_ptr<KNetObjectEthernetTCP> command;
    std::unique_ptr<KMessageEventHandler<KConnectionToCorvel>> commandHandler;

    // Takes the connection and polls it through a handler of its own.
    void SetCommandConnection(std::unique_ptr<KNetObjectEthernetTCP> connection)
    {
        commandHandler.reset();
        command = std::move(connection);
        if (command)
            commandHandler = std::make_unique<KMessageEventHandler<KConnectionToCorvel>>(this, command.get());
    }

    int ReactToEvent(KMessage* message) override { return message->ReactToEvent(this); }

    KNetObjectEthernetUDP* GetConfigConnection() override { return nullptr; }
    bool GetProbeIdentity(std::string&, std::string&) override { return false; }
    void SetPeerAddress(const std::string& address) override { calls.push_back("SetPeerAddress(" + address + ")"); }
    int OnDriverAliveReply() override { return Record("OnDriverAliveReply()"); }

    KNetObjectEthernetTCP* GetCommandConnection() override { return command.get(); }
    KMessageEventHandler<KConnectionToCorvel>* GetCommandMessageEventHandler() override { return commandHandler.get(); }

    int ActivateThreeColouredFeedbackLed(bool on) override
    {
        return Record("ActivateThreeColouredFeedbackLed(" + std::to_string(on) + ")");
    }
    int SetThreeColouredFeedbackLed(uint16_t colour) override
    {
        return Record("SetThreeColouredFeedbackLed(" + std::to_string(colour) + ")");
    }
    int SetFeedbackLed(int32_t led, int32_t duration, int32_t offTime, int32_t onTime) override
    {
        return Record("SetFeedbackLed(" + Join({led, duration, offTime, onTime}) + ")");
    }
    int SetBeeper(int32_t duration, const std::vector<KBeepStep>& steps) override
    {
        std::string call = "SetBeeper(" + std::to_string(duration);
        for (const KBeepStep& step : steps)
            call += ",[" + Join({step.frequency, step.duration}) + "]";
        return Record(call + ")");
    }
    int SetSettings(int32_t beeperVolume, int32_t buttonPressDelay, int32_t holdTime, int32_t storedSetting,
                    int32_t temperatureThreshold, int32_t lifetickRequestPeriod, int32_t lifetickTimeout) override
    {
        return Record("SetSettings(" + Join({beeperVolume, buttonPressDelay, holdTime, storedSetting,
                                             temperatureThreshold, lifetickRequestPeriod, lifetickTimeout}) + ")");
    }
    int DumpLog(const std::string& directory) override { return Record("DumpLog(" + directory + ")"); }
    void SetLifetickRequestPending(bool pending) override
    {
        calls.push_back("SetLifetickRequestPending(" + std::to_string(pending) + ")");
    }
    int HandleReplyToRequestConnection(uint16_t serialNumberOk, uint16_t protocolOk) override
    {
        return Record("HandleReplyToRequestConnection(" + Join({serialNumberOk, protocolOk}) + ")");
    }

protected:
    int Record(const std::string& call)
    {
        calls.push_back(call);
        if (result != 0)
            KErrorHandler::GetInstance()->SetRootError(result, "the link refused");
        return result;
    }

    static std::string Join(std::initializer_list<int32_t> values)
    {
        std::string text;
        for (int32_t value : values)
            text += (text.empty() ? "" : ",") + std::to_string(value);
        return text;
    }
};

#endif
