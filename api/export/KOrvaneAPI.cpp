#include "api/export/KOrvaneAPI.h"

#include "api/data/KCycle6D.h"
#include "api/data/KCycleXYZ.h"
#include "api/data/KDeviceStates.h"
#include "api/driver/KT850DriverProxy.h"
#include "api/export/KData6D.h"
#include "api/export/KDataXYZ.h"
#include "api/export/KOrvaneAPIErrors.h"
#include "api/settings/KT850CameraSettings.h"
#include "api/settings/KT850CycleSettings.h"
#include "error/KErrorHandler.h"
#include "error/KErrorReport.h"
#include "error/KErrorTreeCall.h"

#include <algorithm>
#include <array>
#include <cstring>
#include <initializer_list>
#include <memory>
#include <utility>

namespace {

const int kControllers = KT850DriverProxy::kMaximumControllers;
// Requested data that the views show.
const uint16_t kPixels = 0x01;
const uint16_t kCentroids = 0x04;
const uint16_t kTemperatures = 0x08;
const uint16_t kMarkers = 0x10;
const uint16_t kPose = 0x20;
// A dotted address has at most 15 characters: each caller buffer holds 16 bytes.
const std::size_t kDriverNameBuffer = 16;

// Runs an operation of the facade; an exception (memory exhausted) becomes the failure result,
// since none may reach the application.
template <class Result, class Operation>
Result Guarded(Result failure, Operation operation) noexcept
{
    try {
        return operation();
    } catch (...) {
        return failure;
    }
}

// Runs an operation of the facade that can fail, 0 or 1: a failure starts a new error tree,
// whatever an earlier call left there (KErrorTreeCall).
template <class Operation>
int Call(Operation operation) noexcept
{
    return Guarded(1, [&] {
        KErrorTreeCall call;
        return call.Result(operation());
    });
}

int InvalidArgument(const void* object)
{
    KReportRoot(kErrorOrvaneAPIInvalidArgument, __LINE__, object);
    return 1;
}

// A proxy operation's 0 or code as the facade's 0 or 1.
int ZeroOrOne(int result)
{
    return result == 0 ? 0 : 1;
}

}

// What copies of one facade share, freed by the last of them.
class KOrvaneAPI::Client {
public:
    Client() : systemInformation(&proxy.GetSystemInfoDriver()) {}

    // A controller index the driver reported, within the eight kept.
    bool IsReportedController(int controller) const
    {
        return controller >= 0 && controller < kControllers && controller < proxy.GetNumberOfControllers();
    }

    int32_t ControllerState(int controller) const
    {
        return IsReportedController(controller) ? proxy.GetControllerState(controller)
                                                : KT850DriverProxy::kUndefinedState;
    }

    int32_t CameraState(int controller, int camera) const
    {
        return IsReportedController(controller) ? proxy.GetCameraState(controller, camera)
                                                : KT850DriverProxy::kUndefinedState;
    }

    // Whether a reported controller is in one of the states, as last received.
    bool AnyControllerIn(std::initializer_list<int32_t> states) const
    {
        for (int i = 0; i < std::min(proxy.GetNumberOfControllers(), static_cast<int32_t>(kControllers)); ++i) {
            if (std::find(states.begin(), states.end(), proxy.GetControllerState(i)) != states.end())
                return true;
        }
        return false;
    }

    // New views of the proxy's objects, one per controller slot for each kind of data the
    // application's record asks for, also where the controller has no object. The cycle view
    // is of the kind of the proxy's object, which the sent settings chose.
    void MakeViews()
    {
        const uint16_t requested = userSettings.GetRequestedData();
        const KT850CycleSettings* sent = proxy.GetCycleSettings();
        const bool poseSent = sent != nullptr && (sent->GetRequestedData() & kPose) != 0;
        for (int i = 0; i < kControllers; ++i) {
            poses[i].reset();
            markers[i].reset();
            KCycleData* cycle = proxy.GetCycleObject(i);
            if ((requested & (kMarkers | kPose)) != 0) {
                if (auto* pose = dynamic_cast<KCycle6D*>(cycle))
                    poses[i] = std::make_unique<KData6D>(pose);
                else if (auto* xyz = dynamic_cast<KCycleXYZ*>(cycle))
                    markers[i] = std::make_unique<KDataXYZ>(xyz);
                else if (poseSent)
                    poses[i] = std::make_unique<KData6D>();
                else
                    markers[i] = std::make_unique<KDataXYZ>();
            }
            centroids[i] = (requested & kCentroids) != 0
                               ? std::make_unique<KDataCentroids>(proxy.GetCycleCentroid(i, 0))
                               : nullptr;
            pixels[i] = (requested & kPixels) != 0 ? std::make_unique<KDataPixels>(proxy.GetCyclePixel(i, 0)) : nullptr;
            temperatures[i] = (requested & kTemperatures) != 0
                                  ? std::make_unique<KDataTemperatures>(proxy.GetCameraTemperature(i, 0))
                                  : nullptr;
        }
    }

