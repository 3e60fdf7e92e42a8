/*
 * Checks how receiver rows that want the same port are found and how the finding reaches the
 * runtime records. Table cases put two rows into an otherwise default array, run
 * receiverCollisions from row 0 and compare the mark of row 1. Plain tests then cover a row that
 * cannot start, a start in the middle of the table and start indexes outside it. The last test
 * feeds hand-made marks to applyCollisionMarks, so the two steps are tested apart from each other.
 */
#include "engine/receiver/ReceiverCollisions.h"

#include <gtest/gtest.h>

#include <array>
#include <string>

#include "engine/stats/ReceiverRuntimeRecord.h"

namespace {

constexpr std::int32_t kTcp = 0;
constexpr std::int32_t kUdp = 1;
constexpr std::int32_t kSctp = 3;

// Both addresses zero mean no interface: row(kUdp, 5000) has hasInterface false, while row(kUdp,
// 5000, true, 0, 1) has it true. Only the last IPv6 byte can be set, which is enough to tell two
// interfaces apart.
ReceiverCollisionRow row(std::int32_t protocol, std::int32_t port, bool ipv6 = false, std::uint32_t v4 = 0,
                         std::uint8_t v6LastByte = 0) {
    ReceiverCollisionRow r;
    r.startable = true;
    r.protocol = protocol;
    r.port = port;
    r.isIPv6 = ipv6;
    r.hasInterface = v4 != 0 || v6LastByte != 0;
    r.interfaceIPv4 = v4;
    r.interfaceIPv6[15] = v6LastByte;
    return r;
}

struct CollisionCase {
    // Becomes the suffix of the generated test name, so it must be unique and use only letters,
    // digits and underscores.
    const char* name;
    ReceiverCollisionRow first;   // row 0
    ReceiverCollisionRow later;   // row 1
    CollisionMark want;
};

// Instantiated cases are registered with the prefix Rules/, which keeps them apart from the plain
// TEST cases that share the suite name.
class Collisions : public ::testing::TestWithParam<CollisionCase> {};

TEST_P(Collisions, MarksTheLaterRow) {
    const CollisionCase& c = GetParam();
    ReceiverCollisionRows rows{};
    rows[0] = c.first;
    rows[1] = c.later;
    const auto marks = receiverCollisions(0, rows);
    EXPECT_EQ(marks[1], c.want);
    // The starting row must stay unmarked even when the later row collides with it.
    EXPECT_EQ(marks[0], CollisionMark::None);
}

// The value holds the address in network byte order as a little-endian machine reads it: bytes 0A
// 00 00 01 give 0x0100000A.
const std::uint32_t kIf1 = 0x0100000A;  // 10.0.0.1
const std::uint32_t kIf2 = 0x0200000A;

// Order matters: a first row without interface takes the port from a later row on kIf1, but a
// first row on kIf1 leaves a later row without interface unmarked. Where UDP gives PortUsed, the
// matching TCP cases give Shared. Different ports, IP versions or protocols do not collide, and
// two equal SCTP rows get no mark.
INSTANTIATE_TEST_SUITE_P(
    Rules, Collisions,
    ::testing::Values(
        CollisionCase{"udp_v4_both_without_interface", row(kUdp, 5000), row(kUdp, 5000), CollisionMark::PortUsed},
        CollisionCase{"udp_v4_first_without_interface_binds_all", row(kUdp, 5000), row(kUdp, 5000, false, kIf1),
                      CollisionMark::PortUsed},
        CollisionCase{"udp_v4_interface_then_without", row(kUdp, 5000, false, kIf1), row(kUdp, 5000),
                      CollisionMark::None},
        CollisionCase{"udp_v4_same_interface", row(kUdp, 5000, false, kIf1), row(kUdp, 5000, false, kIf1),
                      CollisionMark::PortUsed},
        CollisionCase{"udp_v4_other_interface", row(kUdp, 5000, false, kIf1), row(kUdp, 5000, false, kIf2),
                      CollisionMark::None},
        CollisionCase{"udp_other_port", row(kUdp, 5000), row(kUdp, 5001), CollisionMark::None},
        CollisionCase{"udp_v4_then_v6", row(kUdp, 5000), row(kUdp, 5000, true), CollisionMark::None},
        CollisionCase{"udp_v6_same_interface", row(kUdp, 5000, true, 0, 1), row(kUdp, 5000, true, 0, 1),
                      CollisionMark::PortUsed},
        CollisionCase{"udp_v6_both_without_interface", row(kUdp, 5000, true), row(kUdp, 5000, true),
                      CollisionMark::PortUsed},
        CollisionCase{"udp_v6_other_interface", row(kUdp, 5000, true, 0, 1), row(kUdp, 5000, true, 0, 2),
                      CollisionMark::None},
        CollisionCase{"tcp_v4_both_without_interface", row(kTcp, 5000), row(kTcp, 5000), CollisionMark::Shared},
        CollisionCase{"tcp_v4_same_interface", row(kTcp, 5000, false, kIf1), row(kTcp, 5000, false, kIf1),
                      CollisionMark::Shared},
        CollisionCase{"tcp_interface_then_without", row(kTcp, 5000, false, kIf1), row(kTcp, 5000),
                      CollisionMark::None},
        CollisionCase{"tcp_v4_then_v6", row(kTcp, 5000), row(kTcp, 5000, true), CollisionMark::None},
        CollisionCase{"tcp_then_udp", row(kTcp, 5000), row(kUdp, 5000), CollisionMark::None},
        CollisionCase{"sctp_never", row(kSctp, 5000), row(kSctp, 5000), CollisionMark::None}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Collisions, AnUnstartableLaterRowIsLeftAlone) {
    ReceiverCollisionRows rows{};
    rows[0] = row(kUdp, 5000);
    rows[1] = row(kUdp, 5000);
    // The same pair with both rows startable gives PortUsed in the table above, so the flag alone
    // makes the difference here.
    rows[1].startable = false;
    EXPECT_EQ(receiverCollisions(0, rows)[1], CollisionMark::None);
}

TEST(Collisions, OnlyRowsAfterTheStartingRowAreMarked) {
    ReceiverCollisionRows rows{};
    for (auto& r : rows) r = row(kUdp, 5000);
    // All 16 rows are identical, so position alone decides: starting at 7 leaves rows 0 to 7
    // unmarked and marks 8 to 15.
    const auto marks = receiverCollisions(7, rows);
    for (int j = 0; j <= 7; ++j) EXPECT_EQ(marks[static_cast<std::size_t>(j)], CollisionMark::None) << j;
    for (int j = 8; j < 16; ++j) EXPECT_EQ(marks[static_cast<std::size_t>(j)], CollisionMark::PortUsed) << j;
    // Start indexes 16 and -1 lie just outside the table and must still return marks, with row 0
    // at None.
    EXPECT_EQ(receiverCollisions(16, rows)[0], CollisionMark::None);
    EXPECT_EQ(receiverCollisions(-1, rows)[0], CollisionMark::None);
}

TEST(Collisions, MarksWriteStatusStartOkAndSharing) {
    std::array<ReceiverRuntimeRecord, 16> records{};
    // The 9 differs from the status 2 written for PortUsed, so finding it in record 2 proves that
    // Shared copies the status of the starting row.
    records[0].status = 9;
    std::array<CollisionMark, 16> marks{};
    marks[1] = CollisionMark::PortUsed;
    marks[2] = CollisionMark::Shared;
    // Row 3 carries no mark, so its own status 5 must survive.
    records[3].status = 5;
    applyCollisionMarks(0, marks, records.data());
    EXPECT_EQ(records[1].status, 2);
    EXPECT_EQ(records[1].startOk, 0);
    EXPECT_EQ(records[1].portShared, 1);
    EXPECT_EQ(records[2].status, 9);  // the earlier row's status
    EXPECT_EQ(records[2].startOk, 1);
    EXPECT_EQ(records[2].portShared, 1);
    EXPECT_EQ(records[3].status, 5);
    EXPECT_EQ(records[3].portShared, 0);
}

}  // namespace
