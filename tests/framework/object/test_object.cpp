/*
 * Exercises the class registry, cloning and the observer lists of KAnyObject, using the three
 * classes registered here under 9001 to 9003. The registry belongs to the whole process, so a
 * record added by one test would still be there for the next. Observer tests get a new subject and
 * new observers each time, while the error tree is reached through GetInstance() and has to be
 * given a known root before its entries are checked.
 */
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "object/KAnyObject.h"
#include "test_classes.h"

#include <gtest/gtest.h>

#include <memory>

K_IMPLEMENT_CLASS(KTestBase, 9001, KAnyObject)
K_IMPLEMENT_CLASS(KTestDerived, 9002, KTestBase)
K_IMPLEMENT_CLASS(KTestOther, 9003, KAnyObject)

namespace {

// Looks up each number from 0 to 14999 and adds 1 for every one that has a record, so two calls
// around a registration show whether it took a new number.
int RegisteredClassCount()
{
    int count = 0;
    for (int n = 0; n < 15000; ++n)
        count += KAnyObject::GetClassInfo(n) != nullptr;
    return count;
}

}

TEST(ClassRegistry, CreatesObjectsOfExactlyTheRegisteredClass)
{
    std::unique_ptr<KAnyObject> object(KAnyObject::CreateInstance(9002));
    ASSERT_NE(object, nullptr);
    EXPECT_EQ(object->GetClassID(), 9002);
    EXPECT_STREQ(object->GetClassName(), "KTestDerived");
    EXPECT_NE(dynamic_cast<KTestDerived*>(object.get()), nullptr);

    // Number 10 is the root class itself, which can be created like its descendants.
    std::unique_ptr<KAnyObject> root(KAnyObject::CreateInstance(10));
    ASSERT_NE(root, nullptr);
    EXPECT_STREQ(root->GetClassName(), "KAnyObject");
}

TEST(ClassRegistry, CreateInstanceOutsideTheRegistryGivesNull)
{
    // -1 and 15000 lie just outside the index, 9999 and 0 lie inside it but have no record, and
    // 32767 is the largest 16-bit class number.
    for (int n : {-1, 15000, 9999, 0, 32767})
        EXPECT_EQ(KAnyObject::CreateInstance(n), nullptr) << n;
}

TEST(ClassRegistry, FirstRecordForANumberWins)
{
    const int before = RegisteredClassCount();
    // Prototype and record are static because the registry works with pointers to them, which must
    // not dangle after the test.
    static KTestOther impostorPrototype;
    static const KClassInfo impostor = {"Impostor", 9001, &impostorPrototype, &KAnyObject::classInfo,
                                        &KAnyObject::classInfo};
    KAnyObject::RegisterClass(&impostor, 9001);
    EXPECT_EQ(KAnyObject::GetClassInfo(9001), &KTestBase::classInfo);
    EXPECT_EQ(RegisteredClassCount(), before);
}

TEST(ClassRegistry, KindFollowsTheBaseRecords)
{
    struct Case {
        int cls, base, expected;
    };
    // Kind climbs the base records: 9002 reaches 10 by way of 9001. It does not run downwards
    // (9001 is not of kind 9002), and a number without a record is not even of its own kind, as
    // 9999 shows.
    const Case cases[] = {
        {9002, 9002, 1}, {9002, 9001, 1}, {9002, 10, 1}, {9001, 9002, 0},
        {9003, 9001, 0}, {10, 10, 1},     {10, 9001, 0}, {-1, 10, 0},
        {15000, 10, 0},  {9999, 9999, 0},
    };
    for (const Case& c : cases)
        EXPECT_EQ(KAnyObject::IsKindOf(c.cls, c.base), c.expected) << c.cls << " of " << c.base;

    // Every registered class is of kind 10, and 10 is of no other kind.
    for (int n = 0; n < 15000; ++n) {
        if (KAnyObject::GetClassInfo(n)) {
            EXPECT_EQ(KAnyObject::IsKindOf(n, 10), 1) << n;
            EXPECT_EQ(KAnyObject::IsKindOf(n, n), 1) << n;
            if (n != 10) {
                EXPECT_EQ(KAnyObject::IsKindOf(10, n), 0) << n;
            }
        }
    }
    KTestDerived derived;
    EXPECT_EQ(derived.IsObjectKindOf(9001), 1);
    EXPECT_EQ(KTestDerived::classInfo.IsKindOf(9003), 0);
}

