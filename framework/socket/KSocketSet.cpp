/*
 * Keeps a list of sockets with their descriptors and handlers, waits on all of them with one
 * select call and calls the handlers of the readable ones. Insert and Erase search the list by
 * socket pointer, so a socket has at most one entry. SelectReadable rebuilds the select set from
 * the stored descriptors before each wait, then walks the entries starting from rotation_, which
 * carries over to the next call. Only pointers are kept, so a socket and its handler must outlive
 * their entry.
 */
#include "socket/KSocketSet.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KNetObjectEthernet.h"
#include "socket/KSocket.h"
#include "socket/KSocketError.h"
#include "socket/KSocketHandler.h"
#include "socket/KSocketSystem.h"
#include "util/KTime.h"

#include <algorithm>
#include <climits>
#include <cstdint>
#include <sys/select.h>

namespace {

// 4702 is kept for the callers that know it; a null handler is no error.
const KErrorRegistrar kErrors[] = {
    {4700, "KSocketSet::Insert() Error  \n\t Socket is null. (KSOCKETSET_INSERT_NOSOCKET)", 1},
    {4701, "KSocketSet::SelectReadable() Error  \n\t (KSOCKETSET_SELECTREADABLE)", 0},
    {4702, "KSocketSet::Insert() Error  \n\t Socket handler is null. (KSOCKETSET_INSERT_NOHANDLER)", 1},
};

const int kInsertPoint = 1;
const int kErasePoint = 2;
const int kClearPoint = 3;
const int kSelectReadablePoint = 4;
const int kSelectAllSocketsPoint = 5;

// Keeps the low 32 bits of a pointer as a value for the timing log: 0x7f1234567890 becomes
// 0x34567890. It helps to tell sockets apart in the log but cannot be turned back into a pointer.
int32_t AddressCode(const void* pointer)
{
    return static_cast<int32_t>(reinterpret_cast<uintptr_t>(pointer));
}

// FD_SET and FD_ISSET do no range check of their own, so descriptors pass through here before
// either is used. -1 fails, and so does FD_SETSIZE itself.
bool FitsSelectSet(int descriptor)
{
    return descriptor >= 0 && descriptor < FD_SETSIZE;
}

}

KSocketSet::KSocketSet()
{
    KLogger::RegisterTimingPointName(kClassNumber, kInsertPoint, "Insert()");
    KLogger::RegisterTimingPointName(kClassNumber, kErasePoint, "Erase()");
    KLogger::RegisterTimingPointName(kClassNumber, kClearPoint, "Clear()");
    KLogger::RegisterTimingPointName(kClassNumber, kSelectReadablePoint, "SelectReadable()");
    KLogger::RegisterTimingPointName(kClassNumber, kSelectAllSocketsPoint, "SelectAllSockets()");
    K_LOG_CONSTRUCTION(kClassNumber, "KSocketSet");
    // A constructor has no return value, so a failed start can only be reported here.
    const int result = KSocket::AcquireSocketLibrary();
    if (result != 0)
        KReportDismissed(result, kClassNumber, __LINE__, this);
}

KSocketSet::~KSocketSet()
{
    KSocket::ReleaseSocketLibrary();
    K_LOG_DESTRUCTION(kClassNumber);
}

int KSocketSet::Insert(KSocket* socket, KSocketHandler* handler)
{
    KLogTimingPoint(kClassNumber, kInsertPoint, AddressCode(socket), this);
    if (!socket)
        return K_ROOT_ERROR(4700);
    for (Entry& entry : entries_) {
        if (entry.socket == socket) {
            // The descriptor is refreshed along with the handler, so inserting a socket again
            // after it was reopened brings its entry up to date.
            entry.descriptor = socket->GetDescriptor();
            entry.handler = handler;
            return 0;
        }
    }
    entries_.push_back({socket->GetDescriptor(), socket, handler});
    return 0;
}

