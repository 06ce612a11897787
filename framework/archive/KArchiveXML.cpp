/*
 * Keeps an archive's values as elements of one XML document in memory: the methods create the
 * root, step between levels and find, replace or add elements, while static objects register the
 * error texts. They share the current position of document_, so a find must come directly before
 * the step that uses its result. PlaceElement writes by replacing the child that
 * FindReplaceableChild finds, or by adding one. A compound read calls PlaceSearch and then
 * FindMatchingChild, which puts each candidate to IsMatchingElement. Anonymous values are paired
 * by number, with referenceCounter_ for writes and readCounters_ per tag for reads.
 */
#include "archive/KArchiveXML.h"

#include "archive/KArchiveValueText.h"
#include "archive/KArchiveVariant.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"

namespace {

// CreateRootElement writes this name and HasRootElement looks for it, so with another name
// documents already saved would no longer be found to have a root.
const char kRootTag[] = "KArchiveXML";

// Must stay the code of the SetContents entry in kErrorTexts, which the client API's bound of 1145
// leaves unregistered.
const int kSetContentsMalformed = 1147;

struct ErrorText {
    int code;
    const char* text;
    int rootFlag;
};

// The client API's builds register fewer codes and name no file in three texts, so the table
// is registered through the variant's bounds rather than as an array of registrars.
const ErrorText kErrorTexts[] = {
    {1100, "KArchiveXML::ReadObject(KAnyObject*) Error  \n\t (KARCHIVEXML_READOBJECT_ANYOBJECT)", 0},
    {1101, "KArchiveXML::ReadObject(KAnyObject* argument) Error  \n\t Class ID of argument is not equal to class ID of object in file with the same tag \n\t (KARCHIVEXML_READOBJECT_ANYOBJECT_WRONGCLASSID)", 1},
    {1102, "KArchiveXML::ReadObject(KAnyObject*) Error  \n\t Instantiation of object failed\n\t (KARCHIVEXML_READOBJECT_ANYOBJECT_RUNTIMEINSTANTIATIONFAILED)", 1},
    {1103, "KArchiveXML::ReadObject(KAnyObject& argument) Error  \n\t &argument==0 \n\t (KARCHIVEXML_READOBJECT_ANYOBJECT_NOMEMORYALLOCATED)", 1},
    {1104, "KArchiveXML::ReadObject(KAnyObject*) Error  \n\t Object not found in archive\n\t (KARCHIVEXML_READOBJECT_ANYOBJECT_OBJECTNOTFOUND)", 1},
    {1105, "KArchiveXML::ReadObject(KAnyObject*) Error  \n\t (KARCHIVEXML_READOBJECT_ANYOBJECTARRAY)", 0},
    {1106, "KArchiveXML::ReadObject(KAnyObject*& objectArray) Error  \n\t &objectArray ==0 \n\t (KARCHIVEXML_READOBJECT_ANYOBJECTARRAY_NOMEMORY)", 1},
    {1107, "KArchiveXML::ReadObject(KAnyObject** objectArray) Error  \n\t An array element not found\n\t (KARCHIVEXML_READOBJECT_ANYOBJECTARRAY_ARRAYELEMENTNOTFOUND)", 1},
    {1108, "KArchiveXML::ReadObject(KAnyObject** objectArray) Error  \n\t objectArray not found in archive\n\t(KARCHIVEXML_READOBJECT_ANYOBJECTARRAY_OBJECTNOTFOUND)", 1},
    {1109, "KArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t (KARCHIVEXML_READFIXEDARRAY)", 0},
    {1110, "KArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t value == 0 \n\t (KARCHIVEXML_READFIXEDARRAY_NOMEMORY)", 0},
    {1111, "KArchiveXML::ReadFixedArray(string settingName, T *value, int size) Error  \n\t Could not find object in archive \n \t (KARCHIVEXML_READFIXEDARRAY_SIZEMISMATCH)", 0},
    {1112, "KArchiveXML::ReadObject(T* value) Error  \n\t value==0 \n\t (KARCHIVEXML_READOBJECT_T_NOMEMORYALLOCATED)", 0},
    {1113, "KArchiveXML::ReadObject(T*) Error  \n\t Could not find object in archive \n\t (KARCHIVEXML_READOBJECT_T_OBJECTNOTFOUND)", 1},
    {1114, "KArchiveXML::WriteObject(KAnyObject*) Error  \n\t (KARCHIVEXML_WRITEOBJECT_ANYOBJECT)", 0},
    {1115, "KArchiveXML::WriteObject() Error \n\t Archive opened as read-only. (KARCHIVEXML_WRITEOBJECT_READONLY_ARCHIVE)", 1},
    {1116, "KArchiveXML::WriteObject(T*) Error  \n\t (KARCHIVEXML_WRITEARRAY)", 0},
    {1117, "KArchiveXML::WriteObject(KAnyObject**,int size) Error  \n\t (KARCHIVEXML_WRITEOBJECT_KANYOBJECTARRAY)", 0},
    {1118, "KArchiveXML::WriteMatrix() Error  \n\t (KARCHIVEXML_WRITEMATRIX)", 0},
    {1119, "KArchiveXML::WriteMatrix(size,columns) Error  \n\t size%columns != 0\n\t (KARCHIVEXML_WRITEMATRIX_INVALID_SIZE)", 0},
    {1120, "KArchiveXML::Close() Error  \n\t (KARCHIVEXML_CLOSE)", 0},
    // Also the root, for what stands at the name and is no regular file.
    {1121, "KArchiveXML::Open() Error  \n\t (KARCHIVEXML_OPEN)", 1},
    {1122, "KArchiveXML::Open() Error  \n\t File does not exist. Error creating new file\n\t (KARCHIVEXML_OPEN_FILECREATIONFAILED)", 0},
    {1123, kArchiveOpenTextsNameFile
               ? "KArchiveXML::Open() Error  \n\t Error closing file ${filepath}.\n\t (KARCHIVEXML_OPEN_FILECLOSEFAILED)"
               : "KArchiveXML::Open() Error  \n\t Error closing file\n\t (KARCHIVEXML_OPEN_FILECLOSEFAILED)",
     1},
    {1124, "KArchiveXML::Open() Error  \n\t No file name specified\n\t (KARCHIVEXML_OPEN_NOFILENAME)", 1},
    {1125, kArchiveOpenTextsNameFile
               ? "KArchiveXML::Open() Error  \n\t The file ${filepath} does not exist\n\t (KARCHIVEXML_OPEN_NOFILEFORREADING)"
               : "KArchiveXML::Open() Error  \n\t The specified file does not exist\n\t (KARCHIVEXML_OPEN_NOFILEFORREADING)",
     1},
    {1126, kArchiveOpenTextsNameFile
               ? "KArchiveXML::Open() Error  \n\t The XML document in the file  ${filepath} is not well-formed. \n\t Offending text: ${xmlError} \n\t (KARCHIVEXML_XMLPARSER)"
               : "KArchiveXML::Open() Error  \n\t The XML document is not well-formed.(KARCHIVEXML_XMLPARSER)",
     1},
    {1127, "KArchiveXML::WriteContainer() Error. (KARCHIVEXML_WRITESIMPLECONTAINER)", 0},
    {1128, "KArchiveXML::ReadArray() Error  \n\t (KARCHIVEXML_READARRAY)", 0},
    {1129, "KArchiveXML::ReadMap() Error. (KARCHIVEXML_READMAP)", 0},
    {1130, "KArchiveXML::ReadObjectContainer() Error. (KARCHIVEXML_READOBJECTCONTAINER)", 0},
    {1131, "KArchiveXML::ReadObjectContainer() Error. (KARCHIVEXML_READOBJECTCONTAINER_ELEMENTNOTFOUND)", 0},
    {1132, "KArchiveXML::ReadObjectMap() Error. (KARCHIVEXML_READOBJECTMAP)", 0},
    {1133, "KArchiveXML::ReadObjectMap() Error. (KARCHIVEXML_READOBJECTMAP_VALUENOTFOUND)", 0},
    {1134, "KArchiveXML::Close() Error  \n\t Could not save the archive to file \n\t (KARCHIVEXML_CLOSE_SAVE_FAILED)", 1},
    {1135, "KArchiveXML::ReadMatrix() Error  \n\t (KARCHIVEXML_READMATRIX)", 0},
    {1136, "KArchiveXML::ReadMatrix(size,columns) Error\n\t size%columns != 0 \n\t(KARCHIVEXML_READMATRIX_INVALID_SIZE)", 0},
    {1137, "KArchiveXML::ReadMatrix() Error \n\t No memory allocated for the object \n\t (KARCHIVEXML_READMATRIX_NOMEMORY)", 0},
    {1138, "KArchiveXML::ReadMatrix() Error  \n\t Object missing from the input file \n\t (KARCHIVEXML_READMATRIX_OBJECTNOTFOUND)", 1},
    {1139, "KArchiveXML::ReadPolymorfObject() Error  \n\t (KARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT)", 0},
    {1140, "KArchiveXML::ReadPolymorfObject() Error  \n\t (KARCHIVEXML_READOBJECTPOLYMORF_ANYOBJECT_INSTANCE)", 1},
    {1141, "KArchiveXML::ReadFixedArray() Error  \n\t (KARCHIVEXML_READFIXEDARRAY_OBJECTNOTFOUND)", 0},
    {1142, "KArchiveXML::ReadArray() Error  \n\t (KARCHIVEXML_READARRAY_OBJECTNOTFOUND)", 1},
    {1143, "KArchiveXML::ReadArray() Error  \n\t (KARCHIVEXML_READARRAY_NOMEMORY)", 1},
    {1144, "KArchiveXML::CreateXmlTag() Error  \n\t The name for the setting contains invalid characters.\n\t (KARCHIVEXML_INVALID_TAGNAME)", 1},
    {1145, "KArchiveXML::Close() Error  \n\t Could not open file for writing \n\t File might be write protected \n\t (KARCHIVEXML_CLOSE_OPENFILE_FAILED)", 1},
    {1146, "KArchiveXML::ReadObject(FltMatrix*) Error  \n\t Failed to read matrix. \n\t (KARCHIVEXML_READOBJECT_NOFLTMATRIX)", 1},
    {1147, "KArchiveXML::SetContents() Error  \n\t XML document is not well-formed. \n\t (KARCHIVEXML_SETCONTENTS_MALFORMEDXML)", 1},
    {1148, "KArchiveXML::Open() Error  \n\t (KARCHIVEXML_OPEN_NOWRITEPERMISSION)", 0},
    {1149, "KArchiveXML::ReadContainer() Error  \n\t Container element not found. \n\t (KARCHIVEXML_READCONTAINER_OBJECTNOTFOUND)", 1},
};

// Every build can refuse a text with a NUL byte, so every build knows the refusal's text.
const KErrorRegistrar kErrors[] = {
    {1150, "KArchiveXML::WriteObject() Error \n\t The text holds a NUL byte, which an XML document cannot hold. (KARCHIVEXML_WRITEOBJECT_NULBYTE)", 1},
};

struct ErrorRegistration {
    ErrorRegistration()
    {
        for (const ErrorText& e : kErrorTexts) {
            // A bound of 1145 leaves out 1146 to 1149. The registrar is a temporary gone at the
            // end of the statement, so its constructor has to do all the work.
            if (e.code <= kArchiveLastRegisteredCode)
                KErrorRegistrar(e.code, e.text, e.rootFlag);
        }
    }
};

// Building this object during static initialisation registers the table. Nothing refers to it by
// name, but without it the table's codes would get no text from here.
const ErrorRegistration kErrorRegistration;

bool IsTagCharacter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9') || c == '.' || c == '_' ||
           c == '-';
}

}

