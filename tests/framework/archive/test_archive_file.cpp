// Archives tied to files: opening, creating, saving, plain and encrypted layouts, every way a
// file can be missing, unreadable, unwritable, damaged or too large, and what killed saves
// leave behind. Built for the probe process and for the client API, whose root element, texts
// and permission check differ.
#include "archive/KArchiveFile.h"
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "error_codes.h"
#include "framework/util/running_process.h"
#include "nested_document.h"
#include "util/KFileReplacement.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <csignal>
#include <ctime>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <fcntl.h>
#include <string>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>
#include <vector>

namespace fs = std::filesystem;

namespace {

#if defined(KBUILD_API)
const std::string kRoot = "<KArchiveXML version=\"2.0\" Language=\"english\"";
const bool kChecksWritePermission = false;
#else
const std::string kRoot = "<KArchiveXML version=\"2.0\"";
const bool kChecksWritePermission = true;
#endif
const std::string kEmpty = kRoot + "/>\r\n";

std::string Document(const std::string& children)
{
    return kRoot + ">\r\n" + children + "</KArchiveXML>\r\n";
}

std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

void WriteFile(const std::string& path, const std::string& contents)
{
    std::ofstream out(path, std::ios::binary | std::ios::trunc);
    out << contents;
}

// Sets the file's last write that many seconds before now, a reading of the clock a save ages
// files by (time()), so that the file is that old, or older, when a later save looks: a file's
// own stamp comes from another clock, which can be ahead of that one by a fraction of a second.
void SetAge(const std::string& file, std::time_t now, int64_t seconds)
{
    const timespec times[2] = {{0, UTIME_OMIT}, {static_cast<std::time_t>(now - seconds), 0}};
    ASSERT_EQ(utimensat(AT_FDCWD, file.c_str(), times, 0), 0) << file;
}

const uid_t kNobody = 65534;

// Runs the body in a child process without root's right to ignore permissions (as nobody when
// the tests run as root). The body returns 0, or the line of the first check that failed.
int Unprivileged(const std::function<int()>& body)
{
    int channel[2];
    if (pipe(channel) != 0)
        return -1;
    const pid_t pid = fork();
    if (pid == 0) {
        close(channel[0]);
        int result = -2;
        if (geteuid() != 0 || (setgid(kNobody) == 0 && setuid(kNobody) == 0))
            result = body();
        const ssize_t written = write(channel[1], &result, sizeof result);
        _exit(written == sizeof result ? 0 : 1);
    }
    close(channel[1]);
    int result = -3;
    const ssize_t got = read(channel[0], &result, sizeof result);
    close(channel[0]);
    int status = 0;
    waitpid(pid, &status, 0);
    return got == sizeof result ? result : -4;
}

// What the unprivileged child must own to change it.
void GiveToChild(const std::string& path)
{
    if (geteuid() == 0) {
        EXPECT_EQ(chown(path.c_str(), kNobody, kNobody), 0);
    }
}

#define CHECK_OR_LINE(condition)                                                                   \
    do {                                                                                           \
        if (!(condition))                                                                          \
            return __LINE__;                                                                       \
    } while (0)

class ArchiveFile : public ::testing::Test {
protected:
    void SetUp() override
    {
        char pattern[] = "/tmp/karchive.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir = pattern;
        GiveToChild(dir);
        path = dir + "/settings.xml";
        ClearErrors();
    }

    void TearDown() override
    {
        std::error_code ignored;
        for (const auto& entry : fs::recursive_directory_iterator(dir, ignored))
            chmod(entry.path().c_str(), 0777);
        fs::remove_all(dir, ignored);
    }

    std::vector<std::string> Entries() const
    {
        std::vector<std::string> names;
        for (const auto& entry : fs::directory_iterator(dir))
            names.push_back(entry.path().filename().string());
        return names;
    }

    std::string dir;
    std::string path;
};

TEST_F(ArchiveFile, OpeningAMissingFileForWritingCreatesItAtOnce)
{
    KArchiveXML archive(path, 0, false, "");
    ASSERT_EQ(archive.Open(false), 0);
    EXPECT_EQ(ReadFile(path), kEmpty);
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_EQ(ReadFile(path), kEmpty);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{0});
}

