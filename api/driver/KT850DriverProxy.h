#ifndef KT850DRIVERPROXY_H
#define KT850DRIVERPROXY_H

#include "api/driver/KDriverCommandRule.h"
#include "api/driver/KT850DriverNetwork.h"
#include "api/settings/KSystemInfoDriver.h"

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <utility>
#include <vector>

class KCycleData;
class KCycleDataBuffer;
class KDriverObserverBufferedCycleData;
class KT850CameraTemperature;
class KT850CycleCentroid;
class KT850CyclePixel;
class KMessageDriver2DriverProxy_CycleData;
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
    static constexpr int kErrorInitialiseDriver = 35305;
    static constexpr int kErrorNextCycle = 35313;
    static constexpr int kErrorReadCycleData = 35314;
    static constexpr int kErrorInvalidDataCycle = 35315;
    static constexpr int kErrorNextCycleOne = 35321;
    static constexpr int kErrorNextCycleAll = 35322;
    static constexpr int kErrorNotInStreamState = 35323;
    static constexpr int kErrorGetNumberOfBufferedCycles = 35334;
    static constexpr int kErrorEnableBufferedCyclesDownload = 35339;
    static constexpr int kErrorNoMarkers = 35340;
    static constexpr int kErrorNoSettings = 35341;
    static constexpr int kErrorNoCycleSettings = 35344;
    static constexpr int kErrorNotBuffered = 35345;
    static constexpr int kErrorNoCycleData = 35347;
    static constexpr int kErrorNoCamera = 35348;
    static constexpr int kErrorCycleTooLarge = 35349;
    static constexpr int kErrorDownloadNotAllowed = 35351;
    static constexpr int kErrorStreamNotRunning = 35356;
    static constexpr int kErrorCyclesOwed = 35357;
    static constexpr int kErrorSetConnectedDevices = 35324;
    static constexpr int kErrorInitialise = 35304;
    static constexpr int kErrorStartMeasuring = 35306;
    static constexpr int kErrorStopMeasuring = 35307;
    static constexpr int kErrorStartStream = 35308;
    static constexpr int kErrorStopStream = 35309;
    static constexpr int kErrorShutDown = 35310;
    static constexpr int kErrorResume = 35311;
    static constexpr int kErrorSetDefaultSettings = 35316;
    static constexpr int kErrorReadObject = 35317;
    static constexpr int kErrorWriteObject = 35318;
    static constexpr int kErrorSaveSettings = 35319;
    static constexpr int kErrorLoadSettings = 35320;
    static constexpr int kErrorFileTransferController = 35325;
    static constexpr int kErrorFileTransferCamera = 35326;
    static constexpr int kErrorControllerIndexOutOfRange = 35328;
    static constexpr int kErrorCameraControllerIndexOutOfRange = 35329;
    static constexpr int kErrorCameraIndexOutOfRange = 35330;
    static constexpr int kErrorRunUnitTests = 35331;
    static constexpr int kErrorNoCycleSettingsToInitialise = 35335;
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
    // The most messages one look at the command connection reacts to (ReactToAllPendingEvents).
    static constexpr int kMessagesPerLook = 1024;

    // The file-transfer servers the driver starts on a device, and what a transfer asks of it.
    static constexpr uint16_t kControllerFileTransferPort = 50007;
    static constexpr uint16_t kCameraFileTransferPort = 50003;
    static constexpr uint32_t kTransferUpload = 1;
    static constexpr uint32_t kTransferListing = 3;
    static constexpr uint32_t kTransferStartServer = 4;
    static constexpr uint32_t kListingBytes = 1000;

    // The acknowledge window without cycle settings, and its smallest value.
    static constexpr uint16_t kMinimumAcknowledgeWindow = 100;

    // How long polls may stay out of step (a cycle owed to an earlier poll that has not come)
    // before the data connection is given up (NextCycleOne). A cycle the driver never sends costs
    // the data connection that long after its poll's wait for it ran out: about 10.1 s after the
    // poll asked with the wait of 0.1 s after registration, 40 s with the wait of 30 s once
    // measuring.
    static constexpr int32_t kOutOfStepMilliseconds = 10000;

    // The settings file is the one SaveSettings and LoadSettings use when given no name.
    explicit KT850DriverProxy(const std::string& settingsFileName = "settings.lmx");

    // Tells a registered driver that this client goes (exit, without waiting for anything).
    ~KT850DriverProxy() override;

    // Finds the drivers, chooses one (the local driver when only local drivers are wanted;
    // among several, the preferred one) and opens the command and data connections to it,
    // then takes its server ID, devices and states. 0, or 35300 above the failed step, or one
    // of 35332, 35333, 35337 as root. Earlier connections are replaced as the steps reach them.
    // Once the command connection is replaced the proxy starts from the new driver's state
    // (ForgetPreviousDriver); a registration that fails before changes nothing.
    int RegisterWithT850Driver(const std::string& preferredDriver);

    // Reacts to the messages waiting on the command connection, at most kMessagesPerLook of them:
    // a driver that sends without pause cannot hold the call that looks, which goes on to its
    // command and to the reply wait's time-out; what it left waits for the next look, or is read
    // by a reply wait in order. 0, 35342 (not registered) or 35303. A connection reset by the
    // driver ends the stream state.
    int ReactToAllPendingEvents();

    // Waits up to the limit for the reply to the command with that message number, reacting
    // to everything that comes first; 0, 35343 (not registered) or 35312. On the system clock it
    // blocks on the command connection between messages and wakes as the reply's bytes come; on
    // a clock of the caller's (SetClock) it sleeps a millisecond on that clock instead.
    int WaitForReply(uint16_t number, int32_t timeoutMilliseconds);

    // The commands. Each first reacts to what waits on the command connection, sends its
    // command with the server ID, waits for the driver's reply and then changes the proxy's
    // own state; 0, or its code above the step that failed:
    //   Initialise      35304 (35335 as root, nothing sent, without user cycle settings);
    //                   the data count as valid, the download is no longer allowed, and in
    //                   a buffered exchange mode the downloader is made ready.
    //   StartMeasuring  35306; the data connection waits up to 30 s for a cycle; the download
    //                   is no longer allowed, and a buffered download starts a new batch.
    //   StopMeasuring   35307; reacts to what came meanwhile, then the stream state ends.
    //   StartStream     35308; the stream state begins; streaming only the newest cycle
    //                   without buffering, the data connection waits for nothing until the
    //                   stream state ends (SetStreamState). Once the command may have gone
    //                   out the driver counts as streaming until a StopStream or StopMeasuring
    //                   succeeds, whatever became of it (NextCycleOne). Outside the buffered
    //                   modes, unless the driver counts as streaming, what waits on the data
    //                   connection is dropped first and the cycle a poll owes is waited for as
    //                   a poll waits for it: while it has not come nothing is sent (35357 as
    //                   root), so that a stream's first cycle is always one the stream sent.
    //   StopStream      35309; the stream state ends before the command is sent, the data
    //                   connection waits up to 30 s, the cycles the stream left are dropped.
    //   ShutDown        35310; the argument is the driver's, sent as 16 bits.
    //   Resume          35311; the stream state ends, the cycles the stream left are dropped,
    //                   then the data count as valid (a driver asked to stream still counts as
    //                   streaming).
    //   RunUnitTests    35331.
    // Steps that read the user cycle settings are skipped when there are none.
    int Initialise();
    int StartMeasuring();
    int StopMeasuring();
    int StartStream();
    int StopStream();
    int ShutDown(int argument);
    int Resume();
    int RunUnitTests();

    // A file transfer with a controller or its camera 0: the driver is asked to start the
    // device's file-transfer server, then, unless only that was asked (type 4), the proxy
    // connects to it at the address the driver reported: an upload (type 1) sends the first
    // size bytes of the source, a camera's listing (type 3) is received and shown once on
    // standard output. An index the driver did not report, or of 8 and more, is refused
    // before anything is sent: 35328 (35329 for a camera's controller), 35330 for any camera
    // but 0. Otherwise 0, or 35325 / 35326 above the step that failed.
    int FileTransferController(int controller, uint32_t type, const std::string& source,
                               const std::string& destination, uint32_t size);
    int FileTransferCamera(int controller, int camera, uint32_t type, const std::string& source,
                           const std::string& destination, uint32_t size);

    // The settings file: the user's cycle settings, the only-local flag and the user's camera
    // settings, encrypted under the archive's default key.
    //   SetDefaultSettings  default settings, once written to the file (the name as given);
    //                       0, or 35316 with the user's settings and the file as they were.
    //   SaveSettings        writes the file anew (an empty name: the file last given to
    //                       LoadSettings or to the constructor); 0 or 35319, the earlier file
    //                       whole.
    //   LoadSettings        reads the file (a name given is remembered); 0, or 35320 with
    //                       default settings in place.
    int SetDefaultSettings(const std::string& fileName);
    int SaveSettings(const std::string& fileName);
    int LoadSettings(const std::string& fileName);
    const std::string& GetSettingsFileName() const { return settingsFileName_; }

    // The archive form: "CycleSettings" and "CameraSettings", each an object of its own class
    // (another stored class is refused), and "OnlyConnectToLocalDrivers", 1 when missing.
    // 35317 / 35318 are returned, not entered in the error tree.
    int ReadObject(KArchive* archive) override;
    int WriteObject(KArchive* archive) override;

    // The message reacts on, or sends itself for, this proxy; 0, or 35301 / 35302 on top.
    int ReactToEvent(KMessage* message) override;
    int GenerateEvent(KMessage* message) override;

    // The steps every command takes (KDriverCommandRule); 0 or the rule's failure code. The
    // command's own code is the root when there is no command connection to send it on. A
    // command that waits for no reply takes the last look at the command connection for its
    // reaction first while that look is less than a millisecond old.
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
    // The count of a numberOfBufferedCycles reply, and the command it answers (its reply-to
    // number; 0 when it answers none).
    void SetNumberOfBufferedCycles(uint32_t count, uint16_t answers = 0)
    {
        numberOfBufferedCycles_ = count;
        bufferedCyclesAnswer_ = answers;
    }
    uint32_t GetStoredNumberOfBufferedCycles() const { return numberOfBufferedCycles_; }

    // Invalid data also ends the stream state. A cycle marked invalid sets the mark; only
    // InitialiseDriver, Initialise, Resume and a Status reply clear it, and until then every
    // NextCycle fails with 35315.
    void SetDataInvalid(bool invalid);
    bool IsDataInvalid() const { return dataInvalid_; }

    // Whether the driver streams cycles to this proxy. The stream state that ends, however it
    // ends, gives the data connection back the wait that the stream of the newest cycles
    // replaced (StopStream and StartMeasuring then set their own).
    bool IsInStreamState() const { return streamState_; }
    void SetStreamState(bool streaming);

    // Hands the driver the settings (copied into the user's settings first; either may be
    // null to keep the user's) and makes the objects every cycle is decoded into: per
    // controller a 6D or XYZ cycle and, for its camera 0, the centroid, pixel and temperature
    // records the requested data ask for; in a buffered exchange mode also the buffers and
    // the downloader. 0, 35305 above the failed step, or 35340, 35341, 35348 as root (after
    // 35348 the objects of the earlier settings are gone, and nothing refers to them), or
    // 35349 as root for settings whose cycle of every controller is more than one message
    // carries (refused, like 35340, before anything is replaced or sent).
    int InitialiseDriver(const KT850CycleSettings* cycleSettings, const KT850CameraSettings* cameraSettings);

    // Makes the next cycle available in the cycle objects, by the exchange mode and the
    // stream state: the next buffered cycle, the next streamed one, the newest streamed one,
    // or one asked for with nextCycle. Outside the buffered modes it first reacts to what waits
    // on the command connection (ReactToPendingEventsBeforeCycle). 0 or 35313.
    int NextCycle();
    // One cycle: buffered, streamed or asked for; 0, 35321, or 35315 / 35347 / 35351 / 35356 /
    // 35357 as root. A streamed cycle that fails (a message of another class, a cycle that does not
    // decode) fails this call only: the stream goes on, and the next call takes the next cycle.
    // Every cycle that comes is counted for the invalid mark and the acknowledge window, handed out
    // or dropped: one marked invalid fails the call that took it (35315) and every later one until
    // the mark is cleared, and a poll that dropped it asks for nothing.
    // Outside the stream state, a driver that was asked to stream and not told to stop is asked for
    // nothing: every call fails with 35356 until StartStream succeeds or the stream is stopped.
    // A cycle asked for is the one the driver sends for this nextCycle, paired by order alone: what
    // waits on the data connection before it goes out is dropped, and a poll that does not take
    // its cycle (none within the data connection's wait, a message of another class in its place,
    // an answer late or unreadable; not one an Error refused, however late the Error) leaves it
    // owed. Until the owed cycle has come (dropped as it comes, however late), the driver is asked
    // for nothing: each call waits for it within the data connection's wait and fails with 35357.
    // Only a message of the cycle class settles it. Order cannot tell a lost cycle from a late one:
    // polls out of step for kOutOfStepMilliseconds (from the end of the first that left its cycle
    // owed, without a poll since that took its cycle or that the driver refused) close the data
    // connection, a wait for an owed cycle ending there. Over a data connection that is lost (or
    // closed so) nothing is asked of the driver: the cycle fails at once, with the lost
    // connection's code as root, until the application registers again.
    int NextCycleOne();
    // Every streamed cycle that is waiting, keeping the newest, up to an invalid one; when none
    // came, a tenth of the cycle period's sleep and the objects as they were. 0, 35322, or
    // 35315 / 35323 / 35347 as root.
    int NextCycleAll();

    // Takes the next cycle from the data connection into the proxy's cycle objects, sets the
    // status word 2 and notifies; 0 or 35314.
    int ReadCycleData();

    // Whether the cycle of that number, or one the driver sent after it, has been taken off
    // the data connection since the registration or the last InitialiseDriver, read or
    // dropped: a clearReceiveBuffer that names it has nothing left to read.
    bool HasTakenCycle(uint16_t number) const;

    // The command that the driver's Error reply answered, as the reply reacts: a refused
    // nextCycle whose cycle was owed (its poll gave up waiting for the answer) owes nothing.
    void SetRefusedCommand(uint16_t number);
    uint16_t GetRefusedCommand() const { return refusedCommand_; }

    // Takes the next message off the data connection as KNetObjectEthernet::Receive does into
    // the messages expected, waiting for one up to the milliseconds on the proxy's clock; the
    // receive's result (2000 when nothing came), or 35314 as root without a data connection.
    int ReceiveDataWithin(std::vector<KMessage*>& expected, uint32_t& index, int32_t milliseconds);
    // How long a receive on the data connection waits, in milliseconds (0 without one).
    int32_t DataWaitMilliseconds() const;

    // Takes every message waiting on the data connection and drops it, so that cycles a
    // stream sent before it stopped, or that came for a poll whose wait ran out, are not handed
    // out later as new ones (a cycle dropped settles one that is owed, and counts as every cycle
    // that comes: its invalid mark holds); the rest of one that has begun to arrive is waited
    // for.
    void DiscardWaitingCycles();

    // The cycle object of a controller and camera 0's records; null before the driver was
    // initialised, for a record the requested data do not ask for, for a controller whose
    // camera is not connected and for an index outside 0 to 7 (any camera but 0).
    KCycleData* GetCycleObject(int controller) const;
    KT850CycleCentroid* GetCycleCentroid(int controller, int camera) const;
    KT850CyclePixel* GetCyclePixel(int controller, int camera) const;
    KT850CameraTemperature* GetCameraTemperature(int controller, int camera) const;

    // Cycles received since the driver was last told; the window that tells it once every
    // eighth of it plus one: max(200000 / cycle period, 100), and 65535 for a cycle period
    // of 0 to 3, whose quotient has no 16 bits.
    uint16_t GetReceivedCycleCount() const { return receivedCycleCount_; }
    void SetReceivedCycleCount(uint16_t count) { receivedCycleCount_ = count; }
    uint16_t GetAcknowledgeWindow() const { return acknowledgeWindow_; }
    static uint16_t AcknowledgeWindow(uint32_t cyclePeriodMicroseconds);

    // Buffered exchange modes: the buffer of a controller (null outside 0 to 7 and before a
    // buffered initialisation), the smallest encoded cycle size of the controllers' buffers
    // (0 without buffers) and the downloader.
    KCycleDataBuffer* GetCycleDataBuffer(int controller) const;
    uint16_t GetMinimumEncodedCycleSize() const;
    KDriverObserverBufferedCycleData* GetBufferedCycleObserver() const { return bufferedObserver_.get(); }
    bool IsBufferedMode() const { return bufferedMode_; }
    bool IsBufferedCyclesDownloadAllowed() const { return downloadAllowed_; }

    // Asks the driver how many cycles it buffered: the count of the reply that answers this
    // request. 0, 35334 (as root when the driver answered without a count), or 35344 / 35345
    // as root.
    int GetNumberOfBufferedCycles(uint32_t& count);
    // Allows the download of buffered cycles; 0 or 35339 (and then not allowed).
    int EnableBufferedCyclesDownload();

