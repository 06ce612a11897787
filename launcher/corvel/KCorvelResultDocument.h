#ifndef KCORVELRESULTDOCUMENT_H
#define KCORVELRESULTDOCUMENT_H

#include "message/KMessageUnsignedShort.h"

#include <string>

// The result of a queued request that yields a document: the basic message's 16-bit value is
// the request id, and the document travels compressed (KCodecZLib's format). The message keeps
// the compressed bytes as received and the document inflated from them; a document that does
// not inflate fails the decode, so that no result is ever handed on without its document.
class KCorvelResultDocument : public KMessageUnsignedShort {
public:
    uint16_t GetRequestId() const { return value_; }
    const std::string& GetCompressedDocument() const { return compressed_; }
    const std::string& GetDocument() const { return document_; }

    // 4 + the compressed length.
    uint16_t BodyLength() const override;

protected:
    KCorvelResultDocument() = default;

    // Reads the request id and the compressed document; 0 or the reader's code.
    int ReadIdAndDocument(KMessageReader& reader);

    // The document from the compressed bytes: 0, or the codec's root code with no document.
    int InflateDocument();

private:
    std::string compressed_;
    std::string document_;
};

#endif
