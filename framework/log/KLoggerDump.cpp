// The two dumps of the event log: the archive a reader program decodes, and the readable text.

#include "log/KLogger.h"

#include "archive/KArchive.h"
#include "archive/KArchiveFile.h"
#include "archive/KArchiveXML.h"
#include "archive/KBlowfish.h"
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "log/KLogEventType.h"
#include "util/KBase64.h"
#include "util/KPlatformClock.h"
#include "util/KMutexLocker.h"

#include <cstdio>
#include <ctime>
#include <sstream>

namespace {

const int kWriteBinaryFailed = 120008;
const int kEmptyFileName = 120010;
const int kCannotWrite = 120011;

// The version of the archive dump's layout, and a constant its readers check.
const char kDumpVersion[] = "2.1";
const char kDumpConstant = 85;

// Indexed by NameTable, so the order must follow that enum: Map1 holds the event types, Map6 the
// threads.
const char* const kMapNames[KLogger::kNameTableCount] = {"Map1", "Map2", "Map3", "Map4", "Map5", "Map6"};

// A dump's failure goes into the error tree only: it is no event of the log it writes.
void SetRootError(int code)
{
    KErrorHandler::GetInstance()->SetRootError(code, KErrorMap::GetInstance()->GetText(code));
}

void SetCascadeError(int code)
{
    KErrorHandler::GetInstance()->SetError(code, KErrorMap::GetInstance()->GetText(code));
}

// A logged event carries the clock's seconds, so for it the first comparison normally settles the
// matter; only an unused slot runs through all nine.
bool IsEmpty(const KLogRecord& r)
{
    return r.seconds == 0 && r.microseconds == 0 && r.eventType == 0 && r.code == 0 && r.classNumber == 0 &&
           r.number == 0 && r.object == 0 && r.extra == 0 && r.thread == 0;
}

// The key of the state and timing-point tables. Wraps as registration does, whatever a record
// holds.
int32_t ClassKey(int32_t classNumber, int32_t number)
{
    // Unsigned arithmetic keeps an overflow defined. Small negative numbers still come out as
    // expected: class -1 with number 5 gives -95.
    return static_cast<int32_t>(static_cast<uint32_t>(classNumber) * 100u + static_cast<uint32_t>(number));
}

// Looks up without inserting, so a dump leaves the table as it was. The pointer refers to the text
// inside the map and lasts only as long as that entry.
const std::string* Find(const std::map<int32_t, std::string>& table, int32_t key)
{
    const auto it = table.find(key);
    return it == table.end() ? nullptr : &it->second;
}

void WriteName(std::ostream& out, const std::map<int32_t, std::string>& table, int32_t key, const char* unknown)
{
    const std::string* name = Find(table, key);
    if (name)
        out << *name;
    else
        out << unknown;
}

// An error text on one line of the entry.
std::string Flattened(std::string text)
{
    // Each character is replaced singly, so a newline followed by a tab becomes two dashes and the
    // text keeps its length.
    for (char& c : text) {
        if (c == '\n' || c == '\t')
            c = '-';
    }
    return text;
}

void WriteIdentity(std::ostream& out, uint32_t identity)
{
    // Widened to pointer size only so that the stream prints it as an address; it is never
    // dereferenced. In a 64-bit process the upper half of the real address is not shown.
    out << reinterpret_cast<const void*>(static_cast<uintptr_t>(identity));
}

}

int KLogger::WriteBinary(const std::string& fileName, const std::string& application, const std::string& build)
{
    KLogger* logger = instance_;
    if (!logger)
        return 0;
    // Keeps dumps apart from each other, not from logging: LogEvent does not take this lock, so
    // events may arrive while the archive is written.
    KMutexLocker locker(&logger->dumpLock_);
    if (!logger->WriteArchive(fileName, application, build)) {
        SetCascadeError(kWriteBinaryFailed);
        return kWriteBinaryFailed;
    }
    return 0;
}

