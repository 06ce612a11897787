/*
 * Runs a record's operation, decides from its changed flag whether observers hear of it, and turns
 * failures into the caller's codes.
 */
#include "api/data/KOperation.h"

#include "error/KErrorReport.h"
#include "object/KAnyObject.h"

int KRunOperation(KAnyObject* record, KOperation* operation, const KOperationRun& run)
{
    if (operation == nullptr)
        return KReportCascade(run.noOperationCode, __LINE__, record);

    // Starts at 0, so an operation that leaves the flag alone counts as unchanged.
    int changed = 0;
    if (operation->Execute(&changed) != 0)
        return KReportCascade(run.failureCode, __LINE__, record);

    const bool notify = run.rule == KNotifyRule::Always ||
                        (run.rule == KNotifyRule::WhenChangedIsOne && changed == 1) ||
                        (run.rule == KNotifyRule::WhenChanged && changed != 0);
    if (!notify)
        return 0;
    // Must precede Notify, because observers such as KCycleData test the status word during the
    // notification.
    if (run.markStatus)
        record->SetStatus(2);
    if (record->Notify() != 0)
        return KReportCascade(run.failureCode, __LINE__, record);
    return 0;
}
