// The document beneath the archive: its cursor, its text form and what it refuses.
#include "archive/KXmlDocument.h"
#include "nested_document.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <string>
#include <vector>

namespace {

// root > {a "1", b > {c}, a "2"}
KXmlDocument& Sample(KXmlDocument& doc)
{
    EXPECT_TRUE(doc.SetDoc("<root><a>1</a><b><c/></b><a>2</a></root>"));
    return doc;
}

}

TEST(XmlDocumentText, TheArchiveForm)
{
    KXmlDocument doc;
    ASSERT_TRUE(doc.AddElem("KArchiveXML"));
    ASSERT_TRUE(doc.SetAttrib("version", "2.0"));
    EXPECT_EQ(doc.GetDoc(), "<KArchiveXML version=\"2.0\"/>\r\n");

    ASSERT_TRUE(doc.AddChildElem("Empty"));
    ASSERT_TRUE(doc.AddChildElem("INT", "42"));
    ASSERT_TRUE(doc.SetChildAttrib("ref", 3));
    ASSERT_TRUE(doc.AddChildElem("Box"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.AddChildElem("key0", "-1"));
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.AddChildElem("Markup", "a<b & c>d"));
    EXPECT_EQ(doc.GetDoc(), "<KArchiveXML version=\"2.0\">\r\n"
                            "<Empty/>\r\n"
                            "<INT ref=\"3\">42</INT>\r\n"
                            "<Box>\r\n"
                            "<key0>-1</key0>\r\n"
                            "</Box>\r\n"
                            "<Markup>a&lt;b &amp; c&gt;d</Markup>\r\n"
                            "</KArchiveXML>\r\n");
}

TEST(XmlDocumentText, ValuesSurviveARead)
{
    const std::string values[] = {"  ", "\r\n", "\t", "line\r\nbreak", "lone\rcr", " padded ", "<&>\"'",
                                  "caf\xC3\xA9", "]]>"};
    for (const std::string& value : values) {
        KXmlDocument doc;
        doc.AddElem("r");
        doc.AddChildElem("v", value);
        doc.SetChildAttrib("name", value);
        const std::string text = doc.GetDoc();

        KXmlDocument read;
        ASSERT_TRUE(read.SetDoc(text)) << read.GetError();
        ASSERT_TRUE(read.FindChildElem("v"));
        EXPECT_EQ(read.GetChildData(), value);
        EXPECT_EQ(read.GetChildAttrib("name"), value);
        EXPECT_EQ(read.GetDoc(), text);
    }
}

TEST(XmlDocumentText, AForeignLayoutIsReadAndKeptApartFromItsIndentation)
{
    KXmlDocument doc;
    ASSERT_TRUE(doc.SetDoc("<?xml version=\"1.0\"?>\n<!-- settings -->\n<r v='1'>\n  <a>x</a>\n  <b>  </b>\n"
                           "  <c><![CDATA[<raw>]]></c>\n</r>\n"));
    ASSERT_TRUE(doc.FindChildElem("b"));
    EXPECT_EQ(doc.GetChildData(), "  ");
    ASSERT_TRUE(doc.FindChildElem("c"));
    EXPECT_EQ(doc.GetChildData(), "<raw>");
    EXPECT_EQ(doc.GetDoc(), "<?xml version=\"1.0\"?>\r\n<!-- settings -->\r\n<r v=\"1\">\r\n<a>x</a>\r\n"
                            "<b>  </b>\r\n<c><![CDATA[<raw>]]></c>\r\n</r>\r\n");
}

TEST(XmlDocumentText, WhatIsNotAWellFormedDocumentIsRefused)
{
    const char* texts[] = {
        "",
        "   ",
        "<r>",
        "<r><a></r>",
        "<r/><s/>",
        "text<r/>",
        "<r/>text",
        "<r a=\"1\" a=\"2\"/>",
        "<r><a b=\"1\" b=\"1\"/></r>",
        "<1r/>",
        "<r attr=noquotes/>",
        "\x8F\x12\xAB garbage",
        // NUL is no XML character, not even as a reference: the value would end there.
        "<r>a&#0;b</r>",
        "<r><a v=\"&#x00;\"/></r>",
        "<r>&#000;</r>",
    };
    for (const char* text : texts) {
        KXmlDocument doc;
        Sample(doc);
        ASSERT_TRUE(doc.FindChildElem("b"));
        const std::string before = doc.GetDoc();
        EXPECT_FALSE(doc.SetDoc(text)) << text;
        EXPECT_FALSE(doc.GetError().empty()) << text;
        // The document and the cursor in it are as they were.
        EXPECT_EQ(doc.GetDoc(), before) << text;
        ASSERT_TRUE(doc.FindChildElem()) << text;
        EXPECT_EQ(doc.GetChildData(), "2") << text;
    }
}

