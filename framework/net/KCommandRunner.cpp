/*
 * Provides one shared static runner, which callers must not delete.
 */
#include "net/KCommandRunner.h"

KCommandRunner* KCommandRunner::GetSystemRunner()
{
    static KCommandRunner runner;
    return &runner;
}
