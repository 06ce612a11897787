/*
 * Creates the three objects of a graph, introduces the probe side and the link to each other, and
 * passes each main-loop step on to one of them.
 */
#include "probe/core/KSondrixObjectGraph.h"

#include "probe/core/KSondrixConnectionToCorvel.h"
#include "probe/device/KConnectionToProbe.h"
#include "probe/device/KProbeMetaCommunicatorTMB.h"

KSondrixObjectGraph::KSondrixObjectGraph(int portCode, const KSondrixSettings& settings,
                                         const KDiagnosticModeFlag& diagnosticMode)
    : metaCommunicator_(std::make_unique<KProbeMetaCommunicatorTMB>(diagnosticMode))
{
    metaCommunicator_->SetPortCode(portCode);
    metaCommunicator_->SetSondrixSettings(settings);
    probe_ = std::make_unique<KConnectionToProbe>(metaCommunicator_.get());
    link_ = std::make_unique<KSondrixConnectionToCorvel>();
    // Each side takes a pointer to the other, so both must exist before either is set.
    probe_->SetConnectionToCorvel(link_.get());
    link_->SetConnectionToProbe(probe_.get());
}

KSondrixObjectGraph::~KSondrixObjectGraph()
{
    // It was built on the raw metaCommunicator_ pointer, so it must not outlive that object.
    probe_.reset();
    link_.reset();
    metaCommunicator_.reset();
}

int KSondrixObjectGraph::GoProbeSide()
{
    return probe_->Go();
}

int KSondrixObjectGraph::GoLink()
{
    return link_->Go();
}
