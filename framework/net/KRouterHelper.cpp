#include "net/KRouterHelper.h"

#include "error/KErrorRegistrar.h"
#include "error/KErrorReport.h"
#include "log/KLogEvents.h"
#include "log/KLogger.h"
#include "net/KAddressWord.h"
#include "net/KArpTable.h"
#include "net/KNetworkInterface.h"
#include "net/KRouteTable.h"
#include "socket/KSocket.h"

#include <algorithm>

namespace {

// 93013 is raised by no operation; 93014 has no text of its own.
const KErrorRegistrar kErrors[] = {
    {93000, "KRouterHelper::AddRoute(): Error. \n \t (KROUTERHELPER_ADDROUTE)", 0},
    {93001, "KRouterHelper::AddRoute(): Error \n \t Failed to add the requested IP address to the routing table.\n\t(KROUTERHELPER_ADDROUTE_CREATEIPFORWARDENTRY)", 1},
    {93002, "KRouterHelper::DeleteRoute(): Error \n \t Failed to delete the requested IP address from the routing table.\n\t(KROUTERHELPER_DELETEROUTE)", 1},
    {93003, "KRouterHelper::UpdateLANnetworkGateway(): Error \n \t Failed to query the network configuration.\n\t(KROUTERHELPER_READNETWORKSETTINGS)", 1},
    {93004, "KRouterHelper::UpdateLANnetworkGateway(): Error \n \t No valid IP address found for the Tx50 gateway.\n\t(KROUTERHELPER_READNETWORKSETTINGS_GATEWAY)", 1},
    {93005, "KRouterHelper::TestNetworkConnection(): Error \n \t GetHostByName function call failed.\n\t(KROUTERHELPER_TESTNETWORKCONNECTION_GETHOSTBYNAME)", 1},
    {93006, "KRouterHelper::TestNetworkConnection(): Error \n \t The Tx50 gateway is down.\n\t(KROUTERHELPER_TESTNETWORKCONNECTION)", 1},
    {93012, "KRouterHelper::AddRoute(): Error \n \t Failed to delete the ARP table entry for the given IP address.\n\t(KROUTERHELPER_ADDROUTE_DELETEIPNETENTRY)", 1},
    {93013, "KRouterHelper::AddRoute(): Error \n \t Failed to retrieve the ARP table.\n\t(KROUTERHELPER_ADDROUTE_GETIPNETTABLE)", 1},
    {93100, "KRouterHelper::AddRoute(): Error \n \t Failed to query the network configuration.\n\t(KROUTERHELPER_ADDROUTE_READNETWORKSETTINGS)", 1},
};

const int kTestBeginPoint = 1;
const int kTestEndPoint = 2;
const int kAddRouteDestinationPoint = 3;
const int kAddRouteInterfacePoint = 4;
const int kAddRoutePrivatePoint = 5;

const char* const kLoopback = "127.0.0.1";
const char* const kNoAddress = "0.0.0.0";

// A host route: up and static, metric 10, a mask of all ones.
const uint16_t kHostRouteFlags = KRouteEntry::kFlagUp | KRouteEntry::kFlagStatic;
const uint32_t kHostRouteMetric = 10;
const char* const kHostRouteMask = "255.255.255.255";

}

KRouterHelper::KRouterHelper()
{
    K_LOG_CONSTRUCTION(kClassNumber, "KRouterHelper");
    KLogger::RegisterTimingPointName(kClassNumber, kTestBeginPoint, "TestNetworkConnection(): begin");
    KLogger::RegisterTimingPointName(kClassNumber, kTestEndPoint, "TestNetworkConnection(): end");
    KLogger::RegisterTimingPointName(kClassNumber, kAddRouteDestinationPoint, "AddRoute(): destination");
    KLogger::RegisterTimingPointName(kClassNumber, kAddRouteInterfacePoint, "AddRoute(): destination and interface");
    KLogger::RegisterTimingPointName(kClassNumber, kAddRoutePrivatePoint, "AddRoute(): private");
    lanGateway_ = kNoAddress;
    lanName_ = "Dravnet";
}

KRouterHelper::~KRouterHelper()
{
    K_LOG_DESTRUCTION(kClassNumber);
}

void KRouterHelper::SetTableFiles(const std::string& routeFile, const std::string& arpFile)
{
    routeFile_ = routeFile;
    arpFile_ = arpFile;
}

int KRouterHelper::UpdateLANnetworkGateway()
{
    KNetworkInterface lan;
    if (!FindNetworkInterfaceByName(lan, lanName_))
        return K_ROOT_ERROR(93003);
    if (lan.address == kNoAddress) {
        lanGateway_ = kNoAddress;
        return K_ROOT_ERROR(93004);
    }
    lanGateway_ = lan.address;
    lanInterface_ = lan;
    return 0;
}

