// Per-connection history for the graphs: the sent and received volume series and one throughput
// ring per direction. Entry n is sender connection n, entry 16 + n receiver connection n. The
// rings are written and drawn by the interface thread only (one sample a second).
#pragma once
#include "engine/stats/RuntimeStats.h"
#include "engine/stats/SecondSeries.h"

#include <array>
#include <cstdint>

constexpr int kRingSamples = 19800;

// One throughput sample per second in bit/s (-1.0 when nothing moved). Interface thread only.
using ThroughputRing = std::array<double, kRingSamples>;

struct ConnectionHistory {
    VolumeSeries sentSeries;
    VolumeSeries receivedSeries;
    ThroughputRing txRing{};
    ThroughputRing rxRing{};
};

constexpr int kHistoryEntries = 32;
constexpr int kReceiverHistoryBase = 16;

extern std::array<ConnectionHistory, kHistoryEntries> g_History;

// The position written next in every ring (0..19,799; the one before it holds the newest sample).
extern std::int32_t g_RingIndex;
// All-connection rings: sender plus receiver sent, and sender plus receiver received.
extern ThroughputRing g_SentTotalRing;
extern ThroughputRing g_ReceivedTotalRing;

// The main timer's once-a-second step: the window bit rate of each entry's sent and received
// series (-1.0 when nothing moved) into slot g_RingIndex of its txRing and rxRing, the packet
// rates into the live record's txPacketRate and rxPacketRate, the all-connection sent and
// received rates into the two total rings; then g_RingIndex moves on, wrapping after 19,799.
// Interface thread only.
void SampleThroughputRings(const StatsClock& clock = StatsNow());
