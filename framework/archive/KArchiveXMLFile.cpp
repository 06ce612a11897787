#include "archive/KArchiveXML.h"

#include "archive/KArchiveFile.h"
#include "archive/KArchiveVariant.h"
#include "error/KErrorReport.h"
#include "util/KFileHandler.h"
#include "util/KPathText.h"

namespace {

const int kCloseFailed = 1120;
const int kOpenFailed = 1121;
const int kCreateFailed = 1122;
const int kOpenCloseFailed = 1123;
const int kNoFileName = 1124;
const int kNoFileForReading = 1125;
const int kNotWellFormed = 1126;
const int kSaveFailed = 1134;
const int kNoWritePermission = 1148;

const int kReadPermission = 4;
const int kWritePermission = 2;

std::string Detail(const char* name, const std::string& value)
{
    return std::string("$") + name + "=\"" + value + "\"";
}

}

int KArchiveXML::Open(bool readOnly)
{
    // Whatever fails below, nothing may later be saved over the file.
    readOnly_ = true;
    nestingDepth_ = 0;
    referenceCounter_ = 0;
    std::string details = Detail("filepath", KPathText::Printable(fileName_));

    if (fileName_.empty())
        return K_ROOT_ERROR(kNoFileName);
    // Before any file call: each would take the name only up to the NUL.
    std::string reason;
    if (!KPathText::IsWhole(fileName_, reason))
        return K_ROOT_ERROR_DETAILS(kOpenFailed, details + Detail("reason", reason));

    // One opening of the file tells whether it is there and reads it.
    KArchiveFile::Contents file = KArchiveFile::Load(fileName_, kLargestFile);
    switch (file.access) {
    case KArchiveFile::Access::Missing:
        if (readOnly)
            return K_ROOT_ERROR_DETAILS(kNoFileForReading, details);
        CreateRootElement();
        readOnly_ = false;
        if (Close() != 0) {
            readOnly_ = true;
            return K_CASCADE_ERROR(kCreateFailed);
        }
        readOnly_ = true;
        // What was saved is what is loaded.
        file = KArchiveFile::Load(fileName_, kLargestFile);
        break;
    case KArchiveFile::Access::Unreadable: {
        // A file that is there but cannot be read is never taken for a missing one.
        KFileHandler files;
        if (files.CheckPermissions(fileName_, kReadPermission) != 0)
            return K_CASCADE_ERROR(kOpenFailed);
        return K_ROOT_ERROR_DETAILS(kOpenFailed, details + Detail("reason", file.reason));
    }
    case KArchiveFile::Access::CloseFailed:
        return K_ROOT_ERROR_DETAILS(kOpenCloseFailed, details);
    case KArchiveFile::Access::Readable:
        break;
    }

    if (!readOnly && kArchiveChecksWritePermission) {
        KFileHandler files;
        if (files.CheckPermissions(fileName_, kWritePermission) != 0)
            return K_CASCADE_ERROR(kNoWritePermission);
    }

    std::string error;
    if (!LoadFile(file, error)) {
        document_.Clear();
        K_ROOT_ERROR_DETAILS(kNotWellFormed, details + Detail("xmlError", error));
        return K_CASCADE_ERROR(kOpenFailed);
    }
    readOnly_ = readOnly;
    return 0;
}

int KArchiveXML::OpenNew()
{
    readOnly_ = true;
    if (fileName_.empty())
        return K_ROOT_ERROR(kNoFileName);
    CreateRootElement();
    nestingDepth_ = 0;
    referenceCounter_ = 0;
    readOnly_ = false;
    return 0;
}

bool KArchiveXML::LoadFile(KArchiveFile::Contents& file, std::string& error)
{
    if (!file.read) {
        error = file.reason;
        return false;
    }
    std::string& text = file.text;
    if (IsEncrypted()) {
        if (text.empty()) {
            error = "the file is empty";
            return false;
        }
        const std::size_t nul = text.find('\0');
        if (nul != std::string::npos)
            text.resize(nul);
        if (!DecryptString(text)) {
            error = "the encrypted text is not whole blocks of hexadecimal digits";
            return false;
        }
    }
    if (!document_.SetDoc(std::move(text))) {
        error = document_.GetError();
        return false;
    }
    return true;
}

int KArchiveXML::Close()
{
    if (fileName_.empty() || readOnly_)
        return 0;
    referenceCounter_ = 0;

    std::string text = document_.GetDoc();
    std::string reason;
    if ((IsEncrypted() && !EncryptString(text)) || !KArchiveFile::Replace(fileName_, text, reason)) {
        // The file and why the file system would not take it (a full disk, a directory at the
        // name), so that whoever reads the tree need not guess; the reason of a save whose file
        // took the old one's place, but is not yet sure on the disk, says so.
        if (!reason.empty())
            K_ROOT_ERROR_DETAILS(kSaveFailed, Detail("filepath", KPathText::Printable(fileName_)) + Detail("reason", reason));
        else
            K_ROOT_ERROR(kSaveFailed);
        return K_CASCADE_ERROR(kCloseFailed);
    }
    return 0;
}
