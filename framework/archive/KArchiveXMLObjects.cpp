// Objects and arrays of objects in the XML archive. An object's element records its class;
// inside it the object writes and reads its own members through the archive.
#include "archive/KArchiveXML.h"

#include "archive/KArchiveValueText.h"
#include "error/KErrorReport.h"
#include "object/KAnyObject.h"

#include <cstddef>
#include <memory>

namespace {

// K_ROOT_ERROR takes these codes where a fault is first found, K_CASCADE_ERROR where a nested
// member call has already returned nonzero.
const int kReadObjectFailed = 1100;
const int kWrongClass = 1101;
const int kInstantiationFailed = 1102;
const int kNoObject = 1103;
const int kObjectNotFound = 1104;
const int kReadObjectArrayFailed = 1105;
const int kNoObjectArray = 1106;
const int kObjectArrayNotFound = 1108;
const int kWriteObjectFailed = 1114;
const int kWriteReadOnly = 1115;
const int kWriteObjectArrayFailed = 1117;
const int kReadPolymorfFailed = 1139;
const int kPolymorfInstantiationFailed = 1140;
const int kInvalidTagName = 1144;

const char kObjectTag[] = "SETTINGS";
const char kArrayTag[] = "ARRAY";
const char kCellBase[] = "cell";

// The object elementSize x index bytes after the first of a contiguous array.
KAnyObject* ObjectAt(KAnyObject* first, int elementSize, int index)
{
    // Steps in bytes, because the elements are of a derived class whose size the base type does
    // not know. With elementSize 48, index 2 lies 96 bytes after the first. The product is formed
    // in ptrdiff_t, not in int.
    char* const bytes = reinterpret_cast<char*>(first);
    return reinterpret_cast<KAnyObject*>(bytes + static_cast<std::ptrdiff_t>(elementSize) * index);
}

}

// Gives the object its number, then moves the archive's counter on. The result is the counter
// after that step, not the object's number.
int KArchiveXML::AssignReference(KAnyObject* object)
{
    // An object keeps a number given earlier in this archive's current run; 0 only asks.
    const int number = object->ArchiveReference(0);
    // With the counter at 5, an object holding 0 or 7 is given 5, while one holding 3 keeps 3.
    if (number == 0 || number >= referenceCounter_)
        object->ArchiveReference(referenceCounter_);
    NextReference();
    return referenceCounter_;
}

// The attributes land on the document's current child, so the caller must have found or added the
// element just before.
void KArchiveXML::SetClassAttributes(KAnyObject* object)
{
    document_.SetChildAttrib("type", object->GetClassName());
    document_.SetChildAttrib("classID", object->GetClassID());
}

bool KArchiveXML::FindObjectElement(const std::string& tag, KAnyObject* object)
{
    if (!FindReplaceableChild(tag))
        return false;
    // The element found may have been written for an object of another class. ReadObject compares
    // or instantiates by classID, so both attributes must follow the object now being written.
    document_.SetChildAttrib("classID", object->GetClassID());
    document_.SetChildAttrib("type", object->GetClassName());
    return true;
}

void KArchiveXML::WriteObjectElement(const std::string& tag, KAnyObject* object)
{
    document_.AddChildElem(tag);
    SetClassAttributes(object);
}

int32_t KArchiveXML::ChildClassNumber() const
{
    return KArchiveValueText::ParseSigned(document_.ChildAttribute("classID"));
}

// The object's own WriteObject may add children freely, since they go inside the element entered
// here. The code is held until LeaveElement has run, so even a failure puts the archive back at
// the caller's level.
int KArchiveXML::WriteMembers(KAnyObject* object)
{
    EnterElement();
    const int code = object->WriteObject(this);
    LeaveElement();
    return code;
}

// Mirrors WriteMembers: the current child is entered, and it is left again whether or not the
// object could read its members.
int KArchiveXML::ReadMembers(KAnyObject* object)
{
    EnterElement();
    const int code = object->ReadObject(this);
    LeaveElement();
    return code;
}

