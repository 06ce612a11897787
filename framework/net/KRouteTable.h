#ifndef KROUTETABLE_H
#define KROUTETABLE_H

#include "net/KKernelTable.h"
#include "net/KRouteEntry.h"

#include <cstdint>
#include <string>
#include <vector>

// A snapshot of the kernel's IPv4 routing table ("/proc/net/route"), and host routes added and
// deleted with the system's route command.
class KRouteTable : public KKernelTable<KRouteEntry> {
public:
    // The runner starts the route command (null: the system's); it is not owned.
    explicit KRouteTable(KCommandRunner* runner = nullptr) : KKernelTable(runner) {}

    // Every entry with the field, in table order. A text is compared, exactly, with the field
    // as dotted text; a word with the word.
    bool FindByDestination(const std::string& destination, std::vector<KRouteEntry>& found) const;
    bool FindByDestination(uint32_t destination, std::vector<KRouteEntry>& found) const;
    bool FindByGateway(const std::string& gateway, std::vector<KRouteEntry>& found) const;
    bool FindByGateway(uint32_t gateway, std::vector<KRouteEntry>& found) const;
    bool FindByInterface(const std::string& iface, std::vector<KRouteEntry>& found) const;

    // "/sbin/route add|del -host DESTINATION gw GATEWAY [metric METRIC]" with the entry's
    // address words, and its metric where it is not 0; the entry's other fields do not take
    // part.
    bool AddEntry(const KRouteEntry& entry);
    bool DeleteEntry(const KRouteEntry& entry);

private:
    bool RunHostRouteCommand(const char* action, const KRouteEntry& entry);
};

#endif