int KRouterHelper::TestNetworkConnection()
{
    KLogTimingPoint(kClassNumber, kTestBeginPoint, 0, this);
    std::vector<std::string> addresses;
    if (KSocket::GetLocalIpAddresses(addresses) != 0)
        return K_ROOT_ERROR(93005);
    if (std::find(addresses.begin(), addresses.end(), lanGateway_) == addresses.end())
        return K_ROOT_ERROR(93006);
    KLogTimingPoint(kClassNumber, kTestEndPoint, 0, this);
    return 0;
}

int KRouterHelper::AddRoute(const std::string& destination)
{
    KLogTimingPoint(kClassNumber, kAddRouteDestinationPoint, 0, this);
    if (AddRoute(destination, lanGateway_, lanInterface_) != 0)
        return K_CASCADE_ERROR(93000);
    return 0;
}

int KRouterHelper::AddRoute(const std::string& destination, const std::string& localAddress)
{
    KLogTimingPoint(kClassNumber, kAddRouteInterfacePoint, 0, this);
    KNetworkInterface local;
    if (!FindNetworkInterfaceByAddress(local, localAddress))
        return K_ROOT_ERROR(93100);
    if (AddRoute(destination, localAddress, local) != 0)
        return K_CASCADE_ERROR(93000);
    return 0;
}

int KRouterHelper::AddRoute(const std::string& destination, const std::string& gateway, const KNetworkInterface& via)
{
    KLogTimingPoint(kClassNumber, kAddRoutePrivatePoint, 0, this);
    if (destination == kLoopback || destination.empty())
        return 0;
    if (std::find(destinations_.begin(), destinations_.end(), destination) == destinations_.end())
        destinations_.push_back(destination);
    if (destination == gateway)
        return 0;
    // A text that is no address would reach the route command as the broadcast address; a
    // route through the loopback interface leads nowhere but back to this host.
    if (!KIsDottedAddress(destination) || !KIsDottedAddress(gateway) || KIsLoopbackInterface(via))
        return K_ROOT_ERROR(93001);

    DeleteNeighbour(destination);

    KRouteEntry route;
    route.SetIface(via.name);
    route.SetDestination(destination);
    route.SetGateway(gateway);
    route.SetFlags(kHostRouteFlags);
    route.SetMetric(kHostRouteMetric);
    route.SetMask(kHostRouteMask);
    // The new route comes before the old ones go, so that a route that cannot be added leaves
    // the destination the routes it had, and one that can leaves it never without one. Each
    // deletion names an old route's gateway, and its metric where that is not 0; one through
    // 0.0.0.0 of metric 0 takes the first route of the lowest metric: the old one, not the new
    // one of metric 10.
    if (!AddMissingRoute(route))
        return K_ROOT_ERROR(93001);
    if (DeleteRoutesTo(destination, &route) != 0)
        return K_CASCADE_ERROR(93000);
    return 0;
}

void KRouterHelper::DeleteNeighbour(const std::string& destination)
{
    // A stale hardware address of the destination would outlive the new route. It is not worth
    // the route: a neighbour entry that cannot be deleted is reported, and the route added all
    // the same.
    KArpTable arp(runner_);
    arp.ReadFromFile(arpFile_);
    KArpEntry neighbour;
    if (arp.FindByIpAddress(destination, neighbour) && !arp.DeleteByIpAddress(destination))
        KReportDismissed(K_ROOT_ERROR(93012), kClassNumber, __LINE__, this);
}

bool KRouterHelper::AddMissingRoute(const KRouteEntry& route)
{
    KRouteTable routes(runner_);
    routes.ReadFromFile(routeFile_);
    std::vector<KRouteEntry> found;
    routes.FindByDestination(route.GetDestination(), found);
    const bool present = std::any_of(found.begin(), found.end(),
                                     [&route](const KRouteEntry& e) { return e.GetGateway() == route.GetGateway(); });
    return present || routes.AddEntry(route);
}

int KRouterHelper::DeleteRoute(const std::string& destination)
{
    if (destination == kLoopback)
        return 0;
    return DeleteRoutesTo(destination, nullptr);
}

int KRouterHelper::DeleteRoutesTo(const std::string& destination, const KRouteEntry* kept)
{
    KRouteTable routes(runner_);
    routes.ReadFromFile(routeFile_);
    std::vector<KRouteEntry> found;
    if (!routes.FindByDestination(destination, found))
        return 0;
    for (const KRouteEntry& route : found) {
        if (kept && route.GetGateway() == kept->GetGateway())
            continue;
        if (!routes.DeleteEntry(route))
            return K_ROOT_ERROR(93002);
    }
    return 0;
}

int KRouterHelper::DeleteRoutes()
{
    bool failed = false;
    for (const std::string& destination : destinations_) {
        if (destination != lanGateway_ && DeleteRoute(destination) != 0)
            failed = true;
    }
    destinations_.clear();
    if (failed)
        return K_CASCADE_ERROR(93014);
    return 0;
}
