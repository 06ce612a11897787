/*
 * Keeps one chain of error entries per thread and converts it to and from text. GetInstance finds
 * or makes the calling thread's tree under the table's lock; the tree itself is then used without
 * a lock, so its pointer belongs in its own thread. The filled entries run from index 0 to last_,
 * which is -1 for an empty tree; whatever lies beyond is stale and not read. BeginCall arms
 * newTreeDue_, the next SetError or SetRootError uses it up, and the outermost EndCall disarms it.
 */
#include "error/KErrorHandler.h"

#include "log/KLogger.h"
#include "log/KLogEventType.h"
#include "util/KMutex.h"
#include "util/KMutexLocker.h"
#include "util/KThreadId.h"

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <memory>
#include <utility>
#include <vector>

namespace {

const char* const kFullTreeText = "Maximum Number of Error Messages exceeded. (ERRORTREE_MAX_REACHED)";

// One tree per thread id, in order of first use, guarded by one lock.
struct TreeTable {
    // Guards the vector only, not the trees it points to.
    KMutex lock;
    // Trees are held by pointer, so when the vector grows only the pointers move and a tree handed
    // out earlier keeps its address.
    std::vector<std::pair<uint32_t, std::unique_ptr<KErrorHandler>>> trees;
};

TreeTable& Table()
{
    static TreeTable table;
    return table;
}

// The C library's decimal conversion, clamped to int: leading blanks and a sign are taken,
// reading stops at the first non-digit, no digits give 0.
int ParseCode(const std::string& text)
{
    errno = 0;
    const long value = std::strtol(text.c_str(), nullptr, 10);
    // Where long is wider than int, a plain cast could turn a huge number into an unrelated code;
    // strtol itself stops at the limits of long.
    if (value > INT_MAX)
        return INT_MAX;
    if (value < INT_MIN)
        return INT_MIN;
    return static_cast<int>(value);
}

}

KErrorHandler* KErrorHandler::GetInstance()
{
    const uint32_t id = KGetCurrentThreadId();
    TreeTable& table = Table();
    KMutexLocker locker(&table.lock);
    for (auto& entry : table.trees) {
        if (entry.first == id)
            return entry.second.get();
    }
    table.trees.emplace_back(id, std::make_unique<KErrorHandler>());
    return table.trees.back().second.get();
}

// Pointers that GetInstance returned earlier dangle after this, so no thread may still be using
// its tree.
void KErrorHandler::DestroyAll()
{
    TreeTable& table = Table();
    KMutexLocker locker(&table.lock);
    table.trees.clear();
}

void KErrorHandler::SetRootError(int code, const std::string& text)
{
    // The root is the new tree's first entry; if the flag stayed armed, the next SetError would
    // wipe it.
    newTreeDue_ = false;
    for (int i = 1; i <= last_; ++i)
        texts_[i].clear();
    codes_[0] = code;
    texts_[0] = text;
    last_ = 0;
}

void KErrorHandler::SetError(int code, const std::string& text)
{
    if (newTreeDue_) {
        newTreeDue_ = false;
        Clear();
    }
    // With index 99 taken, the new entry is dropped and the last one becomes the mark. Further
    // calls only rewrite that mark, so the root and the entries up to index 98 survive.
    if (last_ == kMaxEntries - 1) {
        codes_[last_] = 2;
        texts_[last_] = kFullTreeText;
        return;
    }
    ++last_;
    codes_[last_] = code;
    texts_[last_] = text;
}

void KErrorHandler::Clear()
{
    for (int i = 0; i <= last_; ++i)
        texts_[i].clear();
    last_ = -1;
}

void KErrorHandler::BeginCall()
{
    // Only the step from depth 0 to 1 arms the flag, so a nested call keeps what its outer call
    // has gathered.
    if (callDepth_++ == 0)
        newTreeDue_ = true;
}

void KErrorHandler::EndCall(bool failed)
{
    // A tree made anew meanwhile (DestroyAll) has no call to end.
    if (callDepth_ == 0 || --callDepth_ != 0)
        return;
    // If the flag is still set, nothing was added and the entries present stem from before this
    // call; they must not pass for its failure. After a success they stay.
    if (failed && newTreeDue_)
        Clear();
    newTreeDue_ = false;
}

