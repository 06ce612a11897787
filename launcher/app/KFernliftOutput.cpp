/*
 * Sends the launcher's texts to their channels and words its ends. Both end functions hand the
 * status back, so that a caller can report and return in one statement.
 */
#include "launcher/app/KFernliftOutput.h"

#include "error/KErrorHandler.h"
#include "error/KProcessEnd.h"
#include "util/KDebugOutput.h"

#include <iostream>

namespace {

const char* const kProgram = "Fernlift";

}

void KFernliftWriteLine(const std::string& text)
{
    std::cout << text << std::endl;
}

void KFernliftWriteDebug(const std::string& text)
{
    KDebugOutput(text.c_str());
}

std::string KFernliftErrorMessage()
{
    // One line of codes, however long.
    return KErrorHandler::GetInstance()->GetErrorMessage(-1);
}

int KFernliftEnd(int status, const std::string& why)
{
    KProcessEnd::Write(kProgram, status, KProcessEnd::OneLine(why));
    return status;
}

int KFernliftEndWithErrors(int status, const std::string& why)
{
    // An empty error tree leaves the reason alone, without a trailing colon.
    const std::string errors = KProcessEnd::ErrorTreeText();
    return KFernliftEnd(status, errors.empty() ? why : why + ": " + errors);
}
