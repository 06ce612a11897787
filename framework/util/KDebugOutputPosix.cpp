#include "util/KDebugOutput.h"

void KDebugOutput(const char*)
{
}
