#include "peers/measuring_driver_peer.h"

#include "peers/measuring_driver_cycles.h"
#include "peers/peer_program_support.h"

#include <arpa/inet.h>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <netinet/in.h>
#include <netinet/tcp.h>
#include <poll.h>
#include <sys/socket.h>
#include <time.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <initializer_list>
#include <memory>
#include <optional>
#include <sstream>

namespace framepeer {

namespace {

using Report = std::function<void(const std::string&)>;

// The steady clock in milliseconds: the time of a driver that runs on its own.
int64_t SteadyMilliseconds()
{
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
        .count();
}

constexpr const char* kConfigGroup = "225.0.0.37";
// Strays come from an address of their own, so that a receiver that takes one for a driver
// shows it.
constexpr const char* kStrayAddress = "127.0.0.9";
constexpr uint16_t kConfigPort = 10000;

// Class numbers of the exchange, from the wire layouts.
constexpr uint16_t kAcknowledgementToProxy = 340;
constexpr uint16_t kRegisterWithDriver = 341;
constexpr uint16_t kDriverAlive = 342;
constexpr uint16_t kDeviceSettings = 290;
constexpr uint16_t kError = 291;
constexpr uint16_t kConnectedDevices = 292;
constexpr uint16_t kServerID = 293;
constexpr uint16_t kAcknowledgement = 294;
constexpr uint16_t kStatus = 297;
constexpr uint16_t kBufferSize = 298;
constexpr uint16_t kNumberOfBufferedCycles = 299;
constexpr uint16_t kClientAcknowledgement = 284;
constexpr uint16_t kClearReceiveBuffer = 296;
constexpr uint16_t kCycleDataBuffer = 300;
constexpr uint16_t kCycleData = 295;
constexpr uint16_t kNextCycle = 279;
// A class number that no message has.
constexpr uint16_t kUnknownClass = 9999;
// The cycles of one batch take at most this many bytes, after a header of its count, cycle
// size, controller index and last flag.
constexpr std::size_t kBatchBytes = 65513;
constexpr std::size_t kBatchHeaderBytes = 10;
// What a batch of longer cycles adds to each.
constexpr std::size_t kPaddingBytes = 4;
constexpr std::size_t kFrameHeader = 8;
// What a short-frame cycle's header says of its length: less than the header itself.
constexpr uint16_t kShortTotalLength = 5;
// Status frames composed for one write of a flood.
constexpr int kFloodFramesPerWrite = 512;

struct CommandKind {
    uint16_t number;
    const char* name;
};

const CommandKind kCommands[] = {
    {270, "Initialise"}, {271, "InitialiseDriver"}, {272, "exit"}, {273, "startMeasuring"},
    {274, "stopMeasuring"}, {275, "startStream"}, {276, "stopStream"}, {277, "shutdown"},
    {278, "resume"}, {279, "nextCycle"}, {280, "CycleDataReceived"}, {281, "getDevicesAndStatus"},
    {282, "fileTransferController"}, {283, "fileTransferCamera"}, {284, "acknowledgement"},
    {285, "RunUnitTests"}, {286, "RequestNumberOfBufferedCycles"}, {287, "getBufferedCycleData"},
    {288, "enableBufferedCyclesDownload"}, {289, "WTSensorCalibData"}, {1290, "getLastError"},
};

// The commands the client API does not wait for.
bool IsNotice(uint16_t number)
{
    return number == 271 || number == 272 || number == 280 || number == 284;
}

const char* CommandName(uint16_t number)
{
    for (const CommandKind& kind : kCommands) {
        if (kind.number == number)
            return kind.name;
    }
    return "unknown";
}

std::string Hex(const std::string& bytes)
{
    if (bytes.empty())
        return "-";
    static const char digits[] = "0123456789abcdef";
    std::string text;
    for (unsigned char c : bytes) {
        text += digits[c >> 4];
        text += digits[c & 15];
    }
    return text;
}

std::string Quoted(const std::string& text)
{
    return "\"" + text + "\"";
}

std::string I32(int32_t value)
{
    return U32(static_cast<uint32_t>(value));
}

// A cursor over a received body; every read fails once the body is used up.
class BodyReader {
public:
    explicit BodyReader(const std::string& body) : body_(body) {}

    bool U16(uint16_t& value)
    {
        uint32_t wide = 0;
        if (!Little(2, wide))
            return false;
        value = static_cast<uint16_t>(wide);
        return true;
    }
    bool U32(uint32_t& value) { return Little(4, value); }
    bool U8(uint8_t& value)
    {
        uint32_t wide = 0;
        if (!Little(1, wide))
            return false;
        value = static_cast<uint8_t>(wide);
        return true;
    }
    bool Text(std::string& text)
    {
        uint16_t length = 0;
        if (!U16(length) || body_.size() - at_ < length)
            return ok_ = false;
        text = body_.substr(at_, length);
        at_ += length;
        return true;
    }
    bool Skip(std::size_t count)
    {
        if (body_.size() - at_ < count)
            return ok_ = false;
        at_ += count;
        return true;
    }
    bool AtEnd() const { return ok_ && at_ == body_.size(); }
    std::size_t Remaining() const { return body_.size() - at_; }

private:
    bool Little(std::size_t count, uint32_t& value)
    {
        if (!ok_ || body_.size() - at_ < count)
            return ok_ = false;
        value = 0;
        for (std::size_t i = 0; i < count; ++i)
            value |= static_cast<uint32_t>(static_cast<uint8_t>(body_[at_ + i])) << (8 * i);
        at_ += count;
        return true;
    }

