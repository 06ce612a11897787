#ifndef KPATHLIST_H
#define KPATHLIST_H

#include <string>
#include <vector>

// An ordered list of names: the components that paths are split into and joined from.
class KPathList {
public:
    KPathList() = default;

    void Clear() { names_.clear(); }
    int GetCount() const { return static_cast<int>(names_.size()); }

    void Append(const std::string& name) { names_.push_back(name); }

    // False when the list is empty.
    bool RemoveLast();

    // The name at the index, clamped to the list; null for an empty list.
    const char* GetAt(int index) const;

    // Exact, case-sensitive comparison with every name.
    bool Contains(const std::string& name) const;

    // Clears the list, then appends every piece between occurrences of the character, empty
    // pieces included, and the rest behind the last one unless it is empty.
    void SplitAt(const std::string& text, char character);

    // Appends the tokens between runs of the delimiter characters; no token is empty.
    void Split(const std::string& text, const std::string& delimiters);

    // Split at '\' and '/'.
    void SplitPath(const std::string& path);

    // SplitPath, then a last name with a '.' is replaced by its pieces between the dots.
    void SplitPathAndExtension(const std::string& path);

    // The names first to last joined with the separator, without a leading one. False, the
    // output untouched, unless 0 <= first <= last < count.
    bool Join(std::string& output, int first, int last, char separator = '/') const;

    // To standard output, "No entries." for an empty list: the names with an index from first
    // to last (a last past the end standing for the end), each on a line after indent tabs.
    void Print(int indent, int first, int last) const;

    // To standard output, per name: indent tabs, "#", the index, " = " and the name in quotes.
    void PrintNumbered(int indent) const;

private:
    std::vector<std::string> names_;
};

#endif
