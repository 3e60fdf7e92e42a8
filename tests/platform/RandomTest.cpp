/*
 * Checks that a seed fixes the draws that follow it, within one thread and across two, and that
 * draws lie in [0, 1).
 */
#include "platform/Random.h"

#include <gtest/gtest.h>
#include <thread>

using namespace platform;

TEST(Random, SeededThreadRepeatsAndDrawsDiffer) {
    SeedThreadRandom(42);
    const double a = RandomUnit();
    const double b = RandomUnit();
    EXPECT_NE(a, b);  // one seed, successive draws: no reseed per draw
    SeedThreadRandom(42);
    EXPECT_EQ(RandomUnit(), a);
    EXPECT_GE(a, 0.0);
    EXPECT_LT(a, 1.0);
}

TEST(Random, ThreadsHaveTheirOwnGenerator) {
    SeedThreadRandom(7);
    const double here = RandomUnit();
    double there = 0.0;
    std::thread t([&] {
        SeedThreadRandom(7);
        there = RandomUnit();
    });
    // The join comes before the comparison, so there is written by then.
    t.join();
    EXPECT_EQ(here, there);
}
