#ifndef KCORVELCONNECTION_H
#define KCORVELCONNECTION_H

#include "launcher/corvel/KCorvelClientInfo.h"
#include "launcher/corvel/KCorvelHandlers.h"

#include <cstdint>
#include <deque>
#include <map>
#include <memory>
#include <string>
#include <utility>
#include <vector>

class KCorvelConnectionClient;
class KResultCallbackHandler;
class KResultDocumentCallbackHandler;

// The asynchronous client of the local Corvel server. It numbers the requests it queues, keeps
// those whose results are outstanding in arrival order, and hands results and the server's
// notifications to the handlers that wait for them while the caller polls HandleEvents (or
// while a queue operation waits for the server's acknowledgement). It sends nothing by itself:
// requests go out through its connection client, which it owns with the client information.
//
// Handlers are only referred to. Each handler list stays in ascending order of address; a
// registration waits in a deferred list until the next event handling outside a callback, and a
// removal leaves a null in its place until then, so that a callback may register and unregister
// handlers while a dispatch walks the lists. Single-threaded; band 1349.
class KCorvelConnection {
public:
    static constexpr int kClassNumber = 1349;

    static constexpr int kErrorHandleEvents = 134900;
    static constexpr int kErrorConnect = 134902;
    static constexpr int kErrorDisconnect = 134903;
    static constexpr int kErrorStateChangeRegistered = 134904;
    static constexpr int kErrorStateChangeNotRegistered = 134905;
    static constexpr int kErrorEventRegistered = 134906;
    static constexpr int kErrorEventNotRegistered = 134907;
    static constexpr int kErrorFeedbackRegistered = 134908;
    static constexpr int kErrorFeedbackNotRegistered = 134909;
    static constexpr int kErrorCycleRegistered = 134910;
    static constexpr int kErrorCycleNotRegistered = 134911;
    static constexpr int kErrorQueueDescribe = 134914;
    static constexpr int kErrorQueueDisable = 134917;
    static constexpr int kErrorResultNoPending = 134927;
    static constexpr int kErrorResultUnexpected = 134928;
    static constexpr int kErrorDocumentNoPending = 134929;
    static constexpr int kErrorDocumentUnexpected = 134930;
    static constexpr int kErrorQueueRemoteUpdate = 134941;

    // timeBudget: milliseconds one HandleEvents may spend on the primary connection, 0 for all
    // that is pending.
    KCorvelConnection(int applicationIdentifier, const std::string& applicationDisplayName,
                      const std::string& applicationVersion, int applicationIntent, uint32_t timeBudget);
    ~KCorvelConnection();
    KCorvelConnection(const KCorvelConnection&) = delete;
    KCorvelConnection& operator=(const KCorvelConnection&) = delete;

    int ConnectToCorvel(const std::string& acceptedAddress, const std::string& acceptedMask,
                        std::string* serverAddress, const std::string& rejectedAddress,
                        const std::string& rejectedMask);
    int DisconnectFromCorvel();
    int HandleEvents();
    int GetServerState() const;
    // Why a server refused the last connect; empty when none did.
    const std::string& GetLastRefusal() const;

    // Each takes the next request id (used up even when the request fails), sends the request
    // and waits for its acknowledgement; the result later reaches the handler (which may be
    // null). 0, 134914, 134917 or 134941.
    int QueueDescribe(KResultDocumentCallbackHandler* handler);
    int QueueDisable(KResultCallbackHandler* handler);
    int QueueRemoteUpdate(KResultCallbackHandler* handler, const std::string& deviceId,
                          const std::string& serialNumber, const std::string& parameters);

    // The request counter, then counted on modulo 65536.
    uint16_t NextRequestId();

    // Registrations: 0, or the root 134904 to 134911 for a duplicate or an unknown handler.
    int RegisterStateChangeHandler(KStateChangeHandler* handler);
    int UnregisterStateChangeHandler(KStateChangeHandler* handler);
    int RegisterEventNotificationHandler(KEventNotificationHandler* handler);
    int UnregisterEventNotificationHandler(KEventNotificationHandler* handler);
    int RegisterCycleHandler(uint16_t channel, uint32_t value, KCycleHandler* handler);
    int UnregisterCycleHandler(uint16_t channel, uint32_t value, KCycleHandler* handler);
    int RegisterFeedbackMessageHandler(uint16_t channel, uint32_t value, KFeedbackMessageHandler* handler);
    int UnregisterFeedbackMessageHandler(uint16_t channel, uint32_t value, KFeedbackMessageHandler* handler);

    // Called by the connection client, one per kind of server message; each returns 0.
    int OnStateChange(uint16_t state);
    int OnEventNotification(KCoreEvent* event);
    int OnResult(uint16_t requestId, int32_t code);
    int OnResultDocument(uint16_t requestId, int32_t code, const std::string& document);
    int OnCycle(uint16_t channel, uint32_t value, int count, KValue* const* cells);
    int OnFeedbackMessage(uint16_t channel, uint32_t value, const std::string& text);
    int OnGrantMeasurementHandle(uint16_t handle);
    int OnRevokeMeasurementHandle(uint16_t handle);

    int32_t GetMeasurementHandle() const { return measurementHandle_; }
    KCorvelClientInfo& GetClientInfo() { return clientInfo_; }
    KCorvelConnectionClient& GetClient() { return *client_; }

private:
    template <class Handler>
    using List = std::vector<Handler*>;
    using Key = std::pair<uint16_t, uint32_t>;

    template <class Handler>
    struct Registry {
        List<Handler> active;
        List<Handler> deferred;
    };
    template <class Handler>
    struct KeyedRegistry {
        std::map<Key, List<Handler>> active;
        std::map<Key, List<Handler>> deferred;
    };

    template <class Handler>
    static int Register(List<Handler>& active, List<Handler>& deferred, Handler* handler, int code);
    template <class Handler>
    static int Unregister(List<Handler>& active, List<Handler>& deferred, Handler* handler, int code);
    template <class Handler, class Call>
    int Dispatch(List<Handler>& handlers, Call call);

    void ApplyDeferredRegistrations();
    void ApplyDeferredRemovals();
    void ResetRequests();

    struct PendingRequest {
        uint16_t id;
        KResultCallbackHandler* handler;
    };
    struct PendingDocumentRequest {
        uint16_t id;
        KResultDocumentCallbackHandler* handler;
    };

    KCorvelClientInfo clientInfo_;
    std::unique_ptr<KCorvelConnectionClient> client_;
    bool inCallback_ = false;
    Registry<KStateChangeHandler> stateChange_;
    Registry<KEventNotificationHandler> eventNotification_;
    KeyedRegistry<KCycleHandler> cycle_;
    KeyedRegistry<KFeedbackMessageHandler> feedback_;
    uint16_t requestCounter_ = 0;
    std::deque<PendingRequest> pending_;
    std::deque<PendingDocumentRequest> pendingDocuments_;
    int32_t measurementHandle_ = -1;
};

#endif