int KArchiveXML::WriteObject(std::string settingName, KAnyObject* object)
{
    // The read-only, tag and null checks all come before AssignReference, so a refused write uses
    // no number and leaves the document as it was.
    if (readOnly_)
        return K_ROOT_ERROR(kWriteReadOnly);
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? kObjectTag : settingName;
    if (!IsValidTagName(tag))
        return K_ROOT_ERROR(kInvalidTagName);
    if (object == nullptr)
        return K_ROOT_ERROR(kWriteObjectFailed);
    // Must precede the ref attribute below, which stores the counter as this call leaves it. The
    // attribute in turn must be set before WriteMembers, because nested writes move the counter
    // further.
    AssignReference(object);
    if (!FindObjectElement(tag, object))
        WriteObjectElement(tag, object);
    // Also on an element written over: without its number it could not be read back.
    if (anonymous)
        document_.SetChildAttrib("ref", referenceCounter_);
    // A failure here does not take the element out again; it stays with whatever members were
    // written.
    if (WriteMembers(object) != 0)
        return K_CASCADE_ERROR(kWriteObjectFailed);
    return 0;
}

int KArchiveXML::WriteObject(std::string settingName, KAnyObject& object)
{
    return WriteObject(std::move(settingName), &object);
}

int KArchiveXML::WriteObject(std::string settingName, KAnyObject** object)
{
    // A null outer pointer becomes a null object, so both cases end in kWriteObjectFailed.
    return WriteObject(std::move(settingName), object != nullptr ? *object : nullptr);
}

// Shared by pointer arrays and contiguous arrays; at(i) yields the object at an index and hides
// the difference. given tells whether the array behind at may be used, so it is tested before at
// is first called.
template <class At>
int KArchiveXML::WriteObjectArray(const std::string& settingName, bool given, KAnyObject* first, int count, At at)
{
    if (readOnly_)
        return K_ROOT_ERROR(kWriteReadOnly);
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? kArrayTag : settingName;
    // An array named "port" becomes an element port with cells port0, port1 and so on; an unnamed
    // one becomes ARRAY with cell0, cell1.
    const std::string cellBase = anonymous ? kCellBase : settingName;
    if (!IsValidTagName(tag))
        return K_ROOT_ERROR(kInvalidTagName);
    // Every object is checked before anything is written.
    if (!given)
        return K_ROOT_ERROR(kWriteObjectArrayFailed);
    // With a count of 0 or less both loops are skipped, and the result is an array element to
    // which no cells are added.
    for (int i = 0; i < count; ++i) {
        if (at(i) == nullptr)
            return K_ROOT_ERROR(kWriteObjectArrayFailed);
    }

    // The array takes a step of the counter for itself. Its ref is stored before the cells are
    // written, as each cell moves the counter again.
    NextReference();
    if (!ReplaceOrAddElement(tag, std::string()))
        document_.AddChildElem(tag);
    // A contiguous array records its class, also where it replaces an earlier element.
    if (first != nullptr)
        SetClassAttributes(first);
    if (anonymous)
        document_.SetChildAttrib("ref", referenceCounter_);

    EnterElement();
    bool failed = false;
    for (int i = 0; i < count; ++i) {
        KAnyObject* const object = at(i);
        // Cells get a number but no class attributes here, so a reader must supply objects of the
        // right classes in the same order.
        AssignReference(object);
        const std::string cellTag = cellBase + std::to_string(i);
        if (!ReplaceOrAddElement(cellTag, std::string()))
            document_.AddChildElem(cellTag);
        // One failing object does not stop the others; the failure is reported once the array
        // element has been left.
        if (WriteMembers(object) != 0)
            failed = true;
    }
    LeaveElement();
    if (failed)
        return K_CASCADE_ERROR(kWriteObjectArrayFailed);
    return 0;
}

int KArchiveXML::WriteObject(std::string settingName, KAnyObject** objects, int count)
{
    // A null pointer passes when there are no objects to write, since the lambda is then not
    // called.
    return WriteObjectArray(settingName, objects != nullptr || count <= 0, nullptr, count,
                            [objects](int i) { return objects[i]; });
}

int KArchiveXML::WriteObject(std::string settingName, KAnyObject* first, int count, int elementSize)
{
    // The array's class comes from the first object, so it must exist even for no objects.
    return WriteObjectArray(settingName, first != nullptr, first, count,
                            [first, elementSize](int i) { return ObjectAt(first, elementSize, i); });
}

int KArchiveXML::ReadObject(std::string settingName, KAnyObject& object)
{
    // A local pointer that is not null selects the path that checks the class and never creates an
    // object, so the caller's reference stays bound to its own object.
    KAnyObject* held = &object;
    return ReadObject(std::move(settingName), held);
}

