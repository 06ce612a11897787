#ifndef RECORDING_CORVEL_CLIENT_H
#define RECORDING_CORVEL_CLIENT_H

// A stand-in for the Corvel connection client: it writes down every operation a message calls
// on it, with its values and the error tree as the call found it, and answers with a chosen
// result. Its client-server connection, when a test gives it one, is a real network object,
// polled through an event handler of its own.

#include "error/KErrorHandler.h"
#include "launcher/corvel/KCoreEvent.h"
#include "launcher/corvel/KCorvelClientInfo.h"
#include "launcher/corvel/KCorvelConnectionClient.h"
#include "launcher/corvel/KValue.h"
#include "message/KMessage.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetTCP.h"

#include <cmath>
#include <cstdio>
#include <memory>
#include <string>
#include <vector>

class RecordingCorvelClient : public KCorvelConnectionClient {
public:
    RecordingCorvelClient() : KCorvelConnectionClient(nullptr, info_, 0) {}

    // The calls in order, as "Operation(value,value)".
    std::vector<std::string> calls;
    // The codes of the error tree, root first, when each call came.
    std::vector<std::vector<int>> trees;
    // What the calls answer: every call, or only the call of that 1-based number when
    // failingCall is set. A failure also starts the error tree with the result.
    int result = 0;
    std::size_t failingCall = 0;

    std::unique_ptr<KNetObjectEthernetTCP> connection;
    std::unique_ptr<KMessageEventHandler<RecordingCorvelClient>> handler;

    void SetConnection(std::unique_ptr<KNetObjectEthernetTCP> net)
    {
        handler.reset();
        connection = std::move(net);
        if (connection)
            handler = std::make_unique<KMessageEventHandler<RecordingCorvelClient>>(this, connection.get());
    }

    // The owner's reaction the event handler calls for each message it receives.
    int ReactToEvent(KMessage* message) { return message->ReactToEvent(static_cast<KCorvelConnectionClient*>(this)); }

    KNetObjectEthernetTCP* GetClientServerConnection() override { return connection.get(); }

    int OnServerDisconnect() override { return Record("OnServerDisconnect()"); }
    int OnStateChange(uint16_t state) override { return Record("OnStateChange(" + std::to_string(state) + ")"); }
    int OnEventNotification(KCoreEvent* event) override
    {
        return Record("OnEventNotification(" + (event ? std::to_string(event->GetClassID()) : std::string("none")) + ")");
    }
    int OnResult(uint16_t requestId, int32_t code) override
    {
        return Record("OnResult(" + std::to_string(requestId) + "," + std::to_string(code) + ")");
    }
    int OnResultDocument(uint16_t requestId, int32_t code, const std::string& document) override
    {
        return Record("OnResultDocument(" + std::to_string(requestId) + "," + std::to_string(code) + "," + document + ")");
    }
    int OnCycle(uint16_t channel, uint32_t value, int count, KValue* const* cells) override
    {
        std::string call = "OnCycle(" + std::to_string(channel) + "," + std::to_string(value) + "," + std::to_string(count);
        for (int i = 0; i < count; ++i)
            call += "," + Cell(cells[i]);
        return Record(call + ")");
    }
    int OnFeedbackMessage(uint16_t channel, uint32_t value, const std::string& text) override
    {
        return Record("OnFeedbackMessage(" + std::to_string(channel) + "," + std::to_string(value) + "," + text + ")");
    }
    int OnGrantMeasurementHandle(uint16_t handle) override
    {
        return Record("OnGrantMeasurementHandle(" + std::to_string(handle) + ")");
    }
    int OnRevokeMeasurementHandle(uint16_t handle) override
    {
        return Record("OnRevokeMeasurementHandle(" + std::to_string(handle) + ")");
    }

    // A cell as "type:value/status/timestamp", or "-" for an empty one. A NaN is written with
    // its sign ("-nan" or "nan") on every platform: C libraries differ in whether they show it.
    static std::string Cell(const KValue* value)
    {
        if (!value)
            return "-";
        char number[32];
        const double v = value->GetValue();
        if (std::isnan(v))
            std::snprintf(number, sizeof number, "%s", std::signbit(v) ? "-nan" : "nan");
        else
            std::snprintf(number, sizeof number, "%g", v);
        char text[96];
        std::snprintf(text, sizeof text, "%d:%s/%d/%d", value->GetType(), number, static_cast<int>(value->GetStatus()),
                      static_cast<int>(value->GetTimestamp()));
        return text;
    }

private:
    int Record(const std::string& call)
    {
        calls.push_back(call);
        std::vector<int> codes;
        const KErrorHandler* tree = KErrorHandler::GetInstance();
        for (int i = 0; i <= tree->GetLastIndex(); ++i)
            codes.push_back(tree->GetErrorCodeAt(i));
        trees.push_back(codes);
        const bool fails = failingCall == 0 ? result != 0 : calls.size() == failingCall;
        if (!fails)
            return 0;
        KErrorHandler::GetInstance()->SetRootError(result, "the client refused");
        return result;
    }

private:
    static inline KCorvelClientInfo info_;
};

#endif