TEST_F(ArchiveFile, OpeningAMissingFileReadOnly)
{
    KArchiveXML archive(path, 0, false, "");
    EXPECT_EQ(archive.Open(true), 1125);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1125});
    const std::string text = KErrorHandler::GetInstance()->GetRootErrorText();
#if defined(KBUILD_API)
    EXPECT_EQ(text, "KArchiveXML::Open() Error  \n\t The specified file does not exist\n\t "
                    "(KARCHIVEXML_OPEN_NOFILEFORREADING)($filepath=\"" + path + "\")");
#else
    EXPECT_EQ(text, "KArchiveXML::Open() Error  \n\t The file ${filepath} does not exist\n\t "
                    "(KARCHIVEXML_OPEN_NOFILEFORREADING)($filepath=\"" + path + "\")");
#endif
    EXPECT_EQ(archive.GetContents(), "");
    int value = 0;
    EXPECT_EQ(archive.ReadObject("v", &value), 1113);
    EXPECT_EQ(archive.WriteObject("v", 1), 1115);
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_FALSE(fs::exists(path));
}

TEST_F(ArchiveFile, NoFileName)
{
    KArchiveXML archive("", 0, false, "");
    EXPECT_EQ(archive.Open(false), 1124);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1124});
    EXPECT_EQ(archive.Close(), 0);
}

// A file name that holds a NUL byte names no file: every file call would take it only up to
// the NUL, so the archive refuses it before any, and the file of the shorter name stays as it
// was (a missing one is not made).
TEST_F(ArchiveFile, ANameThatHoldsANulByteNamesNoFile)
{
    WriteFile(path, Document("<v>1</v>\r\n"));
    const std::string nul(1, '\0');
    struct Case {
        const char* what;
        std::string name;
        bool readOnly;
        bool anew;  // OpenNew, which looks at no file: only the save can refuse the name
    };
    const Case cases[] = {
        {"read", path + nul + ".bak", true, false},
        {"written", path + nul + ".bak", false, false},
        {"written anew", path + nul + ".bak", false, true},
        {"a missing file written", dir + "/new.xml" + nul, false, false},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        ClearErrors();
        KArchiveXML archive(c.name, 0, false, "");
        if (c.anew) {
            EXPECT_EQ(archive.OpenNew(), 0);
        } else {
            EXPECT_EQ(archive.Open(c.readOnly), 1121);
            const std::string root = KErrorHandler::GetInstance()->GetRootErrorText();
            EXPECT_NE(root.find("NUL byte"), std::string::npos) << root;
            EXPECT_EQ(root.find(nul), std::string::npos);
        }
        if (!c.readOnly) {
            archive.WriteObject("v", 2);
            EXPECT_EQ(archive.Close(), c.anew ? 1120 : 0);
        }
        EXPECT_EQ(ReadFile(path), Document("<v>1</v>\r\n"));
        EXPECT_EQ(Entries(), std::vector<std::string> {"settings.xml"});
    }
}

TEST_F(ArchiveFile, OpenNewWritesOnlyAtCloseAndReplacesWhatWasThere)
{
    for (const bool encrypted : {false, true}) {
        SCOPED_TRACE(encrypted);
        WriteFile(path, "<damaged");
        KArchiveXML archive(path, 0, encrypted, "");
        ASSERT_EQ(archive.OpenNew(), 0);
        EXPECT_EQ(ReadFile(path), "<damaged") << "nothing is read or written before Close";
        EXPECT_EQ(archive.WriteObject("v", 1), 0);
        EXPECT_EQ(archive.Close(), 0);

        KArchiveXML reader(path, 0, encrypted, "");
        ASSERT_EQ(reader.Open(true), 0);
        EXPECT_EQ(reader.GetContents(), Document("<v>1</v>\r\n"));
        EXPECT_EQ(Entries(), std::vector<std::string>{"settings.xml"});
    }

    KArchiveXML unnamed("", 0, false, "");
    EXPECT_EQ(unnamed.OpenNew(), 1124);
    EXPECT_EQ(unnamed.WriteObject("v", 1), 1115);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1115});
}

