/*
 * Writes the connector's description in a fixed order, two numbers and then three texts, and
 * refuses to read one back.
 */
#include "message/KMessageConnector2Acceptor_manifest.h"

#include "message/KMessageWriter.h"

K_IMPLEMENT_CLASS(KMessageConnector2Acceptor_manifest, 1422, KMessageEmpty)

KMessageConnector2Acceptor_manifest::KMessageConnector2Acceptor_manifest()
{
    LogConstruction(classInfo.classNumber);
}

KMessageConnector2Acceptor_manifest::KMessageConnector2Acceptor_manifest(uint32_t firstValue, uint32_t secondValue,
                                                                         const std::string& firstText,
                                                                         const std::string& secondText)
    : firstValue_(firstValue), secondValue_(secondValue), firstText_(firstText), secondText_(secondText)
{
    LogConstruction(classInfo.classNumber);
}

uint16_t KMessageConnector2Acceptor_manifest::BodyLength() const
{
    // The 8 covers the two 32-bit values. With "abc" as firstText_ and the others empty: 8 + 5 + 2
    // + 2 = 17.
    return ClampBodyLength(8 + WireSize(firstText_) + WireSize(secondText_) + WireSize(thirdText_));
}

int KMessageConnector2Acceptor_manifest::Encode(KMessageWriter& writer) const
{
    writer.WriteU32(firstValue_);
    writer.WriteU32(secondValue_);
    writer.WriteString(firstText_);
    writer.WriteString(secondText_);
    // No constructor or method fills thirdText_, yet it must be written, because BodyLength counts
    // its two length bytes.
    writer.WriteString(thirdText_);
    return writer.Result();
}

int KMessageConnector2Acceptor_manifest::Decode(KMessageReader& reader)
{
    return KMessage::Decode(reader);
}
