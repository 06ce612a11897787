/*
 * Takes paths apart into a root and a list of components and puts them together again, by rules
 * that hang on two fields: the separator to write and whether the style is Windows. SplitRoot is
 * the core: LongRootComponents tells it how many leading components belong to the root, and
 * Normalize and GetParentPath rework only the components behind it. Combine hands its joined text
 * to Normalize, whereas Join just puts two texts together. MatchName and IsValidName judge a text
 * and build none. The two styles are shared constant objects.
 */
#include "util/KPathStyle.h"

#include "util/KPathList.h"

#include <algorithm>
#include <cctype>

namespace {

const char* const kForbiddenNameCharacters = "/\\:?*\"<>|";

char Folded(char c)
{
    // The cast comes first because tolower is undefined for negative values, which a plain char
    // may hold.
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
}

std::string FoldedText(const std::string& text)
{
    std::string folded;
    for (const char c : text)
        folded += Folded(c);
    return folded;
}

}

const KPathStyle& KPathStyle::Posix()
{
    static const KPathStyle style('/', false);
    return style;
}

const KPathStyle& KPathStyle::Windows()
{
    static const KPathStyle style('\\', true);
    return style;
}

bool KPathStyle::IsDrive(const std::string& component) const
{
    return windows_ && component.size() == 2 && std::isalpha(static_cast<unsigned char>(component[0])) &&
           component[1] == ':';
}

bool KPathStyle::IsAbsolute(const std::string& path) const
{
    if (path.empty())
        return false;
    return IsSeparator(path[0]) || IsDrive(path.substr(0, 2));
}

bool KPathStyle::ContainsSeparator(const std::string& path) const
{
    return path.find_first_of(windows_ ? "/\\" : "/") != std::string::npos;
}

int KPathStyle::LongRootComponents(const std::string& path, const KPathList& components) const
{
    if (!windows_ || path.size() < 2 || !IsSeparator(path[0]) || !IsSeparator(path[1]))
        return 0;
    int count = 2;  // a share: the server and the share's name
    if (IsPrefixed(components)) {
        const std::string named = components.GetCount() > 1 ? components.GetAt(1) : "";
        // "\\?\UNC\server\share" has four root components: mark, UNC, server and share. "\\?\C:"
        // has two, the mark and the drive.
        count = FoldedText(named) == "unc" ? 4 : 2;
    }
    // A path may stop short of its full root: "\\server" has one component, not two.
    return std::min(count, components.GetCount());
}

bool KPathStyle::IsPrefixed(const KPathList& components)
{
    const std::string mark = components.GetCount() > 0 ? components.GetAt(0) : "";
    return mark == "?" || mark == ".";
}

std::string KPathStyle::SplitRoot(const std::string& path, KPathList& components) const
{
    KPathList all;
    all.SplitPath(path);
    const int rootCount = LongRootComponents(path, all);
    components.Clear();
    for (int i = rootCount; i < all.GetCount(); ++i)
        components.Append(all.GetAt(i));

    // "C:\a" leaves here without a root, its drive being the first component.
    if (path.empty() || !IsSeparator(path[0]))
        return std::string();
    if (!windows_ || path.size() < 2 || !IsSeparator(path[1]))
        return std::string(1, separator_);

    std::string root(2, separator_);
    std::string names;
    if (rootCount > 0 && all.Join(names, 0, rootCount - 1, separator_))
        root += names;
    // Past the root's names: a separator behind the last one stays.
    const char* const separators = "/\\";
    std::size_t end = 2;
    // Walks the original text over each root name. In "\\server\share\a" end goes from 2 to 8 to
    // 14, the separator behind the share; when the path stops at the share, end becomes npos and
    // the root gets no closing separator.
    for (int i = 0; i < rootCount && end != std::string::npos; ++i)
        end = path.find_first_of(separators, path.find_first_not_of(separators, end));
    if (rootCount > 0 && end != std::string::npos)
        root += separator_;
    return root;
}