bool KLogger::WriteArchive(const std::string& fileName, const std::string& application, const std::string& build) const
{
    // A new document, never the earlier file's: the dump replaces that file whole or not at all,
    // and replaces a link at its name instead of writing through it.
    KArchiveXML archive(fileName, 0, false, std::string());
    if (archive.OpenNew() != 0)
        return false;

    // Results are gathered rather than tested one by one: after a failed write the others still
    // run, and a single test at the end decides whether Close is called.
    int failed = 0;
    failed |= archive.WriteObject("Application", application);
    failed |= archive.WriteObject("Build", build);
    failed |= archive.WriteObject("V", kDumpVersion);
    failed |= archive.WriteObject("C", kDumpConstant);
    failed |= archive.WriteObject("E", enabled_);
    // The stamp is the number 1 in eight raw bytes. Its first byte is 1 on a little-endian machine
    // and its last on a big-endian one, which tells how to read the integers inside the other
    // Base64 entries.
    failed |= archive.WriteObject("O", KBase64::Encode(&byteOrderStamp_, sizeof byteOrderStamp_));
    // The step through uint32_t keeps a negative value from being sign-extended where long has 64
    // bits.
    failed |= archive.WriteObject("A", static_cast<unsigned long>(static_cast<uint32_t>(referenceTimeA_.seconds)));
    failed |= archive.WriteObject("M", static_cast<unsigned short>(referenceTimeA_.milliseconds));
    const int32_t timeB[2] = {referenceTimeB_.seconds, referenceTimeB_.microseconds};
    failed |= archive.WriteObject("R", KBase64::Encode(timeB, sizeof timeB));
    failed |= archive.WriteObject("S", static_cast<unsigned long>(capacity_));
    // The newest slot before the tables and the ring are encoded; P1 takes it again afterwards.
    // Different values mean that events were logged in between. Before the first event it is
    // 131071.
    failed |= archive.WriteObject("P0", static_cast<long>(count_ % capacity_));

    for (int table = 0; table < kNameTableCount; ++table) {
        // The table's lock is held only for the copy. Enciphering works on that copy, so the live
        // names stay readable for the text dump.
        std::map<int32_t, std::string> names = CopyNameTable(static_cast<NameTable>(table));
        EncryptNames(names);
        failed |= archive.WriteContainer(kMapNames[table], names);
    }

    // The whole ring goes out, empty slots included: 36 times 131072 is 4718592 bytes, about 6.3
    // million characters in Base64.
    failed |= archive.WriteObject("L", KBase64::Encode(records_.get(), sizeof(KLogRecord) * capacity_));
    failed |= archive.WriteObject("P1", static_cast<long>(count_ % capacity_));

    // An incomplete document is never saved.
    return failed == 0 && archive.Close() == 0;
}

int KLogger::WriteFormatted(const std::string& fileName, const std::string& application, const std::string& build)
{
    KLogger* logger = instance_;
    if (!logger)
        return 0;
    KMutexLocker locker(&logger->dumpLock_);
    if (fileName.empty()) {
        SetRootError(kEmptyFileName);
        return kEmptyFileName;
    }

    // The text is completed in memory before the file is touched.
    std::ostringstream out;
    out << "Application" << application << '\n' << "Build" << build << '\n';
    const int result = WriteEventList(out);
    std::string reason;
    if (!KArchiveFile::Replace(fileName, out.str(), reason)) {
        SetRootError(kCannotWrite);
        return kCannotWrite;
    }
    return result;
}

int KLogger::WriteEventList(std::ostream& out)
{
    const KLogger* logger = instance_;
    if (!logger)
        return 0;
    const uint32_t capacity = logger->capacity_;
    // After 200000 events the count is 199999, the newest slot 68927 and the oldest 68928. After
    // three events slot 3 is still empty, so the walk starts at 0.
    uint32_t oldest = (logger->count_ + 1) % capacity;
    // Until the ring wraps, the slot after the newest is still empty and slot 0 is the oldest.
    if (IsEmpty(logger->records_[oldest]))
        oldest = 0;

    out << "%% Reference time: ";
    WriteTimeStamp(out, logger->referenceTimeB_.seconds, logger->referenceTimeB_.microseconds);
    const std::time_t seconds = logger->referenceTimeA_.seconds;
    char local[64];
    if (KPlatformClockLocalTimeText(seconds, local, sizeof local))
        out << " is approximately " << logger->referenceTimeA_.milliseconds << "ms past " << local;
    else
        out << " is wrong.\n";
    out << "%%\n";

    // Visits each slot once, running past the end of the ring back to slot 0. Empty slots give an
    // empty entry and leave no line.
    for (uint32_t k = 0; k < capacity; ++k) {
        const std::string entry = FormatEvent((oldest + k) % capacity);
        if (!entry.empty())
            out << entry << '\n';
    }
    return 0;
}

