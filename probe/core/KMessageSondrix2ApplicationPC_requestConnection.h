#ifndef KMESSAGESONDRIX2APPLICATIONPC_REQUESTCONNECTION_H
#define KMESSAGESONDRIX2APPLICATIONPC_REQUESTCONNECTION_H

#include "message/KMessageString.h"

#include <cstdint>
#include <string>

// The probe process asks the application PC to accept it. The text is two XML elements side
// by side, without a root element:
//
//     <SerialNumber>NMB-2001</SerialNumber>
//     <ProtocolVersion>1</ProtocolVersion>
//
// The PC answers with a replyToRequestConnection whose reply-to number is this message's
// number.
class KMessageSondrix2ApplicationPC_requestConnection : public KMessageString {
    K_DECLARE_CLASS(KMessageSondrix2ApplicationPC_requestConnection)

public:
    // Has no registered text.
    static constexpr int kErrorGenerateEvent = 45501;
    static constexpr int32_t kReplyTimeoutMs = 2000;

    KMessageSondrix2ApplicationPC_requestConnection();
    KMessageSondrix2ApplicationPC_requestConnection(uint16_t protocolVersion, const std::string& serialNumber,
                                                    uint16_t replyTo);
    ~KMessageSondrix2ApplicationPC_requestConnection() override;

    static std::string BuildDocument(uint16_t protocolVersion, const std::string& serialNumber);

    // How long GenerateEvent waits for the answer; kReplyTimeoutMs unless a test shortens it.
    void SetReplyTimeout(int32_t milliseconds) { replyTimeout_ = milliseconds; }

    // Sends the request on the link's command connection, then waits on the link's command
    // handler for the answer, reacting to whatever else the PC sends meanwhile. 0 when the
    // answer came in time and the link accepted it; otherwise 45501 (a failed send, no
    // answer in time, a failed receive, or the PC's refusal).
    using KMessage::GenerateEvent;
    int GenerateEvent(KConnectionToCorvel* link) override;

private:
    int32_t replyTimeout_ = kReplyTimeoutMs;
};

#endif