    const std::string& body_;
    std::size_t at_ = 0;
    bool ok_ = true;
};

// --- bodies the driver writes ---------------------------------------------------------------

std::string SystemInfoTexts(const std::string& serial, const std::string& version, const std::string& ipAddress)
{
    return WireText(serial) + WireText(version) + WireText("Jan 02 2024") + WireText("10:20:30") + WireText(ipAddress);
}

std::string CameraBody(const DriverController& controller)
{
    // The camera's record, then its frame grabber's three texts.
    return SystemInfoTexts(controller.cameraSerial, "3.1.4", controller.cameraIpAddress) + WireText("FG 1.0")
           + WireText("detail") + WireText("fw 2");
}

std::string ControllerBody(const DriverController& controller)
{
    // The controller's record, its timing board (serial, device id, core and extension code
    // versions), the camera mask and, for bit 0, the camera.
    std::string body = SystemInfoTexts(controller.serial, "4.2.0", controller.ipAddress) + WireText("77")
                       + WireText("12") + WireText("1.5") + WireText("2.0") + U16(controller.cameraMask);
    if (controller.cameraMask & 1)
        body += CameraBody(controller);
    return body;
}

std::string DriverRecordBody(const DriverScript& script)
{
    const int32_t count = script.reportedControllers >= 0 ? script.reportedControllers
                                                          : static_cast<int32_t>(script.controllers.size());
    std::string body = SystemInfoTexts("D3001", "5.0.1", "192.0.2.1") + I32(count);
    for (int32_t i = 0; i < std::min<int32_t>(count, 8); ++i)
        body += ControllerBody(i < static_cast<int32_t>(script.controllers.size()) ? script.controllers[i]
                                                                                   : DriverController {});
    return body + U32(0);
}

// "C/K": a controller state and a camera state.
std::pair<uint16_t, uint16_t> StatePair(const std::string& text)
{
    const std::size_t slash = text.find('/');
    return {static_cast<uint16_t>(std::atoi(text.substr(0, slash).c_str())),
            static_cast<uint16_t>(slash == std::string::npos ? 0 : std::atoi(text.c_str() + slash + 1))};
}

std::string StatusBody(const DriverScript& script, const DriverStep& step)
{
    std::vector<std::pair<uint16_t, uint16_t>> pairs;
    if (step.text.empty()) {
        for (const DriverController& controller : script.controllers)
            pairs.emplace_back(controller.controllerState, controller.cameraState);
    } else {
        std::istringstream list(step.text);
        std::string pair;
        while (std::getline(list, pair, ';'))
            pairs.push_back(StatePair(pair));
    }
    std::string body = U16(static_cast<uint16_t>(pairs.size()));
    for (const auto& pair : pairs)
        body += U16(pair.first) + U16(pair.second);
    return body;
}

// The driver's cycle settings (requested data 0x10, cycle period 20000 us, exchange mode
// StreamLatest, no board settings) and camera settings, each field set apart from the
// client API's defaults.
std::string DeviceSettingsBody()
{
    std::string cycle = U16(0x10) + U16(1) + I32(-5) + U32(1000) + U32(500) + U32(20000) + std::string(1, '\x02')
                        + U16(900) + std::string(1, '\x0c') + U32(0) + U16(1);
    for (uint16_t port = 0; port < 5; ++port)
        cycle += U16(port);
    cycle += U16(0) + std::string("\x00\x01\x00\x00", 4) + U16(0);
    std::string camera = std::string(1, '\x05') + std::string(1, '\x01');
    for (int sensor = 0; sensor < 3; ++sensor)
        camera += std::string(1, '\x01') + U16(10) + U16(200) + U32(300) + U16(4) + U16(4000) + U16(3000) + U16(50)
                  + U32(0x3f000000);  // 0.5f
    return cycle + camera;
}

std::string ErrorText(const std::string& entries)
{
    // "CODE=TEXT;CODE=TEXT" becomes the driver's tree: code, 0xA7, text, joined by 0xA7.
    std::string text;
    std::istringstream list(entries);
    std::string entry;
    while (std::getline(list, entry, ';')) {
        const std::size_t equals = entry.find('=');
        if (!text.empty())
            text += '\xA7';
        text += entry.substr(0, equals) + '\xA7' + (equals == std::string::npos ? "" : entry.substr(equals + 1));
    }
    return text;
}

// --- what the driver reads --------------------------------------------------------------------

std::string DescribeDriverRecord(const std::string& body)
{
    BodyReader reader(body);
    std::string serial, version, date, time, ip;
    uint32_t controllers = 0;
    if (!reader.Text(serial) || !reader.Text(version) || !reader.Text(date) || !reader.Text(time)
        || !reader.Text(ip) || !reader.U32(controllers))
        return "malformed";
    std::ostringstream out;
    out << "serial " << Quoted(serial) << " version " << Quoted(version) << " date " << Quoted(date) << " time "
        << Quoted(time) << " ip " << Quoted(ip) << " controllers " << static_cast<int32_t>(controllers);
    uint32_t cameras = 0;
    if (controllers == 0 && reader.U32(cameras) && reader.AtEnd())
        out << " cameras " << cameras;
    return out.str();
}

std::string DescribeTransfer(BodyReader& reader)
{
    uint32_t type = 0;
    uint32_t size = 0;
    std::string source, destination;
    if (!reader.U32(type) || !reader.Text(source) || !reader.Text(destination) || !reader.U32(size)
        || !reader.AtEnd())
        return "";
    std::ostringstream out;
    out << " type " << type << " source " << Quoted(source) << " destination " << Quoted(destination) << " size "
        << size;
    return out.str();
}

// What InitialiseDriver (271) says of the cycles to come.
struct InitialiseSettings {
    uint16_t serverID = 0;
    uint16_t requestedData = 0;
    uint32_t cyclePeriod = 0;
    uint16_t targetPeakIntensity = 0;
    uint32_t markers = 0;           // one exposure per pulse of the five strober ports
    std::string exchangeMode;       // the four flags, "StreamAll,StreamLatest,BufferedLinear,BufferedRing"
    uint16_t boardClass = 0;
    // Pixels per lens window: 40 for a lens that selects its window itself or whose size is 0
    // or above 2048, else the window size of the lens's sensor settings.
    uint16_t windowSizes[3] = {40, 40, 40};
};

// The server ID; the cycle settings: the requested data, 14 bytes of fields, the cycle
// period, the measure mode (1 byte), the target peak intensity (u16), 7 bytes of fields, the
// pulses of the five strober ports, 2 bytes, the exchange
// mode's four flags, the board settings' class number and their body (24 bytes of
// timing-board settings, 38 of controller-interface board settings); then the 65 bytes of
// camera settings: digital I/O, temperature compensation, and per sensor the automatic window
// selection (1 byte), the first pixel and the window size (u16 each) and 16 bytes more.
bool ReadInitialiseDriver(const std::string& body, InitialiseSettings& settings)
{
    BodyReader reader(body);
    if (!reader.U16(settings.serverID) || !reader.U16(settings.requestedData) || !reader.Skip(14)
        || !reader.U32(settings.cyclePeriod) || !reader.Skip(1) || !reader.U16(settings.targetPeakIntensity)
        || !reader.Skip(7))
        return false;
    for (int port = 0; port < 5; ++port) {
        uint16_t pulses = 0;
        if (!reader.U16(pulses))
            return false;
        settings.markers += pulses;
    }
    if (!reader.Skip(2))
        return false;
    for (int flag = 0; flag < 4; ++flag) {
        uint8_t set = 0;
        if (!reader.U8(set))
            return false;
        settings.exchangeMode += (flag ? "," : "") + std::to_string(set);
    }
    if (!reader.U16(settings.boardClass))
        return false;
    const std::size_t boardBytes = settings.boardClass == 92 ? 24 : settings.boardClass == 90 ? 38 : 0;
    if ((settings.boardClass != 0 && boardBytes == 0) || !reader.Skip(boardBytes) || reader.Remaining() != 65
        || !reader.Skip(2))
        return false;
    for (uint16_t& size : settings.windowSizes) {
        uint8_t automatic = 0;
        uint16_t first = 0, window = 0;
        if (!reader.U8(automatic) || !reader.U16(first) || !reader.U16(window) || !reader.Skip(16))
            return false;
        size = automatic != 0 || window == 0 || window > 2048 ? 40 : window;
    }
    return reader.AtEnd();
}

std::string DescribeCommand(uint16_t number, const std::string& body, uint16_t devicesNumber, uint16_t replyTo)
{
    BodyReader reader(body);
    uint16_t server = 0, first = 0, second = 0;
    std::ostringstream out;
    switch (number) {
    case 271: {
        InitialiseSettings settings;
        if (!ReadInitialiseDriver(body, settings))
            return "malformed";
        char flags[8];
        std::snprintf(flags, sizeof flags, "0x%04x", settings.requestedData);
        out << "server " << settings.serverID << " requested " << flags << " cycle-period " << settings.cyclePeriod
            << " intensity " << settings.targetPeakIntensity << " markers " << settings.markers << " exchange "
            << settings.exchangeMode << " board "
            << settings.boardClass << " camera-bytes 65";
        return out.str();
    }
    case 277:
        if (!reader.U16(first) || !reader.U16(second) || !reader.AtEnd())
            return "malformed";
        out << "argument " << first << " server " << second;
        return out.str();
    case 280:
        if (!reader.U16(first) || !reader.U16(second) || !reader.AtEnd())
            return "malformed";
        out << "cycles " << first << " server " << second;
        return out.str();
    case 282:
    case 283: {
        uint16_t controller = 0, camera = 0;
        if (!reader.U16(server) || !reader.U16(controller) || (number == 283 && !reader.U16(camera)))
            return "malformed";
        const std::string transfer = DescribeTransfer(reader);
        if (transfer.empty())
            return "malformed";
        out << "server " << server << " controller " << controller;
        if (number == 283)
            out << " camera " << camera;
        return out.str() + transfer;
    }
    case kClientAcknowledgement:
        if (!body.empty())
            return "malformed";
        if (devicesNumber != 0 && replyTo == devicesNumber)
            return "acknowledges ConnectedDevices #" + std::to_string(devicesNumber);
        return "acknowledges nothing the driver sent";
    case 289:
        if (!reader.U16(server) || !reader.U16(first))
            return "malformed";
        out << "server " << server << " argument " << first << " calibration-bytes " << reader.Remaining();
        return out.str();
    default:
        if (!reader.U16(server) || !reader.AtEnd())
            return "malformed";
        out << "server " << server;
        return out.str();
    }
}

// --- the driver -------------------------------------------------------------------------------

std::vector<DriverStep> DefaultSteps(uint16_t number, const DriverScript& script)
{
    if (IsNotice(number))
        return {};
    if (number == 281)
        return {DriverStep {DriverStep::Devices, 0, ""}, DriverStep {DriverStep::Status, 0, ""}};
    if (number == 286)
        return {DriverStep {DriverStep::BufferedCycles, script.bufferedCycles, ""}};
    return {DriverStep {DriverStep::Acknowledge, 0, ""}};
}

bool SendsMessage(DriverStep::Kind kind)
{
    switch (kind) {
    case DriverStep::Acknowledge:
    case DriverStep::BodyAcknowledge:
    case DriverStep::Error:
    case DriverStep::ErrorText:
    case DriverStep::Devices:
    case DriverStep::CutDevices:
    case DriverStep::Status:
    case DriverStep::Settings:
    case DriverStep::BufferSize:
    case DriverStep::BufferedCycles:
    case DriverStep::ClearReceiveBuffer:
    case DriverStep::Notice:
        return true;
    default:
        return false;
    }
}

// The step whose message answers the command: the last one that sends a message; the size of
// the list when none does.
std::size_t AnsweringStep(const std::vector<DriverStep>& steps)
{
    std::size_t answering = steps.size();
    for (std::size_t i = 0; i < steps.size(); ++i)
        if (SendsMessage(steps[i].kind))
            answering = i;
    return answering;
}

}

class MeasuringDriver {
public:
    MeasuringDriver(const DriverScript& script, Report report, std::function<int64_t()> now)
        : script_(script), report_(std::move(report)), now_(std::move(now)),
          cycleNumber_(static_cast<uint16_t>(script.firstCycle - 1))
    {
    }

