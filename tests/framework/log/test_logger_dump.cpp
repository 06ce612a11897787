// The event-log dumps, read back independently: the archive through pugixml, a Base64 decoder
// of the test's own and OpenSSL's Blowfish; the text dump against its entry grammar.
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "log/KLogEventType.h"
#include "log/KLogger.h"
#include "util/KMutexLocker.h"

#include "framework/archive/blowfish_reference.h"
#include "framework/util/base64_reference.h"
#include "framework/util/file_size_limit.h"
#include "framework/util/temp_dir.h"

#include <gtest/gtest.h>
#include <pugixml.hpp>

#include <cstring>
#include <dirent.h>
#include <map>
#include <regex>
#include <sstream>
#include <string>
#include <vector>

namespace {

using NameMap = std::map<int32_t, std::string>;

// The first code is returned by WriteBinary, the other two by WriteFormatted. The last one covers
// both a file that cannot be opened and one that is written only in part.
const int kWriteBinaryFailed = 120008;
const int kEmptyFileName = 120010;
const int kCannotWrite = 120011;
// The text dump test repeats this string inside its expected header, so the two must change
// together.
const char kBuild[] = "Oct 22 2008 11:53:22";

// Every test starts from a logger as start-up leaves it: nothing logged, nothing named.
class LoggerDump : public ::testing::Test {
protected:
    // The pointer is fetched again for each test because the earlier instance is gone. The error
    // tree belongs to KErrorHandler and outlives the logger, so it is reset separately; otherwise
    // codes from an earlier test would show up in ErrorTreeCodes.
    void SetUp() override
    {
        KLogger::DestroyInstance();
        KLogger::CreateInstance();
        logger = KLogger::GetInstance();
        ASSERT_NE(logger, nullptr);
        KErrorHandler::GetInstance()->SetRootError(0, "");
    }

    // Writes the record into the slot, for records no logging statement would make.
    void Place(uint32_t slot, const KLogRecord& record)
    {
        // Bypasses LogEvent, so the count does not move and the record is found only by its slot.
        // The slot must be below the capacity, as nothing checks it here.
        const_cast<KLogRecord*>(logger->GetRecords())[slot] = record;
    }

    // The names come in the order readdir gives them, which is unspecified, so the tests compare
    // only lists of no or one file.
    std::vector<std::string> Files() const
    {
        std::vector<std::string> names;
        if (DIR* d = ::opendir(dir.Path().c_str())) {
            while (dirent* e = ::readdir(d)) {
                if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, ".."))
                    names.push_back(e->d_name);
            }
            ::closedir(d);
        }
        return names;
    }

    KLogger* logger = nullptr;
    TempDir dir;
};

// Index 0 is the root error and the last index the newest entry on top of it. GetLastIndex is
// itself a valid index, hence the <= in the loop.
std::vector<int> ErrorTreeCodes()
{
    std::vector<int> codes;
    const KErrorHandler* tree = KErrorHandler::GetInstance();
    for (int i = 0; i <= tree->GetLastIndex(); ++i)
        codes.push_back(tree->GetErrorCodeAt(i));
    return codes;
}

// The dump archive as a reader program sees it.
struct DumpFile {
    // A constructor cannot use the ASSERT macros, so a failed load is recorded and the test runs
    // on. Lookups of missing nodes then give empty strings instead of crashing.
    explicit DumpFile(const std::string& path)
    {
        // Line ends are data in the Base64 values.
        const auto result = doc.load_file(path.c_str(), pugi::parse_default & ~pugi::parse_eol);
        EXPECT_TRUE(result) << result.description();
        root = doc.document_element();
    }

    // Lists the direct children in file order with repeats kept, so one comparison with kDumpOrder
    // catches a missing, extra, doubled or misplaced element.
    std::vector<std::string> ElementNames() const
    {
        std::vector<std::string> names;
        for (pugi::xml_node child : root.children())
            names.push_back(child.name());
        return names;
    }

    std::string Text(const char* name) const { return root.child(name).text().get(); }

    // The text is passed on with its CR LFs, so the reference decoder has to accept line breaks.
    std::string Decoded(const char* name) const
    {
        std::string bytes;
        EXPECT_TRUE(ReferenceDecodeBase64(Text(name), bytes)) << name;
        return bytes;
    }

