#ifndef KSYNCHRONOUSCORVELCONNECTION_H
#define KSYNCHRONOUSCORVELCONNECTION_H

#include "launcher/corvel/KResultCallbackHandler.h"
#include "launcher/corvel/KResultDocumentCallbackHandler.h"

#include <cstdint>
#include <memory>
#include <string>

class KClock;
class KCorvelConnection;

// A blocking facade over KCorvelConnection for a program that makes one request at a time:
// each request is queued with the facade's own results handler, then the connection is polled
// (1 ms apart) until the result is in or 5000 ms have passed. The facade does not match results
// to requests: the connection delivers them in request order, so a late result of a request
// whose wait gave up ends the next wait of its kind.
//
// A failure result leaves the codes of the error tree as it stood when the result arrived in
// the result text; a time-out starts a new tree. Single-threaded: results are taken only inside
// the facade's own waits. Band 1352.
class KSynchronousCorvelConnection {
public:
    static constexpr int kErrorHandleEvents = 135200;
    static constexpr int kErrorConnectToCorvel = 135202;
    static constexpr int kErrorDisconnectFromCorvel = 135203;
    static constexpr int kErrorDescribe = 135210;
    static constexpr int kErrorDisable = 135213;
    static constexpr int kErrorLaunchRemoteUpdate = 135220;
    static constexpr int kErrorWaitForResult = 135221;
    static constexpr int kErrorWaitForResultDocument = 135222;
    static constexpr int kErrorWaitForResultTimeout = 135223;
    static constexpr int kErrorWaitForResultDocumentTimeout = 135224;

    static constexpr int kResultTimeoutMs = 5000;

    // The five values go to the connection unchanged: the first four describe the application
    // to the server; timeBudget is what one polling step may spend on the primary connection
    // (0: everything pending).
    KSynchronousCorvelConnection(int applicationIdentifier, const std::string& applicationDisplayName,
                                 const std::string& applicationVersion, int applicationIntent, uint32_t timeBudget);
    // Does not disconnect first: deleting the connection closes it without a word to the server.
    ~KSynchronousCorvelConnection();
    KSynchronousCorvelConnection(const KSynchronousCorvelConnection&) = delete;
    KSynchronousCorvelConnection& operator=(const KSynchronousCorvelConnection&) = delete;

    // Connects to a server whose address passes the filters and subscribes to its
    // notifications; serverAddress, when given, receives the server's address. 0 or 135202.
    int ConnectToCorvel(const std::string& acceptedAddress, const std::string& acceptedMask, std::string* serverAddress,
                        const std::string& rejectedAddress, const std::string& rejectedMask);
    // 0 or 135203.
    int DisconnectFromCorvel();
    // The last state the server reported.
    int GetServerState() const;
    // Why a server refused the last connect, as one line of its error tree; empty when none
    // did. A connect that a server refused still fails as one that found none (134426).
    const std::string& GetLastRefusal() const;

    // Puts the server into a known state. 0, or 135213 over the queueing failure or the wait's.
    int Disable();
    // The server's description; document is written only on success (an empty document
    // included). 0 or 135210.
    int Describe(std::string& document);
    // Asks the server to queue a remote update of the device. 0 or 135220.
    int LaunchRemoteUpdate(std::string deviceId, std::string serialNumber, std::string parameters);

    // Poll until the result (with document) is in. 0; 135221 (135222) for a failure result or a
    // failed polling step; the root 135223 (135224) after 5000 ms without a result.
    int WaitForResult();
    int WaitForResultDocument();

    // The clock of every wait: connecting, the acknowledgement of each request and the wait
    // for its result measure their limits on it and sleep between steps on it. The system's
    // unless a test hands in another, which must outlive the facade.
    void SetClock(const KClock& clock);

private:
    // Writes the results the connection delivers into the facade.
    class ResultsHandler final : public KResultCallbackHandler, public KResultDocumentCallbackHandler {
    public:
        explicit ResultsHandler(KSynchronousCorvelConnection& facade) : facade_(facade) {}
        void OnResult(int code) override;
        void OnResultDocument(int code, const std::string& document) override;

    private:
        KSynchronousCorvelConnection& facade_;
    };

    // Empty for success, otherwise the calling thread's error codes from the root on.
    void RecordResultText(int code);
    // Polls until the flag is set; the codes are the wait's cascade and time-out root.
    int Wait(const bool& arrived, int failureCode, int timeoutCode);

    std::unique_ptr<KCorvelConnection> connection_;
    std::unique_ptr<ResultsHandler> resultsHandler_;
    std::string resultText_;
    bool resultArrived_ = false;
    std::string resultDocument_;
    bool documentArrived_ = false;
    const KClock* clock_;
};

#endif
