// Documents from peers (an echo reply names its version and this host's address in children
// of its root) and the XML adapter's cursor on any document: the reply's version, then a walk
// of cursor operations, after which the document saves, loads again and saves the same.
//
// Input: a count n, n operation bytes, then the document.

#include "archive/KXmlDocument.h"
#include "connector/KDoubleConnectionConnector.h"
#include "fuzz_support.h"

#include <cstdint>
#include <string>

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, std::size_t size)
{
    if (size < 1)
        return 0;
    fuzz::ClearErrors();
    const std::size_t count = std::min<std::size_t>(data[0], size - 1);
    const uint8_t* ops = data + 1;
    const std::string text(reinterpret_cast<const char*>(data + 1 + count), size - 1 - count);

    KDoubleConnectionConnector::GetEchoReplyVersion(text);

    KXmlDocument doc;
    if (!doc.SetDoc(text))
        return 0;
    for (std::size_t i = 0; i < count; ++i) {
        const uint8_t op = ops[i];
        const std::string name(1, static_cast<char>('a' + (op >> 4) % 4));
        switch (op % 14) {
        case 0: doc.FindElem(); break;
        case 1: op & 0x80 ? doc.FindLastChildElem() : doc.FindChildElem(); break;
        case 2: doc.FindChildElem(op & 0x80 ? name : op & 0x10 ? "Version" : "IpAddressRemote"); break;
        case 3: doc.IntoElem(); break;
        case 4: doc.OutOfElem(); break;
        case 5: op & 0x80 ? doc.ReplaceChildElem(name, "r") : doc.RemoveChildElem(); break;
        case 6: doc.AddChildElem(name, op & 0x40 ? std::string("t\r\n<&>") : std::string()); break;
        case 7: doc.AddElem(name); break;
        case 8: doc.SavePos(name); break;
        case 9: doc.RestorePos(name); break;
        case 10: doc.SetChildAttrib(name, "v\"'\t"); break;
        case 11: op & 0x80 ? doc.SetData("d") : doc.SetAttrib(name, std::to_string(op)); break;
        case 12: doc.GetChildData(); doc.GetChildAttrib(name); break;
        case 13: op & 0x10 ? doc.ResetPos() : doc.ResetChildPos(); break;
        }
    }
    const std::string saved = doc.GetDoc();
    KXmlDocument again;
    fuzz::Check(again.SetDoc(saved), "a saved document does not load again");
    fuzz::Check(again.GetDoc() == saved, "a saved document changes when saved again");
    return 0;
}
