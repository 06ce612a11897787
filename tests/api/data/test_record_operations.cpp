// How every measurement record runs its operation and tells its observers: DoOperation and
// Update, with an operation that fails, sets the changed flag or leaves it, and without one.
#include "api/data/KCycle6D.h"
#include "api/data/KCycleData.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/data/KT850ExposureCentroid.h"
#include "api/data/KT850ExposurePixel.h"
#include "api/record_test_support.h"
#include "api/settings/KMarker.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

// Two roots that differ from the codes the records add, so the first code of a tree tells whether
// the operation or the observer failed.
const int kOperationRoot = 4242;
const int kObserverRoot = 5151;

// None means that the record gets no operation at all, while Leaves runs one that does not touch
// the flag. SetsTwo separates the records that notify for any flag from those that ask for exactly
// 1.
enum class Op { None, Fails, Leaves, SetsOne, SetsTwo };
enum class Observer { None, Succeeds, Fails };

class ScriptedOperation : public KOperation {
public:
    // Keeps a reference to the caller's counter, so that integer must live longer than the record
    // that owns this operation.
    ScriptedOperation(Op op, int& calls) : op_(op), calls_(calls) {}

    int Execute(int* changed) override
    {
        ++calls_;
        EXPECT_EQ(*changed, 0) << "the changed flag is cleared before the operation runs";
        if (op_ == Op::Fails) {
            // Sets the root of the error tree and returns the same code. The record then adds its
            // own codes after this root, which gives trees such as 4242, 12401.
            KErrorHandler::GetInstance()->SetRootError(kOperationRoot, "operation");
            return kOperationRoot;
        }
        if (op_ == Op::SetsOne)
            *changed = 1;
        if (op_ == Op::SetsTwo)
            *changed = 2;
        return 0;
    }

private:
    Op op_;
    int& calls_;
};

// Records the subject's status word at every update.
class RecordingObserver : public KAnyObject {
public:
    explicit RecordingObserver(bool fails) : fails_(fails) {}

    int Update(KAnyObject* subject) override
    {
        // The status is stored before the observer can fail, so a failing observer has its
        // notification on record too. It has to be read here, because the record sets its status
        // back to 0 once the pass is complete.
        statuses.push_back(subject->GetStatus());
        if (!fails_)
            return 0;
        KErrorHandler::GetInstance()->SetRootError(kObserverRoot, "observer");
        return kObserverRoot;
    }

    std::vector<int> statuses;

private:
    bool fails_;
};

using Make = std::function<std::unique_ptr<KAnyObject>(std::unique_ptr<KOperation>)>;
using Call = std::function<int(KAnyObject& record, KAnyObject& subject)>;

// For records whose constructor needs nothing but the operation. The others have their own
// functions below because they also take a count or a request for a buffer. The record takes over
// ownership of the operation.
template <class T>
Make Made()
{
    return [](std::unique_ptr<KOperation> op) -> std::unique_ptr<KAnyObject> {
        return std::make_unique<T>(std::move(op));
    };
}

template <class T>
Call DoOperation()
{
    // T names the class that declares DoOperation and may be a base of the record: the KCycleXYZ
    // row uses KCycleData. The cast to a reference throws std::bad_cast if a row pairs a record
    // with the wrong class. The subject is not used.
    return [](KAnyObject& record, KAnyObject&) { return dynamic_cast<T&>(record).DoOperation(); };
}

Call UpdateCall()
{
    return [](KAnyObject& record, KAnyObject& subject) { return record.Update(&subject); };
}

// One scenario: how to make the record, what to call on it, and what must come out. In a failing
// row, result is also the last code of tree, since the outermost call adds its code last. In a
// succeeding row the tree is just 0.
struct Row {
    const char* name;
    Make make;
    Call call;
    int subjectStatus;  // of the subject an Update names
    Op op;
    Observer observer;
    int result;
    std::vector<int> tree;          // root first; 0 is the cleared tree's root
    std::vector<int> statusesSeen;  // one per notification
};

