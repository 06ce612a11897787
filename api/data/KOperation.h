#ifndef KOPERATION_H
#define KOPERATION_H

class KAnyObject;

// The work a measurement record runs when it is told to (DoOperation): a record may be given
// one at construction and owns it from then on. Execute sets *changed when its work changed
// the record in a way its observers must hear of; it returns 0 or an error code with the
// calling thread's error tree started.
class KOperation {
public:
    KOperation() = default;
    KOperation(const KOperation&) = delete;
    KOperation& operator=(const KOperation&) = delete;
    virtual ~KOperation() = default;

    virtual int Execute(int* changed) = 0;
};

// When a record tells its observers after its operation ran.
enum class KNotifyRule {
    Always,            // after every successful operation
    WhenChangedIsOne,  // only when the operation set the changed flag to 1
    WhenChanged,       // whenever the operation set the changed flag to anything but 0
};

// How one record runs its operation. The status word is set to 2 before notifying when
// markStatus says so, which is what an observing record looks for.
struct KOperationRun {
    KNotifyRule rule;
    bool markStatus;
    int noOperationCode;  // added when the record has no operation
    int failureCode;      // added when the operation or the notification fails
};

// Runs the record's operation (none: the record has none) as the run describes and notifies
// the record's observers; 0, or the run's code added as a cascade entry and returned.
int KRunOperation(KAnyObject* record, KOperation* operation, const KOperationRun& run);

#endif
