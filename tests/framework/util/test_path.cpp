/*
 * Checks path handling as pure text: a list that holds the pieces of a split path, and two path
 * styles, POSIX and Windows, that normalize, split, join and match paths by their own rules. Most
 * tests walk a table whose rows give one input and the expected result, with a column for each
 * style where two styles are compared, so a row shows where they differ. Both styles are asked for
 * by name, so the Windows rules are tested whatever system runs the tests. The expected values are
 * fixed strings; no test here creates a file.
 */
#include "util/KPathList.h"
#include "util/KPathStyle.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Copies the entries in list order, unsorted, so that one comparison checks content, order and
// count together. The loop has to stop at GetCount, because GetAt clamps its index and would go on
// returning the last entry.
std::vector<std::string> Names(const KPathList& list)
{
    std::vector<std::string> names;
    for (int i = 0; i < list.GetCount(); ++i)
        names.push_back(list.GetAt(i));
    return names;
}

using Names_t = std::vector<std::string>;

}

TEST(PathList, AppendRemoveAndClampedAccess)
{
    KPathList list;
    // With no entry to clamp to, GetAt returns null, so a caller has to check for it on a list
    // that may be empty.
    EXPECT_EQ(list.GetAt(0), nullptr);
    EXPECT_FALSE(list.RemoveLast());
    for (const char* n : {"a", "b", "c"})
        list.Append(n);
    // An index out of range is pulled to the nearest end: -3 becomes 0, and 5 becomes 2 in a list
    // of three.
    EXPECT_STREQ(list.GetAt(-3), "a");
    EXPECT_STREQ(list.GetAt(5), "c");
    EXPECT_TRUE(list.Contains("b"));
    EXPECT_FALSE(list.Contains("B"));
    EXPECT_TRUE(list.RemoveLast());
    EXPECT_EQ(Names(list), (Names_t {"a", "b"}));
    list.Clear();
    EXPECT_EQ(list.GetCount(), 0);
}

TEST(PathList, Splitting)
{
    struct Case {
        const char* text;
        Names_t at;     // SplitAt '.'
        Names_t path;   // SplitPath
        Names_t ext;    // SplitPathAndExtension
    };
    // SplitAt keeps an empty piece at the start or in the middle but drops one at the end: "a..b."
    // gives "a", "", "b". It knows nothing of separators, so "dir.d/file" is cut inside the folder
    // name. SplitPath cuts at both kinds of slash and drops empty pieces. SplitPathAndExtension
    // does the same, then cuts only the last component at its dots, which is why "dir.d" stays
    // whole.
    const Case cases[] = {
        {"", {}, {}, {}},
        {"a..b.", {"a", "", "b"}, {"a..b."}, {"a", "", "b"}},
        {".x", {"", "x"}, {".x"}, {"", "x"}},
        {"/dir\\\\sub//run.tar.gz", {"/dir\\\\sub//run", "tar", "gz"}, {"dir", "sub", "run.tar.gz"},
         {"dir", "sub", "run", "tar", "gz"}},
        {"dir.d/file", {"dir", "d/file"}, {"dir.d", "file"}, {"dir.d", "file"}},
    };
    for (const Case& c : cases) {
        KPathList list;
        // This entry must be gone after SplitAt, which replaces the list's content. The other two
        // calls start from a cleared list.
        list.Append("stale");
        list.SplitAt(c.text, '.');
        EXPECT_EQ(Names(list), c.at) << c.text;
        list.Clear();
        list.SplitPath(c.text);
        EXPECT_EQ(Names(list), c.path) << c.text;
        list.Clear();
        list.SplitPathAndExtension(c.text);
        EXPECT_EQ(Names(list), c.ext) << c.text;
    }

    // Split adds to what the list already holds and drops every empty piece, unlike SplitAt:
    // "a,,b" adds two entries and ",c," adds one.
    KPathList appended;
    appended.Split("a,,b", ",");
    appended.Split(",c,", ",");
    EXPECT_EQ(Names(appended), (Names_t {"a", "b", "c"}));
}

TEST(PathList, JoinChecksItsRange)
{
    KPathList list;
    list.SplitPath("a/b/c");
    // Both indexes are inclusive, so 1 to 2 gives "b/c" and 0 to 0 gives "a". A reversed range, a
    // negative start or an end equal to the count is refused rather than clamped, and the output
    // string must then keep its old text.
    std::string out = "untouched";
    EXPECT_FALSE(list.Join(out, 2, 1));
    EXPECT_FALSE(list.Join(out, -1, 1));
    EXPECT_FALSE(list.Join(out, 0, 3));
    EXPECT_EQ(out, "untouched");
    EXPECT_TRUE(list.Join(out, 1, 2));
    EXPECT_EQ(out, "b/c");
    EXPECT_TRUE(list.Join(out, 0, 0));
    EXPECT_EQ(out, "a");
}