TEST_F(ArchiveFile, PlainRoundTripUpdatesTheFileInPlace)
{
    {
        KArchiveXML archive(path, 0, false, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("BaudRate", 9600);
        archive.WriteObject("Parity", std::string("none"));
        archive.WriteObject("", 1.5);
        ASSERT_EQ(archive.Close(), 0);
    }
    EXPECT_EQ(ReadFile(path), Document("<BaudRate>9600</BaudRate>\r\n<Parity>none</Parity>\r\n"
                                       "<DOUBLE ref=\"3\">1.5</DOUBLE>\r\n"));
    {
        KArchiveXML archive(path, 0, false, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("BaudRate", 19200);
        archive.WriteObject("StopBits", 2);
        ASSERT_EQ(archive.Close(), 0);
    }
    EXPECT_EQ(ReadFile(path), Document("<BaudRate>19200</BaudRate>\r\n<Parity>none</Parity>\r\n"
                                       "<DOUBLE ref=\"3\">1.5</DOUBLE>\r\n<StopBits>2</StopBits>\r\n"));

    KArchiveXML archive(path, 0, false, "");
    ASSERT_EQ(archive.Open(true), 0);
    int baud = 0;
    std::string parity;
    double d = 0;
    EXPECT_EQ(archive.ReadObject("BaudRate", &baud), 0);
    EXPECT_EQ(archive.ReadObject("Parity", &parity), 0);
    EXPECT_EQ(archive.ReadObject("", &d), 0);
    EXPECT_EQ(baud, 19200);
    EXPECT_EQ(parity, "none");
    EXPECT_EQ(d, 1.5);
    EXPECT_EQ(archive.WriteObject("BaudRate", 1), 1115);
    const std::string before = ReadFile(path);
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_EQ(ReadFile(path), before);
}

TEST_F(ArchiveFile, CloseRestartsTheNumberingAndCanBeRepeated)
{
    KArchiveXML archive(path, 0, false, "");
    ASSERT_EQ(archive.Open(false), 0);
    archive.WriteObject("", 1);
    ASSERT_EQ(archive.Close(), 0);
    archive.WriteObject("", 2);
    ASSERT_EQ(archive.Close(), 0);
    EXPECT_EQ(ReadFile(path), Document("<INT ref=\"1\">2</INT>\r\n"));
}

TEST_F(ArchiveFile, EncryptedRoundTripWithTheDefaultKey)
{
    {
        KArchiveXML archive(path, 0, true, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("OnlyConnectToLocalDrivers", true);
        archive.WriteContainer("errorCodes", {{1100, "a < b"}, {1101, "\n\t text"}});
        ASSERT_EQ(archive.Close(), 0);
    }
    const std::string hex = ReadFile(path);
    ASSERT_FALSE(hex.empty());
    EXPECT_EQ(hex.size() % 16, 0u);
    EXPECT_EQ(hex.find_first_not_of("0123456789ABCDEF"), std::string::npos);

    std::string plain = hex;
    ASSERT_TRUE(KArchiveXML("", 0, true, KArchive::GetDefaultKey()).DecryptString(plain));
    EXPECT_EQ(plain, Document("<OnlyConnectToLocalDrivers>true</OnlyConnectToLocalDrivers>\r\n<errorCodes>\r\n"
                              "<key0>1100</key0>\r\n<data0>a &lt; b</data0>\r\n<key1>1101</key1>\r\n"
                              "<data1>\n\t text</data1>\r\n</errorCodes>\r\n"));

    KArchiveXML archive(path, 0, true, KArchive::GetDefaultKey());
    ASSERT_EQ(archive.Open(true), 0);
    bool flag = false;
    EXPECT_EQ(archive.ReadObject("OnlyConnectToLocalDrivers", &flag), 0);
    EXPECT_TRUE(flag);
}

TEST_F(ArchiveFile, DamagedFilesGiveTheArchiveCodesAndStayUntouched)
{
    std::string good = Document("<v>1</v>\r\n");
    KArchiveXML encrypter("", 0, true, "");
    ASSERT_TRUE(encrypter.EncryptString(good));
    std::string flipped = good;
    flipped[0] = flipped[0] == '0' ? '1' : '0';
    std::string lower = good;
    for (char& c : lower)
        c = static_cast<char>(std::tolower(static_cast<unsigned char>(c)));

    struct Case {
        const char* what;
        bool encrypted;
        std::string contents;
        std::string key;
    };
    const Case cases[] = {
        {"one character changed", true, flipped, ""},
        {"wrong block count", true, good.substr(0, 24), ""},
        {"too short", true, good.substr(0, 15), ""},
        {"non-hex characters", true, std::string(good.size(), 'G'), ""},
        {"lower case", true, lower, ""},
        {"empty file", true, "", ""},
        {"NUL before the text", true, std::string(1, '\0') + good, ""},
        {"plain file read as encrypted", true, Document("<v>1</v>\r\n"), ""},
        {"wrong key", true, good, "another key"},
        {"binary noise", true, std::string("\xFF\x00\x80\x7F", 4), ""},
        {"plain file not closed", false, kRoot + "><v>1</v>", ""},
        {"plain file of two roots", false, "<a/><b/>", ""},
        {"encrypted file read as plain", false, good, ""},
        {"empty plain file", false, "", ""},
        // Refused on reading, so that no later save or change can go as deep as the file.
        {"nested too deep", false, kRoot + ">" + NestedDocument(100000) + "</KArchiveXML>", ""},
        {"a reference to NUL", false, Document("<v>1&#0;2</v>\r\n"), ""},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        for (int how = 0; how < 3; ++how) {
            const bool readOnly = how == 0;
            WriteFile(path, c.contents);
            ClearErrors();
            KArchiveXML archive(path, 0, c.encrypted, c.key);
            // An archive that SetContents made writable is read-only again once Open fails.
            if (how == 2) {
                ASSERT_EQ(archive.SetContents("", false), 0);
            }
            EXPECT_EQ(archive.Open(readOnly), 1121);
            EXPECT_EQ(ErrorCodes(), (std::vector<int>{1126, 1121}));
            EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find("$xmlError=\""), std::string::npos);
            EXPECT_EQ(archive.GetContents(), "");
            // Nothing written after a failed open can replace the file.
            EXPECT_EQ(archive.WriteObject("v", 2), 1115);
            EXPECT_EQ(archive.Close(), 0);
            EXPECT_EQ(ReadFile(path), c.contents);
        }
    }

    // The texts of the two entries, with the file and the parser's complaint in the details.
    WriteFile(path, "<a/><b/>");
    ClearErrors();
    KArchiveXML malformed(path, 0, false, "");
    ASSERT_EQ(malformed.Open(true), 1121);
    const KErrorHandler* tree = KErrorHandler::GetInstance();
    const std::string details = "($filepath=\"" + path + "\"$xmlError=\"More than one document element\")";
#if defined(KBUILD_API)
    EXPECT_EQ(tree->GetErrorTextAt(0), "KArchiveXML::Open() Error  \n\t The XML document is not well-formed."
                                       "(KARCHIVEXML_XMLPARSER)" + details);
#else
    EXPECT_EQ(tree->GetErrorTextAt(0), "KArchiveXML::Open() Error  \n\t The XML document in the file  ${filepath} "
                                       "is not well-formed. \n\t Offending text: ${xmlError} \n\t "
                                       "(KARCHIVEXML_XMLPARSER)" + details);
#endif
    EXPECT_EQ(tree->GetErrorTextAt(1), "KArchiveXML::Open() Error  \n\t (KARCHIVEXML_OPEN)");

    // A hex text of one block and one extra character is still read: the extra is ignored.
    WriteFile(path, good + "7");
    KArchiveXML archive(path, 0, true, "");
    EXPECT_EQ(archive.Open(true), 0);
}

TEST_F(ArchiveFile, AFileIsReadWholeWhateverTheSystemSaysOfItsSize)
{
    // Sizes at the edges of the first read, and files the system gives a size of 0 while
    // they hold text: the text ends where the system says, never where the size did.
    for (const std::size_t size : {0, 1, 4095, 4096, 65536, 65537, 300001}) {
        std::string contents(size, 'x');
        for (std::size_t i = 0; i < size; i += 7)
            contents[i] = static_cast<char>('a' + i % 26);
        WriteFile(path, contents);
        const KArchiveFile::Contents file = KArchiveFile::Load(path, KArchiveXML::kLargestFile);
        EXPECT_EQ(file.access, KArchiveFile::Access::Readable) << size;
        EXPECT_TRUE(file.read) << size;
        EXPECT_EQ(file.text, contents) << size;
        // The largest size taken is a limit that the file's own size may reach, not pass.
        EXPECT_TRUE(KArchiveFile::Load(path, size).read) << size;
        if (size > 0) {
            const KArchiveFile::Contents larger = KArchiveFile::Load(path, size - 1);
            EXPECT_EQ(larger.access, KArchiveFile::Access::Readable) << size;
            EXPECT_FALSE(larger.read) << size;
            EXPECT_EQ(larger.reason, "the file is larger than " + std::to_string(size - 1) + " bytes");
        }
    }
    const KArchiveFile::Contents status = KArchiveFile::Load("/proc/self/status", KArchiveXML::kLargestFile);
    ASSERT_TRUE(status.read) << status.reason;
    EXPECT_EQ(status.text.rfind("Name:", 0), 0u);
    EXPECT_EQ(status.text.back(), '\n');
    // A file whose size the system gives as 0 is read no further than the limit either.
    const KArchiveFile::Contents cut = KArchiveFile::Load("/proc/self/status", 10);
    EXPECT_FALSE(cut.read);
    EXPECT_EQ(cut.reason, "the file is larger than 10 bytes");

    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const KArchiveFile::Contents pipe = KArchiveFile::Load(fifo, KArchiveXML::kLargestFile);
    EXPECT_EQ(pipe.access, KArchiveFile::Access::Unreadable);
    EXPECT_FALSE(pipe.read) << "a FIFO is no regular file, and is never waited on";
    EXPECT_EQ(pipe.reason, "not a regular file");
}

// What stands at the name but is no file is said to be so, not taken for a document that is
// not well-formed; nothing is written over it.
TEST_F(ArchiveFile, ADirectoryIsNoArchiveFile)
{
    const std::string fifo = dir + "/fifo";
    ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0);
    const struct {
        std::string path;
        const char* reason;
    } rows[] = {{dir, "a directory, not a regular file"}, {fifo, "not a regular file"}};
    for (const auto& row : rows) {
        for (bool readOnly : {true, false}) {
            SCOPED_TRACE(row.path + (readOnly ? " read-only" : ""));
            ClearErrors();
            KArchiveXML archive(row.path, 0, false, "");
            EXPECT_EQ(archive.Open(readOnly), 1121);
            EXPECT_EQ(ErrorCodes(), (std::vector<int> {1121}));
            const std::string text = KErrorHandler::GetInstance()->GetRootErrorText();
            EXPECT_NE(text.find(std::string("$reason=\"") + row.reason + "\""), std::string::npos) << text;
            EXPECT_EQ(archive.Close(), 0);
        }
    }
    EXPECT_TRUE(fs::is_directory(dir));
    EXPECT_TRUE(fs::is_fifo(fifo));
}

TEST_F(ArchiveFile, AnUnreadableFileIsAnErrorAndIsNeverReplaced)
{
    WriteFile(path, Document("<v>1</v>\r\n"));
    chmod(path.c_str(), 0);
    const std::string file = path;
    const int failedLine = Unprivileged([&file] {
        for (bool readOnly : {true, false}) {
            ClearErrors();
            KArchiveXML archive(file, 0, false, "");
            CHECK_OR_LINE(archive.Open(readOnly) == 1121);
            CHECK_OR_LINE(ErrorCodes() == (std::vector<int>{1900, 1121}));
            CHECK_OR_LINE(archive.WriteObject("v", 2) == 1115);
            CHECK_OR_LINE(archive.Close() == 0);
        }
        return 0;
    });
    EXPECT_EQ(failedLine, 0);
    EXPECT_EQ(ReadFile(path), Document("<v>1</v>\r\n"));
}

TEST_F(ArchiveFile, AReadOnlyFileOpenedForWriting)
{
    WriteFile(path, Document("<v>1</v>\r\n"));
    chmod(path.c_str(), 0444);
    const std::string file = path;
    const int failedLine = Unprivileged([&file] {
        KArchiveXML archive(file, 0, false, "");
        if (kChecksWritePermission) {
            CHECK_OR_LINE(archive.Open(false) == 1148);
            CHECK_OR_LINE(ErrorCodes() == (std::vector<int>{1900, 1148}));
            CHECK_OR_LINE(KErrorHandler::GetInstance()->GetErrorTextAt(1) ==
                          "KArchiveXML::Open() Error  \n\t (KARCHIVEXML_OPEN_NOWRITEPERMISSION)");
            CHECK_OR_LINE(archive.Close() == 0);
        } else {
            // Without the check the file is loaded, and the save is what fails.
            CHECK_OR_LINE(archive.Open(false) == 0);
            CHECK_OR_LINE(archive.WriteObject("v", 2) == 0);
            CHECK_OR_LINE(archive.Close() == 1120);
            CHECK_OR_LINE(ErrorCodes() == (std::vector<int>{1134, 1120}));
        }
        ClearErrors();
        KArchiveXML reader(file, 0, false, "");
        CHECK_OR_LINE(reader.Open(true) == 0);
        return 0;
    });
    EXPECT_EQ(failedLine, 0);
    EXPECT_EQ(ReadFile(path), Document("<v>1</v>\r\n"));
}

// Root is not held back by a file's mode, as root's cp, sed -i and an editor's forced write are
// not: its save over a file made read-only goes ahead, and the file keeps its mode.
TEST_F(ArchiveFile, RootSavesOverAReadOnlyFileWhichKeepsItsMode)
{
    if (geteuid() != 0)
        GTEST_SKIP() << "root's save: the tests run as another user";
    WriteFile(path, Document("<v>1</v>\r\n"));
    chmod(path.c_str(), 0444);
    KArchiveXML archive(path, 0, false, "");
    ASSERT_EQ(archive.Open(false), 0);
    ASSERT_EQ(archive.WriteObject("v", 2), 0);
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{0});
    EXPECT_EQ(ReadFile(path), Document("<v>2</v>\r\n"));
    struct stat status {};
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0444u);
}

