// Objects in the XML archive: their elements and reference numbers, reading into a given
// object or one made from the stored class number, the polymorphic read and its kind check,
// and arrays of objects in both forms.
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "archive_fixture.h"
#include "error_codes.h"
#include "object/KAnyObject.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

// A settings object with two members, and one derived from it with a third.
class KTestSettings : public KAnyObject {
    K_DECLARE_CLASS(KTestSettings)
public:
    // Members are looked up by name and the first failure ends the read with its code, so a
    // missing Value leaves name as it was.
    int ReadObject(KArchive* archive) override
    {
        const int code = archive->ReadObject("Value", &value);
        return code != 0 ? code : archive->ReadObject("Name", &name);
    }
    int WriteObject(KArchive* archive) override
    {
        const int code = archive->WriteObject("Value", value);
        return code != 0 ? code : archive->WriteObject("Name", name);
    }

    int value = 0;
    std::string name;
};

class KTestDerivedSettings : public KTestSettings {
    K_DECLARE_CLASS(KTestDerivedSettings)
public:
    // The members of the base come first and Extra last. If the base fails, extra is not touched
    // and the base's code is returned.
    int ReadObject(KArchive* archive) override
    {
        const int code = KTestSettings::ReadObject(archive);
        return code != 0 ? code : archive->ReadObject("Extra", &extra);
    }
    int WriteObject(KArchive* archive) override
    {
        const int code = KTestSettings::WriteObject(archive);
        return code != 0 ? code : archive->WriteObject("Extra", extra);
    }

    double extra = 0;
};

// Of another line of classes altogether.
class KTestOtherSettings : public KAnyObject {
    K_DECLARE_CLASS(KTestOtherSettings)
public:
    int ReadObject(KArchive* archive) override { return archive->ReadObject("Other", &other); }
    int WriteObject(KArchive* archive) override { return archive->WriteObject("Other", other); }

    int other = 0;
};

// Registered and of the settings kind, but nothing can be made of it.
class KTestAbstractSettings : public KTestSettings {
    // Adds no members of its own. Its class number is known and counts as the settings kind, which
    // lets the tests tell a class that cannot be made from one that does not fit.
    K_DECLARE_ABSTRACT_CLASS(KTestAbstractSettings)
};

// Writes under a name that is no tag, and reads a member that is never there.
class KTestFailingSettings : public KAnyObject {
    K_DECLARE_CLASS(KTestFailingSettings)
public:
    // No element of that name is ever written by this class, so the archive reports 1113.
    int ReadObject(KArchive* archive) override
    {
        int missing = 0;
        return archive->ReadObject("Missing", &missing);
    }
    // The leading digit makes the name invalid, so the member write fails with 1144 after the
    // archive has begun the object's element.
    int WriteObject(KArchive* archive) override { return archive->WriteObject("1bad", 1); }
};

// Holds a sub-object, written through the pointer form and read back through the form that
// makes it from its class number.
class KTestHolder : public KAnyObject {
    K_DECLARE_CLASS(KTestHolder)
public:
    int ReadObject(KArchive* archive) override
    {
        // Starts null, so the archive makes the object instead of reading into one. The child
        // takes ownership before the code is returned, so an object whose own members failed is
        // still released.
        KAnyObject* made = nullptr;
        const int code = archive->ReadObject("Child", made);
        child.reset(made);
        return code;
    }
    // A holder without a child passes null, which the archive refuses; a holder must have a child
    // to be written.
    int WriteObject(KArchive* archive) override { return archive->WriteObject("Child", child.get()); }

    std::unique_ptr<KAnyObject> child;
};

// The number is what the archive stores as classID and makes objects from. The last argument names
// the base class, which decides what kind the class belongs to.
K_IMPLEMENT_CLASS(KTestSettings, 9101, KAnyObject)
K_IMPLEMENT_CLASS(KTestDerivedSettings, 9102, KTestSettings)
K_IMPLEMENT_CLASS(KTestOtherSettings, 9103, KAnyObject)
K_IMPLEMENT_ABSTRACT_CLASS(KTestAbstractSettings, 9104, KTestSettings)
K_IMPLEMENT_CLASS(KTestFailingSettings, 9105, KAnyObject)
K_IMPLEMENT_CLASS(KTestHolder, 9106, KAnyObject)

