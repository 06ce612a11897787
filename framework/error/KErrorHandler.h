#ifndef KERRORHANDLER_H
#define KERRORHANDLER_H

#include <cstdint>
#include <string>

// The error tree of one thread: the chain of (code, text) entries a failure leaves on its way
// up the calls, root first. At most 100 entries; a full tree marks its last entry with code 2.
//
// An empty tree reads as code 0 with an empty text at every index.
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

private:
    int Clamp(int index) const;

    int codes_[kMaxEntries] = {};
    std::string texts_[kMaxEntries];
    int last_ = -1;
};

#endif
