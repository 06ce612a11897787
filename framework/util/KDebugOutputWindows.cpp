/*
 * Hands a text to the Windows debugger; null writes nothing.
 */
#include "util/KDebugOutput.h"

#include <windows.h>

void KDebugOutput(const char* text)
{
    if (text != nullptr)
        OutputDebugStringA(text);
}
