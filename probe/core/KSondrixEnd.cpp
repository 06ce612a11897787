/*
 * Puts the name Sondrix in front of the process's closing line and leaves the wording and the
 * error tree to KProcessEnd.
 */
#include "probe/core/KSondrixEnd.h"

#include "error/KProcessEnd.h"

namespace {

const char* const kProgram = "Sondrix";

}

void KSondrixEnd::Write(int status, const std::string& why)
{
    KProcessEnd::Write(kProgram, status, why);
}

void KSondrixEnd::WriteWithErrors(int status, const std::string& why)
{
    KProcessEnd::WriteWithErrors(kProgram, status, why);
}

std::string KSondrixEnd::RootErrorText()
{
    return KProcessEnd::RootErrorText();
}