    // The container's keys and deciphered texts; every key must be followed by its data.
    NameMap Names(const char* name) const
    {
        NameMap names;
        int i = 0;
        int32_t previous = 0;
        // Each pass uses up two siblings: the body moves from the key to its data, and the loop
        // header moves on to the next key. If the data is missing, child becomes a null node, the
        // name check fails and the loop ends.
        for (pugi::xml_node child = root.child(name).first_child(); child; child = child.next_sibling(), ++i) {
            EXPECT_EQ(std::string(child.name()), "key" + std::to_string(i));
            // Where long has 64 bits, parsing first and casting afterwards accepts a key above
            // 2147483647 in signed or unsigned form and gives the same int32_t.
            const int32_t key = static_cast<int32_t>(std::stol(child.text().get()));
            // The first key has no predecessor and may be negative, as -105 is among the event
            // types, so comparing it with the initial 0 would fail wrongly.
            if (i > 0) {
                EXPECT_LT(previous, key) << "keys ascend";
            }
            previous = key;
            child = child.next_sibling();
            EXPECT_EQ(std::string(child.name()), "data" + std::to_string(i));
            std::string plain;
            EXPECT_TRUE(ReferenceDecryptHex(child.text().get(), plain)) << child.text().get();
            names[key] = plain;
        }
        return names;
    }

    // Owns the parsed tree. The root below is only a handle into it and is valid no longer than
    // this member.
    pugi::xml_document doc;
    pugi::xml_node root;
};

// The order is part of the format under test. P0 comes before the name tables and the ring, P1
// after them.
const std::vector<std::string> kDumpOrder = {"Application", "Build", "V",    "C",    "E",    "O",    "A",
                                             "M",           "R",     "S",    "P0",   "Map1", "Map2", "Map3",
                                             "Map4",        "Map5",  "Map6", "L",    "P1"};

// The raw memory image of all slots, used or not, in the machine's own byte order. It can
// therefore be compared only with a dump made on the same machine.
std::string RingBytes(const KLogger* logger)
{
    return std::string(reinterpret_cast<const char*>(logger->GetRecords()),
                       sizeof(KLogRecord) * logger->GetCapacity());
}

TEST_F(LoggerDump, RightAfterStartUpDecodesBack)
{
    const std::string file = dir / "Sondrix.log";
    ASSERT_EQ(KLogger::WriteBinary(file, "Sondrix", kBuild), 0);

    DumpFile dump(file);
    EXPECT_STREQ(dump.root.name(), "KArchiveXML");
    EXPECT_STREQ(dump.root.attribute("version").value(), "2.0");
    EXPECT_EQ(dump.ElementNames(), kDumpOrder);
    EXPECT_EQ(dump.Text("Application"), "Sondrix");
    EXPECT_EQ(dump.Text("Build"), kBuild);
    EXPECT_EQ(dump.Text("V"), "2.1");
    EXPECT_EQ(dump.Text("C"), "85");
    EXPECT_EQ(dump.Text("E"), "true");
    EXPECT_EQ(dump.Text("S"), "131072");
    // With nothing logged yet, the position is the last slot, 131072 - 1, so that the first event
    // goes to slot 0.
    EXPECT_EQ(dump.Text("P0"), "131071");
    EXPECT_EQ(dump.Text("P1"), "131071");
    EXPECT_EQ(dump.Text("A"), std::to_string(static_cast<uint32_t>(logger->GetReferenceTimeA().seconds)));
    EXPECT_EQ(dump.Text("M"), std::to_string(logger->GetReferenceTimeA().milliseconds));

    const uint64_t one = 1;
    EXPECT_EQ(dump.Decoded("O"), std::string(reinterpret_cast<const char*>(&one), 8));
#if __BYTE_ORDER__ == __ORDER_LITTLE_ENDIAN__
    // A literal check that does not depend on the decoder: the bytes 01 and seven 00 give twelve
    // characters with one pad, and even this short value stands between CR LFs.
    EXPECT_EQ(dump.Text("O"), "\r\nAQAAAAAAAAA=\r\n");
#endif
    // The two 32-bit halves are stored as one block of eight bytes, seconds first.
    const int32_t timeB[2] = {logger->GetReferenceTimeB().seconds, logger->GetReferenceTimeB().microseconds};
    EXPECT_EQ(dump.Decoded("R"), std::string(reinterpret_cast<const char*>(timeB), 8));

    // The zeroed ring in 98304 lines of 64 characters between CR LFs.
    const std::string ring = dump.Text("L");
    // 131072 records of 36 bytes are 4718592 bytes, which Base64 turns into 6291456 characters
    // without padding. There is a CR LF before the first line and one after each of the 98304
    // lines, so 98305 in all.
    EXPECT_EQ(ring.size(), 6291456u + 2u * 98305u);
    EXPECT_EQ(ring.compare(0, 2, "\r\n"), 0);
    for (std::size_t line = 0; line < 98304; line += 997)
        EXPECT_EQ(ring.compare(2 + line * 66 + 64, 2, "\r\n"), 0) << line;
    EXPECT_EQ(ring.compare(ring.size() - 2, 2, "\r\n"), 0);
    EXPECT_EQ(dump.Decoded("L"), std::string(sizeof(KLogRecord) * 131072, '\0'));

    EXPECT_EQ(dump.Names("Map1"), logger->CopyNameTable(KLogger::EventTypes));
    EXPECT_EQ(dump.Names("Map1").size(), 11u);
    // An empty table is still written as an element without children, so a reader finds all six.
    for (const char* empty : {"Map2", "Map3", "Map4", "Map5", "Map6"}) {
        EXPECT_TRUE(dump.root.child(empty)) << empty;
        EXPECT_FALSE(dump.root.child(empty).first_child()) << empty;
    }
}

