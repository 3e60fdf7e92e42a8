/*
 * Finds out what this process may do on the network and words the shortfall for the user.
 * HeldNetworkRights runs both kernel probes on its first call and keeps the result, so a right
 * gained or lost later is not seen. MissingRightNotes judges only the struct it is handed and asks
 * the kernel nothing.
 */
#include "platform/Rights.h"

#include <fstream>
#include <linux/capability.h>
#include <sys/syscall.h>
#include <unistd.h>

namespace platform {

namespace {

bool effectiveCap(int cap) {
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    // Version 3 sets are 64 bits wide, split over two 32-bit words; the kernel fills both, so a
    // single element would be overrun.
    __user_cap_data_struct data[_LINUX_CAPABILITY_U32S_3] = {};
    if (::syscall(SYS_capget, &header, data) != 0) return false;
    // CAP_NET_RAW is 13, so it is bit 13 of word 0.
    return (data[cap / 32].effective & (1u << (cap % 32))) != 0;
}

std::uint16_t unprivilegedPortStart() {
    std::ifstream in("/proc/sys/net/ipv4/ip_unprivileged_port_start");
    long start = 1024;
    // A failed extraction can leave 0 in `start`, which would read as "every port is free", so
    // failure returns the usual 1024 here.
    if (!(in >> start)) return 1024;
    if (start < 1) return 1;  // 0: every port is free to bind
    return start > 65535 ? 65535 : static_cast<std::uint16_t>(start);
}

std::string remedy(const std::string& program) {
    return "; as root run: setcap cap_net_raw,cap_net_bind_service+ep " + program +
           " (or start it through Uplifter)";
}

}  // namespace

const NetworkRights& HeldNetworkRights() {
    static const NetworkRights rights{
        .rawSockets = effectiveCap(CAP_NET_RAW),
        .lowestBindPort = effectiveCap(CAP_NET_BIND_SERVICE) ? std::uint16_t{1} : unprivilegedPortStart(),
    };
    return rights;
}

std::vector<std::string> MissingRightNotes(const NetworkRights& rights, std::uint16_t rpcPort,
                                           const std::string& program) {
    std::vector<std::string> notes;
    if (!rights.rawSockets)
        notes.push_back("Ping rows cannot open a raw ICMP socket: the process lacks CAP_NET_RAW" + remedy(program));
    // Port 0 gives no note. With a lowest port of 1024, port 80 is reported and 1024 is not.
    if (rpcPort != 0 && rpcPort < rights.lowestBindPort)
        notes.push_back("The automation server cannot bind TCP port " + std::to_string(rpcPort) +
                        ": ports below " + std::to_string(rights.lowestBindPort) +
                        " need CAP_NET_BIND_SERVICE" + remedy(program));
    return notes;
}

}  // namespace platform
