#include "api/driver/KT850DriverProxy.h"

#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KT850CameraTemperature.h"
#include "api/data/KT850CycleCentroid.h"
#include "api/data/KT850CyclePixel.h"
#include "api/driver/KCycleDataBuffer.h"
#include "api/driver/KCycleDataBufferElement.h"
#include "api/driver/KDriverObserverBufferedCycleData.h"
#include "api/driver/KMessageDriver2DriverProxy_CycleData.h"
#include "api/driver/KMessageDriver2DriverProxy_deviceSettings.h"
#include "api/driver/KMessageDriverProxy2Driver_Initialise.h"
#include "api/driver/KMessageDriverProxy2Driver_InitialiseDriver.h"
#include "api/driver/KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles.h"
#include "api/driver/KMessageDriverProxy2Driver_RunUnitTests.h"
#include "api/driver/KMessageDriverProxy2Driver_enableBufferedCyclesDownload.h"
#include "api/driver/KMessageDriverProxy2Driver_exit.h"
#include "api/driver/KMessageDriverProxy2Driver_fileTransferCamera.h"
#include "api/driver/KMessageDriverProxy2Driver_fileTransferController.h"
#include "api/driver/KMessageDriverProxy2Driver_getDevicesAndStatus.h"
#include "api/driver/KMessageDriverProxy2Driver_nextCycle.h"
#include "api/driver/KMessageDriverProxy2Driver_resume.h"
#include "api/driver/KMessageDriverProxy2Driver_shutdown.h"
#include "api/driver/KMessageDriverProxy2Driver_startMeasuring.h"
#include "api/driver/KMessageDriverProxy2Driver_startStream.h"
#include "api/driver/KMessageDriverProxy2Driver_stopMeasuring.h"
#include "api/driver/KMessageDriverProxy2Driver_stopStream.h"
#include "api/net/KT850FTSocket.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "message/KMessage.h"
#include "message/KMessageDriverProxy2T850Config_driverAlive.h"
#include "message/KMessageDriverProxy2T850Config_registerWithDriver.h"
#include "net/KMessageEventHandler.h"
#include "net/KNetObjectEthernetTCP.h"
#include "probe/core/KSystemInfoCamera.h"
#include "probe/core/KSystemInfoController.h"
#include "util/KNewFile.h"

#include <algorithm>
#include <cstdio>
#include <exception>
#include <limits>