const Make kCycleData = Made<KCycleData>();
// KCycleXYZ needs its number of markers before the operation, so Made does not fit.
const Make kCycleXYZ = [](std::unique_ptr<KOperation> op) -> std::unique_ptr<KAnyObject> {
    return std::make_unique<KCycleXYZ>(2, std::move(op));
};
const Make kMarker = Made<KMarker>();
const Make kCycleCentroid = [](std::unique_ptr<KOperation> op) -> std::unique_ptr<KAnyObject> {
    return std::make_unique<KT850CycleCentroid>(1, std::move(op));
};
const Make kExposureCentroid = Made<KT850ExposureCentroid>();
const Make kExposurePixel = [](std::unique_ptr<KOperation> op) -> std::unique_ptr<KAnyObject> {
    // The true gives the exposure its pixel buffer at once, without a decode.
    return std::make_unique<KT850ExposurePixel>(true, std::move(op));
};
// This record and the temperature record take no operation, and the parameter is dropped. Their
// rows therefore have to use Op::None, as any other choice would have no effect.
const Make kCyclePixel = [](std::unique_ptr<KOperation>) -> std::unique_ptr<KAnyObject> {
    return std::make_unique<KT850CyclePixel>(1);
};
const Make kTemperature = [](std::unique_ptr<KOperation>) -> std::unique_ptr<KAnyObject> {
    return std::make_unique<KT850CameraTemperature>();
};
// Calls directly what the temperature row otherwise reaches through Update. The direct call ends
// at 8103, and the update adds 8102 after it.
const Call kReadAllSensors = [](KAnyObject& record, KAnyObject&) {
    return dynamic_cast<KT850CameraTemperature&>(record).ReadAllSensors();
};

