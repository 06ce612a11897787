#ifndef KMESSAGEACCEPTOR2CONNECTOR_ACCEPT_H
#define KMESSAGEACCEPTOR2CONNECTOR_ACCEPT_H

#include "message/KMessageEmpty.h"

#include <string>

// The acceptor's answer to a manifest. An empty refusal grants the connection and the token
// pairs the secondary connection with the primary one; otherwise the refusal is the
// acceptor's error tree as one error string. The connector only receives it, so it can be
// decoded but not encoded.
class KMessageAcceptor2Connector_accept : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageAcceptor2Connector_accept)

public:
    KMessageAcceptor2Connector_accept();

    std::string& GetRefusal() { return refusal_; }
    // Handed on to the connector's owner.
    std::string& GetText() { return text_; }
    uint16_t GetToken() const { return token_; }

    // 8 + the lengths of the three texts.
    uint16_t BodyLength() const override;

    // Refused with code 1: nothing in this system sends an accept.
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    std::string refusal_;
    std::string text_;
    uint16_t token_ = 0;
    std::string thirdText_;  // read and not used
};

#endif