    ~MeasuringDriver()
    {
        for (int descriptor : {config_, commandListener_, dataListener_, command_, data_})
            if (descriptor >= 0)
                close(descriptor);
        for (auto& socket : answerSockets_)
            close(socket.second);
    }

    int Listen()
    {
        if (script_.configService) {
            // Shared: another driver's service may answer beside it, as on a network of several.
            config_ = OpenSharedUdpAt("0.0.0.0", kConfigPort);
            if (config_ < 0 || !JoinGroup(config_, kConfigGroup))
                return Fail("config cannot join 225.0.0.37:10000", 10);
            Say("config listening on 225.0.0.37:10000");
        }
        if (script_.connections) {
            commandListener_ = ListenAt(script_.listenAddress, script_.commandPort);
            dataListener_ = ListenAt(script_.listenAddress, script_.dataPort);
            if (commandListener_ < 0 || dataListener_ < 0)
                return Fail("command cannot listen on " + script_.listenAddress, 11);
            Say("command listening on " + script_.listenAddress + ":" + std::to_string(script_.commandPort));
            Say("data listening on " + script_.listenAddress + ":" + std::to_string(script_.dataPort));
        }
        return 0;
    }

    int Run(int stopDescriptor)
    {
        if (const int failed = Listen())
            return failed;
        const int64_t end = Now() + script_.runForMs;
        for (;;) {
            int timeout = 1000;
            if (!later_.empty())
                timeout = std::min(timeout, MillisecondsUntil(later_.front().due));
            if (script_.runForMs > 0)
                timeout = std::min(timeout, MillisecondsUntil(end));
            bool stop = false;
            if (!Serve(stopDescriptor, timeout, stop))
                return 12;
            if (stop || (script_.runForMs > 0 && Now() >= end))
                return 0;
        }
    }

    // Takes what has come, waiting up to the milliseconds (of the system's time) for something to
    // come when nothing has, and does what is due; stop tells that the stop descriptor became
    // readable. False when the sockets could not be watched.
    bool Serve(int stopDescriptor, int timeoutMs, bool& stop)
    {
        std::vector<pollfd> watched;
        for (int descriptor : {stopDescriptor, config_, commandListener_, dataListener_, command_, data_})
            watched.push_back(pollfd {descriptor, POLLIN, 0});
        if (flooding_)
            watched[4].events |= POLLOUT;
        if (poll(watched.data(), watched.size(), std::max(timeoutMs, 0)) < 0 && errno != EINTR)
            return false;
        stop = watched[0].revents != 0;
        if (stop)
            return true;
        if (watched[1].revents != 0)
            TakeDatagram();
        if (watched[2].revents != 0)
            AcceptCommandConnection();
        if (watched[3].revents != 0)
            AcceptDataConnection();
        // Only from the connection that was watched: an accept may have replaced it since.
        if ((watched[4].revents & (POLLIN | POLLHUP | POLLERR)) != 0 && command_ >= 0 && watched[4].fd == command_)
            ReadCommand();
        if ((watched[4].revents & POLLOUT) != 0 && flooding_ && command_ >= 0 && watched[4].fd == command_)
            Flood();
        if (watched[5].revents != 0 && data_ >= 0 && watched[5].fd == data_)
            ReadData();
        RunDueSteps();
        return true;
    }

    // When the next step the driver scheduled is due, if it scheduled one; a flood is due at once,
    // so that a driver served on its user's time sends on whenever it is served.
    std::optional<int64_t> NextDue() const
    {
        if (flooding_)
            return Now();
        return later_.empty() ? std::nullopt : std::optional<int64_t>(later_.front().due);
    }

    bool Floods() const { return flooding_; }

    int CommandDescriptor() const { return command_; }
    int DataDescriptor() const { return data_; }
    int ConfigDescriptor() const { return config_; }

    // Sockets of connections accepted from now on send each write at once.
    void SendAtOnce() { sendAtOnce_ = true; }

private:
    struct Later {
        int64_t due;
        std::function<void()> action;
    };

    int64_t Now() const { return now_(); }

    int MillisecondsUntil(int64_t due) const { return static_cast<int>(std::max<int64_t>(due - Now(), 0)) + 1; }

    void Say(const std::string& line) { report_(line); }

    int Fail(const std::string& line, int code)
    {
        Say(line);
        return code;
    }

    void Schedule(int delayMs, std::function<void()> action)
    {
        later_.push_back(Later {Now() + delayMs, std::move(action)});
        std::stable_sort(later_.begin(), later_.end(),
                         [](const Later& a, const Later& b) { return a.due < b.due; });
    }

    void RunDueSteps()
    {
        while (!later_.empty() && later_.front().due <= Now()) {
            const std::function<void()> action = later_.front().action;
            later_.erase(later_.begin());
            action();
        }
    }

    uint16_t NextNumber(uint16_t& counter)
    {
        counter = static_cast<uint16_t>(counter == 0xFFFF ? 1 : counter + 1);
        return counter;
    }

    // --- configuration service ---

    void TakeDatagram()
    {
        std::string datagram, sender;
        uint16_t senderPort = 0;
        if (!ReceiveDatagram(config_, datagram, sender, senderPort, 0))
            return;
        const std::string from = sender + ":" + std::to_string(senderPort);
        Header header;
        if (!ParseHeader(datagram, 0, header) || header.totalLength != datagram.size()) {
            Say("config malformed from " + from + ": " + Hex(datagram));
            return;
        }
        const std::string body = datagram.substr(8);
        if (header.classNumber == kDriverAlive && body.empty()) {
            Say("config driverAlive #" + std::to_string(header.messageNumber) + " from " + from);
            for (const std::string& stray : script_.strays)
                SendStray(stray, header.messageNumber, sender, senderPort);
            for (const DriverScript::Answer& answer : script_.answers) {
                const uint16_t query = header.messageNumber;
                Schedule(answer.delayMs, [this, answer, query, sender, senderPort] {
                    Answer(answer.fromAddress, query, sender, senderPort);
                });
            }
            RunDueSteps();
        } else if (header.classNumber == kRegisterWithDriver) {
            Say("config registerWithDriver #" + std::to_string(header.messageNumber) + " from " + from + " body "
                + Hex(body) + ": " + DescribeDriverRecord(body) + " (" + std::to_string(body.size()) + " bytes)");
        } else {
            Say("config received " + std::to_string(header.classNumber) + " from " + from + ": " + Hex(body));
        }
    }

    int AnswerSocket(const std::string& address)
    {
        if (address.empty())
            return config_;
        auto found = answerSockets_.find(address);
        if (found != answerSockets_.end())
            return found->second;
        const int socket = OpenUdpAt(address, 0);
        if (socket >= 0)
            answerSockets_[address] = socket;
        return socket;
    }

    void Answer(const std::string& fromAddress, uint16_t query, const std::string& to, uint16_t port)
    {
        const int socket = AnswerSocket(fromAddress);
        const uint16_t number = NextNumber(configNumber_);
        const bool sent
            = socket >= 0 && SendDatagramTo(socket, to, port, Frame(kAcknowledgementToProxy, number, query, ""));
        Say(std::string(sent ? "config answered #" : "config could not answer #") + std::to_string(query) + " from "
            + (fromAddress.empty() ? "the service" : fromAddress));
    }

    void SendStray(const std::string& kind, uint16_t query, const std::string& to, uint16_t port)
    {
        const uint16_t number = NextNumber(configNumber_);
        std::string datagram;
        if (kind == "ack-other")
            datagram = Frame(kAcknowledgementToProxy, number, static_cast<uint16_t>(query + 1000), "");
        else if (kind == "ack-body")
            datagram = Frame(kAcknowledgementToProxy, number, query, "xy");
        else if (kind == "server-id")
            datagram = Frame(kServerID, number, query, U16(99));
        else if (kind == "short")
            datagram = Frame(kAcknowledgementToProxy, number, query, "").substr(0, 4);
        else if (kind == "lying-length")
            datagram = FrameWithLength(20, kAcknowledgementToProxy, number, query, "");
        else if (kind == "unknown-class")
            datagram = Frame(kUnknownClass, number, query, "");
        const int socket = AnswerSocket(kStrayAddress);
        const bool sent = socket >= 0 && SendDatagramTo(socket, to, port, datagram);
        Say(std::string(sent ? "config stray " : "config could not send stray ") + kind + " to " + to + ":"
            + std::to_string(port));
    }

    // --- command connection ---