namespace {

KTestSettings Settings(int value, const std::string& name)
{
    KTestSettings s;
    s.value = value;
    s.name = name;
    return s;
}

using ArchiveObjects = ArchiveFixture;

}

TEST_F(ArchiveObjects, AnObjectElementRecordsTheClassAndNumbersAnonymousOnes)
{
    // The object holds 1 while its element shows ref 2: it takes the counter as it stands after
    // the integer, and its element then takes the next number.
    KTestSettings object = Settings(5, "five");
    ASSERT_EQ(archive.WriteObject("", 7), 0);
    ASSERT_EQ(archive.WriteObject("", object), 0);
    EXPECT_EQ(object.ArchiveReference(0), 1);
    EXPECT_EQ(archive.GetContents(),
              Document("<INT ref=\"1\">7</INT>\r\n"
                       "<SETTINGS type=\"KTestSettings\" classID=\"9101\" ref=\"2\">\r\n"
                       "<Value>5</Value>\r\n<Name>five</Name>\r\n</SETTINGS>\r\n"));

    // The very first write: a counter of 0 gives the object no number, the element ref 1.
    KArchiveXML fresh("", 0, false, "");
    ASSERT_EQ(fresh.SetContents("", false), 0);
    KTestSettings first;
    ASSERT_EQ(fresh.WriteObject("", &first), 0);
    // The object was given the counter's starting value 0, which counts as having no number yet.
    EXPECT_EQ(first.ArchiveReference(0), 0);
    EXPECT_NE(fresh.GetContents().find("<SETTINGS type=\"KTestSettings\" classID=\"9101\" ref=\"1\">"),
              std::string::npos);
}

TEST_F(ArchiveObjects, AnObjectKeepsTheNumberItWasGivenEarlierInTheRun)
{
    // A, its Value and its Name use numbers 1 to 3 and the anonymous integer 4. The object got 0
    // at A, so it takes 4 when B is written, and keeps that at C although the counter has moved
    // on.
    KTestSettings object;
    archive.WriteObject("A", object);
    EXPECT_EQ(object.ArchiveReference(0), 0);
    archive.WriteObject("", 1);
    archive.WriteObject("B", object);
    EXPECT_EQ(object.ArchiveReference(0), 4);
    archive.WriteObject("C", object);
    EXPECT_EQ(object.ArchiveReference(0), 4);
}

TEST_F(ArchiveObjects, NamedObjectsRoundTripThroughEveryReader)
{
    KTestSettings stored = Settings(42, "answer");
    KTestDerivedSettings derived;
    derived.value = 3;
    derived.name = "three";
    derived.extra = 2.5;
    ASSERT_EQ(archive.WriteObject("Plain", &stored), 0);
    // Written through a base pointer, yet the element records the object's real class, 9102; the
    // read below depends on that.
    KAnyObject* held = &derived;
    ASSERT_EQ(archive.WriteObject("Derived", &held), 0);

    // Into an object given.
    KTestSettings into;
    EXPECT_EQ(archive.ReadObject("Plain", into), 0);
    EXPECT_EQ(into.value, 42);
    EXPECT_EQ(into.name, "answer");

    // Made from the stored class number.
    KAnyObject* made = nullptr;
    EXPECT_EQ(archive.ReadObject("Derived", made), 0);
    // An object made by a read belongs to the caller.
    std::unique_ptr<KAnyObject> owned(made);
    const auto* asDerived = dynamic_cast<KTestDerivedSettings*>(made);
    ASSERT_NE(asDerived, nullptr);
    EXPECT_EQ(asDerived->value, 3);
    EXPECT_EQ(asDerived->name, "three");
    EXPECT_EQ(asDerived->extra, 2.5);

    // Through a pointer to the variable.
    KAnyObject* viaPointer = nullptr;
    EXPECT_EQ(archive.ReadObject("Plain", &viaPointer), 0);
    std::unique_ptr<KAnyObject> owned2(viaPointer);
    ASSERT_NE(dynamic_cast<KTestSettings*>(viaPointer), nullptr);
    EXPECT_EQ(static_cast<KTestSettings*>(viaPointer)->value, 42);
}

