#ifndef KORVANEAPILAUNCHCLIENT_H
#define KORVANEAPILAUNCHCLIENT_H

#include "KOrvaneAPIExport.h"

#include <string>

// The client API as the launcher uses it when it loads the library at run time: the few calls
// of its fallback road, reached through this object's table of virtual calls, so that the
// launcher binds to one exported function alone (KOrvaneAPICreateLaunchClient) and never to
// the exported classes, which have no virtual calls.
//
// The table is the interface: a program built against one build of the library calls into
// another through it. The order of the calls below and the destructor, protected and not
// virtual (it has no place in the table), are part of it; a call is only ever added at the end.
// A program that declares the interface itself copies this declaration as it stands.
//
// The object holds a KOrvaneAPI made on the heap. It is never deleted: it lives until the
// process ends, as the facade of a launcher run does.
class KOrvaneAPILaunchClient {
public:
    // KOrvaneAPI::RegisterWithDriver: 0, or 1 with the reason in the library's error tree.
    virtual int RegisterWithDriver(const std::string& preferredDriver) = 0;
    // KOrvaneAPI::GetLastErrorString.
    virtual bool GetLastErrorString(char* buffer, int& length) = 0;

    // The system information's getters (KSystemInformation).
    virtual int GetNumberOfControllers() = 0;
    virtual std::string GetHardwareSerialNumberController(int controller) = 0;
    virtual std::string GetControllerIpAddress(int controller) = 0;
    virtual unsigned short GetConnectedCameras(int controller) = 0;
    virtual std::string GetHardwareSerialNumberCamera(int controller, int camera) = 0;
    virtual std::string GetCameraIpAddress(int controller, int camera) = 0;

    // KOrvaneAPI::LaunchFtTool: 0 when the device was asked to start its file-transfer server.
    // The launcher names its device by position (below); this call keeps its place in the
    // table for a launcher of another build than the library's.
    virtual int LaunchFtTool(const std::string& serialNumber) = 0;

    // KOrvaneAPI::LaunchFtTool's request to the controller, or to its camera, at that position:
    // 0 when the device was asked to start its file-transfer server. A position names one
    // device, where a camera may have its controller's serial number. A position where there is
    // no device fails with 35328 (no such controller), 35329 (no such controller for the
    // camera) or 35330 (a camera other than camera 0) at the root.
    virtual int LaunchFtToolOfController(int controller) = 0;
    virtual int LaunchFtToolOfCamera(int controller, int camera) = 0;

protected:
    // Nobody deletes the object through this interface.
    ~KOrvaneAPILaunchClient() = default;
};

// The name the launcher looks the creation function up by, and its type.
#define K_ORVANEAPI_LAUNCH_CLIENT_FUNCTION "KOrvaneAPICreateLaunchClient"
typedef KOrvaneAPILaunchClient* (*KOrvaneAPICreateLaunchClientFunction)();

// A new facade on the heap behind the interface; null when it could not be made. No exception
// leaves it.
extern "C" K_ORVANEAPI_EXPORT KOrvaneAPILaunchClient* KOrvaneAPICreateLaunchClient();

#endif