TEST(XmlDocumentCursor, SearchesStartAfterThePositionAndMoveOnlyWhenTheyFind)
{
    KXmlDocument doc;
    Sample(doc);
    // No current element: the first child search makes the root current.
    ASSERT_TRUE(doc.FindChildElem("a"));
    EXPECT_EQ(doc.GetChildData(), "1");
    ASSERT_TRUE(doc.FindChildElem("a"));
    EXPECT_EQ(doc.GetChildData(), "2");
    EXPECT_FALSE(doc.FindChildElem("a"));
    EXPECT_EQ(doc.GetChildData(), "2");

    doc.ResetChildPos();
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "1");
    ASSERT_TRUE(doc.FindChildElem("b"));
    ASSERT_TRUE(doc.IntoElem());
    EXPECT_TRUE(doc.FindChildElem("c"));
    EXPECT_FALSE(doc.FindChildElem("a"));
    ASSERT_TRUE(doc.OutOfElem());
    // The element left is the current child again.
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "2");
    ASSERT_TRUE(doc.OutOfElem() == false);

    doc.ResetPos();
    EXPECT_TRUE(doc.FindElem("root"));
    EXPECT_FALSE(doc.FindElem("root"));
    EXPECT_FALSE(doc.IntoElem());
}

TEST(XmlDocumentCursor, AddingGoesAfterTheCurrentChildOrToTheEnd)
{
    KXmlDocument doc;
    Sample(doc);
    ASSERT_TRUE(doc.FindChildElem("a"));
    ASSERT_TRUE(doc.AddChildElem("after1", "x"));
    doc.ResetChildPos();
    ASSERT_TRUE(doc.AddChildElem("last"));
    EXPECT_EQ(doc.GetDoc(), "<root>\r\n<a>1</a>\r\n<after1>x</after1>\r\n<b>\r\n<c/>\r\n</b>\r\n<a>2</a>\r\n"
                            "<last/>\r\n</root>\r\n");
    // The document has its element already.
    doc.ResetPos();
    EXPECT_FALSE(doc.AddElem("second"));
}

TEST(XmlDocumentCursor, DataReplacesTheCurrentElementsContent)
{
    KXmlDocument doc;
    EXPECT_FALSE(doc.SetData("x"));
    ASSERT_TRUE(doc.AddElem("Version"));
    ASSERT_TRUE(doc.SetData("1 < 2"));
    EXPECT_EQ(doc.GetDoc(), "<Version>1 &lt; 2</Version>\r\n");

    // Children and positions within them go; an empty text leaves an empty element.
    Sample(doc);
    ASSERT_TRUE(doc.FindChildElem("b"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindChildElem("c"));
    doc.SavePos("in c");
    ASSERT_TRUE(doc.OutOfElem());
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.SetData(""));
    EXPECT_FALSE(doc.RestorePos("in c"));
    EXPECT_FALSE(doc.FindChildElem());
    ASSERT_TRUE(doc.OutOfElem());
    EXPECT_EQ(doc.GetDoc(), "<root>\r\n<a>1</a>\r\n<b/>\r\n<a>2</a>\r\n</root>\r\n");
}

TEST(XmlDocumentCursor, RemovingLeavesTheChildBeforeCurrent)
{
    KXmlDocument doc;
    Sample(doc);
    ASSERT_TRUE(doc.FindChildElem("b"));
    ASSERT_TRUE(doc.RemoveChildElem());
    EXPECT_EQ(doc.GetChildData(), "1");
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "2");

    doc.ResetChildPos();
    ASSERT_TRUE(doc.FindChildElem("a"));
    ASSERT_TRUE(doc.RemoveChildElem());
    EXPECT_FALSE(doc.RemoveChildElem());
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "2");
}

