/*
 * Keeps names in a vector and fills it by two kinds of splitting. Split takes a run of delimiters
 * as one and appends to what the list holds, while SplitAt starts from an empty list and keeps
 * empty pieces. SplitPathAndExtension uses both, the first for the whole path and the second for
 * its last name. Join and Print read a range of indexes back.
 */
#include "util/KPathList.h"

#include <cstdio>

bool KPathList::RemoveLast()
{
    if (names_.empty())
        return false;
    names_.pop_back();
    return true;
}

// The pointer belongs to the stored string, so it must not be used after the list changes.
const char* KPathList::GetAt(int index) const
{
    if (names_.empty())
        return nullptr;
    if (index < 0)
        index = 0;
    if (index >= GetCount())
        index = GetCount() - 1;
    return names_[index].c_str();
}

bool KPathList::Contains(const std::string& name) const
{
    for (const std::string& n : names_) {
        if (n == name)
            return true;
    }
    return false;
}

void KPathList::SplitAt(const std::string& text, char character)
{
    Clear();
    std::size_t start = 0;
    for (std::size_t pos = text.find(character); pos != std::string::npos; pos = text.find(character, start)) {
        names_.push_back(text.substr(start, pos - start));
        start = pos + 1;
    }
    // A character at the very end adds no empty piece: "a..b." gives "a", "" and "b".
    if (start < text.size())
        names_.push_back(text.substr(start));
}

void KPathList::Split(const std::string& text, const std::string& delimiters)
{
    std::size_t pos = text.find_first_not_of(delimiters);
    while (pos != std::string::npos) {
        const std::size_t end = text.find_first_of(delimiters, pos);
        names_.push_back(text.substr(pos, end == std::string::npos ? std::string::npos : end - pos));
        // After the last token end is npos, so this search finds nothing and the loop ends.
        pos = text.find_first_not_of(delimiters, end);
    }
}

void KPathList::SplitPath(const std::string& path)
{
    Split(path, "\\/");
}

void KPathList::SplitPathAndExtension(const std::string& path)
{
    SplitPath(path);
    if (names_.empty() || names_.back().find('.') == std::string::npos)
        return;
    KPathList pieces;
    // Needs a list of its own, since SplitAt clears the one it fills. "x/a.tar.gz" ends as "x",
    // "a", "tar", "gz".
    pieces.SplitAt(names_.back(), '.');
    names_.pop_back();
    names_.insert(names_.end(), pieces.names_.begin(), pieces.names_.end());
}

bool KPathList::Join(std::string& output, int first, int last, char separator) const
{
    // Also turns away the range 0 to -1 that a caller computes from an empty list.
    if (first < 0 || last < first || last >= GetCount())
        return false;
    std::string joined = names_[first];
    for (int i = first + 1; i <= last; ++i) {
        joined += separator;
        joined += names_[i];
    }
    output = joined;
    return true;
}

void KPathList::Print(int indent, int first, int last) const
{
    if (names_.empty()) {
        std::printf("No entries.\n");
        return;
    }
    if (last >= GetCount())
        last = GetCount() - 1;
    for (int i = first < 0 ? 0 : first; i <= last; ++i)
        std::printf("%s%s\n", std::string(indent > 0 ? indent : 0, '\t').c_str(), names_[i].c_str());
}

void KPathList::PrintNumbered(int indent) const
{
    if (names_.empty()) {
        std::printf("No entries.\n");
        return;
    }
    for (int i = 0; i < GetCount(); ++i)
        std::printf("%s#%d = \"%s\"\n", std::string(indent > 0 ? indent : 0, '\t').c_str(), i, names_[i].c_str());
}