    void AcceptCommandConnection()
    {
        sockaddr_in peer {};
        socklen_t size = sizeof peer;
        const int accepted = accept(commandListener_, reinterpret_cast<sockaddr*>(&peer), &size);
        if (accepted < 0)
            return;
        if (command_ >= 0) {
            close(command_);
            Say("command replaced by a new connection");
        }
        command_ = accepted;
        SetSendAtOnce(command_);
        ++generation_;
        commandBuffer_.clear();
        if (!script_.countAcrossConnections)
            commandsReceived_.clear();
        spellStart_.reset();
        // The old connection's steps will not run: what they reserved goes out now.
        for (const auto& reserved : reservedCycles_) {
            Release(reserved.second.first);
            Release(reserved.second.second);
        }
        reservedCycles_.clear();
        commandNumber_ = 1;
        devicesNumber_ = 0;
        Say("command connected from " + Dotted(peer));
        // A stream is the client's that asked for it: a new client is streamed nothing.
        StopStream("stream stopped: a new client");
        if (script_.sendServerID)
            SendOnCommand(kServerID, 0, U16(script_.serverID), "serverID value " + std::to_string(script_.serverID));
        RunSteps(std::make_shared<std::vector<DriverStep>>(script_.onConnect), 0, 0);
    }

    void AcceptDataConnection()
    {
        sockaddr_in peer {};
        socklen_t size = sizeof peer;
        const int accepted = accept(dataListener_, reinterpret_cast<sockaddr*>(&peer), &size);
        if (accepted < 0)
            return;
        if (data_ >= 0)
            close(data_);
        data_ = accepted;
        SetSendAtOnce(data_);
        Say("data connected from " + Dotted(peer));
        // What the data connection held back (a stall) was the old connection's.
        if (!dataQueue_.empty()) {
            Say("data dropped " + std::to_string(dataQueue_.size()) + " pieces held for the old connection");
            dataQueue_.clear();
        }
    }

    void SetSendAtOnce(int descriptor) const
    {
        const int on = 1;
        if (sendAtOnce_)
            setsockopt(descriptor, IPPROTO_TCP, TCP_NODELAY, &on, sizeof on);
    }

    static std::string Dotted(const sockaddr_in& address)
    {
        char dotted[INET_ADDRSTRLEN] = "";
        inet_ntop(AF_INET, &address.sin_addr, dotted, sizeof dotted);
        return std::string(dotted) + ":" + std::to_string(ntohs(address.sin_port));
    }

    void ReadData()
    {
        char buffer[4096];
        const ssize_t n = read(data_, buffer, sizeof buffer);
        if (n > 0) {
            Say("data received " + Hex(std::string(buffer, static_cast<std::size_t>(n))));
            return;
        }
        close(data_);
        data_ = -1;
        Say("data closed by the client");
    }

    void ReadCommand()
    {
        char buffer[4096];
        const ssize_t n = read(command_, buffer, sizeof buffer);
        if (n <= 0) {
            CloseCommand("command closed by the client");
            return;
        }
        commandBuffer_.append(buffer, static_cast<std::size_t>(n));
        Header header;
        while (ParseHeader(commandBuffer_, 0, header) && commandBuffer_.size() >= header.totalLength) {
            if (header.totalLength < 8) {
                CloseCommand("command malformed header " + Hex(commandBuffer_.substr(0, 8)));
                return;
            }
            const std::string body = commandBuffer_.substr(8, header.totalLength - 8u);
            commandBuffer_.erase(0, header.totalLength);
            TakeCommand(header, body);
            if (command_ < 0)
                return;
        }
    }

    void TakeCommand(const Header& header, const std::string& body)
    {
        Say("command received " + std::to_string(header.classNumber) + " " + CommandName(header.classNumber) + " #"
            + std::to_string(header.messageNumber) + " reply-to " + std::to_string(header.replyTo) + " body "
            + Hex(body) + ": " + DescribeCommand(header.classNumber, body, devicesNumber_, header.replyTo));
        const auto steps = std::make_shared<std::vector<DriverStep>>(StepsFor(header.classNumber));
        // A nextCycle's cycle goes out before its answer, unless the steps send it themselves,
        // refuse the command (an Error answers it) or lose it (numbered, never sent).
        const auto stepsHold = [&steps](std::initializer_list<DriverStep::Kind> kinds) {
            return std::any_of(steps->begin(), steps->end(), [kinds](const DriverStep& step) {
                return std::find(kinds.begin(), kinds.end(), step.kind) != kinds.end();
            });
        };
        // A stall holds the data connection from before this command's cycle on.
        for (const DriverStep& step : *steps)
            if (step.kind == DriverStep::Stall)
                StallData(step.value);
        // The nextCycle's cycle carries the invalid mark, wherever its steps send it.
        markInvalid_ = header.classNumber == kNextCycle && stepsHold({DriverStep::Invalid});
        const std::size_t answering = AnsweringStep(*steps);
        const bool refused = answering < steps->size()
                             && ((*steps)[answering].kind == DriverStep::Error
                                 || (*steps)[answering].kind == DriverStep::ErrorText);
        const uint16_t numberedBefore = cycleNumber_;
        if (header.classNumber != 279)
            BeforeAnswer(header.classNumber, body);
        else if (refused)
            Say("data no cycle for a refused nextCycle");
        else if (stepsHold({DriverStep::Cycle, DriverStep::SplitCycle}))
            ReserveCycle(header.messageNumber, stepsHold({DriverStep::SplitCycle}));
        else if (stepsHold({DriverStep::LostCycle}))
            Say("data lost cycle " + std::to_string(++cycleNumber_) + (markInvalid_ ? " invalid" : ""));
        else
            BeforeAnswer(header.classNumber, body);
        // Which cycle the nextCycle was given, whenever it goes out (if it does).
        if (header.classNumber == kNextCycle && cycleNumber_ != numberedBefore)
            Say("data cycle " + std::to_string(cycleNumber_) + " for nextCycle #" + std::to_string(header.messageNumber));
        markInvalid_ = false;
        RunSteps(steps, 0, header.messageNumber);
        if (header.classNumber == 275)
            StartStream();
    }

    // The script's steps for this command of the class: those of its place among the commands of
    // its class, else those of a spell of late cycles for a nextCycle, else those of the class,
    // else the defaults.
    std::vector<DriverStep> StepsFor(uint16_t number)
    {
        const uint32_t nth = ++commandsReceived_[number];
        const auto numbered = script_.onNthCommand.find({number, nth});
        if (numbered != script_.onNthCommand.end())
            return numbered->second;
        if (number == kNextCycle && InLateSpell(nth))
            return {DriverStep {DriverStep::Acknowledge, 0, ""},
                    DriverStep {DriverStep::Later, script_.lateSpell.lateMs, ""}, DriverStep {DriverStep::Cycle, 0, ""}};
        const auto found = script_.onCommand.find(number);
        return found != script_.onCommand.end() ? found->second : DefaultSteps(number, script_);
    }

    // Whether the spell of late cycles holds for the n-th nextCycle: it begins with its first and
    // lasts its time.
    bool InLateSpell(uint32_t nth)
    {
        const DriverScript::LateSpell& spell = script_.lateSpell;
        if (spell.first == 0 || nth < spell.first)
            return false;
        if (nth == spell.first) {
            spellStart_ = Now();
            Say("data spell of late cycles for " + std::to_string(spell.durationMs) + " ms: each "
                + std::to_string(spell.lateMs) + " ms after its answer");
            Schedule(static_cast<int>(spell.durationMs), [this] { Say("data spell of late cycles over"); });
        }
        return spellStart_ && Now() - *spellStart_ < spell.durationMs;
    }

    // --- cycles on the data connection ---

    // What a command does to the cycles before it is answered: the cycles the client asks for
    // are on the data connection before their answer.
    void BeforeAnswer(uint16_t number, const std::string& body)
    {
        switch (number) {
        case 271: {
            InitialiseSettings settings;
            if (!ReadInitialiseDriver(body, settings))
                return;
            layout_.requestedData = settings.requestedData;
            layout_.markers = settings.markers;
            std::copy(std::begin(settings.windowSizes), std::end(settings.windowSizes), layout_.windowSizes);
            layout_.cameraMasks.clear();
            for (std::size_t i = 0; i < script_.controllers.size() && i < 8; ++i)
                layout_.cameraMasks.push_back(script_.controllers[i].cameraMask);
            cyclePeriodMs_ = std::max<uint32_t>(settings.cyclePeriod / 1000, 1);
            bufferedSent_ = 0;
            break;
        }
        case 276:
            StopStream("stream stopped");
            break;
        case 279:
            SendCycle();
            break;
        case 287:
            SendBatches();
            break;
        default:
            break;
        }
    }

