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
#include <sstream>

namespace {

const int kFailure = 1;

// A cause of the error tree as one line: its text with the ${name} placeholders filled from the
// values its entry carries ($name="value" in parentheses at its end), each value that no
// placeholder takes shown behind it, and every run of line breaks, tabs and spaces made one
// space.
std::string ReadableCause(const std::string& entry)
{
    std::string text = entry;
    std::string values;
    const std::size_t open = entry.rfind("($");
    if (open != std::string::npos && entry.back() == ')') {
        text = entry.substr(0, open);
        values = entry.substr(open + 1, entry.size() - open - 2);
    }
    std::string line = KErrorHandler::ReplaceVariables(text, values);
    for (std::size_t at = values.find('$'); at != std::string::npos;) {
        const std::size_t equals = values.find("=\"", at);
        const std::size_t close = equals == std::string::npos ? equals : values.find('"', equals + 2);
        if (close == std::string::npos)
            break;
        const std::string name = values.substr(at + 1, equals - at - 1);
        if (text.find("${" + name + "}") == std::string::npos)
            line += " (" + name + ": " + values.substr(equals + 2, close - equals - 2) + ")";
        at = values.find('$', close + 1);
    }
    std::string readable;
    std::istringstream words(line);
    for (std::string word; words >> word;)
        readable += (readable.empty() ? "" : " ") + word;
    return readable;
}

// The calling thread's error tree under a heading: one line per cause, root first, then the
// user message with its codes.
void WriteErrors(const std::string& heading)
{
    KErrorHandler* errors = KErrorHandler::GetInstance();
    std::cerr << "Sondrix: " << heading << ":\n";
    for (int i = 0; i <= errors->GetLastIndex(); ++i)
        std::cerr << "  " << ReadableCause(errors->GetErrorTextAt(i)) << "\n";
    std::istringstream message(errors->GetErrorMessage(-1));
    for (std::string line; std::getline(message, line);)
        std::cerr << "  " << line << "\n";
    std::cerr << std::flush;
}

int ExportErrorCodes()
{
    if (KErrorMap::GetInstance()->ExportErrorCodes(KSondrixCommandLine::kErrorCodesFile) == 0)
        return 0;
    WriteErrors(std::string("the error codes could not be written to ") + KSondrixCommandLine::kErrorCodesFile);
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
        WriteErrors("the settings file " + settingsFile + " cannot be read");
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
