#include "archive/KXmlChildIndex.h"

#include <algorithm>

namespace {

using Position = int64_t;

// Positions are spaced so that an element put between two others takes a number between
// theirs; once two neighbours have no number left between them, the level is numbered afresh.
const Position kSpacing = Position(1) << 20;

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

// A tag as the index compares it: its characters, their number and their hash.
struct Name {
    const char* text;
    uint32_t length;
    uint32_t hash;
};

const uint64_t kFnvBasis = 14695981039346656037ull;
const uint64_t kFnvPrime = 1099511628211ull;

uint32_t Fold(uint64_t hash)
{
    return static_cast<uint32_t>(hash ^ (hash >> 32));
}

Name NameOf(const char* text)
{
    uint64_t hash = kFnvBasis;
    const char* p = text;
    for (; *p; ++p)
        hash = (hash ^ static_cast<unsigned char>(*p)) * kFnvPrime;
    return Name{text, static_cast<uint32_t>(p - text), Fold(hash)};
}

Name NameOf(std::string_view text)
{
    uint64_t hash = kFnvBasis;
    for (const char c : text)
        hash = (hash ^ static_cast<unsigned char>(c)) * kFnvPrime;
    return Name{text.data(), static_cast<uint32_t>(text.size()), Fold(hash)};
}

// Whether a node's name is the name: no reading past the node's name, and no name holds NUL.
bool IsNamed(const char* stored, const Name& name)
{
    for (uint32_t i = 0; i < name.length; ++i) {
        if (stored[i] != name.text[i] || stored[i] == '\0')
            return false;
    }
    return stored[name.length] == '\0';
}

// Slots for at least `count` keys with room to spare.
std::size_t SlotsFor(std::size_t count)
{
    std::size_t slots = 8;
    while (slots < count * 2)
        slots *= 2;
    return slots;
}

bool Crowded(std::size_t used, std::size_t slots)
{
    return (used + 1) * 4 > slots * 3;
}

// The mark of a freed node slot: an address that is no node's.
const char kFreedMark = 0;
const void* const kFreedNode = &kFreedMark;

// Tag slots hold a tag's number plus one: 0 is an empty slot.
const uint32_t kEmptyTag = 0;
const uint32_t kFreedTag = UINT32_MAX;

}

class KXmlChildIndex::Level {
public:
    // Every child element of parent, numbered afresh.
    void Build(pugi::xml_node parent);

    pugi::xml_node FindNext(pugi::xml_node after, std::string_view tag);

    void Added(pugi::xml_node parent, pugi::xml_node added);
    // Takes the child's entry out: its position, or 0 when it has none.
    Position Forget(pugi::xml_node node);
    void Insert(pugi::xml_node node, Position position);

private:
    // Open addressing: a power-of-two number of slots, probed one after the other from the one
    // a key's hash picks. A slot taken out is marked freed, so that searches go on past it, and
    // is taken again by an insertion. Kept at most three quarters full, freed slots counted.
    struct Probe {
        std::size_t mask = 0;

        std::size_t Start(uint64_t hash) const
        {
            // The high half of a multiplication mixes every bit of the key.
            return static_cast<std::size_t>((hash * 0x9E3779B97F4A7C15ull) >> 32) & mask;
        }
        std::size_t Next(std::size_t slot) const { return (slot + 1) & mask; }
    };
    struct Child {
        Position position;
        pugi::xml_node node;
    };
    // The children of one tag lie in store_[begin, begin + size), in document order, with room
    // up to begin + capacity. The name is a view of the name of one of them; null once the tag
    // has no children left.
    struct Tag {
        const char* name;
        uint32_t hash;
        uint32_t begin;
        uint32_t size;
        uint32_t capacity;
    };
    // Where a child stands. The key is the node's address; null marks an empty slot.
    struct NodeSlot {
        const void* key;
        Position position;
    };

    static bool ComesBefore(Position position, const Child& child) { return position < child.position; }

    // The number of the tag, or -1.
    int64_t FindTag(const Name& name) const;
    // The tag's number, made (with no children) when it has none.
    uint32_t TagOf(const Name& name);
    void PlaceTag(uint32_t number);
    void RehashTags(std::size_t slots);

    // The node table is made only once something asks where a given child stands: reading a
    // document through by name never does.
    void NeedNodes();
    const NodeSlot* FindNode(const void* key) const;
    void InsertNode(const void* key, Position position);
    void RehashNodes(std::size_t slots);

    // Room for one more child of the tag.
    void Grow(uint32_t tag);
    // The children packed together again once removals and moves have left much room unused.
    void Pack();
    // The tags that have children numbered afresh once many have none: no tag's number may be
    // held across it.
    void DropEmptyTags();

