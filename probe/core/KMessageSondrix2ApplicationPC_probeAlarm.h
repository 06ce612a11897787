#ifndef KMESSAGESONDRIX2APPLICATIONPC_PROBEALARM_H
#define KMESSAGESONDRIX2APPLICATIONPC_PROBEALARM_H

#include "message/KMessageString.h"

#include <string>

// The probe reports an alarm: the text is an XML document "Alarm" with the probe's serial number,
// the condition and, for "led current low", the broken LEDs.
class KMessageSondrix2ApplicationPC_probeAlarm : public KMessageString {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_probeAlarm)

public:
    static constexpr int kErrorGenerateEvent = 43000;

    KMessageSondrix2ApplicationPC_probeAlarm();
    KMessageSondrix2ApplicationPC_probeAlarm(const std::string& document, uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_probeAlarm() override;

    // Sends the message on the link's command connection; 0 or 43000 (over the transport's
    // entries, or as the root when the link has no command connection).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;
};

#endif
