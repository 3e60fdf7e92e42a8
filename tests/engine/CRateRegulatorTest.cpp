#include "engine/pacing/CRateRegulator.h"

#include <gtest/gtest.h>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kT0 = 50'000;  // engine clock at Init

struct Booking {
    std::uint32_t start;  // ms after Init
    std::uint32_t volume;
    std::uint32_t end;
};

struct RegulatorCase {
    const char* name;
    std::int32_t rate;
    std::uint8_t packetsUnit;
    bool kbit1024;
    std::vector<Booking> bookings;
    std::uint32_t queryAt;
    std::int32_t wantDelay;
    std::uint32_t wantVolume;  // GetVolume with a 1,460-byte cap
};

class RegulatorWaits : public ::testing::TestWithParam<RegulatorCase> {};

TEST_P(RegulatorWaits, GivesDelayAndVolume) {
    const RegulatorCase& c = GetParam();
    CRateRegulator reg;
    EXPECT_FALSE(reg.IsActive(1));
    reg.Init(c.rate, 2, 1, c.packetsUnit, c.kbit1024, kT0);
    EXPECT_TRUE(reg.IsActive(1));
    for (const Booking& b : c.bookings) reg.AddVolume(kT0 + b.start, b.volume, kT0 + b.end);
    EXPECT_EQ(reg.GetDelay(kT0 + c.queryAt), c.wantDelay);
    EXPECT_EQ(reg.GetVolume(1460, kT0 + c.queryAt), c.wantVolume);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegulatorWaits, ::testing::Values(
    // 800 kbit/s = 100 bytes/ms: 150,000 booked after 1 s is 50,000 ahead -> 500 ms.
    RegulatorCase{"kbit800_ahead", 800, 0, false, {{0, 150'000, 0}}, 1000, 500, 0},
    // 1 kbit = 1,024 bits: 102.4 bytes/ms, 47,600 ahead -> 464 ms.
    RegulatorCase{"kbit800_binary_units", 800, 0, true, {{0, 150'000, 0}}, 1000, 464, 0},
    RegulatorCase{"kbit800_behind", 800, 0, false, {{0, 50'000, 0}}, 1000, 0, 1460},
    RegulatorCase{"kbit800_on_time_small_gap", 800, 0, false, {{0, 99'500, 0}}, 1000, 0, 500},
    // One byte per ms exactly on time: the time of one unit.
    RegulatorCase{"kbit8_on_time", 8, 0, false, {{0, 1000, 0}}, 1000, 1, 0},
    RegulatorCase{"pps1_nothing_booked", 1, 1, false, {}, 0, 1000, 0},
    RegulatorCase{"pps1_one_packet", 1, 1, false, {{0, 1460, 0}}, 0, 1000, 0},
    RegulatorCase{"pps10_three_packets_in_100ms", 10, 1, false, {{0, 100, 0}, {50, 100, 50}, {90, 100, 90}}, 100, 200, 0},
    // A send spanning two bins still counts one packet in packets unit.
    RegulatorCase{"pps10_spanning_send", 10, 1, false, {{900, 1460, 1100}}, 1100, 0, 10}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateRegulator, WindowSlidesBySeconds) {
    CRateRegulator reg;
    reg.Init(800, 2, 1, 0, false, kT0);
    reg.AddVolume(kT0 + 100, 1000, kT0 + 100);
    reg.AddVolume(kT0 + 1500, 2000, kT0 + 1500);
    reg.AddVolume(kT0 + 2500, 3000, kT0 + 2500);
    EXPECT_EQ(reg.windowStart.load(), kT0 + 1000);
    EXPECT_EQ(reg.currentBin.load(), 2);
    EXPECT_EQ(reg.bin(1), 2000u);
    EXPECT_EQ(reg.bin(2), 3000u);
}

TEST(RateRegulator, SpanningSendIsSpreadInBytesAndCountedOnceInPackets) {
    CRateRegulator bytes;
    bytes.Init(800, 2, 0, 0, false, kT0);
    bytes.AddVolume(kT0 + 900, 2000, kT0 + 1100);  // 10 bytes/ms: 1,000 in each second
    EXPECT_EQ(bytes.bin(1), 1000u);
    EXPECT_EQ(bytes.bin(2), 1000u);

    CRateRegulator packets;
    packets.Init(10, 2, 1, 1, false, kT0);
    packets.AddVolume(kT0 + 900, 2000, kT0 + 1100);
    EXPECT_EQ(packets.bin(1), 1u);
    EXPECT_EQ(packets.bin(2), 0u);
}

TEST(RateRegulator, SlowSendOfFewBytesEnds) {
    CRateRegulator reg;
    reg.Init(8, 2, 0, 0, false, kT0);
    reg.AddVolume(kT0 + 990, 1, kT0 + 3000);  // under one byte per second
    EXPECT_EQ(reg.bin(1) + reg.bin(2), 1u);
}

TEST(RateRegulator, WindowIsClampedAndCopied) {
    CRateRegulator reg;
    reg.Init(1000, 500, 1, 0, false, kT0);
    EXPECT_EQ(reg.windowBins.load(), 60);
    reg.Init(1000, 0, 1, 0, false, kT0);
    EXPECT_EQ(reg.windowBins.load(), 1);
    reg.AddVolume(kT0 + 10, 700, kT0 + 10);
    CRateRegulator copy;
    copy.CopyFrom(reg);
    EXPECT_EQ(copy.bin(1), 700u);
    EXPECT_EQ(copy.GetAdjustMode(), 1);
    EXPECT_DOUBLE_EQ(copy.ratePerMs.load(), 125.0);
}

}  // namespace