private:
    // ReactToAllPendingEvents before a cycle that NextCycle takes, except while the next cycle
    // waits in the process already and the command connection was looked at within the last
    // millisecond.
    int ReactToPendingEventsBeforeCycle();
    // Whether the command connection was looked at within the last millisecond.
    bool LookedAtCommandConnection() const;

    // Forgets what the proxy knew of the driver it leaves, so that a registration starts from the
    // new driver's state: the driver's settings, devices and states (the client API's own defaults,
    // states 11), its buffer figures, the invalid mark, the stream state and the stream it was
    // asked for, the download permission and where the download stood, the cycles received since it
    // was last told, and the poll bookkeeping of the connections (the cycle owed, since when polls
    // are out of step, the last cycle taken, a held poll wait). The user's settings and the cycle
    // objects stay: they are the application's, until it initialises again.
    void ForgetPreviousDriver();

    // The driver's address by the only-local flag, the detected drivers and the preferred
    // name; 0, 35332 or 35333 (root).
    int ChooseDriver(const std::string& preferredDriver, std::string& address);

    // Waits until the driver has sent its server ID; 0, 35337 (root) or 35303.
    int WaitForServerID();

    // The common steps of a command: what waits on the command connection first, then the
    // command itself; 0 or the code above the step that failed.
    int RunCommand(KMessage& command, int code);

    // How long a receive on the data connection waits for a cycle, when there is one.
    void SetDataWaitTimeOut(int32_t seconds, int32_t microseconds);

    // Whether the user cycle settings choose a buffered exchange mode, or streaming the
    // newest cycle; false without them.
    bool UserModeIsBuffered() const;
    bool UserModeIsStreamLatest() const;

    // The file-transfer connection once the driver has started the device's server: the
    // upload, or the listing received and shown; 0 or the code above the failed step.
    int TransferWithDevice(const std::string& address, uint16_t port, bool upload, bool listing,
                           const std::string& source, uint32_t size, int code);

    // Replaces the user's settings by defaults.
    void SetDefaultUserSettings();

    // The archive form of those settings (WriteObject of the user's); 0 or 35318.
    int WriteSettings(KArchive* archive, KT850CycleSettings* cycleSettings, KT850CameraSettings* cameraSettings) const;
    // Those settings in a new document saved as the file, which stays as it was when any step
    // fails; 0 or the code of the step that failed.
    int WriteSettingsFile(const std::string& fileName, KT850CycleSettings* cycleSettings,
                          KT850CameraSettings* cameraSettings) const;

    // What a message taken off the data connection was: nothing came, a cycle (a message of
    // the cycle class, whether it decoded or not), or a message of another class.
    enum class DataTaken { kNothing, kCycle, kOther };

    // A poll: the waiting cycles dropped, the owed one waited for, nextCycle, then its cycle
    // read; 0 or the code of the step that failed. Gives the data connection up when polls
    // have been out of step too long.
    int PollCycle();
    // The next streamed cycle, within the data connection's wait on the proxy's clock; 0 or 35314.
    int ReadStreamedCycle();
    // A poll's cycle is still owed: polls are out of step from now, or the bound of their being
    // so has run out and the data connection is given up.
    void NoteCycleOwed();
    // What waits on the data connection dropped and the owed cycle waited for, before a stream is
    // asked for; 0, or the code of the wait that ran out (35357 as root).
    int SettleBeforeStream();
    // Waits until the owed cycle has come (it is dropped, and messages of other classes with
    // it), within the data connection's wait cut to what the bound of polls out of step leaves;
    // 0, the connection's code, or 35357 as root.
    int SettleOwedCycle();
    // nextCycle and the cycle it brings, noting the cycle owed when it does not come; answered
    // tells whether the driver took the poll in step (its cycle came, or an Error refused it).
    // 0 or a code.
    int AskForCycle(bool& answered);
    // How much of the bound of polls out of step is left, in milliseconds.
    int32_t OutOfStepMillisecondsLeft() const;
    // Takes the next message off the data connection, waiting up to the milliseconds on the
    // proxy's clock (0: only what has come; -1: the connection's own wait): a cycle into the
    // cycle template (intoTemplate) or into an object of its own that is dropped, a message of
    // another class dropped. A cycle taken settles the one owed. The connection's result,
    // 2000 when nothing came.
    int TakeDataMessage(bool intoTemplate, DataTaken& taken, int32_t milliseconds);
    // One receive of TakeDataMessage, with the connection's own wait.
    int ReceiveDataMessage(bool intoTemplate, DataTaken& taken);
    // Looks at the data connection without its own wait until the look took something or failed
    // otherwise than with nothing come (the look's result and whether it took something), or the
    // milliseconds on the proxy's clock have passed; the last look's result.
    // A template, not a std::function: a streamed cycle makes no object.
    template <class Look>
    int LookAtDataWithin(int32_t milliseconds, Look look);
    // ReadCycleData, waiting for the cycle up to the milliseconds on the proxy's clock (-1: the
    // connection's own wait); taken tells what came in its place.
    int ReadCycleDataWithin(int32_t milliseconds, DataTaken& taken);
    // A cycle taken off the data connection, handed out or dropped: it settles the one owed, its
    // number is noted and it reacts (its invalid mark, the count of received cycles); the
    // reaction's result.
    int TakeInCycle(KMessageDriver2DriverProxy_CycleData& cycle);
    // Notes the number of a cycle taken off the data connection, when it carried one.
    void NoteCycleTaken(const KMessageDriver2DriverProxy_CycleData& cycle);

    // Deletes the cycle objects and everything that refers to them.
    void ReleaseCycleObjects();
    // Makes the objects of controller i; true when its camera 0 is connected.
    bool MakeCycleObjects(int controller);
    // The buffers and the downloader for the present objects; 0 or an error code.
    int InitialiseBuffers();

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
    // The command the last numberOfBufferedCycles answered (0: none).
    uint16_t bufferedCyclesAnswer_ = 0;
    std::unique_ptr<KT850CycleSettings> driverCycleSettings_;
    std::unique_ptr<KT850CameraSettings> driverCameraSettings_;
    KSystemInfoDriver systemInfo_;
    std::array<int32_t, kMaximumControllers> controllerStates_;
    std::array<int32_t, kMaximumControllers> cameraStates_;
    bool streamState_ = false;
    // StartStream may have reached the driver, and no StopStream or StopMeasuring has succeeded
    // since.
    bool streamRequested_ = false;
    bool dataInvalid_ = false;
    // When the command connection was last looked at, if it was.
    KMillisecondStamp lastCommandLook_ {};
    bool commandLooked_ = false;
    // The message every cycle is decoded into, made by InitialiseDriver, and the list of it
    // alone that the data connection's receive takes.
    std::unique_ptr<KMessageDriver2DriverProxy_CycleData> cycleReceiveTemplate_;
    std::vector<KMessage*> cycleReceiveSlot_;
    std::array<std::unique_ptr<KCycleData>, kMaximumControllers> cycleObjects_;
    std::array<std::unique_ptr<KT850CycleCentroid>, kMaximumControllers> centroids_;
    std::array<std::unique_ptr<KT850CyclePixel>, kMaximumControllers> pixels_;
    std::array<std::unique_ptr<KT850CameraTemperature>, kMaximumControllers> temperatures_;
    uint16_t receivedCycleCount_ = 0;
    // The message number of the nextCycle whose cycle the driver may still send, its poll
    // having taken none (its answer did not come in time or did not parse, or its cycle did not
    // come within the data connection's wait, or a message of another class came in its place;
    // not one that never went out, nor one the driver refused with an Error); 0 for none. It
    // comes before the cycle of any later nextCycle, so no poll asks while it is owed: there is
    // at most one. The next cycle taken off the data connection settles it.
    uint16_t owedPoll_ = 0;
    // When the first poll ended with a cycle owed since the last poll that took its cycle or
    // that the driver refused, if one has.
    std::optional<KMillisecondStamp> outOfStepSince_;
    // The command the last Error reply answered (0: none since the last nextCycle went out).
    uint16_t refusedCommand_ = 0;
    // The number of the last cycle taken off the data connection, if one was.
    std::optional<uint16_t> lastCycleTaken_;
    // The data connection's wait that a stream of the newest cycles replaced by none, while it
    // is held for the polls after it.
    std::optional<std::pair<int32_t, int32_t>> heldPollWait_;   // seconds, microseconds
    uint16_t acknowledgeWindow_ = kMinimumAcknowledgeWindow;
    bool bufferedMode_ = false;
    bool downloadAllowed_ = false;
    std::array<std::unique_ptr<KCycleDataBuffer>, kMaximumControllers> cycleDataBuffers_;
    std::unique_ptr<KDriverObserverBufferedCycleData> bufferedObserver_;
};

#endif
