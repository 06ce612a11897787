// The route and ARP programs the runner starts are Linux's (/sbin/route, /sbin/arp); Windows has
// none of them, and the Windows programs ask the router service for routes instead. The system
// runner there refuses every command.

#include "net/KCommandRunner.h"

bool KCommandRunner::Run(const std::vector<std::string>&)
{
    return false;
}
