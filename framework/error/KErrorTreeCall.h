#ifndef KERRORTREECALL_H
#define KERRORTREECALL_H

// One call of an interface whose every failure starts an error tree of its own, whatever an
// earlier call left in the calling thread's tree: its root is what failed in this call, never
// an earlier call's cause. A call that succeeds leaves the tree as it found it, or what it met
// on its way. Made at the call's entry and ended with it; a call that never says it succeeded
// (an exception left it) counts as failed.
class KErrorTreeCall {
public:
    KErrorTreeCall();
    ~KErrorTreeCall();
    KErrorTreeCall(const KErrorTreeCall&) = delete;
    KErrorTreeCall& operator=(const KErrorTreeCall&) = delete;

    // The call's result, 0 for success, passed on.
    int Result(int result)
    {
        failed_ = result != 0;
        return result;
    }

private:
    bool failed_ = true;
};

#endif
