#ifndef KERRORHANDLER_H
#define KERRORHANDLER_H

#include <cstdint>
#include <map>
#include <string>
#include <utility>

// The error tree of one thread: the chain of (code, text) entries a failure leaves on its way
// up the calls, root first. At most 100 entries; a full tree marks its last entry with code 2.
//
// An empty tree reads as code 0 with an empty text at every index.
//
// Each tree also keeps the thread's user message table, which says what to tell a user about a
// failure; it is read from "ErrorMap.csv" on the first GetErrorMessage.
class KErrorHandler {
public:
    static const int kMaxEntries = 100;
    static const char kSeparator = '\xA7';

    KErrorHandler() = default;
    KErrorHandler(const KErrorHandler&) = delete;
    KErrorHandler& operator=(const KErrorHandler&) = delete;

    // The calling thread's tree, made on the thread's first call; the table keeps ownership.
    static KErrorHandler* GetInstance();

    // Destroys every thread's tree; the next GetInstance starts afresh.
    static void DestroyAll();

    void SetRootError(int code, const std::string& text);
    void SetError(int code, const std::string& text);

    // A call of an interface whose every failure starts a tree of its own (KErrorTreeCall):
    // from BeginCall on, the first entry added starts a new tree, a cascade entry too, so that
    // no earlier call's entries stay below it. EndCall ends it; a failed call that added no
    // entry leaves an empty tree. Calls within a call belong to the outermost one.
    void BeginCall();
    void EndCall(bool failed);

    int GetRootErrorCode() const { return GetErrorCodeAt(0); }
    std::string GetRootErrorText() const { return GetErrorTextAt(0); }

    // The entry at the index, which is first clamped to the entries the tree holds.
    int GetErrorCodeAt(int index) const;
    std::string GetErrorTextAt(int index) const;

    int GetLastIndex() const { return last_; }

    // 1 and the index of the first entry with the code, or 0 with the index untouched.
    int FindError(int code, int& index) const;
    int HasError(int code) const;
    int HasErrorOfClass(int16_t classNumber) const;

    // The tree as one text: code, 0xA7, text for each entry, entries joined by 0xA7.
    std::string GetErrorString() const;

    // Replaces the tree by the one the text describes; logs an error event per entry.
    // A text without a separator leaves the tree unchanged.
    void SetErrorsFromString(const std::string& text);

    // The codes from the last entry back to the root, joined by ":". A line length of 0 or
    // more breaks the list into lines; -1 keeps it on one line.
    std::string GetErrorCodeList(int lineLength) const;
    std::string GetErrorCodeListRootFirst() const;

    // A row of the user message table under a code: (number, text). Under a root code, a row
    // with number 0 is the code's default text and any other number asks that the tree also
    // hold that code; under code 0 a row applies to any root whose tree holds its number.
    using MessageRow = std::pair<int, std::string>;
    using MessageTable = std::multimap<int, MessageRow>;

    // The user message for the tree: the text of the row that applies, its ${name} placeholders
    // filled from the $name="value" assignments in the tree's texts, a line break, then
    // "Error Codes: " and GetErrorCodeList(lineLength). Reads the table first if not yet read.
    std::string GetErrorMessage(int lineLength);

    // Replaces the table by the rows of this deliverable's table file, found beside the
    // executable; false when the file cannot be read (the table is then empty). Never changes
    // the working directory.
    bool ReadErrorMapFile();

    // The same with the table file given.
    bool ReadErrorMapFile(const std::string& path);

    // Writes the table to "ErrorMap.csv" in the working directory, replacing the file in one step
    // (KFileReplacement): a link at that name is replaced itself, never written through. False,
    // with the file as it was, where one stands there that the process may not write (made
    // read-only), as a settings file's save refuses it.
    bool WriteErrorMapFile() const;

    // One default row per root code of the registry, with its registered text.
    void FillDefaultMessageTable();

    // The message with each ${name} replaced by the value the source assigns to the name.
    static std::string ReplaceVariables(const std::string& message, const std::string& source);

    const MessageTable& GetMessageTable() const { return messageTable_; }
    bool IsMessageTableRead() const { return tableRead_; }

private:
    int Clamp(int index) const;
    void Clear();

    int codes_[kMaxEntries] = {};
    std::string texts_[kMaxEntries];
    int last_ = -1;
    // The calls begun and not yet ended, and whether the outermost has added no entry yet.
    int callDepth_ = 0;
    bool newTreeDue_ = false;
    MessageTable messageTable_;
    bool tableRead_ = false;
};

#endif
