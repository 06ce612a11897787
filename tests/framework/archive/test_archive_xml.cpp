// The XML archive's document in memory: replace-or-add, anonymous values and their numbers,
// the read side, scalar texts, containers, and what each failure leaves in the error tree.
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "error_codes.h"
#include "nested_document.h"

#include <gtest/gtest.h>

#include <climits>
#include <cmath>
#include <functional>
#include <map>
#include <string>
#include <vector>

namespace {

// The client API's new documents carry a second root attribute.
#if defined(KBUILD_API)
const std::string kRoot = "<KArchiveXML version=\"2.0\" Language=\"english\"";
#else
// Left without its closing bracket so that kEmpty can end it with "/>" and Document with ">". It
// must stay above kEmpty, which is built from it during the same start-up initialisation.
const std::string kRoot = "<KArchiveXML version=\"2.0\"";
#endif
const std::string kEmpty = kRoot + "/>\r\n";

// Builds the exact text expected from GetContents. Each child brings its own "\r\n", and a
// document without children must use kEmpty instead, because the root is then written as a single
// tag.
std::string Document(const std::string& children)
{
    return kRoot + ">\r\n" + children + "</KArchiveXML>\r\n";
}

// Gives each test its own writable, empty document and an empty error tree.
class ArchiveXml : public ::testing::Test {
protected:
    void SetUp() override
    {
        // An archive refuses writes until SetContents has been called with false as its second
        // argument, even when constructed with false; see ReadOnlyRefusesEveryWriteFirst.
        ASSERT_EQ(archive.SetContents("", false), 0);
        // The error handler is one shared instance, so errors from an earlier test would otherwise
        // show up in ErrorCodes().
        ClearErrors();
    }