const std::vector<Row>& Rows()
{
    // The code 1001 between an observer's root and the record's code comes from the notification
    // pass. For a cycle and a marker, having no operation and a failing one give the same code; a
    // centroid cycle and both exposures have separate codes, such as 7106 and 7107. The row with
    // the subject at 1 uses an operation that would fail: its result of 0 shows that the operation
    // did not run.
    static const std::vector<Row> rows = {
        // A cycle notifies after every operation, with its status word at 2.
        {"cycle without operation", kCycleData, DoOperation<KCycleData>(), 0, Op::None, Observer::Succeeds, 12401, {0, 12401}, {}},
        {"cycle, operation fails", kCycleData, DoOperation<KCycleData>(), 0, Op::Fails, Observer::Succeeds, 12401, {kOperationRoot, 12401}, {}},
        {"cycle, flag left", kCycleData, DoOperation<KCycleData>(), 0, Op::Leaves, Observer::Succeeds, 0, {0}, {2}},
        {"cycle, flag set", kCycleData, DoOperation<KCycleData>(), 0, Op::SetsOne, Observer::Succeeds, 0, {0}, {2}},
        {"cycle, no observer", kCycleData, DoOperation<KCycleData>(), 0, Op::Leaves, Observer::None, 0, {0}, {}},
        {"cycle, observer fails", kCycleData, DoOperation<KCycleData>(), 0, Op::Leaves, Observer::Fails, 12401, {kObserverRoot, 1001, 12401}, {2}},
        {"xyz cycle, operation fails", kCycleXYZ, DoOperation<KCycleData>(), 0, Op::Fails, Observer::None, 12401, {kOperationRoot, 12401}, {}},
        {"cycle update, subject at 2", kCycleData, UpdateCall(), 2, Op::Leaves, Observer::Succeeds, 0, {0}, {2}},
        {"cycle update, subject at 1", kCycleData, UpdateCall(), 1, Op::Fails, Observer::Succeeds, 0, {0}, {}},
        {"cycle update fails", kCycleData, UpdateCall(), 2, Op::Fails, Observer::Succeeds, 12400, {kOperationRoot, 12401, 12400}, {}},

        // A marker notifies when the flag is set to anything, its status word untouched.
        {"marker without operation", kMarker, DoOperation<KMarker>(), 0, Op::None, Observer::Succeeds, 12100, {0, 12100}, {}},
        {"marker, operation fails", kMarker, DoOperation<KMarker>(), 0, Op::Fails, Observer::Succeeds, 12100, {kOperationRoot, 12100}, {}},
        {"marker, flag left", kMarker, DoOperation<KMarker>(), 0, Op::Leaves, Observer::Succeeds, 0, {0}, {}},
        {"marker, flag 2", kMarker, DoOperation<KMarker>(), 0, Op::SetsTwo, Observer::Succeeds, 0, {0}, {0}},
        {"marker, observer fails", kMarker, DoOperation<KMarker>(), 0, Op::SetsOne, Observer::Fails, 12100, {kObserverRoot, 1001, 12100}, {0}},

        // A centroid cycle notifies only for a flag of 1, with its status word at 2; its
        // update runs the operation whatever the subject's status.
        {"centroid cycle without operation", kCycleCentroid, DoOperation<KT850CycleCentroid>(), 0, Op::None, Observer::Succeeds, 7106, {0, 7106}, {}},
        {"centroid cycle, operation fails", kCycleCentroid, DoOperation<KT850CycleCentroid>(), 0, Op::Fails, Observer::Succeeds, 7107, {kOperationRoot, 7107}, {}},
        {"centroid cycle, flag left", kCycleCentroid, DoOperation<KT850CycleCentroid>(), 0, Op::Leaves, Observer::Succeeds, 0, {0}, {}},
        {"centroid cycle, flag 1", kCycleCentroid, DoOperation<KT850CycleCentroid>(), 0, Op::SetsOne, Observer::Succeeds, 0, {0}, {2}},
        {"centroid cycle, flag 2", kCycleCentroid, DoOperation<KT850CycleCentroid>(), 0, Op::SetsTwo, Observer::Succeeds, 0, {0}, {}},
        {"centroid cycle, observer fails", kCycleCentroid, DoOperation<KT850CycleCentroid>(), 0, Op::SetsOne, Observer::Fails, 7107, {kObserverRoot, 1001, 7107}, {2}},
        {"centroid cycle update", kCycleCentroid, UpdateCall(), 0, Op::SetsOne, Observer::Succeeds, 0, {0}, {2}},
        {"centroid cycle update fails", kCycleCentroid, UpdateCall(), 0, Op::None, Observer::Succeeds, 7103, {0, 7106, 7103}, {}},

        // A centroid exposure notifies for any flag, its status word untouched.
        {"centroid exposure without operation", kExposureCentroid, DoOperation<KT850ExposureCentroid>(), 0, Op::None, Observer::Succeeds, 7415, {0, 7415}, {}},
        {"centroid exposure, operation fails", kExposureCentroid, DoOperation<KT850ExposureCentroid>(), 0, Op::Fails, Observer::Succeeds, 7413, {kOperationRoot, 7413}, {}},
        {"centroid exposure, flag left", kExposureCentroid, DoOperation<KT850ExposureCentroid>(), 0, Op::Leaves, Observer::Succeeds, 0, {0}, {}},
        {"centroid exposure, flag 2", kExposureCentroid, DoOperation<KT850ExposureCentroid>(), 0, Op::SetsTwo, Observer::Succeeds, 0, {0}, {0}},
        {"centroid exposure, observer fails", kExposureCentroid, DoOperation<KT850ExposureCentroid>(), 0, Op::SetsOne, Observer::Fails, 7413, {kObserverRoot, 1001, 7413}, {0}},
        {"centroid exposure update fails", kExposureCentroid, UpdateCall(), 0, Op::Fails, Observer::Succeeds, 7414, {kOperationRoot, 7413, 7414}, {}},

        // A pixel exposure notifies only for a flag of 1, its status word untouched.
        {"pixel exposure without operation", kExposurePixel, DoOperation<KT850ExposurePixel>(), 0, Op::None, Observer::Succeeds, 7311, {0, 7311}, {}},
        {"pixel exposure, operation fails", kExposurePixel, DoOperation<KT850ExposurePixel>(), 0, Op::Fails, Observer::Succeeds, 7310, {kOperationRoot, 7310}, {}},
        {"pixel exposure, flag 1", kExposurePixel, DoOperation<KT850ExposurePixel>(), 0, Op::SetsOne, Observer::Succeeds, 0, {0}, {0}},
        {"pixel exposure, flag 2", kExposurePixel, DoOperation<KT850ExposurePixel>(), 0, Op::SetsTwo, Observer::Succeeds, 0, {0}, {}},
        {"pixel exposure, observer fails", kExposurePixel, DoOperation<KT850ExposurePixel>(), 0, Op::SetsOne, Observer::Fails, 7310, {kObserverRoot, 1001, 7310}, {0}},
        {"pixel exposure update fails", kExposurePixel, UpdateCall(), 0, Op::None, Observer::Succeeds, 7306, {0, 7311, 7306}, {}},

        // A pixel cycle and a temperature record only pass the update on to their observers.
        {"pixel cycle update", kCyclePixel, UpdateCall(), 0, Op::None, Observer::Succeeds, 0, {0}, {0}},
        {"pixel cycle update fails", kCyclePixel, UpdateCall(), 0, Op::None, Observer::Fails, 7006, {kObserverRoot, 1001, 7006}, {0}},
        {"temperature update", kTemperature, UpdateCall(), 0, Op::None, Observer::Succeeds, 0, {0}, {0}},
        {"temperature update fails", kTemperature, UpdateCall(), 0, Op::None, Observer::Fails, 8102, {kObserverRoot, 1001, 8103, 8102}, {0}},
        {"temperature sensors fail", kTemperature, kReadAllSensors, 0, Op::None, Observer::Fails, 8103, {kObserverRoot, 1001, 8103}, {0}},
    };
    // The table is built at the first call and lives until the program ends, so the reference
    // stays good and the functions it copies have been set up by then.
    return rows;
}

}

