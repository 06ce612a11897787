// The Windows socket library's error numbers and the codes they map to. Pure data, so that the
// table is built and checked on every platform; the numbers are the library's own values.

#include "socket/KSocketError.h"
#include "socket/KSocketErrorTable.h"

namespace {

// WSAEAFNOSUPPORT (10047) is deliberately absent and gives 4048.
const KSocketErrorRow kWsaCodes[] = {
    {10004, 4000}, // WSAEINTR
    {10009, 4001}, // WSAEBADF
    {10013, 4002}, // WSAEACCES
    {10014, 4003}, // WSAEFAULT
    {10022, 4004}, // WSAEINVAL
    {10024, 4005}, // WSAEMFILE
    {10036, 4006}, // WSAEINPROGRESS
    {10037, 4007}, // WSAEALREADY
    {10038, 4008}, // WSAENOTSOCK
    {10039, 4009}, // WSAEDESTADDRREQ
    {10040, 4010}, // WSAEMSGSIZE
    {10041, 4011}, // WSAEPROTOTYPE
    {10042, 4012}, // WSAENOPROTOOPT
    {10043, 4013}, // WSAEPROTONOSUPPORT
    {10044, 4014}, // WSAESOCKTNOSUPPORT
    {10045, 4015}, // WSAEOPNOTSUPP
    {10046, 4016}, // WSAEPFNOSUPPORT
    {10048, 4018}, // WSAEADDRINUSE
    {10049, 4019}, // WSAEADDRNOTAVAIL
    {10050, 4020}, // WSAENETDOWN
    {10051, 4021}, // WSAENETUNREACH
    {10052, 4022}, // WSAENETRESET
    {10053, 4023}, // WSAECONNABORTED
    {10054, 4024}, // WSAECONNRESET
    {10055, 4025}, // WSAENOBUFS
    {10056, 4026}, // WSAEISCONN
    {10057, 4027}, // WSAENOTCONN
    {10058, 4028}, // WSAESHUTDOWN
    {10059, 4029}, // WSAETOOMANYREFS
    {10060, 4030}, // WSAETIMEDOUT
    {10061, 4031}, // WSAECONNREFUSED
    {10063, 4032}, // WSAENAMETOOLONG
    {10064, 4033}, // WSAEHOSTDOWN
    {10065, 4034}, // WSAEHOSTUNREACH
    {10066, 4035}, // WSAENOTEMPTY
    {10067, 4036}, // WSAEPROCLIM
    {10068, 4037}, // WSAEUSERS
    {10069, 4038}, // WSAEDQUOT
    {10070, 4039}, // WSAESTALE
    {10071, 4040}, // WSAEREMOTE
    {10101, 4041}, // WSAEDISCON
    {10102, 4042}, // WSAENOMORE
    {10103, 4043}, // WSAECANCELLED
    {10104, 4044}, // WSAEINVALIDPROCTABLE
    {10105, 4045}, // WSAEINVALIDPROVIDER
    {10106, 4046}, // WSAEPROVIDERFAILEDINIT
    {10112, 4047}, // WSAEREFUSED
    {10093, 4049}, // WSANOTINITIALISED
    {10035, 4051}, // WSAEWOULDBLOCK
};

const KSocketErrorRow kWsaStartupCodes[] = {
    {10091, 4100}, // WSASYSNOTREADY
    {10092, 4101}, // WSAVERNOTSUPPORTED
    {10036, 4102}, // WSAEINPROGRESS
    {10067, 4103}, // WSAEPROCLIM
    {10014, 4104}, // WSAEFAULT
};

const int kStartupErrorUnknown = 4105;

}

int WsaErrorToT850Error(int wsaError)
{
    return KFindSocketErrorCode(kWsaCodes, wsaError, kSocketErrorUnknown);
}

int WsaStartupErrorToT850Error(int wsaError)
{
    return KFindSocketErrorCode(kWsaStartupCodes, wsaError, kStartupErrorUnknown);
}