    KArchiveXML archive{"", 0, false, ""};
};

TEST_F(ArchiveXml, NewDocumentAndItsType)
{
    EXPECT_EQ(archive.GetContents(), kEmpty);
    EXPECT_EQ(archive.GetArchiveType(), "XML");
    // Compares addresses, not texts: the type name is one string shared by archives built with
    // different arguments.
    EXPECT_EQ(&archive.GetArchiveType(), &KArchiveXML("", 0, true, "").GetArchiveType());
}

// The second write of Value must keep the element between First and Last instead of moving it to
// the end.
TEST_F(ArchiveXml, ANamedWriteReplacesInPlace)
{
    archive.WriteObject("First", 1);
    archive.WriteObject("Value", 5);
    archive.WriteObject("Last", 2);
    archive.WriteObject("Value", 7);
    EXPECT_EQ(archive.GetContents(), Document("<First>1</First>\r\n<Value>7</Value>\r\n<Last>2</Last>\r\n"));

    // A replacing write keeps nothing of the old element.
    ASSERT_EQ(archive.SetContents(Document("<Value ref=\"0\" extra=\"x\"><child/></Value>\r\n"), false), 0);
    // ref="0" does not protect the element from a named write, whereas ref="5" does in
    // RepeatedNamesKeepTheirOrderRules.
    archive.WriteObject("Value", std::string("new"));
    EXPECT_EQ(archive.GetContents(), Document("<Value>new</Value>\r\n"));
}

// The counter moves on with named writes too, although they store no number: the two ints get 1
// and 3 because Named used up 2.
TEST_F(ArchiveXml, AnonymousValuesAreNumberedByEveryWrite)
{
    archive.WriteObject("", 1);
    archive.WriteObject("Named", 2.5);
    archive.WriteObject("", 3);
    EXPECT_EQ(archive.GetContents(),
              Document("<INT ref=\"1\">1</INT>\r\n<Named>2.5</Named>\r\n<INT ref=\"3\">3</INT>\r\n"));

    int value = 0;
    EXPECT_EQ(archive.ReadObject("", &value), 0);
    EXPECT_EQ(value, 1);
    // The read goes on to the next INT with a higher number; it does not need the numbers to be
    // consecutive.
    EXPECT_EQ(archive.ReadObject("", &value), 0);
    EXPECT_EQ(value, 3);
    // Running out of values is reported as not found, and the target keeps its last value.
    EXPECT_EQ(archive.ReadObject("", &value), 1113);
    EXPECT_EQ(value, 3);

    // Each tag has its own sequence; the double bears its name, not its tag.
    double d = -1;
    EXPECT_EQ(archive.ReadObject("", &d), 1113);
    EXPECT_EQ(d, -1);
}

// An archive object remembers how far its anonymous reads have come, and loading a text does not
// reset that.
TEST_F(ArchiveXml, AnonymousValuesAreReadOncePerArchiveObject)
{
    for (int i : {10, 20, 30})
        archive.WriteObject("", i);
    const std::string text = archive.GetContents();
    int value = 0;
    for (int expected : {10, 20, 30}) {
        ASSERT_EQ(archive.ReadObject("", &value), 0);
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(archive.ReadObject("", &value), 1113);

    ASSERT_EQ(archive.SetContents(text, true), 0);
    // The same three values are back in the document, but this object has already read up to
    // number 3, so none of them counts as new. The write counter behaves differently: it restarts
    // with SetContents.
    EXPECT_EQ(archive.ReadObject("", &value), 1113);

    // A new object starts with no reads behind it and finds number 1 again.
    KArchiveXML fresh("", 0, false, "");
    ASSERT_EQ(fresh.SetContents(text, true), 0);
    EXPECT_EQ(fresh.ReadObject("", &value), 0);
    EXPECT_EQ(value, 10);
}

TEST_F(ArchiveXml, AnAnonymousWriteThatReplacesStaysReadable)
{
    archive.WriteObject("", 1);
    archive.WriteObject("", 2);
    const std::string text = archive.GetContents();

    // Written again in the same order after the counter restarts: each replaces its own.
    KArchiveXML again("", 0, false, "");
    ASSERT_EQ(again.SetContents(text, false), 0);
    // This write gets number 1, finds the INT that already bears it and replaces that element's
    // value; the next does the same with number 2. Nothing is added at the end.
    again.WriteObject("", 5);
    again.WriteObject("", 6);
    EXPECT_EQ(again.GetContents(), Document("<INT ref=\"1\">5</INT>\r\n<INT ref=\"2\">6</INT>\r\n"));
    int value = 0;
    // Writing does not move the read position, so the replaced values can still be read in turn.
    ASSERT_EQ(again.ReadObject("", &value), 0);
    EXPECT_EQ(value, 5);
    ASSERT_EQ(again.ReadObject("", &value), 0);
    EXPECT_EQ(value, 6);
}

TEST_F(ArchiveXml, NamedReadsTakeTheFirstElementInAnyOrder)
{
    archive.WriteObject("A", 1);
    archive.WriteObject("B", 2);
    ASSERT_EQ(archive.SetContents(archive.GetContents() + "", false), 0);
    int a = 0;
    int b = 0;
    // B is read before A, although A comes first in the document: a named read searches from the
    // start.
    EXPECT_EQ(archive.ReadObject("B", &b), 0);
    EXPECT_EQ(archive.ReadObject("A", &a), 0);
    // A named value is not used up by reading it, unlike an anonymous one.
    EXPECT_EQ(archive.ReadObject("A", &a), 0);
    EXPECT_EQ(a, 1);
    EXPECT_EQ(b, 2);

    ASSERT_EQ(archive.SetContents(Document("<A>1</A>\r\n<A>2</A>\r\n"), true), 0);
    EXPECT_EQ(archive.ReadObject("A", &a), 0);
    EXPECT_EQ(a, 1);
}

// A SETTINGS element is a special case in the search, where its name attribute counts as well as
// its tag.
TEST_F(ArchiveXml, SettingsElementsMatchByTheirNameAttribute)
{
    ASSERT_EQ(archive.SetContents(Document("<SETTINGS name=\"other\">1</SETTINGS>\r\n"
                                           "<SETTINGS name=\"mine\">2</SETTINGS>\r\n"),
                                  true),
              0);
    int value = 0;
    EXPECT_EQ(archive.ReadObject("mine", &value), 1113) << "a named read looks for its own tag";
    // Neither element has a name attribute equal to "SETTINGS", and the tag alone does not make a
    // match.
    EXPECT_EQ(archive.ReadObject("SETTINGS", &value), 1113);
}

// With sequential reading on, repeated reads of one name walk through the elements of that name in
// the probe build. The other builds return the first element each time.
TEST_F(ArchiveXml, SequentialReadContinuesForIntAndTextOnly)
{
    ASSERT_EQ(archive.SetContents(Document("<v>1</v>\r\n<v>2</v>\r\n<t>a</t>\r\n<t>b</t>\r\n<d>1.5</d>\r\n"), true),
              0);
    archive.SetSequentialRead(true);
    int value = 0;
    std::string text;
    double d = 0;
#if defined(KBUILD_PROBE)
    // The two v elements and then the two t elements are taken in document order, each read going
    // on from where the last one ended.
    ASSERT_EQ(archive.ReadObject("v", &value), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(archive.ReadObject("v", &value), 0);
    EXPECT_EQ(value, 2);
    ASSERT_EQ(archive.ReadObject("t", &text), 0);
    EXPECT_EQ(text, "a");
    ASSERT_EQ(archive.ReadObject("t", &text), 0);
    EXPECT_EQ(text, "b");
    // Both v elements lie behind the read position, and the search does not wrap round to the
    // start.
    EXPECT_EQ(archive.ReadObject("v", &value), 1113);
    // The other readers always start from the first child.
    EXPECT_EQ(archive.ReadObject("d", &d), 0);
#else
    ASSERT_EQ(archive.ReadObject("v", &value), 0);
    // The second read has to give 1 again, not 2: the setting changes nothing for these readers
    // here.
    ASSERT_EQ(archive.ReadObject("v", &value), 0);
    EXPECT_EQ(value, 1);
    ASSERT_EQ(archive.ReadObject("t", &text), 0);
    ASSERT_EQ(archive.ReadObject("t", &text), 0);
    EXPECT_EQ(text, "a");
    EXPECT_EQ(archive.ReadObject("d", &d), 0);
#endif
    // Switching it off makes reads start from the first child again, so v is 1 in both builds.
    archive.SetSequentialRead(false);
    ASSERT_EQ(archive.ReadObject("v", &value), 0);
    EXPECT_EQ(value, 1);
}

// A name starts with an ASCII letter or underscore and goes on with letters, digits, underscores,
// dots or hyphens. Colons, blanks, non-ASCII bytes and a trailing newline are refused. WriteObject
// must agree with IsValidTagName on each row.
TEST_F(ArchiveXml, TagNameRule)
{
    struct Case {
        const char* name;
        bool valid;
    };
    const Case cases[] = {{"abc", true},  {"_x", true},   {"a.b-c_1", true}, {"Z9", true},  {"1abc", false},
                          {"a b", false}, {"-a", false},  {".a", false},     {"a:b", false}, {"a/b", false},
                          {"\xC3\xA9", false}, {"a\n", false}};
    for (const Case& c : cases) {
        EXPECT_EQ(KArchiveXML::IsValidTagName(c.name), c.valid) << c.name;
        // Taken afresh for each name, because the valid ones add their elements to the same
        // document as the loop runs.
        const std::string before = archive.GetContents();
        const int code = archive.WriteObject(c.name, 1);
        EXPECT_EQ(code, c.valid ? 0 : 1144) << c.name;
        if (!c.valid) {
            EXPECT_EQ(archive.GetContents(), before) << c.name;
            EXPECT_EQ(ErrorCodes(), std::vector<int>{1144});
        }
    }
    // Checked apart from the table because WriteObject takes an empty name as a request for an
    // anonymous value, not as a bad tag.
    EXPECT_FALSE(KArchiveXML::IsValidTagName(""));

    // A refused write does not count: the next anonymous value is number 1.
    KArchiveXML fresh("", 0, false, "");
    fresh.SetContents("", false);
    fresh.WriteObject("no good", 1);
    fresh.WriteObject("", 1);
    EXPECT_EQ(fresh.GetContents(), Document("<INT ref=\"1\">1</INT>\r\n"));
}

// An XML document cannot hold a NUL byte: a text that holds one is refused with an error that
// says so, never stored cut short at it. A compound value fails with its own code on top, and
// the document holds nothing of the refused text.
TEST_F(ArchiveXml, ATextThatHoldsANulByteIsRefused)
{
    // The length is needed: without it the string would end at the NUL. "kept" (4) + NUL (1) +
    // "lost" (4) = 9.
    const std::string cut = std::string("kept\0lost", 9);
    const std::string texts[] = {"a", cut};
    struct Case {
        const char* what;
        std::function<int(KArchiveXML&)> write;
        // From the root cause upwards, so the last code is the one the call itself returns. The
        // array case, for example, reports 1150 for the text and then 1116 for the array.
        std::vector<int> codes;
    };
    const Case cases[] = {
        {"a named text", [&](KArchiveXML& a) { return a.WriteObject("Name", cut); }, {1150}},
        {"an anonymous text", [&](KArchiveXML& a) { return a.WriteObject("", cut); }, {1150}},
        {"a text in an array", [&](KArchiveXML& a) { return a.WriteObject("Names", texts, 2); }, {1150, 1116}},
        {"a text in a container", [&](KArchiveXML& a) { return a.WriteContainer("Map", {{1, "a"}, {2, cut}}); },
         {1150, 1127}},
        {"a text in a matrix", [&](KArchiveXML& a) { return a.WriteObject("Rows", texts, 1, 2); },
         {1150, 1118, 1118}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Reloaded for each case, so that each starts with one known element and nothing left over
        // from the case before.
        ASSERT_EQ(archive.SetContents(Document("<Name>old</Name>\r\n"), false), 0);
        ClearErrors();
        EXPECT_EQ(c.write(archive), c.codes.back());
        EXPECT_EQ(ErrorCodes(), c.codes);
        // The root text is the same for all five cases: the outer codes are added on top and do
        // not hide the cause.
        EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
                  "KArchiveXML::WriteObject() Error \n\t The text holds a NUL byte, which an XML document cannot "
                  "hold. (KARCHIVEXML_WRITEOBJECT_NULBYTE)");
        const std::string contents = archive.GetContents();
        // In the first case the write was aimed at this very element, so the old value must
        // outlive a refused replacement.
        EXPECT_NE(contents.find("<Name>old</Name>"), std::string::npos) << contents;
        // "kept" is the part before the NUL. Finding it would mean the text had been stored cut
        // short.
        EXPECT_EQ(contents.find("kept"), std::string::npos) << contents;
    }
    // A refused anonymous text does not count: the next anonymous value is number 1.
    ASSERT_EQ(archive.SetContents("", false), 0);
    archive.WriteObject("", cut);
    archive.WriteObject("", 1);
    EXPECT_EQ(archive.GetContents(), Document("<INT ref=\"1\">1</INT>\r\n"));
}

TEST_F(ArchiveXml, ReadOnlyRefusesEveryWriteFirst)
{
    KArchiveXML constructed("", 0, false, "");
    EXPECT_EQ(constructed.WriteObject("a", 1), 1115);
    // Before any SetContents there is not even a root element, so the contents are empty rather
    // than kEmpty.
    EXPECT_EQ(constructed.GetContents(), "");

    ASSERT_EQ(archive.SetContents("", true), 0);
    // The name is invalid as well, yet the code is 1115 and not 1144: the read-only check comes
    // before the name check.
    EXPECT_EQ(archive.WriteObject("bad name", 1), 1115);
    EXPECT_EQ(archive.WriteObject("", std::string("x")), 1115);
    EXPECT_EQ(archive.WriteObject("b", true), 1115);
    // Three writes failed but one code remains, so a new failure replaces the previous error
    // instead of piling up on it.
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1115});
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KArchiveXML::WriteObject() Error \n\t Archive opened as read-only. (KARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE)");
    EXPECT_EQ(archive.GetContents(), kEmpty);
}

TEST_F(ArchiveXml, MissingValuesAndNullTargets)
{
    archive.WriteObject("present", 3);
    int value = 9;
    EXPECT_EQ(archive.ReadObject("absent", &value), 1113);
    // A failed read must leave the target alone, so callers can preset a default.
    EXPECT_EQ(value, 9);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1113});
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorText(),
              "KArchiveXML::ReadObject(T*) Error  \n\t Could not find object in archive \n\t "
              "(KARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND)");
    // The search comes before the check of the target: a missing value gives 1113 even with a null
    // pointer, and 1112 appears once the value has been found.
    EXPECT_EQ(archive.ReadObject("absent", static_cast<int*>(nullptr)), 1113);
    EXPECT_EQ(archive.ReadObject("present", static_cast<int*>(nullptr)), 1112);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1112});
    EXPECT_EQ(archive.ReadObject("present", static_cast<std::string*>(nullptr)), 1112);
    EXPECT_EQ(archive.ReadObject("present", static_cast<bool*>(nullptr)), 1112);
}