TEST_F(LoggerDump, RingAndNameTablesDecodeBack)
{
    int probe = 0;
    KLogger::RegisterClassName(1421, "KConnectionToProbe");
    KLogger::RegisterClassName(42, "KSocketTCP");
    KLogger::RegisterStateName(1421, 2, "CONNECTED");
    KLogger::RegisterTimingPointName(1421, 5, "Go()");
    KLogger::RegisterObjectName(&probe, "probe <eight>&");  // longer than one cipher block
    KLogger::RegisterObjectName(reinterpret_cast<const void*>(0x80000000u), "12345678");  // exactly one
    KLogger::RegisterThreadName("main");
    KLogger::RegisterEventTypeDescription(7, "Custom");
    // On a fresh logger these fill slots 0 to 999, which is why both positions in the dump read
    // 999.
    for (int i = 0; i < 1000; ++i)
        KLogger::LogEvent(kLogStateChange, i, 1421, i, KLogger::Identity(&probe), static_cast<uint32_t>(i));
    // Taken before the dump, so the comparison further down shows whether writing enciphered the
    // live table instead of a copy.
    const NameMap objectsBefore = logger->CopyNameTable(KLogger::Objects);

    const std::string file = dir / "Sondrix.log";
    ASSERT_EQ(KLogger::WriteBinary(file, "Sondrix", kBuild), 0);

    DumpFile dump(file);
    EXPECT_EQ(dump.ElementNames(), kDumpOrder);
    EXPECT_EQ(dump.Text("P0"), "999");
    EXPECT_EQ(dump.Text("P1"), "999");
    // Compares with the ring as it is after the dump, so it also fails if writing the dump logged
    // an event.
    EXPECT_EQ(dump.Decoded("L"), RingBytes(logger));
    // Paired by position with the element names below; the two lists must keep the same order.
    const KLogger::NameTable tables[] = {KLogger::EventTypes,   KLogger::Classes, KLogger::States,
                                         KLogger::TimingPoints, KLogger::Objects, KLogger::Threads};
    const char* maps[] = {"Map1", "Map2", "Map3", "Map4", "Map5", "Map6"};
    for (int t = 0; t < 6; ++t)
        EXPECT_EQ(dump.Names(maps[t]), logger->CopyNameTable(tables[t])) << maps[t];
    // A fixed key, 1421 * 100 + 2, ties the result to a known value and not just to the logger's
    // own table.
    EXPECT_EQ(dump.Names("Map3").at(142102), "CONNECTED");

    // The logger's own tables stay readable; the reader's reverse restores a copy.
    EXPECT_EQ(logger->CopyNameTable(KLogger::Objects), objectsBefore);
    NameMap copy = objectsBefore;
    KLogger::EncryptNames(copy);
    // Without this check the round trip would also pass if both calls did nothing.
    EXPECT_NE(copy, objectsBefore);
    KLogger::DecryptNames(copy);
    EXPECT_EQ(copy, objectsBefore);
}