TEST_F(ArchiveObjects, SubObjectsAreReadFromInsideTheirOwner)
{
    // Both objects on the way carry their class. Only the inner one is made from its class number,
    // since the outer one is read into an object that is given.
    KTestHolder holder;
    holder.child.reset(new KTestSettings(Settings(9, "inner")));
    ASSERT_EQ(archive.WriteObject("Outer", holder), 0);
    // A value of the same name at the top must not be taken for the inner one.
    ASSERT_EQ(archive.WriteObject("Value", -1), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<Outer type=\"KTestHolder\" classID=\"9106\">\r\n"
                       "<Child type=\"KTestSettings\" classID=\"9101\">\r\n"
                       "<Value>9</Value>\r\n<Name>inner</Name>\r\n</Child>\r\n</Outer>\r\n"
                       "<Value>-1</Value>\r\n"));

    // The read has to enter Outer and then Child before it looks for Value: taking the one at the
    // top would give -1 instead of 9.
    KTestHolder read;
    ASSERT_EQ(archive.ReadObject("Outer", read), 0);
    const auto* child = dynamic_cast<KTestSettings*>(read.child.get());
    ASSERT_NE(child, nullptr);
    EXPECT_EQ(child->value, 9);
    EXPECT_EQ(child->name, "inner");
}

TEST_F(ArchiveObjects, WritingAnObjectAgainRenewsItsClassAndKeepsItsPlace)
{
    // Item stands between two other elements so that its place can be checked. The second write
    // brings another class, so type, classID and members must all change, while After stays last.
    KTestSettings first = Settings(1, "one");
    KTestDerivedSettings second;
    second.value = 2;
    second.extra = 0.5;
    archive.WriteObject("Before", 0);
    archive.WriteObject("Item", first);
    archive.WriteObject("After", 0);
    ASSERT_EQ(archive.WriteObject("Item", second), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<Before>0</Before>\r\n"
                       "<Item type=\"KTestDerivedSettings\" classID=\"9102\">\r\n"
                       "<Value>2</Value>\r\n<Name/>\r\n<Extra>0.5</Extra>\r\n</Item>\r\n"
                       "<After>0</After>\r\n"));
}

TEST_F(ArchiveObjects, AnObjectOfAnotherClassIsRefusedUntouched)
{
    KTestSettings stored = Settings(5, "x");
    archive.WriteObject("Item", stored);

    KTestOtherSettings other;
    // A marker: the classes are compared before any member is read, so it must still be there
    // after the refusal.
    other.other = 77;
    EXPECT_EQ(archive.ReadObject("Item", other), 1101);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1101});
    EXPECT_EQ(other.other, 77);

    // A derived object is not of the stored class either.
    KTestDerivedSettings derived;
    // The variable is not null, so the class is checked and nothing is made. This read wants
    // exactly the stored class, and a KTestDerivedSettings is refused for an element of its base
    // class.
    KAnyObject* held = &derived;
    EXPECT_EQ(archive.ReadObject("Item", held), 1101);
    EXPECT_EQ(held, &derived);
    EXPECT_EQ(derived.value, 0);
}

TEST_F(ArchiveObjects, AClassThatCannotBeMadeLeavesTheVariableNull)
{
    // One number no class here has, one of an abstract class, a negative one, a larger one and an
    // empty one: all end in 1102 with the variable still null.
    for (const char* classID : {"9999", "9104", "-5", "70000", ""}) {
        Load(std::string("<Item type=\"Whatever\" classID=\"") + classID + "\"><Value>1</Value></Item>");
        KAnyObject* made = nullptr;
        EXPECT_EQ(archive.ReadObject("Item", made), 1102) << classID;
        EXPECT_EQ(made, nullptr);
        EXPECT_EQ(ErrorCodes(), std::vector<int>{1102});
    }
}