TEST(XmlDocumentCursor, ReplacingPutsANewElementWhereTheChildStood)
{
    KXmlDocument doc;
    Sample(doc);
    ASSERT_TRUE(doc.FindChildElem("b"));
    ASSERT_TRUE(doc.SetChildAttrib("k", "v"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindChildElem("c"));
    doc.SavePos("inside");
    ASSERT_TRUE(doc.OutOfElem());
    // Nothing of the old element stays: attributes, children and positions within it.
    ASSERT_TRUE(doc.ReplaceChildElem("d", "3"));
    EXPECT_EQ(doc.GetChildData(), "3");
    EXPECT_EQ(doc.GetChildAttrib("k"), "");
    EXPECT_FALSE(doc.RestorePos("inside"));
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "2");
    EXPECT_EQ(doc.GetDoc(), "<root>\r\n<a>1</a>\r\n<d>3</d>\r\n<a>2</a>\r\n</root>\r\n");
    doc.ResetChildPos();
    EXPECT_FALSE(doc.FindChildElem("b"));
    ASSERT_TRUE(doc.FindChildElem("d"));
    ASSERT_TRUE(doc.ReplaceChildElem("a"));
    doc.ResetChildPos();
    for (const char* data : {"1", "", "2"}) {
        ASSERT_TRUE(doc.FindChildElem("a"));
        EXPECT_EQ(doc.GetChildData(), data);
    }

    doc.ResetChildPos();
    EXPECT_FALSE(doc.ReplaceChildElem("e"));
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_FALSE(doc.ReplaceChildElem(""));
}

TEST(XmlDocumentCursor, SavedPositions)
{
    KXmlDocument doc;
    Sample(doc);
    ASSERT_TRUE(doc.FindChildElem("a"));
    doc.SavePos("first");
    ASSERT_TRUE(doc.FindChildElem("b"));
    doc.SavePos("here");
    ASSERT_TRUE(doc.FindChildElem("a"));
    ASSERT_TRUE(doc.RestorePos("here"));
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "2");
    EXPECT_FALSE(doc.RestorePos("never saved"));

    // A position inside or at a removed element is forgotten, never restored.
    doc.ResetChildPos();
    ASSERT_TRUE(doc.FindChildElem("b"));
    ASSERT_TRUE(doc.IntoElem());
    ASSERT_TRUE(doc.FindChildElem("c"));
    doc.SavePos("inside");
    ASSERT_TRUE(doc.OutOfElem());
    doc.SavePos("at");
    ASSERT_TRUE(doc.RemoveChildElem());
    EXPECT_FALSE(doc.RestorePos("inside"));
    EXPECT_FALSE(doc.RestorePos("at"));
    EXPECT_FALSE(doc.RestorePos("here"));
    ASSERT_TRUE(doc.RestorePos("first"));
    ASSERT_TRUE(doc.FindChildElem());
    EXPECT_EQ(doc.GetChildData(), "2");

    ASSERT_TRUE(doc.SetDoc("<r/>"));
    EXPECT_FALSE(doc.RestorePos("first"));
}

TEST(XmlDocumentCursor, AttributesAreSetInPlaceAndReadEmptyWhenAbsent)
{
    KXmlDocument doc;
    Sample(doc);
    EXPECT_EQ(doc.GetChildAttrib("ref"), "");
    EXPECT_FALSE(doc.SetChildAttrib("ref", 1));
    ASSERT_TRUE(doc.FindChildElem("a"));
    ASSERT_TRUE(doc.SetChildAttrib("type", "T"));
    ASSERT_TRUE(doc.SetChildAttrib("ref", 1));
    ASSERT_TRUE(doc.SetChildAttrib("type", "U"));
    EXPECT_EQ(doc.GetChildAttrib("type"), "U");
    EXPECT_EQ(doc.GetChildAttrib("missing"), "");
    EXPECT_NE(doc.GetDoc().find("<a type=\"U\" ref=\"1\">1</a>"), std::string::npos);
}

TEST(XmlDocumentText, ANulReferenceIsRefusedOnlyWhereItWouldBeACharacter)
{
    KXmlDocument doc;
    ASSERT_TRUE(doc.SetDoc("<r><!-- &#0; --><a>&amp;#0;</a><b><![CDATA[&#0;]]></b><c>&#48;&#10;</c></r>"))
        << doc.GetError();
    ASSERT_TRUE(doc.FindChildElem("a"));
    EXPECT_EQ(doc.GetChildData(), "&#0;");
    ASSERT_TRUE(doc.FindChildElem("b"));
    EXPECT_EQ(doc.GetChildData(), "&#0;");
    ASSERT_TRUE(doc.FindChildElem("c"));
    EXPECT_EQ(doc.GetChildData(), "0\n");
}

