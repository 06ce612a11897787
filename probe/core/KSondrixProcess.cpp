/*
 * Carries the process from its arguments to its exit status. Main settles the port, reads that
 * port's settings once, and lets the main loop build and step graphs from them until the loop
 * ends. What follows depends on how it ended: a build that throws or a failed step gives status 1
 * and a line saying why, while a signal leads to the event-log dump, whose success helps decide
 * the status. The port code chosen at the start names both the settings file and the dump file.
 */
#include "probe/core/KSondrixProcess.h"

#include "archive/KArchiveXML.h"
#include "error/KErrorMap.h"
#include "error/KProcessEnd.h"
#include "log/KLogger.h"
#include "probe/core/KSondrixBuild.h"
#include "probe/core/KSondrixCommandLine.h"
#include "probe/core/KSondrixEnd.h"
#include "probe/core/KSondrixObjectGraph.h"
#include "probe/core/KSondrixSettings.h"
#include "probe/core/KSondrixSignals.h"
#include "probe/device/KDiagnosticModeFlag.h"
#include "probe/device/KProbeMetaCommunicator.h"
#include "util/KSignalLine.h"

#include <cstdint>
#include <exception>
#include <iostream>
#include <string>

namespace {

const int kFailure = 1;

int ExportErrorCodes()
{
    if (KErrorMap::GetInstance()->ExportErrorCodes(KSondrixCommandLine::kErrorCodesFile) == 0)
        return 0;
    KSondrixEnd::WriteWithErrors(kFailure, std::string("the error codes could not be written to ")
                                               + KSondrixCommandLine::kErrorCodesFile);
    return kFailure;
}

// Seconds with a tenth, for a reader.
std::string Seconds(int64_t milliseconds)
{
    // Digits past the tenth are cut, not rounded: 12345 ms gives "12.3 s" and 1999 ms gives "1.9
    // s".
    return std::to_string(milliseconds / 1000) + "." + std::to_string(milliseconds % 1000 / 100) + " s";
}

// Why the loop ended with a failed step: when, and what the step met.
void WriteStepFailure(const KSondrixMainLoop& loop)
{
    const KSondrixMainLoop::Failure& failure = loop.GetLastFailure();
    // The time counts from the latest build, since a rebuild restarts it. The default rebuild age
    // of 600000 ms reads as 600 s.
    const std::string when = Seconds(failure.sinceBuildMs) + " after the objects were built (a failure within "
                             + std::to_string(loop.GetRebuildAgeMs() / 1000)
                             + " s of their build ends Sondrix, a later one builds them anew)";
    // An exception is told by its own text, a returned error code by the thread's error tree.
    if (failure.threw)
        KSondrixEnd::Write(kFailure, "a step threw " + (failure.exception.empty() ? std::string("an exception")
                                                                                    : "\"" + failure.exception + "\"")
                                         + " " + when);
    else
        KSondrixEnd::WriteWithErrors(kFailure, "a step failed " + when);
}

}

std::unique_ptr<KSondrixGraph> KSondrixProcess::BuildGraph(const Setup& setup)
{
    return std::make_unique<KSondrixObjectGraph>(setup.portCode, setup.settings, setup.diagnosticMode);
}

int KSondrixProcess::Main(int argc, const char* const* argv)
{
    return Main(argc, argv, Options());
}

int KSondrixProcess::Main(int argc, const char* const* argv, const Options& options)
{
    // Answered before anything else, so the export needs neither a port argument nor a settings
    // file.
    if (KSondrixCommandLine::IsExportRequest(argc, argv))
        return ExportErrorCodes();

    KSondrixSettings settings;
    // Installed ahead of the first build. The loop asks EndRequested only once that build is done,
    // so an end requested meanwhile is taken before the first step.
    KSondrixSignals::Install();

    const int portCode = KSondrixCommandLine::PortCode(argc, argv);
    if (portCode == KProbeMetaCommunicator::kPortNone) {
        KSondrixEnd::Write(kFailure, "bad arguments (" + KSondrixCommandLine::Describe(argc, argv) + "); "
                                         + KSondrixCommandLine::kUsage);
        return kFailure;
    }

    const std::string settingsFile = KSondrixCommandLine::SettingsFileName(portCode);
    KArchiveXML archive(settingsFile, 0, false, "");
    if (archive.Open(true) != 0) {
        KSondrixEnd::WriteWithErrors(kFailure, "the settings file " + settingsFile + " cannot be read");
        return kFailure;
    }
    // Keys that are missing or unreadable keep their defaults; a byte that is no number is
    // taken as the archive reads it, and said.
    settings.ReadObject(&archive);
    // This check takes the archive too, so it has to come before Close.
    for (const KSondrixSettings::NotANumber& byte : settings.BytesNotNumbers(&archive))
        std::cerr << KSondrixBuild::kApplicationName << ": the settings file " << settingsFile << " gives " << byte.key
                  << " " << KProcessEnd::Quoted(byte.text) << ", which is not a number: it is read as " << byte.value
                  << std::endl;
    archive.Close();

    KDiagnosticModeFlag diagnosticMode;
    diagnosticMode.SetFromSetting(settings.GetDiagnosticMode());

    // Setup only refers to settings and diagnosticMode, and the loop's lambda refers to setup and
    // build. All of them are declared before the loop and so outlive it. A rebuild uses these same
    // values; the settings file is not read again.
    const Setup setup {portCode, settings, diagnosticMode};
    const GraphBuilder build = options.build ? options.build : GraphBuilder(&KSondrixProcess::BuildGraph);
    KSondrixMainLoop loop([&build, &setup]() { return build(setup); }, &KSondrixSignals::EndRequested,
                          options.rebuildAgeMs, options.clock != nullptr ? *options.clock : KClock::System());
    KSondrixMainLoop::End end;
    try {
        end = loop.Run();
    } catch (const std::exception& e) {
        // Only the first build and a rebuild get here; neither can be answered by another.
        KSondrixEnd::Write(kFailure, std::string("the objects could not be built: ") + e.what());
        return kFailure;
    } catch (...) {
        KSondrixEnd::Write(kFailure, "the objects could not be built");
        return kFailure;
    }
    // Both catch blocks return, so end has been set by the time it is tested.
    if (end != KSondrixMainLoop::End::kInterrupted) {
        WriteStepFailure(loop);
        return kFailure;
    }

    const int signal = KSondrixSignals::EndSignal();
    std::cout << " -- " << KSignalLine::Name(signal) << " received -- " << std::endl;
    const std::string dumpFile = KSondrixCommandLine::DumpFileName(portCode);
    // The loop still holds its last graph here; the graph is destroyed only when Main returns,
    // after the dump.
    const bool dumped = KLogger::WriteBinary(dumpFile, KSondrixBuild::kApplicationName, KSondrixBuild::Text()) == 0;
    const int status = KSondrixSignals::EndStatus(signal, dumped);
    // Status 0 ends without this line. A non-zero status can also follow a successful dump, after
    // a signal that has its own status, hence the two wordings. The root error is fetched only
    // when the dump failed.
    if (status != 0)
        KSondrixEnd::Write(status, KSignalLine::Describe(signal)
                                       + (dumped ? ", the event log dumped into " + dumpFile
                                                 : ", the event log not dumped into " + dumpFile + ": "
                                                       + KSondrixEnd::RootErrorText()));
    return status;
}
