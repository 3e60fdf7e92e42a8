// A fixed list of system interfaces for the interface-table code, and address helpers.
#pragma once
#include <arpa/inet.h>

#include <utility>
#include <vector>

#include "engine/interfaces/InterfaceSource.h"

namespace fmtest {

// Text that is no IPv4 address raises no error and yields 0.0.0.0.
inline in_addr v4(const char* text) {
    in_addr a{};
    inet_pton(AF_INET, text, &a);
    return a;
}

// Text that is no IPv6 address yields "::" in the same way.
inline in6_addr v6(const char* text) {
    in6_addr a{};
    inet_pton(AF_INET6, text, &a);
    return a;
}

class FakeInterfaces : public InterfaceSource {
public:
    std::vector<SystemInterface> interfaces;
    bool fails = false;
    // The list is handed out even when fails is set, so a caller that ignores the result would
    // still see interfaces.
    bool list(std::vector<SystemInterface>& out) const override {
        out = interfaces;
        return !fails;
    }
};

inline SystemInterface itf(const char* name, unsigned index, std::vector<in_addr> a4, std::vector<in6_addr> a6) {
    SystemInterface s;
    s.name = name;
    s.index = index;
    s.ipv4 = std::move(a4);
    s.ipv6 = std::move(a6);
    return s;
}

}  // namespace fmtest
