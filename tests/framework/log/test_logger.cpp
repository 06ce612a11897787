/*
 * Drives the process-wide event log through its static calls and reads the results straight from
 * memory. LogEvent and the KLog statements fill a ring of fixed-size records, while the Register
 * calls fill separate name tables. The logger is shared and no test here resets it, so the ring
 * tests work relative to the count they find, and the object and thread checks count on those
 * tables being empty beforehand.
 */
#include "error/KErrorMap.h"
#include "log/KLogEventType.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"

#include <gtest/gtest.h>

#include <cstring>
#include <sys/time.h>

TEST(Logger, ExistsFromStartWithItsEventTypes)
{
    KLogger* logger = KLogger::GetInstance();
    ASSERT_NE(logger, nullptr);
    EXPECT_EQ(logger->GetCapacity(), 131072u);
    EXPECT_TRUE(logger->IsEnabled());
    EXPECT_EQ(logger->GetByteOrderStamp(), 1u);
    const auto types = logger->CopyNameTable(KLogger::EventTypes);
    // The table is keyed by the signed event type. Types -1 and 0 are separate keys with the same
    // text, so both count towards the eleven.
    EXPECT_EQ(types.size(), 11u);
    EXPECT_EQ(types.at(-105), "Root_error");
    EXPECT_EQ(types.at(-25), "State_change");
    EXPECT_EQ(types.at(-1), "Timing_point");
    EXPECT_EQ(types.at(0), "Timing_point");
    EXPECT_EQ(KErrorMap::GetInstance()->GetText(120010),
              "KLogger::WriteFormatted() Error  \n\t Empty LogFile Name. (KLOGGER_WRITEFORMATTED_EMPTYNAME)");
}

TEST(Logger, RecordHoldsEveryFieldAndTheTimeOfDay)
{
    KLogger* logger = KLogger::GetInstance();
    timeval before {};
    gettimeofday(&before, nullptr);
    int object = 0;
    KLogger::LogEvent(kLogStateChange, 3, 1421, 77, KLogger::Identity(&object), 0xABCDu);
    // The count leads to the newest record, not to the next free slot, so it is read after the
    // event is logged and reduced modulo the capacity.
    const KLogRecord& r = logger->GetRecords()[logger->GetCount() % logger->GetCapacity()];
    EXPECT_EQ(r.eventType, kLogStateChange);
    EXPECT_EQ(r.code, 3);
    EXPECT_EQ(r.classNumber, 1421);
    EXPECT_EQ(r.number, 77);
    EXPECT_EQ(r.object, KLogger::Identity(&object));
    EXPECT_EQ(r.extra, 0xABCDu);
    EXPECT_NE(r.thread, 0u);
    // Only whole seconds are compared, with five seconds of slack for a slow run. A wall clock
    // that is stepped during the test would break these bounds.
    EXPECT_GE(r.seconds, static_cast<uint32_t>(before.tv_sec));
    EXPECT_LE(r.seconds, static_cast<uint32_t>(before.tv_sec) + 5);
}

TEST(Logger, RingOverwritesTheOldestRecord)
{
    KLogger* logger = KLogger::GetInstance();
    const uint32_t capacity = logger->GetCapacity();
    const uint32_t start = logger->GetCount() + 1;  // the slot sequence number of the next event
    // Exactly one lap: the event with code i lands in slot (start + i) % capacity, so code 0 sits
    // at start and code 131071 in the slot just before it. An event from another thread would
    // shift this.
    for (uint32_t i = 0; i < capacity; ++i)
        KLogger::LogEvent(kLogTimingPoint, static_cast<int32_t>(i), 5, 1, 0, 0);
    const KLogRecord* records = logger->GetRecords();
    EXPECT_EQ(records[start % capacity].code, 0);
    EXPECT_EQ(records[(start + capacity - 1) % capacity].code, static_cast<int32_t>(capacity - 1));

    KLogger::LogEvent(kLogTimingPoint, -1, 6, 2, 0, 0);
    // The count does not wrap with the ring. It was start - 1 at first, and capacity + 1 events
    // bring it to start + capacity, which is the slot of start again.
    EXPECT_EQ(logger->GetCount(), start + capacity);
    EXPECT_EQ(records[start % capacity].code, -1);
    EXPECT_EQ(records[start % capacity].classNumber, 6);
    // Only one record was lost: the slot after the overwritten one still holds code 1 and is now
    // the oldest.
    EXPECT_EQ(records[(start + 1) % capacity].code, 1);
}

