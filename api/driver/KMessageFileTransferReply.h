#ifndef KMESSAGEFILETRANSFERREPLY_H
#define KMESSAGEFILETRANSFERREPLY_H

#include "message/KMessage.h"

#include <cstdint>

// The reply of two numbers to a file transfer. The client API only knows it, so that the
// transport can create it when it arrives: nothing here sends it, reacts to it or reads its
// values.
//
// Body (8 bytes, little-endian): the second value, then the first, each a u32.
class KMessageFileTransferReply : public KMessage {
    K_DECLARE_CLASS(KMessageFileTransferReply)

public:
    KMessageFileTransferReply();

    uint32_t GetFirst() const { return first_; }
    uint32_t GetSecond() const { return second_; }
    void SetFirst(uint32_t value) { first_ = value; }
    void SetSecond(uint32_t value) { second_ = value; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

private:
    uint32_t first_ = 0;
    uint32_t second_ = 0;
};

#endif