TEST(PathList, Printing)
{
    KPathList list;
    // The capture has to start before the first Print, since the expected text covers all four
    // calls. The first argument is the number of tabs, but the message for an empty list is
    // printed without them. Print clamps its last index: 1 to 9 prints entries 1 and 2.
    testing::internal::CaptureStdout();
    list.Print(1, 0, 5);
    list.PrintNumbered(0);
    list.SplitPath("a/b/c");
    list.Print(2, 1, 9);
    list.PrintNumbered(1);
    EXPECT_EQ(testing::internal::GetCapturedStdout(),
              "No entries.\nNo entries.\n\t\tb\n\t\tc\n\t#0 = \"a\"\n\t#1 = \"b\"\n\t#2 = \"c\"\n");
}

TEST(PathStyle, Normalize)
{
    struct Case {
        const char* path;
        const char* posix;
        const char* windows;
    };
    // A ".." removes the component before it and stays when none is left: in "a/../../b" the first
    // removes "a" and the second remains, giving "../b". It also stays behind a root, as in "/..".
    // The POSIX style cuts at backslashes too but does not take a leading one as the root, so
    // "\a\b" becomes the relative "a/b". A drive is an ordinary component to POSIX, which lets
    // ".." remove it, while Windows keeps it.
    const Case cases[] = {
        {"/a/./b/../c", "/a/c", "\\a\\c"},
        {"a/../../b", "../b", "..\\b"},
        {"x\\y", "x/y", "x\\y"},
        {"/.", "/", "\\"},
        {"a/..", "", ""},
        {"", "", ""},
        {"../../x/../y", "../../y", "..\\..\\y"},
        {"/..", "/..", "\\.."},
        {"\\a\\b", "a/b", "\\a\\b"},
        {"C:\\a\\..\\..\\b", "b", "C:\\..\\b"},
        // A share and a path for the system as it is keep their whole prefix, which nothing
        // climbs above, and a separator behind it only where the path has one.
        {"//a//b/", "/a/b", "\\\\a\\b\\"},
        {"\\\\fileserver\\share\\tools\\Fernlift.exe", "fileserver/share/tools/Fernlift.exe",
         "\\\\fileserver\\share\\tools\\Fernlift.exe"},
        {"\\\\fileserver\\share\\tools\\.\\..\\bin\\x", "fileserver/share/bin/x", "\\\\fileserver\\share\\bin\\x"},
        {"\\\\server\\share\\a\\..\\..\\x", "server/x", "\\\\server\\share\\..\\x"},
        {"\\\\server\\share\\a\\..", "server/share", "\\\\server\\share\\"},
        {"\\\\server\\share", "server/share", "\\\\server\\share"},
        {"\\\\server", "server", "\\\\server"},
        {"\\\\?\\C:\\Tools\\.\\Fernlift.exe", "?/C:/Tools/Fernlift.exe", "\\\\?\\C:\\Tools\\Fernlift.exe"},
        {"\\\\?\\C:\\..\\x", "?/x", "\\\\?\\C:\\..\\x"},
        {"\\\\?\\C:", "?/C:", "\\\\?\\C:"},
        {"\\\\?\\C:\\", "?/C:", "\\\\?\\C:\\"},
        {"\\\\?\\UNC\\server\\share\\a\\..\\b", "?/UNC/server/share/b", "\\\\?\\UNC\\server\\share\\b"},
        {"\\\\?\\unc\\server\\share\\..", "?/unc/server", "\\\\?\\unc\\server\\share\\.."},
        {"//./pipe/name/../other", "/pipe/other", "\\\\.\\pipe\\other"},
        // The device prefix keeps a share whole as the other prefix does.
        {"\\\\.\\UNC\\server\\share\\..", "UNC/server", "\\\\.\\UNC\\server\\share\\.."},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KPathStyle::Posix().Normalize(c.path), c.posix) << c.path;
        EXPECT_EQ(KPathStyle::Windows().Normalize(c.path), c.windows) << c.path;
    }
}

