/*
 * Wraps one socket descriptor: sets its options, reports its failures, and offers host name and
 * IPv4 address helpers. A failed option call goes through ReportFailure, which translates the
 * system's error, keeps it in lastError_, closes the socket if asked to, and reports the socket
 * code as root with the operation's code after it. Transfers end in FinishTransfer, where a
 * would-block result passes unreported. IsConnectionLost judges by the descriptor and lastError_,
 * IsConnectionLostRootError by the error tree.
 */
#include "socket/KSocket.h"

#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "socket/KSocketError.h"
#include "socket/KSocketSystem.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>
#include <vector>

namespace {

// 4100 to 4106 come from the Windows start-up, 4108 and 4124 from no operation; all are
// registered so that every build knows every code.
const KErrorRegistrar kErrors[] = {
    {4100, "KSocket::AcquireSocketLibrary() Error  \n\t Windows networking is not ready. (KSOCKET_ACQUIRESOCKETLIBRARY_NOTREADY)", 1},
    {4101, "KSocket::AcquireSocketLibrary() Error  \n\t Windows socket library does not support requested version. (KSOCKET_ACQUIRESOCKETLIBRARY_NOTSUPPORTED)", 1},
    {4102, "KSocket::AcquireSocketLibrary() Error  \n\t Windows socket library 1.1 is busy. (KSOCKET_ACQUIRESOCKETLIBRARY_INPROGRESS)", 1},
    {4103, "KSocket::AcquireSocketLibrary() Error  \n\t Windows socket library task limit exceeded. (KSOCKET_ACQUIRESOCKETLIBRARY_PROCLIM)", 1},
    {4104, "KSocket::AcquireSocketLibrary() Error  \n\t Invalid pointer starting Windows socket library. (KSOCKET_ACQUIRESOCKETLIBRARY_INVALID)", 1},
    {4105, "KSocket::AcquireSocketLibrary() Error  \n\t Unrecognised error code starting Windows socket library. (KSOCKET_ACQUIRESOCKETLIBRARY_UNKNOWN)", 1},
    {4106, "KSocket::AcquireSocketLibrary() Error  \n\t Windows socket library reports wrong version. (KSOCKET_ACQUIRESOCKETLIBRARY_WRONGVERSION)", 1},
    {4107, "KSocket::AcquireSocketLibrary() Error  \n\t Failed to ignore SIG_PIPE signals. (KSOCKET_ACQUIRESOCKETLIBRARY_IGNORESIGNAL)", 1},
    {4108, "KSocket::Close() Error  \n\t (KSOCKET_CLOSE)", 0},
    {4109, "KSocket::SetNonBlocking() Error  \n\t (KSOCKET_SETNONBLOCKING)", 0},
    {4110, "KSocket::SetMinimumLatency() Error  \n\t (KSOCKET_SETMINIMUMLATENCY)", 0},
    {4111, "KSocket::SetBigReceiveBuffer() Error  \n\t (KSOCKET_SETBIGRECEIVEBUFFER)", 0},
    {4112, "KSocket::GetHostByName() Error  \n\t (KSOCKET_GETHOSTBYNAME)", 0},
    {4113, "KSocket::GetLocalIpAddresses() Error \n\t Failed to enumerate the internet interfaces. (KSOCKET_GETLOCALIPADDRESSES_ERRORQUERYINGINTERFACES)", 1},
    {4114, "KSocket::GetLocalIpAddresses() Error \n\t Failed to get the ip address from the interface. (KSOCKET_GETLOCALIPADDRESSES_ERRORQUERYINGADDRESS)", 1},
    {4115, "KSocket::GetIpAddressOfInterface() Error \n\t Failed to enumerate the internet interfaces. (KSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGINTERFACES)", 1},
    {4116, "KSocket::GetIpAddresOfInterface() Error \n\t Failed to get the ip address from the interface. (KSOCKET_GETIPADDRESSOFINTERFACE_ERRORQUERYINGADDRESS)", 1},
    {4117, "KSocket::GetIpAddressOfInterface() Error \n\t Failed to retrieve the ip address for the provided interface. (KSOCKET_GETIPADDRESSOFINTERFACE_NOADDRESSFOUND)", 1},
    {4118, "KSocket::IsValidIpAddress() Error \n\t The IP address is not valid. (KSOCKET_ISVALIDIPADDRESS_INVALID)", 1},
    {4119, "KSocket::SetKeepAlive() Error  \n\t (KSOCKET_SETKEEPALIVE)", 0},
    {4120, "KSocket::SetBlockingMode() Error  \n\t (KSOCKET_SETBLOCKINGMODE)", 0},
    {4121, "KSocket::SetBlocking() Error  \n\t (KSOCKET_SETBLOCKING)", 0},
    {4122, "KSocket::SetGracefulShutdown() Error  \n\t (KSOCKET_SETGRACEFULSHUTDOWN)", 0},
    {4123, "KSocket::SetAbortiveShutdown() Error  \n\t (KSOCKET_SETABORTIVESHUTDOWN)", 0},
    {4124, "KSocket::SetLingerOptions() Error  \n\t (KSOCKET_SETLINGEROPTIONS)", 0},
};

// Each number ties a KLogTimingPoint call to the name that the constructor registers under it.
const int kSetBlockingModePoint = 1;
const int kSetMinimumLatencyPoint = 2;
const int kSetBigReceiveBufferPoint = 3;

// Compared with lastError_ as well as with the root error, so the list holds socket codes only.
const int kLostConnectionCodes[] = {4001, 4008, 4020, 4021, 4022, 4023, 4024, 4027, 4033, 4034, 4052};

// The calling thread's copy of the last host entry it looked up. The resolver's own record
// belongs to the socket library: on Windows it is only good until the library's next call,
// and the release that ends the lookup is such a call (the last release tears the library
// down), so the entry is copied while the library is still held.
struct HostEntryCopy {
    std::string name;
    std::vector<std::string> aliases;
    std::vector<std::string> addresses;
    // The two lists point into the strings above and are what the entry's own pointers refer to.
    std::vector<char*> aliasList;
    std::vector<char*> addressList;
    hostent entry {};
};

// The result belongs to the calling thread and lasts until that thread's next successful lookup;
// the caller must not free it.
hostent* CopyHostEntry(const hostent& found)
{
    thread_local HostEntryCopy copy;
    // A negative length would turn into a huge size when converted, so it counts as 0.
    const std::size_t length = found.h_length > 0 ? static_cast<std::size_t>(found.h_length) : 0;
    copy.name = found.h_name ? found.h_name : "";
    copy.aliases.clear();
    for (char** alias = found.h_aliases; alias && *alias; ++alias)
        copy.aliases.emplace_back(*alias);
    copy.addresses.clear();
    // Addresses are raw bytes that may contain zeros, so they are copied by length and not as
    // text.
    for (char** address = found.h_addr_list; address && *address; ++address)
        copy.addresses.emplace_back(*address, length);
    copy.aliasList.clear();
    // Pointers are taken only once all strings are in place: a growing vector moves its strings,
    // and a short string keeps its characters inside itself.
    for (std::string& alias : copy.aliases)
        copy.aliasList.push_back(&alias[0]);
    // Readers of a host entry find the end of each list by its null pointer.
    copy.aliasList.push_back(nullptr);
    copy.addressList.clear();
    for (std::string& address : copy.addresses)
        copy.addressList.push_back(&address[0]);
    copy.addressList.push_back(nullptr);
    // Brings over the address type and length; the three pointers still lead to the resolver's
    // memory until they are replaced below.
    copy.entry = found;
    copy.entry.h_name = &copy.name[0];
    copy.entry.h_aliases = copy.aliasList.data();
    copy.entry.h_addr_list = copy.addressList.data();
    return &copy.entry;
}

// The network objects' codes for a peer that closed, a message that stopped half-way and a
// peer that stopped taking data.
const int kLostNetObjectCodes[] = {2111, 2115, 2118};

// Gives the result of setsockopt, 0 on success. The cast is there because Windows declares the
// value as a character pointer.
int SetIntOption(int descriptor, int level, int option, int value)
{
    return setsockopt(descriptor, level, option, reinterpret_cast<const char*>(&value), sizeof value);
}

}

