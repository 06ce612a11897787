#include "archive/KXmlChildIndex.h"

#include <algorithm>

namespace {

// Positions are spaced so that an element put between two others takes a number between
// theirs; once two neighbours have no number left between them, the level is numbered afresh.
const int64_t kSpacing = int64_t(1) << 20;

const void* Key(pugi::xml_node node)
{
    return node.internal_object();
}

bool IsElement(pugi::xml_node node)
{
    return node.type() == pugi::node_element;
}

pugi::xml_node PreviousElement(pugi::xml_node node)
{
    do
        node = node.previous_sibling();
    while (node && !IsElement(node));
    return node;
}

pugi::xml_node NextElement(pugi::xml_node node)
{
    do
        node = node.next_sibling();
    while (node && !IsElement(node));
    return node;
}

}

KXmlChildIndex::KXmlChildIndex() : levels_(&pool_) {}

bool KXmlChildIndex::ComesBefore(Position position, const Child& child)
{
    return position < child.position;
}

void KXmlChildIndex::Build(pugi::xml_node parent, Level& level)
{
    level.positions.clear();
    level.byTag.clear();
    std::size_t count = 0;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        ++count;
    level.positions.reserve(count);
    level.byTag.reserve(count);
    Position position = 0;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (!IsElement(n))
            continue;
        position += kSpacing;
        level.positions.emplace(Key(n), position);
        level.byTag[n.name()].push_back(Child{position, n});
    }
}

KXmlChildIndex::Level* KXmlChildIndex::Find(pugi::xml_node parent)
{
    const auto found = levels_.find(Key(parent));
    return found == levels_.end() ? nullptr : &found->second;
}

KXmlChildIndex::Level& KXmlChildIndex::LevelOf(pugi::xml_node parent)
{
    if (Level* level = Find(parent))
        return *level;
    Level& level = levels_.try_emplace(Key(parent)).first->second;
    Build(parent, level);
    return level;
}

pugi::xml_node KXmlChildIndex::FindNext(pugi::xml_node parent, pugi::xml_node after, const std::string& tag)
{
    Level& level = LevelOf(parent);
    const auto children = level.byTag.find(tag);
    if (children == level.byTag.end())
        return pugi::xml_node();
    const Children& list = children->second;
    auto next = list.begin();
    if (after) {
        const auto from = level.positions.find(Key(after));
        if (from == level.positions.end())
            return pugi::xml_node();
        next = std::upper_bound(list.begin(), list.end(), from->second, ComesBefore);
    }
    return next == list.end() ? pugi::xml_node() : next->node;
}

void KXmlChildIndex::Insert(Level& level, pugi::xml_node node, Position position)
{
    level.positions.emplace(Key(node), position);
    Children& list = level.byTag[node.name()];
    list.insert(std::upper_bound(list.begin(), list.end(), position, ComesBefore), Child{position, node});
}

KXmlChildIndex::Position KXmlChildIndex::Forget(Level& level, pugi::xml_node node)
{
    const auto entry = level.positions.find(Key(node));
    if (entry == level.positions.end())
        return 0;
    const Position position = entry->second;
    level.positions.erase(entry);
    const auto tagged = level.byTag.find(node.name());
    Children& list = tagged->second;
    list.erase(std::upper_bound(list.begin(), list.end(), position, ComesBefore) - 1);
    if (list.empty()) {
        level.byTag.erase(tagged);
    } else if (tagged->first.data() == node.name()) {
        // The key is a view of the name that goes with the element.
        auto moved = level.byTag.extract(tagged);
        moved.key() = list.front().node.name();
        level.byTag.insert(std::move(moved));
    }
    return position;
}

void KXmlChildIndex::Added(pugi::xml_node parent, pugi::xml_node added)
{
    Level* level = Find(parent);
    if (!level)
        return;
    const pugi::xml_node before = PreviousElement(added);
    const pugi::xml_node after = NextElement(added);
    const Position low = before ? level->positions.at(Key(before)) : 0;
    if (!after) {
        Insert(*level, added, low + kSpacing);
        return;
    }
    const Position high = level->positions.at(Key(after));
    if (high - low < 2)
        Build(parent, *level);
    else
        Insert(*level, added, low + (high - low) / 2);
}

void KXmlChildIndex::Removing(pugi::xml_node parent, pugi::xml_node removed)
{
    if (Level* level = Find(parent))
        Forget(*level, removed);
    ForgetLevelsWithin(removed);
}

void KXmlChildIndex::Replacing(pugi::xml_node parent, pugi::xml_node removed, pugi::xml_node added)
{
    if (Level* level = Find(parent)) {
        const Position position = Forget(*level, removed);
        if (position != 0)
            Insert(*level, added, position);
    }
    ForgetLevelsWithin(removed);
}

void KXmlChildIndex::Emptying(pugi::xml_node parent)
{
    ForgetLevelsWithin(parent);
}

void KXmlChildIndex::ForgetLevelsWithin(pugi::xml_node removed)
{
    // A new element may take the memory of a removed one, and with it the removed one's key.
    for (pugi::xml_node n = removed; n && !levels_.empty();) {
        levels_.erase(Key(n));
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != removed && !n.next_sibling())
            n = n.parent();
        n = n == removed ? pugi::xml_node() : n.next_sibling();
    }
}
