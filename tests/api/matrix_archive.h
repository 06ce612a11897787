#ifndef MATRIX_ARCHIVE_H
#define MATRIX_ARCHIVE_H

// The client API's XML archive stores no FltMatrix. The records' archive forms are shown over
// this one, which stores a matrix as its bracket text under the key, as the other builds'
// archives do, and which can be told to refuse writing one.
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "geometry/FltMatrix.h"

#include <locale>
#include <set>
#include <sstream>
#include <string>

class MatrixArchive : public KArchiveXML {
public:
    MatrixArchive() : KArchiveXML("", 0, false, "") { SetContents("", false); }

    using KArchiveXML::ReadObject;
    using KArchiveXML::WriteObject;

    int WriteObject(std::string settingName, const FltMatrix& matrix) override
    {
        if (refusedWrites.count(settingName) != 0) {
            KErrorHandler::GetInstance()->SetRootError(1118, "refused");
            return 1118;
        }
        std::ostringstream text;
        text.imbue(std::locale::classic());
        text.precision(17);  // every double as it was
        matrix.WriteText(text);
        return WriteObject(std::move(settingName), text.str());
    }

    int ReadObject(std::string settingName, FltMatrix* matrix) override
    {
        std::string text;
        const int code = ReadObject(std::move(settingName), &text);
        if (code != 0)
            return code;
        std::istringstream in(text);
        in.imbue(std::locale::classic());
        if (!matrix->ReadText(in)) {
            KErrorHandler::GetInstance()->SetRootError(1146, "no matrix");
            return 1146;
        }
        return 0;
    }

    std::set<std::string> refusedWrites;

    // Renames every element of the key, so that a reader no longer finds it.
    void Rename(const std::string& key, const std::string& newKey)
    {
        std::string text = GetContents();
        for (const std::string& tag : {"<" + key + ">", "<" + key + " ", "</" + key + ">"}) {
            const std::string renamed = tag.substr(0, tag.size() - 1 - key.size()) + newKey + tag.back();
            for (std::size_t at = text.find(tag); at != std::string::npos; at = text.find(tag, at))
                text.replace(at, tag.size(), renamed);
        }
        SetContents(text, false);
    }
};

#endif
