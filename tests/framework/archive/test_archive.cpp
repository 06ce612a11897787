// The archive interface: its defaults, its key and its whole-text encryption.
#include "archive/KArchive.h"
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "object/KAnyObject.h"

#include <gtest/gtest.h>

#include <string>

namespace {

// The key the build configured: the shipped one unless an installation chose its own.
const char kBuiltInKeyBytes[] = {K_TEST_DEFAULT_KEY_BYTES};
// The length is passed because the bytes carry no terminating NUL, and a zero byte inside the key
// must not cut it short.
const std::string kBuiltInKey(kBuiltInKeyBytes, sizeof kBuiltInKeyBytes);

// An archive that supplies only what it must, as the launcher's text archive does.
class KBareArchive : public KArchive {
public:
    // The key goes to the base unchanged, so an empty one reaches whatever rule the base has for
    // it; the key tests below depend on that.
    explicit KBareArchive(const std::string& key) : KArchive(1, key) {}

    // The name is a function-local static because the caller gets a reference, which must outlive
    // the call.
    const std::string& GetArchiveType() override
    {
        static const std::string type("bare");
        return type;
    }
    using KArchive::ReadObject;
    using KArchive::WriteObject;
    // The stubs from here on answer 0 and touch nothing, so a 1 seen in a test can only come from
    // the base. The using declarations above keep the base overloads without an override here
    // visible, such as those for bool and for reads that make the array; the overrides would
    // otherwise hide them.
    int WriteObject(std::string, KAnyObject*) override { return 0; }
    int WriteObject(std::string, KAnyObject&) override { return 0; }
    int WriteObject(std::string, KAnyObject**) override { return 0; }
    int WriteObject(std::string, char) override { return 0; }
    int WriteObject(std::string, short) override { return 0; }
    int WriteObject(std::string, int) override { return 0; }
    int WriteObject(std::string, long) override { return 0; }
    int WriteObject(std::string, float) override { return 0; }
    int WriteObject(std::string, double) override { return 0; }
    // The one write that keeps its value, so that a test can see which text reached the archive.
    int WriteObject(std::string, std::string value) override
    {
        lastText = value;
        return 0;
    }
    int WriteObject(std::string, unsigned char) override { return 0; }
    int WriteObject(std::string, unsigned short) override { return 0; }
    int WriteObject(std::string, unsigned int) override { return 0; }
    int WriteObject(std::string, unsigned long) override { return 0; }
    int WriteObject(std::string, const FltMatrix&) override { return 0; }
    int WriteObject(std::string, KAnyObject**, int) override { return 0; }
    int WriteObject(std::string, KAnyObject*, int, int) override { return 0; }
    int WriteObject(std::string, const char*, int) override { return 0; }
    int WriteObject(std::string, const short*, int) override { return 0; }
    int WriteObject(std::string, const int*, int) override { return 0; }
    int WriteObject(std::string, const long*, int) override { return 0; }
    int WriteObject(std::string, const float*, int) override { return 0; }
    int WriteObject(std::string, const double*, int) override { return 0; }
    int WriteObject(std::string, const std::string*, int) override { return 0; }
    int WriteObject(std::string, const unsigned char*, int) override { return 0; }
    int WriteObject(std::string, const unsigned short*, int) override { return 0; }
    int WriteObject(std::string, const unsigned int*, int) override { return 0; }
    int WriteObject(std::string, const unsigned long*, int) override { return 0; }
    int WriteObject(std::string, const char*, int, int) override { return 0; }
    int WriteObject(std::string, const short*, int, int) override { return 0; }
    int WriteObject(std::string, const int*, int, int) override { return 0; }
    int WriteObject(std::string, const long*, int, int) override { return 0; }
    int WriteObject(std::string, const float*, int, int) override { return 0; }
    int WriteObject(std::string, const double*, int, int) override { return 0; }
    int WriteObject(std::string, const std::string*, int, int) override { return 0; }
    int WriteObject(std::string, const unsigned char*, int, int) override { return 0; }
    int WriteObject(std::string, const unsigned short*, int, int) override { return 0; }
    int WriteObject(std::string, const unsigned int*, int, int) override { return 0; }
    int WriteObject(std::string, const unsigned long*, int, int) override { return 0; }
    // The read stubs report success without setting the caller's variable, which therefore keeps
    // its old value.
    int ReadObject(std::string, KAnyObject*&) override { return 0; }
    int ReadObject(std::string, KAnyObject&) override { return 0; }
    int ReadObject(std::string, KAnyObject**) override { return 0; }
    int ReadObject(std::string, char*) override { return 0; }
    int ReadObject(std::string, short*) override { return 0; }
    int ReadObject(std::string, int*) override { return 0; }
    int ReadObject(std::string, long*) override { return 0; }
    int ReadObject(std::string, float*) override { return 0; }
    int ReadObject(std::string, double*) override { return 0; }
    int ReadObject(std::string, std::string*) override { return 0; }
    int ReadObject(std::string, unsigned char*) override { return 0; }
    int ReadObject(std::string, unsigned short*) override { return 0; }
    int ReadObject(std::string, unsigned int*) override { return 0; }
    int ReadObject(std::string, unsigned long*) override { return 0; }
    int ReadObject(std::string, FltMatrix*) override { return 0; }
    int ReadObject(std::string, KAnyObject**, int) override { return 0; }
    int ReadObject(std::string, KAnyObject*, int, int) override { return 0; }
    int ReadObject(std::string, char*, int) override { return 0; }
    int ReadObject(std::string, short*, int) override { return 0; }
    int ReadObject(std::string, int*, int) override { return 0; }
    int ReadObject(std::string, long*, int) override { return 0; }
    int ReadObject(std::string, float*, int) override { return 0; }
    int ReadObject(std::string, double*, int) override { return 0; }
    int ReadObject(std::string, std::string*, int) override { return 0; }
    // Unsigned char arrays have write stubs above but no fixed-size read stub. The class can still
    // be constructed, so the base leaves no pure virtual function open for them.
    int ReadObject(std::string, unsigned short*, int) override { return 0; }
    int ReadObject(std::string, unsigned int*, int) override { return 0; }
    int ReadObject(std::string, unsigned long*, int) override { return 0; }
    int ReadObject(std::string, char*, int, int) override { return 0; }
    int ReadObject(std::string, short*, int, int) override { return 0; }
    int ReadObject(std::string, int*, int, int) override { return 0; }
    int ReadObject(std::string, long*, int, int) override { return 0; }
    int ReadObject(std::string, float*, int, int) override { return 0; }
    int ReadObject(std::string, double*, int, int) override { return 0; }
    int ReadObject(std::string, std::string*, int, int) override { return 0; }
    int ReadObject(std::string, unsigned short*, int, int) override { return 0; }
    int ReadObject(std::string, unsigned int*, int, int) override { return 0; }
    int ReadObject(std::string, unsigned long*, int, int) override { return 0; }

