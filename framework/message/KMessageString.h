#ifndef KMESSAGESTRING_H
#define KMESSAGESTRING_H

#include "message/KMessage.h"

#include <iosfwd>
#include <string>

// A message whose body is one text: its 16-bit length, then its bytes, any byte values
// included. A text of more than 65533 bytes reports the body length 65535, so that the
// transport refuses it whole rather than sending a cut text.
class KMessageString : public KMessage {
    K_DECLARE_CLASS(KMessageString)

public:
    explicit KMessageString(uint16_t replyTo = 0);
    KMessageString(const std::string& text, uint16_t replyTo);

    std::string& GetString() { return text_; }
    const std::string& GetString() const { return text_; }

    // A line end, then the text.
    void Print(std::ostream& out) const;

    uint16_t BodyLength() const override;
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

protected:
    std::string text_;
};

#endif
