// The local interface a connection row names ("Undefined", or the interface text of the
// interface list: "name (IPv4 Address: a.b.c.d - IPv6 Address: x)"). Any thread.
#pragma once
#include <netinet/in.h>

#include <string>

struct RowInterface {
    bool named = false;       // false for "Undefined" (the system chooses)
    std::string name;
    bool hasV4 = false;
    in_addr v4{};
    bool hasV6 = false;
    in6_addr v6{};
    unsigned index = 0;       // interface index (IPv6 scope), 0 when unknown
};

// Reads the addresses out of an interface text; unknown parts stay empty.
RowInterface ParseRowInterface(const char* interfaceText);