    // Appends the next cycle's frame to the cycles waiting to be written; true when it is the
    // invalid one. The script's short-frame cycle goes out with the total length 5 in its header,
    // its long-frame cycle with a total length beyond its frame, and its fault cycle as the fault
    // says: another message in its place, or its body cut short.
    bool ComposeCycle(uint16_t& n)
    {
        n = ++cycleNumber_;
        const bool invalid = markInvalid_ || (script_.invalidCycle != 0 && n == script_.invalidCycle);
        CycleLayout& layout = streamLayout_;
        layout = layout_;
        if (script_.cycleMarkers >= 0)
            layout.markers = static_cast<uint32_t>(script_.cycleMarkers);
        const std::size_t start = frames_.size();
        const uint16_t number = NextNumber(dataNumber_);
        AppendCycleDataFrame(frames_, layout, n, invalid, number);
        fault_ = script_.faultCycle != 0 && n == script_.faultCycle ? script_.cycleFault : "";
        if (fault_ == "foreign")
            frames_.replace(start, std::string::npos, Frame(kAcknowledgement, number, 0, ""));
        else if (fault_ == "unknown")
            frames_.replace(start, std::string::npos, Frame(kUnknownClass, number, 0, "xy"));
        else if (fault_ == "batch")
            frames_.replace(start, std::string::npos,
                            Frame(kCycleDataBuffer, number, 0, U32(1) + U32(2) + std::string(2, '\0') + "xy"));
        else if (fault_ == "cut")
            frames_.replace(start, std::string::npos,
                            Frame(kCycleData, number, 0,
                                  frames_.substr(start + kFrameHeader, (frames_.size() - start - kFrameHeader) / 2)));
        statedLength_ = 0;
        if (script_.shortFrameCycle != 0 && n == script_.shortFrameCycle)
            statedLength_ = kShortTotalLength;
        if (script_.longFrameCycle != 0 && n == script_.longFrameCycle)
            statedLength_ = script_.longFrameTotal != 0 ? script_.longFrameTotal
                                                        : static_cast<uint16_t>(frames_.size() - start + 1);
        if (statedLength_ != 0)
            frames_.replace(start, 2, U16(statedLength_));
        return invalid;
    }

    // What the line of the cycle composed last tells of it.
    std::string CycleNote(bool invalid) const
    {
        return std::string(invalid ? " invalid" : "")
               + (statedLength_ != 0 ? " total length " + std::to_string(statedLength_) : "")
               + (fault_.empty() ? "" : " fault " + fault_);
    }

    // One cycle, the next number, streamed or not (its line says which); false when it could not
    // be sent.
    bool SendCycle(bool streamed = false)
    {
        if (data_ < 0) {
            Say("data no connection for a cycle");
            return false;
        }
        frames_.clear();
        uint16_t n = 0;
        const bool invalid = ComposeCycle(n);
        if (!WriteData(frames_, "CycleData cycle " + std::to_string(n) + CycleNote(invalid) + " bytes "
                                    + std::to_string(frames_.size() - kFrameHeader) + (streamed ? " streamed" : "")))
            return false;
        // A driver that found a cycle invalid streams no more until it is started again, unless the
        // script has it stream on.
        if (invalid && !script_.streamAfterInvalid)
            StopStream("stream stopped by the invalid cycle");
        return true;
    }

    // Bytes on the data connection, in the order they were composed: behind the cycles reserved
    // for earlier nextCycles that their steps have not sent yet. The line (what was sent, when it
    // is not empty) is said once the bytes are written; false when they could not be.
    bool WriteData(const std::string& bytes, const std::string& line = "")
    {
        if (!dataQueue_.empty()) {
            dataQueue_.push_back(DataSlot {bytes, line, true, 0});
            return true;
        }
        return WriteNow(bytes, line);
    }

    bool WriteNow(const std::string& bytes, const std::string& line)
    {
        const bool sent = data_ >= 0 && WriteAll(data_, bytes);
        if (!line.empty())
            Say(std::string(sent ? "data sent " : "data could not send ") + line);
        return sent;
    }

    // A place on the data connection for bytes that a later step sends: nothing written after it
    // goes out before it. Its number for Release.
    uint64_t Reserve(const std::string& bytes, const std::string& line)
    {
        dataQueue_.push_back(DataSlot {bytes, line, false, ++lastSlot_});
        return lastSlot_;
    }

    // Lets the reserved bytes go, and with them what waits behind them.
    void Release(uint64_t slot)
    {
        for (DataSlot& waiting : dataQueue_)
            if (waiting.slot == slot)
                waiting.released = true;
        while (!dataQueue_.empty() && dataQueue_.front().released) {
            const DataSlot front = std::move(dataQueue_.front());
            dataQueue_.pop_front();
            WriteNow(front.bytes, front.line);
        }
    }

    // Nothing written to the data connection from now on goes out for the milliseconds: a place
    // of no bytes before it, released then.
    void StallData(uint32_t milliseconds)
    {
        const uint64_t stall = Reserve("", "");
        Say("data stalled for " + std::to_string(milliseconds) + " ms");
        Schedule(static_cast<int>(milliseconds), [this, stall] {
            Say("data stall over");
            Release(stall);
        });
    }

    // A message on the data connection that is no cycle, written at once.
    void SendDataStray(const std::string& kind)
    {
        const uint16_t number = NextNumber(dataNumber_);
        if (kind == "status")
            WriteNow(Frame(kStatus, number, 0, StatusBody(script_, DriverStep {})), "stray Status");
        else
            WriteNow(Frame(kUnknownClass, number, 0, "xy"), "stray of class " + std::to_string(kUnknownClass));
    }

    // The cycle of a nextCycle whose steps send it, composed (and numbered) when the command
    // comes and reserved on the data connection: whole, or in two pieces for a split cycle.
    void ReserveCycle(uint16_t command, bool split)
    {
        if (data_ < 0) {
            Say("data no connection for a cycle");
            return;
        }
        frames_.clear();
        uint16_t n = 0;
        const bool invalid = ComposeCycle(n);
        const std::string name = "CycleData cycle " + std::to_string(n) + CycleNote(invalid);
        if (!split) {
            const uint64_t whole = Reserve(frames_, name + " bytes " + std::to_string(frames_.size() - kFrameHeader));
            reservedCycles_[command] = {whole, whole};
            return;
        }
        const std::size_t half = frames_.size() / 2;
        const uint64_t first = Reserve(frames_.substr(0, half), name + " first " + std::to_string(half) + " bytes");
        reservedCycles_[command] = {first, Reserve(frames_.substr(half), "the rest of cycle " + std::to_string(n))};
    }

    // The steps' Cycle and SplitCycle: the first piece now, the rest of a split cycle the
    // milliseconds later.
    void SendReservedCycle(uint16_t command, bool split, uint32_t delayMs)
    {
        const auto found = reservedCycles_.find(command);
        if (found == reservedCycles_.end())
            return;
        const std::pair<uint64_t, uint64_t> slots = found->second;
        reservedCycles_.erase(found);
        Release(slots.first);
        if (split)
            Schedule(static_cast<int>(delayMs), [this, slots] { Release(slots.second); });
    }

    // The script's burst: the cycles follow one another as fast as the data connection takes
    // them, written in pieces of whole frames, with one line per piece. The last line tells
    // the processor time the burst took, so that a benchmark sees the driver's share.
    void SendBurst()
    {
        const double processorBefore = ProcessorMicroseconds();
        uint32_t sent = 0;
        frames_.clear();
        uint16_t first = static_cast<uint16_t>(cycleNumber_ + 1);
        while (sent < script_.streamBurst && streaming_) {
            if (data_ < 0) {
                Say("data no connection for a cycle");
                return;
            }
            uint16_t n = 0;
            const bool invalid = ComposeCycle(n);
            ++sent;
            if (frames_.size() < kCycleBurstWriteBytes && sent < script_.streamBurst && !invalid)
                continue;
            if (!WriteData(frames_)) {
                Say("data could not send cycles " + std::to_string(first) + " to " + std::to_string(n));
                return;
            }
            Say("data sent CycleData cycles " + std::to_string(first) + " to " + std::to_string(n)
                + CycleNote(invalid) + " bytes " + std::to_string(frames_.size()) + " streamed");
            frames_.clear();
            first = static_cast<uint16_t>(n + 1);
            if (invalid && !script_.streamAfterInvalid)
                StopStream("stream stopped by the invalid cycle");
        }
        StopStream("stream burst sent: " + std::to_string(sent) + " cycles, processor "
                   + std::to_string(static_cast<long long>(ProcessorMicroseconds() - processorBefore)) + " us");
    }

    static double ProcessorMicroseconds()
    {
        timespec now {};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &now);
        return static_cast<double>(now.tv_sec) * 1e6 + static_cast<double>(now.tv_nsec) / 1e3;
    }

    void StartStream()
    {
        streaming_ = true;
        const unsigned stream = ++streamGeneration_;
        Say("stream started every " + std::to_string(cyclePeriodMs_) + " ms after cycle " + std::to_string(cycleNumber_));
        if (script_.streamBurst != 0) {
            SendBurst();
            return;
        }
        Schedule(static_cast<int>(cyclePeriodMs_), [this, stream] { StreamTick(stream); });
    }