TEST_F(LoggerDump, NewDumpReplacesTheFileWholeOrNotAtAll)
{
    const std::string file = dir / "Sondrix.log";
    ASSERT_EQ(KLogger::WriteBinary(file, "Sondrix", kBuild), 0);
    // One event moves the position from 131071 round to 0, so the second dump can be told from the
    // first by its P0 as well as by its application name.
    KLogger::LogEvent(kLogTimingPoint, 0, 1, 1, 0, 0);
    ASSERT_EQ(KLogger::WriteBinary(file, "Second", kBuild), 0);
    {
        DumpFile dump(file);
        EXPECT_EQ(dump.ElementNames(), kDumpOrder);
        EXPECT_EQ(dump.Text("Application"), "Second");
        EXPECT_EQ(dump.Text("P0"), "0");
    }

    // A damaged earlier file is replaced, not read.
    for (const std::string& damaged :
         {std::string("<KArchiveXML version=\"2.0\"><Application>"), std::string("\x01\x02garbage", 9)}) {
        dir.Write("Sondrix.log", damaged);
        EXPECT_EQ(KLogger::WriteBinary(file, "Sondrix", kBuild), 0);
        DumpFile dump(file);
        EXPECT_EQ(dump.ElementNames(), kDumpOrder);
    }

    // A dump that cannot be written whole fails and leaves the earlier file as it was.
    dir.Write("Sondrix.log", "earlier");
    {
        // One mebibyte is far less than the 6291456 Base64 characters of the ring alone, so the
        // write must break off part way. The inner block ends the limit object before the file is
        // read back.
        FileSizeLimit limit(1 << 20);
        EXPECT_EQ(KLogger::WriteBinary(file, "Sondrix", kBuild), kWriteBinaryFailed);
    }
    EXPECT_EQ(ReadFileBytes(file), "earlier");
    const std::vector<int> codes = ErrorTreeCodes();
    // At least two entries are expected: the cause reported from below and, last, the entry
    // WriteBinary adds itself.
    ASSERT_GE(codes.size(), 2u);
    EXPECT_EQ(codes.back(), kWriteBinaryFailed);
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(static_cast<int>(codes.size()) - 1),
              "KLogger::WriteBinary() Error  \n\t (KLOGGER_WRITEBINARY)");
    EXPECT_EQ(Files(), std::vector<std::string>{"Sondrix.log"}) << "no temporary file is left";
}

TEST_F(LoggerDump, FileThatCannotBeCreatedFails)
{
    // Three targets that cannot be created as a file: a path in a missing directory, an empty
    // name, and the directory itself.
    for (const std::string& file : {dir / "missing/Sondrix.log", std::string(), dir.Path()}) {
        SCOPED_TRACE(file);
        // Cleared for each target, so that the first and last codes belong to this attempt.
        KErrorHandler::GetInstance()->SetRootError(0, "");
        EXPECT_EQ(KLogger::WriteBinary(file, "Sondrix", kBuild), kWriteBinaryFailed);
        const std::vector<int> codes = ErrorTreeCodes();
        ASSERT_GE(codes.size(), 2u);
        // Integer division accepts any code from 1100 to 1199, whichever step of the archive
        // failed.
        EXPECT_EQ(codes.front() / 100, 11) << "the archive's root entry";
        EXPECT_EQ(codes.back(), kWriteBinaryFailed);
        // The dump's own failure is no event of the log.
        EXPECT_NE(logger->GetRecords()[logger->GetCount() % logger->GetCapacity()].code, kWriteBinaryFailed);
    }
    EXPECT_TRUE(Files().empty());
}