    std::vector<Tag> tags_;
    std::size_t emptyTags_ = 0;
    std::vector<uint32_t> tagSlots_;
    Probe tagProbe_;
    std::size_t tagSlotsUsed_ = 0;  // taken or freed
    std::size_t tagCount_ = 0;

    std::vector<Child> store_;
    // Room in store_ that belongs to no tag any more.
    std::size_t unused_ = 0;
    Position lastPosition_ = 0;

    bool haveNodes_ = false;
    std::vector<NodeSlot> nodes_;
    Probe nodeProbe_;
    std::size_t nodeSlotsUsed_ = 0;
    std::size_t nodeCount_ = 0;
};

int64_t KXmlChildIndex::Level::FindTag(const Name& name) const
{
    if (tagSlots_.empty())
        return -1;
    for (std::size_t i = tagProbe_.Start(name.hash);; i = tagProbe_.Next(i)) {
        const uint32_t slot = tagSlots_[i];
        if (slot == kEmptyTag)
            return -1;
        if (slot == kFreedTag)
            continue;
        const Tag& tag = tags_[slot - 1];
        if (tag.hash == name.hash && IsNamed(tag.name, name))
            return slot - 1;
    }
}

uint32_t KXmlChildIndex::Level::TagOf(const Name& name)
{
    const int64_t found = FindTag(name);
    if (found >= 0)
        return static_cast<uint32_t>(found);
    if (Crowded(tagSlotsUsed_, tagSlots_.size()))
        RehashTags(SlotsFor(tagCount_ + 1));
    const uint32_t number = static_cast<uint32_t>(tags_.size());
    tags_.push_back(Tag{name.text, name.hash, static_cast<uint32_t>(store_.size()), 0, 0});
    PlaceTag(number);
    return number;
}

void KXmlChildIndex::Level::PlaceTag(uint32_t number)
{
    std::size_t i = tagProbe_.Start(tags_[number].hash);
    while (tagSlots_[i] != kEmptyTag && tagSlots_[i] != kFreedTag)
        i = tagProbe_.Next(i);
    if (tagSlots_[i] == kEmptyTag)
        ++tagSlotsUsed_;
    tagSlots_[i] = number + 1;
    ++tagCount_;
}

void KXmlChildIndex::Level::RehashTags(std::size_t slots)
{
    tagSlots_.assign(slots, kEmptyTag);
    tagProbe_.mask = slots - 1;
    tagSlotsUsed_ = tagCount_ = 0;
    for (uint32_t t = 0; t < tags_.size(); ++t) {
        if (tags_[t].name != nullptr)
            PlaceTag(t);
    }
}

void KXmlChildIndex::Level::NeedNodes()
{
    if (haveNodes_)
        return;
    haveNodes_ = true;
    nodeCount_ = 0;
    RehashNodes(SlotsFor(store_.size() - unused_));
    for (const Tag& tag : tags_) {
        if (tag.name == nullptr)
            continue;
        for (uint32_t k = tag.begin; k < tag.begin + tag.size; ++k)
            InsertNode(Key(store_[k].node), store_[k].position);
    }
}

const KXmlChildIndex::Level::NodeSlot* KXmlChildIndex::Level::FindNode(const void* key) const
{
    for (std::size_t i = nodeProbe_.Start(reinterpret_cast<uintptr_t>(key));; i = nodeProbe_.Next(i)) {
        const NodeSlot& slot = nodes_[i];
        if (slot.key == key)
            return &slot;
        if (slot.key == nullptr)
            return nullptr;
    }
}

void KXmlChildIndex::Level::InsertNode(const void* key, Position position)
{
    if (Crowded(nodeSlotsUsed_, nodes_.size()))
        RehashNodes(SlotsFor(nodeCount_ + 1));
    // The key is not there: the first free slot on its way takes it.
    std::size_t i = nodeProbe_.Start(reinterpret_cast<uintptr_t>(key));
    while (nodes_[i].key != nullptr && nodes_[i].key != kFreedNode)
        i = nodeProbe_.Next(i);
    if (nodes_[i].key == nullptr)
        ++nodeSlotsUsed_;
    nodes_[i] = NodeSlot{key, position};
    ++nodeCount_;
}

void KXmlChildIndex::Level::RehashNodes(std::size_t slots)
{
    std::vector<NodeSlot> old(slots, NodeSlot{nullptr, 0});
    old.swap(nodes_);
    nodeProbe_.mask = slots - 1;
    nodeSlotsUsed_ = nodeCount_;
    for (const NodeSlot& slot : old) {
        if (slot.key == nullptr || slot.key == kFreedNode)
            continue;
        std::size_t i = nodeProbe_.Start(reinterpret_cast<uintptr_t>(slot.key));
        while (nodes_[i].key != nullptr)
            i = nodeProbe_.Next(i);
        nodes_[i] = slot;
    }
}