    void StreamTick(unsigned stream)
    {
        if (!streaming_ || stream != streamGeneration_)
            return;
        // A client that does not read loses cycles instead of stopping the driver.
        pollfd writable {data_, POLLOUT, 0};
        if (data_ >= 0 && poll(&writable, 1, 0) == 1 && (writable.revents & POLLOUT))
            SendCycle(true);
        if (streaming_)
            Schedule(static_cast<int>(cyclePeriodMs_), [this, stream] { StreamTick(stream); });
    }

    void StopStream(const std::string& line)
    {
        if (!streaming_)
            return;
        streaming_ = false;
        ++streamGeneration_;
        Say(line);
    }

    // One batch per controller of the cycles the driver buffered, as many as the smallest
    // share lets a batch hold; the final batch carries the last flag and, where there is
    // room, an all-zero share after its cycles. The script's batch fault changes one of them.
    void SendBatches()
    {
        const int controllers = static_cast<int>(layout_.cameraMasks.size());
        std::size_t smallest = 0;
        for (int c = 0; c < controllers; ++c) {
            const std::size_t size = ControllerShareSize(layout_, c);
            smallest = c == 0 ? size : std::min(smallest, size);
        }
        if (data_ < 0 || smallest == 0 || smallest > kBatchBytes) {
            Say("data no batch to send");
            return;
        }
        const uint32_t capacity = static_cast<uint32_t>(kBatchBytes / smallest);
        const uint32_t remaining = script_.bufferedCycles - std::min(bufferedSent_, script_.bufferedCycles);
        const uint32_t count = std::min(capacity, remaining);
        const bool last = count == remaining;
        const bool endMark = last && count < capacity;
        const uint16_t first = static_cast<uint16_t>(bufferedSent_ + 1);
        const uint32_t zero = script_.zeroBufferedCycle;
        const bool zeroInBatch = zero >= first && zero < first + count;
        ++batchRequests_;
        for (int c = 0; c < controllers; ++c) {
            std::string body = CycleBatchBody(layout_, c, first, count, last, endMark);
            std::size_t size = ControllerShareSize(layout_, c);
            if (zeroInBatch)
                body.replace(kBatchHeaderBytes + (zero - first) * size, size, std::string(size, '\0'));
            const std::string fault = BatchFault(c, controllers);
            uint16_t classNumber = kCycleDataBuffer;
            if (fault == "foreign") {
                classNumber = kAcknowledgement;
                body.clear();
            } else if (fault == "index") {
                body[8] = 7;
            } else if (fault == "oversize") {
                body.replace(0, 4, U32(capacity + 1));
                body += std::string(smallest * 2, '\x01');
            } else if (fault == "size") {
                body = LongerCycles(body, size);
                size += kPaddingBytes;
            }
            const std::string line = "batch controller " + std::to_string(c) + " cycles " + std::to_string(count)
                                     + " from " + std::to_string(first) + " size " + std::to_string(size)
                                     + (last ? " last" : "") + (endMark ? " end-mark" : "")
                                     + (zeroInBatch ? " zero " + std::to_string(zero) : "")
                                     + (fault.empty() ? "" : " fault " + fault);
            const std::string frame = Frame(classNumber, NextNumber(dataNumber_), 0, body);
            if (fault == "lost")
                Say("data lost " + line);
            else if (fault == "late")
                Schedule(static_cast<int>(script_.batchLateMs), [this, frame, line] { WriteData(frame, line); });
            else if (!WriteData(frame, line))
                return;
        }
        bufferedSent_ += count;
    }

    // The script's batch fault where it falls on controller c's batch: the first controller's, or
    // for a late or lost batch the last one's of the first request; "" elsewhere.
    std::string BatchFault(int c, int controllers) const
    {
        const std::string& fault = script_.batchFault;
        if (fault == "late" || fault == "lost")
            return c == controllers - 1 && batchRequests_ == 1 ? fault : "";
        return c == 0 ? fault : "";
    }

    // A batch body whose cycles of size bytes are each followed by kPaddingBytes bytes of 0xEE, its
    // head stating the longer size and as many of them as a batch holds.
    static std::string LongerCycles(const std::string& body, std::size_t size)
    {
        const std::size_t longer = size + kPaddingBytes;
        const std::size_t cycles = (body.size() - kBatchHeaderBytes) / size;
        const std::size_t count = std::min(cycles, kBatchBytes / longer);
        std::string padded = U32(static_cast<uint32_t>(count)) + U32(static_cast<uint32_t>(longer))
                             + body.substr(8, kBatchHeaderBytes - 8);
        for (std::size_t i = 0; i < count; ++i)
            padded += body.substr(kBatchHeaderBytes + i * size, size) + std::string(kPaddingBytes, '\xEE');
        return padded;
    }

    // Runs the steps from index on; a Later step leaves the rest for later, on the same
    // connection only.
    void RunSteps(const std::shared_ptr<std::vector<DriverStep>>& steps, std::size_t index, uint16_t command)
    {
        const std::size_t answering = AnsweringStep(*steps);
        for (; index < steps->size() && command_ >= 0; ++index) {
            const DriverStep& step = (*steps)[index];
            const uint16_t replyTo = index == answering ? command : 0;
            switch (step.kind) {
            case DriverStep::Later: {
                const unsigned generation = generation_;
                Schedule(static_cast<int>(step.value), [this, steps, index, command, generation] {
                    if (generation == generation_)
                        RunSteps(steps, index + 1, command);
                });
                return;
            }
            case DriverStep::Silent:
            case DriverStep::LostCycle:
            case DriverStep::Stall:
            case DriverStep::Invalid:
                break;
            case DriverStep::DataStray:
                SendDataStray(step.text);
                break;
            case DriverStep::Acknowledge:
                SendOnCommand(kAcknowledgement, replyTo, "", "acknowledgement");
                break;
            case DriverStep::BodyAcknowledge:
                SendOnCommand(kAcknowledgement, replyTo, "xy", "acknowledgement with a body");
                break;
            case DriverStep::Cycle:
            case DriverStep::SplitCycle:
                SendReservedCycle(command, step.kind == DriverStep::SplitCycle, step.value);
                break;
            case DriverStep::OtherReply:
                SendOnCommand(kAcknowledgement, static_cast<uint16_t>(command == 0xFFFF ? 1 : command + 1), "",
                              "acknowledgement of another command");
                break;
            case DriverStep::Error:
                SendOnCommand(kError, replyTo, WireText(ErrorText(step.text)), "Error " + step.text);
                break;
            case DriverStep::ErrorText:
                SendOnCommand(kError, replyTo, WireText(step.text), "Error text " + step.text);
                break;
            case DriverStep::Devices: {
                // "devices:no-camera": the controllers as they are, but every camera gone; "devices:N":
                // the first N controllers alone.
                DriverScript reported = script_;
                if (step.text == "no-camera") {
                    for (DriverController& controller : reported.controllers)
                        controller.cameraMask = 0;
                } else if (!step.text.empty()) {
                    reported.controllers.resize(std::min<std::size_t>(step.value, reported.controllers.size()));
                    reported.reportedControllers = -1;
                }
                devicesNumber_ = SendOnCommand(kConnectedDevices, replyTo, DriverRecordBody(reported),
                                               step.text.empty() ? "ConnectedDevices" : "ConnectedDevices " + step.text);
                break;
            }
            case DriverStep::CutDevices: {
                const std::string record = DriverRecordBody(script_);
                SendOnCommand(kConnectedDevices, replyTo, record.substr(0, record.size() / 2),
                              "ConnectedDevices cut short");
                break;
            }
            case DriverStep::Status:
                SendOnCommand(kStatus, replyTo, StatusBody(script_, step), "Status");
                break;
            case DriverStep::Settings:
                SendOnCommand(kDeviceSettings, replyTo, DeviceSettingsBody(), "deviceSettings");
                break;
            case DriverStep::BufferSize:
                SendOnCommand(kBufferSize, replyTo, U32(step.value), "bufferSize " + std::to_string(step.value));
                break;
            case DriverStep::BufferedCycles:
                SendOnCommand(kNumberOfBufferedCycles, replyTo, U32(step.value),
                              "numberOfBufferedCycles " + std::to_string(step.value));
                break;
            case DriverStep::ClearReceiveBuffer:
            case DriverStep::Cycles:
                for (uint32_t i = 0; i < step.value; ++i)
                    SendCycle();
                if (step.kind == DriverStep::ClearReceiveBuffer)
                    SendOnCommand(kClearReceiveBuffer, replyTo, U16(cycleNumber_),
                                  "clearReceiveBuffer cycle " + std::to_string(cycleNumber_));
                break;
            case DriverStep::Notice:
                SendOnCommand(kClearReceiveBuffer, replyTo, U16(step.value),
                              "clearReceiveBuffer cycle " + std::to_string(step.value));
                break;
            case DriverStep::Reset: {
                const linger abort {1, 0};
                setsockopt(command_, SOL_SOCKET, SO_LINGER, &abort, sizeof abort);
                CloseCommand("command reset");
                break;
            }
            case DriverStep::Close:
                CloseCommand("command closed");
                break;
            case DriverStep::Flood:
                flooding_ = true;
                floodLeft_ = step.value;
                floodSent_ = 0;
                Say(step.value == 0 ? std::string("command flood of Status begins")
                                    : "command flood of " + std::to_string(step.value) + " Status begins");
                break;
            }
        }
    }

