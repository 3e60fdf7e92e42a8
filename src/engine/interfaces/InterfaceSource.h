// Where the interface lists come from: the system's interfaces with their addresses, in the
// order the system reports them. The system source reads getifaddrs; tests pass fake tables.
#pragma once
#include <netinet/in.h>

#include <string>
#include <vector>

struct SystemInterface {
    std::string name;
    unsigned index = 0;                 // if_nametoindex
    bool loopback = false;
    bool pointToPoint = false;          // a ppp link: the dial-up connections of the IPv4 list
    std::vector<in_addr> ipv4;          // in the system's order
    std::vector<in6_addr> ipv6;         // unicast, in the system's order
};

class InterfaceSource {
public:
    virtual ~InterfaceSource() = default;
    // Fills `out`; false when the system's lists cannot be read.
    virtual bool list(std::vector<SystemInterface>& out) const = 0;
};

// The machine's interfaces (getifaddrs). Any thread.
const InterfaceSource& SystemInterfaces();
