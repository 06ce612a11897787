#ifndef KT850DRIVERPROXY_H
#define KT850DRIVERPROXY_H

#include "api/driver/KDriverCommandRule.h"
#include "api/driver/KT850DriverNetwork.h"
#include "api/settings/KSystemInfoDriver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <string>
#include <vector>

class KCycleData;
class KMessageDriver2DriverProxy_deviceSettings;
class KNetObjectEthernetTCP;
class KT850CameraSettings;
class KT850CycleSettings;
template <class Owner>
class KMessageEventHandler;

// The client API's end of the measuring driver: it finds the drivers through their
// configuration service, registers with one over a command connection (commands and their
// replies) and a data connection (cycles), and keeps what the driver reports: the server ID
// it put into every command, the devices, their states and the driver's settings.
//
// Everything runs on the caller's thread: the proxy polls its connections while it waits for
// a reply, and reacts to every message that comes meanwhile in the order it came. Commands are
// messages that send themselves through SendCommand; replies react on the proxy.
//
// At most eight controllers with one camera each are kept; a driver that reports more is
// served for the first eight.
class KT850DriverProxy : public KT850DriverNetwork {
public:
    static constexpr int kClassNumber = 353;
    static constexpr int kErrorRegisterWithT850Driver = 35300;
    static constexpr int kErrorReactToEvent = 35301;
    static constexpr int kErrorGenerateEvent = 35302;
    static constexpr int kErrorReactToAllPendingEvents = 35303;
    static constexpr int kErrorWaitForReply = 35312;
    static constexpr int kErrorReadCycleData = 35314;
    static constexpr int kErrorSetConnectedDevices = 35324;
    static constexpr int kErrorNoDriversFound = 35332;
    static constexpr int kErrorPreferredDriverNotFound = 35333;
    static constexpr int kErrorNoServerIDReceived = 35337;
    static constexpr int kErrorNoCommandHandlerToReact = 35342;
    static constexpr int kErrorNoCommandHandlerToWait = 35343;

    static constexpr int kMaximumControllers = 8;
    static constexpr int32_t kUndefinedState = 11;

    static constexpr uint16_t kCommandPort = 50010;
    static constexpr uint16_t kDataPort = 50011;
    static constexpr const char* kLocalDriverAddress = "127.0.0.1";
    static constexpr int32_t kServerIDWaitMilliseconds = 5000;

    // The settings file is the one SaveSettings and LoadSettings use when given no name.
    explicit KT850DriverProxy(const std::string& settingsFileName = "settings.lmx");

    // Tells a registered driver that this client goes (exit, without waiting for anything).
    ~KT850DriverProxy() override;

    // Finds the drivers, chooses one (the local driver when only local drivers are wanted;
    // among several, the preferred one) and opens the command and data connections to it,
    // then takes its server ID, devices and states. 0, or 35300 above the failed step, or one
    // of 35332, 35333, 35337 as root. Earlier connections are replaced as the steps reach them.
    int RegisterWithT850Driver(const std::string& preferredDriver);

    // Reacts to every message waiting on the command connection; 0, 35342 (not registered) or
    // 35303. A connection reset by the driver ends the stream state.
    int ReactToAllPendingEvents();

    // Waits up to the limit for the reply to the command with that message number, reacting
    // to everything that comes first; 0, 35343 (not registered) or 35312.
    int WaitForReply(uint16_t number, int32_t timeoutMilliseconds);

    // The message reacts on, or sends itself for, this proxy; 0, or 35301 / 35302 on top.
    int ReactToEvent(KMessage* message) override;
    int GenerateEvent(KMessage* message) override;

    // The steps every command takes (KDriverCommandRule); 0 or the rule's failure code. The
    // command's own code is the root when there is no command connection to send it on.
    int SendCommand(KMessage& command, const KDriverCommandRule& rule);

    void SetClock(const KClock& clock) override;

    KNetObjectEthernetTCP* GetCommandConnection() const { return commandConnection_.get(); }
    KNetObjectEthernetTCP* GetDataConnection() const { return dataConnection_.get(); }

    uint16_t GetServerID() const { return serverID_; }
    void SetServerID(uint16_t serverID) { serverID_ = serverID; }

    // The addresses of the drivers that answered, in the order of their first answer, each
    // once; never cleared.
    void AddDetectedDriver(const std::string& address);
    int GetNumberOfDetectedDrivers() const { return static_cast<int>(detectedDrivers_.size()); }
    std::vector<std::string> GetDetectedDriverList() const { return detectedDrivers_; }

