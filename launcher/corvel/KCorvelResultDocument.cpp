#include "launcher/corvel/KCorvelResultDocument.h"

#include "launcher/archive/KCodecZLib.h"
#include "message/KMessageReader.h"

uint16_t KCorvelResultDocument::BodyLength() const
{
    return ClampBodyLength(2 + WireSize(compressed_));
}

int KCorvelResultDocument::ReadIdAndDocument(KMessageReader& reader)
{
    reader.ReadU16(value_);
    reader.ReadString(compressed_);
    return reader.Result();
}

int KCorvelResultDocument::InflateDocument()
{
    // The server compresses with the best level; inflating does not depend on it.
    KCodecZLib codec(-1);
    const int result = codec.Decode(document_, compressed_);
    if (result != 0)
        document_.clear();
    return result;
}