namespace {

// 35324 has no text; 35338 names a case the proxy never reports.
const KErrorRegistrar kErrors[] = {
    {35300, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t(KT850DRIVERPROXY_REGISTERWITHT850DRIVER)", 0},
    {35301, "KT850DriverProxy::ReactToEvent(): Error \n \t(KT850DRIVERPROXY_REACTTOEVENT)", 0},
    {35302, "KT850DriverProxy::GenerateEvent(): Error \n \t(KT850DRIVERPROXY_GENERATEEVENT)", 0},
    {35303, "KT850DriverProxy::ReactToAllPendingEvents(): Error \n \t(KT850DRIVERPROXY_REACTTOALLPENDINGEVENTS)", 0},
    {35312, "KT850DriverProxy::WaitForReply(): Error \n \t(KT850DRIVERPROXY_WAITFORREPLY)", 0},
    {35305, "KT850DriverProxy::InitialiseDriver(): Error \n \t(KT850DRIVERPROXY_INITIALISEDRIVER)", 0},
    {35313, "KT850DriverProxy::NextCycle(): Error \n \t(KT850DRIVERPROXY_NEXTCYCLE)", 0},
    {35314, "KT850DriverProxy::ReadCycleData(): Error \n \t(KT850DRIVERPROXY_READCYCLEDATA)", 0},
    {35315, "KT850DriverProxy::NextCycle(): Error. An invalid data cycle has\n\t  been received. (KT850DRIVERPROXY_INVALIDDATACYCLE)", 1},
    {35321, "KT850DriverProxy::NextCycleOne(): Error \n \t(KT850DRIVERPROXY_NEXTCYCLEONE)", 0},
    {35322, "KT850DriverProxy::NextCycleAll(): Error \n \t(KT850DRIVERPROXY_NEXTCYCLEALL)", 0},
    {35323, "KT850DriverProxy::NextCycleAll(): Error \n \t The system is not in measure stream state\n\t(KT850DRIVERPROXY_NEXTCYCLEALL_NOTINMEASURESTREAMSTATE)", 1},
    // Also the root, where the driver answered the request without its count.
    {35334, "KT850DriverProxy::GetNumberOfBufferedCycles(): Error \n \t(KT850DRIVERPROXY_GETNUMBEROFBUFFEREDCYCLES)", 1},
    {35339, "KT850DriverProxy::EnableBufferedCyclesDownload(): Error\n \t (KT850DRIVERPROXY_ENABLEBUFFEREDCYCLESDOWNLOAD)", 0},
    {35340, "KT850DriverProxy::InitialiseDriver(): Error \n \t No markers present. \n \t (KT850DRIVERPROXY_INITIALISEDRIVER_0MARKERS)", 1},
    {35341, "KT850DriverProxy::InitialiseDriver(): Error \n \t cycleSettings or cameraSettings missing. \n \t (KT850DRIVERPROXY_INITIALISEDRIVER_NOSETTINGS)", 1},
    {35344, "KT850DriverProxy::GetNumberOfBufferedCycles(): Error \n \t The cycleSettings object is not allocated. \n \t (KT850DRIVERPROXY_GETNUMBEROFBUFFEREDCYCLES_NO_CYCLESETTINGS)", 1},
    {35345, "KT850DriverProxy::GetNumberOfBufferedCycles(): Error \n \t The system is not measuring in buffered mode. \n \t (KT850DRIVERPROXY_GETNUMBEROFBUFFEREDCYCLES_STREAMMODE)", 1},
    {35347, "KT850DriverProxy::NextCycleAll(): Error \n \t No cycleData allocated. Initialise system first\n \t (KT850DRIVERPROXY_NEXTCYCLEALL_NOCYCLEDATA)", 1},
    {35348, "KT850DriverProxy::Initialise(): Error \n \t No cameras present in the system. \n \t (KT850DRIVERPROXY_INITIALISEDRIVER_NO_CAMERA)", 1},
    {35349, "KT850DriverProxy::InitialiseDriver(): Error \n \t Too many markers: one cycle is larger than a message can carry. \n \t (KT850DRIVERPROXY_INITIALISEDRIVER_CYCLETOOLARGE)", 1},
    {35351, "KT850DriverProxy::NextCycleOne(): Error \n \t Failed to download buffered cycles. \n \t EnableBufferedCyclesDownload() not called or failed.\n \t (KT850DRIVERPROXY_NEXTCYCLEONE_DOWNLOADINGBUFFERS_NOTALLOWED)", 1},
    {35356, "KT850DriverProxy::NextCycleOne(): Error \n \t The stream of cycles is not running: StartStream failed, or the stream ended. \n \t Start the stream again, or stop it. \n \t (KT850DRIVERPROXY_NEXTCYCLEONE_STREAMNOTRUNNING)", 1},
    {35357, "KT850DriverProxy::NextCycleOne(): Error \n \t The driver still owes the cycle of an earlier poll: none is asked for until it has come. \n \t (KT850DRIVERPROXY_NEXTCYCLEONE_CYCLESOWED)", 1},
    {35304, "KT850DriverProxy::Initialise(): Error \n \t(KT850DRIVERPROXY_INITIALISE)", 0},
    {35306, "KT850DriverProxy::StartMeasuring(): Error \n \t(KT850DRIVERPROXY_STARTMEASURING)", 0},
    {35307, "KT850DriverProxy::StopMeasuring(): Error \n \t(KT850DRIVERPROXY_STOPMEASURING)", 0},
    {35308, "KT850DriverProxy::StartStream(): Error \n \t(KT850DRIVERPROXY_STARTSTREAM)", 0},
    {35309, "KT850DriverProxy::StopStream(): Error \n \t(KT850DRIVERPROXY_STOPSTREAM)", 0},
    {35310, "KT850DriverProxy::ShutDown(): Error \n \t(KT850DRIVERPROXY_SHUTDOWN)", 0},
    {35311, "KT850DriverProxy::Resume(): Error \n \t(KT850DRIVERPROXY_RESUME)", 0},
    {35316, "KT850DriverProxy::SetDefaultSettings(): Error creating default file.\n \t(KT850DRIVERPROXY_SETDEFAULTSETTINGS)", 0},
    {35317, "KT850DriverProxy::ReadObject(): Error reading settings.\n \t(KT850DRIVERPROXY_READOBJECT)", 1},
    {35318, "KT850DriverProxy::WriteObject(): Error writing settings.\n \t(KT850DRIVERPROXY_WRITEOBJECT)", 1},
    {35319, "KT850DriverProxy::SaveSettings(): Error while saving the settings.\n \t(KT850DRIVERPROXY_SAVESETTINGS)", 0},
    {35320, "KT850DriverProxy::LoadSettings(): Error while loading the settings.\n \t(KT850DRIVERPROXY_LOADSETTINGS)", 0},
    {35325, "KT850DriverProxy::FileTransferController(): Error \n \t(KT850DRIVERPROXY_ERROR_FILETRANSFERCONTROLLER)", 0},
    {35326, "KT850DriverProxy::FileTransferCamera(): Error \n \t(KT850DRIVERPROXY_ERROR_FILETRANSFERCAMERA)", 0},
    {35327, "KT850DriverProxy::FileTransferPossible(): Error \n \t (KT850DRIVERPROXY_ERROR_FILETRANSFERPOSSIBLE)", 0},
    // The index checks of the file transfers start their trees. Their words hold for any index
    // refused: below 0, 8 and more, or one the driver reported no device for.
    {35328, "KT850DriverProxy::FileTransferController(controllerIndex): Error \n \t controllerIndex out of range: the system has no controller of that index (its controllers are 0 up to their number less one) \n\t (KT850DRIVERROXY_ERROR_FILETRANSFERCONTROLLER_CONTROLLERINDEXOUTOFRANGE)", 1},
    {35329, "KT850DriverProxy::FileTransferCamera(controllerIndex,cameraIndex): Error \n \t controllerIndex out of range: the system has no controller of that index (its controllers are 0 up to their number less one) \n\t (KT850DRIVERROXY_ERROR_FILETRANSFERCAMERA_CONTROLLERINDEXOUTOFRANGE)", 1},
    {35330, "KT850DriverProxy::FileTransferCamera(controllerIndex,cameraIndex): Error \n \t cameraIndex out of range: a controller has camera 0 alone \n\t (KT850DRIVERROXY_ERROR_FILETRANSFERCAMERA_CAMERAINDEXOUTOFRANGE)", 1},
    {35331, "KT850DriverProxy::RunUnitTests(): Error \n \t(KT850DRIVERPROXY_RUNUNITTESTS)", 0},
    {35335, "KT850DriverProxy::Initialise(): Error \n \t No cycleSettings loaded. Execute InitialiseDriver() first.\n \t (KT850DRIVERPROXY_INITIALISE_NOCYCLESETTINGS)", 1},
    {35336, "KT850DriverProxy::ReadNetworkSettings(): Error \n \t(KT850DRIVERPROXY_READNETWORKSETTINGS)", 0},
    {35346, "KT850DriverProxy::GetLastError(): Error\n \t (KT850DRIVERPROXY_GETLASTERROR)", 0},
    {35332, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t No T850Driver found\n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_NODRIVERSFOUND)", 1},
    {35333, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t The preferred T850Driver was not found\n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_PREFERREDDRIVERNOTFOUND)", 1},
    {35337, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t No server ID received from the driver. \n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_NOSERVERIDRECEIVED)", 1},
    {35338, "KT850DriverProxy::RegisterWithT850Driver(): Error \n \t No local driver found\n \t (KT850DRIVERPROXY_REGISTERWITHT850DRIVER_NOLOCALDRIVERSFOUND)", 1},
    {35342, "KT850DriverProxy::ReactToAllPendingEvents(): Error \n \t The messageEventHandler object is not allocated. \n \t (KT850DRIVERPROXY_REACTTOALLPENDINGEVENTS_NO_MESSAGE_EVENTHANDLER)", 1},
    {35343, "KT850DriverProxy::WaitForReply(): Error \n \t The messageEventHandler object is not allocated. \n \t (KT850DRIVERPROXY_WAITFORREPLY_NO_MESSAGE_EVENTHANDLER)", 1},
};

// The socket code of a connection the peer reset.
constexpr int kConnectionReset = 4024;

// The command connection: non-blocking, polled, and it sends at once: a poll's nextCycle that
// follows its CycleDataReceived would otherwise wait for the driver's delayed acknowledgement of
// the first (Nagle's algorithm; 40 ms on Linux, 200 ms on Windows). The data connection blocks
// for up to 0.1 s per receive and sends at once.
constexpr int32_t kBufferSize = 40000;
constexpr int32_t kDataMessageLength = 65535;
// The largest body a message of the data connection can have.
constexpr uint64_t kLargestCycleData = kDataMessageLength - KNetObject::kHeaderLength;
constexpr int32_t kConnectSeconds = 5;
constexpr uint32_t kReceiveTimeout = 2000;
constexpr uint32_t kSendTimeout = 1000;
constexpr int32_t kDataWaitMicroseconds = 100000;
constexpr int kConnectionPauseMilliseconds = 100;
constexpr int kServerIDPollMilliseconds = 1;
constexpr int kMaximumDiscardedCycles = 10000;
// The pause between two looks at the data connection while a poll waits for a cycle.
constexpr int kDataPollPauseMilliseconds = 1;
// A wait of TakeDataMessage: the data connection's own.
constexpr int32_t kConnectionWait = -1;
// The longest a streamed cycle waits for a look at the command connection. No time of the
// driver's protocol: it is read from the system clock, not the proxy's.
constexpr int kCommandLookMilliseconds = 1;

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
    // A look stamped on another clock says nothing of when it was on this one.
    commandLooked_ = false;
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
    // A notice that waits for no reply (the count of received cycles) goes out on the last
    // look at the command connection while that is less than a millisecond old: it is sent
    // from within the cycle that look was made for.
    const bool lookedAt = rule.replyWaitMilliseconds == 0 && LookedAtCommandConnection();
    if (rule.reactToPendingFirst && !lookedAt && ReactToAllPendingEvents() != 0)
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
    lastCommandLook_ = GetClock().Now();
    commandLooked_ = true;
    int taken = 0;
    if (commandHandler_->ReactToSomePendingEvents(0, [&taken] { return ++taken < kMessagesPerLook; }) != 0) {
        // A driver that reset the connection streams nothing any more.
        if (KErrorHandler::GetInstance()->GetRootErrorCode() == kConnectionReset)
            SetStreamState(false);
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
        SetStreamState(false);
}

void KT850DriverProxy::SetStreamState(bool streaming)
{
    streamState_ = streaming;
    // However the stream state ends, the cycles that follow are polled: with the wait the
    // stream of the newest cycles replaced, not with its wait of nothing, which would fail
    // every poll whose cycle comes after the driver's answer.
    if (!streaming && heldPollWait_) {
        const auto [seconds, microseconds] = *heldPollWait_;
        SetDataWaitTimeOut(seconds, microseconds);
    }
}

namespace {

bool IsControllerIndex(int controller)
{
    return controller >= 0 && controller < KT850DriverProxy::kMaximumControllers;
}

template <class T>
T* CameraRecord(const std::array<std::unique_ptr<T>, KT850DriverProxy::kMaximumControllers>& records, int controller,
                int camera)
{
    return camera == 0 && IsControllerIndex(controller) ? records[controller].get() : nullptr;
}

// Requested-data flags and exchange modes of the cycle settings.
constexpr uint16_t kPixels = 0x01;
constexpr uint16_t kCentroids = 0x04;
constexpr uint16_t kTemperatures = 0x08;
constexpr uint16_t kPose = 0x20;
constexpr int kStreamAll = 1;
constexpr int kStreamLatest = 2;
constexpr int kBufferedLinear = 4;
constexpr int kBufferedRing = 8;

}

KCycleData* KT850DriverProxy::GetCycleObject(int controller) const
{
    return IsControllerIndex(controller) ? cycleObjects_[controller].get() : nullptr;
}

KT850CycleCentroid* KT850DriverProxy::GetCycleCentroid(int controller, int camera) const
{
    return CameraRecord(centroids_, controller, camera);
}

KT850CyclePixel* KT850DriverProxy::GetCyclePixel(int controller, int camera) const
{
    return CameraRecord(pixels_, controller, camera);
}

KT850CameraTemperature* KT850DriverProxy::GetCameraTemperature(int controller, int camera) const
{
    return CameraRecord(temperatures_, controller, camera);
}

KCycleDataBuffer* KT850DriverProxy::GetCycleDataBuffer(int controller) const
{
    return IsControllerIndex(controller) ? cycleDataBuffers_[controller].get() : nullptr;
}

uint16_t KT850DriverProxy::GetMinimumEncodedCycleSize() const
{
    if (!cycleDataBuffers_[0])
        return 0;
    uint16_t smallest = cycleDataBuffers_[0]->GetEncodedCycleSize();
    for (int i = 1; i < std::min(GetNumberOfControllers(), kMaximumControllers); ++i) {
        if (cycleDataBuffers_[i])
            smallest = std::min(smallest, cycleDataBuffers_[i]->GetEncodedCycleSize());
    }
    return smallest;
}

uint16_t KT850DriverProxy::AcknowledgeWindow(uint32_t cyclePeriodMicroseconds)
{
    // A period of 0 has no quotient: the window is then as wide as 16 bits allow, as it is
    // for the periods whose quotient does not fit them.
    if (cyclePeriodMicroseconds == 0)
        return 0xFFFF;
    const uint32_t window = std::max<uint32_t>(200000u / cyclePeriodMicroseconds, kMinimumAcknowledgeWindow);
    return static_cast<uint16_t>(std::min<uint32_t>(window, 0xFFFF));
}

void KT850DriverProxy::ReleaseCycleObjects()
{
    // What refers to the objects goes first: the template, the buffers' layouts and the
    // downloader's batch; a later cycle then fails instead of writing into deleted objects.
    cycleReceiveTemplate_.reset();
    cycleReceiveSlot_.clear();
    bufferedMode_ = false;
    for (std::unique_ptr<KCycleDataBuffer>& buffer : cycleDataBuffers_)
        if (buffer)
            buffer->Release();
    if (bufferedObserver_)
        bufferedObserver_->ResetBufferIndex();
    for (int i = 0; i < kMaximumControllers; ++i) {
        cycleObjects_[i].reset();
        centroids_[i].reset();
        pixels_[i].reset();
        temperatures_[i].reset();
    }
}

bool KT850DriverProxy::MakeCycleObjects(int controller)
{
    const uint16_t flags = userCycleSettings_->GetRequestedData();
    const uint16_t markers = static_cast<uint16_t>(std::min<uint32_t>(userCycleSettings_->GetNumberOfMarkers(), 0xFFFF));
    if (flags & kPose)
        cycleObjects_[controller] = std::make_unique<KCycle6D>();
    else
        cycleObjects_[controller] = std::make_unique<KCycleXYZ>(markers);
    const KSystemInfoController* record = systemInfo_.GetController(controller);
    if (!record || (record->GetConnectedCameras() & 1) == 0)
        return false;
    if (flags & kCentroids)
        centroids_[controller] = std::make_unique<KT850CycleCentroid>(markers);
    if (flags & kPixels)
        pixels_[controller] = std::make_unique<KT850CyclePixel>(markers);
    if (flags & kTemperatures)
        temperatures_[controller] = std::make_unique<KT850CameraTemperature>();
    return true;
}

int KT850DriverProxy::InitialiseDriver(const KT850CycleSettings* cycleSettings,
                                       const KT850CameraSettings* cameraSettings)
{
    if (!(userCycleSettings_ || cycleSettings) || !(userCameraSettings_ || cameraSettings))
        return K_ROOT_ERROR(kErrorNoSettings);
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorInitialiseDriver);
    dataInvalid_ = false;
    if (cycleSettings) {
        if (userCycleSettings_)
            userCycleSettings_->CopyFrom(cycleSettings);
        else
            userCycleSettings_ = std::make_unique<KT850CycleSettings>(*cycleSettings);
    }
    if (cameraSettings) {
        if (userCameraSettings_)
            userCameraSettings_->CopyFrom(cameraSettings);
        else
            userCameraSettings_ = std::make_unique<KT850CameraSettings>(*cameraSettings);
    }
    const uint32_t markers = userCycleSettings_->GetNumberOfMarkers();
    if (markers == 0)
        return K_ROOT_ERROR(kErrorNoMarkers);

    const int controllers = std::min(GetNumberOfControllers(), kMaximumControllers);
    uint16_t masks[kMaximumControllers] = {};
    for (int i = 0; i < controllers; ++i) {
        const KSystemInfoController* record = systemInfo_.GetController(i);
        masks[i] = record ? record->GetConnectedCameras() : 0;
    }
    // The cycle of every controller comes in one message, whose body no frame carries beyond
    // 65527 bytes: settings whose cycle could never come are refused before objects are made
    // for it (pixels of tens of thousands of markers take a gigabyte a controller).
    uint16_t windowPixels[KT850ExposurePixel::kLenses] = {};
    for (int lens = 0; lens < KT850ExposurePixel::kLenses; ++lens)
        windowPixels[lens] = KCycleDataBufferElement::WindowPixels(userCameraSettings_.get(), lens);
    const uint64_t cycleLength = KMessageDriver2DriverProxy_CycleData::LayoutLength(
        static_cast<uint16_t>(controllers), masks, userCycleSettings_->GetRequestedData(), markers, windowPixels);
    if (cycleLength > kLargestCycleData)
        return K_ROOT_ERROR_DETAILS(kErrorCycleTooLarge, std::to_string(markers) + " markers make a cycle of "
                                                             + std::to_string(cycleLength) + " bytes, a message carries "
                                                             + std::to_string(kLargestCycleData));

    ReleaseCycleObjects();
    // New objects, and cycles of a new layout, which the driver may number anew.
    lastCycleTaken_.reset();
    bool camera = false;
    for (int i = 0; i < controllers; ++i)
        camera = MakeCycleObjects(i) || camera;
    if (!camera)
        return K_ROOT_ERROR(kErrorNoCamera);

    KCycleData* cycles[kMaximumControllers] = {};
    KT850CycleCentroid* centroids[kMaximumControllers] = {};
    KT850CyclePixel* pixels[kMaximumControllers] = {};
    KT850CameraTemperature* temperatures[kMaximumControllers] = {};
    for (int i = 0; i < controllers; ++i) {
        cycles[i] = cycleObjects_[i].get();
        centroids[i] = centroids_[i].get();
        pixels[i] = pixels_[i].get();
        temperatures[i] = temperatures_[i].get();
    }
    cycleReceiveTemplate_ = std::make_unique<KMessageDriver2DriverProxy_CycleData>(
        static_cast<uint16_t>(controllers), masks, userCycleSettings_->GetRequestedData(), cycles, centroids, pixels,
        temperatures);
    cycleReceiveSlot_.assign(1, cycleReceiveTemplate_.get());
    acknowledgeWindow_ = AcknowledgeWindow(userCycleSettings_->GetCyclePeriod());

    KMessageDriverProxy2Driver_InitialiseDriver command(serverID_, userCycleSettings_.get(), userCameraSettings_.get());
    if (command.GenerateEvent(this) != 0 || ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorInitialiseDriver);

    const int mode = userCycleSettings_->GetDataExchangeMode();
    if (mode != kBufferedLinear && mode != kBufferedRing)
        return 0;
    if (InitialiseBuffers() != 0)
        return K_CASCADE_ERROR(kErrorInitialiseDriver);
    bufferedMode_ = true;
    return 0;
}

int KT850DriverProxy::InitialiseBuffers()
{
    if (!bufferedObserver_)
        bufferedObserver_ = std::make_unique<KDriverObserverBufferedCycleData>(this);
    for (int i = 0; i < std::min(GetNumberOfControllers(), kMaximumControllers); ++i) {
        if (!cycleDataBuffers_[i])
            cycleDataBuffers_[i] = std::make_unique<KCycleDataBuffer>(this, i);
        const int result = cycleDataBuffers_[i]->Initialise();
        if (result != 0)
            return result;
    }
    return bufferedObserver_->Initialise();
}

int KT850DriverProxy::ReactToPendingEventsBeforeCycle()
{
    // A cycle that waits in the data connection's buffer was taken from the system right after
    // the command connection was looked at: what came on that connection since then came after
    // the cycle. It is reacted to once the cycles taken in are used up, or a millisecond after
    // the last look, whichever comes first; a stream that runs ahead of its reader then costs
    // no system call per cycle for the command connection.
    if (dataConnection_ && dataConnection_->HasWholeMessage() && LookedAtCommandConnection())
        return 0;
    return ReactToAllPendingEvents();
}

bool KT850DriverProxy::LookedAtCommandConnection() const
{
    return commandLooked_ && GetClock().ElapsedSince(lastCommandLook_) < kCommandLookMilliseconds;
}

int KT850DriverProxy::NextCycle()
{
    if (!bufferedMode_) {
        if (ReactToPendingEventsBeforeCycle() != 0)
            return K_CASCADE_ERROR(kErrorNextCycle);
        const bool latest = userCycleSettings_ && userCycleSettings_->GetDataExchangeMode() == kStreamLatest;
        if (latest && streamState_) {
            if (NextCycleAll() != 0)
                return K_CASCADE_ERROR(kErrorNextCycle);
            return 0;
        }
    }
    if (NextCycleOne() != 0)
        return K_CASCADE_ERROR(kErrorNextCycle);
    return 0;
}

int KT850DriverProxy::NextCycleOne()
{
    if (dataInvalid_)
        return K_ROOT_ERROR(kErrorInvalidDataCycle);
    if (bufferedMode_ && !streamState_) {
        if (!downloadAllowed_)
            return K_ROOT_ERROR(kErrorDownloadNotAllowed);
        int result = 0;
        try {
            result = bufferedObserver_ ? bufferedObserver_->NextBufferedCycle()
                                       : K_ROOT_ERROR(KDriverObserverBufferedCycleData::kErrorNextBufferedCycle);
        } catch (const std::exception& failure) {
            // A downloader that cannot download fails the cycle; it never leaves the proxy.
            result = K_ROOT_ERROR_DETAILS(KDriverObserverBufferedCycleData::kErrorNextBufferedCycle,
                                          std::string("$exception=\"") + failure.what() + "\"");
        }
        if (result != 0)
            return K_CASCADE_ERROR(kErrorNextCycleOne);
        SetStatus(2);
        if (Notify() != 0)
            return K_CASCADE_ERROR(kErrorNextCycleOne);
        return 0;
    }
    // Without objects to decode into nothing is asked of the driver.
    if (!cycleReceiveTemplate_)
        return K_ROOT_ERROR(kErrorNoCycleData);
    // A driver asked to stream may stream still, though the stream state ended (a StartStream
    // that failed, an invalid cycle): a poll would take a streamed cycle for its own and drop
    // the others. The stream is started again or stopped first.
    if (!bufferedMode_ && !streamState_ && streamRequested_)
        return K_ROOT_ERROR(kErrorStreamNotRunning);
    // A streamed cycle that failed (a message of another class, a cycle that did not decode)
    // left the data connection in step: the stream goes on, and this call alone fails. One
    // that could not leave it in step closed it, and every later call fails with its code.
    const bool asking = bufferedMode_ || !streamState_;
    const int result = asking ? PollCycle() : ReadStreamedCycle();
    // A cycle marked invalid fails the call that took it, handed out or dropped (a poll drops
    // what came before its own), and every call after it until the mark is cleared.
    if (dataInvalid_) {
        SetStreamState(false);
        return K_ROOT_ERROR(kErrorInvalidDataCycle);
    }
    if (result != 0)
        return K_CASCADE_ERROR(kErrorNextCycleOne);
    return 0;
}

int KT850DriverProxy::ReadStreamedCycle()
{
    // On the proxy's clock, as a poll's read: a stream's wait is one of the driver's timing too.
    DataTaken taken = DataTaken::kNothing;
    return ReadCycleDataWithin(DataWaitMilliseconds(), taken);
}

int KT850DriverProxy::PollCycle()
{
    // A cycle that waits before the driver is asked was sent for an earlier poll whose wait ran
    // out: it is not the one asked for now, and handed out it would put this poll and every
    // later one a cycle behind.
    DiscardWaitingCycles();
    // A data connection that is gone brings no cycle: the driver is not asked for one it cannot
    // deliver, and the read fails at once with the lost connection's code, which no answer of
    // the driver's, late or refusing, stands in for.
    if (!dataConnection_ || dataConnection_->IsConnectionLost())
        return ReadCycleData();
    // The driver sends its cycles in the order it was asked: while it owes an earlier poll its
    // cycle, the next cycle that comes is that one, however late. So nothing is asked until it
    // has come.
    bool answered = false;
    int result = owedPoll_ != 0 ? SettleOwedCycle() : 0;
    // A cycle marked invalid among those dropped fails this poll: nothing is asked for a cycle
    // that could not be handed out.
    if (result == 0 && !dataInvalid_)
        result = AskForCycle(answered);
    if (answered)
        outOfStepSince_.reset();
    if (owedPoll_ != 0)
        NoteCycleOwed();
    return result;
}

void KT850DriverProxy::NoteCycleOwed()
{
    // Order cannot tell a lost cycle from a late one: a cycle the driver never sends would hold
    // every later poll. Polls out of step are given up after a time, not after a number of
    // polls, so that an application that polls faster does not give up sooner: from then on
    // every cycle fails at once with the lost connection's code until the application registers
    // again, which starts a fresh connection that owes nothing.
    if (!outOfStepSince_)
        outOfStepSince_ = GetClock().Now();
    else if (OutOfStepMillisecondsLeft() == 0)
        dataConnection_->Close();
}

int KT850DriverProxy::SettleBeforeStream()
{
    // The driver streams behind what it sent before: the cycle a poll still owes, however late,
    // would come first and be taken for the stream's, and so would whatever waits. Both are
    // dropped before the stream is asked for; the owed cycle is waited for as a poll waits for
    // it (within the data connection's wait and the bound of polls out of step), and while it
    // has not come no stream is asked for, so that none ever runs behind it.
    DiscardWaitingCycles();
    if (owedPoll_ != 0) {
        const int result = SettleOwedCycle();
        if (owedPoll_ != 0) {
            NoteCycleOwed();
            return result;
        }
    }
    // Nothing is owed any more: the polls after the stream begin in step.
    outOfStepSince_.reset();
    return 0;
}

int KT850DriverProxy::SettleOwedCycle()
{
    // However long the owed cycle takes, it is the next cycle to come: a message of another
    // class settles nothing and is waited past. The wait ends where the bound of polls out of
    // step does, so that a cycle that never comes costs the data connection then.
    const KClock& clock = GetClock();
    const KMillisecondStamp start = clock.Now();
    const int32_t wait = std::min(DataWaitMilliseconds(), OutOfStepMillisecondsLeft());
    while (owedPoll_ != 0) {
        DataTaken taken = DataTaken::kNothing;
        const int result = TakeDataMessage(false, taken, std::max(wait - clock.ElapsedSince(start), 0));
        if (taken != DataTaken::kNothing)
            continue;
        if (result != KNetObject::kErrorNoIncomingData)
            return result;
        return K_ROOT_ERROR_DETAILS(kErrorCyclesOwed,
                                    "The cycle of nextCycle #" + std::to_string(owedPoll_) + " has not come.");
    }
    return 0;
}

int KT850DriverProxy::AskForCycle(bool& answered)
{
    answered = false;
    KMessageDriverProxy2Driver_nextCycle command(serverID_);
    refusedCommand_ = 0;
    const int asked = command.GenerateEvent(this);
    const uint16_t sent = command.GetMessageNumber();
    if (asked != 0) {
        // A nextCycle that went out may bring its cycle still: its answer may have come too
        // late or not parsed, after the cycle or before it. Only one that never went out (it
        // failed on what came before it, and has no message number), or that an Error reply
        // to it refused, owes nothing.
        answered = sent != 0 && sent == refusedCommand_;
        if (sent != 0 && !answered)
            owedPoll_ = sent;
        return asked;
    }
    // Its own cycle came, whether it decoded or not: the polls are in step. Nothing within the
    // wait, or a message of another class in its place, leaves it owed.
    DataTaken taken = DataTaken::kNothing;
    const int read = ReadCycleDataWithin(DataWaitMilliseconds(), taken);
    answered = taken == DataTaken::kCycle;
    if (!answered)
        owedPoll_ = sent;
    return read;
}

void KT850DriverProxy::SetRefusedCommand(uint16_t number)
{
    refusedCommand_ = number;
    // A refusal that comes after its poll gave up waiting for the answer: the driver sends no
    // cycle for that nextCycle, and it answered, so the polls are in step.
    if (number != 0 && number == owedPoll_) {
        owedPoll_ = 0;
        outOfStepSince_.reset();
    }
}

int32_t KT850DriverProxy::OutOfStepMillisecondsLeft() const
{
    if (!outOfStepSince_)
        return kOutOfStepMilliseconds;
    return std::max(kOutOfStepMilliseconds - GetClock().ElapsedSince(*outOfStepSince_), 0);
}

int32_t KT850DriverProxy::DataWaitMilliseconds() const
{
    if (!dataConnection_)
        return 0;
    const int64_t milliseconds
        = dataConnection_->GetWaitSeconds() * 1000LL + dataConnection_->GetWaitMicroseconds() / 1000;
    return static_cast<int32_t>(
        std::min<int64_t>(std::max<int64_t>(milliseconds, 0), std::numeric_limits<int32_t>::max()));
}

int KT850DriverProxy::NextCycleAll()
{
    if (dataInvalid_)
        return K_ROOT_ERROR(kErrorInvalidDataCycle);
    if (!streamState_)
        return K_ROOT_ERROR(kErrorNotInStreamState);
    if (!cycleObjects_[0] || !cycleReceiveTemplate_)
        return K_ROOT_ERROR(kErrorNoCycleData);
    const uint16_t before = cycleObjects_[0]->GetCycleNumber();
    // An invalid cycle ends the stream state, and with it the stream's wait of nothing: what
    // follows it is not read, with the wait of a poll, and would not be handed out.
    while (ReadCycleData() == 0 && streamState_) {
    }
    if (dataInvalid_)
        return K_ROOT_ERROR(kErrorInvalidDataCycle);
    if (KErrorHandler::GetInstance()->GetRootErrorCode() != KNetObject::kErrorNoIncomingData)
        return K_CASCADE_ERROR(kErrorNextCycleAll);
    if (cycleObjects_[0]->GetCycleNumber() == before && userCycleSettings_)
        GetClock().Sleep(static_cast<int>(userCycleSettings_->GetCyclePeriod() / 10000u));
    return 0;
}

int KT850DriverProxy::ReadCycleData()
{
    DataTaken taken = DataTaken::kNothing;
    return ReadCycleDataWithin(kConnectionWait, taken);
}

int KT850DriverProxy::ReadCycleDataWithin(int32_t milliseconds, DataTaken& taken)
{
    taken = DataTaken::kNothing;
    if (!dataConnection_ || !cycleReceiveTemplate_)
        return K_ROOT_ERROR(kErrorReadCycleData);
    const int result = TakeDataMessage(true, taken, milliseconds);
    // A message of another class was taken off the connection and dropped: the template stays.
    if (taken == DataTaken::kOther && result == 0)
        return K_ROOT_ERROR(kErrorReadCycleData);
    if (result != 0)
        return K_CASCADE_ERROR(kErrorReadCycleData);
    SetStatus(2);
    if (Notify() != 0)
        return K_CASCADE_ERROR(kErrorReadCycleData);
    return 0;
}

namespace {

// Whether a receive took a whole message off the data connection and refused it, for a class
// that is no message class or that no object can be made for.
bool RefusedWhole(int result)
{
    return result == KNetObjectEthernet::kErrorNotAMessageClass || result == KNetObjectEthernet::kErrorNoMessageObject;
}

}

template <class Look>
int KT850DriverProxy::LookAtDataWithin(int32_t milliseconds, Look look)
{
    // The waits on the data connection are the proxy's clock's, so that the driver's timing can
    // be planned against them: the connection is looked at without waiting, and before and
    // between the looks the clock blocks on the connection until something comes (the system's)
    // or pauses (a test's). A message the process holds whole already is taken as it is: a
    // stream that runs ahead of its reader costs no look at the clock for each cycle.
    if (dataConnection_->HasWholeMessage()) {
        const auto [looked, took] = look();
        if (took || looked != KNetObject::kErrorNoIncomingData)
            return looked;
    }
    const int32_t waitSeconds = dataConnection_->GetWaitSeconds();
    const int32_t waitMicroseconds = dataConnection_->GetWaitMicroseconds();
    dataConnection_->SetWaitTimeOut(0, 0);
    const KClock& clock = GetClock();
    const KMillisecondStamp start = clock.Now();
    // The rest of a message begun is not waited for on the socket: the look that finds it held
    // past the receive time-out closes the connection, and it must come in time.
    if (!dataConnection_->HasUnreadBytes())
        clock.WaitForInput(*dataConnection_, milliseconds);
    int result = 0;
    for (;;) {
        const auto [looked, took] = look();
        result = looked;
        if (took || result != KNetObject::kErrorNoIncomingData)
            break;
        const int32_t left = milliseconds - clock.ElapsedSince(start);
        if (left <= 0)
            break;
        if (dataConnection_->HasUnreadBytes() || !clock.WaitForInput(*dataConnection_, left))
            clock.Sleep(kDataPollPauseMilliseconds);
    }
    dataConnection_->SetWaitTimeOut(waitSeconds, waitMicroseconds);
    return result;
}

int KT850DriverProxy::TakeDataMessage(bool intoTemplate, DataTaken& taken, int32_t milliseconds)
{
    taken = DataTaken::kNothing;
    if (milliseconds == kConnectionWait)
        return ReceiveDataMessage(intoTemplate, taken);
    return LookAtDataWithin(milliseconds, [this, intoTemplate, &taken] {
        const int result = ReceiveDataMessage(intoTemplate, taken);
        return std::make_pair(result, taken != DataTaken::kNothing);
    });
}

int KT850DriverProxy::ReceiveDataWithin(std::vector<KMessage*>& expected, uint32_t& index, int32_t milliseconds)
{
    index = KNetObjectEthernet::kNoIndex;
    if (!dataConnection_)
        return K_ROOT_ERROR(kErrorReadCycleData);
    return LookAtDataWithin(milliseconds, [this, &expected, &index] {
        const int result = dataConnection_->Receive(expected, index);
        return std::make_pair(result, index != KNetObjectEthernet::kNoIndex);
    });
}


int KT850DriverProxy::ReceiveDataMessage(bool intoTemplate, DataTaken& taken)
{
    taken = DataTaken::kNothing;
    if (intoTemplate) {
        // A cycle is decoded in place; a message of another class stays for the receive below.
        uint32_t index = KNetObjectEthernet::kNoIndex;
        const int result = dataConnection_->Receive(cycleReceiveSlot_, index);
        if (index != KNetObjectEthernet::kNoIndex) {
            taken = DataTaken::kCycle;
            const int counted = TakeInCycle(*cycleReceiveTemplate_);
            return result != 0 ? result : counted;
        }
        if (result != KNetObjectEthernet::kErrorNotPreallocated) {
            taken = RefusedWhole(result) ? DataTaken::kOther : DataTaken::kNothing;
            return result;
        }
    }
    KMessage* received = nullptr;
    int result = dataConnection_->Receive(received);
    if (auto* cycle = dynamic_cast<KMessageDriver2DriverProxy_CycleData*>(received)) {
        taken = DataTaken::kCycle;
        const int counted = TakeInCycle(*cycle);
        result = result != 0 ? result : counted;
    } else if (received || RefusedWhole(result)) {
        taken = DataTaken::kOther;
    }
    delete received;
    return result;
}

int KT850DriverProxy::TakeInCycle(KMessageDriver2DriverProxy_CycleData& cycle)
{
    // Whatever becomes of a cycle that came, handed out or dropped, decoded or not, it settles
    // the one owed, and the driver's mark and window count it: its invalid mark holds, and the
    // driver hears of it among the cycles received.
    owedPoll_ = 0;
    NoteCycleTaken(cycle);
    return cycle.ReactToEvent(this);
}

void KT850DriverProxy::NoteCycleTaken(const KMessageDriver2DriverProxy_CycleData& cycle)
{
    if (!cycle.HasCycleNumber())
        return;
    lastCycleTaken_ = cycle.GetCycleNumber();
}

bool KT850DriverProxy::HasTakenCycle(uint16_t number) const
{
    // The driver numbers its cycles upwards, modulo 16 bits.
    return lastCycleTaken_ && static_cast<int16_t>(static_cast<uint16_t>(*lastCycleTaken_ - number)) >= 0;
}

void KT850DriverProxy::DiscardWaitingCycles()
{
    if (!dataConnection_)
        return;
    // Only what has come already: the connection's wait is suspended meanwhile. A cycle that
    // has begun to arrive is the exception: its rest is waited for, up to the receive time-out
    // (then the connection is out of step and closed), as left behind it would be taken later
    // for a new one.
    const int32_t waitSeconds = dataConnection_->GetWaitSeconds();
    const int32_t waitMicroseconds = dataConnection_->GetWaitMicroseconds();
    const uint32_t restMilliseconds = dataConnection_->GetReceiveTimeout();
    // Bounded, so that a driver that keeps streaming cannot hold the caller here.
    for (int dropped = 0; dropped < kMaximumDiscardedCycles; ++dropped) {
        if (dataConnection_->HasUnreadBytes())
            dataConnection_->SetWaitTimeOut(static_cast<int32_t>(restMilliseconds / 1000),
                                            static_cast<int32_t>(restMilliseconds % 1000) * 1000);
        else
            dataConnection_->SetWaitTimeOut(0, 0);
        // The loop ends when nothing more is there, not even the beginning of one.
        DataTaken taken = DataTaken::kNothing;
        TakeDataMessage(false, taken, kConnectionWait);
        if (taken == DataTaken::kNothing
            && (!dataConnection_->HasUnreadBytes() || dataConnection_->IsConnectionLost()))
            break;
    }
    dataConnection_->SetWaitTimeOut(waitSeconds, waitMicroseconds);
}

int KT850DriverProxy::GetNumberOfBufferedCycles(uint32_t& count)
{
    if (!userCycleSettings_)
        return K_ROOT_ERROR(kErrorNoCycleSettings);
    const int mode = userCycleSettings_->GetDataExchangeMode();
    if (mode == kStreamAll || mode == kStreamLatest)
        return K_ROOT_ERROR(kErrorNotBuffered);
    KMessageDriverProxy2Driver_RequestNumberOfBufferedCycles command(serverID_);
    bufferedCyclesAnswer_ = 0;
    if (command.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorGetNumberOfBufferedCycles);
    // Only the count that answers this request is this request's: a plain acknowledgement
    // leaves the count of an earlier one, and a count that answers nothing may be a late one.
    if (bufferedCyclesAnswer_ != command.GetMessageNumber())
        return K_ROOT_ERROR_DETAILS(kErrorGetNumberOfBufferedCycles,
                                    "The driver answered without the number of its buffered cycles.");
    count = numberOfBufferedCycles_;
    return 0;
}

int KT850DriverProxy::EnableBufferedCyclesDownload()
{
    KMessageDriverProxy2Driver_enableBufferedCyclesDownload command(serverID_);
    downloadAllowed_ = command.GenerateEvent(this) == 0;
    if (!downloadAllowed_)
        return K_CASCADE_ERROR(kErrorEnableBufferedCyclesDownload);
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

    // From here on the previous driver is left: nothing it reported or was told describes
    // the one chosen now. The handler goes with the connection it polls.
    ForgetPreviousDriver();
    commandHandler_.reset();
    commandConnection_.reset();
    commandConnection_ = std::make_unique<KNetObjectEthernetTCP>(address, kCommandPort, kBufferSize, kBufferSize,
                                                                 true, true, 0, 0, kConnectSeconds, 0,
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
    // The driver streams its cycles: most reads find the next one there already.
    dataConnection_->SetReadFirst(true);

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

void KT850DriverProxy::ForgetPreviousDriver()
{
    // What the driver reported: its settings, devices and states, its buffer figures and the
    // invalid mark of its last cycle.
    driverCycleSettings_ = std::make_unique<KT850CycleSettings>();
    driverCameraSettings_ = std::make_unique<KT850CameraSettings>("");
    const KSystemInfoDriver ownDefaults;
    systemInfo_.CopyFrom(&ownDefaults);
    controllerStates_.fill(kUndefinedState);
    cameraStates_.fill(kUndefinedState);
    bufferSize_ = 0;
    numberOfBufferedCycles_ = 0;
    bufferedCyclesAnswer_ = 0;
    dataInvalid_ = false;
    // What it was told or allowed: the stream it was asked for (the data connection gets its
    // poll wait back first), the download of its buffered cycles and where in its batch that
    // download stood, and the cycles it was told of.
    SetStreamState(false);
    streamRequested_ = false;
    downloadAllowed_ = false;
    if (bufferedObserver_)
        bufferedObserver_->ForgetOwedBatches();
    receivedCycleCount_ = 0;
    // What its connections owed and brought: a fresh connection owes nothing and has brought
    // nothing.
    commandLooked_ = false;
    refusedCommand_ = 0;
    owedPoll_ = 0;
    outOfStepSince_.reset();
    lastCycleTaken_.reset();
    heldPollWait_.reset();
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

namespace {

// Waits of the data connection: long while a measurement runs, none when only the newest
// streamed cycle is wanted.
constexpr int32_t kMeasuringWaitSeconds = 30;

}

int KT850DriverProxy::RunCommand(KMessage& command, int code)
{
    if (ReactToAllPendingEvents() != 0 || command.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(code);
    return 0;
}

void KT850DriverProxy::SetDataWaitTimeOut(int32_t seconds, int32_t microseconds)
{
    heldPollWait_.reset();
    if (dataConnection_)
        dataConnection_->SetWaitTimeOut(seconds, microseconds);
}

bool KT850DriverProxy::UserModeIsBuffered() const
{
    if (!userCycleSettings_)
        return false;
    const int mode = userCycleSettings_->GetDataExchangeMode();
    return mode == kBufferedLinear || mode == kBufferedRing;
}

bool KT850DriverProxy::UserModeIsStreamLatest() const
{
    return userCycleSettings_ && userCycleSettings_->GetDataExchangeMode() == kStreamLatest;
}

int KT850DriverProxy::Initialise()
{
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorInitialise);
    if (!userCycleSettings_)
        return K_ROOT_ERROR(kErrorNoCycleSettingsToInitialise);
    KMessageDriverProxy2Driver_Initialise command(serverID_);
    if (command.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorInitialise);
    dataInvalid_ = false;
    downloadAllowed_ = false;
    if (UserModeIsBuffered()) {
        if (!bufferedObserver_)
            bufferedObserver_ = std::make_unique<KDriverObserverBufferedCycleData>(this);
        if (bufferedObserver_->Initialise() != 0)
            return K_CASCADE_ERROR(kErrorInitialise);
    }
    return 0;
}

int KT850DriverProxy::StartMeasuring()
{
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorStartMeasuring);
    SetDataWaitTimeOut(kMeasuringWaitSeconds, 0);
    KMessageDriverProxy2Driver_startMeasuring command(serverID_);
    if (command.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorStartMeasuring);
    downloadAllowed_ = false;
    if (UserModeIsBuffered() && bufferedObserver_)
        bufferedObserver_->ResetBufferIndex();
    return 0;
}

int KT850DriverProxy::StopMeasuring()
{
    KMessageDriverProxy2Driver_stopMeasuring command(serverID_);
    if (RunCommand(command, kErrorStopMeasuring) != 0)
        return kErrorStopMeasuring;
    streamRequested_ = false;
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorStopMeasuring);
    SetStreamState(false);
    return 0;
}

int KT850DriverProxy::StartStream()
{
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorStartStream);
    // A driver that may stream already sends nothing before the stream that must be dropped; in
    // a buffered mode the stream state is polled, and each poll settles what is owed itself.
    if (!streamRequested_ && !bufferedMode_ && SettleBeforeStream() != 0)
        return K_CASCADE_ERROR(kErrorStartStream);
    if (!bufferedMode_ && UserModeIsStreamLatest() && dataConnection_) {
        // Held for the polls that follow the stream (SetStreamState).
        if (!heldPollWait_)
            heldPollWait_.emplace(dataConnection_->GetWaitSeconds(), dataConnection_->GetWaitMicroseconds());
        dataConnection_->SetWaitTimeOut(0, 0);
    }
    KMessageDriverProxy2Driver_startStream command(serverID_);
    const int started = command.GenerateEvent(this);
    // A command that went out may have started the stream, whatever its answer: the driver
    // counts as streaming until it is told to stop.
    if (command.GetMessageNumber() != 0)
        streamRequested_ = true;
    if (started != 0) {
        SetStreamState(false);
        return K_CASCADE_ERROR(kErrorStartStream);
    }
    streamState_ = true;
    return 0;
}

int KT850DriverProxy::StopStream()
{
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorStopStream);
    SetStreamState(false);
    SetDataWaitTimeOut(kMeasuringWaitSeconds, 0);
    KMessageDriverProxy2Driver_stopStream command(serverID_);
    if (command.GenerateEvent(this) != 0)
        return K_CASCADE_ERROR(kErrorStopStream);
    streamRequested_ = false;
    DiscardWaitingCycles();
    if (ReactToAllPendingEvents() != 0)
        return K_CASCADE_ERROR(kErrorStopStream);
    return 0;
}