TEST(AnyObject, CloneCopiesIntoANewObjectOfTheSameClass)
{
    KTestDerived original;
    original.value = 42;
    std::unique_ptr<KAnyObject> copy(original.Clone());
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy->GetClassID(), 9002);
    EXPECT_EQ(static_cast<KTestDerived*>(copy.get())->value, 42);
}

TEST(AnyObject, CloneOfAnUnregisteredClassIsNull)
{
    // Derives from KAnyObject in C++ but reports a number without a record. Both cloning and the
    // kind test go by the registry, so neither works for it, not even for kind 10.
    class Unregistered : public KAnyObject {
    public:
        int16_t GetClassID() const override { return 9998; }
    };
    Unregistered object;
    EXPECT_EQ(object.Clone(), nullptr);
    EXPECT_EQ(object.IsObjectKindOf(10), 0);
}

TEST(AnyObject, ArchiveReferenceZeroReadsWithoutChanging)
{
    KAnyObject object;
    // Zero is a query and cannot be stored this way: after 17 is set, passing 0 gives 17 back.
    EXPECT_EQ(object.ArchiveReference(0), 0);
    EXPECT_EQ(object.ArchiveReference(17), 17);
    EXPECT_EQ(object.ArchiveReference(0), 17);
    EXPECT_EQ(object.ArchiveReference(-3), -3);
}

class Observers : public ::testing::Test {
protected:
    KAnyObject subject;
    KTestBase first, second, third;
};

TEST_F(Observers, NotifyWithoutObserversResetsTheStatus)
{
    subject.SetStatus(7);
    EXPECT_EQ(subject.Notify(), 0);
    EXPECT_EQ(subject.GetStatus(), 0);
}

TEST_F(Observers, NotifyStopsAtTheFirstRefusingObserver)
{
    subject.Attach(&first);
    subject.Attach(&second);
    subject.Attach(&third);
    // The first observer returns 0 and the walk goes on; the second returns 5 and ends it, so the
    // third is not updated. Notify() reports its own 1001 instead of the 5 and leaves the status
    // at 7.
    second.updateResult = 5;
    subject.SetStatus(7);
    KErrorHandler* tree = KErrorHandler::GetInstance();
    // With a root planted, the refusal must appear as entry 1 behind it.
    tree->SetRootError(1234, "root");

    EXPECT_EQ(subject.Notify(), 1001);
    EXPECT_EQ(first.updates, 1);
    EXPECT_EQ(second.updates, 1);
    EXPECT_EQ(third.updates, 0);
    EXPECT_EQ(subject.GetStatus(), 7);
    EXPECT_EQ(tree->GetLastIndex(), 1);
    EXPECT_EQ(tree->GetErrorCodeAt(1), 1001);
    EXPECT_EQ(tree->GetErrorTextAt(1), "KAnyObject::Notify() Error \n\t (KANYOBJECT_ERROR_NOTIFY)");
}

TEST_F(Observers, ObserverAttachedTwiceIsUpdatedTwiceAndDetachedAtOnce)
{
    subject.Attach(&first);
    subject.Attach(&second);
    subject.Attach(&first);
    EXPECT_EQ(subject.Notify(), 0);
    EXPECT_EQ(first.updates, 2);
    // One call removes both entries of this observer and leaves the other in place.
    subject.Detach(&first);
    ASSERT_EQ(subject.GetObserverList().size(), 1u);
    EXPECT_EQ(subject.GetObserverList()[0], &second);
}

TEST_F(Observers, DetachByClassIsExactDetachKindOfIncludesDerived)
{
    KTestDerived derived;
    KTestOther other;
    subject.Attach(&first);
    subject.Attach(&derived);
    subject.Attach(&other);

    // Removes only observers whose class number is exactly 9001, so the derived 9002 stays
    // attached.
    subject.Detach(9001);
    EXPECT_EQ(subject.HasObserverOfClass(9001), 0);
    EXPECT_EQ(subject.HasObserverOfClass(9002), 1);

    // Attached again so that DetachKindOf() has both an exact and a derived match to remove.
    subject.Attach(&first);
    subject.DetachKindOf(9001);
    ASSERT_EQ(subject.GetObserverList().size(), 1u);
    EXPECT_EQ(subject.GetObserverList()[0], &other);

    subject.DetachAll();
    EXPECT_TRUE(subject.GetObserverList().empty());
}
