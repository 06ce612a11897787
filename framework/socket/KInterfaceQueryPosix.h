#ifndef KINTERFACEQUERYPOSIX_H
#define KINTERFACEQUERYPOSIX_H

#include <net/if.h>
#include <string>

// A temporary datagram socket for the interface-configuration queries, and the kernel's list of
// the interfaces that have an IPv4 address. Only the first 100 records are looked at; records
// are counted in the system's own record size.
class KInterfaceQuery {
public:
    static const int kMaxRecords = 100;

    KInterfaceQuery();
    ~KInterfaceQuery();
    KInterfaceQuery(const KInterfaceQuery&) = delete;
    KInterfaceQuery& operator=(const KInterfaceQuery&) = delete;

    bool IsOpen() const { return descriptor_ >= 0; }

    // -1 on failure (no record is valid then), else the number of records.
    int List();

    std::string Name(int index) const;

    // The dotted address of the record's interface as the kernel reports it now. On failure,
    // false, and the address is the one the list itself carried.
    bool Address(int index, std::string& address);

    // The interface flags, widened from their 16 bits. On failure, false, and the flags are
    // what the list's record holds in their place.
    bool Flags(int index, int& flags);

private:
    int descriptor_;
    ifreq records_[kMaxRecords] = {};
};

#endif