TEST_F(ArchiveFile, AFileThatCannotBeCreated)
{
    chmod(dir.c_str(), 0555);
    const std::string file = path;
    const int failedLine = Unprivileged([&file] {
        KArchiveXML archive(file, 0, false, "");
        CHECK_OR_LINE(archive.Open(false) == 1122);
        CHECK_OR_LINE(ErrorCodes() == (std::vector<int>{1134, 1120, 1122}));
        const KErrorHandler* tree = KErrorHandler::GetInstance();
        // The save's root names the file and why the system would not make it.
        CHECK_OR_LINE(tree->GetErrorTextAt(0) == "KArchiveXML::Close() Error  \n\t Could not save the archive to "
                                                 "file \n\t (KARCHIVEXML_CLOSE_SAVE_FAILED)($filepath=\""
                                                     + file + "\"$reason=\"Permission denied\")");
        CHECK_OR_LINE(tree->GetErrorTextAt(1) == "KArchiveXML::Close() Error  \n\t (KARCHIVEXML_CLOSE)");
        CHECK_OR_LINE(tree->GetErrorTextAt(2) == "KArchiveXML::Open() Error  \n\t File does not exist. Error "
                                                 "creating new file\n\t (KARCHIVEXML_OPEN_FILECREATIONFAILED)");
        CHECK_OR_LINE(archive.WriteObject("v", 1) == 1115);
        return 0;
    });
    EXPECT_EQ(failedLine, 0);
    EXPECT_TRUE(Entries().empty());
}