void KXmlChildIndex::Level::Build(pugi::xml_node parent)
{
    // One pass over the tree collects the children with their tags; the rest works on that
    // flat copy.
    struct Element {
        pugi::xml_node node;
        uint32_t tag;
    };
    // Counted first, so that every array is made once at its size.
    std::size_t count = 0;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling())
        ++count;
    std::vector<Element> elements;
    elements.reserve(count);
    tags_.clear();
    tags_.reserve(count);
    emptyTags_ = 0;
    store_.clear();
    unused_ = 0;
    tagSlots_.assign(SlotsFor(count), kEmptyTag);
    tagProbe_.mask = tagSlots_.size() - 1;
    tagSlotsUsed_ = tagCount_ = 0;
    for (pugi::xml_node n = parent.first_child(); n; n = n.next_sibling()) {
        if (IsElement(n))
            elements.push_back(Element{n, TagOf(NameOf(n.name()))});
    }

    // Each tag's share of the store, then its children in document order.
    for (const Element& e : elements)
        ++tags_[e.tag].capacity;
    uint32_t begin = 0;
    for (Tag& t : tags_) {
        t.begin = begin;
        begin += t.capacity;
    }
    store_.resize(elements.size());
    Position position = 0;
    for (const Element& e : elements) {
        position += kSpacing;
        Tag& t = tags_[e.tag];
        store_[t.begin + t.size++] = Child{position, e.node};
    }
    lastPosition_ = position;

    haveNodes_ = false;
    std::vector<NodeSlot>().swap(nodes_);
}

pugi::xml_node KXmlChildIndex::Level::FindNext(pugi::xml_node after, std::string_view tag)
{
    const int64_t found = FindTag(NameOf(tag));
    if (found < 0)
        return pugi::xml_node();
    const Tag& t = tags_[found];
    const Child* first = store_.data() + t.begin;
    const Child* const last = first + t.size;
    if (after) {
        NeedNodes();
        const NodeSlot* from = FindNode(Key(after));
        if (from == nullptr)
            return pugi::xml_node();
        first = std::upper_bound(first, last, from->position, ComesBefore);
    }
    return first == last ? pugi::xml_node() : first->node;
}

void KXmlChildIndex::Level::Grow(uint32_t number)
{
    Tag& tag = tags_[number];
    const uint32_t capacity = tag.capacity == 0 ? 1 : tag.capacity * 2;
    if (tag.begin + tag.capacity == store_.size()) {
        // The last in the store grows where it stands.
        store_.resize(tag.begin + capacity);
        tag.capacity = capacity;
        return;
    }
    const uint32_t begin = static_cast<uint32_t>(store_.size());
    store_.resize(begin + capacity);
    std::copy(store_.begin() + tag.begin, store_.begin() + tag.begin + tag.size, store_.begin() + begin);
    unused_ += tag.capacity;
    tag.begin = begin;
    tag.capacity = capacity;
    if (unused_ > store_.size() / 2)
        Pack();
}

void KXmlChildIndex::Level::Pack()
{
    std::vector<Child> packed;
    packed.reserve(store_.size() - unused_);
    for (Tag& t : tags_) {
        if (t.name == nullptr)
            continue;
        const uint32_t begin = static_cast<uint32_t>(packed.size());
        packed.insert(packed.end(), store_.begin() + t.begin, store_.begin() + t.begin + t.capacity);
        t.begin = begin;
    }
    store_.swap(packed);
    unused_ = 0;
}

void KXmlChildIndex::Level::DropEmptyTags()
{
    std::vector<Tag> kept;
    kept.reserve(tags_.size() - emptyTags_);
    for (const Tag& t : tags_) {
        if (t.name != nullptr)
            kept.push_back(t);
    }
    tags_.swap(kept);
    emptyTags_ = 0;
    RehashTags(SlotsFor(tags_.size()));
}

void KXmlChildIndex::Level::Insert(pugi::xml_node node, Position position)
{
    const uint32_t number = TagOf(NameOf(node.name()));
    if (tags_[number].size == tags_[number].capacity)
        Grow(number);
    const Tag& tag = tags_[number];
    Child* const first = store_.data() + tag.begin;
    Child* const last = first + tag.size;
    Child* const at = std::upper_bound(first, last, position, ComesBefore);
    std::move_backward(at, last, last + 1);
    *at = Child{position, node};
    ++tags_[number].size;
    lastPosition_ = std::max(lastPosition_, position);
    if (haveNodes_)
        InsertNode(Key(node), position);
}

