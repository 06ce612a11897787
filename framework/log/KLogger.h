#ifndef KLOGGER_H
#define KLOGGER_H

#include "log/KLogRecord.h"
#include "util/KMutex.h"

#include <cstdint>
#include <iosfwd>
#include <map>
#include <memory>
#include <string>

// The event log of the probe process: a ring of 131072 records of constructions,
// destructions, errors, state changes and timing points, and six name tables that turn the
// numbers of a record into words. There is at most one logger per process; every operation
// acts on it and does nothing while there is none, so callers never test for it.
//
// LogEvent is on every hot path: it neither locks nor allocates.
class KLogger {
public:
    static const uint32_t kCapacity = 131072;

    enum NameTable { EventTypes, Classes, States, TimingPoints, Objects, Threads, kNameTableCount };

    // Reference times taken at construction: as the C library's ftime and gettimeofday give them.
    struct MillisecondTime {
        int32_t seconds;
        uint16_t milliseconds;
        int16_t timezoneMinutes;
        int16_t daylightFlag;
    };
    struct MicrosecondTime {
        int32_t seconds;
        int32_t microseconds;
    };

    KLogger();
    ~KLogger();
    KLogger(const KLogger&) = delete;
    KLogger& operator=(const KLogger&) = delete;

    static KLogger* GetInstance() { return instance_; }

    // Makes and publishes the process's logger, unless one exists.
    static void CreateInstance();

    // Clears the process-wide pointer, waits 10 ms for callers in flight, destroys the logger.
    static void DestroyInstance();

    static void LogEvent(int32_t eventType, int32_t code, int32_t classNumber, int32_t number,
                         uint32_t object, uint32_t extra);

    // While one lives on a thread, the root and cascade errors of that thread are not recorded
    // (the error tree still takes them). A reader of a port that anyone may send to drops what it
    // cannot read and records that once, itself: a sender of junk then cannot wash the ring out.
    class ErrorEventsHeld {
    public:
        ErrorEventsHeld() { ++errorEventsHeld_; }
        ~ErrorEventsHeld() { --errorEventsHeld_; }
        ErrorEventsHeld(const ErrorEventsHeld&) = delete;
        ErrorEventsHeld& operator=(const ErrorEventsHeld&) = delete;
    };

    // Each enters (key, text) unless the key is present; the first text stays.
    static void RegisterEventTypeDescription(int32_t eventType, const std::string& text);
    static void RegisterClassName(int32_t classNumber, const std::string& text);
    static void RegisterStateName(int32_t classNumber, int32_t state, const std::string& text);
    static void RegisterTimingPointName(int32_t classNumber, int32_t point, const std::string& text);
    static void RegisterObjectName(const void* object, const std::string& text);
    static void RegisterThreadName(const std::string& text);
    static void UnregisterObject(const void* object);

    // The 32-bit identity under which an object is logged and named.
    static uint32_t Identity(const void* object);

    // Dumps. Each holds the dump lock from start to end, never changes the ring or the tables,
    // and returns 0 at once while there is no logger. A dump goes to a new file that then takes
    // the name's place, so a failed dump leaves an earlier file of that name as it was, and a
    // symbolic link at the name is replaced, never written through.
    //
    // The archive dump: a plain settings archive with the counters and reference times, the
    // name tables with their texts enciphered, and the ring as Base64. 120008, after the
    // archive's own entries, unless the file was written whole.
    static int WriteBinary(const std::string& fileName, const std::string& application,
                           const std::string& build);

    // The readable dump: two header lines, then the event list. 120010 for an empty file name,
    // 120011 unless the file was written whole.
    static int WriteFormatted(const std::string& fileName, const std::string& application,
                              const std::string& build);

    // The reference line, the "%%" line and one entry per event, oldest first. The caller
    // holds the dump lock.
    static int WriteEventList(std::ostream& out);

    // The entry of one slot: empty for an empty slot, "*OUT OF BOUNDS*" beyond the ring.
    static std::string FormatEvent(uint32_t slot);

    // Every text of the table enciphered (or deciphered) in place: Blowfish ECB under the
    // archive's default key, as upper-case hex text.
    static void EncryptNames(std::map<int32_t, std::string>& table);
    static void DecryptNames(std::map<int32_t, std::string>& table);

    // "seconds.microseconds", the microseconds in six digits.
    static void WriteTimeStamp(std::ostream& out, int32_t seconds, int32_t microseconds);
    static int32_t GetMicrosecondDifference(int32_t seconds0, int32_t microseconds0, int32_t seconds1,
                                            int32_t microseconds1);

    // Read access for the dumps.
    const KLogRecord* GetRecords() const { return records_.get(); }
    uint32_t GetCapacity() const { return capacity_; }
    uint32_t GetCount() const { return count_; }
    bool IsEnabled() const { return enabled_; }
    uint64_t GetByteOrderStamp() const { return byteOrderStamp_; }
    const MillisecondTime& GetReferenceTimeA() const { return referenceTimeA_; }
    const MicrosecondTime& GetReferenceTimeB() const { return referenceTimeB_; }

    // A copy of a table taken under its lock, and the table itself, read without it.
    std::map<int32_t, std::string> CopyNameTable(NameTable table) const;
    const std::map<int32_t, std::string>& GetNameTable(NameTable table) const { return tables_[table]; }
    KMutex& GetDumpLock() { return dumpLock_; }

private:
    bool WriteArchive(const std::string& fileName, const std::string& application, const std::string& build) const;
    void Register(NameTable table, int32_t key, const std::string& text);

    static KLogger* instance_;
    static thread_local int errorEventsHeld_;

    std::unique_ptr<KLogRecord[]> records_;
    uint64_t byteOrderStamp_ = 1;
    MillisecondTime referenceTimeA_ = {};
    MicrosecondTime referenceTimeB_ = {};
    const uint32_t capacity_ = kCapacity;
    uint32_t count_ = 0xFFFFFFFFu;
    bool enabled_ = true;
    std::map<int32_t, std::string> tables_[kNameTableCount];
    mutable KMutex tableLocks_[kNameTableCount];
    KMutex dumpLock_;
};

#endif
