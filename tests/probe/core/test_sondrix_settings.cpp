// The probe process's per-port settings in their plain archive file.

#include "archive/KArchiveXML.h"
#include "framework/archive/error_codes.h"
#include "framework/util/temp_dir.h"
#include "probe/core/KSondrixSettings.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

namespace {

// Checks that the settings read from, written to and copied between archives carry the right five
// values. The tests gather a settings object into one plain struct through its getters, so a
// single helper can compare a read, a copy or a default object field by field. Table-driven tests
// write a small XML file, open it for reading and look at both the return code and the values left
// in the object. The error list is shared between calls, so it is cleared just before a step whose
// reports are examined.
struct Values {
    int baudRate;
    int wordLength;
    int stopBits;
    int parity;
    std::string diagnosticMode;
};

Values Of(const KSondrixSettings& settings)
{
    // The order must follow the fields of Values: four of them are ints, so a swapped pair would
    // still compile.
    return {settings.GetBaudRate(), settings.GetWordLength(), settings.GetStopBits(), settings.GetParity(),
            settings.GetDiagnosticMode()};
}

void ExpectValues(const KSondrixSettings& settings, const Values& expected)
{
    const Values v = Of(settings);
    EXPECT_EQ(v.baudRate, expected.baudRate);
    EXPECT_EQ(v.wordLength, expected.wordLength);
    EXPECT_EQ(v.stopBits, expected.stopBits);
    EXPECT_EQ(v.parity, expected.parity);
    EXPECT_EQ(v.diagnosticMode, expected.diagnosticMode);
}

// Reads fresh settings from a settings file holding the given keys, as start-up does.
int ReadFile(const std::string& keys, KSondrixSettings& settings)
{
    TempDir dir;
    const std::string file = dir.Write("T850ProbeConfigNMB.xml", "<KArchiveXML version=\"2.0\">\r\n" + keys + "</KArchiveXML>\r\n");
    KArchiveXML archive(file, 0, false, "");
    // An ASSERT macro returns without a value and cannot stand in a function that returns int, so
    // a failed open is noted and the read still runs.
    EXPECT_EQ(archive.Open(true), 0);
    // Cleared after the open, so that the last code the caller looks at comes from ReadObject.
    ClearErrors();
    const int result = settings.ReadObject(&archive);
    archive.Close();
    return result;
}

}

TEST(SondrixSettings, DefaultsAndRegistration)
{
    const KSondrixSettings settings;
    ExpectValues(settings, {10, 0, 0, 0, ""});
    const std::unique_ptr<KAnyObject> made(KAnyObject::CreateInstance(422));
    ASSERT_NE(made, nullptr);
    EXPECT_STREQ(made->GetClassName(), "KSondrixSettings");
    // The cast to a reference throws std::bad_cast if class number 422 made some other type, which
    // fails the test.
    ExpectValues(dynamic_cast<KSondrixSettings&>(*made), {10, 0, 0, 0, ""});
}

