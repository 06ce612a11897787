#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_RESULTFAILURE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_RESULTFAILURE_H

#include "message/KMessageUnsignedShort.h"

#include <string>

// The queued request with the request id failed; the text is the server's error tree in the
// error string form. Body: u16 request id, text; body length 4 + the text's length.
class KMessageCorvelServer2CorvelClient_resultFailure : public KMessageUnsignedShort {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_resultFailure)

public:
    KMessageCorvelServer2CorvelClient_resultFailure();

    uint16_t GetRequestId() const { return value_; }
    const std::string& GetFailureText() const { return failure_; }

    uint16_t BodyLength() const override;
    int Decode(KMessageReader& reader) override;

    // Rebuilds the calling thread's tree from the text, tops it with 136802 and hands the
    // client (request id, 136802); 0, or 136802 once more above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;

private:
    std::string failure_;
};

#endif
