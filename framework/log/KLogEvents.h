#ifndef KLOGEVENTS_H
#define KLOGEVENTS_H

#include <cstdint>

// The logging statements of the system, by the conventions of the event log: what each event
// type carries in its code, number and object fields.

// Registers the class's name (the first text stays) and logs a Construction event.
void KLogConstruction(int32_t classNumber, const char* className, int32_t line, const void* object);
void KLogDestruction(int32_t classNumber, int32_t line, const void* object);
void KLogStateChange(int32_t classNumber, int32_t newState, int32_t line, const void* object);
// value: 0, or what the caller attaches (a root error code, a message's class number).
void KLogTimingPoint(int32_t classNumber, int32_t point, int32_t value, const void* object);
void KLogAssertion(int32_t line, const void* object);

// Within constructors, destructors and state machines: for this object at this line.
#define K_LOG_CONSTRUCTION(classNumber, className) KLogConstruction((classNumber), (className), __LINE__, this)
#define K_LOG_DESTRUCTION(classNumber) KLogDestruction((classNumber), __LINE__, this)
#define K_LOG_STATE_CHANGE(classNumber, newState) KLogStateChange((classNumber), (newState), __LINE__, this)

#endif
