#include "engine/pacing/CRateRegulator.h"

#include <gtest/gtest.h>

#include <cmath>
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

// A sender that sends 1,470 bytes whenever the regulator lets it, woken `lateUs` after each
// delay ends: the bytes of every 100 ms window stay within one datagram of the rate, over a
// window of 2 s that slides many times.
struct PacedCase {
    const char* name;
    std::int32_t kbps;
    std::uint64_t lateUs;
};

class RegulatorPacing : public ::testing::TestWithParam<PacedCase> {};

TEST_P(RegulatorPacing, EveryWindowHoldsTheRate) {
    const PacedCase& c = GetParam();
    constexpr std::uint32_t kDatagram = 1470;
    constexpr std::uint64_t kWindowUs = 100'000;
    constexpr std::uint64_t kRunUs = 10'000'000;
    const std::uint64_t t0 = 7'123'456'789;  // microseconds, mid-millisecond
    CRateRegulator reg;
    reg.InitUs(c.kbps, 2, 1, 0, false, t0);
    const double bytesPerUs = c.kbps * 1000.0 / 8e6;
    std::vector<std::uint64_t> windows(kRunUs / kWindowUs, 0);
    std::uint64_t t = t0;
    std::uint64_t total = 0;
    while (t - t0 < kRunUs) {
        windows[(t - t0) / kWindowUs] += kDatagram;
        total += kDatagram;
        reg.AddVolumeUs(t, kDatagram, t);
        const std::int64_t delay = reg.GetDelayUs(t);
        ASSERT_GE(delay, 0);
        t += static_cast<std::uint64_t>(delay) + c.lateUs;
    }
    const double perWindow = bytesPerUs * kWindowUs;
    for (std::size_t i = 1; i < windows.size(); ++i)
        EXPECT_LE(std::abs(static_cast<double>(windows[i]) - perWindow), kDatagram) << "window " << i;
    // The run ends anywhere within a datagram's time, and the wake-up lag holds back less than one.
    EXPECT_LE(std::abs(static_cast<double>(total) - bytesPerUs * kRunUs), 2 * kDatagram);
}

INSTANTIATE_TEST_SUITE_P(Cases, RegulatorPacing, ::testing::Values(
    PacedCase{"mbit100_on_time", 100'000, 0},
    PacedCase{"mbit100_woken_late", 100'000, 57},
    PacedCase{"mbit1000_woken_late", 1'000'000, 9},
    PacedCase{"mbit3_woken_late", 3'000, 250}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(RateRegulator, SecondSentAheadStaysBookedWhenItSlidesOut) {
    CRateRegulator reg;
    reg.InitUs(800, 2, 1, 0, false, 5'000'500);  // 100 bytes per ms, 100,000 per second
    reg.AddVolumeUs(5'000'500, 105'000, 5'000'500);  // 5,000 ahead in the first second
    reg.AddVolumeUs(6'500'500, 100'000, 6'500'500);
    EXPECT_EQ(reg.GetDelayUs(7'000'500), 50'000);
    reg.AddVolumeUs(7'000'600, 0, 7'000'600);  // the first second slides out
    EXPECT_EQ(reg.windowStart.load(), 6'000u);
    EXPECT_EQ(reg.bin(1), 105'000u);
    // Still 50 ms ahead: no catch-up burst follows the slide.
    EXPECT_EQ(reg.GetDelayUs(7'000'600), 49'900);
}

TEST(RateRegulator, RestartForgetsTheTimeBeforeIt) {
    CRateRegulator reg;
    reg.InitUs(800, 2, 1, 0, false, 1'000'000);
    reg.AddVolumeUs(1'000'000, 500, 1'000'000);
    reg.RestartUs(1'700'250);  // 700 ms later: no 70,000-byte debt, nothing booked
    EXPECT_EQ(reg.bin(1), 0u);
    reg.AddVolumeUs(1'700'250, 1'000, 1'700'250);
    EXPECT_EQ(reg.GetDelayUs(1'700'250), 10'000);
    EXPECT_DOUBLE_EQ(reg.ratePerMs.load(), 100.0);
}

TEST(RateRegulator, MillisecondCallsKeepTheirResults) {
    CRateRegulator us;
    us.InitUs(800, 2, 1, 0, false, std::uint64_t{kT0} * 1000);
    us.AddVolumeUs(std::uint64_t{kT0} * 1000, 150'000, std::uint64_t{kT0} * 1000);
    EXPECT_EQ(us.GetDelayUs(std::uint64_t{kT0 + 1000} * 1000), 500'000);
    EXPECT_EQ(us.GetDelay(kT0 + 1000), 500);
}

}  // namespace
