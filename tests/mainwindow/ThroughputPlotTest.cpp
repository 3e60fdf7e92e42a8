// The graph's plot model: sample windows, point means, positions and clipping, the moving grid,
// axis texts, and the values of a damaged block.
#include "mainwindow/ThroughputPlot.h"

#include <gtest/gtest.h>

#include <memory>
#include <set>

namespace {

// 66 rings on the heap, wired like the engine's.
struct TestRings {
    // Two rings for each history entry, sent at the even and received at the odd positions, then
    // the two totals at 64 and 65. The plot gets pointers into this vector, so it must not be
    // resized, and a copied TestRings would still point into the original's rings.
    std::vector<ThroughputRing> store = std::vector<ThroughputRing>(66);
    ThroughputPlot::Rings rings;
    TestRings() {
        for (auto& r : store) r.fill(0);
        for (int j = 0; j < kHistoryEntries; ++j) {
            rings.tx[j] = &store[2 * j];
            rings.rx[j] = &store[2 * j + 1];
        }
        rings.sentTotal = &store[64];
        rings.receivedTotal = &store[65];
    }
    ThroughputRing& tx(int j) { return store[2 * j]; }
    ThroughputRing& rx(int j) { return store[2 * j + 1]; }
    ThroughputRing& sent() { return store[64]; }
    ThroughputRing& received() { return store[65]; }
};

const std::uint8_t kNoChecks[kConnectionCount] = {};

TEST(ThroughputPlot, SixtySecondsCoverTheWholeRingInCompletePoints) {
    TestRings t;
    // Sample value = its position, so each point's mean names the samples it took.
    for (int s = 0; s < kRingSamples; ++s) t.sent()[s] = s;
    // Indexes on a point boundary (0 and 60), on the last sample before one (59) and in the middle
    // of a point (12345, 45 samples in).
    for (int index : {0, 60, 59, 12345}) {
        const int start = ThroughputPlot::windowStart(index, 60);
        // Starting on a multiple of 60 keeps each point on the same samples while the index
        // advances, so a drawn mean does not change until its samples are overwritten.
        EXPECT_EQ(start % 60, 0) << index;
        const auto curves = ThroughputPlot::pointValues(t.rings, index, 60,
                                                        GraphDisplayMode::BothSides, false,
                                                        kNoChecks, true);
        ASSERT_EQ(curves.size(), 2u);
        EXPECT_EQ(curves[1].pen, ThroughputPlot::Pen::TotalTx);
        EXPECT_EQ(curves[0].pen, ThroughputPlot::Pen::TotalRx);
        std::set<int> firsts;
        for (int i = 0; i < ThroughputPlot::kPoints; ++i) {
            const int first = (start + i * 60) % kRingSamples;
            // Mean of 60 consecutive positions without a wrap inside (they are aligned).
            EXPECT_DOUBLE_EQ(curves[1].values[i], first + 29.5) << index << " " << i;
            firsts.insert(first);
        }
        // 329 distinct points; the one still filling (holding I) is not among them.
        EXPECT_EQ(firsts.size(), 329u);
        // The ring holds 19800 / 60 = 330 groups and 329 are drawn. The one left out holds the
        // index: for 12345 it begins at 12345 - 45 = 12300 and mixes new samples with the oldest
        // ones.
        EXPECT_EQ(firsts.count(index - index % 60), 0u);
    }
}

TEST(ThroughputPlot, OneSecondPointsAreSingleSamplesEndingBeforeTheIndex) {
    TestRings t;
    for (int s = 0; s < kRingSamples; ++s) t.received()[s] = s * 3.0;
    const int index = 100;
    const auto curves = ThroughputPlot::pointValues(t.rings, index, 1, GraphDisplayMode::BothSides,
                                                    false, kNoChecks, true);
    // For index 100 the window starts at 100 + 19800 - 329 = 19571, so it runs over the ring's end
    // and on to sample 99.
    EXPECT_EQ(ThroughputPlot::windowStart(index, 1), (index + kRingSamples - 329) % kRingSamples);
    for (int i = 0; i < ThroughputPlot::kPoints; ++i) {
        // The ring size is added before the remainder because index - 329 + i is negative for the
        // early points, and % would keep that sign.
        const int s = (index - 329 + i + kRingSamples) % kRingSamples;
        EXPECT_DOUBLE_EQ(curves[0].values[i], s * 3.0);
    }
    EXPECT_DOUBLE_EQ(curves[0].values[328], (index - 1) * 3.0);
}

TEST(ThroughputPlot, CurvesByModeSumAndChecks) {
    TestRings t;
    // Powers of two make a sum show which connections went into it. The values 100 and 7 are
    // decoys: they sit in the rings that neither the sender nor the receiver side may read.
    for (int n = 0; n < 16; ++n) {
        t.tx(n).fill(1 << n);
        t.rx(n).fill(100.0);
        t.tx(16 + n).fill(7.0);
        t.rx(16 + n).fill(2.0);
    }
    std::uint8_t checks[kConnectionCount] = {};
    checks[2] = 1;
    checks[9] = 1;
    auto sum = ThroughputPlot::pointValues(t.rings, 500, 2, GraphDisplayMode::Sender, true, checks,
                                           true);
    ASSERT_EQ(sum.size(), 1u);
    // 1 + 2 + 4 up to 32768 gives 65535, so all sixteen connections are summed although only two
    // are checked.
    EXPECT_DOUBLE_EQ(sum[0].values[10], 65535.0);
    EXPECT_EQ(sum[0].pen, ThroughputPlot::Pen::TotalTx);
    sum = ThroughputPlot::pointValues(t.rings, 500, 2, GraphDisplayMode::Receiver, true, checks,
                                      false);
    // The receiver side reads the upper sixteen entries: 16 * 2.0 = 32. Reading the lower ones
    // would give 1600.
    EXPECT_DOUBLE_EQ(sum[0].values[0], 32.0);
    EXPECT_EQ(sum[0].pen, ThroughputPlot::Pen::TotalRx);

    const auto each = ThroughputPlot::pointValues(t.rings, 500, 2, GraphDisplayMode::Sender, false,
                                                  checks, true);
    // Without the sum there is one curve for each checked connection, in connection order, holding
    // 1 << 2 = 4 and 1 << 9 = 512.
    ASSERT_EQ(each.size(), 2u);
    EXPECT_EQ(each[0].connection, 2);
    EXPECT_EQ(each[0].pen, ThroughputPlot::Pen::Solid2);
    EXPECT_DOUBLE_EQ(each[0].values[5], 4.0);
    EXPECT_EQ(each[1].connection, 9);
    EXPECT_EQ(each[1].pen, ThroughputPlot::Pen::Dotted);
    EXPECT_DOUBLE_EQ(each[1].values[5], 512.0);
    // With nothing checked a single side has no curves, unlike BothSides, which draws its two
    // totals regardless of the checks.
    EXPECT_TRUE(ThroughputPlot::pointValues(t.rings, 500, 2, GraphDisplayMode::Receiver, false,
                                            kNoChecks, true)
                    .empty());
}

TEST(ThroughputPlot, PositionsAndClipping) {
    const auto fixed = ThroughputPlot::range(10, 1, 5, false);
    // 10 Mb/s over 100 rows (bottom - top - 2).
    const int top = 10, bottom = 112;
    struct Case {
        double v;
        int y;
        bool clipped;
    };
    // Samples are in bits per second while the range is in thousands. 5e6 is half of 10000 * 1000,
    // so it lies 50 rows above 110. A value equal to the maximum already counts as clipped and is
    // held at top + 2 = 12, and a negative one lies on the base line unclipped.
    for (const Case& c : {Case{0, 110, false}, Case{5e6, 60, false}, Case{1e7, 10 + 2, true},
                          Case{2e7, 12, true}, Case{9.95e6, 11, false}, Case{-1, 110, false}}) {
        const auto p = ThroughputPlot::yFor(c.v, fixed, top, bottom);
        EXPECT_EQ(p.y, c.y) << c.v;
        EXPECT_EQ(p.clipped, c.clipped) << c.v;
    }
    // A positive user minimum clips what lies at or below it; a zero minimum does not.
    const auto user = ThroughputPlot::range(-1, 100, 1100, false);
    EXPECT_EQ(ThroughputPlot::yFor(0, user, top, bottom).y, 110);
    EXPECT_TRUE(ThroughputPlot::yFor(0, user, top, bottom).clipped);
    // 100000 is exactly the minimum of 100 * 1000 and still clips. 600000 lies (600 - 100) / 1000
    // = half way up, at row 60.
    EXPECT_TRUE(ThroughputPlot::yFor(100000, user, top, bottom).clipped);
    EXPECT_FALSE(ThroughputPlot::yFor(600000, user, top, bottom).clipped);
    EXPECT_EQ(ThroughputPlot::yFor(600000, user, top, bottom).y, 60);
    const auto fromZero = ThroughputPlot::range(-1, 0, 1000, false);
    EXPECT_FALSE(ThroughputPlot::yFor(0, fromZero, top, bottom).clipped);
    // Huge values stay on the edge.
    EXPECT_EQ(ThroughputPlot::yFor(1e300, fixed, top, bottom).y, 12);
}

TEST(ThroughputPlot, RangesByScaleAndUnits) {
    struct Case {
        int scale;
        bool binary;
        double min, max, unit;
    };
    // A preset scale ignores the user bounds 3 and 9, which count only for -1. The binary unit
    // multiplies the same preset number, so 1000 becomes 1000 * 1024 and not 1024 * 1024. An
    // unknown scale such as 55 falls back to 10.
    for (const Case& c : {Case{10, false, 0, 10000, 1000}, Case{100, true, 0, 102400, 1024},
                          Case{1000, false, 0, 1e6, 1000}, Case{1000, true, 0, 1024000, 1024},
                          Case{-1, false, 3, 9, 1000}, Case{55, false, 0, 10000, 1000}}) {
        const auto r = ThroughputPlot::range(c.scale, 3, 9, c.binary);
        EXPECT_EQ(r.min, c.min) << c.scale;
        EXPECT_EQ(r.max, c.max) << c.scale;
        EXPECT_EQ(r.unit, c.unit) << c.scale;
    }
    // A user span that is empty or inverted draws the 10 Mb/s range.
    for (int max : {9, 2, -5}) {
        const auto r = ThroughputPlot::range(-1, 9, max, false);
        EXPECT_EQ(r.min, 0);
        EXPECT_EQ(r.max, 10000);
        const auto p = ThroughputPlot::yFor(5e6, r, 0, 102);
        EXPECT_EQ(p.y, 50);
    }
}

TEST(ThroughputPlot, GridRowsAndMovingColumns) {
    const auto ys = ThroughputPlot::gridYs(ThroughputPlot::range(10, 1, 5, false), 10, 112);
    EXPECT_EQ(ys[0], 10);
    EXPECT_EQ(ys[5], 60);
    EXPECT_EQ(ys[10], 110);
    // W = 330: one pixel per point; lines 30 apart.
    const auto at0 = ThroughputPlot::gridXs(0, 2, 0, 330);
    ASSERT_EQ(at0.size(), 12u);
    EXPECT_EQ(at0[0], 0);
    EXPECT_EQ(at0[1], 30);
    EXPECT_EQ(at0[11], 330);
    // A completed point moves the grid one point left; a half-filled one does not.
    EXPECT_EQ(ThroughputPlot::gridXs(1, 2, 0, 330)[0], 0);
    // Two samples at 2 s complete one point. The lines now stand at 29, 59 and so on up to 329,
    // and the twelfth would be at 359, past the right edge, so eleven remain.
    const auto after = ThroughputPlot::gridXs(2, 2, 0, 330);
    EXPECT_EQ(after[0], 29);
    EXPECT_EQ(after.size(), 11u);
    // At 1 s a single sample completes a point, so index 1 already moves the grid.
    EXPECT_EQ(ThroughputPlot::gridXs(1, 1, 0, 330)[0], 29);
    for (int x : ThroughputPlot::gridXs(12345, 7, 20, 517)) EXPECT_LE(x, 517);
}

TEST(ThroughputPlot, ScaleLabelsInBothUnitSystems) {
    using L = std::array<std::string, 6>;
    // Six labels run from the maximum down to the minimum in steps of a fifth of the span.
    EXPECT_EQ(ThroughputPlot::scaleLabels(10, 1, 5, false),
              (L{"10 Mb/s", "8 Mb/s", "6 Mb/s", "4 Mb/s", "2 Mb/s", "0 Mb/s"}));
    EXPECT_EQ(ThroughputPlot::scaleLabels(100, 1, 5, true),
              (L{"100 Mib/s", "80 Mib/s", "60 Mib/s", "40 Mib/s", "20 Mib/s", "0 Mib/s"}));
    EXPECT_EQ(ThroughputPlot::scaleLabels(1000, 1, 5, false),
              (L{"1 Gb/s", "800 Mb/s", "600 Mb/s", "400 Mb/s", "200 Mb/s", "0 Mb/s"}));
    EXPECT_EQ(ThroughputPlot::scaleLabels(1000, 1, 5, true),
              (L{"1 Gib/s", "800 Mib/s", "600 Mib/s", "400 Mib/s", "200 Mib/s", "0 Mib/s"}));
    // A user scale shows two decimals and picks the unit for each label by its own size, so the
    // bottom label falls back to kb/s.
    EXPECT_EQ(ThroughputPlot::scaleLabels(-1, 0, 1000000, false),
              (L{"1.00 Gb/s", "800.00 Mb/s", "600.00 Mb/s", "400.00 Mb/s", "200.00 Mb/s",
                 "0.00 kb/s"}));
    // The minimum is not zero here: the step is (5 - 1) / 5 = 0.8, which gives 5.00, 4.20, 3.40
    // and so on.
    EXPECT_EQ(ThroughputPlot::scaleLabels(-1, 1, 5, true),
              (L{"5.00 Kib/s", "4.20 Kib/s", "3.40 Kib/s", "2.60 Kib/s", "1.80 Kib/s",
                 "1.00 Kib/s"}));
    EXPECT_EQ(ThroughputPlot::scaleLabels(-1, 0, 2048, true)[0], "2.00 Mib/s");
}

TEST(ThroughputPlot, TimeLabel) {
    // A grid unit is 30 points, 30 * 2 s = 1 minute. The width is 330 points, 330 * 2 s = 660 s =
    // 11 minutes.
    EXPECT_EQ(ThroughputPlot::timeLabel(2),
              "One unit is 1 mn 00 s (Total time represented on the graphic: 11 mn 00 s)");
    // A damaged refresh time reads clamped.
    EXPECT_EQ(ThroughputPlot::timeLabel(0), ThroughputPlot::timeLabel(1));
    EXPECT_EQ(ThroughputPlot::timeLabel(600), ThroughputPlot::timeLabel(60));
}

TEST(ThroughputPlot, DamagedRefreshTimesDrawClamped) {
    TestRings t;
    t.sent().fill(4.0);
    // Values on both sides of the accepted 1 to 60. With 1 << 30 an unclamped product with the
    // number of points would overflow int.
    for (int r : {0, -3, 61, 1 << 30}) {
        const auto curves = ThroughputPlot::pointValues(t.rings, 7, r, GraphDisplayMode::BothSides,
                                                        false, kNoChecks, true);
        // The ring is uniform, so the mean is 4 whatever window the clamped period selects.
        EXPECT_DOUBLE_EQ(curves[1].values[100], 4.0) << r;
        EXPECT_FALSE(ThroughputPlot::gridXs(7, r, 0, 330).empty());
        const int s = ThroughputPlot::windowStart(7, r);
        EXPECT_GE(s, 0);
        EXPECT_LT(s, kRingSamples);
    }
}

TEST(ThroughputPlot, ClearRingsZeroesEveryRing) {
    auto history = std::make_unique<std::array<ConnectionHistory, kHistoryEntries>>();
    auto sent = std::make_unique<ThroughputRing>();
    auto received = std::make_unique<ThroughputRing>();
    for (auto& h : *history) {
        // Both fills differ from zero, so a ring that was passed over shows up.
        h.txRing.fill(3);
        h.rxRing.fill(-1);
    }
    sent->fill(9);
    received->fill(8);
    ThroughputPlot::clearRings(*history, *sent, *received);
    for (const auto& h : *history) {
        // ASSERT stops at the first wrong sample; EXPECT could report thousands of them for one
        // ring.
        for (double v : h.txRing) ASSERT_EQ(v, 0);
        for (double v : h.rxRing) ASSERT_EQ(v, 0);
    }
    for (double v : *sent) ASSERT_EQ(v, 0);
    for (double v : *received) ASSERT_EQ(v, 0);
}

}  // namespace