KSocket::KSocket()
{
    KLogger::RegisterClassName(kClassNumber, "KSocket");
    KLogger::RegisterTimingPointName(kSocketErrorClass, 1, "SocketErrorToT850Error() -- unknown socket error");
    KLogger::RegisterTimingPointName(kClassNumber, kSetBlockingModePoint, "SetBlockingMode()");
    KLogger::RegisterTimingPointName(kClassNumber, kSetMinimumLatencyPoint, "SetMinimumLatency()");
    KLogger::RegisterTimingPointName(kClassNumber, kSetBigReceiveBufferPoint, "SetBigReceiveBuffer()");
    // A constructor cannot return the failure, so the flag records it and keeps the destructor
    // from releasing what was not acquired.
    libraryAcquired_ = AcquireSocketLibrary() == 0;
}

KSocket::~KSocket()
{
    // The socket is closed while the library is still held.
    Close();
    if (libraryAcquired_)
        ReleaseSocketLibrary();
}

void KSocket::Close()
{
    // The -1 makes a second Close do nothing, so a failed operation may close the socket before
    // the destructor does.
    if (descriptor_ != -1) {
        KSocketSystemClose(descriptor_);
        descriptor_ = -1;
    }
}

// Hands the code back so that a caller can record and return it in one statement.
int KSocket::RecordRootError(int code)
{
    KErrorHandler::GetInstance()->SetRootError(code, KErrorMap::GetInstance()->GetText(code));
    return code;
}

