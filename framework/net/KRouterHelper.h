#ifndef KROUTERHELPER_H
#define KROUTERHELPER_H

#include "net/KRouterHelperBase.h"

#include <string>
#include <vector>

class KCommandRunner;

// Host routes on Linux: the kernel's routing and ARP tables are read from their files and
// changed with the system's route and arp commands. Every destination a route was asked for is
// remembered, so that DeleteRoutes can take those routes away again; destruction leaves them.
//
// Only a destination and gateway that are dotted IPv4 addresses reach a command, and a command
// that fails counts as a failed change.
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
    // 0 or 93000.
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
    int AddRoute(const std::string& destination, const std::string& gateway, const std::string& interfaceName);

    std::string lanInterfacePosition_;
    std::string lanInterfaceName_;
    std::vector<std::string> destinations_;
    std::string routeFile_ = "/proc/net/route";
    std::string arpFile_ = "/proc/net/arp";
    KCommandRunner* runner_ = nullptr;
};

#endif
