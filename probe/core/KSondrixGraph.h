#ifndef KSONDRIXGRAPH_H
#define KSONDRIXGRAPH_H

// The probe process's object graph as the main loop sees it: built whole, stepped, and
// destroyed whole when it is rebuilt. A step returns 0 or the error code of a failure that
// the step has already reported (error tree, event log, and to the PC where it can).
class KSondrixGraph {
public:
    virtual ~KSondrixGraph() = default;

    // One step of the connection to the probe.
    virtual int GoProbeSide() = 0;

    // One step of the link to the application PC.
    virtual int GoLink() = 0;

protected:
    KSondrixGraph() = default;
    KSondrixGraph(const KSondrixGraph&) = delete;
    KSondrixGraph& operator=(const KSondrixGraph&) = delete;
};

#endif
