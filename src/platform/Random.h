// Per-thread random generator: seeded once per thread, never per draw. Any thread.
#pragma once
#include <cstdint>
#include <random>

namespace platform {

// This thread's generator, seeded from std::random_device on first use (or from the seed
// given to SeedThreadRandom).
std::mt19937_64& ThreadRandom();

// Reseeds this thread's generator (tests, and reproducible runs).
void SeedThreadRandom(std::uint64_t seed);

// Uniform double in [0, 1) from this thread's generator.
double RandomUnit();

}  // namespace platform