// No XML document can hold a NUL byte, and the text of a node ends at one: a name or a value
// that holds one is refused whole, and the document stays as it was.
TEST(XmlDocumentText, ANulByteIsRefusedInEveryNameAndValue)
{
    const std::string nul = std::string("x\0y", 3);
    struct Case {
        const char* what;
        std::function<bool(KXmlDocument&)> change;
    };
    const Case cases[] = {
        {"an added child's text", [&](KXmlDocument& doc) { return doc.AddChildElem("n", nul); }},
        {"an added child's tag", [&](KXmlDocument& doc) { return doc.AddChildElem(nul, "v"); }},
        {"a replacing child's text", [&](KXmlDocument& doc) { return doc.ReplaceChildElem("a", nul); }},
        {"a replacing child's tag", [&](KXmlDocument& doc) { return doc.ReplaceChildElem(nul); }},
        {"an element's data", [&](KXmlDocument& doc) { return doc.SetData(nul); }},
        {"an attribute's value", [&](KXmlDocument& doc) { return doc.SetChildAttrib("type", nul); }},
        {"an attribute's name", [&](KXmlDocument& doc) { return doc.SetChildAttrib(nul, "T"); }},
        {"a sibling's tag", [&](KXmlDocument& doc) { return doc.AddElem(nul); }},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        KXmlDocument doc;
        Sample(doc);
        ASSERT_TRUE(doc.FindChildElem("b"));
        ASSERT_TRUE(doc.IntoElem());
        ASSERT_TRUE(doc.FindChildElem("c"));
        const std::string before = doc.GetDoc();
        EXPECT_FALSE(c.change(doc));
        EXPECT_EQ(doc.GetDoc(), before);
    }
}

TEST(XmlDocumentText, NestingIsLimitedOnReading)
{
    KXmlDocument doc;
    EXPECT_TRUE(doc.SetDoc(NestedDocument(KXmlDocument::kMaxDepth))) << doc.GetError();
    EXPECT_FALSE(doc.SetDoc(NestedDocument(KXmlDocument::kMaxDepth + 1)));
    EXPECT_FALSE(doc.SetDoc(NestedDocument(100000)));
    EXPECT_NE(doc.GetError().find("nested"), std::string::npos) << doc.GetError();
}

TEST(XmlDocumentText, ADeepDocumentSavesWithoutRecursion)
{
    // Built through the cursor, past the limit that reading sets: the save goes depth first
    // without recursion, so no depth can exhaust the stack.
    const int depth = 200000;
    KXmlDocument doc;
    ASSERT_TRUE(doc.AddElem("e"));
    for (int i = 1; i < depth; ++i) {
        ASSERT_TRUE(doc.AddChildElem("e"));
        ASSERT_TRUE(doc.IntoElem());
    }
    ASSERT_TRUE(doc.AddChildElem("v", "x"));
    std::string expected;
    for (int i = 0; i < depth; ++i)
        expected += "<e>\r\n";
    expected += "<v>x</v>\r\n";
    for (int i = 0; i < depth; ++i)
        expected += "</e>\r\n";
    EXPECT_EQ(doc.GetDoc(), expected);
}

TEST(XmlDocumentText, MixedContentKeepsItsTextOverSaves)
{
    // A text split by a comment or an element, and blanks between elements in mixed content.
    const char* texts[] = {
        "<r><a>foo<!--c-->bar</a></r>",
        "<r><a>foo<b/>\r\nbar</a></r>",
        "<r><a><b/>&#32;<c/>x</a></r>",
        "<r><a>&#13;\n<!--c-->\t</a></r>",
    };
    // A blank that stands raw beside other nodes is no text to pugixml (the tab).
    const char* data[] = {"foobar", "foo\r\nbar", " x", "\r\n"};
    for (int i = 0; i < 4; ++i) {
        KXmlDocument doc;
        ASSERT_TRUE(doc.SetDoc(texts[i])) << texts[i];
        std::string saved = doc.GetDoc();
        for (int save = 0; save < 3; ++save) {
            KXmlDocument read;
            ASSERT_TRUE(read.SetDoc(saved)) << saved;
            ASSERT_TRUE(read.FindChildElem("a"));
            EXPECT_EQ(read.GetChildData(), data[i]) << texts[i];
            EXPECT_EQ(read.GetDoc(), saved) << texts[i];
            saved = read.GetDoc();
        }
    }
}

TEST(XmlDocumentText, BlanksOutsideTheDocumentElementAreNotKept)
{
    KXmlDocument doc;
    ASSERT_TRUE(doc.SetDoc("&#13;\r\n<r/>&#13;\r\n"));
    EXPECT_EQ(doc.GetDoc(), "<r/>\r\n");
}

