/*
 * Writes fixed-size event records into a ring and keeps the tables that name their numbers. The
 * static calls copy instance_ once and work on that copy, returning at once when it is null, so
 * events and names count only between CreateInstance and DestroyInstance. Names go through
 * Register under one lock per table, while LogEvent takes none. Keys formed here must match those
 * the dumps look up.
 */
#include "log/KLogger.h"

#include "log/KLogEventType.h"
#include "util/KMutexLocker.h"
#include "util/KThreadId.h"
#include "util/KTime.h"

#include <cstdint>
#include <sys/time.h>

KLogger* KLogger::instance_ = nullptr;
thread_local int KLogger::errorEventsHeld_ = 0;

KLogger::KLogger()
{
    const std::pair<int32_t, const char*> eventTypes[] = {
        {kLogRootError, "Root_error"},       {kLogCascadeError, "Cascade_error"},
        {kLogDismissedError, "Dismissed_error"}, {kLogStateChange, "State_change"},
        {kLogNotify, "Notify"},              {kLogUpdate, "Update"},
        {kLogConstruction, "Construction"},  {kLogDestruction, "Destruction"},
        {kLogAssertion, "Assertion"},        {kLogTimingPointQuoted, "Timing_point"},
        {kLogTimingPoint, "Timing_point"},
    };
    for (const auto& type : eventTypes)
        tables_[EventTypes].emplace(type.first, type.second);

    // One clock reading feeds both reference times, so they name the same instant. The
    // milliseconds are cut, not rounded: 999999 microseconds give 999.
    timeval now {};
    gettimeofday(&now, nullptr);
    referenceTimeB_.seconds = static_cast<int32_t>(now.tv_sec);
    referenceTimeB_.microseconds = static_cast<int32_t>(now.tv_usec);
    referenceTimeA_.seconds = static_cast<int32_t>(now.tv_sec);
    referenceTimeA_.milliseconds = static_cast<uint16_t>(now.tv_usec / 1000);

    // The trailing parentheses zero the records; the dumps recognise an unused slot by its zeros.
    records_.reset(new KLogRecord[kCapacity]());
}

KLogger::~KLogger()
{
    if (instance_ == this)
        instance_ = nullptr;
}

void KLogger::CreateInstance()
{
    if (!instance_)
        instance_ = new KLogger;
}

void KLogger::DestroyInstance()
{
    KLogger* logger = instance_;
    instance_ = nullptr;
    // The pointer is already null here, so no call that starts during the pause picks up the
    // logger.
    KSleep(10);
    delete logger;
}

void KLogger::LogEvent(int32_t eventType, int32_t code, int32_t classNumber, int32_t number,
                       uint32_t object, uint32_t extra)
{
    KLogger* logger = instance_;
    if (!logger || (errorEventsHeld_ > 0 && (eventType == kLogRootError || eventType == kLogCascadeError)))
        return;
    // The count starts at 0xFFFFFFFF, so the first event wraps it to 0 and lands in slot 0. As
    // 131072 is a power of two, a later wrap of the count also leads from slot 131071 to slot 0.
    ++logger->count_;
    // The capacity is the constant, so that the slot is a mask rather than a division.
    KLogRecord& r = logger->records_[logger->count_ % kCapacity];
    timeval now {};
    gettimeofday(&now, nullptr);
    r.seconds = static_cast<uint32_t>(now.tv_sec);
    r.microseconds = static_cast<uint32_t>(now.tv_usec);
    r.eventType = eventType;
    r.code = code;
    r.classNumber = classNumber;
    r.number = number;
    r.object = object;
    r.extra = extra;
    r.thread = KGetCurrentThreadId();
}

void KLogger::Register(NameTable table, int32_t key, const std::string& text)
{
    KMutexLocker locker(&tableLocks_[table]);
    tables_[table].emplace(key, text);
}

void KLogger::RegisterEventTypeDescription(int32_t eventType, const std::string& text)
{
    if (KLogger* logger = instance_)
        logger->Register(EventTypes, eventType, text);
}

void KLogger::RegisterClassName(int32_t classNumber, const std::string& text)
{
    if (KLogger* logger = instance_)
        logger->Register(Classes, classNumber, text);
}

void KLogger::RegisterStateName(int32_t classNumber, int32_t state, const std::string& text)
{
    // Class 12, state 3 gives key 1203. States must stay below 100: state 103 of class 12 would
    // share key 1303 with state 3 of class 13.
    if (KLogger* logger = instance_)
        logger->Register(States, classNumber * 100 + state, text);
}

void KLogger::RegisterTimingPointName(int32_t classNumber, int32_t point, const std::string& text)
{
    if (KLogger* logger = instance_)
        logger->Register(TimingPoints, classNumber * 100 + point, text);
}

void KLogger::RegisterObjectName(const void* object, const std::string& text)
{
    if (KLogger* logger = instance_)
        logger->Register(Objects, static_cast<int32_t>(Identity(object)), text);
}

void KLogger::RegisterThreadName(const std::string& text)
{
    if (KLogger* logger = instance_)
        logger->Register(Threads, static_cast<int32_t>(KGetCurrentThreadId()), text);
}

void KLogger::UnregisterObject(const void* object)
{
    KLogger* logger = instance_;
    if (!logger)
        return;
    // A later object may get the same address; as the first text stays, it would keep the old name
    // unless the entry goes.
    KMutexLocker locker(&logger->tableLocks_[Objects]);
    logger->tables_[Objects].erase(static_cast<int32_t>(Identity(object)));
}

uint32_t KLogger::Identity(const void* object)
{
    // The low 32 bits of the address: unique among live objects of one process in practice,
    // and the same value in the record and in the object table.
    return static_cast<uint32_t>(reinterpret_cast<uintptr_t>(object));
}

std::map<int32_t, std::string> KLogger::CopyNameTable(NameTable table) const
{
    KMutexLocker locker(&tableLocks_[table]);
    return tables_[table];
}
