#ifndef KMESSAGEEVENTHANDLER_H
#define KMESSAGEEVENTHANDLER_H

#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "message/KMessage.h"
#include "net/KNetObject.h"
#include "net/KPendingReplyList.h"
#include "util/KClock.h"
#include "util/KTime.h"

#include <algorithm>
#include <cstdint>
#include <memory>

// What every instance of the handler template shares; defined in KMessageEventHandler.cpp.
class KMessageEventHandlerSupport {
public:
    static constexpr int kClassNumber = 170;
    static constexpr int kWaitForReplyPoint = 2;

    static constexpr int kErrorReactToAll = 17000;
    static constexpr int kErrorWaitForReply = 17001;
    static constexpr int kErrorReplyTimeout = 17003;
    static constexpr int kErrorReactToPending = 17004;

    // Result of ReactToPendingEvent when nothing is pending; never an error entry.
    static constexpr int kNothingPending = 17005;

    static void LogConstruction(const void* handler);
    static void LogDestruction(const void* handler);

    // The pause between empty polls of a wait for a reply (the build decides how long).
    static void PauseBetweenPolls(const KClock& clock);
    static int GetPauseMilliseconds();
};

// The pump between one network object and the object that owns the connection. It takes the
// messages from the network object, hands each to the owner's reaction and deletes it
// afterwards, notes when the last message came, and lets the owner wait for the reply to a
// message it has sent while every other message that comes meanwhile is reacted to in order.
//
// Owner needs one operation, `int ReactToEvent(KMessage* message)` (0 for success), which
// lets the message react on the owner; the message stays the handler's. Neither the owner nor
// the network object is owned; nothing runs in the background: the owner polls.
//
// Waiting is meant for non-blocking network objects: on a blocking one, the first empty wait
// of the network object (its root code 2000) ends the wait with 17001. Time limits and the
// receipt stamp are read from the system clock unless the owner hands in another. On the system
// clock a wait for a reply blocks on the connection's socket between empty polls, for at most the
// time left, and wakes as the reply's bytes come; on a clock of the owner's, or on a network
// object without a socket to block on, it pauses instead (PauseBetweenPolls).
template <class Owner>
class KMessageEventHandler {
public:
    static constexpr int kClassNumber = KMessageEventHandlerSupport::kClassNumber;
    static constexpr int kNothingPending = KMessageEventHandlerSupport::kNothingPending;

    // The clock is the system's unless given (not owned; it must outlive the handler).
    KMessageEventHandler(Owner* owner, KNetObject* netObject, const KClock& clock = KClock::System())
        : clock_(&clock), owner_(owner), netObject_(netObject), lastReceipt_(clock_->Now())
    {
        KMessageEventHandlerSupport::LogConstruction(this);
    }

    ~KMessageEventHandler() { KMessageEventHandlerSupport::LogDestruction(this); }

    KMessageEventHandler(const KMessageEventHandler&) = delete;
    KMessageEventHandler& operator=(const KMessageEventHandler&) = delete;

    // The clock of the waits and the receipt stamp from now on; it must outlive the handler.
    void SetClock(const KClock& clock) { clock_ = &clock; }

    // Waits until the message with the reply-to number arrives, reacting to everything that
    // comes first; the reply reaches the owner through its reaction. The number is the one
    // Send gave the request on the same network object. 0, 17001 (receiving or a reaction
    // failed) or 17003 (more than timeout milliseconds elapsed, even when the reply came in
    // the same pass). A wait that fails leaves no entry behind.
    int WaitForReply(uint16_t number, int32_t timeout)
    {
        KLogTimingPoint(kClassNumber, KMessageEventHandlerSupport::kWaitForReplyPoint, timeout, this);
        pendingReplies_.Insert(number);
        const KMillisecondStamp start = clock_->Now();
        bool found = false;
        bool timedOut = false;
        for (;;) {
            KMessage* received = nullptr;
            if (netObject_->Receive(received) != 0) {
                delete received;
                return FailWait(number, KReportCascade(KMessageEventHandlerSupport::kErrorWaitForReply, __LINE__, this));
            }
            if (received) {
                if (React(received) != 0)
                    return FailWait(number, KReportCascade(KMessageEventHandlerSupport::kErrorWaitForReply, __LINE__, this));
                found = pendingReplies_.EraseIfReplied(number);
            } else if (!found) {
                // Until the reply's bytes come or the time is up (a millisecond past it, so that a
                // wait that runs out finds it passed); a pause where that cannot be waited for.
                const long long left = static_cast<long long>(timeout) - clock_->ElapsedSince(start) + 1;
                if (!clock_->WaitForInput(*netObject_, static_cast<int>(std::min<long long>(left, INT32_MAX))))
                    KMessageEventHandlerSupport::PauseBetweenPolls(*clock_);
            }
            timedOut = timedOut || clock_->ElapsedSince(start) > timeout;
            if (timedOut) {
                if (!found)
                    pendingReplies_.EraseAt(pendingReplies_.Find(number));
                return KReportRoot(KMessageEventHandlerSupport::kErrorReplyTimeout, __LINE__, this);
            }
            if (found)
                return 0;
        }
    }

