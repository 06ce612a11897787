#ifndef SETTINGS_ARCHIVE_SUPPORT_H
#define SETTINGS_ARCHIVE_SUPPORT_H

#include "archive/KArchiveXML.h"
#include "framework/archive/error_codes.h"
#include "object/KAnyObject.h"

#include <regex>
#include <string>

// Settings records in a settings document: written by the archive, edited as text the way a
// user edits a file, and read back.

// The document holding the object under the key.
inline std::string Written(const std::string& key, KAnyObject& object, int* result = nullptr)
{
    KArchiveXML archive("", 0, false, "");
    archive.SetContents("", false);
    const int code = archive.WriteObject(key, &object);
    if (result != nullptr)
        *result = code;
    return archive.GetContents();
}

// Reads the object under the key from the document into the object given; the error tree
// starts empty.
inline int ReadBack(const std::string& document, const std::string& key, KAnyObject& object)
{
    KArchiveXML archive("", 0, false, "");
    if (archive.SetContents(document, true) != 0)
        return -1;
    ClearErrors();
    return archive.ReadObject(key, object);
}

// The document without the first element of the name (with everything inside it).
inline std::string Without(const std::string& document, const std::string& element)
{
    const std::regex pattern("<" + element + "( [^>]*)?>[\\s\\S]*?</" + element + ">\\r?\\n?");
    return std::regex_replace(document, pattern, "", std::regex_constants::format_first_only);
}

// The document with the text of the first element of the name replaced.
inline std::string WithValue(const std::string& document, const std::string& element, const std::string& value)
{
    const std::regex pattern("<" + element + ">[^<]*</" + element + ">");
    return std::regex_replace(document, pattern, "<" + element + ">" + value + "</" + element + ">",
                              std::regex_constants::format_first_only);
}

#endif
