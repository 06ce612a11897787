#ifndef KSONDRIXPROCESS_H
#define KSONDRIXPROCESS_H

#include "probe/core/KSondrixGraph.h"
#include "probe/core/KSondrixMainLoop.h"

#include <functional>
#include <memory>

class KDiagnosticModeFlag;
class KSondrixSettings;

// The probe process from its command line to its exit status. "-d" exports the error-code
// table. A port argument selects the port, reads the port's settings file and runs the main
// loop over the object graph until a signal asks for the end (the event log is dumped; status
// 0 after SIGINT, SIGTERM, SIGHUP or SIGQUIT, KSondrixSignals), the PC's dumpLog (which ends the
// process itself), or a failure within the rebuild age of the last build (status 1).
//
// Exit statuses: 0 after the export, dumpLog, or SIGINT, SIGTERM, SIGHUP or SIGQUIT with the
// event log dumped; 1 for a bad argument, an unreadable settings file, an export that could not
// be written, one of those four signals with the event log not dumped, timing-board software
// that is too old, or a failed step; 128 + the signal number after any other signal that ends it
// (a fault signal at once, the others after the dump).
class KSondrixProcess {
public:
    // What every graph of the process is built from.
    struct Setup {
        int portCode;
        const KSondrixSettings& settings;
        const KDiagnosticModeFlag& diagnosticMode;
    };
    using GraphBuilder = std::function<std::unique_ptr<KSondrixGraph>(const Setup&)>;

    // The program runs with the defaults; a test program shortens the rebuild age, moves the
    // main loop's clock or builds its own graphs around the real ones.
    struct Options {
        int rebuildAgeMs = KSondrixMainLoop::kRebuildAgeMs;
        GraphBuilder build;              // empty: the real graph
        const KClock* clock = nullptr;   // the main loop's; null: the system's (not owned)
    };

    static int Main(int argc, const char* const* argv);
    static int Main(int argc, const char* const* argv, const Options& options);

    // The real graph.
    static std::unique_ptr<KSondrixGraph> BuildGraph(const Setup& setup);
};

#endif
