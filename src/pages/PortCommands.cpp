/*
 * Fills port fields by counting from a base row that itself stays unchanged. applyPortCommand maps
 * each command to one of two helpers, one for all rows and one for the rows of a protocol. Both
 * write the records in place and return flags for the rows they wrote, whether or not the value
 * differs from the old one.
 */
#include "pages/PortCommands.h"

#include <algorithm>

namespace {

constexpr std::int64_t kPortMin = 1;
constexpr std::int64_t kPortMax = 65535;

// The sum is made in 64 bits, so it cannot overflow before it is clamped.
std::int32_t clampPort(std::int64_t port) { return static_cast<std::int32_t>(std::clamp(port, kPortMin, kPortMax)); }

std::array<bool, kConnectionCount> fromFirstRow(ConnectionConfig* records, int sign) {
    std::array<bool, kConnectionCount> set{};
    const std::int64_t p = records[0].port;
    for (int n = 1; n < kConnectionCount; ++n) {
        // With 65530 in row 0, counting up gives row 5 port 65535, and the later rows stay at
        // 65535 too.
        records[n].port = clampPort(p + sign * n);
        set[static_cast<std::size_t>(n)] = true;
    }
    return set;
}

std::array<bool, kConnectionCount> byProtocol(ConnectionConfig* records, TrafficProtocol protocol, bool increase) {
    std::array<bool, kConnectionCount> set{};
    int first = -1;
    int rank = 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        if (records[n].protocol != static_cast<std::int32_t>(protocol)) continue;
        // The first matching row is the base and is not flagged. With no match, or only one,
        // nothing is written.
        if (first < 0) {
            first = n;
            continue;
        }
        const std::int64_t p = records[first].port;
        // With matches in rows 2, 5 and 9 and port 1000 in row 2, increasing gives 1001 and 1002,
        // while decreasing gives 995 and 991.
        records[n].port = clampPort(increase ? p + ++rank : p - n);
        set[static_cast<std::size_t>(n)] = true;
    }
    return set;
}

}  // namespace

std::array<bool, kConnectionCount> applyPortCommand(PortCommand command, ConnectionConfig* records) {
    switch (command) {
    case PortCommand::IncreaseAll: return fromFirstRow(records, 1);
    case PortCommand::DecreaseAll: return fromFirstRow(records, -1);
    case PortCommand::IncreaseUdp: return byProtocol(records, TrafficProtocol::Udp, true);
    case PortCommand::DecreaseUdp: return byProtocol(records, TrafficProtocol::Udp, false);
    case PortCommand::IncreaseTcp: return byProtocol(records, TrafficProtocol::Tcp, true);
    case PortCommand::DecreaseTcp: return byProtocol(records, TrafficProtocol::Tcp, false);
    }
    return {};
}

void selectProtocolForAll(TrafficProtocol protocol, ConnectionConfig* records) {
    for (int n = 0; n < kConnectionCount; ++n) records[n].protocol = static_cast<std::int32_t>(protocol);
}