// The root is what every operation keeps whole; the components behind it are what they work on.
TEST(PathStyle, SplitRoot)
{
    struct Case {
        const char* path;
        const char* posixRoot;
        const char* windowsRoot;
        std::vector<std::string> windowsComponents;
    };
    // A plain drive is not part of the root but the first component, whereas behind the "\\?\"
    // prefix it belongs to the root. The Windows root comes back with backslashes and without
    // doubled separators: "//server//share" gives "\\server\share".
    const Case cases[] = {
        {"a/b", "", "", {"a", "b"}},
        {"C:\\a", "", "", {"C:", "a"}},
        {"/a/b", "/", "\\", {"a", "b"}},
        {"\\a", "", "\\", {"a"}},
        {"\\\\server\\share\\a\\b", "", "\\\\server\\share\\", {"a", "b"}},
        {"//server//share", "/", "\\\\server\\share", {}},
        {"\\\\server", "", "\\\\server", {}},
        {"\\\\", "", "\\\\", {}},
        {"\\\\?\\C:\\a", "", "\\\\?\\C:\\", {"a"}},
        {"\\\\?\\", "", "\\\\?\\", {}},
        {"\\\\?\\UNC\\server\\share\\a", "", "\\\\?\\UNC\\server\\share\\", {"a"}},
        {"\\\\?\\UNC\\server", "", "\\\\?\\UNC\\server", {}},
        {"\\\\.\\pipe\\name", "", "\\\\.\\pipe\\", {"name"}},
    };
    for (const Case& c : cases) {
        KPathList posix;
        EXPECT_EQ(KPathStyle::Posix().SplitRoot(c.path, posix), c.posixRoot) << c.path;
        // A list of its own keeps the POSIX components out of the Windows comparison below.
        KPathList windows;
        EXPECT_EQ(KPathStyle::Windows().SplitRoot(c.path, windows), c.windowsRoot) << c.path;
        EXPECT_EQ(Names(windows), c.windowsComponents) << c.path;
    }
}

TEST(PathStyle, ParentAbsoluteAndCombine)
{
    const KPathStyle& posix = KPathStyle::Posix();
    const KPathStyle& windows = KPathStyle::Windows();
    struct Case {
        const char* path;
        const char* posix;    // null: no parent
        const char* windows;
    };
    // A path directly under a plain root, such as "/c", has no parent, although one directly under
    // a share's root does. A share without anything behind it is all root to Windows and so has no
    // parent, while POSIX sees two components and returns the first.
    const Case cases[] = {
        {"/a/b/c", "/a/b", "\\a\\b"},
        {"a/b", "a", "a"},
        {"c", nullptr, nullptr},
        {"/c", nullptr, nullptr},
        {"a\\b\\c", "a/b", "a\\b"},
        {"C:\\Tools\\Fernlift.exe", "C:/Tools", "C:\\Tools"},
        // A program started from a share or through the prefix finds its own folder there, and
        // one lying in the root of either has that root for its folder.
        {"\\\\fileserver\\share\\tools\\Fernlift.exe", "fileserver/share/tools", "\\\\fileserver\\share\\tools"},
        {"//fileserver/share/Fernlift.exe", "/fileserver/share", "\\\\fileserver\\share\\"},
        {"\\\\fileserver\\share", "fileserver", nullptr},
        {"\\\\fileserver\\share\\", "fileserver", nullptr},
        {"\\\\?\\C:\\Tools\\Fernlift.exe", "?/C:/Tools", "\\\\?\\C:\\Tools"},
        {"\\\\?\\C:\\Fernlift.exe", "?/C:", "\\\\?\\C:\\"},
        {"\\\\?\\UNC\\fileserver\\share\\Fernlift.exe", "?/UNC/fileserver/share", "\\\\?\\UNC\\fileserver\\share\\"},
    };
    for (const Case& c : cases) {
        // The marker shows that a failed call leaves the output string alone; it is set again
        // before the second call so that the first result cannot pass for it.
        std::string parent = "-";
        EXPECT_EQ(posix.GetParentPath(c.path, parent), c.posix != nullptr) << c.path;
        EXPECT_EQ(parent, c.posix ? c.posix : "-") << c.path;
        parent = "-";
        EXPECT_EQ(windows.GetParentPath(c.path, parent), c.windows != nullptr) << c.path;
        EXPECT_EQ(parent, c.windows ? c.windows : "-") << c.path;
    }

    EXPECT_TRUE(posix.IsAbsolute("/x"));
    EXPECT_FALSE(posix.IsAbsolute("x"));
    EXPECT_FALSE(posix.IsAbsolute("\\x"));
    EXPECT_FALSE(posix.IsAbsolute("C:\\x"));
    EXPECT_FALSE(posix.IsAbsolute(""));
    // A leading separator is enough without a drive, and a drive is enough without a separator.
    for (const char* p : {"\\x", "/x", "C:\\x", "d:"})
        EXPECT_TRUE(windows.IsAbsolute(p)) << p;
    EXPECT_FALSE(windows.IsAbsolute("x\\y"));
    EXPECT_TRUE(posix.ContainsSeparator("a/b"));
    EXPECT_FALSE(posix.ContainsSeparator("a\\b"));
    EXPECT_TRUE(windows.ContainsSeparator("a\\b"));

    // The two parts are joined first and normalized afterwards, so ".." can climb out of the base:
    // "/base/dir/../x/./y" becomes "/base/x/y".
    EXPECT_EQ(posix.Combine("/base/dir", "../x/./y"), "/base/x/y");
    // An absolute second path replaces the base and is returned as it was given, with its ".."
    // still in it.
    EXPECT_EQ(posix.Combine("/base", "/abs/../kept"), "/abs/../kept");
    EXPECT_EQ(posix.Combine("", "a/./b"), "a/b");
    EXPECT_EQ(windows.Combine("C:\\base", "x"), "C:\\base\\x");
    // What a program finds beside itself keeps the folder's prefix.
    EXPECT_EQ(windows.Combine("\\\\fileserver\\share\\tools", "OrvaneAPI.dll"),
              "\\\\fileserver\\share\\tools\\OrvaneAPI.dll");
    EXPECT_EQ(windows.Combine("\\\\fileserver\\share\\", "./settings/CorvelAPIErrorMap.cfg"),
              "\\\\fileserver\\share\\settings\\CorvelAPIErrorMap.cfg");
    EXPECT_EQ(windows.Combine("\\\\?\\C:\\Tools", ".\\ErrorMap.csv"), "\\\\?\\C:\\Tools\\ErrorMap.csv");
    EXPECT_EQ(windows.Combine("C:\\base", "\\\\server\\share\\x"), "\\\\server\\share\\x");
    EXPECT_EQ(windows.Join("\\\\server\\share\\", "n"), "\\\\server\\share\\n");
    // An empty first part adds no separator; otherwise the relative "n" would turn into the
    // absolute "/n". A part that already ends in a separator gets no second one.
    EXPECT_EQ(posix.Join("", "n"), "n");
    EXPECT_EQ(posix.Join("/", "n"), "/n");
    EXPECT_EQ(posix.Join("d", "n"), "d/n");
    EXPECT_EQ(windows.Join("d", "n"), "d\\n");
}