    // As much of the flood as the connection takes without waiting; a frame it took in part is
    // completed before anything else goes out.
    void Flood()
    {
        if (floodPending_.empty()) {
            const std::string body = StatusBody(script_, DriverStep {DriverStep::Status, 0, ""});
            for (int i = 0; i < kFloodFramesPerWrite && (floodLeft_ == 0 || floodSent_ < floodLeft_); ++i, ++floodSent_)
                floodPending_ += Frame(kStatus, NextNumber(commandNumber_), 0, body);
        }
        const ssize_t n = send(command_, floodPending_.data(), floodPending_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
        if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK || errno == EINTR))
            return;
        if (n < 0) {
            CloseCommand("command closed: the flood could not be sent");
            return;
        }
        floodPending_.erase(0, static_cast<std::size_t>(n));
        if (floodPending_.empty() && floodLeft_ != 0 && floodSent_ >= floodLeft_)
            EndFlood();
    }

    void EndFlood()
    {
        if (!flooding_)
            return;
        flooding_ = false;
        Say("command flood over: " + std::to_string(floodSent_) + " Status composed");
    }

    // The message number it was sent with, 0 when it could not be sent.
    uint16_t SendOnCommand(uint16_t classNumber, uint16_t replyTo, const std::string& body, const std::string& what)
    {
        // Behind the flood's frame that went out in part.
        if (!floodPending_.empty() && WriteAll(command_, floodPending_))
            floodPending_.clear();
        const uint16_t number = NextNumber(commandNumber_);
        if (!WriteAll(command_, Frame(classNumber, number, replyTo, body))) {
            Say("command could not send " + what);
            return 0;
        }
        Say("command sent " + what + " #" + std::to_string(number) + " reply-to " + std::to_string(replyTo));
        return number;
    }

    void CloseCommand(const std::string& line)
    {
        EndFlood();
        floodPending_.clear();
        close(command_);
        command_ = -1;
        ++generation_;
        Say(line);
    }

    const DriverScript& script_;
    Report report_;
    std::function<int64_t()> now_;
    bool sendAtOnce_ = false;
    int config_ = -1;
    int commandListener_ = -1;
    int dataListener_ = -1;
    int command_ = -1;
    int data_ = -1;
    std::map<std::string, int> answerSockets_;
    std::string commandBuffer_;
    uint16_t configNumber_ = 1;
    uint16_t commandNumber_ = 1;
    uint16_t devicesNumber_ = 0;
    // Commands of each class received on the connection.
    std::map<uint16_t, uint32_t> commandsReceived_;
    unsigned generation_ = 0;
    std::vector<Later> later_;
    CycleLayout layout_;
    uint32_t cyclePeriodMs_ = 66;
    // The number of the cycle composed last; the script's first cycle follows it.
    uint16_t cycleNumber_;
    // When the spell of late cycles began, once it has.
    std::optional<int64_t> spellStart_;
    // The fault of the cycle composed last ("" for none).
    std::string fault_;
    // Whether the cycle composed for the nextCycle being taken carries the invalid mark.
    bool markInvalid_ = false;
    uint16_t dataNumber_ = 1;
    // The frames of the cycles about to be written, and their layout: reused for every cycle.
    std::string frames_;
    // What waits to go out on the data connection behind a reserved cycle, in order.
    struct DataSlot {
        std::string bytes;
        std::string line;
        bool released;
        uint64_t slot;
    };
    std::deque<DataSlot> dataQueue_;
    uint64_t lastSlot_ = 0;
    // The first and the last slot of the cycle reserved for each nextCycle (by its message number).
    std::map<uint16_t, std::pair<uint64_t, uint64_t>> reservedCycles_;
    CycleLayout streamLayout_;
    // The total length that the header of the cycle composed last states in place of its own
    // (0: its own).
    uint16_t statedLength_ = 0;
    uint32_t bufferedSent_ = 0;
    // The getBufferedCycleData answered with batches since the driver started.
    uint32_t batchRequests_ = 0;
    bool streaming_ = false;
    unsigned streamGeneration_ = 0;
    // The flood of Status on the command connection: its frames not yet taken whole, how many are
    // due (0: without end) and how many were composed.
    bool flooding_ = false;
    std::string floodPending_;
    uint64_t floodLeft_ = 0;
    uint64_t floodSent_ = 0;
};

namespace {

bool ParseNumber(const std::string& text, uint32_t& value)
{
    if (text.empty())
        return false;
    char* end = nullptr;
    const unsigned long parsed = std::strtoul(text.c_str(), &end, 10);
    if (*end != '\0' || parsed > 0xFFFFFFFFul)
        return false;
    value = static_cast<uint32_t>(parsed);
    return true;
}

}

bool ParseDriverSteps(const std::string& text, std::vector<DriverStep>& steps, std::string& error)
{
    struct Named {
        const char* name;
        DriverStep::Kind kind;
        bool number;  // the argument is a number
    };
    static const Named kNames[] = {
        {"ack", DriverStep::Acknowledge, false},      {"other", DriverStep::OtherReply, false},
        {"late", DriverStep::Later, true},            {"silent", DriverStep::Silent, false},
        {"error", DriverStep::Error, false},          {"errortext", DriverStep::ErrorText, false},
        {"devices", DriverStep::Devices, false},      {"status", DriverStep::Status, false},
        {"settings", DriverStep::Settings, false},    {"buffersize", DriverStep::BufferSize, true},
        {"buffered", DriverStep::BufferedCycles, true}, {"reset", DriverStep::Reset, false},
        {"close", DriverStep::Close, false},          {"clear", DriverStep::ClearReceiveBuffer, true},
        {"cycle", DriverStep::Cycle, false},          {"splitcycle", DriverStep::SplitCycle, true},
        {"cycles", DriverStep::Cycles, true},         {"notice", DriverStep::Notice, true},
        {"lost", DriverStep::LostCycle, false},       {"stray", DriverStep::DataStray, false},
        {"stall", DriverStep::Stall, true},          {"invalid", DriverStep::Invalid, false},
        {"flood", DriverStep::Flood, true},
    };
    steps.clear();
    std::istringstream list(text);
    std::string item;
    while (std::getline(list, item, ',')) {
        const std::size_t colon = item.find(':');
        const std::string name = item.substr(0, colon);
        const std::string argument = colon == std::string::npos ? "" : item.substr(colon + 1);
        const Named* found = nullptr;
        for (const Named& named : kNames)
            if (name == named.name)
                found = &named;
        if (!found) {
            error = "unknown step \"" + item + "\"";
            return false;
        }
        DriverStep step;
        step.kind = found->kind;
        if (found->number) {
            if (!ParseNumber(argument, step.value)) {
                error = "step \"" + item + "\" needs a number";
                return false;
            }
        } else if (step.kind == DriverStep::Devices && argument == "cut") {
            step.kind = DriverStep::CutDevices;
        } else if (step.kind == DriverStep::Acknowledge && !argument.empty()) {
            if (argument != "body") {
                error = "step \"" + item + "\": ack or ack:body";
                return false;
            }
            step.kind = DriverStep::BodyAcknowledge;
        } else if (step.kind == DriverStep::Devices && !argument.empty() && argument != "no-camera"
                   && !ParseNumber(argument, step.value)) {
            error = "step \"" + item + "\": devices, devices:cut, devices:no-camera or devices:N";
            return false;
        } else if (step.kind == DriverStep::DataStray && argument != "status" && argument != "unknown") {
            error = "step \"" + item + "\": stray:status or stray:unknown";
            return false;
        } else {
            step.text = argument;
        }
        steps.push_back(step);
    }
    return true;
}

