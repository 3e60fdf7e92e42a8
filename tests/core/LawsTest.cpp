// Statistical laws: bounds, draws over a fixed seed, bucket probabilities.
#include <gtest/gtest.h>

#include <cfloat>
#include <cmath>
#include <set>
#include <string>
#include <vector>

#include "core/Laws.h"
#include "platform/Random.h"

namespace {

LawRecord law(LawKind kind, double p1, double p2) {
    LawRecord r{};
    r.kind = static_cast<std::int32_t>(kind);
    r.p1 = p1;
    r.p2 = p2;
    return r;
}

// The kind is a raw integer, not a LawKind, so that a value outside the enum, such as 7, can be
// tested.
struct BoundCase {
    const char* name;
    std::int32_t kind;
    double p1, p2;
    double wantMin, wantMax, tolerance;
};

class LawBounds : public ::testing::TestWithParam<BoundCase> {};

TEST_P(LawBounds, MinimumAndMaximum) {
    const BoundCase& c = GetParam();
    LawRecord r = law(LawKind::Uniform, c.p1, c.p2);
    r.kind = c.kind;
    EXPECT_NEAR(GetLawMinimum(r), c.wantMin, c.tolerance);
    EXPECT_NEAR(GetLawMaximum(r), c.wantMax, c.tolerance);
}

// Uniform clips a negative low bound to 0. The exponential maximum equals ln(32768) / rate,
// 1039.72 for 0.01; a zero rate gives DBL_MAX instead of a division, and a negative one gives 0.
// Gauss starts at 0 and ends seven deviations above the mean: 1000 + 7 * 100 = 1700, while -1000 +
// 70 is negative and becomes 0.
INSTANTIATE_TEST_SUITE_P(Cases, LawBounds, ::testing::Values(
    BoundCase{"uniform", 0, 100, 200, 100, 200, 0},
    BoundCase{"uniform_negative_low", 0, -5, 10, 0, 10, 0},
    BoundCase{"exponential", 1, 0.01, 0, 0, 1039.72, 0.01},
    BoundCase{"exponential_zero_rate", 1, 0.0, 0, 0, DBL_MAX, 0},
    BoundCase{"exponential_negative_rate", 1, -1.0, 0, 0, 0, 0},
    BoundCase{"pareto", 2, 10, 2, 10, 10'000, 1e-3},
    BoundCase{"gauss", 3, 1000, 100, 0, 1700, 0},
    BoundCase{"gauss_negative", 3, -1000, 10, 0, 0, 0},
    BoundCase{"unknown_kind", 7, 10, 20, 0, 0, 0}),
    [](const auto& info) { return std::string(info.param.name); });

struct Moments {
    double mean = 0, sd = 0, min = DBL_MAX, max = -DBL_MAX;
};

// Keeps the draws because the deviation needs a second pass once the mean is known. Dividing by n
// - 1 requires at least two draws.
template <typename Draw>
Moments moments(int n, Draw draw) {
    std::vector<double> v(static_cast<std::size_t>(n));
    Moments m;
    for (auto& x : v) {
        x = draw();
        m.mean += x;
        m.min = std::min(m.min, x);
        m.max = std::max(m.max, x);
    }
    m.mean /= n;
    for (double x : v) m.sd += (x - m.mean) * (x - m.mean);
    m.sd = std::sqrt(m.sd / (n - 1));
    return m;
}

struct DrawCase {
    const char* name;
    LawKind kind;
    double p1, p2;
    double wantMean, wantSd, relTolerance;
};

class LawDraws : public ::testing::TestWithParam<DrawCase> {};

TEST_P(LawDraws, MeanSpreadAndBounds) {
    const DrawCase& c = GetParam();
    // Both random sources are put in a known state, since their state outlives a test. The
    // tolerances below are then checked against the same sequence on each run.
    platform::SeedThreadRandom(20'240'601);
    ResetShiftRegister();
    const LawRecord r = law(c.kind, c.p1, c.p2);
    // SampleLaw adds 0.5 for the callers' rounding.
    const Moments m = moments(50'000, [&] { return SampleLaw(r) - 0.5; });
    EXPECT_NEAR(m.mean, c.wantMean, c.wantMean * c.relTolerance);
    EXPECT_NEAR(m.sd, c.wantSd, c.wantSd * c.relTolerance);
    EXPECT_GE(m.min, GetLawMinimum(r) - 0.5);
    EXPECT_LE(m.max, GetLawMaximum(r));
}

// The expected values are the textbook moments. Uniform has deviation (200 - 100) / sqrt(12),
// about 28.9. Pareto with scale 10 and shape 5 has mean 10 * 5 / 4 = 12.5 and variance 100 * 5 /
// (16 * 3), about 10.4. Its shape must stay above 2, or the variance would not be finite.
INSTANTIATE_TEST_SUITE_P(Cases, LawDraws, ::testing::Values(
    DrawCase{"uniform", LawKind::Uniform, 100, 200, 150, 100 / std::sqrt(12.0), 0.02},
    DrawCase{"exponential", LawKind::Exponential, 0.01, 0, 100, 100, 0.03},
    DrawCase{"pareto", LawKind::Pareto, 10, 5, 12.5, std::sqrt(100 * 5 / 48.0), 0.05},
    DrawCase{"gauss", LawKind::Gauss, 1000, 100, 1000, 100, 0.03}),
    [](const auto& info) { return std::string(info.param.name); });

// The sample already contains the 0.5, so cutting it to an integer rounds: 100.5 gives 100 and
// 200.5 gives 200. The two end values get only half the share of the others, yet 20'000 draws
// still leave about 100 for each.
TEST(Laws, UniformSampleRoundsIntoTheRange) {
    platform::SeedThreadRandom(1);
    const LawRecord r = law(LawKind::Uniform, 100, 200);
    std::set<long long> seen;
    for (int i = 0; i < 20'000; ++i) {
        const double x = SampleLaw(r);
        ASSERT_GE(x, 100.5);
        ASSERT_LE(x, 200.5);
        seen.insert(static_cast<long long>(x));
    }
    EXPECT_EQ(seen.size(), 101u);  // every integer 100..200 reachable
}

// The loop finishes far too quickly for the clock to tell its draws apart, so a generator seeded
// from the time on each call would repeat itself. A few chance duplicates are tolerated.
TEST(Laws, SuccessiveDrawsDifferWithinOneMillisecond) {
    std::set<std::uint32_t> values;
    for (int i = 0; i < 100; ++i) values.insert(RandomDraw());
    EXPECT_GT(values.size(), 90u);
}

// With mean 5 and deviation 100 almost half of the curve lies below zero, yet no sample may. The
// second law cannot produce a value of zero or more at all, and the call must still return, with 0
// plus the rounding half.
TEST(Laws, GaussNeverNegativeAndHopelessLawEnds) {
    ResetShiftRegister();
    const LawRecord r = law(LawKind::Gauss, 5, 100);
    for (int i = 0; i < 5'000; ++i) ASSERT_GE(SampleLaw(r), 0.5);
    EXPECT_EQ(SampleLaw(law(LawKind::Gauss, -1e9, 0)), 0.5);
}

// The result is exactly 0, without the 0.5 that the known kinds add.
TEST(Laws, UnknownKindSamplesZero) {
    LawRecord r = law(LawKind::Uniform, 1, 2);
    r.kind = 4;
    EXPECT_EQ(SampleLaw(r), 0.0);
}

TEST(Laws, ShiftRegisterSteps) {
    ResetShiftRegister();
    EXPECT_EQ(NextShiftRegister(), 0xC0000000u);  // bit 31 alone gives a new bit 1
    EXPECT_EQ(NextShiftRegister(), 0x60000000u);  // bits 30 and 31 cancel
    // Puts the shared register back so that later tests do not depend on this one having run.
    ResetShiftRegister();
}

struct ZCase {
    const char* name;
    std::uint32_t d;
    double wantZ;
};

class GaussZ : public ::testing::TestWithParam<ZCase> {};

TEST_P(GaussZ, FromScaledDistribution) {
    EXPECT_NEAR(gaussZFromScaled(GetParam().d), GetParam().wantZ, 1e-9);
}

// The input is a cumulative probability scaled to 32 bits, so half the range gives z = 0. Up to
// 3.0 the table advances in steps of 0.01; beyond that, separate tail points are joined by
// straight lines. Halfway between the points for 3.0 and 3.291 the result is 3.1455.
INSTANTIATE_TEST_SUITE_P(Cases, GaussZ, ::testing::Values(
    ZCase{"centre", 0x7FFFFFFFu, 0.0},
    ZCase{"entry_1", 2'164'663'516u, 0.01},
    ZCase{"tail_first", 0xFFAACD9Du, 3.0},
    ZCase{"tail_exact", 0xFFFFAC1Cu, 4.417},
    ZCase{"tail_midway", 0xFFAACD9Du + (0xFFDF3B63u - 0xFFAACD9Du) / 2, 3.1455},
    ZCase{"tail_last", 0xFFFFFFFFu, 7.0}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Laws, NormalTableEnds) {
    EXPECT_EQ(normalTableEntry(0), 2'147'483'647u);
    EXPECT_EQ(normalTableEntry(1), 2'164'663'516u);
    // The entries must rise strictly, because equal neighbours would leave a zero-width interval
    // to look up between.
    for (int i = 1; i < 300; ++i) ASSERT_GT(normalTableEntry(i), normalTableEntry(i - 1));
}

struct BucketCase {
    const char* name;
    int kind;  // 1 exponential, 2 Pareto, 3 Gauss density
    double p1, p2;
};

class BucketSums : public ::testing::TestWithParam<BucketCase> {};

TEST_P(BucketSums, AddUpToOne) {
    const BucketCase& c = GetParam();
    double sum = 0;
    // The range has to be long because of the Pareto tail. With scale 10 and shape 2, the share
    // beyond two million is (10 / 2e6)^2 = 2.5e-11, well inside the tolerance.
    for (int k = 0; k < 2'000'000; ++k) {
        double p = 0;
        if (c.kind == 1) p = ExponentialBucketProbability(c.p1, k);
        // The argument order flips: the case stores scale then shape, while the function takes the
        // shape first.
        if (c.kind == 2) p = ParetoBucketProbability(c.p2, c.p1, k);
        if (c.kind == 3) p = GaussDensity(c.p1, c.p2, k);
        ASSERT_GE(p, 0.0) << "k " << k;
        sum += p;
    }
    EXPECT_NEAR(sum, 1.0, 1e-6);
}

INSTANTIATE_TEST_SUITE_P(Cases, BucketSums, ::testing::Values(
    BucketCase{"exponential", 1, 0.01, 0},
    BucketCase{"pareto_integer_scale", 2, 10, 2},
    BucketCase{"pareto_fractional_scale", 2, 10.3, 2.5},
    BucketCase{"gauss", 3, 1000, 100}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(Laws, ParetoBucketAtTheScale) {
    // Scale 10, shape 2: nothing below 9.5, the bucket around 10 holds [10, 10.5].
    EXPECT_EQ(ParetoBucketProbability(2, 10, 9), 0.0);
    // The share of a Pareto law above x is (scale / x)^shape. For 10.5 that is 0.907, which leaves
    // about 0.093 for this bucket.
    EXPECT_NEAR(ParetoBucketProbability(2, 10, 10), 1 - std::pow(10 / 10.5, 2), 1e-12);
    // The next bucket runs from 10.5 to 11.5, so its share is 0.907 - 0.756, about 0.151.
    EXPECT_NEAR(ParetoBucketProbability(2, 10, 11),
                std::pow(10 / 10.5, 2) - std::pow(10 / 11.5, 2), 1e-12);
}

}  // namespace