KArchiveXML::KArchiveXML(const std::string& fileName, int searchFlag, bool encrypted, const std::string& key)
    : KArchive(encrypted ? 1 : 0, key), fileName_(fileName), searchFlag_(searchFlag)
{
}

KArchiveXML::~KArchiveXML() = default;

const std::string& KArchiveXML::GetArchiveType()
{
    // The static lives until the program ends, so the reference returned stays valid after the
    // archive is destroyed.
    static const std::string type("XML");
    return type;
}

int KArchiveXML::SetContents(const std::string& text, bool readOnly)
{
    if (text.empty()) {
        CreateRootElement();
    } else if (!document_.SetDoc(text)) {
        // A refused text returns before the lines below, so depth, counter and read-only flag keep
        // their earlier values.
        return K_ROOT_ERROR(kSetContentsMalformed);
    }
    // The new document starts at its top level and numbers anonymous writes from the beginning
    // again. readCounters_ is not reset here, in keeping with the rule that an anonymous value is
    // read once per archive object.
    nestingDepth_ = 0;
    referenceCounter_ = 0;
    readOnly_ = readOnly;
    return 0;
}

void KArchiveXML::SetContents(const std::string& text)
{
    if (!kArchiveTextOnlySetContents)
        return;
    // Unlike in the overload above, an empty text leaves the document without a root element, and
    // referenceCounter_ and readOnly_ keep their values.
    if (text.empty())
        document_.Clear();
    else
        document_.SetDoc(text);
    nestingDepth_ = 0;
}

