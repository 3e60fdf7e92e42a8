#include "engine/stats/SecondSeries.h"

namespace {

// Moves a series to second `s`: clears the buckets of the seconds skipped since `last` (all of
// them after a pause of 60 s or more, or when the clock wrapped and went back), so that no
// value older than 60 seconds survives. Returns false when `s` is the series' current second.
template <class ClearFn>
bool enterSecond(std::uint32_t last, std::uint32_t s, ClearFn clear) {
    if (s == last) return false;
    if (s < last || s - last > kSeriesBuckets) {
        for (int i = 0; i < kSeriesBuckets; ++i) clear(i);
    } else {
        for (std::uint32_t t = last + 1; t < s; ++t) clear(static_cast<int>(t % kSeriesBuckets));
    }
    return true;
}

int bucketOf(std::uint32_t s) { return static_cast<int>(s % kSeriesBuckets); }

}  // namespace

void VolumeSeries::add(std::uint32_t s, std::uint64_t byteCount) {
    const int i = bucketOf(s);
    if (!enterSecond(lastSecond, s, [this](int k) { bytes[k] = 0; packets[k] = 0; })) {
        bytes[i].add(byteCount);
        packets[i].add(1);
        return;
    }
    bytes[i] = byteCount;
    packets[i] = 1;
    lastSecond = s;
}

void VolumeSeries::reset() {
    for (int i = 0; i < kSeriesBuckets; ++i) {
        bytes[i] = 0;
        packets[i] = 0;
    }
}

void SumCountSeries::add(std::uint32_t s, std::uint32_t value) {
    const int i = bucketOf(s);
    if (!enterSecond(lastSecond, s, [this](int k) { sum[k] = 0; count[k] = 0; })) {
        sum[i].add(value);
        count[i].add(1);
        return;
    }
    sum[i] = value;
    count[i] = 1;
    lastSecond = s;
}

void RttSeries::add(std::uint32_t s, std::uint32_t value) {
    const int i = bucketOf(s);
    const auto clear = [this](int k) {
        sum[k] = 0;
        count[k] = 0;
        minimum[k] = kRttNone;
        maximum[k] = kRttNone;
    };
    if (!enterSecond(lastSecond, s, clear)) {
        sum[i].add(value);
        count[i].add(1);
        if (minimum[i] == kRttNone || value < minimum[i]) minimum[i] = value;
        if (maximum[i] == kRttNone || value > maximum[i]) maximum[i] = value;
        return;
    }
    sum[i] = value;
    count[i] = 1;
    minimum[i] = value;
    maximum[i] = value;
    lastSecond = s;
}

void CounterSeries::add(std::uint32_t s) {
    const int i = bucketOf(s);
    if (!enterSecond(lastSecond, s, [this](int k) { count[k] = 0; })) {
        count[i].add(1);
        return;
    }
    count[i] = 1;
    lastSecond = s;
}
