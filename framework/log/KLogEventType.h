/*
 * Defines the codes passed to KLogger::LogEvent as its first argument to tell events apart; timing
 * points are 0, the other types negative.
 */
#ifndef KLOGEVENTTYPE_H
#define KLOGEVENTTYPE_H

#include <cstdint>

// Event types of the event log.
const int32_t kLogRootError = -105;
const int32_t kLogCascadeError = -104;
const int32_t kLogDismissedError = -103;
const int32_t kLogStateChange = -25;
const int32_t kLogNotify = -23;
const int32_t kLogUpdate = -22;
const int32_t kLogConstruction = -14;
const int32_t kLogDestruction = -13;
const int32_t kLogAssertion = -2;
const int32_t kLogTimingPointQuoted = -1;
const int32_t kLogTimingPoint = 0;

#endif
