#include "launcher/corvel/KCoreEvent.h"

// Known by its record to the classes derived from it, never entered in the registry.
const KClassInfo KCoreEvent::classInfo = {"KCoreEvent", KCoreEvent::kClassNumber, nullptr, &KAnyObject::classInfo,
                                          &KAnyObject::classInfo};
