#ifndef KCOREEVENT_H
#define KCOREEVENT_H

#include "object/KAnyObject.h"

#include <cstdint>

class KMessageReader;

// The base of the events the Corvel server forwards in its notifications. Event classes come
// from elsewhere: a notification makes its event by class number, so only a registered class
// derived from this one is taken. This base itself stays out of the registry: the launcher
// knows no events, and a notification naming this class is refused like any other.
class KCoreEvent : public KAnyObject {
    K_DECLARE_ABSTRACT_CLASS(KCoreEvent)

public:
    static constexpr int kClassNumber = 1146;

    // Reads the event's body at the reader; 0 or an error code with the tree started.
    virtual int Decode(KMessageReader& reader) = 0;

    // The bytes of the body Decode read.
    virtual uint16_t GetBodyLength() const = 0;
};

#endif
