#include "probe/core/KSondrixProcess.h"

#include "archive/KArchiveXML.h"
#include "error/KErrorHandler.h"
#include "error/KErrorMap.h"
#include "log/KLogger.h"
#include "probe/core/KSondrixBuild.h"
#include "probe/core/KSondrixCommandLine.h"
#include "probe/core/KSondrixObjectGraph.h"
#include "probe/core/KSondrixSettings.h"
#include "probe/core/KSondrixSignals.h"
#include "probe/device/KDiagnosticModeFlag.h"
#include "probe/device/KProbeMetaCommunicator.h"

#include <exception>
#include <iostream>

namespace {

const int kFailure = 1;

int ExportErrorCodes()
{
    if (KErrorMap::GetInstance()->ExportErrorCodes(KSondrixCommandLine::kErrorCodesFile) == 0)
        return 0;
    std::cerr << "Sondrix: the error codes could not be written to " << KSondrixCommandLine::kErrorCodesFile
              << ":\n"
              << KErrorHandler::GetInstance()->GetErrorString() << std::endl;
    return kFailure;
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
    if (KSondrixCommandLine::IsExportRequest(argc, argv))
        return ExportErrorCodes();

    KSondrixSettings settings;
    KSondrixSignals::Install();

    const int portCode = KSondrixCommandLine::PortCode(argc, argv);
    if (portCode == KProbeMetaCommunicator::kPortNone)
        return kFailure;

    const std::string settingsFile = KSondrixCommandLine::SettingsFileName(portCode);
    KArchiveXML archive(settingsFile, 0, false, "");
    if (archive.Open(true) != 0) {
        std::cerr << "Sondrix: the settings file " << settingsFile << " cannot be read:\n"
                  << KErrorHandler::GetInstance()->GetErrorString() << std::endl;
        return kFailure;
    }
    // Keys that are missing or unreadable keep their defaults.
    settings.ReadObject(&archive);
    archive.Close();

    KDiagnosticModeFlag diagnosticMode;
    diagnosticMode.SetFromSetting(settings.GetDiagnosticMode());

    const Setup setup {portCode, settings, diagnosticMode};
    const GraphBuilder build = options.build ? options.build : GraphBuilder(&KSondrixProcess::BuildGraph);
    KSondrixMainLoop loop([&build, &setup]() { return build(setup); }, &KSondrixSignals::InterruptRequested,
                          options.rebuildAgeMs, options.clock != nullptr ? *options.clock : KClock::System());
    KSondrixMainLoop::End end;
    try {
        end = loop.Run();
    } catch (const std::exception& e) {
        // Only the first build and a rebuild get here; neither can be answered by another.
        std::cerr << "Sondrix: the object graph could not be built: " << e.what() << std::endl;
        return kFailure;
    } catch (...) {
        std::cerr << "Sondrix: the object graph could not be built" << std::endl;
        return kFailure;
    }
    if (end != KSondrixMainLoop::End::kInterrupted)
        return kFailure;

    std::cout << " -- SIGINT received -- " << std::endl;
    KLogger::WriteBinary(KSondrixCommandLine::DumpFileName(portCode), KSondrixBuild::kApplicationName,
                         KSondrixBuild::Text());
    return 0;
}
