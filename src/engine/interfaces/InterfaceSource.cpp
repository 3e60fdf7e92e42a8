/*
 * Folds the flat list of getifaddrs, which holds one record per interface and address, into one
 * SystemInterface per name with its addresses sorted by family. A name gets its entry at its first
 * record, so both interfaces and addresses keep the system's order. The source has no state of its
 * own, and each call reads the system anew.
 */
#include "engine/interfaces/InterfaceSource.h"

#include <ifaddrs.h>
#include <net/if.h>

#include <cstring>
#include <memory>

namespace {

class GetIfAddrsSource final : public InterfaceSource {
public:
    bool list(std::vector<SystemInterface>& out) const override {
        ifaddrs* raw = nullptr;
        if (::getifaddrs(&raw) != 0) return false;
        const std::unique_ptr<ifaddrs, void (*)(ifaddrs*)> all(raw, ::freeifaddrs);
        out.clear();
        for (const ifaddrs* a = raw; a != nullptr; a = a->ifa_next) {
            if (a->ifa_name == nullptr) continue;
            SystemInterface* itf = nullptr;
            for (SystemInterface& s : out)
                if (s.name == a->ifa_name) itf = &s;
            if (itf == nullptr) {
                SystemInterface s;
                s.name = a->ifa_name;
                s.index = ::if_nametoindex(a->ifa_name);
                s.loopback = (a->ifa_flags & IFF_LOOPBACK) != 0;
                // The flag alone is not enough: a tunnel such as tun0 can be point-to-point too.
                s.pointToPoint = (a->ifa_flags & IFF_POINTOPOINT) != 0 && std::strncmp(a->ifa_name, "ppp", 3) == 0;
                out.push_back(std::move(s));
                // Taken after push_back, which may move the elements.
                itf = &out.back();
            }
            // An interface without an address stays in the list with empty vectors.
            if (a->ifa_addr == nullptr) continue;
            if (a->ifa_addr->sa_family == AF_INET) {
                itf->ipv4.push_back(reinterpret_cast<const sockaddr_in*>(a->ifa_addr)->sin_addr);
            } else if (a->ifa_addr->sa_family == AF_INET6) {
                const in6_addr& v6 = reinterpret_cast<const sockaddr_in6*>(a->ifa_addr)->sin6_addr;
                if (v6.s6_addr[0] != 0xFF) itf->ipv6.push_back(v6);
            }
        }
        return true;
    }
};

}  // namespace

const InterfaceSource& SystemInterfaces() {
    static const GetIfAddrsSource source;
    return source;
}
