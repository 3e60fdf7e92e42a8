// Whole-run totals of one connection's per-second series, taken second by second as each second
// completes, so a run longer than the series' 60 seconds keeps every second. Driver thread only.
#pragma once
#include <cstdint>
#include <vector>

#include "engine/base/Side.h"

class SeriesTally {
public:
    SeriesTally(Side side, int n) : m_side(side), m_n(n) {}

    // Adds the buckets of engine-clock second `s` (a second no thread writes any more).
    void takeSecond(std::uint32_t s);

    std::vector<std::uint64_t> bytesPerSecond;  // the main direction (sender sent, receiver received)
    std::uint64_t sequenceErrors = 0;
    std::uint64_t jitterSum = 0;   // ms
    std::uint64_t jitterCount = 0;
    std::uint64_t rttSum = 0;      // ms; sender only
    std::uint64_t rttCount = 0;
    std::uint32_t rttMin = 0xFFFFFFFFu;
    std::uint32_t rttMax = 0;

private:
    Side m_side;
    int m_n;
};
