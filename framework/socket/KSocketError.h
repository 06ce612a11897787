#ifndef KSOCKETERROR_H
#define KSOCKETERROR_H

// Every failure of the operating system's socket interface becomes one socket error code,
// 4000 to 4060, the same on every platform; the codes and their texts are registered by
// KSocketError.cpp. The translation keeps no state and leaves the error tree alone.

const int kSocketErrorClass = 40;
const int kSocketErrorInterrupted = 4000;     // T850_EINTR
const int kSocketErrorBadDescriptor = 4001;   // T850_EBADF
const int kSocketErrorConnectionRefused = 4031;  // T850_ECONNREFUSED
const int kSocketErrorUnknown = 4048;         // T850_SOMESOCKETERROR
const int kSocketErrorWouldBlock = 4051;      // T850_EWOULDBLOCK

// The code of an error number of this platform; any number outside the table gives 4048 and,
// where there is an event log, a Timing_point event (class 40, point 1) that keeps the number.
int SocketErrorToT850Error(int number);

// The same for the calling thread's current error number.
int SocketErrorToT850Error();

// The tables themselves, free of side effects: the Linux error numbers, and the Windows socket
// library's errors with its start-up errors (4100 to 4105). Unknown numbers give 4048 (4105).
int ErrnoToT850Error(int number);
int WsaErrorToT850Error(int wsaError);
int WsaStartupErrorToT850Error(int wsaError);

#endif