    // Reacts to one message: 0, kNothingPending (nothing added to the error tree) or 17004.
    int ReactToPendingEvent()
    {
        bool messageFailed = false;
        return ReactToNext(messageFailed);
    }

    // Reacts until nothing is pending; 0 or 17000.
    int ReactToAllPendingEvents() { return ReactToSomePendingEvents(0); }

    // Reacts until nothing is pending or the budget in milliseconds is used up (0: no limit);
    // 0 or 17000. Messages may still be pending when the budget ends the call. A failed receive
    // or reaction ends it at once, the messages still unread left for the next call.
    int ReactToSomePendingEvents(unsigned budget)
    {
        return ReactToSomePendingEvents(budget, [] { return true; });
    }

    // The same, and it ends as well after a reaction once goOn() is false: an owner whose
    // reaction gave the connection up reacts to nothing more that came on it.
    template <class GoOn>
    int ReactToSomePendingEvents(unsigned budget, GoOn goOn)
    {
        return ReactToSomePendingEvents(budget, goOn, [] { return false; });
    }

    // The same, but a message that fails need not end it: one whose reaction failed, or one
    // that came whole and could not be read (the network object took it whole and is still in
    // step). onFailedMessage() is called with the failure in the error tree (17004 and 17000 on
    // top of the reaction's or the receive's entries), deals with it, and says whether to read
    // on (true) or to end the call with 17000. Such a message then costs only itself. A receive
    // that fails otherwise still ends the call: the stream is broken or out of step.
    template <class GoOn, class OnFailedMessage>
    int ReactToSomePendingEvents(unsigned budget, GoOn goOn, OnFailedMessage onFailedMessage)
    {
        const KMillisecondStamp start = clock_->Now();
        while (budget == 0 || static_cast<unsigned>(clock_->ElapsedSince(start)) < budget) {
            bool messageFailed = false;
            const int result = ReactToNext(messageFailed);
            if (result == kNothingPending)
                return 0;
            if (result != 0) {
                const int code = KReportCascade(KMessageEventHandlerSupport::kErrorReactToAll, __LINE__, this);
                if (!messageFailed || !onFailedMessage())
                    return code;
            }
            if (!goOn())
                return 0;
        }
        return 0;
    }

    // When the last message was received (the construction time before the first), on the
    // handler's clock.
    const KMillisecondStamp* GetLastReceiptTime() const { return &lastReceipt_; }

    const KPendingReplyList& GetPendingReplies() const { return pendingReplies_; }

private:
    // ReactToPendingEvent, telling a failure that cost only its message (a failed reaction, a
    // message taken whole that could not be read) from one that leaves the stream unusable.
    int ReactToNext(bool& messageFailed)
    {
        messageFailed = false;
        KMessage* received = nullptr;
        if (netObject_->Receive(received) != 0) {
            delete received;
            messageFailed = netObject_->LastReceiveDroppedWholeMessage();
            return KReportCascade(KMessageEventHandlerSupport::kErrorReactToPending, __LINE__, this);
        }
        if (!received)
            return kNothingPending;
        if (React(received) != 0) {
            messageFailed = true;
            return KReportCascade(KMessageEventHandlerSupport::kErrorReactToPending, __LINE__, this);
        }
        return 0;
    }

    // Marks a reply, lets the owner react and deletes the message; the reaction's result.
    int React(KMessage* received)
    {
        const std::unique_ptr<KMessage> message(received);
        lastReceipt_ = clock_->Now();
        pendingReplies_.SetReplied(message->GetReplyToNumber());
        return owner_->ReactToEvent(message.get());
    }

    // A wait that ends in failure can never be answered: its entry goes.
    int FailWait(uint16_t number, int code)
    {
        pendingReplies_.EraseAt(pendingReplies_.Find(number));
        return code;
    }

    KPendingReplyList pendingReplies_;
    const KClock* clock_;
    Owner* owner_;
    KNetObject* netObject_;
    KMillisecondStamp lastReceipt_;
};

#endif
