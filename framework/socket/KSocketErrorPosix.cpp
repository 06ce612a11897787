/*
 * Turns the platform's error numbers into the shared socket codes. The overload without an
 * argument hands the current errno to the one that takes a number, which looks it up through the
 * side-effect-free table function and logs an event when the result is the unknown code.
 */
#include "socket/KSocketError.h"

#include "log/KLogEvents.h"
#include "socket/KSocketErrorTable.h"

#include <cerrno>

namespace {

// By name, not by value: the numbers differ between architectures. ENFILE and EAFNOSUPPORT
// are deliberately absent and give 4048, though 4053 and 4055 carry their texts.
const KSocketErrorRow kErrnoCodes[] = {
    {EINTR, 4000},           {EBADF, 4001},          {EACCES, 4002},       {EFAULT, 4003},
    {EINVAL, 4004},          {EMFILE, 4005},         {EINPROGRESS, 4006},  {EALREADY, 4007},
    {ENOTSOCK, 4008},        {EDESTADDRREQ, 4009},   {EMSGSIZE, 4010},     {EPROTOTYPE, 4011},
    {ENOPROTOOPT, 4012},     {EPROTONOSUPPORT, 4013}, {ESOCKTNOSUPPORT, 4014}, {EOPNOTSUPP, 4015},
    {EPFNOSUPPORT, 4016},    {EADDRINUSE, 4018},     {EADDRNOTAVAIL, 4019}, {ENETDOWN, 4020},
    {ENETUNREACH, 4021},     {ENETRESET, 4022},      {ECONNABORTED, 4023}, {ECONNRESET, 4024},
    {ENOBUFS, 4025},         {EISCONN, 4026},        {ENOTCONN, 4027},     {ESHUTDOWN, 4028},
    {ETOOMANYREFS, 4029},    {ETIMEDOUT, 4030},      {ECONNREFUSED, 4031}, {ENAMETOOLONG, 4032},
    {EHOSTDOWN, 4033},       {EHOSTUNREACH, 4034},   {ENOTEMPTY, 4035},    {EUSERS, 4037},
    {EDQUOT, 4038},          {ESTALE, 4039},         {EREMOTE, 4040},      {EIO, 4050},
    {EAGAIN, 4051},          {EPIPE, 4052},          {ENOENT, 4054},       {EBUSY, 4056},
    {ELOOP, 4057},           {ENOTDIR, 4058},        {EPERM, 4059},        {EROFS, 4060},
};

const int kUnknownErrorPoint = 1;

}

int ErrnoToT850Error(int number)
{
    // On Linux EWOULDBLOCK has the same value as EAGAIN, so the EAGAIN row gives 4051 for both.
    return KFindSocketErrorCode(kErrnoCodes, number, kSocketErrorUnknown);
}

int SocketErrorToT850Error(int number)
{
    const int code = ErrnoToT850Error(number);
    // No row carries 4048, so this result marks exactly the numbers the table lacks.
    if (code == kSocketErrorUnknown)
        KLogTimingPoint(kSocketErrorClass, kUnknownErrorPoint, number, nullptr);
    return code;
}

int SocketErrorToT850Error()
{
    // A later library call may overwrite errno, so callers must translate before they close or
    // clean up.
    return SocketErrorToT850Error(errno);
}
