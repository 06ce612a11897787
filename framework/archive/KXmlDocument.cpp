#include "archive/KXmlDocument.h"

#include <cstring>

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
    return node.type() == pugi::node_pcdata || node.type() == pugi::node_cdata;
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
    } else {
        AppendEscaped(out, node.value(), false);
    }
}

void AppendNode(std::string& out, pugi::xml_node node)
{
    switch (node.type()) {
    case pugi::node_element: {
        out += '<';
        out += node.name();
        AppendAttributes(out, node);
        if (!node.first_child()) {
            out += "/>";
            return;
        }
        bool textOnly = true;
        for (pugi::xml_node c : node.children())
            textOnly = textOnly && IsText(c);
        out += '>';
        if (!textOnly)
            out += kLineEnd;
        for (pugi::xml_node c : node.children()) {
            AppendNode(out, c);
            if (!IsText(c))
                out += kLineEnd;
        }
        out += "</";
        out += node.name();
        out += '>';
        return;
    }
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

// What pugixml lets pass but a well-formed document may not hold.
std::string CheckWellFormed(const pugi::xml_document& doc)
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

    // Every element, depth first, for attributes given twice.
    for (pugi::xml_node n = doc.first_child(); n;) {
        for (pugi::xml_attribute a : n.attributes()) {
            for (pugi::xml_attribute b = a.next_attribute(); b; b = b.next_attribute()) {
                if (std::strcmp(a.name(), b.name()) == 0)
                    return std::string("Duplicate attribute ") + a.name() + " in element " + n.name();
            }
        }
        if (n.first_child()) {
            n = n.first_child();
            continue;
        }
        while (n && !n.next_sibling())
            n = n.parent();
        if (n)
            n = n.next_sibling();
    }
    return std::string();
}

}

KXmlDocument::KXmlDocument() : doc_(new pugi::xml_document)
{
    ResetPos();
}

KXmlDocument::~KXmlDocument() = default;

bool KXmlDocument::SetDoc(const std::string& text)
{
    // Parsed beside the current document, which stays as it is when the text is refused.
    std::unique_ptr<pugi::xml_document> parsed(new pugi::xml_document);
    const pugi::xml_parse_result result =
        parsed->load_buffer(text.data(), text.size(), kParseOptions, pugi::encoding_utf8);
    if (!result)
        error_ = std::string(result.description()) + " at offset " + std::to_string(result.offset);
    else
        error_ = CheckWellFormed(*parsed);
    if (!error_.empty())
        return false;
    doc_.swap(parsed);
    saved_.clear();
    ResetPos();
    return true;
}

void KXmlDocument::Clear()
{
    doc_->reset();
    saved_.clear();
    ResetPos();
}

std::string KXmlDocument::GetDoc() const
{
    std::string out;
    for (pugi::xml_node c : doc_->children()) {
        AppendNode(out, c);
        if (!IsText(c))
            out += kLineEnd;
    }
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

pugi::xml_node KXmlDocument::FindNextElement(pugi::xml_node from, const std::string& tag)
{
    // Every read and write scans a level for its tag, so the comparison is the hot spot.
    const char* wanted = tag.c_str();
    for (pugi::xml_node n = from; n; n = n.next_sibling()) {
        if (n.type() == pugi::node_element && (tag.empty() || std::strcmp(n.name(), wanted) == 0))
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

bool KXmlDocument::FindChildElem(const std::string& tag)
{
    if (!at_.current && !FindElem())
        return false;
    const pugi::xml_node from = at_.child ? at_.child.next_sibling() : at_.current.first_child();
    const pugi::xml_node found = FindNextElement(from, tag);
    if (!found)
        return false;
    at_.child = found;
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
    if (tag.empty())
        return false;
    if (at_.parent == *doc_ && FindNextElement(doc_->first_child(), std::string()))
        return false;
    pugi::xml_node added = at_.current ? at_.parent.insert_child_after(pugi::node_element, at_.current)
                                             : at_.parent.append_child(pugi::node_element);
    if (!added)
        return false;
    added.set_name(tag.c_str());
    at_.current = added;
    at_.child = pugi::xml_node();
    return true;
}

bool KXmlDocument::AddChildElem(const std::string& tag, const std::string& text)
{
    if (!at_.current || tag.empty())
        return false;
    pugi::xml_node added = at_.child ? at_.current.insert_child_after(pugi::node_element, at_.child)
                                           : at_.current.append_child(pugi::node_element);
    if (!added)
        return false;
    added.set_name(tag.c_str());
    if (!text.empty())
        added.append_child(pugi::node_pcdata).set_value(text.c_str());
    at_.child = added;
    return true;
}

bool KXmlDocument::SetData(const std::string& text)
{
    if (!at_.current)
        return false;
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
    ForgetPositionsWithin(removed);
    at_.child = before;
    at_.current.remove_child(removed);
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
    if (!node)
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
    return at_.child ? at_.child.attribute(name.c_str()).value() : "";
}

std::string KXmlDocument::GetChildData() const
{
    std::string text;
    for (pugi::xml_node c : at_.child.children()) {
        if (IsText(c))
            text += c.value();
    }
    return text;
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
