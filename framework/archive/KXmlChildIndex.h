#ifndef KXMLCHILDINDEX_H
#define KXMLCHILDINDEX_H

#include <pugixml.hpp>

#include <cstdint>
#include <memory_resource>
#include <string>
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
// to keep. The entries come from a pool of their own: a document of n values makes some 3n
// of them when it is opened and frees them all when it is closed.
class KXmlChildIndex {
public:
    KXmlChildIndex();
    KXmlChildIndex(const KXmlChildIndex&) = delete;
    KXmlChildIndex& operator=(const KXmlChildIndex&) = delete;

    void Clear() { levels_.clear(); }

    // The first child element of parent with the tag that stands after the child `after`, or
    // from the first child when `after` is null; null when there is none.
    pugi::xml_node FindNext(pugi::xml_node parent, pugi::xml_node after, const std::string& tag);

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
    using Position = int64_t;
    struct Child {
        Position position;
        pugi::xml_node node;
    };
    using Children = std::pmr::vector<Child>;
    // A tag is kept as a view of the name of one of its elements, moved to another one when
    // that element goes.
    using ByTag = std::pmr::unordered_map<std::string_view, Children>;
    struct Level {
        using allocator_type = std::pmr::polymorphic_allocator<char>;
        explicit Level(const allocator_type& allocator) : positions(allocator), byTag(allocator) {}
        Level(Level&& other, const allocator_type& allocator)
            : positions(std::move(other.positions), allocator), byTag(std::move(other.byTag), allocator)
        {
        }
        std::pmr::unordered_map<const void*, Position> positions;
        ByTag byTag;
    };

    static bool ComesBefore(Position position, const Child& child);
    static void Build(pugi::xml_node parent, Level& level);
    static void Insert(Level& level, pugi::xml_node node, Position position);
    // Takes the child's entry out of the level: its position, or 0 when it has none.
    static Position Forget(Level& level, pugi::xml_node node);
    // Drops the levels of the element and of everything inside it.
    void ForgetLevelsWithin(pugi::xml_node removed);
    Level* Find(pugi::xml_node parent);
    Level& LevelOf(pugi::xml_node parent);

    std::pmr::unsynchronized_pool_resource pool_;
    std::pmr::unordered_map<const void*, Level> levels_;
};

#endif
