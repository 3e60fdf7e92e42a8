/*
 * Samples the window throughput of each connection into the graph rings. The bit rates computed
 * from the volume series go to the current ring slot and the packet rates to the live record, then
 * the two totals are added. The shared index advances last, so one slot number stands for the same
 * sample in every ring.
 */
#include "engine/stats/ConnectionHistory.h"

#include "engine/stats/RuntimeRecords.h"

std::array<ConnectionHistory, kHistoryEntries> g_History;
std::int32_t g_RingIndex = 0;
ThroughputRing g_SentTotalRing{};
ThroughputRing g_ReceivedTotalRing{};

namespace {

// Sum of two rates that may each be -1.0 (none); -1.0 when both are.
double addRates(double a, double b) {
    if (a < 0.0 && b < 0.0) return -1.0;
    // A lone -1.0 has to count as zero: 800.0 and -1.0 give 800.0, not 799.0.
    return (a > 0.0 ? a : 0.0) + (b > 0.0 ? b : 0.0);
}

template <class Record>
void sampleEntry(ConnectionHistory& h, Record& record, int slot, const StatsClock& clock) {
    double bitRate = -1.0;
    double packetRate = -1.0;
    // Gate -1 computes the rates in any status, so a stopped connection records -1.0 once its
    // window is empty instead of repeating its last rate.
    GetThroughput(h.sentSeries, &bitRate, &packetRate, -1, clock);
    h.txRing[slot] = bitRate;
    record.txPacketRate = packetRate;
    GetThroughput(h.receivedSeries, &bitRate, &packetRate, -1, clock);
    h.rxRing[slot] = bitRate;
    record.rxPacketRate = packetRate;
}

}  // namespace

void SampleThroughputRings(const StatsClock& clock) {
    const int slot = g_RingIndex >= 0 && g_RingIndex < kRingSamples ? g_RingIndex : 0;
    for (int n = 0; n < kConnectionCount; ++n) {
        sampleEntry(g_History[n], g_SenderRecords[n], slot, clock);
        sampleEntry(g_History[kReceiverHistoryBase + n], g_ReceiverRecords[n], slot, clock);
    }
    g_SentTotalRing[slot] = addRates(GetTotalThroughput(TotalKind::SenderSent, clock),
                                     GetTotalThroughput(TotalKind::ReceiverSent, clock));
    g_ReceivedTotalRing[slot] = addRates(GetTotalThroughput(TotalKind::SenderReceived, clock),
                                         GetTotalThroughput(TotalKind::ReceiverReceived, clock));
    g_RingIndex = slot + 1 < kRingSamples ? slot + 1 : 0;
}
