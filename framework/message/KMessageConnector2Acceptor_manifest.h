#ifndef KMESSAGECONNECTOR2ACCEPTOR_MANIFEST_H
#define KMESSAGECONNECTOR2ACCEPTOR_MANIFEST_H

#include "message/KMessageEmpty.h"

#include <string>

// The connector's description of itself, the first message on its primary connection: two
// 32-bit values and three texts, whose meaning is the acceptor's. The connector only sends it,
// so it can be encoded but not decoded.
class KMessageConnector2Acceptor_manifest : public KMessageEmpty {
    K_DECLARE_CLASS(KMessageConnector2Acceptor_manifest)

public:
    KMessageConnector2Acceptor_manifest();
    KMessageConnector2Acceptor_manifest(uint32_t firstValue, uint32_t secondValue, const std::string& firstText,
                                        const std::string& secondText);

    // 14 + the lengths of the three texts; 65535 when they hold more than 65521 bytes together.
    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

    // Refused with code 1: nothing in this system receives a manifest.
    int Decode(KMessageReader& reader) override;

private:
    uint32_t firstValue_ = 0;
    uint32_t secondValue_ = 0;
    std::string firstText_;
    std::string secondText_;
    std::string thirdText_;
};

#endif