TEST_F(LoggerDump, EntryGrammarOfEachEventType)
{
    KLogger::RegisterClassName(1421, "KConnectionToProbe");
    KLogger::RegisterStateName(1421, 2, "CONNECTED");
    KLogger::RegisterTimingPointName(1421, 5, "Go()");
    KLogger::RegisterObjectName(reinterpret_cast<const void*>(0x1234u), "probe");
    // The line feed and the tabs in this text each become a hyphen in the entry, giving "Error --
    // Two-parts.", so an error text cannot break the entry's layout of two lines.
    KErrorMap::GetInstance()->AddError(142177, "KTest::Run() Error \n\t Two\tparts. (KTEST_RUN)", 1);
    // The thread table is keyed by the calling thread; this record names it.
    KLogger::RegisterThreadName("main");
    // The table holds just this one name, so its first key is the calling thread's. Entries print
    // it unsigned on the first line and signed on the second, hence the two texts.
    const uint32_t self = static_cast<uint32_t>(logger->CopyNameTable(KLogger::Threads).begin()->first);
    const std::string selfText = std::to_string(self);
    const std::string selfSigned = std::to_string(static_cast<int32_t>(self));

    // The record is filled by position: seconds, microseconds, type, code, class, number, object,
    // extra, thread. The second line of an entry lists the values in the same order.
    struct Case {
        KLogRecord record;
        std::string entry;
    };
    // Shared by the cases with the same object, time and thread. The microseconds are padded to
    // six digits, so 42 reads 000042.
    const std::string tail = " for_object 0x1234 (probe) in_thread " + selfText + " (main)\n    1000.000042, ";
    // State 2 is found under 142102, while state 3 has no name and shows its number. Type -1
    // quotes the code and gives a line; type 0 looks up the point by its number, so 5 gives Go()
    // whatever the code. An extra value of 0 drops the "regarding" part and a thread of 0 the
    // "in_thread" part, but an object of 0 is still printed.
    const Case cases[] = {
        {{1000, 42, kLogRootError, 142177, 1421, 77, 0x1234, 0, self},
         "% Root_error KTest::Run() Error -- Two-parts. (KTEST_RUN) in_class KConnectionToProbe at_line 77" + tail +
             "-105, 142177, 1421, 77, 4660, 0, " + selfSigned},
        {{1000, 42, kLogCascadeError, 99999999, 1421, 78, 0x1234, 0, self},
         "% Cascade_error Undocumented error code in_class KConnectionToProbe at_line 78" + tail +
             "-104, 99999999, 1421, 78, 4660, 0, " + selfSigned},
        {{1000, 42, kLogDismissedError, 1, 1421, 79, 0x1234, 0, self},
         "% Dismissed_error Not (yet) Implemented (T850_NOT_IMPLEMENTED) in_class KConnectionToProbe at_line 79" +
             tail + "-103, 1, 1421, 79, 4660, 0, " + selfSigned},
        {{1000, 42, kLogStateChange, 2, 1421, 80, 0x1234, 0, self},
         "% State_change to CONNECTED in_class KConnectionToProbe at_line 80" + tail + "-25, 2, 1421, 80, 4660, 0, " +
             selfSigned},
        {{1000, 42, kLogStateChange, 3, 1421, 81, 0x1234, 0, self},
         "% State_change to state 3 in_class KConnectionToProbe at_line 81" + tail + "-25, 3, 1421, 81, 4660, 0, " +
             selfSigned},
        {{1000, 42, kLogTimingPointQuoted, 7, 1421, 82, 0x1234, 0, self},
         "% Timing_point '7' in_class KConnectionToProbe at_line 82" + tail + "-1, 7, 1421, 82, 4660, 0, " +
             selfSigned},
        {{1000, 42, kLogTimingPoint, 150, 1421, 5, 0x1234, 0, self},
         "% Timing_point in_class KConnectionToProbe at Go()" + tail + "0, 150, 1421, 5, 4660, 0, " + selfSigned},
        {{1000, 42, kLogTimingPoint, 0, 1421, 6, 0x1234, 0, self},
         "% Timing_point in_class KConnectionToProbe at_point 6" + tail + "0, 0, 1421, 6, 4660, 0, " + selfSigned},
        {{1000, 42, kLogConstruction, 0, 77, 12, 0x1234, 0, self},
         "% Construction in_class (unknown) at_line 12" + tail + "-14, 0, 77, 12, 4660, 0, " + selfSigned},
        // A positive type without a description; a second object and an unnamed thread; wide values.
        {{4000000000u, 999999, 5, 0, 1421, 12, 0x80000000u, 0x1234, 0xFFFFFFFFu},
         "% unknown event in_class KConnectionToProbe at 12 for_object 0x80000000 (unknown) regarding 0x1234 (probe)"
         " in_thread 4294967295 (unknown)\n    -294967296.999999, 5, 0, 1421, 12, -2147483648, 4660, -1"},
        // No object, no second object, no thread.
        {{1, 5, kLogDestruction, 0, 1421, 13, 0, 0x99, 0},
         "% Destruction in_class KConnectionToProbe at_line 13 for_object 0 (unknown) regarding 0x99 (unknown)\n"
         "    1.000005, -13, 0, 1421, 13, 0, 153, 0"},
    };
    // Any free slot will do, because FormatEvent goes by the slot and not by the count. The eleven
    // cases take slots 100 to 110 and leave 111 untouched for the empty check.
    uint32_t slot = 100;
    for (const Case& c : cases) {
        Place(slot, c.record);
        EXPECT_EQ(KLogger::FormatEvent(slot), c.entry);
        ++slot;
    }
    EXPECT_EQ(KLogger::FormatEvent(slot), "") << "an empty slot";
    // The first index past the ring. FormatEvent does not reduce its argument modulo the capacity,
    // so callers must do that themselves.
    EXPECT_EQ(KLogger::FormatEvent(131072), "*OUT OF BOUNDS*");
    EXPECT_EQ(KLogger::FormatEvent(0xFFFFFFFFu), "*OUT OF BOUNDS*");
}