    // Non-zero: registration connects to the driver on this computer, whoever answered.
    uint16_t GetOnlyConnectToLocalDrivers() const { return onlyLocalDrivers_; }

    // What the driver reported of itself and its devices (the client API's own defaults
    // before that), and the number of controllers it reported (which may exceed eight).
    const KSystemInfoDriver& GetSystemInfoDriver() const { return systemInfo_; }
    KSystemInfoDriver& GetSystemInfoDriver() { return systemInfo_; }
    int32_t GetNumberOfControllers() const { return systemInfo_.GetNumberOfControllers(); }

    // Takes a copy of the driver's record, sets the status word 1 and notifies; 0 or 35324.
    int SetConnectedDevices(const KSystemInfoDriver& record);

    // The user's settings (none until loaded, defaulted or handed over) and the settings the
    // driver last reported.
    KT850CycleSettings* GetCycleSettings() const { return userCycleSettings_.get(); }
    KT850CameraSettings* GetCameraSettings() const { return userCameraSettings_.get(); }
    const KT850CycleSettings& GetDriverCycleSettings() const { return *driverCycleSettings_; }
    const KT850CameraSettings& GetDriverCameraSettings() const { return *driverCameraSettings_; }

    // Takes the settings of the driver's deviceSettings reply, sets the status word 5 and
    // notifies; the notification's result.
    int SetDriverSettings(const KMessageDriver2DriverProxy_deviceSettings& reply);

    // The states of a Status reply: n controller states (the others of the eight become 11)
    // and the camera state of each of those controllers; then the status word 4, a
    // notification, and the data count as valid again. 0.
    int SetDeviceStatus(int n, const int32_t* controllerStates, const int32_t* cameraStates);
    void SetControllerStates(int n, const int32_t* states);
    void SetCameraState(int controller, int32_t state);

    // 11 for a controller the driver did not report or beyond the eighth, and for any camera
    // but camera 0.
    int32_t GetControllerState(int controller) const;
    int32_t GetCameraState(int controller, int camera) const;

    void SetBufferSize(uint32_t size) { bufferSize_ = size; }
    uint32_t GetBufferSize() const { return bufferSize_; }
    void SetNumberOfBufferedCycles(uint32_t count) { numberOfBufferedCycles_ = count; }
    uint32_t GetStoredNumberOfBufferedCycles() const { return numberOfBufferedCycles_; }

    // Invalid data also ends the stream state.
    void SetDataInvalid(bool invalid);
    bool IsDataInvalid() const { return dataInvalid_; }

    // Whether the driver streams cycles to this proxy.
    bool IsInStreamState() const { return streamState_; }
    void SetStreamState(bool streaming) { streamState_ = streaming; }

    // The cycle object of a controller; null before the driver was initialised and for an
    // index outside 0 to 7.
    KCycleData* GetCycleObject(int controller) const;

    // Takes the next cycle from the data connection into the proxy's cycle objects, sets the
    // status word 2 and notifies; 0 or 35314.
    int ReadCycleData();

private:
    // The driver's address by the only-local flag, the detected drivers and the preferred
    // name; 0, 35332 or 35333 (root).
    int ChooseDriver(const std::string& preferredDriver, std::string& address);

    // Waits until the driver has sent its server ID; 0, 35337 (root) or 35303.
    int WaitForServerID();

    std::unique_ptr<KNetObjectEthernetTCP> commandConnection_;
    std::unique_ptr<KNetObjectEthernetTCP> dataConnection_;
    std::unique_ptr<KMessageEventHandler<KT850DriverProxy>> commandHandler_;
    uint16_t serverID_ = 0;
    std::vector<std::string> detectedDrivers_;
    std::string settingsFileName_;
    std::unique_ptr<KT850CycleSettings> userCycleSettings_;
    std::unique_ptr<KT850CameraSettings> userCameraSettings_;
    uint16_t onlyLocalDrivers_ = 1;
    uint32_t bufferSize_ = 0;
    uint32_t numberOfBufferedCycles_ = 0;
    std::unique_ptr<KT850CycleSettings> driverCycleSettings_;
    std::unique_ptr<KT850CameraSettings> driverCameraSettings_;
    KSystemInfoDriver systemInfo_;
    std::array<int32_t, kMaximumControllers> controllerStates_;
    std::array<int32_t, kMaximumControllers> cameraStates_;
    bool streamState_ = false;
    bool dataInvalid_ = false;
    // The message every cycle is decoded into, made by InitialiseDriver.
    std::unique_ptr<KMessage> cycleReceiveTemplate_;
    std::array<std::unique_ptr<KCycleData>, kMaximumControllers> cycleObjects_;
};

#endif
