// The registry written out, so that the codes and texts of a build can be looked up outside
// the program.

#include "error/KErrorMap.h"

#include "archive/KArchiveFile.h"
#include "archive/KArchiveXML.h"

int KErrorMap::ExportErrorCodes(const std::string& fileName) const
{
    // A new document, never the earlier file's: a damaged earlier export is replaced too, and so
    // is a link at the name, which is never written through.
    KArchiveXML archive(fileName, 0, true, std::string());
    int result = archive.OpenNew();
    if (result == 0)
        result = archive.WriteContainer("errorCodes", texts_);
    if (result == 0)
        result = archive.Close();
    return result;
}

bool KErrorMap::WriteHTML(const char* fileName) const
{
    if (fileName == nullptr || *fileName == '\0')
        return false;
    std::string page =
        "<!DOCTYPE HTML PUBLIC \"-//W3C//DTD HTML 4.0 Transitional//EN\">\n"
        "<html>\n"
        "<head>\n"
        "<meta name=\"T850\" content=\"noindex\">\n"
        "<title>T850 Error Codes</title>\n"
        "</head>\n"
        "<body>\n"
        "<h1>Error codes</h1>\n"
        "<table>\n";
    // The texts are the program's own and go in as they stand.
    for (const auto& entry : texts_) {
        page += " <tr>\n   <td> ";
        page += std::to_string(entry.first);
        page += " </td>\n   <td> ";
        page += entry.second;
        page += " </td>\n </tr>\n";
    }
    page += "</table>\n";
    std::string reason;
    return KArchiveFile::Replace(fileName, page, reason);
}
