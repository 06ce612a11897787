#ifndef TESTS_EVENT_LOG_SUPPORT_H
#define TESTS_EVENT_LOG_SUPPORT_H

#include "log/KLogger.h"

#include <gtest/gtest.h>

// Only the probe process keeps an event log. A test that reads it skips itself in the other
// builds: the Windows build runs the framework's tests in the launcher's build.
#define K_REQUIRE_EVENT_LOG()                                                                      \
    if (KLogger::GetInstance() == nullptr)                                                         \
    GTEST_SKIP() << "this build keeps no event log"

#endif
