#ifndef KRESULTCALLBACKHANDLER_H
#define KRESULTCALLBACKHANDLER_H

// Receives the result of a Corvel request that yields no document: 0 for success, otherwise
// the failure code with the reasons in the calling thread's error tree. Nobody deletes a
// handler through this interface.
class KResultCallbackHandler {
public:
    virtual void OnResult(int code) = 0;

protected:
    ~KResultCallbackHandler() = default;
};

#endif