TEST_F(LoggerDump, TextDumpHeaderAndEventsOldestFirst)
{
    KLogger::RegisterClassName(1421, "KConnectionToProbe");
    // Slots 0 to 2 get the numbers 10 to 12 and the objects 0x10 to 0x12, so no two entries are
    // alike and a wrong order would show.
    for (int i = 0; i < 3; ++i)
        KLogger::LogEvent(kLogConstruction, 0, 1421, 10 + i, 0x10u + i, 0);

    const std::string file = dir / "Sondrix.txt";
    ASSERT_EQ(KLogger::WriteFormatted(file, "Sondrix", kBuild), 0);
    const std::string text = ReadFileBytes(file);

    std::ostringstream reference;
    KLogger::WriteTimeStamp(reference, logger->GetReferenceTimeB().seconds, logger->GetReferenceTimeB().microseconds);
    const std::string head = "ApplicationSondrix\nBuildOct 22 2008 11:53:22\n%% Reference time: " + reference.str() +
                             " is approximately " + std::to_string(logger->GetReferenceTimeA().milliseconds) +
                             "ms past ";
    // Stops the test on a mismatch, because the offsets below are counted from the end of this
    // header.
    ASSERT_EQ(text.compare(0, head.size(), head), 0) << text.substr(0, 200);
    // The local time in the C library's ctime form, then the "%%" line and the entries.
    const std::size_t marker = text.find("\n%%\n");
    ASSERT_NE(marker, std::string::npos);
    // Skips the four characters of the separator just found, so events is the start of the first
    // entry.
    const std::size_t events = marker + 4;
    // Only the shape of the date is checked, as its value depends on the local time zone. The
    // match must cover everything between the header and the first entry, so stray text there
    // fails too.
    EXPECT_TRUE(std::regex_match(text.substr(head.size(), events - head.size()),
                                 std::regex("[A-Z][a-z]{2} [A-Z][a-z]{2} [ 1-3][0-9] [0-9]{2}:[0-9]{2}:[0-9]{2} "
                                            "[0-9]{4}\n%%\n")))
        << text.substr(head.size(), 40);
    const std::string entries = text.substr(events);
    EXPECT_EQ(entries, KLogger::FormatEvent(0) + "\n" + KLogger::FormatEvent(1) + "\n" + KLogger::FormatEvent(2) + "\n");
    EXPECT_NE(entries.find("% Construction in_class KConnectionToProbe at_line 10 for_object 0x10 (unknown)"),
              std::string::npos);
}

