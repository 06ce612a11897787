/*
 * Keeps the registry that maps class numbers to class records, and implements the root object's
 * creation, cloning and observer handling on top of it. Registrars fill the registry while statics
 * are constructed; Lookup then serves creation and kind tests by number. Clone goes from the
 * object's class number through the registry to its prototype, and then calls the virtual Copy.
 * Notify passes the object to its observers in the order they were attached.
 */
#include "object/KAnyObject.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error/KErrorRegistrar.h"
#include "object/KObjectVariant.h"

#include <algorithm>
#include <string>

namespace {

// Zero-initialised static storage: usable by registrations of any unit in any order.
struct KClassRegistry {
    // Stays 0 until the first registration. Until then the index holds zeros, which would read as
    // slot 0, so Lookup tests this first.
    int initialised;
    int index[kRegistryClassNumbers];
    const KClassInfo* table[kRegistryRecords];
    int count;
};

KClassRegistry registry;

// One past the last slot, so it can never be a record's position.
const int kNoRecord = kRegistryRecords;

const KClassInfo* Lookup(int classNumber)
{
    if (!registry.initialised || classNumber < 0 || classNumber >= kRegistryClassNumbers)
        return nullptr;
    const int slot = registry.index[classNumber];
    return slot == kNoRecord ? nullptr : registry.table[slot];
}

const KErrorRegistrar kErrors[] = {
    {1000, "KAnyObject::IsKindOf() Error \n\t Illegal class ID: there is no class with this ID. (KANYOBJECT_ILLEGAL_CLASS_ID)", 1},
    {1001, "KAnyObject::Notify() Error \n\t (KANYOBJECT_ERROR_NOTIFY)", 0},
};

}

// Defined before the registrar, because statics of one unit are constructed in order and the
// prototype must exist once the record can be found. The record is written out by hand since the
// root has neither base nor root.
static KAnyObject kPrototype_KAnyObject;
const KClassInfo KAnyObject::classInfo = {"KAnyObject", 10, &kPrototype_KAnyObject, nullptr, nullptr};
static const KClassRegistrar kRegistrar_KAnyObject(&KAnyObject::classInfo);

KClassRegistrar::KClassRegistrar(const KClassInfo* record)
{
    KAnyObject::RegisterClass(record, record->classNumber);
}

int KClassInfo::IsKindOf(int baseClassNumber) const
{
    for (const KClassInfo* record = this; record; record = record->base) {
        if (record->classNumber == baseClassNumber)
            return 1;
        // The root ends the walk. Its number was compared just above, so asking for the root
        // itself still gives 1.
        if (record->classNumber == KAnyObject::classInfo.classNumber)
            return 0;
    }
    return 0;
}

void KAnyObject::RegisterClass(const KClassInfo* record, int classNumber)
{
    if (!registry.initialised) {
        // Slot 0 is a real position, so unused numbers need the marker instead of zero.
        std::fill(std::begin(registry.index), std::end(registry.index), kNoRecord);
        std::fill(std::begin(registry.table), std::end(registry.table), nullptr);
        registry.count = 0;
        registry.initialised = 1;
    }
    if (classNumber < 0 || classNumber >= kRegistryClassNumbers || registry.count >= kRegistryRecords)
        return;
    if (registry.index[classNumber] != kNoRecord)
        return;
    // The index gets the slot before the count moves on: the first record takes slot 0 and leaves
    // the count at 1.
    registry.index[classNumber] = registry.count;
    registry.table[registry.count] = record;
    ++registry.count;
}

const KClassInfo* KAnyObject::GetClassInfo(int classNumber)
{
    return Lookup(classNumber);
}

KAnyObject* KAnyObject::CreateInstance(int classNumber)
{
    const KClassInfo* record = Lookup(classNumber);
    // An abstract class is registered without a prototype, so it gives null just as an unknown
    // number does.
    if (!record || !record->prototype)
        return nullptr;
    return record->prototype->CreateObject();
}

int KAnyObject::IsKindOf(int classNumber, int baseClassNumber)
{
    const KClassInfo* record = Lookup(classNumber);
    return record ? record->IsKindOf(baseClassNumber) : 0;
}

int KAnyObject::IsObjectKindOf(int baseClassNumber) const
{
    return IsKindOf(GetClassID(), baseClassNumber);
}

// The new object starts in the state CreateObject gives it; what is carried over depends on the
// class's Copy. The caller owns the result.
KAnyObject* KAnyObject::Clone() const
{
    KAnyObject* copy = CreateInstance(GetClassID());
    if (copy)
        copy->Copy(this);
    return copy;
}

int KAnyObject::ArchiveReference(int number)
{
    // 0 is the query, so a stored number can be replaced but not set back to 0.
    if (number != 0)
        archiveReference_ = number;
    return archiveReference_;
}

void KAnyObject::Attach(KAnyObject* observer)
{
    // Duplicates are kept: an observer attached twice is updated twice, and one Detach removes
    // both entries.
    observers_.push_back(observer);
}

void KAnyObject::Detach(KAnyObject* observer)
{
    observers_.erase(std::remove(observers_.begin(), observers_.end(), observer), observers_.end());
}

void KAnyObject::Detach(int classNumber)
{
    observers_.erase(std::remove_if(observers_.begin(), observers_.end(),
                                    [classNumber](const KAnyObject* o) { return o->GetClassID() == classNumber; }),
                     observers_.end());
}

void KAnyObject::DetachKindOf(int classNumber)
{
    // Collected first, because Detach erases from the list this loop is walking.
    std::vector<KAnyObject*> matching;
    for (KAnyObject* o : observers_) {
        if (o->IsObjectKindOf(classNumber))
            matching.push_back(o);
    }
    for (KAnyObject* o : matching)
        Detach(o);
}

int KAnyObject::HasObserverOfClass(int classNumber) const
{
    for (const KAnyObject* o : observers_) {
        if (o->GetClassID() == classNumber)
            return 1;
    }
    return 0;
}

int KAnyObject::Notify()
{
    // By index: an observer may attach or detach while it is updated.
    for (std::size_t i = 0; i < observers_.size(); ++i) {
        // The first refusal ends the round: later observers are not updated and the status keeps
        // its old value.
        if (observers_[i]->Update(this) != 0) {
            const std::string text = kNotifyTextNamesClass
                                         ? std::string(GetClassName()) + "->Notify(): Error (KANYOBJECT_ERROR_NOTIFY)"
                                         : KErrorMap::GetInstance()->GetText(1001);
            KErrorHandler::GetInstance()->SetError(1001, text);
            return 1001;
        }
    }
    SetStatus(0);
    return 0;
}

int KAnyObject::Update(KAnyObject*)
{
    return 0;
}

// The root copies nothing, so status, observers and archive reference stay out of a clone unless
// an override adds them.
void KAnyObject::Copy(const KAnyObject*)
{
}

int KAnyObject::ReadObject(KArchive*)
{
    return 0;
}

int KAnyObject::WriteObject(KArchive*)
{
    return 0;
}
