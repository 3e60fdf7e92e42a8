// The millisecond clock of the engine and its modular arithmetic. Pure; any thread.
#pragma once
#include <cstdint>

namespace platform {

// CLOCK_MONOTONIC in milliseconds, truncated to 32 bits (wraps every ~49.7 days).
std::uint32_t NowMs();

// Tick count: the same clock (start acknowledgements and ICMP stamps use it).
std::uint32_t TickCount();

// Milliseconds from `from` to `to`, modulo 2^32 (correct across a wrap).
constexpr std::uint32_t msElapsed(std::uint32_t from, std::uint32_t to) { return to - from; }

// Signed distance from `from` to `to`: negative when `to` lies before `from` (within 2^31 ms).
constexpr std::int32_t msDiff(std::uint32_t from, std::uint32_t to) {
    return static_cast<std::int32_t>(to - from);
}

// True when `t` has reached `deadline` (both on the wrapping clock, within 2^31 ms).
constexpr bool msReached(std::uint32_t t, std::uint32_t deadline) { return msDiff(deadline, t) >= 0; }

// Monotonic time in nanoseconds (for deadline waits and benchmarks).
std::uint64_t NowNs();

// The same clock in microseconds; NowMs() is its value / 1000 truncated to 32 bits.
inline std::uint64_t NowUs() { return NowNs() / 1000u; }

}  // namespace platform
