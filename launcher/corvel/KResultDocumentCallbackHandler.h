#ifndef KRESULTDOCUMENTCALLBACKHANDLER_H
#define KRESULTDOCUMENTCALLBACKHANDLER_H

#include <string>

// Receives the result of a Corvel request that yields a document: the code as for
// KResultCallbackHandler and the document, which lives only as long as the call. Nobody
// deletes a handler through this interface.
class KResultDocumentCallbackHandler {
public:
    virtual void OnResultDocument(int code, const std::string& document) = 0;

protected:
    ~KResultDocumentCallbackHandler() = default;
};

#endif