bool ParseMeasuringDriverOptions(const std::vector<std::string>& arguments, DriverScript& script, std::string& error)
{
    bool controllersGiven = false;
    bool answersGiven = false;
    peerprogram::OptionLine line(arguments);
    uint32_t number = 0;
    // An option whose value is a number (of 32 bits, or at most the limit), into number.
    const auto takesNumber = [&line, &number](const char* name, uint32_t limit = 0xFFFFFFFFu) {
        std::string value;
        if (!line.Takes(name, value))
            return false;
        if (!ParseNumber(value, number) || number > limit)
            line.Fail(std::string(name) + " " + value + ": not a number");
        return true;
    };
    while (line.Next()) {
        std::string value;
        if (line.Is("--no-answer")) {
            script.answers.clear();
        } else if (line.Is("--no-config")) {
            script.configService = false;
        } else if (line.Is("--no-connections")) {
            script.connections = false;
        } else if (line.Is("--no-server-id")) {
            script.sendServerID = false;
        } else if (line.Is("--count-across-connections")) {
            script.countAcrossConnections = true;
        } else if (line.Is("--stream-after-invalid")) {
            script.streamAfterInvalid = true;
        } else if (line.Takes("--answer", value)) {
            if (!answersGiven)
                script.answers.clear();
            answersGiven = true;
            const std::size_t plus = value.find('+');
            DriverScript::Answer answer;
            answer.fromAddress = value.substr(0, plus);
            if (plus != std::string::npos) {
                if (!ParseNumber(value.substr(plus + 1), number)) {
                    error = "--answer " + value + ": the delay is not a number";
                    return false;
                }
                answer.delayMs = static_cast<int>(number);
            }
            script.answers.push_back(answer);
        } else if (line.Takes("--stray", value)) {
            script.strays.push_back(value);
        } else if (line.Takes("--listen", value)) {
            script.listenAddress = value;
        } else if (line.Takes("--batch-fault", value)) {
            // KIND or late:MS
            const std::string kind = value.substr(0, value.find(':'));
            const bool late = kind == "late" && value.size() > kind.size()
                              && ParseNumber(value.substr(kind.size() + 1), script.batchLateMs);
            if (!late
                && (value != "foreign" && value != "index" && value != "oversize" && value != "size" && value != "lost")) {
                error = "--batch-fault " + value + ": foreign, index, oversize, size, lost or late:MS";
                return false;
            }
            script.batchFault = kind;
        } else if (takesNumber("--command-port")) {
            script.commandPort = static_cast<uint16_t>(number);
        } else if (takesNumber("--data-port")) {
            script.dataPort = static_cast<uint16_t>(number);
        } else if (takesNumber("--server-id")) {
            script.serverID = static_cast<uint16_t>(number);
        } else if (takesNumber("--report-controllers")) {
            script.reportedControllers = static_cast<int32_t>(number);
        } else if (takesNumber("--buffered-cycles")) {
            script.bufferedCycles = number;
        } else if (takesNumber("--invalid-cycle")) {
            script.invalidCycle = number;
        } else if (takesNumber("--stream-burst")) {
            script.streamBurst = number;
        } else if (takesNumber("--short-frame-cycle")) {
            script.shortFrameCycle = number;
        } else if (takesNumber("--cycle-markers")) {
            script.cycleMarkers = static_cast<int32_t>(std::min<uint32_t>(number, 0xFFFF));
        } else if (takesNumber("--zero-buffered-cycle")) {
            script.zeroBufferedCycle = number;
        } else if (takesNumber("--first-cycle", 0xFFFF)) {
            script.firstCycle = static_cast<uint16_t>(number);
        } else if (takesNumber("--run-for")) {
            script.runForMs = static_cast<int>(number);
        } else if (line.Takes("--long-frame-cycle", value)) {
            // N or N:TOTAL
            const std::size_t colon = value.find(':');
            uint32_t total = 0;
            if (!ParseNumber(value.substr(0, colon), number)
                || (colon != std::string::npos && (!ParseNumber(value.substr(colon + 1), total) || total > 0xFFFF))) {
                error = "--long-frame-cycle " + value + ": N[:TOTAL]";
                return false;
            }
            script.longFrameCycle = number;
            script.longFrameTotal = static_cast<uint16_t>(total);
        } else if (line.Takes("--late-spell", value)) {
            // N:DURATION:LATE
            std::vector<uint32_t> fields;
            std::istringstream list(value);
            std::string field;
            while (std::getline(list, field, ':') && ParseNumber(field, number))
                fields.push_back(number);
            if (fields.size() != 3 || fields[0] == 0 || list) {
                error = "--late-spell " + value + ": N:DURATION:LATE";
                return false;
            }
            script.lateSpell = {fields[0], fields[1], fields[2]};
        } else if (line.Takes("--cycle-fault", value)) {
            // N:foreign|unknown|cut|batch
            const std::size_t colon = value.find(':');
            const std::string kind = colon == std::string::npos ? "" : value.substr(colon + 1);
            if (!ParseNumber(value.substr(0, colon), number) || number == 0
                || (kind != "foreign" && kind != "unknown" && kind != "cut" && kind != "batch")) {
                error = "--cycle-fault " + value + ": N:foreign|unknown|cut|batch";
                return false;
            }
            script.faultCycle = number;
            script.cycleFault = kind;
        } else if (line.Takes("--controller", value)) {
            // SERIAL,IP[,CAMERA_SERIAL,CAMERA_IP[,CONTROLLER_STATE/CAMERA_STATE]]
            std::vector<std::string> fields;
            std::istringstream list(value);
            std::string field;
            while (std::getline(list, field, ','))
                fields.push_back(field);
            if (fields.size() != 2 && fields.size() != 4 && fields.size() != 5) {
                error = "--controller " + value + ": SERIAL,IP[,CAMERA_SERIAL,CAMERA_IP[,STATE/STATE]]";
                return false;
            }
            if (!controllersGiven)
                script.controllers.clear();
            controllersGiven = true;
            DriverController controller;
            controller.serial = fields[0];
            controller.ipAddress = fields[1];
            controller.cameraMask = fields.size() >= 4 ? 1 : 0;
            if (fields.size() >= 4) {
                controller.cameraSerial = fields[2];
                controller.cameraIpAddress = fields[3];
            }
            if (fields.size() == 5) {
                const std::pair<uint16_t, uint16_t> states = StatePair(fields[4]);
                controller.controllerState = states.first;
                controller.cameraState = states.second;
            }
            script.controllers.push_back(controller);
        } else if (line.Takes("--on", value)) {
            // CLASS=STEPS, or CLASS#N=STEPS for the n-th command of the class
            const std::size_t equals = value.find('=');
            const std::string target = value.substr(0, equals);
            const std::size_t hash = target.find('#');
            uint32_t nth = 0;
            std::vector<DriverStep> steps;
            if (equals == std::string::npos || !ParseNumber(target.substr(0, hash), number)
                || (hash != std::string::npos && (!ParseNumber(target.substr(hash + 1), nth) || nth == 0))
                || !ParseDriverSteps(value.substr(equals + 1), steps, error)) {
                error = "--on " + value + ": CLASS[#N]=STEPS" + (error.empty() ? "" : " (" + error + ")");
                return false;
            }
            if (hash == std::string::npos)
                script.onCommand[static_cast<uint16_t>(number)] = steps;
            else
                script.onNthCommand[{static_cast<uint16_t>(number), nth}] = steps;
        } else if (line.Takes("--on-connect", value)) {
            if (!ParseDriverSteps(value, script.onConnect, error))
                return false;
        } else {
            line.Unknown();
        }
    }
    if (line.Failed()) {
        error = line.Error();
        return false;
    }
    return true;
}

int RunMeasuringDriver(const DriverScript& script, int stopDescriptor, const Report& report)
{
    MeasuringDriver driver(script, report, SteadyMilliseconds);
    return driver.Run(stopDescriptor);
}

SteppedMeasuringDriver::SteppedMeasuringDriver(const DriverScript& script, std::function<int64_t()> now,
                                               std::function<void(const std::string&)> report)
    : script_(script), driver_(std::make_unique<MeasuringDriver>(script_, std::move(report), std::move(now)))
{
    driver_->SendAtOnce();
}

SteppedMeasuringDriver::~SteppedMeasuringDriver() = default;

int SteppedMeasuringDriver::Listen()
{
    return driver_->Listen();
}

void SteppedMeasuringDriver::Serve(int waitMs)
{
    bool stop = false;
    driver_->Serve(-1, waitMs, stop);
}

bool SteppedMeasuringDriver::Floods() const
{
    return driver_->Floods();
}

std::optional<int64_t> SteppedMeasuringDriver::NextDue() const
{
    return driver_->NextDue();
}

int SteppedMeasuringDriver::CommandDescriptor() const
{
    return driver_->CommandDescriptor();
}

int SteppedMeasuringDriver::DataDescriptor() const
{
    return driver_->DataDescriptor();
}

int SteppedMeasuringDriver::ConfigDescriptor() const
{
    return driver_->ConfigDescriptor();
}

PeerProcess::Body MeasuringDriverBody(const DriverScript& script)
{
    return [script](PeerContext& context) {
        return RunMeasuringDriver(script, context.commandIn,
                                  [&context](const std::string& line) { context.ReportTagged('L', line); });
    };
}

}
