#ifndef KPATHSTYLE_H
#define KPATHSTYLE_H

#include <string>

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

    // Drops "." components, lets ".." remove the component before it and joins the rest with
    // the separator; a leading separator stays. "/a/./b/../c" gives "/a/c", "a/../../b" "../b".
    std::string Normalize(const std::string& path) const;

    // The path without its last component, or false for a path of a single component.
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

    char separator_;
    bool windows_;
};

#endif