std::string KPathStyle::Normalize(const std::string& path) const
{
    KPathList components;
    const std::string root = SplitRoot(path, components);

    KPathList result;
    for (int i = 0; i < components.GetCount(); ++i) {
        const std::string component = components.GetAt(i);
        if (component == ".")
            continue;
        if (component == "..") {
            const int count = result.GetCount();
            // Nothing to go up from: a relative path keeps its way out, and a drive is a root.
            const bool keep = count == 0 || std::string(result.GetAt(count - 1)) == ".." ||
                              (count == 1 && IsDrive(result.GetAt(0)));
            // In "../a/../.." the first ".." is kept, the second removes "a", and the third finds
            // a ".." before it and is kept too, which gives "../..".
            if (!keep) {
                result.RemoveLast();
                continue;
            }
        }
        result.Append(component);
    }

    std::string joined;
    // When no component is left, Join refuses the range 0 to -1 and joined stays empty, so the
    // result is the root alone.
    result.Join(joined, 0, result.GetCount() - 1, separator_);
    return root + joined;
}

bool KPathStyle::GetParentPath(const std::string& path, std::string& parent) const
{
    KPathList components;
    const std::string root = SplitRoot(path, components);
    const int count = components.GetCount();
    // A lone separator is the root of the current drive (Windows) or of everything: "/c" has
    // no parent, as in the system's own form. A share or a prefixed root names a folder.
    const bool rootIsFolder = root.size() > 1 && IsSeparator(root.back());
    if (count == 1 && rootIsFolder) {
        parent = root;
        return true;
    }
    // On this way out parent keeps its old value.
    if (count < 2)
        return false;
    std::string joined;
    components.Join(joined, 0, count - 2, separator_);
    parent = root + joined;
    return true;
}

std::string KPathStyle::Combine(const std::string& base, const std::string& relative) const
{
    if (IsAbsolute(relative))
        return relative;
    if (base.empty())
        return Normalize(relative);
    // A base such as "a/" gets a second separator here, which the split in Normalize swallows.
    return Normalize(base + separator_ + relative);
}

std::string KPathStyle::Join(const std::string& directory, const std::string& name) const
{
    if (directory.empty())
        return name;
    if (IsSeparator(directory.back()))
        return directory + name;
    return directory + separator_ + name;
}

bool KPathStyle::MatchName(const std::string& name, const std::string& pattern) const
{
    auto same = [this](char a, char b) { return windows_ ? Folded(a) == Folded(b) : a == b; };

    // Each '*' takes as many characters as the rest of the pattern leaves over: on a mismatch
    // the last star takes one more and the match resumes behind it.
    std::size_t n = 0;
    std::size_t p = 0;
    std::size_t star = std::string::npos;
    std::size_t starName = 0;
    while (n < name.size()) {
        // Tested before the plain comparison, so that a '*' in the pattern stays a wildcard even
        // where the name has a '*' too.
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() && same(name[n], pattern[p])) {
            ++n;
            ++p;
        } else if (star != std::string::npos) {
            // For "abcb" against "*b" the first 'b' matches but leaves "cb" over, so the star
            // grows until it holds "abc" and the last 'b' ends both texts.
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    // The name is used up, and stars left over stand for nothing: "ab" matches "ab*".
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool KPathStyle::IsValidName(const std::string& text, bool single) const
{
    if (single)
        return text.find_first_of(kForbiddenNameCharacters) == std::string::npos;

    KPathList components;
    // Splits at the style's own separators, unlike SplitPath: for Posix the '\' in "a\b" stays
    // inside the component and is refused below.
    components.Split(text, windows_ ? "/\\" : "/");
    // The mark of a prefixed path ("\\?\", "\\.\") is no name, and a drive may follow it.
    const int first = LongRootComponents(text, components) > 0 && IsPrefixed(components) ? 1 : 0;
    for (int i = first; i < components.GetCount(); ++i) {
        const std::string component = components.GetAt(i);
        // The colon of a drive would fail the next test; components further on get no such
        // exception.
        if (i == first && component.size() == 2 && component.find(':') != std::string::npos)
            continue;
        if (component.find_first_of(kForbiddenNameCharacters) != std::string::npos)
            return false;
    }
    return true;
}
