#ifndef KXMLDOCUMENT_H
#define KXMLDOCUMENT_H

#include "archive/KXmlChildIndex.h"

#include <pugixml.hpp>

#include <map>
#include <memory>
#include <string>
#include <string_view>

// The XML document beneath the settings archive, with the cursor the archive moves through it.
//
// Three positions: the parent, the current element and the current child. At the top level
// the parent is the document itself. Every search starts after the current position and moves
// it only when it finds something.
//
// The text form is the archive's own: no declaration, no indentation, a CR LF after every
// element, and empty elements self-closing. A text value survives a round trip whole, CR
// characters and whitespace-only values included. No XML document can hold a NUL byte: a
// name or a value that holds one is refused, and the document stays as it was.
class KXmlDocument {
public:
    // The deepest nesting of elements a document may have; a settings file needs a few levels.
    static constexpr int kMaxDepth = 1000;

    KXmlDocument();
    ~KXmlDocument();
    KXmlDocument(const KXmlDocument&) = delete;
    KXmlDocument& operator=(const KXmlDocument&) = delete;

    // Replaces the whole document and forgets the saved positions. True only for a
    // well-formed document with exactly one top-level element, nested at most kMaxDepth
    // deep; otherwise the document stays as it was and GetError says why.
    bool SetDoc(const std::string& text);
    // The same, parsing the text where it stands: the document keeps it.
    bool SetDoc(std::string&& text);
    void Clear();
    std::string GetDoc() const;
    const std::string& GetError() const { return error_; }

    // No current element: the next search starts at the top level.
    void ResetPos();
    // No current child: the next child search starts at the first child.
    void ResetChildPos();

    // The next sibling element (any tag when empty) becomes the current element.
    bool FindElem(const std::string& tag = std::string());
    // Without a current element the first top-level element becomes current first; then the
    // next child of the current element (any tag when empty) becomes the current child.
    bool FindChildElem(std::string_view tag = std::string_view());
    // The same start; then the last child of the current element becomes the current child,
    // where FindChildElem() repeated until it fails leaves it.
    bool FindLastChildElem();

    // The current child becomes the current element; its children are searched next.
    bool IntoElem();
    // Back one level; the element left becomes the current child.
    bool OutOfElem();

    // A sibling after the current element (at the end of the level without one); refused at
    // the top level when the document already has its element.
    bool AddElem(const std::string& tag);
    // A child after the current child (at the end without one); it becomes the current child.
    bool AddChildElem(const std::string& tag, const std::string& text = std::string());
    // The current child is removed; the child element before it becomes the current child.
    bool RemoveChildElem();
    // The current child gives way to a new element of the tag, with the text, where it stood;
    // the new element becomes the current child.
    bool ReplaceChildElem(const std::string& tag, const std::string& text = std::string());

    // The current element's content becomes the text (nothing for an empty one).
    bool SetData(const std::string& text);

    bool SetAttrib(const std::string& name, const std::string& value);
    bool SetChildAttrib(const std::string& name, const std::string& value);
    bool SetChildAttrib(const std::string& name, int value);
    // Empty when there is no current child or it has no such attribute.
    std::string GetChildAttrib(const std::string& name) const;
    // The same, as the document holds it: valid until the document changes.
    const char* ChildAttribute(const char* name) const;
    // The text of the current child, entities decoded.
    std::string GetChildData() const;
    // The same, as the document holds it where the text is one piece, else joined in
    // `joined`: valid until the document or `joined` changes.
    std::string_view ChildData(std::string& joined) const;

    void SavePos(const std::string& name);
    bool RestorePos(const std::string& name);

private:
    struct Positions {
        pugi::xml_node parent;
        pugi::xml_node current;
        pugi::xml_node child;
    };

    static pugi::xml_node FindNextElement(pugi::xml_node from, std::string_view tag);
    // Sets or replaces in place, keeping the attribute's position.
    static bool SetAttribute(pugi::xml_node node, const std::string& name, const std::string& value);
    void ForgetPositionsWithin(pugi::xml_node removed);

    // The text the document was parsed from, which its names and values point into: held
    // where it never moves, as a short text would with the string.
    std::unique_ptr<std::string> text_;
    std::unique_ptr<pugi::xml_document> doc_;
    KXmlChildIndex index_;
    Positions at_;
    std::map<std::string, Positions> saved_;
    std::string error_;
};

#endif
