#ifndef KMESSAGEAPPLICATIONPC2SONDRIX_REPLYTOREQUESTCONNECTION_H
#define KMESSAGEAPPLICATIONPC2SONDRIX_REPLYTOREQUESTCONNECTION_H

#include "message/KMessageString.h"

#include <cstdint>
#include <string>

// The application PC's answer to the probe process's connection request; its reply-to number
// is the request's message number. The text is an XML document:
//
//     <Probe><SerialNumberOk>1</SerialNumberOk><ProtocolOk>1</ProtocolOk></Probe>
//
// 1 accepts, 0 refuses; both must accept. A ProtocolOk of 0 makes the link offer a protocol
// version one lower next time.
class KMessageApplicationPC2Sondrix_replyToRequestConnection : public KMessageString {
    K_DECLARE_CLASS(KMessageApplicationPC2Sondrix_replyToRequestConnection)

public:
    static constexpr int kErrorGenerateEvent = 45400;
    static constexpr int kErrorReactToEvent = 45401;

    KMessageApplicationPC2Sondrix_replyToRequestConnection();
    // The document of the two answers, as the PC sends it.
    KMessageApplicationPC2Sondrix_replyToRequestConnection(uint16_t serialNumberOk, uint16_t protocolOk,
                                                           uint16_t replyTo);
    ~KMessageApplicationPC2Sondrix_replyToRequestConnection() override;

    static std::string BuildDocument(uint16_t serialNumberOk, uint16_t protocolOk);

    // The two answers of a document, read leniently: "SerialNumberOk" and, after it,
    // "ProtocolOk" within the root "Probe", each a decimal number with leading blanks and a
    // sign allowed and anything after the digits ignored, its low 16 bits kept. An answer
    // that is not there, or a root of another name, reads as 0. False, and nothing read, for
    // a text that is not a well-formed document.
    static bool ParseDocument(const std::string& document, uint16_t& serialNumberOk, uint16_t& protocolOk);

    // The link's HandleReplyToRequestConnection with the two answers; 0 or 45401 over the
    // link's refusal. A text that is not a well-formed document is refused with 45401 as the
    // root, and the link is not called.
    using KMessage::ReactToEvent;
    int ReactToEvent(KConnectionToCorvel* link) override;
};

#endif
