/*
 * Checks the pacing value generators by drawing from them call after call and comparing whole
 * sequences. The settings sit in a generator, while a separate state object owned by the caller
 * carries the position from one draw to the next. Two tables cover 32-bit values and single bytes.
 * The fixture tests then go one level up, to the packet size, delay and content functions, which
 * choose between a generator, a law of the context and the automatic values. Tests that need
 * repeatable random draws seed the thread's random source first.
 */
#include "engine/pacing/ValueGenerators.h"

#include "core/Laws.h"
#include "platform/Random.h"

#include <gtest/gtest.h>
#include <memory>
#include <string>
#include <vector>

namespace {

// Settings are given in the order of the column header above the first case table. A short list is
// padded with zeros, so {0, 100, 100} sets just the random minimum and maximum.
ValueGenerator gen(ValueMode mode, std::vector<std::int32_t> v) {
    v.resize(8, 0);
    return ValueGenerator{static_cast<std::int32_t>(mode), v[0], v[1], v[2], v[3], v[4], v[5], v[6], v[7]};
}

struct SequenceCase {
    const char* name;
    ValueGenerator generator;
    std::vector<std::int32_t> want;
};

class ValueSequence : public ::testing::TestWithParam<SequenceCase> {};

TEST_P(ValueSequence, Walks) {
    const SequenceCase& c = GetParam();
    // A draw may write to the generator, as the zero ramp step shows, and the test parameter is
    // const, so the walk needs a copy.
    ValueGenerator g = c.generator;
    ValueGeneratorState s;
    std::vector<std::int32_t> got;
    // The length of the expected list decides how many draws are made, so a case grows by adding
    // values to it.
    for (std::size_t i = 0; i < c.want.size(); ++i) got.push_back(NextGeneratedValue(g, s));
    EXPECT_EQ(got, c.want);
}

//                                 fixed  rMin rMax  v1  v2  rampMin rampMax step
INSTANTIATE_TEST_SUITE_P(Cases, ValueSequence, ::testing::Values(
    SequenceCase{"fixed", gen(ValueMode::Fixed, {1460}), {1460, 1460, 1460}},
    SequenceCase{"alternated", gen(ValueMode::Alternated, {0, 0, 0, 10, 50}), {10, 50, 10, 50, 10}},
    SequenceCase{"alternated_first_value_zero", gen(ValueMode::Alternated, {0, 0, 0, 0, 7}), {7, 0, 7, 0}},
    SequenceCase{"ramp", gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 100, 300, 100}),
                 {100, 200, 300, 200, 100, 200, 300}},
    SequenceCase{"ramp_step_overshoots", gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 10, 25, 10}),
                 {10, 20, 25, 15, 10, 20, 25}},
    SequenceCase{"ramp_min_zero_disabled", gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 0, 300, 100}),
                 {0, 0}},
    SequenceCase{"ramp_min_not_below_max", gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 300, 300, 1}),
                 {0, 0}},
    SequenceCase{"random_empty_range", gen(ValueMode::Randomized, {0, 100, 100}), {0, 0, 0}},
    SequenceCase{"law_mode_is_not_a_value_mode", gen(ValueMode::MathematicalLaw, {5}), {0}},
    SequenceCase{"unknown_mode", ValueGenerator{9, 5, 0, 0, 0, 0, 0, 0, 0}, {0}}),
    [](const auto& info) { return std::string(info.param.name); });

// A step of 0 could not move the ramp off its minimum. The step becomes 1, giving 5, 6, 7 and back
// down, and the change is made in the caller's generator, not only inside the draw.
TEST(ValueGenerators, RampStepZeroIsWrittenBackAsOne) {
    ValueGenerator g = gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 5, 7, 0});
    ValueGeneratorState s;
    std::vector<std::int32_t> got;
    for (int i = 0; i < 5; ++i) got.push_back(NextGeneratedValue(g, s));
    EXPECT_EQ(got, (std::vector<std::int32_t>{5, 6, 7, 6, 5}));
    EXPECT_EQ(g.rampStep, 1);
}