TEST_F(LoggerDump, FullRingStartsAtTheOldestSlot)
{
    const uint32_t capacity = logger->GetCapacity();
    // The code of the first listed entry: the third number on its second line.
    auto firstCode = []() {
        std::ostringstream out;
        // The lock is taken here by the caller and held until the lambda returns, so the list is
        // written under it.
        KMutexLocker locker(&KLogger::GetInstance()->GetDumpLock());
        EXPECT_EQ(KLogger::WriteEventList(out), 0);
        const std::string list = out.str();
        // The header also begins with two percent signs, but a blank follows them there, so this
        // pattern first matches at the separator before the entries.
        const std::size_t entry = list.find("%%\n% ");
        // Starts the search at the entry's own percent sign. The second line is indented by four
        // blanks, and adding 5 skips these and the line feed.
        const std::size_t numbers = list.find("\n    ", entry + 3);
        std::istringstream fields(list.substr(numbers + 5, 80));
        std::string stamp, type, code;
        std::getline(fields, stamp, ',');
        std::getline(fields, type, ',');
        std::getline(fields, code, ',');
        return std::stol(code);
    };
    // Fills the ring exactly once, with code i in slot i. The newest event is then in the last
    // slot and the list has to wrap round to slot 0.
    for (uint32_t i = 0; i < capacity; ++i)
        KLogger::LogEvent(kLogTimingPoint, static_cast<int32_t>(i), 1, 1, 0, 0);
    EXPECT_EQ(firstCode(), 0);
    KLogger::LogEvent(kLogTimingPoint, -7, 1, 1, 0, 0);
    EXPECT_EQ(firstCode(), 1) << "the event in slot 1 is now the oldest";
}

TEST_F(LoggerDump, TextDumpFailures)
{
    // Unlike WriteBinary, the text dump has a code of its own for an empty name.
    EXPECT_EQ(KLogger::WriteFormatted("", "Sondrix", kBuild), kEmptyFileName);
    EXPECT_EQ(ErrorTreeCodes(), std::vector<int>{kEmptyFileName});
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KLogger::WriteFormatted() Error  \n\t Empty LogFile Name. (KLOGGER_WRITEFORMATTED_EMPTYNAME)");

    EXPECT_EQ(KLogger::WriteFormatted(dir / "missing/x.txt", "Sondrix", kBuild), kCannotWrite);
    // The tree was not cleared in between, yet it holds one entry: each failure here sets a new
    // root error and does not add to the old one.
    EXPECT_EQ(ErrorTreeCodes(), std::vector<int>{kCannotWrite});
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KLogger::WriteFormatted() Error  \n\t Cannot open LogFile. (KLOGGER_WRITEFORMATTED_CANNOTOPEN)");

    // Written only partly: a failure, and the earlier file stays.
    for (uint32_t i = 0; i < 20000; ++i)
        KLogger::LogEvent(kLogTimingPoint, 0, 1, 1, 0, 0);
    const std::string file = dir.Write("x.txt", "earlier");
    {
        FileSizeLimit limit(64 * 1024);
        EXPECT_EQ(KLogger::WriteFormatted(file, "Sondrix", kBuild), kCannotWrite);
    }
    EXPECT_EQ(ReadFileBytes(file), "earlier");
    EXPECT_EQ(Files(), std::vector<std::string>{"x.txt"});
}

TEST_F(LoggerDump, WithoutLoggerNothingIsWritten)
{
    // The fixture's logger pointer refers to the destroyed instance from here on, so the rest uses
    // only static calls.
    KLogger::DestroyInstance();
    EXPECT_EQ(KLogger::WriteBinary(dir / "a.log", "Sondrix", kBuild), 0);
    EXPECT_EQ(KLogger::WriteFormatted(dir / "a.txt", "Sondrix", kBuild), 0);
    // Returns 0 even for an empty name: the test for a logger comes before the one for the name.
    EXPECT_EQ(KLogger::WriteFormatted("", "Sondrix", kBuild), 0);
    std::ostringstream out;
    EXPECT_EQ(KLogger::WriteEventList(out), 0);
    EXPECT_EQ(out.str(), "");
    EXPECT_EQ(KLogger::FormatEvent(0), "");
    EXPECT_TRUE(Files().empty());
    // Gives later tests in the same process a logger again, as not every suite creates one in its
    // set-up.
    KLogger::CreateInstance();
}

TEST(LoggerDumpHelpers, TimeStampAndMicrosecondDifference)
{
    std::ostringstream out;
    KLogger::WriteTimeStamp(out, 1224669202, 7);
    // The microseconds are padded with zeros; without them 7 would read as seven tenths of a
    // second.
    EXPECT_EQ(out.str(), "1224669202.000007");
    // The second time minus the first: 2 s less 800000 microseconds is 1200000. Swapping the two
    // times only changes the sign.
    EXPECT_EQ(KLogger::GetMicrosecondDifference(10, 900000, 12, 100000), 1200000);
    EXPECT_EQ(KLogger::GetMicrosecondDifference(12, 100000, 10, 900000), -1200000);
}

}
