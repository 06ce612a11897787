#include "archive/KXmlDocument.h"

#include <cctype>
#include <cstdlib>
#include <cstring>
#include <string_view>
#include <unordered_set>
#include <vector>

namespace {

// CR LF and whitespace-only values are data: no end-of-line normalisation, and a
// whitespace-only text is kept where it is an element's only content. Fragment parsing keeps
// text outside the root, so that it can be refused.
const unsigned kParseOptions = (pugi::parse_default & ~pugi::parse_eol) | pugi::parse_ws_pcdata_single |
                               pugi::parse_comments | pugi::parse_declaration | pugi::parse_pi |
                               pugi::parse_doctype | pugi::parse_fragment;

const char kLineEnd[] = "\r\n";

bool IsText(pugi::xml_node node)
{
    const pugi::xml_node_type type = node.type();
    return type == pugi::node_pcdata || type == pugi::node_cdata;
}

// Whether a name or a value holds a NUL byte, where the document's own text of it would end:
// no XML document can hold one.
bool HoldsNul(const std::string& text)
{
    return text.find('\0') != std::string::npos;
}

bool IsBlank(const char* text)
{
    for (; *text; ++text) {
        if (!std::strchr(" \t\r\n", *text))
            return false;
    }
    return true;
}

void AppendEscaped(std::string& out, const char* text, bool attribute)
{
    for (; *text; ++text) {
        switch (*text) {
        case '&': out += "&amp;"; break;
        case '<': out += "&lt;"; break;
        case '>': out += "&gt;"; break;
        default:
            if (attribute && *text == '"')
                out += "&quot;";
            else if (attribute && *text == '\'')
                out += "&apos;";
            else if (attribute && *text == '\t')
                out += "&#9;";
            else if (attribute && *text == '\n')
                out += "&#10;";
            else if (attribute && *text == '\r')
                out += "&#13;";
            else
                out += *text;
        }
    }
}

void AppendAttributes(std::string& out, pugi::xml_node node)
{
    for (pugi::xml_attribute a : node.attributes()) {
        out += ' ';
        out += a.name();
        out += "=\"";
        AppendEscaped(out, a.value(), true);
        out += '"';
    }
}

void AppendText(std::string& out, pugi::xml_node node)
{
    if (node.type() == pugi::node_cdata) {
        out += "<![CDATA[";
        out += node.value();
        out += "]]>";
        return;
    }
    // A whitespace-only text is kept on reading only where it is its parent's one child.
    // Elsewhere its first character goes out as a reference, so that it is read back.
    const char* text = node.value();
    if (*text && IsBlank(text) && (node.previous_sibling() || node.next_sibling())) {
        out += "&#" + std::to_string(static_cast<int>(*text)) + ";";
        ++text;
    }
    AppendEscaped(out, text, false);
}

// Calls visit(node, depth) for every node below root, depth first, without recursion; the
// walk stops when visit returns false.
template <class Visit>
void Walk(pugi::xml_node root, Visit visit)
{
    int depth = 1;
    for (pugi::xml_node n = root.first_child(); n;) {
        if (!visit(n, depth))
            return;
        if (n.first_child()) {
            n = n.first_child();
            ++depth;
            continue;
        }
        while (n != root && !n.next_sibling()) {
            n = n.parent();
            --depth;
        }
        n = n == root ? pugi::xml_node() : n.next_sibling();
    }
}

// A node whose children are written after it: an element that has any.
bool HasChildren(pugi::xml_node node)
{
    return node.type() == pugi::node_element && node.first_child();
}

// Line ends go between the children of an element only when none of them is text: in mixed
// content they would become part of the text, and grow with every save.
bool TakesLineEnds(pugi::xml_node node)
{
    for (pugi::xml_node c : node.children()) {
        if (IsText(c))
            return false;
    }
    return true;
}

// One node without its children: an element's start tag (self-closing when it has none).
void AppendNodeStart(std::string& out, pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element:
        out += '<';
        out += node.name();
        AppendAttributes(out, node);
        out += node.first_child() ? ">" : "/>";
        return;
    case pugi::node_pcdata:
    case pugi::node_cdata:
        AppendText(out, node);
        return;
    case pugi::node_comment:
        out += "<!--";
        out += node.value();
        out += "-->";
        return;
    case pugi::node_declaration:
        out += "<?";
        out += node.name();
        AppendAttributes(out, node);
        out += "?>";
        return;
    case pugi::node_pi:
        out += "<?";
        out += node.name();
        if (*node.value()) {
            out += ' ';
            out += node.value();
        }
        out += "?>";
        return;
    case pugi::node_doctype:
        out += "<!DOCTYPE ";
        out += node.value();
        out += '>';
        return;
    default:
        return;
    }
}