    // Empty until the first text write, then the value of the latest one.
    std::string lastText;
};

// Callers plant error 99 first. The check then passes only if the failing call replaced the whole
// tree with its own entry, rather than adding to it or leaving it alone.
void ExpectOnlyNotImplemented()
{
    KErrorHandler* tree = KErrorHandler::GetInstance();
    // The index is that of the last entry, so 0 means exactly one; an empty tree gives a negative
    // index.
    EXPECT_EQ(tree->GetLastIndex(), 0);
    EXPECT_EQ(tree->GetRootErrorCode(), 1);
    EXPECT_EQ(tree->GetRootErrorText(), "Not (yet) Implemented (T850_NOT_IMPLEMENTED)");
}

}

TEST(ArchiveDefaults, WhatAnArchiveLeavesAloneAnswersAsTheInterfaceDoes)
{
    KBareArchive archive("");
    EXPECT_EQ(archive.Close(), 0);
    EXPECT_EQ(archive.GetContents(), "");
    // The text is given only to be ignored: the contents read back below are still empty.
    archive.SetContents("<a/>");
    archive.SelectInputStream(nullptr);
    archive.SelectOutputStream(nullptr);
    EXPECT_EQ(archive.GetContents(), "");

    KErrorHandler::GetInstance()->SetRootError(99, "earlier");
    // No stub takes a bool, so the call reaches the base. Were the base overloads hidden, true
    // would be promoted to int and the int stub would answer 0.
    EXPECT_EQ(archive.WriteObject("flag", true), 1);
    ExpectOnlyNotImplemented();

    // Starts as true so that a read which cleared it on failure would show.
    bool value = true;
    KErrorHandler::GetInstance()->SetRootError(99, "earlier");
    EXPECT_EQ(archive.ReadObject("flag", &value), 1);
    ExpectOnlyNotImplemented();
    EXPECT_TRUE(value);
}

TEST(ArchiveDefaults, PolymorphicAndAllocatingReadsAreNotImplemented)
{
    KBareArchive archive("");
    KAnyObject* object = nullptr;
    KErrorHandler::GetInstance()->SetRootError(99, "earlier");
    EXPECT_EQ(archive.ReadPolymorfObject(object, 10), 1);
    ExpectOnlyNotImplemented();
    EXPECT_EQ(object, nullptr);

    int* values = nullptr;
    // A size no real array has, so any write to it by the failed read is noticed.
    int size = -3;
    KErrorHandler::GetInstance()->SetRootError(99, "earlier");
    EXPECT_EQ(archive.ReadObject("values", &values, &size), 1);
    ExpectOnlyNotImplemented();
    EXPECT_EQ(values, nullptr);
    EXPECT_EQ(size, -3);

    std::string* texts = nullptr;
    // Nothing is planted this time: the tree still holds the entry of the call before, and a
    // second failure must leave one entry, not two.
    EXPECT_EQ(archive.ReadObject("texts", &texts, &size), 1);
    ExpectOnlyNotImplemented();
}

