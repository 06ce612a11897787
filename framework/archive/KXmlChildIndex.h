#ifndef KXMLCHILDINDEX_H
#define KXMLCHILDINDEX_H

#include <pugixml.hpp>

#include <cstdint>
#include <memory>
#include <string_view>
#include <unordered_map>
#include <vector>

// Where the child elements of an element stand, kept beside the document so that finding the
// next child of a tag takes a hash lookup and a binary search instead of a walk past every
// sibling before it. The archive searches by name for every value it reads or writes, so
// without it a document of n values costs n x n.
//
// An element gets its entry from the tree the first time its children are searched: each
// child element's position, a number that grows in document order, and per tag the children
// of that tag in document order. The document reports every element it puts in and every
// element it is about to take out; elements whose children were never searched have no entry
// to keep. An entry is a few flat arrays, made in one pass over the children: opening a
// document and reading it through costs a handful of allocations, not some per value.
class KXmlChildIndex {
public:
    KXmlChildIndex();
    ~KXmlChildIndex();
    KXmlChildIndex(const KXmlChildIndex&) = delete;
    KXmlChildIndex& operator=(const KXmlChildIndex&) = delete;

    void Clear();

    // The first child element of parent with the tag that stands after the child `after`, or
    // from the first child when `after` is null; null when there is none.
    pugi::xml_node FindNext(pugi::xml_node parent, pugi::xml_node after, std::string_view tag);

    // An element just put into parent, wherever it stands among the siblings.
    void Added(pugi::xml_node parent, pugi::xml_node added);

    // An element of parent about to be taken out with everything inside it.
    void Removing(pugi::xml_node parent, pugi::xml_node removed);
    // The same, for an element that gives its place to one just put in beside it. The new one
    // takes the old one's position, so that writing one element over and over never runs out
    // of numbers between its neighbours.
    void Replacing(pugi::xml_node parent, pugi::xml_node removed, pugi::xml_node added);
    // Every child of parent about to be taken out.
    void Emptying(pugi::xml_node parent);

private:
    class Level;

    // Drops the levels of the element and of everything inside it.
    void ForgetLevelsWithin(pugi::xml_node removed);
    Level* Find(pugi::xml_node parent);
    Level& LevelOf(pugi::xml_node parent);

    std::unordered_map<const void*, std::unique_ptr<Level>> levels_;
    // The level searched last: nearly every search is in the level of the one before.
    const void* lastParent_ = nullptr;
    Level* lastLevel_ = nullptr;
};

#endif