    // The views the application holds, shown the proxy's objects as they are now: a failed
    // initialisation may have replaced or deleted those the views showed. A cycle view given
    // an object of the other kind answers like one without an object.
    void FollowProxyObjects()
    {
        for (int i = 0; i < kControllers; ++i) {
            KCycleData* cycle = proxy.GetCycleObject(i);
            if (poses[i])
                static_cast<KData&>(*poses[i]) = KData(cycle);
            if (markers[i])
                static_cast<KData&>(*markers[i]) = KData(cycle);
            if (centroids[i])
                *centroids[i] = KDataCentroids(proxy.GetCycleCentroid(i, 0));
            if (pixels[i])
                *pixels[i] = KDataPixels(proxy.GetCyclePixel(i, 0));
            if (temperatures[i])
                *temperatures[i] = KDataTemperatures(proxy.GetCameraTemperature(i, 0));
        }
    }

    int references = 1;
    KT850DriverProxy proxy;
    KSettings userSettings;
    // The application gave the record, and neither Initialise nor SaveSettings has used it
    // yet: nothing may overwrite it before then.
    bool settingsGiven = false;
    KSettings driverSettings;
    KSystemInformation systemInformation;
    // Per controller its cycle view, of poses or of markers, and camera 0's views; made after
    // the proxy, whose objects they show, they are deleted before it.
    std::array<std::unique_ptr<KData6D>, kControllers> poses;
    std::array<std::unique_ptr<KDataXYZ>, kControllers> markers;
    std::array<std::unique_ptr<KDataCentroids>, kControllers> centroids;
    std::array<std::unique_ptr<KDataPixels>, kControllers> pixels;
    std::array<std::unique_ptr<KDataTemperatures>, kControllers> temperatures;
};

namespace {

// The view of a controller 0 to 7 and camera 0, or null.
template <class View>
View* ViewAt(const std::array<std::unique_ptr<View>, kControllers>& views, int controller, int camera = 0)
{
    if (controller < 0 || controller >= kControllers || camera != 0)
        return nullptr;
    return views[controller].get();
}

// Takes in what the driver sent, then stores what read gives in out; 92103 for a null out,
// before anything is taken in.
template <class T, class Read>
int StoreAfterTakingIn(KT850DriverProxy& proxy, T* out, const void* object, Read read)
{
    return Call([&] {
        if (out == nullptr)
            return InvalidArgument(object);
        if (proxy.ReactToAllPendingEvents() != 0)
            return 1;
        *out = read();
        return 0;
    });
}

// A state's display name into the caller's buffer, as GetControllerStateName describes it.
int CopyStateName(const char* name, char* buffer, int& length)
{
    const std::size_t nameLength = name != nullptr ? std::strlen(name) : 0;
    if (buffer == nullptr) {
        length = static_cast<int>(nameLength + 1);
        return 0;
    }
    if (length > 0 && nameLength > 0)
        std::memcpy(buffer, name, std::min(nameLength, static_cast<std::size_t>(length)));
    return 0;
}

}

KOrvaneAPI::KOrvaneAPI() : client_(new Client), started_(false) {}

KOrvaneAPI::KOrvaneAPI(const KOrvaneAPI& other) : client_(other.client_), started_(other.started_)
{
    ++client_->references;
}

KOrvaneAPI::~KOrvaneAPI()
{
    if (--client_->references == 0) {
        // The proxy tells the driver that this client goes; nothing may escape a destructor.
        try {
            delete client_;
        } catch (...) {
        }
    }
}