TEST_F(ArchiveObjects, MissingObjectsAndFailingMembers)
{
    KTestSettings object = Settings(3, "kept");
    KAnyObject* none = nullptr;
    EXPECT_EQ(archive.ReadObject("Absent", object), 1104);
    EXPECT_EQ(archive.ReadObject("Absent", none), 1104);
    EXPECT_EQ(archive.ReadObject("", none), 1104);
    // The null pointer is reported although the element is missing too. Matrices and object arrays
    // do it the other way round and report the missing element first.
    EXPECT_EQ(archive.ReadObject("Absent", static_cast<KAnyObject**>(nullptr)), 1103);
    EXPECT_EQ(none, nullptr);
    EXPECT_EQ(object.value, 3);

    // The object's own failures lie below the archive's entry; what was made stays made.
    KTestFailingSettings failing;
    EXPECT_EQ(archive.WriteObject("Failing", failing), 1114);
    // The member's 1144 comes first and the archive's 1114 last. The element stays in the
    // document, as the next read shows by finding it.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1144, 1114}));
    KAnyObject* made = nullptr;
    // A failure code does not mean that no object was made: the variable holds one whose members
    // could not be read, and the caller has to delete it.
    EXPECT_EQ(archive.ReadObject("Failing", made), 1100);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1113, 1100}));
    ASSERT_NE(made, nullptr);
    EXPECT_EQ(made->GetClassID(), 9105);
    delete made;
}

TEST_F(ArchiveObjects, WritesThatAreRefusedChangeNothing)
{
    KTestSettings object;
    const std::string before = archive.GetContents();
    EXPECT_EQ(archive.WriteObject("a b", object), 1144);
    EXPECT_EQ(archive.WriteObject("1abc", &object), 1144);
    EXPECT_EQ(archive.WriteObject("Null", static_cast<KAnyObject*>(nullptr)), 1114);
    EXPECT_EQ(archive.WriteObject("Null", static_cast<KAnyObject**>(nullptr)), 1114);
    EXPECT_EQ(archive.GetContents(), before);

    KArchiveXML readOnly("", 0, false, "");
    ASSERT_EQ(readOnly.SetContents("", true), 0);
    // The same name gave 1144 above; on a read-only archive 1115 comes back instead, so that check
    // comes before the one of the name.
    EXPECT_EQ(readOnly.WriteObject("a b", object), 1115);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1115});
    EXPECT_EQ(object.ArchiveReference(0), 0);
}

// The polymorphic read takes the first child whose class fits, whatever its name.
TEST_F(ArchiveObjects, APolymorphicReadMakesTheStoredClassWhenItIsOfTheKind)
{
    // Count has no class number and the number of Unknown belongs to no class, so both are passed
    // over. Controller is the first that fits, and Later is never reached.
    Load("<Count>3</Count>\r\n<Unknown classID=\"9999\"/>\r\n"
         "<Controller type=\"KTestDerivedSettings\" classID=\"9102\">"
         "<Value>8</Value><Name>board</Name><Extra>1.5</Extra></Controller>\r\n"
         "<Later type=\"KTestSettings\" classID=\"9101\"><Value>1</Value><Name/></Later>\r\n");

    // Null variable: any class of the kind.
    KAnyObject* object = nullptr;
    // The second argument is the class number of the kind wanted. 10 lets in the settings classes
    // here and KTestFailingSettings in a later test, which have only KAnyObject in common.
    ASSERT_EQ(archive.ReadPolymorfObject(object, 10), 0);
    std::unique_ptr<KAnyObject> owned(object);
    const auto* derived = dynamic_cast<KTestDerivedSettings*>(object);
    ASSERT_NE(derived, nullptr);
    EXPECT_EQ(derived->value, 8);
    EXPECT_EQ(derived->extra, 1.5);

    // A plain base object is replaced by the stored derived class.
    KAnyObject* base = new KTestSettings;
    // The read releases the object it replaces, so the variable must hold one made with new. Its
    // address is different afterwards, and the caller owns the new object.
    ASSERT_EQ(archive.ReadPolymorfObject(base, 10), 0);
    owned.reset(base);
    ASSERT_NE(dynamic_cast<KTestDerivedSettings*>(base), nullptr);
    EXPECT_EQ(static_cast<KTestDerivedSettings*>(base)->name, "board");

    // An object of the stored class is read in place.
    KTestDerivedSettings inPlace;
    // This object is not made with new, so the call works only because its class is exactly the
    // stored one; a replacement would release it.
    KAnyObject* same = &inPlace;
    ASSERT_EQ(archive.ReadPolymorfObject(same, 10), 0);
    EXPECT_EQ(same, &inPlace);
    EXPECT_EQ(inPlace.value, 8);
}

