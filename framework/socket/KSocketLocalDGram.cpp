#include "socket/KSocketLocalDGram.h"

#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "socket/KSocketError.h"
#include "socket/KSocketSystem.h"

#include <algorithm>
#include <cerrno>
#include <cstddef>
#include <cstring>
#include <sys/stat.h>
#include <sys/un.h>

namespace {

const int kOpenPoint = 1;
const int kClosePoint = 2;

const std::size_t kPathOffset = offsetof(sockaddr_un, sun_path);

// The path is cut to the room of the address, always leaving its last byte NUL.
sockaddr_un MakeLocalAddress(const char* path)
{
    sockaddr_un address {};
    address.sun_family = AF_UNIX;
    std::strncpy(address.sun_path, path ? path : "", sizeof address.sun_path);
    address.sun_path[sizeof address.sun_path - 1] = '\0';
    return address;
}

socklen_t BoundLength(const sockaddr_un& address)
{
    return static_cast<socklen_t>(kPathOffset + std::strlen(address.sun_path));
}

// The path in the part of a received address that the system filled in.
std::string SenderPath(const sockaddr_un& address, socklen_t size)
{
    if (size <= kPathOffset)
        return std::string();
    const std::size_t filled = std::min<std::size_t>(size - kPathOffset, sizeof address.sun_path);
    return std::string(address.sun_path, strnlen(address.sun_path, filled));
}

// A path is only ever removed while it holds a socket: a file of any other kind that has come
// to stand there is left alone, and the removal fails as an operation on a non-socket would.
int RemoveSocketFile(const char* path)
{
    struct stat status {};
    if (lstat(path, &status) != 0)
        return -1;
    if (!S_ISSOCK(status.st_mode)) {
        errno = ENOTSOCK;
        return -1;
    }
    return unlink(path);
}

}

KSocketLocalDGram::KSocketLocalDGram()
{
    KLogger::RegisterTimingPointName(kClassNumber, kOpenPoint, "Open()");
    KLogger::RegisterTimingPointName(kClassNumber, kClosePoint, "Close()");
    K_LOG_CONSTRUCTION(kClassNumber, "KSocketLocalDGram");
}

KSocketLocalDGram::~KSocketLocalDGram()
{
    Close();
    K_LOG_DESTRUCTION(kClassNumber);
}

int KSocketLocalDGram::ReportFailureAndClose(int operationCode, int line)
{
    const int code = SocketErrorToT850Error();
    Close();
    return ReportFailureCode(code, operationCode, false, line);
}

int KSocketLocalDGram::Open(const char* path)
{
    KLogTimingPoint(kClassNumber, kOpenPoint, 0, this);
    if (descriptor_ != -1)
        return K_ROOT_ERROR(4501);

    const sockaddr_un local = MakeLocalAddress(path);
    descriptor_ = socket(AF_UNIX, SOCK_DGRAM, 0);
    if (descriptor_ == -1)
        return ReportFailureAndClose(4500, __LINE__);
    // A socket file left behind by an earlier owner would make the bind fail.
    RemoveSocketFile(local.sun_path);
    if (bind(descriptor_, reinterpret_cast<const sockaddr*>(&local), BoundLength(local)) != 0)
        return ReportFailureAndClose(4500, __LINE__);
    path_ = local.sun_path;
    return 0;
}

void KSocketLocalDGram::Close()
{
    KLogTimingPoint(kClassNumber, kClosePoint, 0, this);
    if (!path_.empty()) {
        const std::string bound = path_;
        path_.clear();
        if (RemoveSocketFile(bound.c_str()) != 0) {
            ReportFailure(4502, false, __LINE__);
            KReportDismissed(4502, kClassNumber, __LINE__, this);
        }
    }
    KSocket::Close();
}

int KSocketLocalDGram::ConnectPeer(const char* peerPath)
{
    const sockaddr_un peer = MakeLocalAddress(peerPath);
    return connect(descriptor_, reinterpret_cast<const sockaddr*>(&peer), sizeof peer);
}

int KSocketLocalDGram::Send(const void* data, int length, const char* peerPath, int* sent)
{
    const sockaddr_un peer = MakeLocalAddress(peerPath);
    const long count = length < 0 ? KSocketSystemRefuseLength()
                                  : sendto(descriptor_, data, length, 0, reinterpret_cast<const sockaddr*>(&peer),
                                           BoundLength(peer));
    return FinishTransfer(count, sent, 4503, __LINE__);
}

int KSocketLocalDGram::Receive(void* buffer, int capacity, std::string& senderPath, int* received)
{
    sockaddr_un sender {};
    socklen_t size = sizeof sender;
    const long count = capacity < 0 ? KSocketSystemRefuseLength()
                                    : recvfrom(descriptor_, buffer, capacity, 0, reinterpret_cast<sockaddr*>(&sender),
                                               &size);
    if (count >= 0)
        senderPath = SenderPath(sender, size);
    return FinishTransfer(count, received, 4504, __LINE__);
}
