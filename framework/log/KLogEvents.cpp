/*
 * Turns logging calls into KLogger events, with the object passed as the value KLogger::Identity
 * gives for it. The construction event also registers the class name under the class number.
 */
#include "log/KLogEvents.h"

#include "log/KLogEventType.h"
#include "log/KLogger.h"

void KLogConstruction(int32_t classNumber, const char* className, int32_t line, const void* object)
{
    // Without a logger instance neither the name nor the event is passed on.
    if (!KLogger::GetInstance())
        return;
    KLogger::RegisterClassName(classNumber, className);
    KLogger::LogEvent(kLogConstruction, 0, classNumber, line, KLogger::Identity(object), 0);
}

void KLogDestruction(int32_t classNumber, int32_t line, const void* object)
{
    KLogger::LogEvent(kLogDestruction, 0, classNumber, line, KLogger::Identity(object), 0);
}

void KLogStateChange(int32_t classNumber, int32_t newState, int32_t line, const void* object)
{
    KLogger::LogEvent(kLogStateChange, newState, classNumber, line, KLogger::Identity(object), 0);
}

void KLogTimingPoint(int32_t classNumber, int32_t point, int32_t value, const void* object)
{
    // The point number takes the place that holds the line in the other events, and the value
    // takes that of the new state.
    KLogger::LogEvent(kLogTimingPoint, value, classNumber, point, KLogger::Identity(object), 0);
}

void KLogAssertion(int32_t line, const void* object)
{
    KLogger::LogEvent(kLogAssertion, 0, 0, line, KLogger::Identity(object), 0);
}