TEST(ValueGenerators, RandomizedStaysInRangeAndRepeatsUnderOneSeed) {
    ValueGenerator g = gen(ValueMode::Randomized, {0, 100, 110});
    ValueGeneratorState s;
    platform::SeedThreadRandom(1234);
    std::vector<std::int32_t> first;
    for (int i = 0; i < 500; ++i) first.push_back(NextGeneratedValue(g, s));
    for (std::int32_t v : first) {
        EXPECT_GE(v, 100);
        // The maximum is exclusive: with 100 and 110 the largest draw is 109. That is also why
        // equal bounds count as an empty range and give 0.
        EXPECT_LE(v, 109);
    }
    // A generator stuck on one value would pass the range checks, so the draws must not be
    // identical throughout.
    EXPECT_NE(std::count(first.begin(), first.end(), first.front()), 500);
    platform::SeedThreadRandom(1234);
    // The state is not reset with the seed, so the replay matches only if random draws do not
    // depend on the 500 made before.
    for (int i = 0; i < 500; ++i) ASSERT_EQ(NextGeneratedValue(g, s), first[i]);

    // Never above min + 32,767, and negative results become 0.
    ValueGenerator wide = gen(ValueMode::Randomized, {0, 1000, 1'000'000});
    // The whole range lies below zero, so every draw here has to come out as 0.
    ValueGenerator negative = gen(ValueMode::Randomized, {0, -100'000, -99'000});
    for (int i = 0; i < 200; ++i) {
        EXPECT_LE(NextGeneratedValue(wide, s), 1000 + 32'767);
        EXPECT_EQ(NextGeneratedValue(negative, s), 0);
    }
}

struct ByteCase {
    const char* name;
    ValueGenerator generator;
    // Held as int so that a byte such as 250 is compared as a positive number.
    std::vector<int> want;
};

class ContentSequence : public ::testing::TestWithParam<ByteCase> {};

TEST_P(ContentSequence, WalksInBytes) {
    const ByteCase& c = GetParam();
    ValueGenerator g = c.generator;
    ContentGeneratorState s;
    std::vector<int> got;
    for (std::size_t i = 0; i < c.want.size(); ++i) got.push_back(NextGeneratedByte(g, s));
    EXPECT_EQ(got, c.want);
}

// Values are cut to their low byte: 0x15A gives 0x5A, and in the wrapping ramp 250 + 10 = 260
// leaves 4, from where it climbs again to 14 and 24.
INSTANTIATE_TEST_SUITE_P(Cases, ContentSequence, ::testing::Values(
    ByteCase{"fixed_low_byte", gen(ValueMode::Fixed, {0x15A}), {0x5A, 0x5A}},
    ByteCase{"alternated", gen(ValueMode::Alternated, {0, 0, 0, 'A', 'B'}), {'A', 'B', 'A'}},
    ByteCase{"ramp", gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 0x30, 0x32, 1}),
             {0x30, 0x31, 0x32, 0x31, 0x30, 0x31}},
    // The byte never reaches 300: it wraps past 255.
    ByteCase{"ramp_wraps_past_255", gen(ValueMode::IncreasingDecreasing, {0, 0, 0, 0, 0, 250, 300, 10}),
             {250, 4, 14, 24}},
    ByteCase{"random_empty_range", gen(ValueMode::Randomized, {0, 9, 9}), {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

class GeneratorFunctions : public ::testing::Test {
protected:
    // Tests start in unitary mode, where the generators count. The automatic size is set as well,
    // so that a test which switches the mode off has a known value to expect.
    void SetUp() override {
        m_context = std::make_unique<ContextBlock>();
        m_context->unitaryMode = 1;
        m_context->automaticDataSize = 1460;
        m_params = DefaultGeneratorParameters();
    }
    std::unique_ptr<ContextBlock> m_context;
    GeneratorParameters m_params{};
    // Size, delay and content have separate states, so drawing one does not move the others along
    // their sequences.
    ValueGeneratorState m_size;
    ValueGeneratorState m_delay;
    ContentGeneratorState m_content;
};

TEST_F(GeneratorFunctions, AutomaticModeIgnoresTheGenerators) {
    m_context->unitaryMode = 0;
    m_params.size = gen(ValueMode::Fixed, {99});
    m_params.delay = gen(ValueMode::Fixed, {50});
    // The size comes from automaticDataSize, not from the 99 set above; the delay is 0 and the
    // content 0x30 whatever the generators say.
    EXPECT_EQ(GetPacketSize(m_params, m_size, *m_context), 1460);
    EXPECT_EQ(GetInterPacketDelay(m_params, m_delay, *m_context), 0);
    EXPECT_EQ(GetPacketContent(m_params, m_content, *m_context), 0x30);
}

TEST_F(GeneratorFunctions, UnitaryModeFollowsEachGenerator) {
    m_params.size = gen(ValueMode::Alternated, {0, 0, 0, 100, 200});
    m_params.delay = gen(ValueMode::Fixed, {25});
    m_params.content = gen(ValueMode::Fixed, {0x41});
    EXPECT_EQ(GetPacketSize(m_params, m_size, *m_context), 100);
    EXPECT_EQ(GetPacketSize(m_params, m_size, *m_context), 200);
    EXPECT_EQ(GetInterPacketDelay(m_params, m_delay, *m_context), 25);
    EXPECT_EQ(GetPacketContent(m_params, m_content, *m_context), 0x41);
}

TEST_F(GeneratorFunctions, LawDelayDrawsFromTheDelayList) {
    // delayLaw is a zero-based index into this list, so the value 3 below picks this entry.
    LawRecord& law = m_context->delayLaws.law[3];
    law.kind = 0;  // uniform
    law.p1 = 10.0;
    law.p2 = 20.0;
    // The plain value generator gives 0 for this mode, as the first table shows; it is the delay
    // function that turns it into a draw from a law.
    m_params.delay.mode = static_cast<std::int32_t>(ValueMode::MathematicalLaw);
    m_params.delayLaw = 3;
    platform::SeedThreadRandom(99);
    for (int i = 0; i < 200; ++i) {
        const std::int32_t d = GetInterPacketDelay(m_params, m_delay, *m_context);
        EXPECT_GE(d, 10);
        EXPECT_LE(d, 20);
    }
    m_params.delayLaw = 20;  // outside the list (a damaged context)
    EXPECT_EQ(GetInterPacketDelay(m_params, m_delay, *m_context), 0);
    // A negative index must be caught like one past the end, or the lookup would read in front of
    // the list.
    m_params.delayLaw = -1;
    EXPECT_EQ(GetInterPacketDelay(m_params, m_delay, *m_context), 0);
}

// Both bounds are 1e300, so the draw is far beyond 32 bits. Converting such a double to an integer
// is undefined in C++, so the limit has to be applied before the conversion.
TEST(ValueGenerators, HugeLawDrawIsHeldAtTheLargestDelay) {
    LawRecord law{};
    law.kind = 0;
    law.p1 = 1e300;
    law.p2 = 1e300;
    EXPECT_EQ(DrawLawDelay(law), std::numeric_limits<std::int32_t>::max());
}

}  // namespace
