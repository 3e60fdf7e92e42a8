#include <gtest/gtest.h>

#include <cstring>
#include <ostream>
#include <vector>

#include "core/Context.h"
#include "core/IPv6PacketSize.h"

namespace {

// Fills the fields of all four modes from one pair: a goes to the fixed size, the maxima and the
// first alternated value, b to the minima and the second. Only the fields of the chosen mode
// should matter, so the rest also act as bait.
ConnectionConfig senderRecord(ValueMode mode, std::int32_t a, std::int32_t b) {
    ConnectionConfig c = MakeDefaultContext().sender[0];
    // With adjustDelay at 0 the sizes are not checked at all, as the withoutUserSizes case shows.
    c.generator.adjustDelay = 1;
    ValueGenerator& s = c.generator.size;
    s.mode = static_cast<std::int32_t>(mode);
    s.fixed = a;
    s.randomMin = b;
    s.randomMax = a;
    s.value1 = a;
    s.value2 = b;
    s.rampMin = b;
    s.rampMax = a;
    return c;
}

struct SizeCase {
    const char* name;
    ConnectionConfig record;
    bool oversized;
    // Left empty in rows that are not oversized, because the test returns before comparing it.
    ValueGenerator after;  // the size generator after the change
};
// GoogleTest finds this by argument lookup and prints the name; otherwise a failure would dump the
// raw bytes of the record.
void PrintTo(const SizeCase& c, std::ostream* os) { *os << c.name; }

// The size is at the limit on purpose, so the working mode alone decides the result: Generator is
// reported, Echoer is not.
ConnectionConfig receiverRecord(ReceiverWorkingMode mode) {
    ConnectionConfig c = senderRecord(ValueMode::Fixed, 1460, 0);
    c.isReceiverRecord = 1;
    c.receiverMode = static_cast<std::int32_t>(mode);
    return c;
}
// A size of 1500 would be reported otherwise, so a negative result can only come from adjustDelay
// being 0.
ConnectionConfig withoutUserSizes() {
    ConnectionConfig c = senderRecord(ValueMode::Fixed, 1500, 0);
    c.generator.adjustDelay = 0;
    return c;
}
// The record arrives by value, so the edit touches a copy and yields the expected generator: the
// input with just the named fields changed.
ValueGenerator sizeOf(ConnectionConfig c, void (*edit)(ValueGenerator&)) {
    edit(c.generator.size);
    return c.generator.size;
}

class OversizedPacket : public ::testing::TestWithParam<SizeCase> {};

TEST_P(OversizedPacket, FindsAndLowersTheField) {
    const SizeCase& c = GetParam();
    EXPECT_EQ(HasOversizedIPv6Packet(c.record), c.oversized);
    if (!c.oversized) return;
    ConnectionConfig r = c.record;
    LowerPacketSizeForIPv6(r);
    // Comparing the whole generator also catches a change to a field that should have stayed as it
    // was.
    EXPECT_EQ(std::memcmp(&r.generator.size, &c.after, sizeof c.after), 0);
}

// 1460 is the smallest size reported and 1459 passes. When both alternated values are too large,
// one call lowers only the first: 1500 becomes 1440 and 1600 stays.
INSTANTIATE_TEST_SUITE_P(Cases, OversizedPacket, ::testing::Values(
    SizeCase{"fixed_1460", senderRecord(ValueMode::Fixed, 1460, 0), true,
             sizeOf(senderRecord(ValueMode::Fixed, 1460, 0), [](ValueGenerator& s) { s.fixed = 1440; })},
    SizeCase{"fixed_1459", senderRecord(ValueMode::Fixed, 1459, 0), false, {}},
    SizeCase{"random_max", senderRecord(ValueMode::Randomized, 1500, 100), true,
             sizeOf(senderRecord(ValueMode::Randomized, 1500, 100), [](ValueGenerator& s) { s.randomMax = 1440; })},
    SizeCase{"random_min_above_new_max", senderRecord(ValueMode::Randomized, 1500, 1450), true,
             sizeOf(senderRecord(ValueMode::Randomized, 1500, 1450), [](ValueGenerator& s) {
                 // The old minimum of 1450 would lie above the new maximum, so it comes down as
                 // well. Equal bounds are accepted for random sizes.
                 s.randomMax = 1440;
                 s.randomMin = 1440;
             })},
    SizeCase{"alternated_first", senderRecord(ValueMode::Alternated, 1500, 1000), true,
             sizeOf(senderRecord(ValueMode::Alternated, 1500, 1000), [](ValueGenerator& s) { s.value1 = 1440; })},
    SizeCase{"alternated_second", senderRecord(ValueMode::Alternated, 1000, 1500), true,
             sizeOf(senderRecord(ValueMode::Alternated, 1000, 1500), [](ValueGenerator& s) { s.value2 = 1440; })},
    SizeCase{"alternated_both_only_first", senderRecord(ValueMode::Alternated, 1500, 1600), true,
             sizeOf(senderRecord(ValueMode::Alternated, 1500, 1600), [](ValueGenerator& s) { s.value1 = 1440; })},
    SizeCase{"ramp_max", senderRecord(ValueMode::IncreasingDecreasing, 2000, 100), true,
             sizeOf(senderRecord(ValueMode::IncreasingDecreasing, 2000, 100), [](ValueGenerator& s) { s.rampMax = 1440; })},
    SizeCase{"ramp_min_kept_below_max", senderRecord(ValueMode::IncreasingDecreasing, 2000, 1500), true,
             sizeOf(senderRecord(ValueMode::IncreasingDecreasing, 2000, 1500), [](ValueGenerator& s) {
                 // A ramp needs its minimum strictly below its maximum, so 1500 drops to 1439, not
                 // 1440.
                 s.rampMax = 1440;
                 s.rampMin = 1439;
             })},
    SizeCase{"receiver_generator", receiverRecord(ReceiverWorkingMode::Generator), true,
             sizeOf(receiverRecord(ReceiverWorkingMode::Generator), [](ValueGenerator& s) { s.fixed = 1440; })},
    SizeCase{"receiver_echoer", receiverRecord(ReceiverWorkingMode::Echoer), false, {}},
    SizeCase{"sizes_not_the_users", withoutUserSizes(), false, {}}),
    [](const auto& info) { return std::string(info.param.name); });

class PacketSizePrompts : public ::testing::Test {
protected:
    void SetUp() override {
        g_bPacketSizeYesAll = g_bPacketSizeNoAll = 0;
        // The callback holds a pointer to this fixture, so TearDown must remove it before the
        // object goes away. It reads m_answer at the time of the call, which lets a test change
        // the answer between rows.
        SetPacketSizePrompt([this](bool single, int n) {
            m_asked.push_back({single, n});
            return m_answer;
        });
    }
    void TearDown() override {
        SetPacketSizePrompt({});
        g_bPacketSizeYesAll = g_bPacketSizeNoAll = 0;
    }
    struct Asked {
        bool single;
        int n;
    };
    std::vector<Asked> m_asked;
    PacketSizeAnswer m_answer = PacketSizeAnswer::Yes;
};

TEST_F(PacketSizePrompts, SinglePromptYesLowersValue1) {
    ConnectionConfig c = senderRecord(ValueMode::Alternated, 1500, 1000);
    CheckIPv6PacketSize(c, true, 4);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_TRUE(m_asked[0].single);
    EXPECT_EQ(m_asked[0].n, 4);
    EXPECT_EQ(c.generator.size.value1, 1440);
    EXPECT_EQ(c.generator.size.value2, 1000);
}

// In a series the connection number is also published in g_PacketSizeCnx, checked here with 7.
TEST_F(PacketSizePrompts, SeriesYesLowersValue2AndNamesTheConnection) {
    ConnectionConfig c = senderRecord(ValueMode::Alternated, 1000, 1500);
    CheckIPv6PacketSize(c, false, 7);
    ASSERT_EQ(m_asked.size(), 1u);
    EXPECT_FALSE(m_asked[0].single);
    EXPECT_EQ(g_PacketSizeCnx, 7);
    EXPECT_EQ(c.generator.size.value2, 1440);
}

// The first row asks and sets the flag; the other fifteen find it set and are lowered without a
// question.
TEST_F(PacketSizePrompts, YesAllAtTheFirstRowChangesTheOthersWithoutAsking) {
    std::vector<ConnectionConfig> rows(16, senderRecord(ValueMode::Fixed, 1460, 0));
    m_answer = PacketSizeAnswer::YesAll;
    for (int n = 0; n < 16; ++n) CheckIPv6PacketSize(rows[static_cast<std::size_t>(n)], false, n);
    EXPECT_EQ(m_asked.size(), 1u);
    for (const ConnectionConfig& r : rows) EXPECT_EQ(r.generator.size.fixed, 1440);
    EXPECT_EQ(g_bPacketSizeYesAll, 1);
}

// A plain No covers its own row only, so row 1 asks again. Its NoAll then silences row 2, which
// makes two questions for three rows.
TEST_F(PacketSizePrompts, NoAllLeavesTheRestAndNoChangesNothing) {
    std::vector<ConnectionConfig> rows(3, senderRecord(ValueMode::Fixed, 1500, 0));
    m_answer = PacketSizeAnswer::No;
    CheckIPv6PacketSize(rows[0], false, 0);
    m_answer = PacketSizeAnswer::NoAll;
    CheckIPv6PacketSize(rows[1], false, 1);
    CheckIPv6PacketSize(rows[2], false, 2);
    EXPECT_EQ(m_asked.size(), 2u);
    for (const ConnectionConfig& r : rows) EXPECT_EQ(r.generator.size.fixed, 1500);
    EXPECT_EQ(g_bPacketSizeNoAll, 1);
}

// A size of 1000 needs no change, so neither the single nor the series path may bother the user.
TEST_F(PacketSizePrompts, SmallPacketsAreNotAskedAbout) {
    ConnectionConfig c = senderRecord(ValueMode::Fixed, 1000, 0);
    CheckIPv6PacketSize(c, true, 0);
    CheckIPv6PacketSize(c, false, 0);
    EXPECT_TRUE(m_asked.empty());
}

}  // namespace