// This follows from the same order of steps. By the time the null target is noticed, the search
// has already moved past number 1, so the next read gets 2.
TEST_F(ArchiveXml, AReadWithANullTargetStillUsesUpItsAnonymousValue)
{
    archive.WriteObject("", 1);
    archive.WriteObject("", 2);
    int value = 0;
    EXPECT_EQ(archive.ReadObject("", static_cast<int*>(nullptr)), 1112);
    ASSERT_EQ(archive.ReadObject("", &value), 0);
    EXPECT_EQ(value, 2);
}

TEST_F(ArchiveXml, ScalarTexts)
{
    // Both char types are written as numbers, so -5 and 200 appear as digits and not as
    // characters.
    archive.WriteObject("c", static_cast<char>(-5));
    archive.WriteObject("uc", static_cast<unsigned char>(200));
    archive.WriteObject("s", static_cast<short>(-32768));
    archive.WriteObject("us", static_cast<unsigned short>(65535));
    archive.WriteObject("i", INT_MIN);
    archive.WriteObject("ui", 4294967295u);
    archive.WriteObject("l", -7L);
    archive.WriteObject("ul", 4000000000UL);
    // Floats keep six significant digits, so 1234567 is written as 1.23457 times 10^6 and the last
    // digit is lost.
    archive.WriteObject("f", 1234567.0f);
    archive.WriteObject("f2", 0.1f);
    archive.WriteObject("d1", 1e-05);
    archive.WriteObject("d2", 100000.0);
    // Doubles keep fifteen significant digits. 1e15 would need sixteen and so takes the exponent
    // form, while 100000 is written out in full.
    archive.WriteObject("d3", 1e15);
    // The sum is slightly more than 0.3, but the excess lies beyond the fifteenth digit, so the
    // text is "0.3".
    archive.WriteObject("d4", 0.1 + 0.2);
    archive.WriteObject("d5", 1.0 / 3.0);
    archive.WriteObject("b1", true);
    archive.WriteObject("b0", false);
    archive.WriteObject("t", std::string("a < b & c > d"));
    archive.WriteObject("e", std::string());

#if defined(KBUILD_PROBE)
    // The probe build writes at least two exponent digits, the others three. The rest of the
    // document is the same in both.
    const std::string e6 = "1.23457e+06";
    const std::string e15 = "1e+15";
    const std::string e5 = "1e-05";
#else
    const std::string e6 = "1.23457e+006";
    const std::string e15 = "1e+015";
    const std::string e5 = "1e-005";
#endif
    EXPECT_EQ(archive.GetContents(),
              Document("<c>-5</c>\r\n<uc>200</uc>\r\n<s>-32768</s>\r\n<us>65535</us>\r\n<i>-2147483648</i>\r\n"
                       "<ui>4294967295</ui>\r\n<l>-7</l>\r\n<ul>4000000000</ul>\r\n<f>" + e6 + "</f>\r\n"
                       "<f2>0.1</f2>\r\n<d1>" + e5 + "</d1>\r\n<d2>100000</d2>\r\n<d3>" + e15 + "</d3>\r\n"
                       "<d4>0.3</d4>\r\n<d5>0.333333333333333</d5>\r\n<b1>true</b1>\r\n<b0>false</b0>\r\n"
                       "<t>a &lt; b &amp; c &gt; d</t>\r\n<e/>\r\n"));

    char c = 0;
    unsigned char uc = 0;
    short s = 0;
    unsigned short us = 0;
    int i = 0;
    unsigned ui = 0;
    long l = 0;
    unsigned long ul = 0;
    float f = 0;
    double d = 0;
    bool b = false;
    std::string t = "old";
    EXPECT_EQ(archive.ReadObject("c", &c), 0);
    EXPECT_EQ(c, -5);
    EXPECT_EQ(archive.ReadObject("uc", &uc), 0);
    EXPECT_EQ(uc, 200);
    EXPECT_EQ(archive.ReadObject("s", &s), 0);
    EXPECT_EQ(s, -32768);
    EXPECT_EQ(archive.ReadObject("us", &us), 0);
    EXPECT_EQ(us, 65535);
    EXPECT_EQ(archive.ReadObject("i", &i), 0);
    EXPECT_EQ(i, INT_MIN);
    EXPECT_EQ(archive.ReadObject("ui", &ui), 0);
    EXPECT_EQ(ui, 4294967295u);
    EXPECT_EQ(archive.ReadObject("l", &l), 0);
    EXPECT_EQ(l, -7);
    EXPECT_EQ(archive.ReadObject("ul", &ul), 0);
    EXPECT_EQ(ul, 4000000000UL);
    EXPECT_EQ(archive.ReadObject("f", &f), 0);
    // The rounded value comes back, not the 1234567 that was written.
    EXPECT_EQ(f, 1234570.0f);
    EXPECT_EQ(archive.ReadObject("f2", &f), 0);
    EXPECT_EQ(f, 0.1f);
    EXPECT_EQ(archive.ReadObject("d4", &d), 0);
    EXPECT_EQ(d, 0.3);
    EXPECT_EQ(archive.ReadObject("d1", &d), 0);
    EXPECT_EQ(d, 1e-05);
    EXPECT_EQ(archive.ReadObject("b1", &b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(archive.ReadObject("t", &t), 0);
    EXPECT_EQ(t, "a < b & c > d");
    // The variable still holds the text read just before, so this shows that an empty element
    // overwrites it with an empty string.
    EXPECT_EQ(archive.ReadObject("e", &t), 0);
    EXPECT_EQ(t, "");
}

// Only the low 32 bits of a long reach the document: 0x100000005 becomes 5, and 0x1FFFFFFFF
// becomes 0xFFFFFFFF, which is 4294967295. Where long itself has 32 bits the casts already cut the
// values, so the same expectations hold.
TEST_F(ArchiveXml, LongValuesAre32BitsInTheFile)
{
    archive.WriteObject("l", static_cast<long>(0x100000005LL));
    archive.WriteObject("ul", static_cast<unsigned long>(0x1FFFFFFFFULL));
    long l = 0;
    unsigned long ul = 0;
    EXPECT_EQ(archive.ReadObject("l", &l), 0);
    EXPECT_EQ(l, 5);
    EXPECT_EQ(archive.ReadObject("ul", &ul), 0);
    EXPECT_EQ(ul, 4294967295UL);
}

// The tag comes from the C++ type, while the numbers run through all types from one counter.
TEST_F(ArchiveXml, AnonymousTypeTags)
{
    archive.WriteObject("", static_cast<char>(1));
    archive.WriteObject("", static_cast<short>(2));
    archive.WriteObject("", 3);
    archive.WriteObject("", 4L);
    archive.WriteObject("", 5.0f);
    archive.WriteObject("", 6.0);
    archive.WriteObject("", true);
    archive.WriteObject("", std::string("8"));
    archive.WriteObject("", static_cast<unsigned char>(9));
    archive.WriteObject("", static_cast<unsigned short>(10));
    archive.WriteObject("", 11u);
    archive.WriteObject("", 12UL);
    EXPECT_EQ(archive.GetContents(),
              Document("<CHAR ref=\"1\">1</CHAR>\r\n<SHORT ref=\"2\">2</SHORT>\r\n<INT ref=\"3\">3</INT>\r\n"
                       "<LONG ref=\"4\">4</LONG>\r\n<FLOAT ref=\"5\">5</FLOAT>\r\n<DOUBLE ref=\"6\">6</DOUBLE>\r\n"
                       "<BOOL ref=\"7\">true</BOOL>\r\n<TEXT ref=\"8\">8</TEXT>\r\n<UCHAR ref=\"9\">9</UCHAR>\r\n"
                       "<USHORT ref=\"10\">10</USHORT>\r\n<UINT ref=\"11\">11</UINT>\r\n"
                       "<ULONG ref=\"12\">12</ULONG>\r\n"));
    unsigned short us = 0;
    bool b = false;
    std::string t;
    // Finds number 10 without the earlier values having been read first. The bool numbered 7 and
    // the text numbered 8 can still be read afterwards, because each tag keeps its own position.
    EXPECT_EQ(archive.ReadObject("", &us), 0);
    EXPECT_EQ(us, 10);
    EXPECT_EQ(archive.ReadObject("", &b), 0);
    EXPECT_TRUE(b);
    EXPECT_EQ(archive.ReadObject("", &t), 0);
    EXPECT_EQ(t, "8");
}

TEST_F(ArchiveXml, SetContents)
{
    ASSERT_EQ(archive.SetContents("<other><x>1</x></other>", true), 0);
    int x = 0;
    EXPECT_EQ(archive.ReadObject("x", &x), 0) << "any root element plays the root's part";
    EXPECT_EQ(x, 1);
    // Shows that the document is read-only at this point; the refused texts below are offered with
    // false and must not change that.
    EXPECT_EQ(archive.WriteObject("x", 2), 1115);

    const std::string before = archive.GetContents();
    EXPECT_EQ(archive.SetContents("<broken>", false), 1147);
    EXPECT_EQ(ErrorCodes(), std::vector<int>{1147});
    EXPECT_EQ(archive.GetContents(), before) << "a refused text leaves the document whole";
    // Nested deeper than any save or change may go: refused before it is taken.
    ClearErrors();
    EXPECT_EQ(archive.SetContents(NestedDocument(50000), false), 1147);
    EXPECT_EQ(archive.GetContents(), before);
    EXPECT_EQ(archive.WriteObject("x", 2), 1115) << "a refused text changes neither flag nor counter";

    ASSERT_EQ(archive.SetContents("", false), 0);
    EXPECT_EQ(archive.GetContents(), kEmpty);
    archive.WriteObject("", 1);
    // Loads the document's own text back in. The INT numbered 1 stays, so the next write, numbered
    // 1 again, replaces it.
    ASSERT_EQ(archive.SetContents(archive.GetContents(), false), 0);
    archive.WriteObject("", 2);
    EXPECT_EQ(archive.GetContents(), Document("<INT ref=\"1\">2</INT>\r\n")) << "the counter restarts";

    // The text-only form changes the document in the client API's build alone.
    archive.SetContents(std::string("<r><y>5</y></r>"));
#if defined(KBUILD_API)
    // The text keeps its own root element and is laid out again with one element per line.
    EXPECT_EQ(archive.GetContents(), "<r>\r\n<y>5</y>\r\n</r>\r\n");
    // An empty text empties the document here, whereas the two-argument form above creates a new
    // root for it.
    archive.SetContents(std::string());
    EXPECT_EQ(archive.GetContents(), "");
#else
    EXPECT_EQ(archive.GetContents(), Document("<INT ref=\"1\">2</INT>\r\n"));
#endif
}

TEST_F(ArchiveXml, ContainerLayout)
{
    // Given out of order on purpose. The map sorts its keys, so -4 comes first and gets index 0;
    // the digits in key0 and data0 are positions, not keys.
    const std::map<int, std::string> entries = {{3, "c"}, {1, "a"}, {-4, "minus"}};
    ASSERT_EQ(archive.WriteContainer("errs", entries), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<errs>\r\n<key0>-4</key0>\r\n<data0>minus</data0>\r\n<key1>1</key1>\r\n<data1>a</data1>\r\n"
                       "<key2>3</key2>\r\n<data2>c</data2>\r\n</errs>\r\n"));

    // One entry replaces three, so key1, data1 and the later ones must be gone: the old element is
    // dropped, not overwritten entry by entry.
    ASSERT_EQ(archive.WriteContainer("errs", {{7, "only"}}), 0);
    // An empty map still leaves an element behind, so it can be told from a container that was
    // never written.
    ASSERT_EQ(archive.WriteContainer("empty", {}), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<errs>\r\n<key0>7</key0>\r\n<data0>only</data0>\r\n</errs>\r\n<empty/>\r\n"));

    // Back at the top level afterwards.
    archive.WriteObject("after", 1);
    int after = 0;
    EXPECT_EQ(archive.ReadObject("after", &after), 0);
    EXPECT_EQ(after, 1);
}

TEST_F(ArchiveXml, AnonymousContainersAreNumberedPastTheirEntries)
{
    // The container takes number 1, and its two keys and two texts use up 2 to 5 although they
    // show no number. The next container is therefore 6 and the int after it 7.
    ASSERT_EQ(archive.WriteContainer("", {{1, "a"}, {2, "b"}}), 0);
    ASSERT_EQ(archive.WriteContainer("", {}), 0);
    archive.WriteObject("", 9);
    const std::string text = archive.GetContents();
    EXPECT_NE(text.find("<STLCONTAINER ref=\"1\">"), std::string::npos);
    EXPECT_NE(text.find("<STLCONTAINER ref=\"6\"/>"), std::string::npos);
    EXPECT_NE(text.find("<INT ref=\"7\">9</INT>"), std::string::npos);
}

TEST_F(ArchiveXml, ContainerFailures)
{
    ASSERT_EQ(archive.SetContents("", true), 0);
    // An empty map reports success even on a read-only archive; the refusal shows as soon as there
    // is an entry to write.
    EXPECT_EQ(archive.WriteContainer("errs", {}), 0);
    EXPECT_EQ(archive.WriteContainer("errs", {{1, "a"}}), 1127);
    // The refused write of the entry comes first and the container's own error on top of it, so
    // the caller sees 1127 and the cause stays at the root.
    EXPECT_EQ(ErrorCodes(), (std::vector<int>{1115, 1127}));
    EXPECT_EQ(KErrorHandler::GetInstance()->GetErrorTextAt(1),
              "KArchiveXML::WriteContainer() Error. (KARCHIVEXML_WRITESIMPLECONTAINER)");

    ASSERT_EQ(archive.SetContents("", false), 0);
    const std::string before = archive.GetContents();
    // A bad container name is returned as 1144 itself, not wrapped in 1127, and no part of the
    // container is left in the document.
    EXPECT_EQ(archive.WriteContainer("no good", {{1, "a"}}), 1144);
    EXPECT_EQ(archive.GetContents(), before);
}

TEST_F(ArchiveXml, RepeatedNamesKeepTheirOrderRules)
{
    // Which element a name finds when names repeat: a named read takes the first of its tag,
    // a write replaces the first without a foreign number in place, an anonymous read the
    // first numbered past the last one read, in document order, whatever was written before.
    ASSERT_EQ(archive.SetContents(Document("<A ref=\"5\">1</A>\r\n<B>x</B>\r\n<A>2</A>\r\n<INT ref=\"4\">40</INT>\r\n"
                                           "<A>3</A>\r\n<INT ref=\"2\">20</INT>\r\n<INT ref=\"6\">60</INT>\r\n"),
                                  false),
              0);
    int value = 0;
    ASSERT_EQ(archive.ReadObject("A", &value), 0);
    EXPECT_EQ(value, 1);
    // The first A bears number 5, which is foreign to a named write, so the second A is replaced.
    // The next write finds the same element again, and C, which has no match, goes to the end.
    ASSERT_EQ(archive.WriteObject("A", 7), 0);
    ASSERT_EQ(archive.WriteObject("A", 8), 0);
    ASSERT_EQ(archive.WriteObject("C", 9), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<A ref=\"5\">1</A>\r\n<B>x</B>\r\n<A>8</A>\r\n<INT ref=\"4\">40</INT>\r\n<A>3</A>\r\n"
                       "<INT ref=\"2\">20</INT>\r\n<INT ref=\"6\">60</INT>\r\n<C>9</C>\r\n"));
    // A named read does not look at numbers, so it still finds the first A, which neither write
    // touched.
    ASSERT_EQ(archive.ReadObject("A", &value), 0);
    EXPECT_EQ(value, 1);
    // The INTs stand in the order 4, 2, 6. After number 4 the read wants a higher one, so it
    // passes over 2 and takes 6; the value 20 is never returned.
    for (int expected : {40, 60}) {
        ASSERT_EQ(archive.ReadObject("", &value), 0);
        EXPECT_EQ(value, expected);
    }
    EXPECT_EQ(archive.ReadObject("", &value), 1113);

    // The counter has reached 4 when this anonymous write comes: it takes the INT numbered 4.
    ASSERT_EQ(archive.WriteObject("", 44), 0);
    EXPECT_EQ(archive.GetContents(),
              Document("<A ref=\"5\">1</A>\r\n<B>x</B>\r\n<A>8</A>\r\n<INT ref=\"4\">44</INT>\r\n<A>3</A>\r\n"
                       "<INT ref=\"2\">20</INT>\r\n<INT ref=\"6\">60</INT>\r\n<C>9</C>\r\n"));
}

TEST_F(ArchiveXml, ManyWritesInPlaceAndAtTheEndKeepTheOrder)
{
    // Hundreds of values, each written over many times where it stands, between new ones
    // that go to the end; then read back by name and in sequence.
    std::string expected;
    for (int i = 0; i < 300; ++i) {
        ASSERT_EQ(archive.WriteObject("V" + std::to_string(i), i), 0);
        // Every third round writes V0 another 40 times, 100 rounds and 4000 writes in all, while
        // the document keeps growing behind it. Each run ends with 39, which is the value expected
        // for V0 below.
        if (i % 3 == 0) {
            for (int again = 0; again < 40; ++again)
                ASSERT_EQ(archive.WriteObject("V0", again), 0);
        }
    }
    for (int i = 0; i < 300; ++i)
        expected += "<V" + std::to_string(i) + ">" + std::to_string(i == 0 ? 39 : i) + "</V" + std::to_string(i) + ">\r\n";
    EXPECT_EQ(archive.GetContents(), Document(expected));
    // Backwards, so that each named read has to find an element ahead of the one read before it.
    for (int i = 299; i >= 0; --i) {
        int value = -1;
        ASSERT_EQ(archive.ReadObject("V" + std::to_string(i), &value), 0) << i;
        EXPECT_EQ(value, i == 0 ? 39 : i);
    }
}

}