// While errors are held, a thread's root and cascade errors go to its error tree only; every
// other event, and the errors once the hold ends, are recorded.
TEST(Logger, HeldErrorsAreNotRecorded)
{
    KLogger* logger = KLogger::GetInstance();
    const uint32_t before = logger->GetCount();
    {
        // The hold lasts as long as this object, so the closing brace ends it before the counts
        // are checked.
        const KLogger::ErrorEventsHeld held;
        KLogger::LogEvent(kLogRootError, 12345, 123, 1, 0, 0);
        KLogger::LogEvent(kLogCascadeError, 12346, 123, 2, 0, 0);
        KLogger::LogEvent(kLogDismissedError, 12345, 123, 3, 0, 0);
    }
    // Of the three events only the dismissed error was recorded, hence one step and not three.
    EXPECT_EQ(logger->GetCount(), before + 1);
    EXPECT_EQ(logger->GetRecords()[logger->GetCount() % logger->GetCapacity()].eventType, kLogDismissedError);
    KLogger::LogEvent(kLogRootError, 12345, 123, 4, 0, 0);
    EXPECT_EQ(logger->GetCount(), before + 2);
}

TEST(Logger, NameTablesKeepTheFirstText)
{
    KLogger::RegisterClassName(42, "KSocketTCP");
    KLogger::RegisterClassName(42, "Other");
    // States and timing points are keyed by class * 100 + number, here 142103, but live in
    // separate tables, so the two texts do not clash.
    KLogger::RegisterStateName(1421, 3, "CONNECTED");
    KLogger::RegisterTimingPointName(1421, 3, "Go()");
    KLogger::RegisterStateName(1420, 103, "reaches the next class");  // key 142103 too
    // A number above 99 runs into the keys of a following class: 1422 * 100 + 150 gives 142350.
    KLogger::RegisterStateName(1422, 150, "x");
    KLogger* logger = KLogger::GetInstance();
    EXPECT_EQ(logger->CopyNameTable(KLogger::Classes).at(42), "KSocketTCP");
    EXPECT_EQ(logger->CopyNameTable(KLogger::States).at(142103), "CONNECTED");
    EXPECT_EQ(logger->CopyNameTable(KLogger::TimingPoints).at(142103), "Go()");
    EXPECT_EQ(logger->GetNameTable(KLogger::States).count(142350), 1u);
}

TEST(Logger, ObjectAndThreadNames)
{
    KLogger* logger = KLogger::GetInstance();
    int a = 0, b = 0;
    KLogger::RegisterObjectName(&a, "a");
    KLogger::UnregisterObject(&b);  // never named: nothing changes
    EXPECT_EQ(logger->GetNameTable(KLogger::Objects).size(), 1u);
    KLogger::UnregisterObject(&a);
    EXPECT_TRUE(logger->GetNameTable(KLogger::Objects).empty());

    // The name goes to the calling thread, so the size of 1 holds only if no other thread has been
    // named.
    KLogger::RegisterThreadName("main");
    EXPECT_EQ(logger->GetNameTable(KLogger::Threads).size(), 1u);
}

TEST(LogEvents, EachStatementFillsTheFieldsOfItsType)
{
    KLogger* logger = KLogger::GetInstance();
    // Returns the record by value, so a copy kept in r does not change when the next statement
    // logs.
    auto last = [logger]() { return logger->GetRecords()[logger->GetCount() % logger->GetCapacity()]; };
    int object = 0;
    const uint32_t id = KLogger::Identity(&object);

    // This statement also registers the class name, which the next check reads from the table.
    KLogConstruction(77, "KSeventySeven", 12, &object);
    EXPECT_EQ(logger->GetNameTable(KLogger::Classes).at(77), "KSeventySeven");
    KLogRecord r = last();
    EXPECT_EQ(r.eventType, kLogConstruction);
    EXPECT_EQ(r.classNumber, 77);
    EXPECT_EQ(r.number, 12);
    EXPECT_EQ(r.object, id);

    KLogStateChange(77, 4, 13, &object);
    r = last();
    EXPECT_EQ(r.eventType, kLogStateChange);
    EXPECT_EQ(r.code, 4);
    EXPECT_EQ(r.number, 13);

    // The argument order differs from KLogStateChange: here the second argument becomes the number
    // and the third the code. A null object is recorded as 0.
    KLogTimingPoint(424, 6, 150, nullptr);
    r = last();
    EXPECT_EQ(r.eventType, kLogTimingPoint);
    EXPECT_EQ(r.code, 150);
    EXPECT_EQ(r.number, 6);
    EXPECT_EQ(r.object, 0u);

    KLogDestruction(77, 14, &object);
    EXPECT_EQ(last().eventType, kLogDestruction);
    // An assertion takes no class, so its record carries class number 0.
    KLogAssertion(15, &object);
    EXPECT_EQ(last().eventType, kLogAssertion);
    EXPECT_EQ(last().classNumber, 0);
}