TEST_F(ArchiveObjects, APolymorphicReadNeverMakesOrTakesAClassOutsideTheKind)
{
    // A can be made but is of another kind than the settings; B is of the settings kind but cannot
    // be made.
    Load("<A type=\"KTestOtherSettings\" classID=\"9103\"><Other>4</Other></A>\r\n"
         "<B type=\"KTestAbstractSettings\" classID=\"9104\"/>\r\n");

    // Nothing of the settings kind can be made: the other class is passed over.
    KAnyObject* object = nullptr;
    EXPECT_EQ(archive.ReadPolymorfObject(object, 9102), 1104);
    EXPECT_EQ(object, nullptr);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1104});

    // The variable's own object is released only once its replacement exists.
    KTestSettings* kept = new KTestSettings(Settings(6, "kept"));
    object = kept;
    // A is passed over as being of another kind. B is of kind 9101 and derives from the class of
    // the object held, so it is chosen, and making it fails: 1140, where 1104 means that no child
    // fitted.
    EXPECT_EQ(archive.ReadPolymorfObject(object, 9101), 1140);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1140});
    EXPECT_EQ(object, kept);
    EXPECT_EQ(kept->value, 6);

    // A stored class that derives from the object's but lies outside the kind asked for
    // leaves the object alone.
    Load("<C type=\"KTestDerivedSettings\" classID=\"9102\"><Value>1</Value></C>\r\n");
    // Kind 9103 does not include class 9102, even though the stored class would suit the object
    // held.
    EXPECT_EQ(archive.ReadPolymorfObject(object, 9103), 1104);
    EXPECT_EQ(object, kept);
    EXPECT_EQ(kept->value, 6);

    // A stored class unrelated to the object's is passed over too.
    Load("<D type=\"KTestOtherSettings\" classID=\"9103\"><Other>4</Other></D>\r\n");
    // Here the kind does include the stored class, but KTestOtherSettings does not derive from
    // KTestSettings, so it may not replace the object held.
    EXPECT_EQ(archive.ReadPolymorfObject(object, 10), 1104);
    EXPECT_EQ(object, kept);
    // None of the three failed reads released it, so it still belongs to the test.
    delete kept;
}

TEST_F(ArchiveObjects, APolymorphicReadWhoseMembersFailKeepsTheObject)
{
    Load("<F type=\"KTestFailingSettings\" classID=\"9105\"/>\r\n");
    KAnyObject* object = nullptr;
    // The class can be made but its Missing member is absent: 1113 from the member, 1139 from the
    // archive. The new object stays in the variable for the caller to delete.
    EXPECT_EQ(archive.ReadPolymorfObject(object, 10), 1139);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1113, 1139}));
    ASSERT_NE(object, nullptr);
    delete object;
}

TEST_F(ArchiveObjects, AnonymousObjectArrayOfPointers)
{
    KTestSettings a = Settings(1, "a");
    KTestDerivedSettings b;
    b.value = 2;
    b.extra = 0.25;
    KTestOtherSettings c;
    c.other = 3;
    // Three objects of different classes. This form records no class for the array or its cells,
    // so a reader must supply objects of matching classes in the same order.
    KAnyObject* objects[] = {&a, &b, &c};
    ASSERT_EQ(archive.WriteObject("", objects, 3), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<ARRAY ref=\"1\">\r\n"
                       "<cell0>\r\n<Value>1</Value>\r\n<Name>a</Name>\r\n</cell0>\r\n"
                       "<cell1>\r\n<Value>2</Value>\r\n<Name/>\r\n<Extra>0.25</Extra>\r\n</cell1>\r\n"
                       "<cell2>\r\n<Other>3</Other>\r\n</cell2>\r\n"
                       "</ARRAY>\r\n"));

    // Reading fewer objects ignores the cells beyond them.
    KTestSettings ra;
    KTestDerivedSettings rb;
    KAnyObject* into[] = {&ra, &rb};
    // The third cell is left unread without an error. The array counts as read all the same, so
    // the next anonymous read does not go on with that cell.
    ASSERT_EQ(archive.ReadObject("", into, 2), 0);
    EXPECT_EQ(ra.name, "a");
    EXPECT_EQ(rb.value, 2);
    EXPECT_EQ(rb.extra, 0.25);
    // The one anonymous array has been read.
    EXPECT_EQ(archive.ReadObject("", into, 2), 1108);
}