// Takes a code that is already translated. It is stored before the close, so IsConnectionLost can
// still use it afterwards.
int KSocket::ReportFailureCode(int socketCode, int operationCode, bool closing, int line)
{
    lastError_ = socketCode;
    if (closing)
        Close();
    KReportRoot(socketCode, line, this);
    return KReportCascade(operationCode, line, this);
}

int KSocket::ReportFailure(int operationCode, bool closing, int line)
{
    // The system's error is read as an argument, before the close or the logging can overwrite it.
    return ReportFailureCode(SocketErrorToT850Error(), operationCode, closing, line);
}

// Would-block means only that the call should be tried again, so its socket code is returned
// without an entry in the tree. It still lands in lastError_. Other failures are reported under
// the operation's code, and the socket stays open in either case.
int KSocket::ReportTransferFailure(int operationCode, int line)
{
    const int code = UpdateLastError();
    if (code == kSocketErrorWouldBlock)
        return code;
    return ReportFailureCode(code, operationCode, false, line);
}

// Takes the result of a send or receive call and must follow it directly, while the system's error
// is still that call's. A count of 0 is a success here, so the caller has to decide what no bytes
// mean.
int KSocket::FinishTransfer(long count, int* transferred, int operationCode, int line)
{
    if (count >= 0) {
        *transferred = static_cast<int>(count);
        return 0;
    }
    *transferred = 0;
    return ReportTransferFailure(operationCode, line);
}

int KSocket::UpdateLastError()
{
    lastError_ = SocketErrorToT850Error();
    return lastError_;
}

int KSocket::SetBlockingMode(bool blocking)
{
    KLogTimingPoint(kClassNumber, kSetBlockingModePoint, blocking ? 1 : 0, this);
    // The system call takes the opposite sense, hence the negation. A socket left in an unknown
    // mode is closed.
    if (KSocketSystemSetNonBlocking(descriptor_, !blocking) != 0)
        return ReportFailure(4120, true, __LINE__);
    return 0;
}

int KSocket::SetBlocking()
{
    // SetBlockingMode has already reported the socket code and 4120; 4121 is added to them.
    if (SetBlockingMode(true) != 0)
        return K_CASCADE_ERROR(4121);
    return 0;
}

int KSocket::SetNonBlocking()
{
    if (SetBlockingMode(false) != 0)
        return K_CASCADE_ERROR(4109);
    return 0;
}

int KSocket::SetMinimumLatency()
{
    KLogTimingPoint(kClassNumber, kSetMinimumLatencyPoint, 0, this);
    // TCP_NODELAY turns off the delay that gathers small writes into larger segments. A failure
    // closes the socket.
    if (SetIntOption(descriptor_, IPPROTO_TCP, TCP_NODELAY, 1) != 0)
        return ReportFailure(4110, true, __LINE__);
    return 0;
}

int KSocket::SetBigReceiveBuffer()
{
    KLogTimingPoint(kClassNumber, kSetBigReceiveBufferPoint, 0, this);
    // The socket still works with its default buffer, so this failure leaves it open, unlike those
    // of the other options.
    if (SetIntOption(descriptor_, SOL_SOCKET, SO_RCVBUF, KSocketSystemBigReceiveBuffer()) != 0)
        return ReportFailure(4111, false, __LINE__);
    return 0;
}

int KSocket::SetKeepAlive()
{
    if (SetIntOption(descriptor_, SOL_SOCKET, SO_KEEPALIVE, 1) != 0)
        return ReportFailure(4119, true, __LINE__);
    return 0;
}

int KSocket::SetGracefulShutdown()
{
    K_ROOT_ERROR(1);
    return K_CASCADE_ERROR(4122);
}

int KSocket::SetAbortiveShutdown()
{
    K_ROOT_ERROR(1);
    return K_CASCADE_ERROR(4123);
}

// A null name stands for this host's own name. The entry returned is the thread's copy from
// CopyHostEntry, so it outlives the release of the library.
int KSocket::GetHostByName(const char* name, hostent** result)
{
    // Zeroed, so that the copy of at most 255 characters below is always terminated; a longer name
    // is cut.
    char buffer[256] = {};
    // The library is held for the lookup only and released on every way out.
    struct Library {
        bool acquired = AcquireSocketLibrary() == 0;
        ~Library()
        {
            // Only a successful acquisition is matched by a release, which keeps the two balanced.
            if (acquired)
                ReleaseSocketLibrary();
        }
    } library;
    KErrorHandler* tree = KErrorHandler::GetInstance();
    KErrorMap* map = KErrorMap::GetInstance();
    // Reads the error while the library is still held, since the local object's destructor runs
    // only after the return value is formed.
    auto fail = [tree, map]() {
        const int code = SocketErrorToT850Error();
        tree->SetRootError(code, map->GetText(code));
        tree->SetError(4112, map->GetText(4112));
        return 4112;
    };

    if (!name) {
        if (gethostname(buffer, sizeof buffer) != 0)
            return fail();
        // gethostname need not terminate a name that it had to cut.
        buffer[sizeof buffer - 1] = '\0';
    } else {
        std::strncpy(buffer, name, sizeof buffer - 1);
    }
    const hostent* found = gethostbyname(buffer);
    if (!found) {
        *result = nullptr;
        return fail();
    }
    *result = CopyHostEntry(*found);
    return 0;
}

