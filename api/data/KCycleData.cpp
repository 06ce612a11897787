/*
 * Gives cycle records their shared behaviour: running an owned operation, passing notifications
 * on, and coding the cycle number. A notification enters through Update, which calls DoOperation,
 * which hands the operation to KRunOperation and so reaches this record's own observers.
 */
#include "api/data/KCycleData.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessageReader.h"
#include "message/KMessageWriter.h"

#include <ostream>

K_IMPLEMENT_CLASS(KCycleData, 124, KMessage)

namespace {

const int kUpdateFailed = 12400;
const int kDoOperationFailed = 12401;

const KErrorRegistrar kErrors[] = {
    {kUpdateFailed, "KCycleData::Update() Error.\n\t (KCYCLEDATA_UPDATE)", 0},
    {kDoOperationFailed, "KCycleData::DoOperation() Error.\n\t (KCYCLEDATA_DOOPERATION)", 0},
};

}

KCycleData::KCycleData(std::unique_ptr<KOperation> operation)
    : operation_(std::move(operation))
{
}

int KCycleData::Update(KAnyObject* subject)
{
    // A null subject or another status word is not an error: the call returns 0 and the operation
    // does not run.
    if (subject == nullptr || subject->GetStatus() != 2)
        return 0;
    if (DoOperation() != 0)
        return K_CASCADE_ERROR(kUpdateFailed);
    return 0;
}

int KCycleData::DoOperation()
{
    // The true asks for status 2 before notifying, which is the value Update tests in an observing
    // cycle.
    return KRunOperation(this, operation_.get(),
                         {KNotifyRule::Always, true, kDoOperationFailed, kDoOperationFailed});
}

void KCycleData::Print(std::ostream& out) const
{
    out << "KCycleData::m_cycleNumber:" << cycleNumber_ << "\n";
}

int KCycleData::ReadObject(KArchive*)
{
    return K_ROOT_ERROR(1);
}

int KCycleData::WriteObject(KArchive*)
{
    return K_ROOT_ERROR(1);
}

int KCycleData::Encode(KMessageWriter& writer) const
{
    writer.WriteU16(cycleNumber_);
    return writer.Result();
}

int KCycleData::Decode(KMessageReader& reader)
{
    // Goes through a local so that a failed read leaves the old cycle number.
    uint16_t number = 0;
    if (reader.ReadU16(number))
        cycleNumber_ = number;
    return reader.Result();
}
