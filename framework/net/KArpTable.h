#ifndef KARPTABLE_H
#define KARPTABLE_H

#include "net/KArpEntry.h"
#include "net/KKernelTable.h"

#include <string>
#include <vector>

// A snapshot of the kernel's ARP table ("/proc/net/arp"), and entries deleted with the system's
// arp command. Texts compare exactly.
class KArpTable : public KKernelTable<KArpEntry> {
public:
    // The runner starts the arp command (null: the system's); it is not owned.
    explicit KArpTable(KCommandRunner* runner = nullptr) : KKernelTable(runner) {}

    // The first entry with the field.
    bool FindByIpAddress(const std::string& ipAddress, KArpEntry& entry) const;
    bool FindByHWaddress(const std::string& hwAddress, KArpEntry& entry) const;
    // Every entry of the device, in table order.
    bool FindByDevice(const std::string& device, std::vector<KArpEntry>& found) const;

    // "/sbin/arp -i DEVICE --delete IPADDRESS": the entry of that device. Without the device
    // the command deletes the entry of the interface that the routing table leads to the
    // address through, and fails where it leads nowhere. An entry whose address is not a dotted
    // IPv4 address, or whose device is no interface name, is never handed to the command: the
    // deletion fails.
    bool DeleteEntry(const KArpEntry& entry);

    // Each deletes what it names and reads the table again; nothing to delete is success.
    bool DeleteByIpAddress(const std::string& ipAddress);
    bool DeleteByHWaddress(const std::string& hwAddress);
    bool DeleteByIndex(std::size_t index);
    // These stop at the first failed deletion; the table is read again in any case.
    bool DeleteByDevice(const std::string& device);
    bool DeleteAll();

private:
    bool DeleteFound(bool found, const KArpEntry& entry);
    bool DeleteEach(const std::vector<KArpEntry>& entries);
};

#endif
