#include "util/KPathStyle.h"

#include "util/KPathList.h"

#include <cctype>

namespace {

const char* const kForbiddenNameCharacters = "/\\:?*\"<>|";

char Folded(char c)
{
    return static_cast<char>(std::tolower(static_cast<unsigned char>(c)));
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
    if (path[0] == '/')
        return true;
    return windows_ && (path[0] == '\\' || IsDrive(path.substr(0, 2)));
}

bool KPathStyle::ContainsSeparator(const std::string& path) const
{
    return path.find_first_of(windows_ ? "/\\" : "/") != std::string::npos;
}

std::string KPathStyle::Normalize(const std::string& path) const
{
    const bool leadingSeparator = !path.empty() && (path[0] == '/' || (windows_ && path[0] == '\\'));
    KPathList components;
    components.SplitPath(path);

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
            if (!keep) {
                result.RemoveLast();
                continue;
            }
        }
        result.Append(component);
    }

    std::string joined;
    result.Join(joined, 0, result.GetCount() - 1, separator_);
    return leadingSeparator ? separator_ + joined : joined;
}

bool KPathStyle::GetParentPath(const std::string& path, std::string& parent) const
{
    KPathList components;
    components.SplitPath(path);
    if (components.GetCount() < 2)
        return false;
    std::string joined;
    components.Join(joined, 0, components.GetCount() - 2, separator_);
    const bool leadingSeparator = path[0] == '/' || (windows_ && path[0] == '\\');
    parent = leadingSeparator ? separator_ + joined : joined;
    return true;
}

std::string KPathStyle::Combine(const std::string& base, const std::string& relative) const
{
    if (IsAbsolute(relative))
        return relative;
    if (base.empty())
        return Normalize(relative);
    return Normalize(base + separator_ + relative);
}

std::string KPathStyle::Join(const std::string& directory, const std::string& name) const
{
    if (directory.empty())
        return name;
    const char last = directory.back();
    if (last == '/' || (windows_ && last == '\\'))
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
        if (p < pattern.size() && pattern[p] == '*') {
            star = p++;
            starName = n;
        } else if (p < pattern.size() && same(name[n], pattern[p])) {
            ++n;
            ++p;
        } else if (star != std::string::npos) {
            p = star + 1;
            n = ++starName;
        } else {
            return false;
        }
    }
    while (p < pattern.size() && pattern[p] == '*')
        ++p;
    return p == pattern.size();
}

bool KPathStyle::IsValidName(const std::string& text, bool single) const
{
    if (single)
        return text.find_first_of(kForbiddenNameCharacters) == std::string::npos;

    KPathList components;
    components.Split(text, windows_ ? "/\\" : "/");
    for (int i = 0; i < components.GetCount(); ++i) {
        const std::string component = components.GetAt(i);
        if (i == 0 && component.size() == 2 && component.find(':') != std::string::npos)
            continue;
        if (component.find_first_of(kForbiddenNameCharacters) != std::string::npos)
            return false;
    }
    return true;
}