TEST_F(ArchiveFile, AFailedSaveLeavesTheOldFileWhole)
{
    WriteFile(path, Document("<v>1</v>\r\n"));
    GiveToChild(path);
    const std::string folder = dir;
    const std::string file = path;
    const int failedLine = Unprivileged([&folder, &file] {
        KArchiveXML archive(file, 0, false, "");
        CHECK_OR_LINE(archive.Open(false) == 0);
        archive.WriteObject("v", 2);
        // The directory closes before the save: no new file can be made beside the old one.
        CHECK_OR_LINE(chmod(folder.c_str(), 0555) == 0);
        CHECK_OR_LINE(archive.Close() == 1120);
        CHECK_OR_LINE(ErrorCodes() == (std::vector<int>{1134, 1120}));
        return 0;
    });
    EXPECT_EQ(failedLine, 0);
    chmod(dir.c_str(), 0777);
    EXPECT_EQ(ReadFile(path), Document("<v>1</v>\r\n"));
    EXPECT_EQ(Entries(), std::vector<std::string>{"settings.xml"});
}

// A save keeps the permissions of the file it replaces. A link at the file's name is replaced
// itself: the file it names is read, but never written.
TEST_F(ArchiveFile, SavingKeepsPermissionsAndReplacesALinkItself)
{
    WriteFile(path, Document("<v>1</v>\r\n"));
    chmod(path.c_str(), 0640);
    {
        KArchiveXML archive(path, 0, false, "");
        ASSERT_EQ(archive.Open(false), 0);
        archive.WriteObject("v", 2);
        ASSERT_EQ(archive.Close(), 0);
    }
    EXPECT_EQ(ReadFile(path), Document("<v>2</v>\r\n"));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);

    const std::string link = dir + "/link.xml";
    ASSERT_EQ(symlink("settings.xml", link.c_str()), 0);
    KArchiveXML archive(link, 0, false, "");
    ASSERT_EQ(archive.Open(false), 0);
    int v = 0;
    EXPECT_EQ(archive.ReadObject("v", &v), 0);
    EXPECT_EQ(v, 2);
    archive.WriteObject("v", 3);
    ASSERT_EQ(archive.Close(), 0);

    EXPECT_FALSE(fs::is_symlink(link));
    EXPECT_EQ(ReadFile(link), Document("<v>3</v>\r\n"));
    EXPECT_EQ(ReadFile(path), Document("<v>2</v>\r\n"));
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 07777, 0640u);
    EXPECT_EQ(Entries().size(), 2u);
}

