#ifndef KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGSUCCESS_H
#define KMESSAGECORVELSERVER2CORVELCLIENT_RESULTSTRINGSUCCESS_H

#include "launcher/corvel/KCorvelResultDocument.h"

// The queued request with the request id succeeded with a document. Body: u16 request id,
// text: the compressed document; body length 4 + the compressed length.
class KMessageCorvelServer2CorvelClient_resultStringSuccess : public KCorvelResultDocument {
    K_DECLARE_CLASS(KMessageCorvelServer2CorvelClient_resultStringSuccess)

public:
    KMessageCorvelServer2CorvelClient_resultStringSuccess() = default;

    // Reads the body and inflates the document: 0, the reader's code, or the codec's.
    int Decode(KMessageReader& reader) override;

    // Hands the client (request id, 0, document); 0, or 136902 above the client's entries.
    using KMessage::ReactToEvent;
    int ReactToEvent(KCorvelConnectionClient* client) override;
};

#endif
