#ifndef KROUTERHELPER_H
#define KROUTERHELPER_H

#include "net/KNetworkInterface.h"
#include "net/KRouterHelperBase.h"

#include <string>
#include <vector>

class KCommandRunner;
class KRouteEntry;

// Host routes on Linux: the kernel's routing and ARP tables are read from their files and
// changed with the system's route and arp commands. Every destination a route was asked for is
// remembered, so that DeleteRoutes can take those routes away again; destruction leaves them.
//
// Only a destination and gateway that are dotted IPv4 addresses reach a command, and a command
// that fails counts as a failed change.
//
// A host route is added as one "up, static" route of metric 10 to the destination through the
// gateway, on the interface that has the gateway's address (never a loopback interface). The
// destination's neighbour entry goes first, deleted on its own interface; a failure to delete
// it is reported (93012 in the error tree and the event log) and the route is added all the
// same. A route through the gateway that is already there stays; only once the destination has
// it do its other routes go. So a failed AddRoute leaves every route the destination had.
class KRouterHelper : public KRouterHelperBase {
public:
    // The class number of its events; the helper itself is not in the class registry.
    static const int kClassNumber = 931;

    KRouterHelper();
    ~KRouterHelper() override;

    // 0, 93003 (no interface of the LAN name) or 93004 (the interface has no address).
    int UpdateLANnetworkGateway() override;
    // 0, 93005 (the addresses cannot be listed) or 93006 (the gateway is not among them).
    int TestNetworkConnection() override;
    // Through the LAN gateway and interface of the last successful UpdateLANnetworkGateway;
    // 0, or 93000 whose root is 93001 (the route cannot be added, or the interface is a
    // loopback one) or 93002 (an old route of the destination cannot be deleted).
    int AddRoute(const std::string& destination) override;
    // Through the interface with the local address; 0, 93100 (no such interface) or 93000.
    int AddRoute(const std::string& destination, const std::string& localAddress) override;
    // 0 or 93002.
    int DeleteRoute(const std::string& destination) override;
    // Deletes the routes of every remembered destination except the LAN gateway and forgets
    // them all; 0 or 93014 when a deletion failed.
    int DeleteRoutes() override;

    // Where the kernel's tables are read ("/proc/net/route", "/proc/net/arp") and what runs the
    // commands (null: the system's runner; not owned).
    void SetTableFiles(const std::string& routeFile, const std::string& arpFile);
    void SetCommandRunner(KCommandRunner* runner) { runner_ = runner; }

private:
    int AddRoute(const std::string& destination, const std::string& gateway, const KNetworkInterface& via);
    void DeleteNeighbour(const std::string& destination);
    // Adds the route unless the table has a route to its destination through its gateway;
    // false when that fails.
    bool AddMissingRoute(const KRouteEntry& route);
    // The routes to the destination, in table order, but those through the kept route's
    // gateway (null: none is kept); 0, or 93002 at the first that cannot be deleted, the later
    // ones staying.
    int DeleteRoutesTo(const std::string& destination, const KRouteEntry* kept);

    // The interface of the last successful UpdateLANnetworkGateway.
    KNetworkInterface lanInterface_;
    std::vector<std::string> destinations_;
    std::string routeFile_ = "/proc/net/route";
    std::string arpFile_ = "/proc/net/arp";
    KCommandRunner* runner_ = nullptr;
};

#endif