KOrvaneAPI& KOrvaneAPI::operator=(const KOrvaneAPI& other)
{
    KOrvaneAPI copy(other);
    std::swap(client_, copy.client_);
    started_ = other.started_;
    return *this;
}

int KOrvaneAPI::RegisterWithDriver(std::string preferredDriver)
{
    return Call([&] {
        if (client_->proxy.RegisterWithT850Driver(preferredDriver) != 0)
            return 1;
        // A measurement this object started was the previous driver's.
        started_ = false;
        return 0;
    });
}

int KOrvaneAPI::GetNumberOfDetectedDrivers()
{
    return Guarded(0, [&] {
        client_->proxy.AddDetectedDriver("");
        return client_->proxy.GetNumberOfDetectedDrivers();
    });
}

int KOrvaneAPI::GetDetectedDriverList(char** list)
{
    return Call([&] {
        const std::vector<std::string> drivers = client_->proxy.GetDetectedDriverList();
        if (static_cast<int>(drivers.size()) != client_->proxy.GetNumberOfDetectedDrivers()) {
            K_ROOT_ERROR(kErrorOrvaneAPIDriverListNeedsUpdate);
            return 1;
        }
        if (list == nullptr)
            return InvalidArgument(this);
        for (std::size_t i = 0; i < drivers.size(); ++i) {
            if (list[i] == nullptr)
                return InvalidArgument(this);
        }
        for (std::size_t i = 0; i < drivers.size(); ++i) {
            const std::size_t n = std::min(drivers[i].size(), kDriverNameBuffer - 1);
            std::memcpy(list[i], drivers[i].data(), n);
            list[i][n] = '\0';
        }
        return 0;
    });
}

KSettings* KOrvaneAPI::GetSettings()
{
    const KT850CycleSettings* cycleSettings = client_->proxy.GetCycleSettings();
    if (cycleSettings != nullptr && !client_->settingsGiven)
        client_->userSettings.CopyFrom(cycleSettings);
    return &client_->userSettings;
}

void KOrvaneAPI::SetSettings(KSettings* settings)
{
    if (settings == nullptr)
        return;
    client_->userSettings = *settings;
    client_->settingsGiven = true;
}

KSettings* KOrvaneAPI::GetDriverSettings()
{
    client_->driverSettings.CopyFrom(&client_->proxy.GetDriverCycleSettings());
    return &client_->driverSettings;
}

int KOrvaneAPI::SetDefaultSettings(char* fileName)
{
    return Call([&] {
        if (fileName == nullptr)
            return InvalidArgument(this);
        return ZeroOrOne(client_->proxy.SetDefaultSettings(fileName));
    });
}

int KOrvaneAPI::SaveSettings(char* fileName)
{
    return Call([&] {
        if (fileName == nullptr)
            return InvalidArgument(this);
        KT850CycleSettings* cycleSettings = client_->proxy.GetCycleSettings();
        if (cycleSettings == nullptr) {
            KReportRoot(kErrorOrvaneAPISaveSettingsNoSettings, __LINE__, this);
            return 1;
        }
        client_->userSettings.CopyTo(cycleSettings);
        if (client_->proxy.SaveSettings(fileName) != 0)
            return 1;
        client_->settingsGiven = false;
        return 0;
    });
}

int KOrvaneAPI::LoadSettings(char* fileName)
{
    return Call([&] {
        if (fileName == nullptr)
            return InvalidArgument(this);
        if (client_->proxy.LoadSettings(fileName) != 0)
            return 1;
        // Loading asks for the file's settings, in place of a record given before.
        client_->userSettings.CopyFrom(client_->proxy.GetCycleSettings());
        client_->settingsGiven = false;
        return 0;
    });
}

int KOrvaneAPI::GetNumberOfControllers(int* numberOfControllers)
{
    return StoreAfterTakingIn(client_->proxy, numberOfControllers, this,
                              [&] { return client_->proxy.GetNumberOfControllers(); });
}

int KOrvaneAPI::GetControllerState(int controller, KControllerState_t* state)
{
    return StoreAfterTakingIn(client_->proxy, state, this, [&] {
        return static_cast<KControllerState_t>(client_->ControllerState(controller));
    });
}

int KOrvaneAPI::GetCameraState(int controller, int camera, KCameraState_t* state)
{
    return StoreAfterTakingIn(client_->proxy, state, this, [&] {
        return static_cast<KCameraState_t>(client_->CameraState(controller, camera));
    });
}

