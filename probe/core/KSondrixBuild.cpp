/*
 * Joins the date and time at which this source file itself was compiled.
 */
#include "probe/core/KSondrixBuild.h"

const char* KSondrixBuild::Text()
{
    return __DATE__ " " __TIME__;
}
