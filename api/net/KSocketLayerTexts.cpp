/*
 * Turns a Windows socket error number into the message shown for it. The lookup scans a constant
 * table, copies the row's text and writes the number into the copy; a number with no row gets one
 * fixed fallback text. GetLastSocketErrorText calls it the first time a recorded error's text is
 * asked for and keeps the result per thread, and KReportSocketLayerError passes that on as the
 * details of an error report. Nothing here changes shared state, so threads can look up texts at
 * the same time.
 */
#include "api/net/KSocketLayerTexts.h"

#include <cstddef>

namespace {

// One message, found by its number. The text must contain "%d", because the lookup replaces that
// marker without checking that it was found.
struct Row {
    // A Windows number on every platform: on Linux errno has already been mapped, so ECONNREFUSED
    // is looked up as 10061, and EMFILE and ENFILE share the row of 10024.
    int number;
    const char* text;
};

// The texts as the library has always shown them, their quirks included ("WSAStartup(,").
const Row kTexts[] = {
    {10004, "Windows socket error %d (WSAEINTR)\n \t Interrupted system call."},
    {10009, "Windows socket error %d (WSAEBADF)\n \t Bad file number."},
    {10014, "Windows socket error %d (WSAEFAULT)\n \t Bad address."},
    {10022, "Windows socket error %d (WSAEINVAL)\n \t The socket is already bound to an address."},
    {10024, "Windows socket error %d (WSAEMFILE)\n \t Too many open files."},
    {10035, "Windows socket error %d (WSAEWOULDBLOCK)\n \t Operation would block."},
    {10036, "Windows socket error %d (WSAEINPROGRESS)\n \t Operation now in progress. This error is returned if any "
            "Windows Sockets API function is called while a blocking function is in progress."},
    {10037, "Windows socket error %d (WSAEALREADY)\n \t Operation already in progress."},
    {10038, "Windows socket error %d (WSAENOTSOCK)\n \t The descriptor is a file, not a socket."},
    {10039, "Windows socket error %d (WSAEDESTADDRREQ)\n \t A destination address is required."},
    {10040, "Windows socket error %d (WSAEMSGSIZE)\n \t Message too long."},
    {10041, "Windows socket error %d (WSAEPROTOTYPE)\n \t Protocol wrong type for socket."},
    {10042, "Windows socket error %d (WSAENOPROTOOPT)\n \t Protocol not available."},
    {10043, "Windows socket error %d (WSAEPROTONOSUPPORT)\n \t Protocol not supported."},
    {10044, "Windows socket error %d (WSAESOCKTNOSUPPORT)\n \t Socket type not supported."},
    {10045, "Windows socket error %d (WSAEOPNOTSUPP)\n \t Operation not supported on socket."},
    {10046, "Windows socket error %d (WSAEPFNOSUPPORT)\n \t Protocol family not supported."},
    {10047, "Windows socket error %d (WSAEAFNOSUPPORT)\n \t Addresses in the specified family cannot be used with "
            "this socket."},
    {10048, "Windows socket error %d (WSAEADDRINUSE)\n \t The specified address is already in use."},
    {10049, "Windows socket error %d (WSAEADDRNOTAVAIL)\n \t The specified address is not available from the local "
            "machine."},
    {10050, "Windows socket error %d (WSAENETDOWN)\n \t Network is down. This error may be reported at any time if "
            "the Windows Sockets implementation detects an underlying failure."},
    {10051, "Windows socket error %d (WSAENETUNREACH)\n \t Network is unreachable."},
    {10052, "Windows socket error %d (WSAENETRESET)\n \t Network dropped connection on reset."},
    {10053, "Windows socket error %d (WSAECONNABORTED)\n \t Software caused connection abort."},
    {10054, "Windows socket error %d (WSAECONNRESET)\n \t Connection reset by peer."},
    {10055, "Windows socket error %d (WSAENOBUFS)\n \t No buffer space is available. The socket cannot be "
            "connected."},
    {10056, "Windows socket error %d (WSAEISCONN)\n \t The socket is already connected."},
    {10057, "Windows socket error %d (WSAENOTCONN)\n \t The socket is not connected."},
    {10058, "Windows socket error %d (WSAESHUTDOWN)\n \t Cannot send after socket shutdown."},
    {10059, "Windows socket error %d (WSAETOOMANYREFS)\n \t Too many references"},
    {10060, "Windows socket error %d (WSAETIMEDOUT)\n \t Connection timed out."},
    {10061, "Windows socket error %d (WSAECONNREFUSED)\n \t Connection refused."},
    {10062, "Windows socket error %d (WSAELOOP)\n \t Too many levels of symbolic links."},
    {10063, "Windows socket error %d (WSAENAMETOOLONG)\n \t File name too long."},
    {10064, "Windows socket error %d (WSAEHOSTDOWN)\n \t Host is down."},
    {10065, "Windows socket error %d (WSAEHOSTUNREACH)\n \t No route to host."},
    {10091, "Windows socket error %d (WSASYSNOTREADY)\n \t Returned by WSAStartup(, indicating that the network "
            "subsystem is unusable."},
    {10092, "Windows socket error %d (WSAVERNOTSUPPORTED)\n \t Returned by WSAStartup(, indicating that the Windows "
            "Sockets DLL cannot support this application."},
    {10093, "Windows socket error %d (WSANOTINITIALISED)\n \t Winsock not initialized. This message is returned by "
            "any function except WSAStartup(, indicating that a successful WSAStartup( has not yet been performed."},
    {10101, "Windows socket error %d (WSAEDISCON)\n \t Disconnect."},
    {11001, "Windows socket error %d (WSAHOST_NOT_FOUND)\n \t Host not found. This message indicates that the key "
            "(name, address, and so on was not found."},
    {11002, "Windows socket error %d (WSATRY_AGAIN)\n \t Nonauthoritative host not found. This error may suggest "
            "that the name service itself is not functioning."},
    {11003, "Windows socket error %d (WSANO_RECOVERY)\n \t Nonrecoverable error. This error may suggest that the "
            "name service itself is not functioning."},
    {11004, "Windows socket error %d (WSANO_DATA)\n \t Valid name, no data record of requested type. This error "
            "indicates that the key (name, address, and so on was not found."},
};

// Has no "%d" and is returned as it stands, so the number does not appear in it; a caller that
// needs the number gets it from GetLastSocketError.
const char kUnknownText[] = "Windows socket error \n \t Unknown error in TCP communication";

}

// Returns a string of its own, which the caller may keep or change without touching the table.
// Building it can allocate and so disturb errno, which is why GetLastSocketErrorText saves and
// restores errno around the call.
std::string KSocketLayerErrorText(int number)
{
    // The rows need no particular order, since the scan compares each in turn and stops at the
    // first match; of two rows with the same number the later would never be used.
    for (const Row& row : kTexts) {
        if (row.number == number) {
            std::string text = row.text;
            // The marker is replaced by hand and the text never serves as a printf format, so any
            // other percent sign would stay as written. For 10061 it is found at offset 21, and
            // its two characters become five digits: "Windows socket error 10061
            // (WSAECONNREFUSED)...". In a row without it, find would give npos and replace would
            // throw std::out_of_range.
            const std::size_t at = text.find("%d");
            text.replace(at, 2, std::to_string(number));
            return text;
        }
    }
    // Reached also on Linux for an errno value that has no Windows counterpart, since the mapping
    // passes such a value through unchanged.
    return kUnknownText;
}
