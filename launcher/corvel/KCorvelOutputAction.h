#ifndef KCORVELOUTPUTACTION_H
#define KCORVELOUTPUTACTION_H

#include "launcher/corvel/KCorvelClientMessage.h"
#include "message/KMessageUnsignedShort.h"

#include <string>

// The body of the client's output actions. Besides the basic message's 16-bit value they hold
// two 16-bit members, A and B, and a text; the wire has B before A:
//   u16 value, u16 B, u16 A, text            body length 8 + the text's length
class KCorvelOutputAction : public KCorvelClientMessage<KMessageUnsignedShort> {
public:
    uint16_t& GetMemberA() { return memberA_; }
    uint16_t GetMemberA() const { return memberA_; }
    uint16_t& GetMemberB() { return memberB_; }
    uint16_t GetMemberB() const { return memberB_; }
    std::string& GetText() { return text_; }
    const std::string& GetText() const { return text_; }

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;

protected:
    KCorvelOutputAction();

private:
    uint16_t memberA_ = 0;
    uint16_t memberB_ = 0;
    std::string text_;
};

#endif