// The children of the document, depth first without recursion, so that no nesting depth can
// exhaust the stack.
void AppendDocument(std::string& out, const pugi::xml_document& doc)
{
    struct Open {
        pugi::xml_node element;
        bool lineEnds;
    };
    std::vector<Open> open;
    pugi::xml_node n = doc.first_child();
    while (n) {
        // Outside the document element only blanks can stand, and they carry nothing: written
        // out, they would run into the line ends around them and grow with every save.
        if (open.empty() && IsText(n)) {
            n = n.next_sibling();
            continue;
        }
        AppendNodeStart(out, n);
        if (HasChildren(n)) {
            const bool lineEnds = TakesLineEnds(n);
            if (lineEnds)
                out += kLineEnd;
            open.push_back({n, lineEnds});
            n = n.first_child();
            continue;
        }
        // n is written whole: close every element whose last child it was.
        for (;;) {
            if (!IsText(n) && (open.empty() || open.back().lineEnds))
                out += kLineEnd;
            if (n.next_sibling() || open.empty()) {
                n = n.next_sibling();
                break;
            }
            n = open.back().element;
            open.pop_back();
            out += "</";
            out += n.name();
            out += '>';
        }
    }
}

// The value of a character reference that begins at text, or -1 when none does.
long CharacterReference(const char* text)
{
    if (text[0] != '&' || text[1] != '#')
        return -1;
    const bool hex = text[2] == 'x';
    const char* digits = text + (hex ? 3 : 2);
    char* end = nullptr;
    const long value = std::strtol(digits, &end, hex ? 16 : 10);
    if (end == digits || *end != ';' || !std::isxdigit(static_cast<unsigned char>(*digits)))
        return -1;
    return value;
}

bool HasNulReference(const char* text)
{
    for (const char* p = std::strstr(text, "&#"); p; p = std::strstr(p + 2, "&#")) {
        if (CharacterReference(p) == 0)
            return true;
    }
    return false;
}

// Whether the text holds a character reference to NUL anywhere. pugixml would decode one and
// cut the value there, which no XML document may hold; only a text that holds one needs the
// closer look of RefersToNul.
bool MentionsNul(const std::string& text)
{
    for (std::size_t at = text.find("&#"); at != std::string::npos; at = text.find("&#", at + 2)) {
        if (CharacterReference(text.c_str() + at) == 0)
            return true;
    }
    return false;
}

// Whether a text or attribute value of the document refers to NUL: the text is read a second
// time with references left as they stand.
bool RefersToNul(const std::string& text, unsigned options)
{
    pugi::xml_document raw;
    if (!raw.load_buffer(text.data(), text.size(), options & ~pugi::parse_escapes, pugi::encoding_utf8))
        return false;
    bool found = false;
    Walk(raw, [&found](pugi::xml_node n, int) {
        found = n.type() == pugi::node_pcdata && HasNulReference(n.value());
        for (pugi::xml_attribute a : n.attributes())
            found = found || HasNulReference(a.value());
        return !found;
    });
    return found;
}

// The name of an attribute the element has twice, or null. A few attributes are compared
// pairwise; many go through a set, so that the check stays linear in their number.
const char* FindDuplicateAttribute(pugi::xml_node node)
{
    const int kPairwise = 8;
    const pugi::xml_attribute first = node.first_attribute();
    if (!first || !first.next_attribute())
        return nullptr;
    int count = 0;
    for (pugi::xml_attribute a = first; a && count <= kPairwise; a = a.next_attribute())
        ++count;
    if (count <= kPairwise) {
        for (pugi::xml_attribute a = first; a; a = a.next_attribute()) {
            for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
                if (std::strcmp(a.name(), b.name()) == 0)
                    return a.name();
            }
        }
        return nullptr;
    }
    std::unordered_set<std::string_view> names;
    for (pugi::xml_attribute a : node.attributes()) {
        if (!names.insert(a.name()).second)
            return a.name();
    }
    return nullptr;
}

// The nesting and attributes of every node, in document order, in one traversal that pugixml
// runs over its own nodes.
class WellFormedness : public pugi::xml_tree_walker {
public:
    bool for_each(pugi::xml_node& node) override
    {
        // Only elements and declarations have attributes.
        const pugi::xml_node_type type = node.type();
        if (type != pugi::node_element && type != pugi::node_declaration)
            return true;
        // Later operations (a save, a removed element) would otherwise go as deep as the file.
        // The document's own children are at depth 0 here.
        if (type == pugi::node_element && depth() >= KXmlDocument::kMaxDepth) {
            error = "Elements nested deeper than " + std::to_string(KXmlDocument::kMaxDepth) + " levels";
            return false;
        }
        const char* duplicate = FindDuplicateAttribute(node);
        if (duplicate)
            error = std::string("Duplicate attribute ") + duplicate + " in element " + node.name();
        return duplicate == nullptr;
    }