int KT850DriverProxy::ShutDown(int argument)
{
    KMessageDriverProxy2Driver_shutdown command(static_cast<uint16_t>(argument), serverID_);
    return RunCommand(command, kErrorShutDown);
}

int KT850DriverProxy::Resume()
{
    KMessageDriverProxy2Driver_resume command(serverID_);
    if (RunCommand(command, kErrorResume) != 0)
        return kErrorResume;
    SetStreamState(false);
    // What the stream left is dropped first: the mark of a cycle that came before the Resume
    // is cleared with the others.
    DiscardWaitingCycles();
    dataInvalid_ = false;
    return 0;
}

int KT850DriverProxy::RunUnitTests()
{
    KMessageDriverProxy2Driver_RunUnitTests command(serverID_);
    return RunCommand(command, kErrorRunUnitTests);
}

int KT850DriverProxy::FileTransferController(int controller, uint32_t type, const std::string& source,
                                             const std::string& destination, uint32_t size)
{
    if (!IsControllerIndex(controller) || controller >= GetNumberOfControllers())
        return K_ROOT_ERROR(kErrorControllerIndexOutOfRange);
    KMessageDriverProxy2Driver_fileTransferController command(serverID_, static_cast<uint16_t>(controller), type,
                                                              source, destination, size);
    if (RunCommand(command, kErrorFileTransferController) != 0)
        return kErrorFileTransferController;
    if (type == kTransferStartServer)
        return 0;
    const KSystemInfoController* record = systemInfo_.GetController(controller);
    // A controller's listing only connects and closes: no controller sends one.
    return TransferWithDevice(record ? record->GetIpAddress() : std::string(), kControllerFileTransferPort,
                              type == kTransferUpload, false, source, size, kErrorFileTransferController);
}

