#ifndef KFERNLIFTAPP_H
#define KFERNLIFTAPP_H

#include "launcher/app/KApp.h"
#include "util/KClock.h"

#include <string>

// The launcher: has the one controller or the one camera of the installation start its
// file-transfer server. It asks the Corvel server on this computer first and falls back on the
// client API only when no Corvel server can be reached; the exit code tells the outcome.
//
// Every text of a road goes to standard output as one flushed line, and some failures also to
// the debugger's channel. Standard error carries the usage of a wrong command line, and one
// line that says why with every other end but a success (KFernliftEnd).
class KFernliftApp : public KApp {
public:
    static constexpr const char* kVersion = "2.0.30.1";

    // Exit codes. 6 (several cameras) has no road: only a controller's first camera is read.
    static constexpr int kExitSuccess = 0;
    static constexpr int kExitUsage = 1;
    static constexpr int kExitNoConnection = 2;
    static constexpr int kExitNoController = 3;
    static constexpr int kExitSeveralControllers = 4;
    static constexpr int kExitNoCamera = 5;
    static constexpr int kExitLaunchFailed = 7;
    static constexpr int kExitNoClientApi = 8;
    static constexpr int kExitCorvelNotReady = 9;
    static constexpr int kExitBadDescription = 10;

    // One argument: "CAMERA" in any case selects the camera, any other word the controller.
    // 0, or 1 after the usage.
    int ParseArguments(int argc, char** argv) override;
    // The Corvel road, then the client API's when the first reached no server.
    int Execute() override;
    void Exit() override;

    // 0, 2 (no server reached), 3, 4, 5, 7, 9 or 10.
    int LaunchViaCorvel();
    // 0, 2, 3, 4, 5, 7 or 8.
    int LaunchViaApi();

    // The argument upper-cased, and whether it asks for the camera.
    const std::string& GetDevice() const { return device_; }
    bool IsCameraMode() const { return cameraMode_; }

    // The clock of the Corvel road's waits (connecting, each request's acknowledgement and
    // result): the system's unless a test hands in another, which must outlive the run.
    void SetClock(const KClock& clock) { clock_ = &clock; }

private:
    std::string device_;
    bool cameraMode_ = false;
    // Why the Corvel road connected to no server (none reached, or the one reached refused), for
    // the end of the client API's road.
    std::string corvelFailure_;
    const KClock* clock_ = &KClock::System();
};

#endif