TEST(ArchiveDefaults, TheNamedPolymorphicReadIsImplementedByNoArchive)
{
    KArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("", false), 0);
    // An object is really stored under the name, so the failure below cannot be put down to a
    // missing element.
    KAnyObject stored;
    ASSERT_EQ(archive.WriteObject("object", stored), 0);

    KAnyObject* object = nullptr;
    KErrorHandler::GetInstance()->SetRootError(99, "earlier");
    EXPECT_EQ(archive.ReadPolymorfObject("object", object, 10), 1);
    ExpectOnlyNotImplemented();
    EXPECT_EQ(object, nullptr);
}

TEST(ArchiveDefaults, ALiteralIsWrittenAsText)
{
    KBareArchive archive("");
    // A literal converts to bool by a standard conversion, which C++ prefers to the user-defined
    // one to std::string. Taken as a flag it would return 1, as in the first test; 0 and the kept
    // text show it was not.
    EXPECT_EQ(archive.WriteObject("name", "literal"), 0);
    EXPECT_EQ(archive.lastText, "literal");
}

TEST(ArchiveKey, AnEmptyKeyIsTheBuiltInKey)
{
    EXPECT_EQ(KArchive::GetDefaultKey(), kBuiltInKey);
    const KBareArchive empty("");
    const KBareArchive given(kBuiltInKey);
    EXPECT_EQ(empty.GetKey(), kBuiltInKey);

    // Encryption replaces the string in place, hence one copy for each archive.
    std::string a = "<KArchiveXML version=\"2.0\"/>\r\n";
    std::string b = a;
    // Both calls must succeed before the comparison means anything, since two refused texts could
    // also be equal.
    ASSERT_TRUE(empty.EncryptString(a));
    ASSERT_TRUE(given.EncryptString(b));
    EXPECT_EQ(a, b);
}

TEST(ArchiveKey, KeysAgreeingInTheFirst56BytesEncryptAlike)
{
    // 10 digits, 26 small letters and 20 capitals make 56 bytes, the longest key Blowfish takes.
    const std::string key56 = "0123456789abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRST";
    ASSERT_EQ(key56.size(), 56u);
    const KBareArchive one(key56 + "tail one");
    const KBareArchive other(key56 + "another tail");
    // One byte less must change the result, which shows that the 56th byte still counts.
    const KBareArchive shorter(key56.substr(0, 55));
    std::string a = "text";
    std::string b = a;
    std::string c = a;
    one.EncryptString(a);
    other.EncryptString(b);
    shorter.EncryptString(c);
    EXPECT_EQ(a, b);
    EXPECT_NE(a, c);
}

TEST(ArchiveEncryption, WholeTextRoundTrip)
{
    const KBareArchive archive("");
    std::string text = "abc";
    ASSERT_TRUE(archive.EncryptString(text));
    // Three characters fill up to one 8-byte block, and each byte becomes two hex digits: 16.
    EXPECT_EQ(text.size(), 16u);
    EXPECT_EQ(text.find_first_not_of("0123456789ABCDEF"), std::string::npos);
    ASSERT_TRUE(archive.DecryptString(text));
    EXPECT_EQ(text, "abc");

    std::string empty;
    // An empty text is refused and stays empty, so callers must check the result.
    EXPECT_FALSE(archive.EncryptString(empty));
    EXPECT_EQ(empty, "");

    // 15 digits are no whole block of 16, so decryption refuses the text and leaves it as it was.
    std::string damaged = "0123456789ABCDE";
    EXPECT_FALSE(archive.DecryptString(damaged));
    EXPECT_EQ(damaged, "0123456789ABCDE");
}

TEST(ArchiveAnonymousReads, ChainInWritingOrderAndLeaveMissingValuesAlone)
{
    KArchiveXML archive("", 0, false, "");
    ASSERT_EQ(archive.SetContents("", false), 0);
    archive.WriteObject("", 11);
    archive.WriteObject("", std::string("text"));
    archive.WriteObject("", 22);

    // The chain runs through the base type, so the operators must reach the XML archive's reads by
    // virtual calls.
    KArchive& base = archive;
    int first = 0;
    int second = 0;
    // There is no third integer to read; -7 would be lost if the failed read stored a default.
    int third = -7;
    std::string text;
    base >> first >> text >> second >> third;
    EXPECT_EQ(first, 11);
    EXPECT_EQ(second, 22);
    EXPECT_EQ(text, "text");
    EXPECT_EQ(third, -7);
    // The operators return the archive, not a code, so the error tree is where a failed read in a
    // chain shows.
    EXPECT_EQ(KErrorHandler::GetInstance()->GetRootErrorCode(), 1113);
}