int KT850DriverProxy::FileTransferCamera(int controller, int camera, uint32_t type, const std::string& source,
                                         const std::string& destination, uint32_t size)
{
    if (!IsControllerIndex(controller) || controller >= GetNumberOfControllers())
        return K_ROOT_ERROR(kErrorCameraControllerIndexOutOfRange);
    if (camera != 0)
        return K_ROOT_ERROR(kErrorCameraIndexOutOfRange);
    KMessageDriverProxy2Driver_fileTransferCamera command(serverID_, static_cast<uint16_t>(controller),
                                                          static_cast<uint16_t>(camera), type, source, destination,
                                                          size);
    if (RunCommand(command, kErrorFileTransferCamera) != 0)
        return kErrorFileTransferCamera;
    if (type == kTransferStartServer)
        return 0;
    const KSystemInfoController* record = systemInfo_.GetController(controller);
    const KSystemInfoCamera* cameraRecord = record ? record->GetCameraInfo(camera) : nullptr;
    return TransferWithDevice(cameraRecord ? cameraRecord->GetIpAddress() : std::string(), kCameraFileTransferPort,
                              type == kTransferUpload, type == kTransferListing, source, size,
                              kErrorFileTransferCamera);
}

int KT850DriverProxy::TransferWithDevice(const std::string& address, uint16_t port, bool upload, bool listing,
                                         const std::string& source, uint32_t size, int code)
{
    KT850FTSocket socket;
    if (socket.OpenClient(address, port) != 0)
        return K_CASCADE_ERROR(code);
    if (upload && socket.SendFile(source, size) != 0) {
        socket.Close();
        return K_CASCADE_ERROR(code);
    }
    if (listing) {
        // The listing is this transfer's own file too: one that another program of the user's
        // receives at the same time is never the one shown here, and neither removes the other's.
        std::unique_ptr<KNewFile> file;
        if (socket.ReceiveListing(kListingBytes, file) != 0) {
            socket.Close();
            return K_CASCADE_ERROR(code);
        }
        // Shown as the file received is, with no shell between: read in the work directory held,
        // never found again by its path.
        std::string shown;
        std::string reason;
        if (file->ReadAll(shown, reason))
            std::fwrite(shown.data(), 1, shown.size(), stdout);
        std::fflush(stdout);
    }
    socket.Close();
    return 0;
}