int KOrvaneAPI::GetControllerStateName(int controller, char* buffer, int& length)
{
    return Call([&] {
        if (buffer != nullptr && client_->proxy.ReactToAllPendingEvents() != 0)
            return 1;
        return CopyStateName(KControllerStateName(client_->ControllerState(controller)), buffer, length);
    });
}

int KOrvaneAPI::GetCameraStateName(int controller, int camera, char* buffer, int& length)
{
    return Call([&] {
        if (buffer != nullptr && client_->proxy.ReactToAllPendingEvents() != 0)
            return 1;
        return CopyStateName(KCameraStateName(client_->CameraState(controller, camera)), buffer, length);
    });
}

KData* KOrvaneAPI::GetCycleData(uint16_t controller)
{
    KData* pose = ViewAt(client_->poses, controller);
    return pose != nullptr ? pose : ViewAt(client_->markers, controller);
}

KDataCentroids* KOrvaneAPI::GetCycleCentroids(uint16_t controller, uint16_t camera)
{
    return ViewAt(client_->centroids, controller, camera);
}

KDataPixels* KOrvaneAPI::GetCyclePixels(uint16_t controller, uint16_t camera)
{
    return ViewAt(client_->pixels, controller, camera);
}

KDataTemperatures* KOrvaneAPI::GetCameraTemperatures(uint16_t controller, uint16_t camera)
{
    return ViewAt(client_->temperatures, controller, camera);
}

int KOrvaneAPI::Initialise()
{
    return Call([&] {
        Client& client = *client_;
        KT850DriverProxy& proxy = client.proxy;
        // Without settings of its own the application continues with those another application
        // left in the driver; a record it gave is sent over them, which then give only what
        // the record does not hold. The proxy's reported settings are never changed here.
        std::unique_ptr<KT850CycleSettings> reported;
        KT850CycleSettings* cycleSettings = proxy.GetCycleSettings();
        if (cycleSettings == nullptr) {
            if (proxy.ReactToAllPendingEvents() != 0)
                return 1;
            reported = std::make_unique<KT850CycleSettings>(proxy.GetDriverCycleSettings());
            if (!client.settingsGiven)
                client.userSettings.CopyFrom(reported.get());
            cycleSettings = reported.get();
        }
        client.userSettings.CopyTo(cycleSettings);
        const KT850CameraSettings* cameraSettings = nullptr;
        if (proxy.GetCameraSettings() == nullptr) {
            if (proxy.ReactToAllPendingEvents() != 0)
                return 1;
            cameraSettings = &proxy.GetDriverCameraSettings();
        }
        // Null keeps the proxy's own settings, into which the record was just copied.
        if (proxy.InitialiseDriver(reported.get(), cameraSettings) != 0) {
            client.FollowProxyObjects();
            return 1;
        }
        client.settingsGiven = false;
        client.MakeViews();
        if (Resume() != 0 || proxy.ReactToAllPendingEvents() != 0)
            return 1;
        // Another application measures already: the driver keeps its initialisation.
        if (client.AnyControllerIn({ControllerState_measure, ControllerState_measureStream}))
            return 0;
        return ZeroOrOne(proxy.Initialise());
    });
}

int KOrvaneAPI::StartMeasurements()
{
    return Call([&] {
        started_ = false;
        KT850DriverProxy& proxy = client_->proxy;
        if (!client_->AnyControllerIn({ControllerState_measure, ControllerState_measureStream})) {
            if (proxy.StartMeasuring() != 0)
                return 1;
            started_ = true;
        }
        return ZeroOrOne(proxy.StartStream());
    });
}

int KOrvaneAPI::StopMeasurements(bool force)
{
    return Call([&] {
        KT850DriverProxy& proxy = client_->proxy;
        const bool stopMeasuring = started_ || force;
        if (proxy.StopStream() != 0 || proxy.ReactToAllPendingEvents() != 0)
            return 1;
        // The driver still streams for another application, which keeps its measurement.
        if (!stopMeasuring && client_->AnyControllerIn({ControllerState_measureStream}))
            return 0;
        return ZeroOrOne(proxy.StopMeasuring());
    });
}

