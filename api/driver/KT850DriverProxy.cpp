#include "api/driver/KT850DriverProxy.h"

#include "api/data/KCycleData.h"
#include "api/driver/KMessageDriver2DriverProxy_deviceSettings.h"
#include "api/driver/KMessageDriverProxy2Driver_exit.h"
#include "api/driver/KMessageDriverProxy2Driver_getDevicesAndStatus.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessage.h"
#include "message/KMessageDriverProxy2T850Config_driverAlive.h"
#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetTCP.h"

#include <algorithm>

namespace {

// 35324 has no text; 35338 names a case the proxy never reports.
const KErrorRegistrar kErrors[] = {
    {35300, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t(KT850DRIVERPROXY_REGISTERWITHT850DRIVER)", 0},
    {35301, "KT850DriverProxy::ReactToEvent(): Error \n \t(KT850DRIVERPROXY_REACTTOEVENT)", 0},
    {35302, "KT850DriverProxy::GenerateEvent(): Error \n \t(KT850DRIVERPROXY_GENERATEEVENT)", 0},
    {35303, "KT850DriverProxy::ReactToAllPendingEvents(): Error \n \t(KT850DRIVERPROXY_REACTTOALLPENDINGEVENTS)", 0},
    {35312, "KT850DriverProxy::WaitForReply(): Error \n \t(KT850DRIVERPROXY_WAITFORREPLY)", 0},
    {35332, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t No T850Driver found\n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_NODRIVERSFOUND)", 1},
    {35333, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t The preferred T850Driver was not found\n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_PREFERREDDRIVERNOTFOUND)", 1},
    {35337, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t No server ID received from the driver. \n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_NOSERVERIDRECEIVED)", 1},
    {35338, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t No local driver found\n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_NOLOCALDRIVERSFOUND)", 1},
    {35342, "KT850DriverProxy::ReactToAllPendingEvents(): Error \n \t The messageEventHandler object is not allocated. \n \t (KT850DRIVERPROXY_REACTTOALLPENDINGEVENTS_NO_MESSAGE_EVENTHANDLER)", 1},
    {35343, "KT850DriverProxy::WaitForReply(): Error \n \t The messageEventHandler object is not allocated. \n \t (KT850DRIVERPROXY_WAITFORREPLY_NO_MESSAGE_EVENTHANDLER)", 1},
};

// The socket code of a connection the peer reset.
constexpr int kConnectionReset = 4024;

// The command connection: non-blocking, polled. The data connection blocks for up to 0.1 s
// per receive and sends at once.
constexpr int32_t kBufferSize = 40000;
constexpr int32_t kDataMessageLength = 65535;
constexpr int32_t kConnectSeconds = 5;
constexpr uint32_t kReceiveTimeout = 2000;
constexpr uint32_t kSendTimeout = 1000;
constexpr int32_t kDataWaitMicroseconds = 100000;
constexpr int kConnectionPauseMilliseconds = 100;
constexpr int kServerIDPollMilliseconds = 1;

}

KT850DriverProxy::KT850DriverProxy(const std::string& settingsFileName)
    : settingsFileName_(settingsFileName), driverCycleSettings_(std::make_unique<KT850CycleSettings>()),
      driverCameraSettings_(std::make_unique<KT850CameraSettings>(""))
{
    controllerStates_.fill(kUndefinedState);
    cameraStates_.fill(kUndefinedState);
}

KT850DriverProxy::~KT850DriverProxy()
{
    if (commandConnection_) {
        KMessageDriverProxy2Driver_exit exit(serverID_);
        exit.GenerateEvent(this);
    }
}

void KT850DriverProxy::SetClock(const KClock& clock)
{
    KT850DriverNetwork::SetClock(clock);
    if (commandHandler_)
        commandHandler_->SetClock(clock);
}

int KT850DriverProxy::ReactToEvent(KMessage* message)
{
    if (message->ReactToEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorReactToEvent);
    return 0;
}

int KT850DriverProxy::GenerateEvent(KMessage* message)
{
    if (message->GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorGenerateEvent);
    return 0;
}

int KT850DriverProxy::SendCommand(KMessage& command, const KDriverCommandRule& rule)
{
    if (rule.reactToPendingFirst && ReactToAllPendingEvents() != 0)
        return KReportCascade(rule.failureCode, __LINE__, &command);
    if (!commandConnection_)
        return KReportRoot(rule.failureCode, __LINE__, &command);
    if (commandConnection_->Send(&command) != 0)
        return KReportCascade(rule.failureCode, __LINE__, &command);
    if (rule.replyWaitMilliseconds > 0 && WaitForReply(command.GetMessageNumber(), rule.replyWaitMilliseconds) != 0)
        return KReportCascade(rule.failureCode, __LINE__, &command);
    return 0;
}

int KT850DriverProxy::ReactToAllPendingEvents()
{
    if (!commandHandler_)
        return K_ROOT_ERROR(kErrorNoCommandHandlerToReact);
    if (commandHandler_->ReactToAllPendingEvents() != 0) {
        // A driver that reset the connection streams nothing any more.
        if (KErrorHandler::GetInstance()->GetRootErrorCode() == kConnectionReset)
            streamState_ = false;
        return K_CASCADE_ERROR(kErrorReactToAllPendingEvents);
    }
    return 0;
}

int KT850DriverProxy::WaitForReply(uint16_t number, int32_t timeoutMilliseconds)
{
    if (!commandHandler_)
        return K_ROOT_ERROR(kErrorNoCommandHandlerToWait);
    if (commandHandler_->WaitForReply(number, timeoutMilliseconds) != 0)
        return K_CASCADE_ERROR(kErrorWaitForReply);
    return 0;
}

void KT850DriverProxy::AddDetectedDriver(const std::string& address)
{
    if (std::find(detectedDrivers_.begin(), detectedDrivers_.end(), address) == detectedDrivers_.end())
        detectedDrivers_.push_back(address);
}

int KT850DriverProxy::SetConnectedDevices(const KSystemInfoDriver& record)
{
    systemInfo_.CopyFrom(&record);
    SetStatus(1);
    if (Notify() != 0)
        return K_CASCADE_ERROR(kErrorSetConnectedDevices);
    return 0;
}

int KT850DriverProxy::SetDriverSettings(const KMessageDriver2DriverProxy_deviceSettings& reply)
{
    driverCycleSettings_->CopyFrom(&reply.GetCycleSettings());
    driverCameraSettings_->CopyFrom(&reply.GetCameraSettings());
    SetStatus(5);
    return Notify();
}

int KT850DriverProxy::SetDeviceStatus(int n, const int32_t* controllerStates, const int32_t* cameraStates)
{
    SetControllerStates(n, controllerStates);
    for (int i = 0; i < std::min(n, kMaximumControllers); ++i)
        SetCameraState(i, cameraStates[i]);
    SetStatus(4);
    Notify();
    SetDataInvalid(false);
    return 0;
}

void KT850DriverProxy::SetControllerStates(int n, const int32_t* states)
{
    for (int i = 0; i < kMaximumControllers; ++i)
        controllerStates_[i] = i < n ? states[i] : kUndefinedState;
}

void KT850DriverProxy::SetCameraState(int controller, int32_t state)
{
    if (controller >= 0 && controller < kMaximumControllers)
        cameraStates_[controller] = state;
}

int32_t KT850DriverProxy::GetControllerState(int controller) const
{
    if (controller < 0 || controller >= kMaximumControllers || controller >= GetNumberOfControllers())
        return kUndefinedState;
    return controllerStates_[controller];
}

int32_t KT850DriverProxy::GetCameraState(int controller, int camera) const
{
    if (camera != 0 || controller < 0 || controller >= kMaximumControllers)
        return kUndefinedState;
    return cameraStates_[controller];
}

void KT850DriverProxy::SetDataInvalid(bool invalid)
{
    dataInvalid_ = invalid;
    if (invalid)
        streamState_ = false;
}

KCycleData* KT850DriverProxy::GetCycleObject(int controller) const
{
    if (controller < 0 || controller >= kMaximumControllers)
        return nullptr;
    return cycleObjects_[controller].get();
}

int KT850DriverProxy::ReadCycleData()
{
    if (!dataConnection_ || !cycleReceiveTemplate_)
        return K_ROOT_ERROR(kErrorReadCycleData);
    KMessage* received = cycleReceiveTemplate_.get();
    const int result = dataConnection_->Receive(received);
    // A message of another class is taken off the connection and never replaces the template.
    if (received != cycleReceiveTemplate_.get()) {
        delete received;
        if (result == 0)
            return K_ROOT_ERROR(kErrorReadCycleData);
    }
    if (result != 0 || received->ReactToEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorReadCycleData);
    SetStatus(2);
    if (Notify() != 0)
        return K_CASCADE_ERROR(kErrorReadCycleData);
    return 0;
}

int KT850DriverProxy::RegisterWithT850Driver(const std::string& preferredDriver)
{
    serverID_ = 0;
    OpenConfigConnection();

    KMessageDriverProxy2T850Config_driverAlive alive;
    if (alive.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorRegisterWithT850Driver);
    KMessageDriverProxy2T850Config_registerWithDriver registration;
    if (registration.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorRegisterWithT850Driver);

    std::string address;
    const int chosen = ChooseDriver(preferredDriver, address);
    if (chosen != 0)
        return chosen;

    // The handler goes with the connection it polls.
    commandHandler_.reset();
    commandConnection_.reset();
    commandConnection_ = std::make_unique<KNetObjectEthernetTCP>(address, kCommandPort, kBufferSize, kBufferSize,
                                                                 true, false, 0, 0, kConnectSeconds, 0,
                                                                 kReceiveTimeout, kSendTimeout);
    if (!commandConnection_->IsOpen())
        return K_CASCADE_ERROR(kErrorRegisterWithT850Driver);
    GetClock().Sleep(kConnectionPauseMilliseconds);

    dataConnection_.reset();
    dataConnection_ = std::make_unique<KNetObjectEthernetTCP>(address, kDataPort, kBufferSize, kDataMessageLength,
                                                              false, true, 0, kDataWaitMicroseconds,
                                                              kConnectSeconds, 0, kReceiveTimeout, kSendTimeout);
    if (!dataConnection_->IsOpen())
        return K_CASCADE_ERROR(kErrorRegisterWithT850Driver);

    commandHandler_ = std::make_unique<KMessageEventHandler<KT850DriverProxy>>(this, commandConnection_.get());
    commandHandler_->SetClock(GetClock());

    const int serverID = WaitForServerID();
    if (serverID != 0)
        return serverID == kErrorNoServerIDReceived ? serverID : K_CASCADE_ERROR(kErrorRegisterWithT850Driver);

    KMessageDriverProxy2Driver_getDevicesAndStatus devices(serverID_);
    if (devices.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorRegisterWithT850Driver);
    return 0;
}

int KT850DriverProxy::ChooseDriver(const std::string& preferredDriver, std::string& address)
{
    if (onlyLocalDrivers_ != 0) {
        address = kLocalDriverAddress;
        return 0;
    }
    // The list may hold the empty name an application's count added; it names no driver.
    std::vector<std::string> drivers;
    std::copy_if(detectedDrivers_.begin(), detectedDrivers_.end(), std::back_inserter(drivers),
                 [](const std::string& name) { return !name.empty(); });
    if (drivers.size() > 1) {
        if (preferredDriver.empty())
            return K_ROOT_ERROR(kErrorNoDriversFound);
        if (std::find(drivers.begin(), drivers.end(), preferredDriver) == drivers.end())
            return K_ROOT_ERROR(kErrorPreferredDriverNotFound);
        address = preferredDriver;
        return 0;
    }
    // The one driver that answered, not whoever sent the last datagram to the configuration
    // connection.
    if (drivers.empty())
        return K_ROOT_ERROR(kErrorNoDriversFound);
    address = drivers.front();
    return 0;
}

int KT850DriverProxy::WaitForServerID()
{
    const KMillisecondStamp start = GetClock().Now();
    for (;;) {
        if (ReactToAllPendingEvents() != 0)
            return kErrorReactToAllPendingEvents;
        if (serverID_ != 0)
            return 0;
        if (GetClock().ElapsedSince(start) > kServerIDWaitMilliseconds)
            return K_ROOT_ERROR(kErrorNoServerIDReceived);
        GetClock().Sleep(kServerIDPollMilliseconds);
    }
}
