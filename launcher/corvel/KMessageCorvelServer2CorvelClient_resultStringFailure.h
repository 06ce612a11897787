#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGFAILURE_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGFAILURE_H

#include "launcher/corvel/KCorvelResultDocument.h"

#include <string>

// The queued request with the request id failed, with a document all the same; the last text
// is the server's error tree in the error string form. Body: u16 request id, text: the
// compressed document, text; body length 6 + both lengths.
class KMessageCorvelServer2CorvelClient_resultStringFailure : public KCorvelResultDocument {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_resultStringFailure)

public:
    KMessageCorvelServer2CorvelClient_resultStringFailure() = default;

    const std::string& GetFailureText() const { return failure_; }

    uint16_t BodyLength() const override;
    // Reads the body and inflates the document: 0, the reader's code, or the codec's.
    int Decode(KMessageReader& reader) override;

    // Rebuilds the calling thread's tree from the failure text, tops it with 137002 and hands
    // the client (request id, 137002, document); 0, or 137002 once more above the client's
    // entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;

private:
    std::string failure_;
};

#endif
