#ifndef KCYCLEDATA_H
#define KCYCLEDATA_H

#include "api/data/KOperation.h"
#include "message/KMessage.h"

#include <iosfwd>
#include <memory>
#include <type_traits>

// What one controller delivered for one measurement cycle; the base of the pose cycle
// (KCycle6D) and the marker cycle (KCycleXYZ). The driver proxy keeps one per controller and
// decodes every received cycle into it in place.
//
// A cycle record owns the operation it was given (none by default). Observers are told
// through Notify with the status word at 2; a cycle observing another runs its own operation
// when told so (Update).
//
// The base's body is the 16-bit cycle number. It has no archive form: ReadObject and
// WriteObject report code 1.
class KCycleData : public KMessage {
    K_DECLARE_CLASS(KCycleData)

public:
    explicit KCycleData(std::unique_ptr<KOperation> operation = nullptr);

    uint16_t GetCycleNumber() const { return cycleNumber_; }

    // Runs DoOperation when the subject's status word is 2; 0, or 12400 when that fails.
    int Update(KAnyObject* subject) override;

    // Runs the operation and then notifies the observers, whatever the operation reports as
    // changed; 0, or 12401, also without an operation.
    virtual int DoOperation();

    // "KCycleData::m_cycleNumber:" and the cycle number, then a line end.
    virtual void Print(std::ostream& out) const;

    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    uint16_t BodyLength() const override { return 2; }
    int Encode(KMessageWriter& writer) const override;
    int Decode(KMessageReader& reader) override;

protected:
    uint16_t cycleNumber_ = 0;

private:
    std::unique_ptr<KOperation> operation_;
};

// The record as a C, or null when it is none. C is a final class, so its class number alone
// tells its records: the data views ask this for every cycle an application reads, without a
// run-time type lookup.
template <class C>
const C* KCycleDataAs(const KCycleData* record)
{
    static_assert(std::is_final<C>::value && std::is_base_of<KCycleData, C>::value, "a final class of cycle records");
    return record != nullptr && record->GetClassID() == C::classInfo.classNumber ? static_cast<const C*>(record)
                                                                                   : nullptr;
}

#endif