TEST(PathStyle, MatchName)
{
    struct Case {
        const char* name;
        const char* pattern;
        bool posix;
        bool windows;
    };
    // The pattern has to cover the whole name, and a star may stand for nothing. "ab" fails "ab*b"
    // because its one "b" is used up before the star. "abcbc" passes "a*c" only if the matcher
    // goes on past the first "c". An empty pattern matches only an empty name, and two stars in a
    // row act as one.
    const Case cases[] = {
        {"anything.at.all", "*", true, true},
        {"", "*", true, true},
        {"abc", "a*c", true, true},
        {"ac", "a*c", true, true},
        {"a.b.txt", "*.txt", true, true},
        {"a.txt.bak", "*.txt", false, false},
        {"ab", "ab*b", false, false},
        {"abxb", "ab*b", true, true},
        {"ABC", "abc", false, true},          // case
        {"Run.LOG", "*.log", false, true},
        {"abc", "abc", true, true},
        {"abc", "ab", false, false},
        {"ab", "abc", false, false},
        {"abcbc", "a*c", true, true},
        {"x", "", false, false},
        {"", "", true, true},
        {"log_03trace.txt", "log_*trace.txt", true, true},  // the letters behind the star recur later
        {"abxa", "*ab*", true, true},
        {"a.txt", "**.txt", true, true},
        {"aXb", "a*B", false, true},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KPathStyle::Posix().MatchName(c.name, c.pattern), c.posix) << c.name << " " << c.pattern;
        EXPECT_EQ(KPathStyle::Windows().MatchName(c.name, c.pattern), c.windows) << c.name << " " << c.pattern;
    }
}

TEST(PathStyle, IsValidName)
{
    struct Case {
        const char* text;
        // True checks the text as one name, where a separator is refused; false checks it as a
        // path, which may be empty.
        bool single;
        bool posix;
        bool windows;
    };
    // In a path a colon is accepted only after a single drive letter at the start or right behind
    // the prefix, so "ab:/x" fails. A question mark is accepted only as part of a leading "\\?\",
    // not further in. The POSIX style refuses backslashes here, although Normalize cuts at them.
    const Case cases[] = {
        {"a:b", true, false, false},
        {"plain name.txt", true, true, true},
        {"a/b", true, false, false},
        {"C:/dir/file", false, true, true},
        {"dir/fi?e", false, false, false},
        {"", false, true, true},
        {"C:\\dir\\file", false, false, true},
        {"dir/a:b/c", false, false, false},
        {"ab:/x", false, false, false},
        {"//a//b", false, true, true},
        {"\\\\?\\C:\\dir\\file", false, false, true},
        {"\\\\.\\C:\\dir", false, false, true},
        {"\\\\server\\share\\dir", false, false, true},
        {"\\\\?\\C:\\di?r", false, false, false},
        {"\\\\?\\ab:\\dir", false, false, false},
        {"dir\\?\\C:", false, false, false},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(KPathStyle::Posix().IsValidName(c.text, c.single), c.posix) << c.text;
        EXPECT_EQ(KPathStyle::Windows().IsValidName(c.text, c.single), c.windows) << c.text;
    }
}