std::string KArchiveXML::GetContents()
{
    return document_.GetDoc();
}

bool KArchiveXML::IsValidTagName(const std::string& tag)
{
    if (tag.empty())
        return false;
    // "_a.1" passes; "1a" and "-a" fail on the first character, "a b" in the loop.
    const char first = tag[0];
    if (!((first >= 'a' && first <= 'z') || (first >= 'A' && first <= 'Z') || first == '_'))
        return false;
    for (const char c : tag) {
        if (!IsTagCharacter(c))
            return false;
    }
    return true;
}

void KArchiveXML::CreateRootElement()
{
    // Clearing comes first so that the element added becomes the root; the attributes follow
    // because they go on the element just added.
    document_.Clear();
    document_.AddElem(kRootTag);
    document_.SetAttrib("version", "2.0");
    if (kArchiveLanguageAttribute)
        document_.SetAttrib("Language", "english");
}

bool KArchiveXML::HasRootElement()
{
    // The search has to start at the top wherever the archive stands, so the caller's position in
    // the document is lost.
    document_.ResetPos();
    return document_.FindElem(kRootTag);
}

void KArchiveXML::MoveToLastChild()
{
    if (searchFlag_ != 0)
        return;
    document_.FindLastChildElem();
}

int KArchiveXML::CountChildElements()
{
    // Without an element to enter, OutOfElem must not run, since it would leave a level never
    // entered. nestingDepth_ needs no change because the level is left again before returning.
    if (!document_.IntoElem())
        return 0;
    int count = 0;
    while (document_.FindChildElem())
        ++count;
    document_.OutOfElem();
    return count;
}

