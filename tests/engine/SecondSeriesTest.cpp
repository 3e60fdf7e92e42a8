/*
 * Checks the series that hold a connection's traffic, jitter, errors and round-trip times in one
 * bucket per second, and the functions that read rates, means and counts out of them. A test
 * writes under second numbers of its choice, then reads with a StatsClock made of a time in
 * milliseconds and a window in seconds. The 60 buckets are used in turn, so many cases look at
 * what must no longer count: reused buckets, pauses and a clock that has wrapped.
 */
#include "engine/stats/RuntimeStats.h"
#include "engine/stats/SecondSeries.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

constexpr std::uint32_t kBase = 1'000'000;  // a second far from 0

std::uint32_t msAt(std::uint32_t second, std::uint32_t ms = 0) { return second * 1000u + ms; }

struct Write {
    std::uint32_t second;
    std::uint64_t bytes;
};

struct ThroughputCase {
    const char* name;
    std::vector<Write> writes;  // seconds after kBase
    std::uint32_t readAt;       // second after kBase
    std::int32_t window;
    // A wanted rate of -1 means no traffic in the window. The packet rate is a whole-number
    // quotient, so 7 packets in 5 s give 1 and 2 packets give 0.
    double wantBitRate;
    double wantPacketRate;
};

class WindowThroughput : public ::testing::TestWithParam<ThroughputCase> {};

TEST_P(WindowThroughput, OverWholeSecondsBeforeNow) {
    const ThroughputCase& c = GetParam();
    auto series = std::make_unique<VolumeSeries>();
    for (const Write& w : c.writes) series->add(kBase + w.second, w.bytes);
    // Neither -1 nor a rate expected by a case, so an output that was not written shows.
    double bitRate = 123.0;
    double packetRate = 123.0;
    GetThroughput(*series, &bitRate, &packetRate, -1, StatsClock{msAt(kBase + c.readAt, 400), c.window});
    EXPECT_DOUBLE_EQ(bitRate, c.wantBitRate);
    EXPECT_DOUBLE_EQ(packetRate, c.wantPacketRate);
}

