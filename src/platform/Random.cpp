/*
 * Keeps one generator in each thread, so draws need no lock and a reseed reaches the calling
 * thread alone.
 */
#include "platform/Random.h"

namespace platform {

namespace {
std::mt19937_64 makeSeeded() {
    std::random_device rd;
    // random_device yields 32 bits a call, so two fill the seed.
    const std::uint64_t seed = (static_cast<std::uint64_t>(rd()) << 32) ^ rd();
    return std::mt19937_64(seed);
}
}  // namespace

std::mt19937_64& ThreadRandom() {
    thread_local std::mt19937_64 gen = makeSeeded();
    return gen;
}

void SeedThreadRandom(std::uint64_t seed) { ThreadRandom().seed(seed); }

double RandomUnit() { return std::generate_canonical<double, 53>(ThreadRandom()); }

}  // namespace platform
