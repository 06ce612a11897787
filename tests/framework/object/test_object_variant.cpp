// Built once per deliverable variant: the registry's bounds and the refused-notification text.
#include "error/KErrorHandler.h"
#include "object/KAnyObject.h"
#include "test_classes.h"

#include <gtest/gtest.h>

#include <memory>

K_IMPLEMENT_CLASS(KTestBase, 9001, KAnyObject)
K_IMPLEMENT_CLASS(KTestDerived, 9002, KTestBase)
K_IMPLEMENT_CLASS(KTestOther, 9003, KAnyObject)

#if defined(KBUILD_API)
const int kClassNumbers = 13000;
// The number of records the registry holds, root class included; far smaller than the range of
// class numbers.
const int kRecords = 599;
#else
const int kClassNumbers = 15000;
const int kRecords = 600;
#endif

TEST(RegistryBounds, NumbersAtTheEdgeOfTheIndex)
{
    static KTestOther prototype;
    // Both records carry number 0, yet they are looked up by the number passed to RegisterClass().
    // The highest usable one is kClassNumbers - 1.
    static const KClassInfo last = {"Last", 0, &prototype, &KAnyObject::classInfo, &KAnyObject::classInfo};
    static const KClassInfo beyond = {"Beyond", 0, &prototype, &KAnyObject::classInfo, &KAnyObject::classInfo};
    KAnyObject::RegisterClass(&last, kClassNumbers - 1);
    KAnyObject::RegisterClass(&beyond, kClassNumbers);
    std::unique_ptr<KAnyObject> created(KAnyObject::CreateInstance(kClassNumbers - 1));
    EXPECT_NE(created, nullptr);
    EXPECT_EQ(KAnyObject::GetClassInfo(kClassNumbers), nullptr);
    EXPECT_EQ(KAnyObject::IsKindOf(kClassNumbers, 10), 0);
}

// Fills the free places and then offers five records more. The registry stays full for the rest of
// the process, so a test that needs to register a record must run before this one.
TEST(RegistryBounds, AFullRegistryIgnoresFurtherRecords)
{
    static KTestOther prototype;
    static KClassInfo records[700];
    int registered = 0;
    for (int n = 0; n < kClassNumbers; ++n)
        registered += KAnyObject::GetClassInfo(n) != nullptr;
    ASSERT_LT(registered, kRecords);

    // With 20 classes present and room for 600, this makes 585 attempts, of which 580 must be
    // accepted.
    const int attempts = kRecords - registered + 5;
    ASSERT_LE(attempts, 700);
    int accepted = 0;
    for (int i = 0; i < attempts; ++i) {
        // At most 700 numbers from 5000 up are used, which stays inside the index of either build.
        const int number = 5000 + i;
        records[i] = {"Filler", static_cast<int16_t>(number), &prototype, &KAnyObject::classInfo,
                      &KAnyObject::classInfo};
        KAnyObject::RegisterClass(&records[i], number);
        // Comparing the address counts a record only if it was itself taken, not if the number
        // already had another one.
        accepted += KAnyObject::GetClassInfo(number) == &records[i];
    }
    EXPECT_EQ(registered + accepted, kRecords);
    EXPECT_EQ(KAnyObject::CreateInstance(5000 + attempts - 1), nullptr);
}

// The API build names the subject's own class in the text, while the other builds use a fixed
// KAnyObject text. The entry is at index 1 because a root is planted first.
TEST(NotifyText, RefusedNotificationEntry)
{
    KTestDerived subject;
    KTestBase observer;
    observer.updateResult = 1;
    subject.Attach(&observer);
    KErrorHandler::GetInstance()->SetRootError(5, "root");
    EXPECT_EQ(subject.Notify(), 1001);
#if defined(KBUILD_API)
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "KTestDerived->Notify(): Error (KANYOBJECT_ERROR_NOTIFY)");
#else
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1), "KAnyObject::Notify() Error \n\t (KANYOBJECT_ERROR_NOTIFY)");
#endif
}