// Read at second 10, a window of 5 covers seconds 5 to 9. The divisor is the window after
// clamping, even if only one second has traffic: same_second_adds_up gives 400 * 8 / 5 = 640
// bit/s, window_above_60_clamped 600 * 8 / 60 = 80.
INSTANTIATE_TEST_SUITE_P(Cases, WindowThroughput, ::testing::Values(
    ThroughputCase{"nothing_written", {}, 10, 5, -1.0, -1.0},
    ThroughputCase{"only_current_second", {{10, 500}}, 10, 5, -1.0, -1.0},
    ThroughputCase{"same_second_adds_up", {{9, 100}, {9, 300}}, 10, 5, 400.0 * 8 / 5, 0.0},
    ThroughputCase{"seven_packets_five_seconds", {{5, 1}, {6, 1}, {6, 1}, {7, 1}, {8, 1}, {9, 1}, {9, 1}}, 10, 5,
                   7.0 * 8 / 5, 1.0},
    ThroughputCase{"five_packets_two_seconds", {{8, 10}, {8, 10}, {9, 10}, {9, 10}, {9, 10}}, 10, 2, 200.0, 2.0},
    ThroughputCase{"older_than_window", {{3, 1000}}, 10, 5, -1.0, -1.0},
    // Writes 3 s apart: the skipped buckets hold nothing.
    ThroughputCase{"gap_of_three_seconds", {{5, 100}, {9, 100}}, 10, 5, 200.0 * 8 / 5, 0.0},
    // 70 writes, one a second: bucket k mod 60 was reused; the window sees only its own seconds.
    ThroughputCase{"buckets_reused_after_wrap", [] {
        std::vector<Write> w;
        // Second s carries s bytes, so a leftover shows in the sum: second 67 reuses the bucket of
        // second 7, whose 7 bytes must be gone. Expected is 204 * 8 / 3 = 544 bit/s.
        for (std::uint32_t s = 0; s < 70; ++s) w.push_back({s, s});
        return w;
    }(), 70, 3, (67.0 + 68 + 69) * 8 / 3, 1.0},
    // After a pause over 60 s nothing older survives in the reused buckets.
    ThroughputCase{"pause_over_a_minute", {{0, 999}, {1, 999}, {2, 999}, {65, 7}}, 66, 60, 7.0 * 8 / 60, 0.0},
    // A reader long after the last write sees nothing.
    ThroughputCase{"reader_after_long_silence", {{5, 100}}, 200, 60, -1.0, -1.0},
    ThroughputCase{"window_above_60_clamped", {{9, 600}}, 10, 500, 600.0 * 8 / 60, 0.0},
    ThroughputCase{"window_0_clamped", {{9, 600}}, 10, 0, 600.0 * 8, 1.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(SecondSeries, ByteBucketsHoldMoreThan32Bits) {
    auto series = std::make_unique<VolumeSeries>();
    // In 32 bits the sum would be cut to 1,705,032,704.
    for (int i = 0; i < 3; ++i) series->add(kBase, 2'000'000'000ull);  // 6 GB in one second
    double bitRate = 0.0;
    GetThroughput(*series, &bitRate, nullptr, -1, StatsClock{msAt(kBase + 1), 1});
    EXPECT_DOUBLE_EQ(bitRate, 48e9);
}

TEST(SecondSeries, ClosedGateLeavesOutputs) {
    auto series = std::make_unique<VolumeSeries>();
    series->add(kBase, 100);
    // With these gates the caller's values stay as they were; not even the -1 for no data is
    // written. The gates -1 and 1 let the read go ahead.
    for (std::int32_t gate : {0, 2, 3, 4, 5}) {
        double bitRate = 7.0;
        double packetRate = 7.0;
        GetThroughput(*series, &bitRate, &packetRate, gate, StatsClock{msAt(kBase + 1), 5});
        EXPECT_EQ(bitRate, 7.0) << gate;
        EXPECT_EQ(packetRate, 7.0) << gate;
    }
    double bitRate = 7.0;
    GetThroughput(*series, &bitRate, nullptr, 1, StatsClock{msAt(kBase + 1), 5});
    EXPECT_DOUBLE_EQ(bitRate, 160.0);
}

TEST(SecondSeries, MeansAndCountsOverPartialWindow) {
    SumCountSeries jitter;
    jitter.add(kBase + 7, 4);
    jitter.add(kBase + 7, 6);
    jitter.add(kBase + 9, 20);
    double mean = 0.0;
    GetWindowMean(jitter, &mean, -1, StatsClock{msAt(kBase + 10), 5});
    // Weighted by samples: 30 / 3 = 10, where the mean of the two seconds' means, 5 and 20, would
    // be 12.5.
    EXPECT_DOUBLE_EQ(mean, 10.0);
    GetWindowMean(jitter, &mean, -1, StatsClock{msAt(kBase + 30), 5});
    EXPECT_DOUBLE_EQ(mean, -1.0);

    CounterSeries errors;
    errors.add(kBase + 8);
    errors.add(kBase + 9);
    errors.add(kBase + 9);
    double total = -5.0;
    GetWindowCount(errors, &total, -1, StatsClock{msAt(kBase + 10), 5});
    EXPECT_DOUBLE_EQ(total, 3.0);
    GetWindowCount(errors, &total, -1, StatsClock{msAt(kBase + 10), 1});
    EXPECT_DOUBLE_EQ(total, 2.0);
    GetWindowCount(errors, &total, -1, StatsClock{msAt(kBase + 100), 5});
    // A window without errors is a count of 0, unlike a mean, which is -1 without samples.
    EXPECT_DOUBLE_EQ(total, 0.0);
}

TEST(SecondSeries, RttBucketsKeepExtremes) {
    RttSeries rtt;
    rtt.add(kBase, 30);
    rtt.add(kBase, 10);
    rtt.add(kBase, 20);
    const int i = static_cast<int>(kBase % kSeriesBuckets);
    EXPECT_EQ(rtt.minimum[i].load(), 10u);
    EXPECT_EQ(rtt.maximum[i].load(), 30u);
    rtt.add(kBase + 3, 5);  // skipped seconds are marked empty
    EXPECT_EQ(rtt.minimum[(i + 1) % kSeriesBuckets].load(), kRttNone);
    double mean = 0.0;
    GetWindowMean(rtt, &mean, -1, StatsClock{msAt(kBase + 4), 5});
    // The sum is 30 + 10 + 20 + 5 over 4 samples, 16.25; the two skipped seconds add none.
    EXPECT_DOUBLE_EQ(mean, 65.0 / 4);
}

// The millisecond clock wraps after ~49.7 days: its seconds go from 4,294,967 back to 0.
TEST(SecondSeries, ClockWrapStartsAfresh) {
    const std::uint32_t lastSecondBeforeWrap = 0xFFFFFFFFu / 1000u;
    auto series = std::make_unique<VolumeSeries>();
    for (std::uint32_t s = lastSecondBeforeWrap - 5; s <= lastSecondBeforeWrap; ++s) series->add(s, 1000);
    series->add(1, 50);  // first write after the wrap
    EXPECT_EQ(series->lastSecond.load(), 1u);
    double bitRate = 0.0;
    double packetRate = 0.0;
    // At second 2 the window of 5 reaches back past second 0. The 50 bytes are still divided by 5,
    // which gives 80 bit/s.
    GetThroughput(*series, &bitRate, &packetRate, -1, StatsClock{msAt(2), 5});
    EXPECT_DOUBLE_EQ(bitRate, 50.0 * 8 / 5);  // nothing from before the wrap
    // A reader whose clock wrapped before any new write sees nothing either.
    auto old = std::make_unique<VolumeSeries>();
    // The last write now has a higher second than the reader, 4,294,967 against 1, and must count
    // as too old, not as recent.
    old->add(lastSecondBeforeWrap, 1000);
    GetThroughput(*old, &bitRate, &packetRate, -1, StatsClock{msAt(1), 5});
    EXPECT_DOUBLE_EQ(bitRate, -1.0);
}

}  // namespace