int KOrvaneAPI::NextCycle()
{
    return Call([&] { return ZeroOrOne(client_->proxy.NextCycle()); });
}

int KOrvaneAPI::ShutDown(int argument)
{
    return Call([&] { return ZeroOrOne(client_->proxy.ShutDown(argument)); });
}

int KOrvaneAPI::Resume()
{
    return Call([&] { return ZeroOrOne(client_->proxy.Resume()); });
}

int KOrvaneAPI::RunUnitTests()
{
    return Call([&] { return ZeroOrOne(client_->proxy.RunUnitTests()); });
}

bool KOrvaneAPI::IsDataValid() const
{
    return !client_->proxy.IsDataInvalid();
}

bool KOrvaneAPI::IsInStreamState() const
{
    return client_->proxy.IsInStreamState();
}

bool KOrvaneAPI::IsInBufferedMeasureMode() const
{
    return client_->proxy.IsBufferedMode();
}

uint32_t KOrvaneAPI::GetCycleDataBufferSize()
{
    return client_->proxy.GetBufferSize();
}

int KOrvaneAPI::GetNumberOfBufferedCycles(uint32_t* numberOfCycles)
{
    return Call([&] {
        if (numberOfCycles == nullptr)
            return InvalidArgument(this);
        uint32_t count = 0;
        if (client_->proxy.GetNumberOfBufferedCycles(count) != 0)
            return 1;
        *numberOfCycles = count;
        return 0;
    });
}

int KOrvaneAPI::EnableBufferedCyclesDownload()
{
    return Call([&] { return ZeroOrOne(client_->proxy.EnableBufferedCyclesDownload()); });
}

int KOrvaneAPI::GetLastErrorCode()
{
    return Guarded(0, [] { return KErrorHandler::GetInstance()->GetRootErrorCode(); });
}

bool KOrvaneAPI::GetLastErrorString(char* buffer, int& length)
{
    return Guarded(false, [&] {
        const std::string message = KErrorHandler::GetInstance()->GetErrorMessage(-1);
        if (buffer == nullptr) {
            length = static_cast<int>(message.size() + 1);
            return false;
        }
        if (length < 1)
            return false;
        std::memset(buffer, 0, static_cast<std::size_t>(length));
        message.copy(buffer, static_cast<std::size_t>(length - 1));
        return true;
    });
}

bool KOrvaneAPI::HasError(int code)
{
    return Guarded(false, [&] { return KErrorHandler::GetInstance()->HasError(code) != 0; });
}

int KOrvaneAPI::LaunchFtTool(std::string serialNumber) const
{
    return Call([&] {
        const KT850DriverProxy& proxy = client_->proxy;
        const KSystemInfoDriver& devices = proxy.GetSystemInfoDriver();
        const int controllers = std::min(proxy.GetNumberOfControllers(), static_cast<int32_t>(kControllers));
        // A controller's answer ends the search; a camera's only when it failed, so that every
        // camera of that number is asked.
        bool cameraAsked = false;
        for (int i = 0; i < controllers; ++i) {
            const KSystemInfoController* controller = devices.GetController(i);
            if (controller == nullptr)
                continue;
            if (controller->GetHardwareSerialNumber() == serialNumber)
                return LaunchFtToolOfController(i);
            const KSystemInfoCamera* camera
                = (controller->GetConnectedCameras() & 1) != 0 ? controller->GetCameraInfo(0) : nullptr;
            if (camera != nullptr && camera->GetHardwareSerialNumber() == serialNumber) {
                if (LaunchFtToolOfCamera(i, 0) != 0)
                    return 1;
                cameraAsked = true;
            }
        }
        return cameraAsked ? 0 : 1;
    });
}

int KOrvaneAPI::LaunchFtToolOfController(int controller) const
{
    return Call([&] {
        return ZeroOrOne(client_->proxy.FileTransferController(controller, KT850DriverProxy::kTransferStartServer, "", "", 0));
    });
}

int KOrvaneAPI::LaunchFtToolOfCamera(int controller, int camera) const
{
    return Call([&] {
        return ZeroOrOne(
            client_->proxy.FileTransferCamera(controller, camera, KT850DriverProxy::kTransferStartServer, "", "", 0));
    });
}

KSystemInformation* KOrvaneAPI::GetSystemInformation()
{
    return &client_->systemInformation;
}
