// The two network rights FlowmillV2 needs beyond a normal user's, as this process holds them.
// Any thread.
#pragma once
#include <cstdint>
#include <string>
#include <vector>

namespace platform {

struct NetworkRights {
    bool rawSockets;              // raw ICMP sockets (ping rows): CAP_NET_RAW in the effective set
    std::uint16_t lowestBindPort; // the lowest port a socket may bind: 1 with CAP_NET_BIND_SERVICE
};

// Read once from the kernel (capget and net.ipv4.ip_unprivileged_port_start).
const NetworkRights& HeldNetworkRights();

// One line per right that is missing for a program that opens ping rows and serves `rpcPort`,
// naming the right, the Linux cause and the remedy for `program` (the executable's path).
std::vector<std::string> MissingRightNotes(const NetworkRights& rights, std::uint16_t rpcPort,
                                           const std::string& program);

}  // namespace platform