void KT850DriverProxy::SetDefaultUserSettings()
{
    userCycleSettings_ = std::make_unique<KT850CycleSettings>();
    userCameraSettings_ = std::make_unique<KT850CameraSettings>("");
}

int KT850DriverProxy::WriteSettingsFile(const std::string& fileName, KT850CycleSettings* cycleSettings,
                                        KT850CameraSettings* cameraSettings) const
{
    // A new document each time (OpenNew): the archive updates elements in place and deletes
    // none, so an element the proxy no longer writes, such as board settings that were
    // dropped, would stay in the file and be read again.
    KArchiveXML archive(fileName, 0, true, "");
    int result = archive.OpenNew();
    if (result == 0)
        result = WriteSettings(&archive, cycleSettings, cameraSettings);
    return result != 0 ? result : archive.Close();
}

int KT850DriverProxy::SetDefaultSettings(const std::string& fileName)
{
    // The defaults replace the user's settings only once they are in the file: a call that
    // fails, at any step, changes nothing, and a later SaveSettings writes what was there.
    auto cycleSettings = std::make_unique<KT850CycleSettings>();
    auto cameraSettings = std::make_unique<KT850CameraSettings>("");
    if (WriteSettingsFile(fileName, cycleSettings.get(), cameraSettings.get()) != 0)
        return K_CASCADE_ERROR(kErrorSetDefaultSettings);
    userCycleSettings_ = std::move(cycleSettings);
    userCameraSettings_ = std::move(cameraSettings);
    return 0;
}