TEST(RecordOperations, CodesAndNotificationsOfEveryRecord)
{
    for (const Row& row : Rows()) {
        SCOPED_TRACE(row.name);
        // Declared before the operation and the record, so it is destroyed after them and the
        // operation's reference stays good.
        int calls = 0;
        // Stays null for Op::None, and the record is then made without an operation.
        std::unique_ptr<KOperation> op;
        if (row.op != Op::None)
            op = std::make_unique<ScriptedOperation>(row.op, calls);
        const std::unique_ptr<KAnyObject> record = row.make(std::move(op));
        RecordingObserver observer(row.observer == Observer::Fails);
        // With Observer::None the observer exists but is not attached, so its list stays empty as
        // the row expects.
        if (row.observer != Observer::None)
            record->Attach(&observer);
        KAnyObject subject;
        // Only the Update rows look at the subject. A cycle runs its operation for a subject at 2
        // and not for one at 1, while a centroid cycle runs it at 0 as well.
        subject.SetStatus(row.subjectStatus);

        // Comes last before the call, so the tree holds only what the call itself reports.
        ClearErrors();
        EXPECT_EQ(row.call(*record, subject), row.result);
        EXPECT_EQ(ErrorCodes(), row.tree);
        EXPECT_EQ(observer.statuses, row.statusesSeen);
        // A complete notification pass leaves the status word at 0.
        if (row.result == 0) {
            EXPECT_EQ(record->GetStatus(), 0);
        }
        // The observer was declared after the record and is destroyed first. Detaching it here
        // keeps the record from holding the address of an observer that is gone. The checks above
        // are EXPECTs, so a failed one does not skip this line.
        record->DetachAll();
    }
}

TEST(RecordOperations, ExposuresClearTheirErrorCodesAndTheCentroidCycleItsValidity)
{
    KT850ExposureCentroid centroid;
    centroid.SetLastError(2, 1234);
    // There is no operation, so the call fails, and yet the error code 1234 is gone. The codes are
    // therefore cleared before the operation is looked for, and a failed call does not bring the
    // old ones back.
    EXPECT_EQ(centroid.DoOperation(), 7415);
    EXPECT_EQ(centroid.GetLastError(2), 0);

    KT850ExposurePixel pixel;
    // Three empty windows with the error codes 0, 1000 and 77.
    const Bytes body = Body().U16(1).U16(2).U32(3).U16(0).Append(Bytes(24, 0)).U16(1000).Append(Bytes(24, 0))
                           .U16(77).Append(Bytes(24, 0));
    ASSERT_EQ(DecodeBody(pixel, body), 0);
    // Makes sure that the code really arrived, as a lens that was 0 from the start would prove
    // nothing about the clearing.
    ASSERT_EQ(pixel.GetLastError(1), 1000);
    EXPECT_EQ(pixel.DoOperation(), 7311);
    for (int l = 0; l < 3; ++l)
        EXPECT_EQ(pixel.GetLastError(l), 0) << l;

    KT850CycleCentroid cycle;
    EXPECT_EQ(cycle.DoOperation(), 7106);
    // The cycle answers 1 for its validity even though DoOperation has just failed with 7106, so
    // IsValid says nothing about whether the last operation succeeded.
    EXPECT_EQ(cycle.IsValid(), 1);
}
