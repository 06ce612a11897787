/*
 * Holds one table that ties each message class to its numbers, a factory and the expected bytes of
 * its default body. Defaults() builds the table on its first call and hands out the same constant
 * vector from then on. Make() supplies each row's factory, which hides the concrete class behind
 * one signature so that a caller can loop over all rows without naming a type. No message exists
 * until a row's factory is called.
 */
#ifndef CORVEL_CLIENT_DEFAULTS_H
#define CORVEL_CLIENT_DEFAULTS_H

// The 25 classes of the client's messages to the Corvel server, each with how its default
// object is made, its registered base and the bytes of its default body.

#include "framework/message/message_body_support.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_acknowledgment.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_controlMessage.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_disconnect.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_dumpLog.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_joinMeasurementRun.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_ping.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionDisable.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionKill.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionResume.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionArm.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionDisarm.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionSample.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionStart.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueInputActionStop.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionSample.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionStart.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_queueOutputActionStop.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToNotifications.h"
#include "launcher/corvel/KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup.h"

#include <cstdint>
#include <functional>
#include <vector>

namespace corvelclient {

// A constexpr at namespace scope has internal linkage, so several source files can include this
// header without a clash.
constexpr uint8_t kZero = 0;

// T needs a default constructor, and a pointer to it must be accepted by MessagePtr. The lambda
// captures nothing, so it can be copied and called any number of times, and each call allocates a
// new object.
template <class T>
inline std::function<MessagePtr()> Make()
{
    return [] { return MessagePtr(new T); };
}

// A class of the family: how its default object is made, its registered base and the bytes
// of its default body.
struct Default {
    // The part of the class name after "KMessageCorvelClient2CorvelServer_".
    const char* name;
    // Runs without gaps or repeats from 1380 for ping to 1404 for queueGlobalActionRemoteUpdate.
    // This field and the next are both int, so swapping them in a row would still compile.
    int classNumber;
    // Cannot be derived from the class number: 1402 and 1404 have base 153, while 1403 between
    // them has 155.
    int base;
    // Gives a fresh object per call, so changes made to one message do not reach the next.
    std::function<MessagePtr()> make;
    // Empty for ping, disconnect and acknowledgment. Only controlMessage and
    // queueGlobalActionRemoteUpdate expect bytes other than zero.
    Bytes body;
};

// Because the function is inline, its static table is shared by every source file that includes
// the header. The reference stays valid between calls, and nobody can alter the rows through it.
inline const std::vector<Default>& Defaults()
{
    // These locals are made anew on every call but are read only when the table is first built.
    // The rows hold copies, so nothing in the table refers to them after the return.
    const Bytes z2(2, kZero);
    const Bytes z4(4, kZero);
    const Bytes z6(6, kZero);
    const Bytes z8(8, kZero);
    // Initialised once, on the first call, and since C++11 that is safe even with several threads.
    // Rows are filled by position, so a new field in Default has to go last or every row must
    // change. A new class needs its header included above as well as a row here.
    static const std::vector<Default> defaults = {
        {"ping", 1380, 151, Make<KMessageCorvelClient2CorvelServer_ping>(), {}},
        {"disconnect", 1381, 151, Make<KMessageCorvelClient2CorvelServer_disconnect>(), {}},
        {"acknowledgment", 1382, 152, Make<KMessageCorvelClient2CorvelServer_acknowledgment>(), {}},
        {"subscribeToNotifications", 1383, 155, Make<KMessageCorvelClient2CorvelServer_subscribeToNotifications>(), z6},
        {"joinMeasurementRun", 1384, 155, Make<KMessageCorvelClient2CorvelServer_joinMeasurementRun>(), z2},
        {"controlMessage", 1385, 155, Make<KMessageCorvelClient2CorvelServer_controlMessage>(), {0xFF, 0xFF, 0x00, 0x00}},
        {"queueGlobalActionEnumerate", 1386, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionEnumerate>(), z2},
        {"queueGlobalActionDescribe", 1387, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionDescribe>(), z2},
        {"queueGlobalActionInitialise", 1388, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionInitialise>(), z4},
        {"queueGlobalActionResume", 1389, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionResume>(), z2},
        {"queueGlobalActionDisable", 1390, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionDisable>(), z2},
        {"queueGlobalActionShutdown", 1391, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionShutdown>(), z2},
        {"queueInputActionArm", 1392, 155, Make<KMessageCorvelClient2CorvelServer_queueInputActionArm>(), z4},
        {"queueInputActionStart", 1393, 155, Make<KMessageCorvelClient2CorvelServer_queueInputActionStart>(), z4},
        {"queueInputActionSample", 1394, 155, Make<KMessageCorvelClient2CorvelServer_queueInputActionSample>(), z4},
        {"queueInputActionStop", 1395, 155, Make<KMessageCorvelClient2CorvelServer_queueInputActionStop>(), z4},
        {"queueInputActionDisarm", 1396, 155, Make<KMessageCorvelClient2CorvelServer_queueInputActionDisarm>(), z4},
        {"queueOutputActionStart", 1397, 155, Make<KMessageCorvelClient2CorvelServer_queueOutputActionStart>(), z8},
        {"queueOutputActionSample", 1398, 155, Make<KMessageCorvelClient2CorvelServer_queueOutputActionSample>(), z8},
        {"queueOutputActionStop", 1399, 155, Make<KMessageCorvelClient2CorvelServer_queueOutputActionStop>(), z8},
        {"subscribeToOutputChannelGroup", 1400, 155, Make<KMessageCorvelClient2CorvelServer_subscribeToOutputChannelGroup>(), z8},
        {"subscribeToFeedbackChannel", 1401, 155, Make<KMessageCorvelClient2CorvelServer_subscribeToFeedbackChannel>(), z8},
        {"dumpLog", 1402, 153, Make<KMessageCorvelClient2CorvelServer_dumpLog>(), {0x00, 0x00}},
        {"queueGlobalActionKill", 1403, 155, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionKill>(), z2},
        {"queueGlobalActionRemoteUpdate", 1404, 153, Make<KMessageCorvelClient2CorvelServer_queueGlobalActionRemoteUpdate>(),
         {0x01, 0x00, 0x20, 0x00, 0x00}},
    };
    return defaults;
}

}

#endif
