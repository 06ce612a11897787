#ifndef KINPUTWAIT_H
#define KINPUTWAIT_H

// Something a thread can block on until input comes, such as a connection's socket: what a
// wait on the system clock waits for instead of sleeping between empty polls (KClock).
class KInputWait {
public:
    virtual ~KInputWait() = default;

    // Blocks until input has come or the milliseconds (0 or more) have passed, and tells
    // whether it could: false, at once, where there is nothing to block on.
    virtual bool WaitForInput(int milliseconds) = 0;
};

#endif
