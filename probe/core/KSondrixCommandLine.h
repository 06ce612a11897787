#ifndef KSONDRIXCOMMANDLINE_H
#define KSONDRIXCOMMANDLINE_H

#include <string>

// The probe process's command line: exactly one argument, either "-d" (export the error-code
// table) or the probe port "0", "1" or "2". The port gives the port code the timing board's
// strober commands are chosen by, the settings file and the name of the dump that a signal
// which ends the process asks for.
class KSondrixCommandLine {
public:
    static constexpr const char* kErrorCodesFile = "SondrixErrorCodes.lmx";
    static constexpr const char* kUsage =
        "usage: Sondrix 0|1|2 (the probe on the NMB, VRX1 or VRX2 port), or Sondrix -d (every error code with its "
        "text into SondrixErrorCodes.lmx)";

    // Whether the arguments ask for the error-code export: exactly one argument whose first
    // blank-delimited word is "-d".
    static bool IsExportRequest(int argc, const char* const* argv);

    // The port code the arguments select (KProbeMetaCommunicator's kPortNmb, kPortVrx1 or
    // kPortVrx2): exactly one argument that is "0", "1" or "2" as a whole; kPortNone for
    // anything else.
    static int PortCode(int argc, const char* const* argv);

    // "T850ProbeConfig" + "NMB" or "VRX" + ".xml"; empty for a code without a port.
    static std::string SettingsFileName(int portCode);

    // The arguments as a reader of one line is to see them: "no argument", or each in quotes,
    // its bytes outside printable ASCII written as \xNN.
    static std::string Describe(int argc, const char* const* argv);

    // "Sondrix" + "NMB", "VRX1", "VRX2" or nothing + ".log".
    static std::string DumpFileName(int portCode);
};

#endif