TEST_F(ArchiveObjects, NamedContiguousObjectArray)
{
    KTestSettings sensors[3] = {Settings(10, "x"), Settings(20, "y"), Settings(30, "z")};
    // The last argument is the size of one object: the archive gets a pointer to the base class,
    // which does not tell how far apart the objects lie.
    ASSERT_EQ(archive.WriteObject("Sensors", sensors, 3, static_cast<int>(sizeof(KTestSettings))), 0);
    const std::string text = archive.GetContents();
    // Objects side by side share one class, so the array element records it once. In a named array
    // the cells take the array's name and their index, not "cell".
    EXPECT_NE(text.find("<Sensors type=\"KTestSettings\" classID=\"9101\">\r\n<Sensors0>\r\n<Value>10</Value>"),
              std::string::npos);
    EXPECT_NE(text.find("<Sensors2>\r\n<Value>30</Value>\r\n<Name>z</Name>\r\n</Sensors2>"), std::string::npos);

    KTestSettings read[3];
    ASSERT_EQ(archive.ReadObject("Sensors", read, 3, static_cast<int>(sizeof(KTestSettings))), 0);
    for (int i = 0; i < 3; ++i) {
        EXPECT_EQ(read[i].value, sensors[i].value);
        EXPECT_EQ(read[i].name, sensors[i].name);
    }

    // Written again, shorter: the old cells go with the old element, which keeps its class.
    ASSERT_EQ(archive.WriteObject("Sensors", sensors, 1, static_cast<int>(sizeof(KTestSettings))), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<Sensors type=\"KTestSettings\" classID=\"9101\">\r\n"
                       "<Sensors0>\r\n<Value>10</Value>\r\n<Name>x</Name>\r\n</Sensors0>\r\n</Sensors>\r\n"));
}

TEST_F(ArchiveObjects, AMissingCellLeavesItsObjectAlone)
{
    // There is no List1. The elements carry no class either, which does not matter when reading
    // into objects that are given.
    Load("<List><List0><Value>1</Value><Name/></List0><List2><Value>3</Value><Name/></List2></List>");
    KTestSettings objects[3] = {Settings(0, ""), Settings(-2, "untouched"), Settings(0, "")};
    KAnyObject* into[] = {&objects[0], &objects[1], &objects[2]};
    // A missing cell is no error, unlike a missing row of a matrix. The caller learns of it only
    // from the object that did not change.
    EXPECT_EQ(archive.ReadObject("List", into, 3), 0);
    EXPECT_EQ(objects[0].value, 1);
    EXPECT_EQ(objects[1].value, -2);
    EXPECT_EQ(objects[1].name, "untouched");
    EXPECT_EQ(objects[2].value, 3);
}