Position KXmlChildIndex::Level::Forget(pugi::xml_node node)
{
    NeedNodes();
    const NodeSlot* entry = FindNode(Key(node));
    if (entry == nullptr)
        return 0;
    const Position position = entry->position;
    const_cast<NodeSlot*>(entry)->key = kFreedNode;
    --nodeCount_;

    const Name name = NameOf(node.name());
    const uint32_t number = static_cast<uint32_t>(FindTag(name));
    Tag& tag = tags_[number];
    Child* const first = store_.data() + tag.begin;
    Child* const last = first + tag.size;
    Child* const at = std::upper_bound(first, last, position, ComesBefore) - 1;
    std::move(at + 1, last, at);
    --tag.size;
    if (tag.size == 0) {
        // The tag goes with its last child: its slot is freed, its room unused.
        std::size_t i = tagProbe_.Start(tag.hash);
        while (tagSlots_[i] != number + 1)
            i = tagProbe_.Next(i);
        tagSlots_[i] = kFreedTag;
        --tagCount_;
        unused_ += tag.capacity;
        tag.name = nullptr;
        ++emptyTags_;
        if (unused_ > store_.size() / 2)
            Pack();
        if (emptyTags_ > tags_.size() / 2)
            DropEmptyTags();
    } else if (tag.name == name.text) {
        // The name goes with the element.
        tag.name = store_[tag.begin].node.name();
    }
    return position;
}

void KXmlChildIndex::Level::Added(pugi::xml_node parent, pugi::xml_node added)
{
    const pugi::xml_node after = NextElement(added);
    if (!after) {
        // At the end: past every number given.
        Insert(added, lastPosition_ + kSpacing);
        return;
    }
    NeedNodes();
    const pugi::xml_node before = PreviousElement(added);
    const NodeSlot* low = before ? FindNode(Key(before)) : nullptr;
    const NodeSlot* high = FindNode(Key(after));
    if ((before && low == nullptr) || high == nullptr) {
        // Neighbours the level does not know: numbered afresh from the tree.
        Build(parent);
        return;
    }
    const Position from = low ? low->position : 0;
    const Position to = high->position;
    if (to - from < 2)
        Build(parent);
    else
        Insert(added, from + (to - from) / 2);
}

KXmlChildIndex::KXmlChildIndex() = default;
KXmlChildIndex::~KXmlChildIndex() = default;

void KXmlChildIndex::Clear()
{
    levels_.clear();
    lastParent_ = nullptr;
    lastLevel_ = nullptr;
}

KXmlChildIndex::Level* KXmlChildIndex::Find(pugi::xml_node parent)
{
    const void* key = Key(parent);
    if (key == lastParent_ && key != nullptr)
        return lastLevel_;
    const auto found = levels_.find(key);
    if (found == levels_.end())
        return nullptr;
    lastParent_ = key;
    lastLevel_ = found->second.get();
    return lastLevel_;
}

KXmlChildIndex::Level& KXmlChildIndex::LevelOf(pugi::xml_node parent)
{
    if (Level* level = Find(parent))
        return *level;
    std::unique_ptr<Level>& made = levels_[Key(parent)];
    made.reset(new Level);
    made->Build(parent);
    lastParent_ = Key(parent);
    lastLevel_ = made.get();
    return *made;
}

pugi::xml_node KXmlChildIndex::FindNext(pugi::xml_node parent, pugi::xml_node after, std::string_view tag)
{
    return LevelOf(parent).FindNext(after, tag);
}

void KXmlChildIndex::Added(pugi::xml_node parent, pugi::xml_node added)
{
    if (Level* level = Find(parent))
        level->Added(parent, added);
}

void KXmlChildIndex::Removing(pugi::xml_node parent, pugi::xml_node removed)
{
    if (Level* level = Find(parent))
        level->Forget(removed);
    ForgetLevelsWithin(removed);
}

void KXmlChildIndex::Replacing(pugi::xml_node parent, pugi::xml_node removed, pugi::xml_node added)
{
    if (Level* level = Find(parent)) {
        const Position position = level->Forget(removed);
        if (position != 0)
            level->Insert(added, position);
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
        if (levels_.erase(Key(n)) != 0 && Key(n) == lastParent_) {
            lastParent_ = nullptr;
            lastLevel_ = nullptr;
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n != removed && !n.next_sibling())
            n = n.parent();
        n = n == removed ? pugi::xml_node() : n.next_sibling();
    }
}