int KErrorHandler::Clamp(int index) const
{
    if (index < 0)
        index = 0;
    // Applied last, this gives -1 for an empty tree, so callers test last_ first. With three
    // entries, index 9 becomes 2.
    if (index > last_)
        index = last_;
    return index;
}

int KErrorHandler::GetErrorCodeAt(int index) const
{
    if (last_ < 0)
        return 0;
    return codes_[Clamp(index)];
}

std::string KErrorHandler::GetErrorTextAt(int index) const
{
    if (last_ < 0)
        return std::string();
    return texts_[Clamp(index)];
}

int KErrorHandler::FindError(int code, int& index) const
{
    for (int i = 0; i <= last_; ++i) {
        if (codes_[i] == code) {
            index = i;
            return 1;
        }
    }
    return 0;
}

int KErrorHandler::HasError(int code) const
{
    int index = 0;
    return FindError(code, index);
}

int KErrorHandler::HasErrorOfClass(int16_t classNumber) const
{
    // Class 1421 covers the codes 142100 to 142199.
    const int low = classNumber * 100;
    const int high = low + 99;
    for (int i = 0; i <= last_; ++i) {
        if (codes_[i] >= low && codes_[i] <= high)
            return 1;
    }
    return 0;
}

std::string KErrorHandler::GetErrorString() const
{
    std::string result;
    for (int i = 0; i <= last_; ++i) {
        if (i > 0)
            result += kSeparator;
        result += std::to_string(codes_[i]);
        result += kSeparator;
        result += texts_[i];
    }
    return result;
}

void KErrorHandler::SetErrorsFromString(const std::string& text)
{
    std::size_t sep = text.find(kSeparator);
    if (sep == std::string::npos)
        return;

    // The text of an entry runs from behind its code's separator to the next one.
    auto nextText = [&text](std::size_t codeSeparator, std::size_t& end) {
        // For the last entry end becomes npos, which takes the rest of the text and also stops the
        // loop below.
        end = text.find(kSeparator, codeSeparator + 1);
        return text.substr(codeSeparator + 1, end == std::string::npos ? std::string::npos
                                                                      : end - codeSeparator - 1);
    };

    std::size_t end = 0;
    const int rootCode = ParseCode(text.substr(0, sep));
    SetRootError(rootCode, nextText(sep, end));
    KLogger::LogEvent(kLogRootError, rootCode, rootCode / 100, 0, 0, 0);

    while (end != std::string::npos) {
        const std::size_t codeStart = end + 1;
        sep = text.find(kSeparator, codeStart);
        // A trailing code without a separator behind it is dropped.
        if (sep == std::string::npos)
            break;
        const int code = ParseCode(text.substr(codeStart, sep - codeStart));
        SetError(code, nextText(sep, end));
        KLogger::LogEvent(kLogCascadeError, code, code / 100, 0, 0, 0);
    }
}

std::string KErrorHandler::GetErrorCodeList(int lineLength) const
{
    std::string list;
    for (int i = last_; i >= 0; --i) {
        if (i != last_)
            list += ':';
        list += std::to_string(codes_[i]);
    }
    if (lineLength < 0)
        return list;

    // Break behind the last ":" at or before each multiple of the line length, counting
    // positions in the list as it grows; never behind the final ":".
    std::size_t lastBreak = 0;
    bool broke = false;
    for (std::size_t multiple = static_cast<std::size_t>(lineLength);; multiple += lineLength) {
        // With length 10, "142107:134901:134900" breaks behind the colon at 6; the next search, up
        // to 20, finds the final colon and stops, leaving "142107:" and "134901:134900".
        const std::size_t colon = list.rfind(':', multiple);
        const bool finalColon = colon != std::string::npos && list.find(':', colon + 1) == std::string::npos;
        if (colon == std::string::npos || finalColon || (broke && colon <= lastBreak))
            break;
        list.insert(colon + 1, "\n");
        lastBreak = colon + 1;
        broke = true;
        if (lineLength == 0)
            break;
    }
    return list;
}

std::string KErrorHandler::GetErrorCodeListRootFirst() const
{
    std::string list;
    for (int i = 0; i <= last_; ++i) {
        if (i > 0)
            list += ':';
        list += std::to_string(codes_[i]);
    }
    return list;
}
