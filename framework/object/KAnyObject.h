#ifndef KANYOBJECT_H
#define KANYOBJECT_H

#include "object/KClassInfo.h"

#include <cstdint>
#include <vector>

class KArchive;

// The root of the object model. A registered class has a class number, the same in every
// deliverable, through which its objects are created (received messages, stored settings),
// and which keys its events and forms its error codes (number x 100 + n).
//
// Observers are not owned: detach an observer before destroying it.
class KAnyObject {
public:
    static const KClassInfo classInfo;

    KAnyObject() = default;
    KAnyObject(const KAnyObject&) = default;
    KAnyObject& operator=(const KAnyObject&) = default;
    virtual ~KAnyObject() = default;

    virtual void Attach(KAnyObject* observer);
    virtual void Detach(KAnyObject* observer);
    virtual void Detach(int classNumber);
    virtual int Notify();
    virtual int GetStatus() const { return status_; }
    virtual void SetStatus(int status) { status_ = status; }
    virtual int HasObserverOfClass(int classNumber) const;
    virtual void DetachKindOf(int classNumber);
    virtual int Update(KAnyObject* subject);
    virtual int16_t GetClassID() const { return classInfo.classNumber; }
    virtual const char* GetClassName() const { return classInfo.name; }
    virtual KAnyObject* CreateObject() const { return new KAnyObject; }
    virtual void Copy(const KAnyObject* source);
    virtual int SelfTest() { return 0; }
    virtual int ReadObject(KArchive* archive);
    virtual int WriteObject(KArchive* archive);

    // Enters a record in the class registry; the first record for a number wins, and a number
    // outside the registry's bounds or a full registry leaves the class unregistered.
    static void RegisterClass(const KClassInfo* record, int classNumber);

    // A new object of the class, owned by the caller; null for an unregistered number.
    static KAnyObject* CreateInstance(int classNumber);

    // 1 when the class is the base class or derives from it; 0 for an unregistered class.
    static int IsKindOf(int classNumber, int baseClassNumber);

    // The registered record of a class number, or null.
    static const KClassInfo* GetClassInfo(int classNumber);

    int IsObjectKindOf(int baseClassNumber) const;

    // A new object of the receiver's class with the receiver's state copied in; null when the
    // class is not registered.
    KAnyObject* Clone() const;

    // With 0 returns the stored reference number; otherwise stores and returns the number.
    int ArchiveReference(int number);

    void DetachAll() { observers_.clear(); }
    std::vector<KAnyObject*>& GetObserverList() { return observers_; }

private:
    int32_t status_ = 0;
    std::vector<KAnyObject*> observers_;
    int32_t archiveReference_ = 0;
};

#endif
