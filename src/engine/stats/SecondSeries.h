// Per-second statistics: 60 one-second buckets indexed by (engine clock seconds) mod 60, written
// by one connection thread per series and read by the interface thread without locks. Writers
// are O(1) in the common case; readers never write, they only skip buckets that are stale.
#pragma once
#include "engine/base/RelaxedAtomic.h"

#include <cstdint>

constexpr int kSeriesBuckets = 60;
constexpr std::uint32_t kRttNone = 0xFFFFFFFFu;  // minimum/maximum of an empty RTT bucket

// "Now" for the series: the engine clock in ms and the averaging window in whole seconds.
struct StatsClock {
    std::uint32_t nowMs;
    std::int32_t windowSeconds;  // clamped to 1..60 by the readers
};

// Second of the engine clock for `ms`.
constexpr std::uint32_t SecondOf(std::uint32_t ms) { return ms / 1000u; }

// Bytes (64-bit: 32-bit buckets wrap above ~34 Gbit/s) and packets of one direction.
struct VolumeSeries {
    RelaxedAtomic<std::uint64_t> bytes[kSeriesBuckets] = {};
    RelaxedAtomic<std::uint32_t> packets[kSeriesBuckets] = {};
    RelaxedAtomic<std::uint32_t> lastSecond{0};

    // One send or receive of `bytes` at second `s`. The series' writing thread.
    void add(std::uint32_t s, std::uint64_t byteCount);
    // Zeroes every bucket (the receiver page's Reset Display).
    void reset();
};

// Jitter samples in ms.
struct SumCountSeries {
    RelaxedAtomic<std::uint32_t> sum[kSeriesBuckets] = {};
    RelaxedAtomic<std::uint32_t> lastSecond{0};
    RelaxedAtomic<std::uint32_t> count[kSeriesBuckets] = {};

    void add(std::uint32_t s, std::uint32_t value);
};

// RTT samples in ms of a sender connection, with each bucket's smallest and largest value.
struct RttSeries {
    RelaxedAtomic<std::uint32_t> sum[kSeriesBuckets] = {};
    RelaxedAtomic<std::uint32_t> lastSecond{0};
    RelaxedAtomic<std::uint32_t> count[kSeriesBuckets] = {};
    RelaxedAtomic<std::uint32_t> minimum[kSeriesBuckets] = {};
    RelaxedAtomic<std::uint32_t> maximum[kSeriesBuckets] = {};

    void add(std::uint32_t s, std::uint32_t value);
};

// Sequence errors.
struct CounterSeries {
    RelaxedAtomic<std::uint32_t> lastSecond{0};
    RelaxedAtomic<std::uint32_t> count[kSeriesBuckets] = {};

    void add(std::uint32_t s);
};

// Visits the buckets of the averaging window (the N whole seconds before the current one) that
// hold data of their own second: buckets of seconds after `lastSecond`, or more than 59 seconds
// before it, are stale and skipped (as if cleared). fn(bucketIndex). Any thread.
template <class Fn>
void ForEachWindowBucket(std::uint32_t lastSecond, const StatsClock& clock, Fn fn) {
    const std::int32_t n = clock.windowSeconds < 1 ? 1 : (clock.windowSeconds > 60 ? 60 : clock.windowSeconds);
    const std::int64_t s = SecondOf(clock.nowMs);
    const std::int64_t last = lastSecond;
    for (std::int64_t t = s - n; t < s; ++t) {
        if (t < 0 || t > last || last - t >= kSeriesBuckets) continue;
        fn(static_cast<int>(t % kSeriesBuckets));
    }
}

// The window length the readers use: `windowSeconds` clamped to 1..60.
constexpr std::int32_t WindowLength(const StatsClock& clock) {
    return clock.windowSeconds < 1 ? 1 : (clock.windowSeconds > 60 ? 60 : clock.windowSeconds);
}
