#ifndef KORVANEAPI_H
#define KORVANEAPI_H

#include "KData.h"
#include "KDataCentroids.h"
#include "KDataPixels.h"
#include "KDataTemperatures.h"
#include "KDeviceStateTypes.h"
#include "KOrvaneAPIExport.h"
#include "KSettings.h"
#include "KSystemInformation.h"

#include <cstdint>
#include <string>

// The one class through which an application drives a measurement: it finds a measuring
// driver and registers with it, keeps the measurement settings and hands out the states and
// identities of the driver's controllers and cameras and the data of each cycle.
//
// Every operation runs on the caller's thread. Operations answer 0 for success and 1 for
// failure (or a bool or a pointer); the reason of a failure stays in the calling thread's
// error tree, read with GetLastErrorCode, GetLastErrorString and HasError on the thread that
// made the call. No exception leaves an operation.
//
// Copies and assignments share one client: the driver connection, the settings records, the
// system information and the data views. The last object that holds them frees them.
class K_ORVANEAPI_EXPORT KOrvaneAPI {
public:
    KOrvaneAPI();
    KOrvaneAPI(const KOrvaneAPI& other);
    ~KOrvaneAPI();
    KOrvaneAPI& operator=(const KOrvaneAPI& other);

    // Finds the drivers (at least one must answer) and registers with one. With the only-local
    // flag of the settings set ("OnlyConnectToLocalDrivers", 1 unless a loaded file says 0) it
    // connects to the driver on this computer, 127.0.0.1, whatever name it is given. Otherwise,
    // when several drivers are listed (those that answered this or any earlier registration),
    // it connects to the one named by its address, and fails for an empty name or one not
    // listed; when only the one that answered is listed, it connects to that one, whatever
    // name it is given.
    // A registration starts from the new driver's state: nothing the previous driver reported
    // (its settings, devices, states, buffer figures, an invalid cycle), nor its stream, the
    // download of its buffered cycles or a measurement this object started there, survives;
    // the application's own settings and data views stay. One that fails before it connects
    // anew changes nothing.
    int RegisterWithDriver(std::string preferredDriver);
    // The number of entries GetDetectedDriverList fills: the drivers that answered, and one
    // empty entry that this call itself adds to the list.
    int GetNumberOfDetectedDrivers();
    // Each entry's address with its terminating NUL into list[i], a caller buffer of 16 bytes
    // per entry; the list is sized by GetNumberOfDetectedDrivers.
    int GetDetectedDriverList(char** list);

    // The settings file; a null name is refused. SetDefaultSettings writes default settings to
    // the file named (an empty name fails), without changing the application's record; they
    // take the place of the settings held only once they are in the file, and a call that
    // fails changes nothing. SaveSettings writes the application's record into the file and
    // LoadSettings reads it and fills the record from it; for these two an empty name is the
    // file last given to LoadSettings, at first "settings.lmx". SaveSettings needs settings to
    // save: loaded, defaulted or given to Initialise.
    int SetDefaultSettings(char* fileName);
    int SaveSettings(char* fileName);
    int LoadSettings(char* fileName);

    // The application's settings record. A record given with SetSettings is returned as it was
    // given until Initialise or SaveSettings has used it (or LoadSettings has replaced it);
    // otherwise the record is filled from the loaded, default or sent settings when there are
    // such.
    KSettings* GetSettings();
    // Copies the record into the application's settings, which Initialise sends and
    // SaveSettings saves; a null record is ignored.
    void SetSettings(KSettings* settings);
    // The settings the driver last reported.
    KSettings* GetDriverSettings();

    int GetNumberOfControllers(int* numberOfControllers);
    // A controller the driver did not report, and any camera but camera 0, is in state 11.
    int GetControllerState(int controller, KControllerState_t* state);
    int GetCameraState(int controller, int camera, KCameraState_t* state);
    // The display name of the current state. With a null buffer, length receives the name's
    // length plus 1; otherwise at most length characters of the name are copied, without a
    // terminator, into the buffer the caller cleared.
    int GetControllerStateName(int controller, char* buffer, int& length);
    int GetCameraStateName(int controller, int camera, char* buffer, int& length);

    // The views of the latest cycle of a controller 0 to 7 (and its camera 0), made by the
    // data the settings request; null for other indexes and for data not requested.
    KData* GetCycleData(uint16_t controller);
    KDataCentroids* GetCycleCentroids(uint16_t controller, uint16_t camera);
    KDataPixels* GetCyclePixels(uint16_t controller, uint16_t camera);
    KDataTemperatures* GetCameraTemperatures(uint16_t controller, uint16_t camera);

    // Hands the driver the application's settings (or, before there are any, continues with
    // the settings another application left in the driver) and makes the data views the
    // settings ask for; a driver that already measures for another application is not
    // initialised again. Views handed out earlier are replaced.
    int Initialise();
    // Starts measuring, unless another application already does, and the stream of cycles.
    int StartMeasurements();
    // Stops the stream, and the measurement when this object started it, when force is set or
    // when no other application still streams.
    int StopMeasurements(bool force);
    // Makes the next cycle available in the data views.
    int NextCycle();
    int ShutDown(int argument);
    int Resume();
    int RunUnitTests();

    bool IsDataValid() const;
    bool IsInStreamState() const;
    bool IsInBufferedMeasureMode() const;
    // The buffer size the driver last reported; 0 before any report.
    uint32_t GetCycleDataBufferSize();
    // The number of cycles the driver holds in a buffered exchange mode, as it answers this
    // request; a driver that answers without the number fails the call (nothing is stored).
    int GetNumberOfBufferedCycles(uint32_t* numberOfCycles);
    // Lets NextCycle take the buffered cycles.
    int EnableBufferedCyclesDownload();

    // The code of the root of the calling thread's error tree.
    int GetLastErrorCode();
    // The calling thread's error message. With a null buffer, length receives the message's
    // length plus 1 and the answer is false; otherwise the buffer of length characters is
    // cleared and receives at most length - 1 of them and a NUL.
    bool GetLastErrorString(char* buffer, int& length);
    // Whether the calling thread's error tree holds the code.
    bool HasError(int code);

    // Asks the device with that hardware serial number, a controller or its camera 0, to start
    // its file-transfer server; the controllers are searched in order, each before its camera,
    // so a camera that has its controller's number is never reached by it.
    // 1 when the request failed, and 1 without an error entry when no device has the number.
    int LaunchFtTool(std::string serialNumber) const;

    // The driver's system information; owned by this object and valid as long as it is.
    KSystemInformation* GetSystemInformation();

private:
    class Client;
    // The launcher's client names the device by its position, which one serial number may not.
    friend class KOrvaneAPIFacadeLaunchClient;

    // LaunchFtTool's request to the device at that position: 0, or 1 when it failed.
    int LaunchFtToolOfController(int controller) const;
    int LaunchFtToolOfCamera(int controller, int camera) const;

    Client* client_;
    bool started_;
};

#endif
