#include "peers/probe_peer.h"

#include <cmath>
#include <sstream>

namespace serifpeer {

namespace {

const uint8_t kBeeperOn = 40;
const uint8_t kBeeperOff = 41;
const uint8_t kBeeperFrequency = 42;
const uint8_t kFirstVolume = 43;
const uint8_t kLastVolume = 45;
const uint8_t kBeep = 46;
const uint8_t kAcquisitionLedOn = 48;
const uint8_t kAcquisitionLedOff = 49;
const uint8_t kExteriorLedOn = 50;
const uint8_t kExteriorLedOff = 51;
const uint8_t kFirstColour = 52;
const uint8_t kLastColour = 55;
// The three-coloured LED's colours of commands 52 to 55.
const char* const kColours[] = {"red", "green", "orange", "off"};
const uint8_t kResetError = 3;
const uint8_t kFirstTemperature = 26;
const uint8_t kWirelessNotResponding = 0xE0;
const uint8_t kNotImplemented = 0xBF;
const int kButtons = 8;
const int kAnyCommand = -1;

bool ParseInteger(const std::string& text, long low, long high, long& value)
{
    try {
        std::size_t used = 0;
        value = std::stol(text, &used, 0);
        return used == text.size() && value >= low && value <= high;
    } catch (...) {
        return false;
    }
}

// Degrees as the probe sends them: the whole part as a signed byte, then 256ths.
bool EncodeTemperature(const std::string& text, std::string& bytes)
{
    if (text == "none") {
        bytes = std::string("\x80\x00", 2);
        return true;
    }
    double value = 0.0;
    try {
        std::size_t used = 0;
        value = std::stod(text, &used);
        if (used != text.size())
            return false;
    } catch (...) {
        return false;
    }
    double whole = std::floor(value);
    long fraction = std::lround((value - whole) * 256.0);
    if (fraction == 256) {
        whole += 1.0;
        fraction = 0;
    }
    if (whole < -128.0 || whole > 127.0)
        return false;
    bytes = std::string(1, static_cast<char>(static_cast<int8_t>(whole))) + static_cast<char>(fraction);
    return true;
}

}

std::string ProbeShows::Text() const
{
    const auto number = [](int value) { return value < 0 ? std::string("none") : std::to_string(value); };
    const auto onOff = [](bool on) { return std::string(on ? "on" : "off"); };
    return "acquisition=" + onOff(acquisitionLed) + " exterior=" + onOff(exteriorLed) + " colour=" + colour
           + " beeper=" + onOff(beeper) + " frequency=" + number(frequency) + " volume=" + number(volume)
           + " beep=" + number(beep);
}

FakeProbe::FakeProbe(std::ostream& log) : log_(log)
{
    temperatures_.fill(std::string("\x19\x80", 2));
}

bool FakeProbe::Apply(const std::string& line, std::string& reason)
{
    std::istringstream words(line);
    std::vector<std::string> args;
    for (std::string word; words >> word;)
        args.push_back(word);
    reason = "not understood: " + line;
    if (args.size() < 2 || args[0] != "probe")
        return false;
    const std::string& what = args[1];
    const std::size_t count = args.size() - 2;
    long value = 0;
    auto number = [&](std::size_t i, long low, long high) { return ParseInteger(args[i + 2], low, high, value); };
    // The command bytes from argument i on.
    auto bytes = [&](std::size_t i, std::set<uint8_t>& commands) {
        for (; i < count; ++i) {
            if (!number(i, 0, 255))
                return false;
            commands.insert(static_cast<uint8_t>(value));
        }
        return true;
    };
    // "N [COMMAND]" from argument i on: the next N commands (of that byte).
    auto counted = [&](std::size_t i, std::map<int, long>& counts) {
        if (count != i + 1 && count != i + 2)
            return false;
        if (!number(i, 0, 1000000))
            return false;
        const long times = value;
        if (count == i + 2 && !number(i + 1, 0, 255))
            return false;
        counts[count == i + 2 ? static_cast<int>(value) : kAnyCommand] = times;
        return true;
    };

    if (what == "serial" && count == 1 && number(0, 0, 0xFFFF)) {
        serial_ = static_cast<uint16_t>(value);
    } else if (what == "version" && count == 1) {
        const std::size_t point = args[2].find('.');
        long major = 0;
        long minor = 0;
        if (point == std::string::npos || !ParseInteger(args[2].substr(0, point), -128, 255, major)
            || !ParseInteger(args[2].substr(point + 1), -128, 255, minor))
            return false;
        version_[0] = static_cast<uint8_t>(major);
        version_[1] = static_cast<uint8_t>(minor);
    } else if (what == "buttons" && count == 1 && number(0, 0, 255)) {
        buttons_ = static_cast<uint8_t>(value);
    } else if ((what == "press" || what == "release") && count == 1 && number(0, 0, kButtons - 1)) {
        const uint8_t bit = static_cast<uint8_t>(1u << value);
        buttons_ = static_cast<uint8_t>(what == "press" ? buttons_ | bit : buttons_ & ~bit);
    } else if (what == "tip" && count == 1 && number(0, 0, 25)) {
        tipAnswer_ = static_cast<uint8_t>(value * 10);
    } else if (what == "temperature" && count == 2 && number(0, 0, 3)) {
        const long sensor = value;
        std::string bytes;
        if (!EncodeTemperature(args[3], bytes))
            return false;
        temperatures_[static_cast<std::size_t>(sensor)] = bytes;
    } else if (what == "broken-led" && count == 1 && number(0, 0, 255)) {
        brokenLed_ = static_cast<uint8_t>(value);
    } else if (what == "led-status" && count == 1) {
        std::string bytes;
        if (!ParseHex(args[2], bytes) || bytes.size() != 3)
            return false;
        ledStatus_ = bytes;
    } else if (what == "status" && count == 1 && number(0, 0, 255)) {
        status_ = static_cast<uint8_t>(value);
    } else if (what == "wireless" && count == 1 && (args[2] == "down" || args[2] == "up")) {
        wirelessDown_ = args[2] == "down";
    } else if (what == "wireless" && count >= 2 && args[2] == "down") {
        return counted(1, kitAnswers_);
    } else if (what == "answer" && count == 2 && number(0, 0, 255)) {
        const uint8_t command = static_cast<uint8_t>(value);
        std::string bytes;
        if (!ParseHex(args[3], bytes))
            return false;
        answers_[command] = bytes;
    } else if (what == "drop" && count >= 3 && number(0, 0, 1000000)) {
        // The next N commands of any of these bytes, counted together.
        const long times = value;
        std::set<uint8_t> commands;
        if (!bytes(1, commands))
            return false;
        dropsOfAny_.push_back({commands, times});
    } else if (what == "drop") {
        return counted(0, drops_);
    } else if ((what == "hiccup" && count >= 1 && number(0, 0, 1000)) || (what == "hiccups" && count >= 2 && number(0, 0, 1000))) {
        // The bytes the pattern or the chance applies to.
        const long every = value;
        std::set<uint8_t> commands;
        if (!bytes(what == "hiccup" ? 1 : 2, commands))
            return false;
        if (what == "hiccup") {
            patternEvery_ = every;
            patternCommands_ = commands;
            patternNew_ = 0;
            patternLast_ = -1;
        } else {
            if (!number(1, 0, 0xFFFFFFFFL))
                return false;
            randomOneIn_ = every;
            randomCommands_ = commands;
            random_.seed(static_cast<std::mt19937::result_type>(value));
            randomInARow_ = 0;
        }
    } else if (what == "on" && count >= 2 && number(0, 0, 255)) {
        std::string then = "probe";
        for (std::size_t i = 3; i < args.size(); ++i)
            then += " " + args[i];
        // Refused now, not when the command comes, if it is no probe line.
        FakeProbe trial(*this);
        if (!trial.Apply(then, reason))
            return false;
        onCommand_.emplace_back(static_cast<uint8_t>(value), then);
    } else if (what == "late" && count == 1 && number(0, 0, 255)) {
        late_.insert(static_cast<uint8_t>(value));
    } else if (what == "late" && count == 2 && number(0, 0, 255)) {
        const uint8_t command = static_cast<uint8_t>(value);
        if (!number(1, 0, 3600000))
            return false;
        lateBy_.emplace(command, value);
    } else if (what == "mute" && count == 1 && number(0, 0, 255)) {
        muted_.insert(static_cast<uint8_t>(value));
    } else if (what == "unmute" && count == 1 && number(0, 0, 255)) {
        muted_.erase(static_cast<uint8_t>(value));
    } else if (what == "unplug" && count == 0) {
        plugged_ = false;
    } else if (what == "plug" && count == 0) {
        plugged_ = true;
        status_ = 0;
    } else if (what == "port" && count == 1 && (args[2] == "any" || number(0, 1, kStroberPorts))) {
        port_ = args[2] == "any" ? 0 : static_cast<int>(value);
    } else {
        return false;
    }
    return true;
}

bool FakeProbe::Take(std::map<int, long>& counts, uint8_t command)
{
    for (const int key : {static_cast<int>(command), kAnyCommand}) {
        const auto left = counts.find(key);
        if (left != counts.end() && left->second > 0) {
            --left->second;
            return true;
        }
    }
    return false;
}

bool FakeProbe::TakeOfAny(uint8_t command)
{
    for (auto& drops : dropsOfAny_)
        if (drops.second > 0 && drops.first.count(command)) {
            --drops.second;
            return true;
        }
    return false;
}

bool FakeProbe::Hiccup(uint8_t command)
{
    if (patternEvery_ > 0 && patternCommands_.count(command)) {
        const bool fresh = command != patternLast_;
        patternLast_ = command;
        if (fresh && ++patternNew_ % patternEvery_ == 0)
            return true;
    }
    if (randomOneIn_ > 0 && randomCommands_.count(command)) {
        const bool drop = randomInARow_ < 2 && random_() % static_cast<unsigned long>(randomOneIn_) == 0;
        randomInARow_ = drop ? randomInARow_ + 1 : 0;
        return drop;
    }
    return false;
}

void FakeProbe::ApplyOnCommand(uint8_t command)
{
    // Taken out first: a line may wait for a command in its turn.
    std::vector<std::string> due;
    for (auto line = onCommand_.begin(); line != onCommand_.end();) {
        if (line->first == command) {
            due.push_back(line->second);
            line = onCommand_.erase(line);
        } else {
            ++line;
        }
    }
    for (const std::string& line : due) {
        std::string reason;
        Apply(line, reason);
        log_ << "applied " << line << " on command=" << static_cast<int>(command) << std::endl;
    }
}

void FakeProbe::Configure(int, uint8_t)
{
}

void FakeProbe::CarryOut(uint8_t command, int data)
{
    const ProbeShows before = shows_;
    if (command == kBeeperOn || command == kBeeperOff)
        shows_.beeper = command == kBeeperOn;
    else if (command == kBeeperFrequency)
        shows_.frequency = data;
    else if (command >= kFirstVolume && command <= kLastVolume)
        shows_.volume = command - kFirstVolume;
    else if (command == kBeep)
        shows_.beep = data;
    else if (command == kAcquisitionLedOn || command == kAcquisitionLedOff)
        shows_.acquisitionLed = command == kAcquisitionLedOn;
    else if (command == kExteriorLedOn || command == kExteriorLedOff)
        shows_.exteriorLed = command == kExteriorLedOn;
    else if (command >= kFirstColour && command <= kLastColour)
        shows_.colour = kColours[command - kFirstColour];
    if (shows_ != before)
        log_ << "probe shows " << shows_.Text() << std::endl;
}

bool FakeProbe::AnswerBytes(uint8_t command, std::string& bytes) const
{
    const auto byte = [](unsigned value) { return std::string(1, static_cast<char>(value & 0xFF)); };
    switch (command) {
    case 1:
    case 2:
        bytes = byte(version_[command - 1]);
        return true;
    case 16:
        bytes = byte(serial_ >> 8);
        return true;
    case 17:
        bytes = byte(serial_);
        return true;
    case 19:
        bytes = byte(brokenLed_);
        return true;
    case 26:
    case 27:
    case 28:
    case 29:
        bytes = temperatures_[command - kFirstTemperature];
        return true;
    case 32:
        bytes = byte(buttons_);
        return true;
    case 34:
        bytes = byte(tipAnswer_);
        return true;
    case 103:
        bytes = ledStatus_;
        return true;
    case 3:
    case 40: case 41: case 42: case 43: case 44: case 45: case 46:
    case 48: case 49: case 50: case 51: case 52: case 53: case 54: case 55:
        bytes.clear();
        return true;
    default:
        return false;
    }
}

std::vector<StroberAnswer> FakeProbe::Receive(int port, const std::string& bytes)
{
    std::vector<StroberAnswer> answers;
    for (std::size_t at = 0; at < bytes.size(); ++at) {
        const uint8_t command = static_cast<uint8_t>(bytes[at]);
        int data = -1;
        ApplyOnCommand(command);
        std::string entry = std::to_string(command);
        log_ << "probe command=" << static_cast<int>(command);
        if (command == kBeeperFrequency || command == kBeep) {
            if (at + 1 >= bytes.size()) {
                received_.push_back(entry);
                log_ << " port=" << port << " incomplete" << std::endl;
                break;
            }
            data = static_cast<uint8_t>(bytes[++at]);
            entry += " " + std::to_string(data);
            log_ << " data=" << data;
        }
        received_.push_back(entry);
        log_ << " port=" << port;

        if (!plugged_ || (port_ != 0 && port != port_) || muted_.count(command) || Take(drops_, command) || TakeOfAny(command)
            || Hiccup(command)) {
            log_ << " silent" << std::endl;
            continue;
        }
        StroberAnswer answer;
        if (!AnswerBytes(command, answer.bytes))
            answer.status = kNotImplemented;
        const auto given = answers_.find(command);
        if (given != answers_.end())
            answer.bytes = given->second;
        if (command == kResetError)
            status_ = 0;
        if (answer.status == 0)
            answer.status = status_;
        // The wireless kit answers for a probe it cannot reach, which takes nothing.
        const bool kitAnswers = wirelessDown_ || Take(kitAnswers_, command);
        if (kitAnswers) {
            answer.bytes.assign(answer.bytes.size(), '\0');
            answer.status = kWirelessNotResponding;
        }
        log_ << " answer=" << Hex(answer.bytes) << " status=" << static_cast<int>(answer.status);
        const auto late = late_.find(command);
        const auto lateBy = lateBy_.find(command);
        const bool held = late != late_.end() || lateBy != lateBy_.end();
        log_ << (held ? " held" : "") << std::endl;
        if (!kitAnswers)
            CarryOut(command, data);
        if (late != late_.end()) {
            late_.erase(late);
            held_.push_back({port, -1, answer});
            continue;
        }
        if (lateBy != lateBy_.end()) {
            held_.push_back({port, (now_ ? now_() : 0) + lateBy->second, answer});
            lateBy_.erase(lateBy);
            continue;
        }
        for (const Held& held : held_)
            log_ << "probe held answer sent answer=" << Hex(held.answer.bytes) << " status=" << static_cast<int>(held.answer.status)
                 << std::endl;
        for (const Held& held : held_)
            answers.push_back(held.answer);
        held_.clear();
        answers.push_back(answer);
    }
    return answers;
}

std::vector<std::pair<int, StroberAnswer>> FakeProbe::Due()
{
    // In order: an answer due goes once every answer before it may go too.
    std::vector<std::pair<int, StroberAnswer>> due;
    if (!now_)
        return due;
    const int64_t now = now_();
    std::size_t ready = 0;
    while (ready < held_.size() && held_[ready].due >= 0 && held_[ready].due <= now)
        ++ready;
    for (std::size_t i = 0; i < ready; ++i) {
        log_ << "probe late answer sent answer=" << Hex(held_[i].answer.bytes) << " status=" << static_cast<int>(held_[i].answer.status)
             << std::endl;
        due.emplace_back(held_[i].port, held_[i].answer);
    }
    held_.erase(held_.begin(), held_.begin() + static_cast<long>(ready));
    return due;
}

}
