#ifndef STANDIN_LINK_H
#define STANDIN_LINK_H

// The probe process's link to the application PC, standing in for the real one where
// messages react: a datagram connection of its own on a free local port, no command
// connection (replies find none), and the PC's commands taken and forgotten once checked
// against what the messages promise to refuse before they reach the link.

#include "fuzz_support.h"
#include "message/KBeepStep.h"
#include "message/KConnectionToCorvel.h"
#include "message/KMessage.h"
#include "net/KNetObjectEthernetUDP.h"

#include <cstdint>
#include <string>
#include <vector>

namespace fuzz {

class StandInLink : public KConnectionToCorvel {
public:
    int ReactToEvent(KMessage* message) override { return message->ReactToEvent(this); }
    KNetObjectEthernetUDP* GetConfigConnection() override
    {
        static KNetObjectEthernetUDP connection(1024, 1024, "127.0.0.1", 9, 0, true, false, 0, 0);
        return &connection;
    }
    bool GetProbeIdentity(std::string& serialNumber, std::string& softwareVersion) override
    {
        serialNumber = "1";
        softwareVersion = "1";
        return true;
    }
    void SetPeerAddress(const std::string&) override {}
    int OnDriverAliveReply() override { return 0; }

    KNetObjectEthernetTCP* GetCommandConnection() override { return nullptr; }
    KMessageEventHandler<KConnectionToCorvel>* GetCommandMessageEventHandler() override { return nullptr; }
    int ActivateThreeColouredFeedbackLed(bool) override { return 0; }
    int SetThreeColouredFeedbackLed(uint16_t) override { return 0; }
    int SetFeedbackLed(int32_t led, int32_t, int32_t, int32_t) override
    {
        fuzz::Check(led == 0 || led == 1, "a LED no probe has reaches the link");
        return 0;
    }
    int SetBeeper(int32_t, const std::vector<KBeepStep>& steps) override
    {
        fuzz::Check(!steps.empty(), "a beep sequence without steps reaches the link");
        return 0;
    }
    int SetSettings(int32_t beeperVolume, int32_t, int32_t, int32_t, int32_t, int32_t lifetickRequestPeriod,
                    int32_t lifetickTimeout) override
    {
        fuzz::Check(beeperVolume >= 0 && beeperVolume <= 2, "a beeper volume no probe has reaches the link");
        fuzz::Check(lifetickRequestPeriod > 0 && lifetickTimeout > lifetickRequestPeriod,
                    "lifetick values the link cannot supervise with reach it");
        return 0;
    }
    int DumpLog(const std::string&) override { return 0; }
    void SetLifetickRequestPending(bool) override {}
    int HandleReplyToRequestConnection(uint16_t, uint16_t) override { return 0; }
};

}

#endif
