/*
 * Runs the port commands on a full array of records and compares every row's port, and the flag
 * returned for it, with a table of expected results. Each case fills a few rows over a neutral
 * background, applies one command and lists the rows that should change. The first row the command
 * applies to supplies the base port and keeps it. Decreasing subtracts a row's own number, while
 * increasing adds its rank after the base row.
 */
#include "pages/PortCommands.h"

#include <gtest/gtest.h>

#include <array>
#include <map>
#include <string>

namespace {

constexpr std::int32_t kTcp = 0;
constexpr std::int32_t kUdp = 1;

struct PortCase {
    const char* name;
    PortCommand command;
    std::map<int, std::pair<std::int32_t, std::int32_t>> rows;  // row -> (protocol, port); others ICMP, port 9
    std::map<int, std::int32_t> want;                            // row -> port afterwards (others unchanged)
};

class PortCommands : public ::testing::TestWithParam<PortCase> {};

TEST_P(PortCommands, SetsThePorts) {
    const PortCase& c = GetParam();
    std::array<ConnectionConfig, kConnectionCount> records{};
    // The background protocol and port differ from what the TCP and UDP cases set, so a command
    // that touches a row outside its protocol shows up as a port other than 9.
    for (auto& r : records) {
        r.protocol = 2;
        r.port = 9;
    }
    for (const auto& [n, pp] : c.rows) {
        records[static_cast<std::size_t>(n)].protocol = pp.first;
        records[static_cast<std::size_t>(n)].port = pp.second;
    }
    const auto set = applyPortCommand(c.command, records.data());
    for (int n = 0; n < kConnectionCount; ++n) {
        const auto it = c.want.find(n);
        const std::int32_t expected = it != c.want.end() ? it->second
                                      : c.rows.count(n) ? c.rows.at(n).second
                                                        : 9;
        EXPECT_EQ(records[static_cast<std::size_t>(n)].port, expected) << "row " << n;
        // The flag is true exactly for the rows the command wrote. The base row therefore reports
        // false, even though it took part in the result.
        EXPECT_EQ(set[static_cast<std::size_t>(n)], it != c.want.end()) << "row " << n;
    }
}

std::map<int, std::int32_t> increaseAllFrom65530() {
    std::map<int, std::int32_t> want;
    // Row 5 reaches 65530 + 5 = 65535, and the rows after it stay at that highest port instead of
    // wrapping round.
    for (int n = 1; n < 16; ++n) want[n] = n <= 5 ? 65530 + n : 65535;
    return want;
}

std::map<int, std::int32_t> decreaseAllFrom5() {
    std::map<int, std::int32_t> want;
    // Row 4 gets 5 - 4 = 1, and from row 5 on the result would be 0 or less, so it is held at 1.
    for (int n = 1; n < 16; ++n) want[n] = n < 5 ? 5 - n : 1;
    return want;
}

// With 5000 in UDP row 2, decreasing gives row 7 the port 5000 - 7 = 4993, but increasing gives it
// 5002 because it is the second UDP row after the base. The two cases that act on all rows also
// change the ICMP background rows.
INSTANTIATE_TEST_SUITE_P(
    Commands, PortCommands,
    ::testing::Values(
        PortCase{"decrease_udp_by_row_number", PortCommand::DecreaseUdp,
                 {{2, {kUdp, 5000}}, {5, {kUdp, 1}}, {7, {kUdp, 1}}}, {{5, 4995}, {7, 4993}}},
        PortCase{"increase_udp_by_rank", PortCommand::IncreaseUdp,
                 {{2, {kUdp, 5000}}, {5, {kUdp, 1}}, {7, {kUdp, 1}}}, {{5, 5001}, {7, 5002}}},
        PortCase{"decrease_tcp", PortCommand::DecreaseTcp,
                 {{0, {kTcp, 3000}}, {2, {kTcp, 1}}, {3, {kTcp, 1}}}, {{2, 2998}, {3, 2997}}},
        PortCase{"increase_tcp", PortCommand::IncreaseTcp,
                 {{0, {kTcp, 3000}}, {2, {kTcp, 1}}, {3, {kTcp, 1}}}, {{2, 3001}, {3, 3002}}},
        PortCase{"tcp_command_leaves_udp_rows", PortCommand::IncreaseTcp,
                 {{0, {kUdp, 100}}, {1, {kTcp, 3000}}, {4, {kTcp, 7}}}, {{4, 3001}}},
        PortCase{"increase_all_clamps_at_65535", PortCommand::IncreaseAll, {{0, {kTcp, 65530}}},
                 increaseAllFrom65530()},
        PortCase{"decrease_all_clamps_at_1", PortCommand::DecreaseAll, {{0, {kUdp, 5}}}, decreaseAllFrom5()},
        PortCase{"decrease_udp_clamps_at_1", PortCommand::DecreaseUdp, {{0, {kUdp, 3}}, {9, {kUdp, 50}}},
                 {{9, 1}}},
        PortCase{"no_udp_row", PortCommand::DecreaseUdp, {{0, {kTcp, 3000}}}, {}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SelectProtocolForAll, WritesEveryRecord) {
    std::array<ConnectionConfig, kConnectionCount> records{};
    for (auto& r : records) r.protocol = 2;
    selectProtocolForAll(TrafficProtocol::Udp, records.data());
    for (const auto& r : records) EXPECT_EQ(r.protocol, kUdp);
    selectProtocolForAll(TrafficProtocol::Tcp, records.data());
    for (const auto& r : records) EXPECT_EQ(r.protocol, kTcp);
}

}  // namespace