TEST(SondrixSettings, MissingKeysKeepTheirDefaults)
{
    struct Case {
        const char* name;
        std::string keys;
        int result;
        Values values;
    };
    // A missing byte key gives 42200 but does not stop the read: with Parity alone, the 2 still
    // arrives. A missing DiagnosticMode is no error. Only the low 8 bits count, so 300 becomes 300
    // - 256 = 44 and -1 becomes 255.
    const Case cases[] = {
        {"every key", "<BaudRate>7</BaudRate><WordLength>1</WordLength><StopBits>2</StopBits><Parity>3</Parity>"
                      "<DiagnosticMode>word</DiagnosticMode>",
         0, {7, 1, 2, 3, "word"}},
        {"only Parity", "<Parity>2</Parity>", 42200, {10, 0, 0, 2, ""}},
        {"the bytes without DiagnosticMode", "<BaudRate>9</BaudRate><WordLength>1</WordLength><StopBits>1</StopBits>"
                                             "<Parity>0</Parity>",
         0, {9, 1, 1, 0, ""}},
        {"nothing", "", 42200, {10, 0, 0, 0, ""}},
        {"keys in another order", "<Parity>1</Parity><StopBits>1</StopBits><WordLength>1</WordLength>"
                                  "<BaudRate>1</BaudRate>",
         0, {1, 1, 1, 1, ""}},
        {"bytes keep their low 8 bits", "<BaudRate>300</BaudRate><WordLength>-1</WordLength><StopBits>x</StopBits>"
                                        "<Parity>0</Parity>",
         0, {44, 255, 0, 0, ""}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        KSondrixSettings settings;
        // Five of the six cases that follow have no DiagnosticMode key and expect an empty text,
        // so the read must reset the mode rather than leave the old one.
        settings.SetDiagnosticMode("left over");
        EXPECT_EQ(ReadFile(c.keys, settings), c.result);
        ExpectValues(settings, c.values);
        if (c.result != 0) {
            // Looked at for failures only, since back() needs a list that is not empty.
            EXPECT_EQ(ErrorCodes().back(), 42200);
        }
    }
}

TEST(SondrixSettings, WrittenSettingsReadBack)
{
    TempDir dir;
    const std::string file = dir / "T850ProbeConfigVRX.xml";
    KSondrixSettings written;
    // Four different numbers, none a default, so that two swapped keys or a field left out would
    // show.
    written.SetBaudRate(3);
    written.SetWordLength(4);
    written.SetStopBits(5);
    written.SetParity(6);
    // The angle brackets and the ampersand are XML markup and come back unchanged only if the
    // writer escapes them.
    written.SetDiagnosticMode("a <word> & more");
    {
        // The block ends the writing archive before a second one opens the same file.
        KArchiveXML archive(file, 0, false, "");
        ASSERT_EQ(archive.OpenNew(), 0);
        ASSERT_EQ(written.WriteObject(&archive), 0);
        ASSERT_EQ(archive.Close(), 0);
    }
    KArchiveXML archive(file, 0, false, "");
    ASSERT_EQ(archive.Open(true), 0);
    KSondrixSettings read;
    EXPECT_EQ(read.ReadObject(&archive), 0);
    ExpectValues(read, Of(written));

    KSondrixSettings copy;
    copy.CopyFrom(written);
    ExpectValues(copy, Of(written));
}

TEST(SondrixSettings, AFailedWriteIsReportedAfterTheOthers)
{
    KArchiveXML archive("", 0, false, "");
    // Contents set with true are there for reading, so the write that follows fails with 42201.
    ASSERT_EQ(archive.SetContents("<KArchiveXML version=\"2.0\"/>", true), 0);
    ClearErrors();
    KSondrixSettings settings;
    EXPECT_EQ(settings.WriteObject(&archive), 42201);
    EXPECT_EQ(ErrorCodes().back(), 42201);
}

// The archive reads a byte's text as the number it begins with, 0 when it begins with none, and
// says nothing: the bytes whose text is no number are found, each with the value it was read as.
TEST(SondrixSettings, BytesThatAreNoNumberAreFoundWithTheValueRead)
{
    struct Case {
        const char* name;
        std::string keys;
        std::vector<std::string> found;  // key, text and value
    };
    // A number out of range is still a number: 300 is not reported. 9600baud is, with 9600 - 37 *
    // 256 = 128 as its value. An empty element is reported with 0, while an absent key is not
    // reported at all.
    const Case cases[] = {
        {"numbers with a sign and blanks around them",
         "<BaudRate> 9\r\n</BaudRate><WordLength>+1</WordLength><StopBits>-1</StopBits><Parity>300</Parity>", {}},
        {"a word", "<BaudRate>fast</BaudRate><Parity>2</Parity>", {"BaudRate \"fast\" 0"}},
        {"a number and a word", "<BaudRate>9600baud</BaudRate>", {"BaudRate \"9600baud\" 128"}},
        {"every byte",
         "<BaudRate>x</BaudRate><WordLength>1.5</WordLength><StopBits></StopBits><Parity>1 2</Parity>",
         {"BaudRate \"x\" 0", "WordLength \"1.5\" 1", "StopBits \"\" 0", "Parity \"1 2\" 1"}},
        {"missing keys", "<DiagnosticMode>word</DiagnosticMode>", {}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        TempDir dir;
        const std::string file = dir.Write("T850ProbeConfigNMB.xml", "<KArchiveXML version=\"2.0\">" + c.keys + "</KArchiveXML>");
        KArchiveXML archive(file, 0, false, "");
        ASSERT_EQ(archive.Open(true), 0);
        KSondrixSettings settings;
        // The result is left aside because several cases lack byte keys, and the archive stays
        // open for BytesNotNumbers, which looks at the same texts again.
        settings.ReadObject(&archive);
        std::vector<std::string> found;
        for (const KSondrixSettings::NotANumber& byte : settings.BytesNotNumbers(&archive))
            found.push_back(byte.key + " \"" + byte.text + "\" " + std::to_string(byte.value));
        EXPECT_EQ(found, c.found);
        archive.Close();
    }
}