TEST_F(ArchiveFile, AFileLargerThanAnyArchiveOfTheSystemIsRefusedUnread)
{
    // A well-formed document of exactly the largest size opens; one byte more and it is
    // refused as a malformed file, without being parsed.
    const std::string head = kRoot + ">\r\n<v>1</v>\r\n<pad>";
    const std::string tail = "</pad>\r\n</KArchiveXML>\r\n";
    const std::size_t padding = KArchiveXML::kLargestFile - head.size() - tail.size();
    const std::string largest = head + std::string(padding, 'x') + tail;
    ASSERT_EQ(largest.size(), KArchiveXML::kLargestFile);
    WriteFile(path, largest);
    {
        KArchiveXML archive(path, 0, false, "");
        ASSERT_EQ(archive.Open(true), 0) << KErrorHandler::GetInstance()->GetRootErrorText();
        int v = 0;
        EXPECT_EQ(archive.ReadObject("v", &v), 0);
        EXPECT_EQ(v, 1);
    }
    const std::string refusal = "$xmlError=\"the file is larger than " + std::to_string(KArchiveXML::kLargestFile)
                                + " bytes\"";
    WriteFile(path, head + std::string(padding + 1, 'x') + tail);
    for (bool readOnly : {true, false}) {
        ClearErrors();
        KArchiveXML archive(path, 0, false, "");
        EXPECT_EQ(archive.Open(readOnly), 1121) << readOnly;
        EXPECT_EQ(ErrorCodes(), (std::vector<int>{1126, 1121}));
        EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find(refusal), std::string::npos);
    }

    // A sparse file costs nothing to make, and would cost as much as a full one to read; the
    // larger one is of the size that once held a program's start for seconds.
    for (const std::size_t size : {KArchiveXML::kLargestFile + 1, std::size_t {100} << 20}) {
        for (bool encrypted : {false, true}) {
            SCOPED_TRACE(testing::Message() << size << (encrypted ? " encrypted" : " plain"));
            WriteFile(path, "");
            ASSERT_EQ(truncate(path.c_str(), static_cast<off_t>(size)), 0);
            ClearErrors();
            KArchiveXML archive(path, 0, encrypted, "");
            EXPECT_EQ(archive.Open(false), 1121);
            EXPECT_EQ(ErrorCodes(), (std::vector<int>{1126, 1121}));
            EXPECT_NE(KErrorHandler::GetInstance()->GetRootErrorText().find(refusal), std::string::npos);
            EXPECT_EQ(archive.Close(), 0);
            EXPECT_EQ(fs::file_size(path), size) << "never replaced";
        }
    }
}

