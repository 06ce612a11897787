/*
 * Holds a marker's position and variance, of which only x, y and z cross the message body, and
 * hands DoOperation to the shared operation runner.
 */
#include "api/settings/KMarker.h"

#include "error/KErrorRegistrar.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KMarker, 121, KMessage)

namespace {

const int kDoOperationFailed = 12100;

const KErrorRegistrar kErrors[] = {
    {kDoOperationFailed, "KMarker::DoOperation(): Error \n \t (KMARKER_DOOPERATION)", 0},
};

}

KMarker::KMarker(std::unique_ptr<KOperation> operation)
    : position_(std::make_unique<FltMatrix>(4, 1)),
      variance_(std::make_unique<FltMatrix>(3, 3)),
      operation_(std::move(operation))
{
    // Zeroing comes first, since it would otherwise wipe the w of 1 set on the next line.
    position_->SetZero();
    (*position_)[3] = 1.0;
    variance_->SetZero();
}

int KMarker::Encode(KMessageWriter& writer) const
{
    for (int i = 0; i < 3; ++i)
        writer.WriteDouble((*position_)[i]);
    return writer.Result();
}


int KMarker::Decode(KMessageReader& reader)
{
    // The 24 bytes are taken in one piece before DecodeRecord writes the position, so a failure
    // leaves it as it was; the variance is not touched here.
    KMessageRecord<kBodyLength> record;
    if (!reader.TakeRecord(record))
        return reader.Result();
    DecodeRecord(record);
    return 0;
}

int KMarker::DoOperation()
{
    return KRunOperation(this, operation_.get(),
                         {KNotifyRule::WhenChanged, false, kDoOperationFailed, kDoOperationFailed});
}

void KMarker::Print(std::ostream& out) const
{
    out << "KMarker: m_position =";
    position_->WriteText(out);
    out << "\n";
    out << "KMarker: m_variance =";
    variance_->WriteText(out);
    out << "\n";
}
