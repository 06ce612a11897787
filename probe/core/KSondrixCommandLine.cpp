/*
 * Interprets the probe process's single argument and derives file names from the port code it
 * gives. PortCode's result is what SettingsFileName and DumpFileName take; a code without a port
 * gives an empty settings name but still a usable dump name.
 */
#include "probe/core/KSondrixCommandLine.h"

#include "error/KProcessEnd.h"
#include "probe/device/KProbeMetaCommunicator.h"

#include <cstring>

namespace {

bool IsBlank(char c)
{
    return c == ' ' || c == '\t' || c == '\n' || c == '\r' || c == '\f' || c == '\v';
}

}

bool KSondrixCommandLine::IsExportRequest(int argc, const char* const* argv)
{
    // The program name counts as an argument, so 2 means exactly one was given.
    if (argc != 2 || argv[1] == nullptr)
        return false;
    const char* word = argv[1];
    while (IsBlank(*word))
        ++word;
    std::size_t length = 0;
    while (word[length] != '\0' && !IsBlank(word[length]))
        ++length;
    // The length test refuses "-dx" (3) and "-" (1), while " -d x" passes because only its first
    // word counts.
    return length == 2 && std::strncmp(word, "-d", 2) == 0;
}

int KSondrixCommandLine::PortCode(int argc, const char* const* argv)
{
    if (argc != 2 || argv[1] == nullptr)
        return KProbeMetaCommunicator::kPortNone;
    // Compared whole, unlike the export word: " 0" or "0 1" selects no port.
    const std::string argument = argv[1];
    if (argument == "0")
        return KProbeMetaCommunicator::kPortNmb;
    if (argument == "1")
        return KProbeMetaCommunicator::kPortVrx1;
    if (argument == "2")
        return KProbeMetaCommunicator::kPortVrx2;
    return KProbeMetaCommunicator::kPortNone;
}

std::string KSondrixCommandLine::SettingsFileName(int portCode)
{
    switch (portCode) {
    case KProbeMetaCommunicator::kPortNmb:
        return "T850ProbeConfigNMB.xml";
    // Both VRX ports share one settings file, though each has its own dump file.
    case KProbeMetaCommunicator::kPortVrx1:
    case KProbeMetaCommunicator::kPortVrx2:
        return "T850ProbeConfigVRX.xml";
    default:
        return "";
    }
}

std::string KSondrixCommandLine::DumpFileName(int portCode)
{
    switch (portCode) {
    case KProbeMetaCommunicator::kPortNmb:
        return "SondrixNMB.log";
    case KProbeMetaCommunicator::kPortVrx1:
        return "SondrixVRX1.log";
    case KProbeMetaCommunicator::kPortVrx2:
        return "SondrixVRX2.log";
    default:
        return "Sondrix.log";
    }
}

std::string KSondrixCommandLine::Describe(int argc, const char* const* argv)
{
    if (argc < 2)
        return "no argument";
    std::string text;
    // Stops at a null entry even if argc promises more.
    for (int i = 1; i < argc && argv[i] != nullptr; ++i)
        text += (i > 1 ? " " : "") + KProcessEnd::Quoted(argv[i]);
    return text;
}