TEST_F(ArchiveObjects, ObjectArrayFailures)
{
    KTestSettings good = Settings(1, "good");
    KTestFailingSettings failing;
    // The failing object stands in the middle, so the last cell shows whether the loop went on
    // after the failure.
    KAnyObject* objects[] = {&good, &failing, &good};

    // One object's failure does not stop the others.
    EXPECT_EQ(archive.WriteObject("Mixed", objects, 3), 1117);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1144, 1117}));
    EXPECT_NE(archive.GetContents().find("<Mixed2>"), std::string::npos);
    KTestSettings r0;
    KTestFailingSettings r1;
    KTestSettings r2;
    KAnyObject* into[] = {&r0, &r1, &r2};
    // Cell 1 exists, but its object finds no Missing member. The code is 1105, yet r0 and r2 are
    // filled: a failed array read can leave good objects behind.
    EXPECT_EQ(archive.ReadObject("Mixed", into, 3), 1105);
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1113, 1105}));
    EXPECT_EQ(r0.name, "good");
    EXPECT_EQ(r2.name, "good");

    // A missing array is reported before a missing buffer.
    EXPECT_EQ(archive.ReadObject("Absent", static_cast<KAnyObject**>(nullptr), 1), 1108);
    EXPECT_EQ(archive.ReadObject("Mixed", static_cast<KAnyObject**>(nullptr), 1), 1106);
    EXPECT_EQ(archive.ReadObject("Mixed", static_cast<KAnyObject*>(nullptr), 1, 8), 1106);
    // A null entry among the objects refuses the read, as a null array does.
    KAnyObject* withNull[] = {&r0, nullptr};
    EXPECT_EQ(archive.ReadObject("Mixed", withNull, 2), 1106);

    // Refused writes leave the document as it was.
    const std::string before = archive.GetContents();
    EXPECT_EQ(archive.WriteObject("a b", objects, 3), 1144);
    // The first entry is a valid object, yet nothing of it is written: the entries are checked
    // before the document is changed.
    EXPECT_EQ(archive.WriteObject("Nulls", withNull, 2), 1117);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1117});
    EXPECT_EQ(archive.WriteObject("Nulls", static_cast<KAnyObject**>(nullptr), 2), 1117);
    // A null array is refused even for 0 objects, unlike a matrix of no rows, because this form
    // takes the class it records from the object pointed to.
    EXPECT_EQ(archive.WriteObject("Nulls", static_cast<KAnyObject*>(nullptr), 0, 8), 1117);
    EXPECT_EQ(archive.GetContents(), before);
    KArchiveXML readOnly("", 0, false, "");
    ASSERT_EQ(readOnly.SetContents("", true), 0);
    EXPECT_EQ(readOnly.WriteObject("List", objects, 3), 1115);
    EXPECT_EQ(readOnly.WriteObject("List", &good, 1, static_cast<int>(sizeof good)), 1115);

    // No objects: an element without cells that still records the class given.
    ASSERT_EQ(archive.WriteObject("Empty", &good, 0, static_cast<int>(sizeof good)), 0);
    // The count is 0, so good is not written; it only supplies the class.
    EXPECT_NE(archive.GetContents().find("<Empty type=\"KTestSettings\" classID=\"9101\"/>"), std::string::npos);
    EXPECT_EQ(archive.ReadObject("Empty", into, 0), 0);
}

TEST_F(ArchiveObjects, ObjectsInsideArrayCellsReadTheirOwnSubObjects)
{
    // The two children have different classes. The cells do not record the class of a holder, but
    // each Child element does record its own.
    KTestHolder holders[2];
    holders[0].child.reset(new KTestSettings(Settings(1, "first")));
    holders[1].child.reset(new KTestOtherSettings);
    static_cast<KTestOtherSettings*>(holders[1].child.get())->other = 2;
    KAnyObject* objects[] = {&holders[0], &holders[1]};
    ASSERT_EQ(archive.WriteObject("Holders", objects, 2), 0);

    // These holders start without a child, so what they hold afterwards was made from the class
    // numbers in the cells.
    KTestHolder read[2];
    KAnyObject* into[] = {&read[0], &read[1]};
    // Both cells contain an element named Child. Each holder must find the one in its own cell, or
    // the second would get the first one's KTestSettings.
    ASSERT_EQ(archive.ReadObject("Holders", into, 2), 0);
    ASSERT_NE(dynamic_cast<KTestSettings*>(read[0].child.get()), nullptr);
    EXPECT_EQ(static_cast<KTestSettings*>(read[0].child.get())->name, "first");
    ASSERT_NE(dynamic_cast<KTestOtherSettings*>(read[1].child.get()), nullptr);
    EXPECT_EQ(static_cast<KTestOtherSettings*>(read[1].child.get())->other, 2);
}
