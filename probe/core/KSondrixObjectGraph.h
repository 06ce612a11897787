#ifndef KSONDRIXOBJECTGRAPH_H
#define KSONDRIXOBJECTGRAPH_H

#include "probe/core/KSondrixGraph.h"

#include <memory>

class KConnectionToProbe;
class KDiagnosticModeFlag;
class KProbeMetaCommunicatorTMB;
class KSondrixConnectionToCorvel;
class KSondrixSettings;

// The probe process's object graph: the meta communicator (which owns the timing board and its
// connection to the serial-interface daemon), the connection to the probe built on it, and the
// link to the application PC. The connection to the probe and the link know each other only
// through their interfaces; this graph owns all three.
class KSondrixObjectGraph : public KSondrixGraph {
public:
    // The meta communicator copies the flag and the settings and takes the port code.
    KSondrixObjectGraph(int portCode, const KSondrixSettings& settings, const KDiagnosticModeFlag& diagnosticMode);
    // The connection to the probe goes first, then the link, then the meta communicator.
    ~KSondrixObjectGraph() override;

    int GoProbeSide() override;
    int GoLink() override;

    // For test programs that shorten the meta communicator's and the link's waits.
    KProbeMetaCommunicatorTMB* GetMetaCommunicator() const { return metaCommunicator_.get(); }
    KSondrixConnectionToCorvel* GetLink() const { return link_.get(); }

private:
    // Declared in the reverse order of their destruction.
    std::unique_ptr<KProbeMetaCommunicatorTMB> metaCommunicator_;
    std::unique_ptr<KSondrixConnectionToCorvel> link_;
    std::unique_ptr<KConnectionToProbe> probe_;
};

#endif
