#ifndef KNETWORKINTERFACE_H
#define KNETWORKINTERFACE_H

#include <string>
#include <vector>

// One IPv4 interface of the host, as the interface-configuration queries report it.
struct KNetworkInterface {
    std::string name;
    std::string address;        // dotted
    std::string secondAddress;  // the same dotted address again
    // One character whose code is the interface's position in the kernel's list, counted over
    // every record listed, kept or not.
    std::string position;
    int flags = 0;              // the interface flags, widened from 16 bits
};

// Whether the interface is a loopback interface (by the kernel's flag, not by its name).
bool KIsLoopbackInterface(const KNetworkInterface& interface);

// The interfaces whose names begin with "eth" or "lo", in the kernel's order; true when there
// is at least one. The first listing that finds one is kept for the life of the process, and
// every later call answers from it: interfaces that appear, vanish or change their address
// afterwards are not seen. A failed query is reported on standard error.
bool GetNetworkInterfaces(std::vector<KNetworkInterface>& interfaces);

// The first listed interface whose address equals the text, without regard to case.
bool FindNetworkInterfaceByAddress(KNetworkInterface& found, const std::string& address);

// The first listed interface whose name equals the name without regard to case. An empty name
// stands for the one interface besides "lo": the first one not named "lo", when at most two are
// listed.
bool FindNetworkInterfaceByName(KNetworkInterface& found, const std::string& name);

#endif