TEST(XmlDocumentText, DuplicateAttributesAreFoundAmongMany)
{
    // Up to a few attributes are compared pairwise, more go through a set: both ways find the
    // duplicate wherever it stands.
    for (int count : {2, 8, 9, 50000}) {
        std::string attributes;
        for (int i = 0; i < count; ++i)
            attributes += " a" + std::to_string(i) + "=\"" + std::to_string(i) + "\"";
        KXmlDocument doc;
        EXPECT_TRUE(doc.SetDoc("<r><e" + attributes + "/></r>")) << count;
        EXPECT_FALSE(doc.SetDoc("<r><e" + attributes + " a0=\"x\"/></r>")) << count;
        EXPECT_FALSE(doc.SetDoc("<r><e a" + std::to_string(count - 1) + "=\"x\"" + attributes + "/></r>")) << count;
        EXPECT_NE(doc.GetError().find("Duplicate attribute"), std::string::npos) << count;
    }
}

TEST(XmlDocumentCursor, SearchesByTagAgreeWithTheOrderAfterEveryChange)
{
    // Searches by tag go through an index of each element's children. A long run of adds,
    // removes and replacements, many of them at one place, and elements removed or emptied
    // after their own children were searched, must leave every search agreeing with the order
    // of the children.
    struct Child {
        std::string tag;
        int id;
        int inner;  // its own children, all tagged x
    };
    KXmlDocument doc;
    ASSERT_TRUE(doc.SetDoc("<r/>"));
    ASSERT_TRUE(doc.FindElem("r"));
    std::vector<Child> model;
    std::mt19937 random(18);
    const std::string tags[] = {"a", "b", "c"};
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    // Child i becomes the current child; -1: none.
    const auto moveTo = [&doc](int i) {
        doc.ResetChildPos();
        for (int k = 0; k <= i; ++k)
            ASSERT_TRUE(doc.FindChildElem());
    };
    const auto id = [&doc] { return std::stoi(doc.GetChildAttrib("id")); };
    int nextId = 0;
    for (int step = 0; step < 3000; ++step) {
        const int n = static_cast<int>(model.size());
        const int op = pick(10);
        if (op < 5 || n == 0) {
            // Mostly right after the first child, so that many land between the same two.
            const int after = pick(3) == 0 ? pick(n + 1) - 1 : std::min(n - 1, 0);
            moveTo(after);
            const Child child {tags[pick(3)], nextId++, 0};
            ASSERT_TRUE(doc.AddChildElem(child.tag));
            ASSERT_TRUE(doc.SetChildAttrib("id", child.id));
            model.insert(after < 0 ? model.end() : model.begin() + after + 1, child);
        } else if (op < 7) {
            const int at = pick(n);
            moveTo(at);
            ASSERT_TRUE(doc.RemoveChildElem());
            model.erase(model.begin() + at);
            if (at > 0) {
                ASSERT_EQ(id(), model[at - 1].id) << step;
            }
        } else if (op < 8) {
            const int at = pick(n);
            moveTo(at);
            ASSERT_TRUE(doc.IntoElem());
            int found = 0;
            while (doc.FindChildElem("x"))
                ++found;
            ASSERT_EQ(found, model[at].inner) << step;
            ASSERT_TRUE(doc.AddChildElem("x"));
            ++model[at].inner;
            ASSERT_TRUE(doc.OutOfElem());
        } else if (op < 9) {
            // Written over where it stands, under its own tag or another; often the same one
            // many times, so that its neighbours never leave room for a new element.
            const int at = pick(3) == 0 ? pick(n) : 0;
            moveTo(at);
            const Child child {tags[pick(3)], nextId++, 0};
            ASSERT_TRUE(doc.ReplaceChildElem(child.tag));
            ASSERT_TRUE(doc.SetChildAttrib("id", child.id));
            model[at] = child;
        } else {
            // Emptied: the children searched in it are gone with it.
            const int at = pick(n);
            moveTo(at);
            ASSERT_TRUE(doc.IntoElem());
            ASSERT_TRUE(doc.SetData(""));
            ASSERT_FALSE(doc.FindChildElem("x"));
            model[at].inner = 0;
            ASSERT_TRUE(doc.OutOfElem());
        }
        // A search from a random place for a random tag finds the next child of that tag.
        const int from = pick(static_cast<int>(model.size()) + 1) - 1;
        const std::string& tag = tags[pick(3)];
        moveTo(from);
        int expected = from + 1;
        while (expected < static_cast<int>(model.size()) && model[expected].tag != tag)
            ++expected;
        if (expected == static_cast<int>(model.size())) {
            ASSERT_FALSE(doc.FindChildElem(tag)) << step;
        } else {
            ASSERT_TRUE(doc.FindChildElem(tag)) << step;
            ASSERT_EQ(id(), model[expected].id) << step;
        }
    }
}

