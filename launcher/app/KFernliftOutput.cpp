#include "launcher/app/KFernliftOutput.h"

#include "error/KErrorHandler.h"
#include "util/KDebugOutput.h"

#include <iostream>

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
