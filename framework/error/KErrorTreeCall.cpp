#include "error/KErrorTreeCall.h"

#include "error/KErrorHandler.h"

KErrorTreeCall::KErrorTreeCall()
{
    KErrorHandler::GetInstance()->BeginCall();
}

KErrorTreeCall::~KErrorTreeCall()
{
    // The thread's tree exists since the constructor: finding it again allocates nothing.
    try {
        KErrorHandler::GetInstance()->EndCall(failed_);
    } catch (...) {
    }
}