TEST(XmlDocumentText, ADocumentKeepsTheTextItWasReadFrom)
{
    // The names and values of a document point into the text it was read from: a short text,
    // held inside its string, as well as a long one. Neither a refused text nor later changes
    // take it away.
    const std::string texts[] = {"<r><y>5</y></r>", "<r>" + std::string(300, ' ') + "<y>5</y></r>"};
    for (const std::string& text : texts) {
        KXmlDocument doc;
        std::string given = text;
        ASSERT_TRUE(doc.SetDoc(std::move(given)));
        given.assign(text.size(), 'x');
        EXPECT_FALSE(doc.SetDoc(std::string("<broken>")));
        ASSERT_TRUE(doc.FindChildElem("y"));
        EXPECT_EQ(doc.GetChildData(), "5");
        ASSERT_TRUE(doc.AddChildElem("z", "6"));
        EXPECT_EQ(doc.GetDoc(), "<r>\r\n<y>5</y>\r\n<z>6</z>\r\n</r>\r\n");
    }
}

TEST(XmlDocumentCursor, SearchesByTagAgreeWithTheOrderWhileTagsComeAndGo)
{
    // Many tags of few children each, read from a text: tags appear and vanish, the children
    // of one tag are added among those of others, and searches start from the first child or
    // from any child, before and after the first change.
    struct Child {
        int tag;
        int id;
    };
    std::mt19937 random(1018);
    const auto pick = [&random](int n) { return static_cast<int>(random() % static_cast<unsigned>(n)); };
    const int kTags = 150;
    std::vector<Child> model;
    std::string text = "<r>";
    for (int id = 0; id < 300; ++id) {
        model.push_back(Child{pick(kTags), id});
        const std::string tag = "t" + std::to_string(model.back().tag);
        text += "<" + tag + " id=\"" + std::to_string(id) + "\"/>";
    }
    text += "</r>";
    KXmlDocument doc;
    ASSERT_TRUE(doc.SetDoc(text));
    ASSERT_TRUE(doc.FindElem("r"));
    int nextId = static_cast<int>(model.size());

    const auto moveTo = [&doc](int i) {
        doc.ResetChildPos();
        for (int k = 0; k <= i; ++k)
            ASSERT_TRUE(doc.FindChildElem());
    };
    const auto search = [&](int from, int tag) {
        moveTo(from);
        int expected = from + 1;
        while (expected < static_cast<int>(model.size()) && model[expected].tag != tag)
            ++expected;
        const bool found = doc.FindChildElem("t" + std::to_string(tag));
        ASSERT_EQ(found, expected < static_cast<int>(model.size())) << from << " t" << tag;
        if (found) {
            ASSERT_EQ(std::stoi(doc.GetChildAttrib("id")), model[expected].id) << from << " t" << tag;
        }
    };
    for (int i = 0; i < 200; ++i)
        search(-1, pick(kTags));

    for (int step = 0; step < 2000; ++step) {
        const int n = static_cast<int>(model.size());
        const int op = pick(10);
        if (op < 4 || n == 0) {
            // After a child, or at the end without one.
            const int after = pick(n + 1) - 1;
            moveTo(after);
            const Child child {pick(kTags + 50), nextId++};
            ASSERT_TRUE(doc.AddChildElem("t" + std::to_string(child.tag)));
            ASSERT_TRUE(doc.SetChildAttrib("id", child.id));
            model.insert(after < 0 ? model.end() : model.begin() + after + 1, child);
        } else if (op < 8) {
            // More removals than additions for a while, so that many tags lose their last child.
            const int at = pick(n);
            moveTo(at);
            ASSERT_TRUE(doc.RemoveChildElem());
            model.erase(model.begin() + at);
        } else {
            const int at = pick(n);
            moveTo(at);
            const Child child {pick(kTags + 50), nextId++};
            ASSERT_TRUE(doc.ReplaceChildElem("t" + std::to_string(child.tag)));
            ASSERT_TRUE(doc.SetChildAttrib("id", child.id));
            model[at] = child;
        }
        search(pick(static_cast<int>(model.size()) + 1) - 1, pick(kTags + 50));
    }
}
