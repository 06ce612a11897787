#ifndef KERRORMAP_H
#define KERRORMAP_H

#include <map>
#include <set>
#include <string>

// The registry from error code to text. Error codes are class number x 100 + n; 0 is success.
// Every source unit fills it through KErrorRegistrar objects while statics are constructed;
// from main on it is only read.
class KErrorMap {
public:
    KErrorMap() = default;
    KErrorMap(const KErrorMap&) = delete;
    KErrorMap& operator=(const KErrorMap&) = delete;

    // The process-wide registry, made on first use (also from another unit's static objects).
    static KErrorMap* GetInstance();

    // Enters the text for the code unless the code already has a non-empty one.
    // Returns 1 when the text was entered, 0 otherwise.
    int AddError(int code, const std::string& text, int rootFlag);

    // The registered text, or "Undocumented error code"; the registry keeps it, so that an
    // error report copies it only where it is kept.
    const std::string& GetText(int code) const;

    // The text with its "%d" filled in with the number (used for texts that carry one).
    std::string GetText(int code, int number) const;

    // GetText(code) + "(" + details + ")"; details are $name="value" assignments.
    std::string GetTextWithDetails(int code, const std::string& details) const;

    int HasText(int code) const;

    // Walk the root codes in ascending order; both give 4 once there is nothing more.
    int GetFirstRootEntry();
    int GetNextRootEntry();

    const std::map<int, std::string>& GetTexts() const { return texts_; }

    // Every registered code with its text, in ascending order, as the container "errorCodes"
    // of an encrypted settings archive under the default key. The file is replaced whole or
    // not at all; a symbolic link at the name is replaced, never written through. 0, or the
    // archive's code with its entries in the error tree.
    int ExportErrorCodes(const std::string& fileName) const;

    // The same list as a table in an HTML page, written as the export is; false, with nothing
    // reported, when the page could not be written.
    bool WriteHTML(const char* fileName) const;

private:
    std::map<int, std::string> texts_;
    std::set<int> rootCodes_;
    std::string defaultText_ = "Undocumented error code";
    std::set<int>::const_iterator rootCursor_ = rootCodes_.end();
    bool rootCursorStarted_ = false;
};

#endif
