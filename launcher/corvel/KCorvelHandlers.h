#ifndef KCORVELHANDLERS_H
#define KCORVELHANDLERS_H

#include <cstdint>
#include <string>
#include <vector>

class KCoreEvent;
class KValue;

// The receivers of what the Corvel server sends unasked. A connection only refers to them; what
// a call hands over lives only as long as the call, so a handler copies what it keeps. Their
// results are ignored.

class KStateChangeHandler {
public:
    virtual int OnStateChange(uint16_t state) = 0;

protected:
    ~KStateChangeHandler() = default;
};

class KEventNotificationHandler {
public:
    virtual int OnEventNotification(KCoreEvent* event) = 0;

protected:
    ~KEventNotificationHandler() = default;
};

// One row of a cycle: its channel and its values side by side (null for an empty cell).
struct KCorvelCycleRecord {
    uint16_t channel = 0;
    std::vector<KValue*> values;
};

class KCycleHandler {
public:
    virtual int OnCycle(uint32_t value, const KCorvelCycleRecord& record) = 0;

protected:
    ~KCycleHandler() = default;
};

class KFeedbackMessageHandler {
public:
    virtual int OnFeedbackMessage(uint32_t value, const std::string& text) = 0;

protected:
    ~KFeedbackMessageHandler() = default;
};

#endif
