/*
 * Derives the 32-bit millisecond tick from a 64-bit nanosecond reading; 4,294,967,296 ms becomes
 * 0, so compare ticks by modular difference.
 */
#include "platform/Clock.h"

#include <ctime>

namespace platform {

std::uint64_t NowNs() {
    timespec ts{};
    ::clock_gettime(CLOCK_MONOTONIC, &ts);
    return static_cast<std::uint64_t>(ts.tv_sec) * 1'000'000'000ull + static_cast<std::uint64_t>(ts.tv_nsec);
}

std::uint32_t NowMs() { return static_cast<std::uint32_t>(NowNs() / 1'000'000ull); }

std::uint32_t TickCount() { return NowMs(); }

}  // namespace platform