    std::string error;
};

// What pugixml lets pass but a well-formed document may not hold.
std::string CheckWellFormed(pugi::xml_document& doc)
{
    int elements = 0;
    for (pugi::xml_node c : doc.children()) {
        if (c.type() == pugi::node_element)
            ++elements;
        else if (IsText(c) && !IsBlank(c.value()))
            return "Text outside the document element";
    }
    if (elements == 0)
        return "No document element found";
    if (elements > 1)
        return "More than one document element";

    WellFormedness check;
    doc.traverse(check);
    return check.error;
}

}

KXmlDocument::KXmlDocument() : doc_(new pugi::xml_document)
{
    ResetPos();
}

KXmlDocument::~KXmlDocument() = default;

bool KXmlDocument::SetDoc(const std::string& text)
{
    return SetDoc(std::string(text));
}

bool KXmlDocument::SetDoc(std::string&& text)
{
    // Parsed beside the current document, which stays as it is when the text is refused. The
    // parse works in the text itself; a text that mentions NUL is kept as it was for a second
    // look.
    std::unique_ptr<std::string> parsedText(new std::string(std::move(text)));
    const std::string raw = MentionsNul(*parsedText) ? *parsedText : std::string();
    std::unique_ptr<pugi::xml_document> parsed(new pugi::xml_document);
    const pugi::xml_parse_result result = parsed->load_buffer_inplace(&(*parsedText)[0], parsedText->size(),
                                                                      kParseOptions, pugi::encoding_utf8);
    if (!result)
        error_ = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    else
        error_ = CheckWellFormed(*parsed);
    if (error_.empty() && !raw.empty() && RefersToNul(raw, kParseOptions))
        error_ = "Character reference to NUL";
    if (!error_.empty())
        return false;
    // The old document goes before the text it points into.
    doc_.swap(parsed);
    parsed.reset();
    text_.swap(parsedText);
    saved_.clear();
    index_.Clear();
    ResetPos();
    return true;
}

void KXmlDocument::Clear()
{
    doc_->reset();
    text_.reset();
    saved_.clear();
    index_.Clear();
    ResetPos();
}

std::string KXmlDocument::GetDoc() const
{
    std::string out;
    AppendDocument(out, *doc_);
    return out;
}

void KXmlDocument::ResetPos()
{
    at_ = Positions{*doc_, pugi::xml_node(), pugi::xml_node()};
}

void KXmlDocument::ResetChildPos()
{
    at_.child = pugi::xml_node();
}

pugi::xml_node KXmlDocument::FindNextElement(pugi::xml_node from, std::string_view tag)
{
    for (pugi::xml_node n = from; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && (tag.empty() || tag == n.name()))
            return n;
    }
    return pugi::xml_node();
}

bool KXmlDocument::FindElem(const std::string& tag)
{
    const pugi::xml_node from = at_.current ? at_.current.next_sibling() : at_.parent.first_child();
    const pugi::xml_node found = FindNextElement(from, tag);
    if (!found)
        return false;
    at_.current = found;
    at_.child = pugi::xml_node();
    return true;
}

bool KXmlDocument::FindChildElem(std::string_view tag)
{
    if (!at_.current && !FindElem())
        return false;
    // Any element is the next one; one of a tag is looked up, not walked to.
    const pugi::xml_node found =
        tag.empty() ? FindNextElement(at_.child ? at_.child.next_sibling() : at_.current.first_child(), tag)
                    : index_.FindNext(at_.current, at_.child, tag);
    if (!found)
        return false;
    at_.child = found;
    return true;
}

bool KXmlDocument::FindLastChildElem()
{
    if (!at_.current && !FindElem())
        return false;
    pugi::xml_node last = at_.current.last_child();
    while (last && last.type() != pugi::node_element)
        last = last.previous_sibling();
    if (!last)
        return false;
    at_.child = last;
    return true;
}

bool KXmlDocument::IntoElem()
{
    if (!at_.current || !at_.child)
        return false;
    at_ = Positions{at_.current, at_.child, pugi::xml_node()};
    return true;
}

bool KXmlDocument::OutOfElem()
{
    if (at_.parent == *doc_)
        return false;
    at_ = Positions{at_.parent.parent(), at_.parent, at_.current};
    return true;
}

bool KXmlDocument::AddElem(const std::string& tag)
{
    if (tag.empty() || HoldsNul(tag))
        return false;
    if (at_.parent == *doc_ && FindNextElement(doc_->first_child(), std::string_view()))
        return false;
    pugi::xml_node added = at_.current ? at_.parent.insert_child_after(pugi::node_element, at_.current)
                                             : at_.parent.append_child(pugi::node_element);
    if (!added)
        return false;
    added.set_name(tag.c_str());
    index_.Added(at_.parent, added);
    at_.current = added;
    at_.child = pugi::xml_node();
    return true;
}