int KT850DriverProxy::SaveSettings(const std::string& fileName)
{
    if (WriteSettingsFile(fileName.empty() ? settingsFileName_ : fileName, userCycleSettings_.get(),
                          userCameraSettings_.get())
        != 0)
        return K_CASCADE_ERROR(kErrorSaveSettings);
    return 0;
}

int KT850DriverProxy::LoadSettings(const std::string& fileName)
{
    userCycleSettings_.reset();
    userCameraSettings_.reset();
    if (!fileName.empty())
        settingsFileName_ = fileName;
    KArchiveXML archive(settingsFileName_, 0, true, "");
    if (archive.Open(true) != 0 || ReadObject(&archive) != 0) {
        // A following InitialiseDriver still has settings to send.
        SetDefaultUserSettings();
        return K_CASCADE_ERROR(kErrorLoadSettings);
    }
    return 0;
}

int KT850DriverProxy::ReadObject(KArchive* archive)
{
    auto cycle = std::make_unique<KT850CycleSettings>();
    if (archive->ReadObject("CycleSettings", *cycle) != 0)
        return kErrorReadObject;
    userCycleSettings_ = std::move(cycle);
    if (archive->ReadObject("OnlyConnectToLocalDrivers", &onlyLocalDrivers_) != 0)
        onlyLocalDrivers_ = 1;
    auto camera = std::make_unique<KT850CameraSettings>("");
    if (archive->ReadObject("CameraSettings", *camera) != 0)
        return kErrorReadObject;
    userCameraSettings_ = std::move(camera);
    return 0;
}

int KT850DriverProxy::WriteObject(KArchive* archive)
{
    return WriteSettings(archive, userCycleSettings_.get(), userCameraSettings_.get());
}

int KT850DriverProxy::WriteSettings(KArchive* archive, KT850CycleSettings* cycleSettings,
                                    KT850CameraSettings* cameraSettings) const
{
    if (!cycleSettings || archive->WriteObject("CycleSettings", *cycleSettings) != 0)
        return kErrorWriteObject;
    if (archive->WriteObject("OnlyConnectToLocalDrivers", onlyLocalDrivers_) != 0)
        return kErrorWriteObject;
    if (!cameraSettings || archive->WriteObject("CameraSettings", *cameraSettings) != 0)
        return kErrorWriteObject;
    return 0;
}
