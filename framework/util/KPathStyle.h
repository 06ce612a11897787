#ifndef KPATHSTYLE_H
#define KPATHSTYLE_H

#include <string>

class KPathList;

// The rules by which one platform writes, splits and compares paths. Both styles split at '/'
// and '\'; they differ in the separator they write, in what counts as an absolute path, and in
// how a name is matched against a pattern. Pure text work: nothing here touches a file.
class KPathStyle {
public:
    // Linux: '/' separates, a path beginning with '/' is absolute, names match case-sensitively.
    static const KPathStyle& Posix();

    // Windows: '\' separates, a path beginning with a separator or a drive ("C:") is absolute,
    // names match without regard to case.
    static const KPathStyle& Windows();

    char GetSeparator() const { return separator_; }
    bool IsAbsolute(const std::string& path) const;
    bool ContainsSeparator(const std::string& path) const;

    // The root the path begins with, in this style's separators, with the components behind it
    // put into the list in place of what it held. A relative path has none ("", and a drive such
    // as "C:" is a component); a path that begins with a separator has that separator. On
    // Windows a path that begins with two separators lives where its prefix says, and the whole
    // prefix is the root: "\\server\share" for a share, "\\?\C:" or "\\?\UNC\server\share" for a
    // path handed to the system as it is (the same with "\\.\"), each with the separator behind
    // it where the path has one. No path operation climbs above a root or changes it: without
    // its second separator a share's path would name a folder of the current drive.
    std::string SplitRoot(const std::string& path, KPathList& components) const;

    // Drops "." components, lets ".." remove the component before it and joins the rest with
    // the separator behind the root. "/a/./b/../c" gives "/a/c", "a/../../b" "../b",
    // "\\server\share\a\..\b" "\\server\share\b".
    std::string Normalize(const std::string& path) const;

    // The path without its last component, or false for a path of a single component. A share
    // or a prefixed root is a folder of its own: what lies directly in it has it for its parent.
    bool GetParentPath(const std::string& path, std::string& parent) const;

    // The relative part when it is absolute, else base, separator and relative part, normalised.
    std::string Combine(const std::string& base, const std::string& relative) const;

    // The name below the directory; a name alone when the directory part is empty.
    std::string Join(const std::string& directory, const std::string& name) const;

    // Matches a whole name against a pattern whose only wildcard is '*', which stands for any
    // run of characters, the empty one included.
    bool MatchName(const std::string& name, const std::string& pattern) const;

    // Whether the text is usable as one name (single) or as a path of names: none of
    // / \ : ? * " < > | in a name; a path may begin with a drive such as "C:".
    bool IsValidName(const std::string& text, bool single) const;

private:
    KPathStyle(char separator, bool windows) : separator_(separator), windows_(windows) {}

    bool IsDrive(const std::string& component) const;
    bool IsSeparator(char c) const { return c == '/' || (windows_ && c == '\\'); }

    // How many of the path's leading components belong to a root that begins with two
    // separators (Windows only): the share's server and name, or the prefix's mark and what it
    // names.
    int LongRootComponents(const std::string& path, const KPathList& components) const;
    // Whether the components begin with the mark of a prefixed path ("?" or ".").
    static bool IsPrefixed(const KPathList& components);

    char separator_;
    bool windows_;
};

#endif