bool KXmlDocument::AddChildElem(const std::string& tag, const std::string& text)
{
    if (!at_.current || tag.empty() || HoldsNul(tag) || HoldsNul(text))
        return false;
    pugi::xml_node added = at_.child ? at_.current.insert_child_after(pugi::node_element, at_.child)
                                           : at_.current.append_child(pugi::node_element);
    if (!added)
        return false;
    added.set_name(tag.c_str());
    if (!text.empty())
        added.append_child(pugi::node_pcdata).set_value(text.c_str());
    index_.Added(at_.current, added);
    at_.child = added;
    return true;
}

bool KXmlDocument::SetData(const std::string& text)
{
    if (!at_.current || HoldsNul(text))
        return false;
    index_.Emptying(at_.current);
    while (pugi::xml_node c = at_.current.first_child()) {
        ForgetPositionsWithin(c);
        at_.current.remove_child(c);
    }
    at_.child = pugi::xml_node();
    if (!text.empty())
        at_.current.append_child(pugi::node_pcdata).set_value(text.c_str());
    return true;
}

bool KXmlDocument::RemoveChildElem()
{
    if (!at_.child)
        return false;
    const pugi::xml_node removed = at_.child;
    pugi::xml_node before = removed.previous_sibling();
    while (before && before.type() != pugi::node_element)
        before = before.previous_sibling();
    at_.child = before;
    ForgetPositionsWithin(removed);
    index_.Removing(at_.current, removed);
    at_.current.remove_child(removed);
    return true;
}

bool KXmlDocument::ReplaceChildElem(const std::string& tag, const std::string& text)
{
    if (!at_.child || tag.empty() || HoldsNul(tag) || HoldsNul(text))
        return false;
    const pugi::xml_node replaced = at_.child;
    pugi::xml_node added = at_.current.insert_child_after(pugi::node_element, replaced);
    if (!added)
        return false;
    added.set_name(tag.c_str());
    if (!text.empty())
        added.append_child(pugi::node_pcdata).set_value(text.c_str());
    ForgetPositionsWithin(replaced);
    index_.Replacing(at_.current, replaced, added);
    at_.current.remove_child(replaced);
    at_.child = added;
    return true;
}

void KXmlDocument::ForgetPositionsWithin(pugi::xml_node removed)
{
    const auto within = [&removed](pugi::xml_node n) {
        for (; n; n = n.parent()) {
            if (n == removed)
                return true;
        }
        return false;
    };
    for (auto it = saved_.begin(); it != saved_.end();) {
        const Positions& p = it->second;
        if (within(p.parent) || within(p.current) || within(p.child))
            it = saved_.erase(it);
        else
            ++it;
    }
}

bool KXmlDocument::SetAttribute(pugi::xml_node node, const std::string& name, const std::string& value)
{
    if (!node || HoldsNul(name) || HoldsNul(value))
        return false;
    pugi::xml_attribute a = node.attribute(name.c_str());
    if (!a)
        a = node.append_attribute(name.c_str());
    return a.set_value(value.c_str());
}

bool KXmlDocument::SetAttrib(const std::string& name, const std::string& value)
{
    return SetAttribute(at_.current, name, value);
}

bool KXmlDocument::SetChildAttrib(const std::string& name, const std::string& value)
{
    return SetAttribute(at_.child, name, value);
}

bool KXmlDocument::SetChildAttrib(const std::string& name, int value)
{
    return SetChildAttrib(name, std::to_string(value));
}

std::string KXmlDocument::GetChildAttrib(const std::string& name) const
{
    return ChildAttribute(name.c_str());
}

const char* KXmlDocument::ChildAttribute(const char* name) const
{
    return at_.child ? at_.child.attribute(name).value() : "";
}

std::string KXmlDocument::GetChildData() const
{
    std::string joined;
    return std::string(ChildData(joined));
}

std::string_view KXmlDocument::ChildData(std::string& joined) const
{
    // Nearly always one text node, or none: every call into pugixml counts here.
    const pugi::xml_node first = at_.child.first_child();
    if (!first)
        return std::string_view();
    if (!first.next_sibling())
        return IsText(first) ? first.value() : std::string_view();
    joined.clear();
    for (pugi::xml_node c = first; c; c = c.next_sibling()) {
        if (IsText(c))
            joined += c.value();
    }
    return joined;
}

void KXmlDocument::SavePos(const std::string& name)
{
    saved_[name] = at_;
}

bool KXmlDocument::RestorePos(const std::string& name)
{
    const auto it = saved_.find(name);
    if (it == saved_.end())
        return false;
    at_ = it->second;
    return true;
}