TEST_F(ArchiveFile, ASaveRemovesWhatSavesOfTheFileLeftBehindWhenTheirProcessEnded)
{
    WriteFile(path, Document("<v>1</v>\r\n"));
    const std::string name = "settings.xml";
    const int64_t age = KFileReplacement::kLeftoverAgeSeconds;
    const auto save = [this](int value) {
        ClearErrors();
        KArchiveXML archive(path, 0, false, "");
        EXPECT_EQ(archive.Open(false), 0);
        EXPECT_EQ(archive.WriteObject("v", value), 0);
        EXPECT_EQ(archive.Close(), 0);
    };

    // A save killed while it writes: the child may write no more than 4096 bytes into a file,
    // and the signal that a larger write raises ends it (without a core file).
    const pid_t killed = fork();
    ASSERT_GE(killed, 0);
    if (killed == 0) {
        const rlimit noCore {0, 0};
        const rlimit small {4096, RLIM_INFINITY};
        signal(SIGXFSZ, SIG_DFL);
        if (setrlimit(RLIMIT_CORE, &noCore) != 0 || setrlimit(RLIMIT_FSIZE, &small) != 0)
            _exit(2);
        KArchiveXML archive(path, 0, false, "");
        archive.Open(false);
        archive.WriteObject("big", std::string(100000, 'x'));
        archive.Close();
        _exit(1);
    }
    int status = 0;
    ASSERT_EQ(waitpid(killed, &status, 0), killed);
    ASSERT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGXFSZ) << status;
    const std::string dead = std::to_string(killed);
    std::vector<std::string> leftovers;
    for (const std::string& entry : Entries())
        if (entry.rfind(name + ".tmp." + dead + ".", 0) == 0)
            leftovers.push_back(entry);
    ASSERT_EQ(leftovers.size(), 1u);
    const std::string killedSave = dir + "/" + leftovers[0];
    EXPECT_EQ(fs::file_size(killedSave), 4096u) << "cut off mid-write";

    // Just left, its process may only be out of sight (another host's, another namespace's):
    // the file stays until it is old.
    save(2);
    EXPECT_TRUE(fs::exists(killedSave));
    const std::time_t now = std::time(nullptr);
    SetAge(killedSave, now, age);

    // A process that runs while the files are looked at.
    RunningProcess running;
    ASSERT_GT(running.Pid(), 0);
    const std::string runs = std::to_string(running.Pid());

    // Files of that form stay when their process runs or when they are younger than the age
    // (a clock that was set back makes a file from the future: young too), and so does
    // everything of another form, however old.
    const std::string ofRunning = name + ".tmp." + runs + ".3";
    const std::vector<std::string> kept = {
        ofRunning,
        name + ".tmp." + std::to_string(getpid()) + ".7",
        name + ".tmp." + dead,
        name + ".tmp." + dead + ".",
        name + ".tmp." + dead + ".1.old",
        name + ".tmp.0" + dead + ".1",
        name + ".tmp." + dead + ".01",
        name + ".tmp." + dead + ".x",
        name + ".tmp.99999999999.1",
        name + ".tmp..1",
        name + ".bak." + dead + ".1",
        "other.xml.tmp." + dead + ".1",
        "a" + name + ".tmp." + dead + ".1",
    };
    for (const std::string& entry : kept) {
        WriteFile(dir + "/" + entry, "partial");
        SetAge(dir + "/" + entry, now, 10 * age);
    }
    const std::vector<std::pair<std::string, int64_t>> young = {
        {name + ".tmp." + dead + ".6", 0},
        {name + ".tmp." + dead + ".7", age - 60},
        {name + ".tmp." + dead + ".8", -age},
    };
    for (const auto& file : young) {
        WriteFile(dir + "/" + file.first, "partial");
        SetAge(dir + "/" + file.first, now, file.second);
    }
    ASSERT_TRUE(fs::create_directory(dir + "/" + name + ".tmp." + dead + ".2"));
    SetAge(dir + "/" + name + ".tmp." + dead + ".2", now, 10 * age);
    WriteFile(dir + "/" + name + ".tmp." + dead + ".5", "partial");
    SetAge(dir + "/" + name + ".tmp." + dead + ".5", now, age);

    save(3);
    std::vector<std::string> expected = kept;
    expected.push_back(name);
    expected.push_back(name + ".tmp." + dead + ".2");
    for (const auto& file : young)
        expected.push_back(file.first);
    std::vector<std::string> entries = Entries();
    std::sort(entries.begin(), entries.end());
    std::sort(expected.begin(), expected.end());
    EXPECT_EQ(entries, expected);
    EXPECT_EQ(ReadFile(path), Document("<v>3</v>\r\n"));

    // Once that process has ended, the next save removes its old file too.
    running.End();
    save(4);
    EXPECT_FALSE(fs::exists(dir + "/" + ofRunning));
    EXPECT_EQ(Entries().size(), expected.size() - 1);
}

}