// Builds an entry of two lines: a sentence with the numbers turned into names where the tables
// know them, then the bare time and fields. A number without a name still appears in the second
// line.
std::string KLogger::FormatEvent(uint32_t slot)
{
    const KLogger* logger = instance_;
    if (!logger)
        return std::string();
    if (slot >= logger->capacity_)
        return "*OUT OF BOUNDS*";
    const KLogRecord& r = logger->records_[slot];
    if (IsEmpty(r))
        return std::string();
    // The dump lock is held; the tables are read without their own.
    const auto& tables = logger->tables_;

    std::ostringstream out;
    out << "% ";
    WriteName(out, tables[EventTypes], r.eventType, "unknown event");

    // What code means depends on the event type: an error code, a quoted value or a state. Other
    // types show it only among the bare numbers.
    switch (r.eventType) {
    case kLogRootError:
    case kLogCascadeError:
    case kLogDismissedError:
        out << ' ' << Flattened(KErrorMap::GetInstance()->GetText(r.code));
        break;
    case kLogTimingPointQuoted:
        out << " '" << r.code << "'";
        break;
    case kLogStateChange:
        if (const std::string* state = Find(tables[States], ClassKey(r.classNumber, r.code)))
            out << " to " << *state;
        else
            out << " to state " << r.code;
        break;
    default:
        break;
    }

    out << " in_class ";
    WriteName(out, tables[Classes], r.classNumber, "(unknown)");

    // The sign of the event type tells what number holds: a source line for negative types, a
    // plain number for positive ones, and for 0 a timing point that is looked up by class.
    if (r.eventType < 0) {
        out << " at_line " << r.number;
    } else if (r.eventType > 0) {
        out << " at " << r.number;
    } else if (const std::string* point = Find(tables[TimingPoints], ClassKey(r.classNumber, r.number))) {
        out << " at " << *point;
    } else {
        out << " at_point " << r.number;
    }

    out << " for_object ";
    WriteIdentity(out, r.object);
    out << " (";
    // The cast matches the one made at registration, so identities above 0x7FFFFFFF find their
    // names too: 0xFFFFFFF0 is key -16 in both places.
    WriteName(out, tables[Objects], static_cast<int32_t>(r.object), "unknown");
    out << ')';

    if (r.extra != 0) {
        out << " regarding ";
        WriteIdentity(out, r.extra);
        out << " (";
        WriteName(out, tables[Objects], static_cast<int32_t>(r.extra), "unknown");
        out << ')';
    }
    if (r.thread != 0) {
        out << " in_thread " << r.thread << " (";
        WriteName(out, tables[Threads], static_cast<int32_t>(r.thread), "unknown");
        out << ')';
    }

    // The identities are printed here as signed decimals, equal to the keys of the name tables.
    out << "\n    ";
    WriteTimeStamp(out, static_cast<int32_t>(r.seconds), static_cast<int32_t>(r.microseconds));
    out << ", " << r.eventType << ", " << r.code << ", " << r.classNumber << ", " << r.number << ", "
        << static_cast<int32_t>(r.object) << ", " << static_cast<int32_t>(r.extra) << ", "
        << static_cast<int32_t>(r.thread);
    return out.str();
}

void KLogger::EncryptNames(std::map<int32_t, std::string>& table)
{
    const KBlowfish cipher(KArchive::GetDefaultKey(), 0, 0);
    // Only the texts change, not the keys, so a reader can look up numbers before deciphering. ECB
    // carries no state from one text to the next, so one cipher serves the whole table.
    for (auto& entry : table)
        cipher.EncryptHexString(entry.second, KBlowfish::kModeECB);
}

void KLogger::DecryptNames(std::map<int32_t, std::string>& table)
{
    const KBlowfish cipher(KArchive::GetDefaultKey(), 0, 0);
    for (auto& entry : table)
        cipher.DecryptHexString(entry.second, KBlowfish::kModeECB);
}

void KLogger::WriteTimeStamp(std::ostream& out, int32_t seconds, int32_t microseconds)
{
    char text[100];
    // The padding keeps the fraction true: 5 seconds and 42 microseconds give 5.000042, not 5.42.
    std::snprintf(text, sizeof text, "%d.%06d", seconds, microseconds);
    out << text;
}

int32_t KLogger::GetMicrosecondDifference(int32_t seconds0, int32_t microseconds0, int32_t seconds1,
                                          int32_t microseconds1)
{
    // The second time minus the first, modulo 2^32. From 10 s 900000 to 12 s 100000 it is 2000000
    // - 800000 = 1200000. The signed result holds about 2147 seconds either way; longer spans
    // wrap.
    const uint32_t difference = (static_cast<uint32_t>(seconds1) - static_cast<uint32_t>(seconds0)) * 1000000u +
                                (static_cast<uint32_t>(microseconds1) - static_cast<uint32_t>(microseconds0));
    return static_cast<int32_t>(difference);
}
