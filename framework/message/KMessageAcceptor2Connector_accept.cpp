/*
 * Reads the acceptor's answer from the wire in a fixed field order and refuses to write one.
 */
#include "message/KMessageAcceptor2Connector_accept.h"

#include "message/KMessageReader.h"

K_IMPLEMENT_CLASS(KMessageAcceptor2Connector_accept, 1423, KMessageEmpty)

KMessageAcceptor2Connector_accept::KMessageAcceptor2Connector_accept()
{
    LogConstruction(classInfo.classNumber);
}

uint16_t KMessageAcceptor2Connector_accept::BodyLength() const
{
    // The leading 2 is the token. With "ok" as text_ and the others empty: 2 + 2 + 4 + 2 = 10.
    return ClampBodyLength(2 + WireSize(refusal_) + WireSize(text_) + WireSize(thirdText_));
}

int KMessageAcceptor2Connector_accept::Encode(KMessageWriter& writer) const
{
    return KMessage::Encode(writer);
}

int KMessageAcceptor2Connector_accept::Decode(KMessageReader& reader)
{
    reader.ReadString(refusal_);
    reader.ReadString(text_);
    reader.ReadU16(token_);
    reader.ReadString(thirdText_);
    return reader.Result();
}
