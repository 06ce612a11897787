#ifndef BREAKPOINTEXCEPTION_H
#define BREAKPOINTEXCEPTION_H

#include <stdexcept>

// Thrown where the probe side finds itself in a state that its own logic rules out; the main
// loop takes it like a failed step.
class BreakPointException : public std::runtime_error {
public:
    BreakPointException() : std::runtime_error("breakpoint triggered") {}
};

#endif
