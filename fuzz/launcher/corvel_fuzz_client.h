#ifndef CORVEL_FUZZ_CLIENT_H
#define CORVEL_FUZZ_CLIENT_H

#include "error/KErrorHandler.h"
#include "launcher/corvel/KCorvelClientInfo.h"
#include "launcher/corvel/KCorvelConnectionClient.h"

#include <cstddef>
#include <functional>

// The connection client the fuzzed messages react on: it takes what they hand over and,
// from the call of the given number on (1 the first, 0 never), refuses.
class FuzzCorvelClient : public KCorvelConnectionClient {
public:
    explicit FuzzCorvelClient(std::size_t refuseFrom)
        : KCorvelConnectionClient(nullptr, info_, 0), refuseFrom_(refuseFrom)
    {
    }

    // Looks at each row a cycle hands over.
    std::function<void(int count, KValue* const* cells)> onRow;

    KNetObjectEthernetTCP* GetClientServerConnection() override { return nullptr; }
    int OnServerDisconnect() override { return Answer(); }
    int OnStateChange(uint16_t) override { return Answer(); }
    int OnEventNotification(KCoreEvent*) override { return Answer(); }
    int OnResult(uint16_t, int32_t) override { return Answer(); }
    int OnResultDocument(uint16_t, int32_t, const std::string&) override { return Answer(); }
    int OnCycle(uint16_t, uint32_t, int count, KValue* const* cells) override
    {
        if (onRow)
            onRow(count, cells);
        return Answer();
    }
    int OnFeedbackMessage(uint16_t, uint32_t, const std::string&) override { return Answer(); }
    int OnGrantMeasurementHandle(uint16_t) override { return Answer(); }
    int OnRevokeMeasurementHandle(uint16_t) override { return Answer(); }

    std::size_t Calls() const { return calls_; }

private:
    static inline KCorvelClientInfo info_;
    int Answer()
    {
        ++calls_;
        if (refuseFrom_ == 0 || calls_ < refuseFrom_)
            return 0;
        KErrorHandler::GetInstance()->SetRootError(4711, "refused");
        return 4711;
    }

    std::size_t refuseFrom_;
    std::size_t calls_ = 0;
};

#endif