void KArchiveXML::EnterElement()
{
    // The depth rises whatever IntoElem answers, so a current child must be set beforehand. Each
    // call needs one LeaveElement, also on error paths; otherwise PlaceSearch would take the wrong
    // branch.
    document_.IntoElem();
    ++nestingDepth_;
}

void KArchiveXML::LeaveElement()
{
    document_.OutOfElem();
    --nestingDepth_;
}

void KArchiveXML::PlaceSearch()
{
    // At depth 0 the whole position is reset. Deeper down that would leave the element being read,
    // so only the search among its children starts again.
    if (nestingDepth_ == 0)
        document_.ResetPos();
    else
        document_.ResetChildPos();
}

bool KArchiveXML::FindReplaceableChild(const std::string& tag)
{
    // Starting from the first child finds an element anywhere on the level, so writing a name
    // again replaces its element instead of adding a second.
    document_.ResetChildPos();
    while (document_.FindChildElem(tag)) {
        // A child without a number reads as 0 and is taken. With the counter at 3, a child
        // numbered 2 is passed over and one numbered 3 is replaced.
        const int32_t ref = KArchiveValueText::ParseSigned(document_.ChildAttribute("ref"));
        if (ref == 0 || ref == referenceCounter_)
            return true;
    }
    MoveToLastChild();
    return false;
}

bool KArchiveXML::ReplaceOrAddElement(const std::string& tag, const std::string& text)
{
    // False means that nothing was added: the document then stands where a new child belongs, and
    // adding it is left to PlaceElement.
    if (!FindReplaceableChild(tag))
        return false;
    document_.ReplaceChildElem(tag, text);
    return true;
}

void KArchiveXML::PlaceElement(const std::string& tag, const std::string& text, bool anonymous)
{
    // AddChildElem relies on the position the failed search left, so nothing may move the document
    // in between. For an anonymous value the counter must already be above 0, or IsMatchingElement
    // would pass the element over.
    if (!ReplaceOrAddElement(tag, text))
        document_.AddChildElem(tag, text);
    // Also on a replaced element: without its number an anonymous value could never be read
    // back.
    if (anonymous)
        document_.SetChildAttrib("ref", referenceCounter_);
}

// Not a plain test: a match also moves the tag's counter, so asking twice about one anonymous
// element gives true, then false.
bool KArchiveXML::IsMatchingElement(const std::string& settingName, std::string_view tag)
{
    const int32_t ref = KArchiveValueText::ParseSigned(document_.ChildAttribute("ref"));
    if (settingName.empty()) {
        // A tag not read before starts at 0. With INT elements numbered 1, 4 and 6, successive
        // anonymous reads take them in that order, because each accepts only a number above the
        // last one taken.
        if (ref <= readCounters_[std::string(tag)])
            return false;
    } else if (tag == "SETTINGS" && settingName != document_.ChildAttribute("name")) {
        // A named element matches by its tag alone, except under SETTINGS, where the name
        // attribute decides.
        return false;
    }
    // A counter never set reads as 0: setting it to 0 would change nothing but the map.
    if (ref != 0) {
        readCounters_[std::string(tag)] = ref;
    } else if (!readCounters_.empty()) {
        // Taking an element without a number puts the tag's counter back to 0, so the next
        // anonymous read of that tag accepts any number from 1 up.
        const auto counter = readCounters_.find(std::string(tag));
        if (counter != readCounters_.end())
            counter->second = 0;
    }
    return true;
}

bool KArchiveXML::FindMatchingChild(const std::string& settingName, std::string_view tag)
{
    // The search goes on from the current child, so PlaceSearch must come first to cover the whole
    // level, and again after a search that found nothing.
    while (document_.FindChildElem(tag)) {
        if (IsMatchingElement(settingName, tag))
            return true;
    }
    return false;
}
