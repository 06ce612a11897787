/*
 * Puts the server's errors in place under the caller's own code.
 */
#include "launcher/corvel/KCorvelServerErrorTree.h"

#include "error/KErrorHandler.h"
#include "error/KErrorReport.h"

int TakeServerErrorTree(const std::string& errorString, int code, int line, const void* message)
{
    // Runs first, because the cascade entry below goes on top of this tree.
    KErrorHandler::GetInstance()->SetErrorsFromString(errorString);
    return KReportCascade(code, line, message);
}
