#ifndef KROUTERHELPERBASE_H
#define KROUTERHELPERBASE_H

#include <string>

// What the double-connection connector needs to make a peer reachable by a host route. It
// holds the name of the LAN interface and the LAN gateway, which is the host's own IPv4 address
// on that interface. Each deliverable supplies its own way of changing routes.
// Every operation returns 0 or an error code; addresses are dotted IPv4 texts.
class KRouterHelperBase {
public:
    KRouterHelperBase() = default;
    virtual ~KRouterHelperBase() = default;
    KRouterHelperBase(const KRouterHelperBase&) = delete;
    KRouterHelperBase& operator=(const KRouterHelperBase&) = delete;

    virtual int SetLANname(const std::string& name);
    virtual std::string GetLANname() const { return lanName_; }
    virtual std::string GetLANnetworkGateway() const { return lanGateway_; }

    // Takes the LAN gateway from the interface named by the LAN name.
    virtual int UpdateLANnetworkGateway() = 0;

    // Whether the LAN gateway is one of the host's current addresses.
    virtual int TestNetworkConnection() = 0;

    // A host route to the destination through the LAN gateway, or through the interface that
    // has the local address.
    virtual int AddRoute(const std::string& destination) = 0;
    virtual int AddRoute(const std::string& destination, const std::string& localAddress) = 0;

    // Deletes the routes of one destination, or of every destination a route was added for.
    virtual int DeleteRoute(const std::string& destination) = 0;
    virtual int DeleteRoutes() = 0;

protected:
    std::string lanName_;
    std::string lanGateway_ = "0.0.0.0";
};

#endif