// Reads into the caller's object, or creates one from the stored class number when the pointer is
// null. An existing object must have exactly the stored class; a derived class is refused.
int KArchiveXML::ReadObject(std::string settingName, KAnyObject*& object)
{
    PlaceSearch();
    const std::string tag = settingName.empty() ? kObjectTag : settingName;
    if (!FindMatchingChild(settingName, tag))
        return K_ROOT_ERROR(kObjectNotFound);
    const int32_t stored = ChildClassNumber();
    if (object != nullptr) {
        if (stored != object->GetClassID())
            return K_ROOT_ERROR(kWrongClass);
    } else {
        object = KAnyObject::CreateInstance(stored);
        if (object == nullptr)
            return K_ROOT_ERROR(kInstantiationFailed);
    }
    // An object created above stays in the caller's pointer even when its members fail, so the
    // caller has to release it in that case too.
    if (ReadMembers(object) != 0)
        return K_CASCADE_ERROR(kReadObjectFailed);
    return 0;
}

int KArchiveXML::ReadObject(std::string settingName, KAnyObject** object)
{
    if (object == nullptr)
        return K_ROOT_ERROR(kNoObject);
    return ReadObject(std::move(settingName), *object);
}

// Takes the first child whose class suits the caller, whatever its tag. Children without a
// classID, such as plain values, are passed over. The caller's object must come from new, as it
// may be deleted here.
int KArchiveXML::ReadPolymorfObject(KAnyObject*& object, int baseClassNumber)
{
    PlaceSearch();
    while (document_.FindChildElem()) {
        if (*document_.ChildAttribute("classID") == '\0')
            continue;
        const int32_t stored = ChildClassNumber();
        if (object == nullptr || stored != object->GetClassID()) {
            // A class outside the caller's kind is never made, and never replaces the
            // caller's object; nor does a class that does not derive from that object's.
            const bool fits = KAnyObject::IsKindOf(stored, baseClassNumber) &&
                              (object == nullptr || KAnyObject::IsKindOf(stored, object->GetClassID()));
            if (!fits)
                continue;
            // The replacement is made before the old object is deleted, so a failed instantiation
            // leaves the caller's object in place. Once released, the new object belongs to the
            // caller, even if reading its members then fails.
            std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(stored));
            if (!made)
                return K_ROOT_ERROR(kPolymorfInstantiationFailed);
            delete object;
            object = made.release();
        }
        if (ReadMembers(object) != 0)
            return K_CASCADE_ERROR(kReadPolymorfFailed);
        return 0;
    }
    return K_ROOT_ERROR(kObjectNotFound);
}

template <class At>
int KArchiveXML::ReadObjectArray(const std::string& settingName, bool given, int count, At at)
{
    PlaceSearch();
    const bool anonymous = settingName.empty();
    const std::string tag = anonymous ? kArrayTag : settingName;
    const std::string cellBase = anonymous ? kCellBase : settingName;
    if (!FindMatchingChild(settingName, tag))
        return K_ROOT_ERROR(kObjectArrayNotFound);
    if (!given)
        return K_ROOT_ERROR(kNoObjectArray);
    // Checked before the element is entered, so a null entry means that no object is read at all.
    for (int i = 0; i < count; ++i) {
        if (at(i) == nullptr)
            return K_ROOT_ERROR(kNoObjectArray);
    }

    EnterElement();
    bool failed = false;
    // A missing cell is not a failure: if no other cell fails, the result is still 0. Cells
    // numbered count or higher are not looked for.
    for (int i = 0; i < count; ++i) {
        // Onward from the cell read last: a missing cell leaves its object alone.
        if (!document_.FindChildElem(cellBase + std::to_string(i)))
            continue;
        if (ReadMembers(at(i)) != 0)
            failed = true;
    }
    LeaveElement();
    if (failed)
        return K_CASCADE_ERROR(kReadObjectArrayFailed);
    return 0;
}

int KArchiveXML::ReadObject(std::string settingName, KAnyObject** objects, int count)
{
    // Unlike the write side, a null pointer is refused even for a count of 0.
    return ReadObjectArray(settingName, objects != nullptr, count, [objects](int i) { return objects[i]; });
}

int KArchiveXML::ReadObject(std::string settingName, KAnyObject* first, int count, int elementSize)
{
    return ReadObjectArray(settingName, first != nullptr, count,
                           [first, elementSize](int i) { return ObjectAt(first, elementSize, i); });
}