int KSocketSet::Erase(KSocket* socket)
{
    KLogTimingPoint(kClassNumber, kErasePoint, AddressCode(socket), this);
    const auto found = std::find_if(entries_.begin(), entries_.end(),
                                    [socket](const Entry& entry) { return entry.socket == socket; });
    if (found != entries_.end())
        entries_.erase(found);
    return 0;
}

int KSocketSet::Insert(KNetObjectEthernet& netObject, KSocketHandler* handler)
{
    return Insert(netObject.GetSocket(), handler);
}

int KSocketSet::Erase(KNetObjectEthernet& netObject)
{
    return Erase(netObject.GetSocket());
}

void KSocketSet::Clear()
{
    KLogTimingPoint(kClassNumber, kClearPoint, 0, this);
    // rotation_ may keep its old value, since the next dispatch reduces it modulo the number of
    // entries.
    entries_.clear();
}

int KSocketSet::SelectReadable(int seconds, int microseconds, bool* timedOut)
{
    if (timedOut)
        *timedOut = false;
    // Whole milliseconds, in 64 bits so that large seconds values do not overflow: 2 s and 500000
    // us give 2500.
    const long long total = static_cast<long long>(seconds) * 1000 + microseconds / 1000;

    if (entries_.empty()) {
        // With nothing to watch, the call just sleeps for the time-out. The clamp keeps the cast
        // to int in range: 3000000 s would be 3000000000 ms and is cut to INT_MAX.
        KSleep(static_cast<int>(std::min<long long>(std::max<long long>(total, INT_MIN), INT_MAX)));
        if (timedOut)
            *timedOut = true;
        return 0;
    }

    timer_.Start();
    fd_set readable;
    int ready = 0;
    for (;;) {
        // select overwrites the set with its result and may change the time-out, so each pass
        // fills both anew.
        FD_ZERO(&readable);
        int highest = 0;
        for (const Entry& entry : entries_) {
            // Refused as select itself refuses a descriptor it cannot take, before the set is
            // written past its end.
            if (!FitsSelectSet(entry.descriptor)) {
                KReportRoot(kSocketErrorBadDescriptor, __LINE__, this);
                return K_CASCADE_ERROR(4701);
            }
            FD_SET(entry.descriptor, &readable);
            highest = std::max(highest, static_cast<int>(entry.descriptor));
        }
        timeval timeout {seconds, microseconds};
        ready = select(highest + 1, &readable, nullptr, nullptr, seconds < 0 ? nullptr : &timeout);
        if (ready < 0) {
            KReportRoot(SocketErrorToT850Error(), __LINE__, this);
            return K_CASCADE_ERROR(4701);
        }
        if (ready > 0)
            break;
        if (seconds < 0)
            continue;
        // A select that returns empty before the timer has counted the full time-out is followed
        // by another wait.
        if (static_cast<uint32_t>(timer_.GetElapsedMs()) >= static_cast<uint32_t>(total))
            break;
    }

    // The next dispatch begins after a failed handler's socket: the rotation moves on by the
    // number of entries visited. A handler is not meant to change the set; if one does, the
    // dispatch still reads nothing outside the entries or the select set.
    const uint32_t count = static_cast<uint32_t>(entries_.size());
    const uint32_t start = rotation_;
    for (uint32_t visited = 0; visited < count; ++visited) {
        const uint32_t k = (start + visited) % count;
        if (k >= entries_.size())
            continue;
        // A copy, because a handler that changes the set could move or remove the entry while it
        // is in use.
        const Entry entry = entries_[k];
        if (!entry.handler || !FitsSelectSet(entry.descriptor) || !FD_ISSET(entry.descriptor, &readable))
            continue;
        if (entry.handler->OnReadable(entry.socket) != 0) {
            // With three entries, a start of 0 and a failure at index 1, rotation_ becomes 2, and
            // the next call visits 2, 0, 1.
            rotation_ = start + visited + 1;
            return K_CASCADE_ERROR(4701);
        }
    }
    rotation_ = start + count;
    // After a time-out select leaves the set empty, so the loop above has called no handler.
    if (ready == 0 && timedOut)
        *timedOut = true;
    return 0;
}