// Appends to the list without emptying it, so a caller may gather addresses from several sources.
int KSocket::GetHostNameIpAddresses(std::vector<std::string>& addresses)
{
    hostent* host = nullptr;
    if (GetHostByName(nullptr, &host) != 0)
        return 4112;
    // Only four-byte IPv4 addresses can be printed below; a host entry of another kind adds
    // nothing and is not an error.
    if (host->h_addrtype != AF_INET || host->h_length != 4)
        return 0;
    for (char** entry = host->h_addr_list; *entry; ++entry) {
        char text[INET_ADDRSTRLEN] = {};
        inet_ntop(AF_INET, *entry, text, sizeof text);
        addresses.push_back(text);
    }
    return 0;
}

// The object takes the descriptor over and closes it in Close or on destruction. Nothing is closed
// here, so a descriptor it already holds has to be closed first.
int KSocket::SetDescriptor(int descriptor)
{
    descriptor_ = descriptor;
    return 0;
}

bool KSocket::IsConnectionLostError(int code)
{
    for (int lost : kLostConnectionCodes) {
        if (lost == code)
            return true;
    }
    return false;
}

// Looks at the root of the error tree, not at this socket's lastError_, and therefore also
// recognises a loss that a network object reported with its own code.
bool KSocket::IsConnectionLostRootError()
{
    const int root = KErrorHandler::GetInstance()->GetRootErrorCode();
    for (int lost : kLostNetObjectCodes) {
        if (lost == root)
            return true;
    }
    return IsConnectionLostError(root);
}

bool KSocket::IsConnectionLost() const
{
    // A closed socket counts as lost whatever its last error was, which covers the operations that
    // close it on failure.
    return descriptor_ == -1 || IsConnectionLostError(lastError_);
}

void KSocket::ParseDottedAddress(const char* text, unsigned char bytes[4])
{
    if (!text)
        text = "";
    // Each number is read from just after the dot that the search from the previous number's
    // start finds; a text that ends first leaves the remaining bytes 0.
    const char* number = text;
    bytes[0] = static_cast<unsigned char>(std::strtol(number, nullptr, 10));
    for (int i = 1; i < 4; ++i) {
        const char* dot = std::strchr(number, '.');
        if (!dot) {
            // Shares the outer counter, so it fills exactly the bytes not yet read.
            for (; i < 4; ++i)
                bytes[i] = 0;
            return;
        }
        number = dot + 1;
        bytes[i] = static_cast<unsigned char>(std::strtol(number, nullptr, 10));
    }
}

bool KSocket::IsMulticastAddress(const char* text)
{
    unsigned char bytes[4];
    ParseDottedAddress(text, bytes);
    return bytes[0] >= 224 && bytes[0] <= 239;
}

int KSocket::IsValidIpAddress(const std::string& text)
{
    unsigned char bytes[4];
    ParseDottedAddress(text.c_str(), bytes);
    char printed[16];
    std::snprintf(printed, sizeof printed, "%u.%u.%u.%u", bytes[0], bytes[1], bytes[2], bytes[3]);
    if (text == printed)
        return 0;
    return RecordRootError(4118);
}

bool KSocket::IsSameSubnet(const std::string& network, const std::string& mask, const std::string& address)
{
    std::vector<std::string> candidates;
    // The loopback address stands for this host, so each of its local addresses is tried and one
    // match is enough. If they cannot be listed the answer is false.
    if (network == "127.0.0.1") {
        if (GetLocalIpAddresses(candidates) != 0)
            return false;
    } else {
        candidates.push_back(network);
    }

    unsigned char maskBytes[4];
    unsigned char addressBytes[4];
    ParseDottedAddress(mask.c_str(), maskBytes);
    ParseDottedAddress(address.c_str(), addressBytes);
    for (const std::string& candidate : candidates) {
        unsigned char candidateBytes[4];
        ParseDottedAddress(candidate.c_str(), candidateBytes);
        bool same = true;
        for (int i = 0; i < 4; ++i)
            same = same && (candidateBytes[i] & maskBytes[i]) == (addressBytes[i] & maskBytes[i]);
        if (same)
            return true;
    }
    return false;
}
