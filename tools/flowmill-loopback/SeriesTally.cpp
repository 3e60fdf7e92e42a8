/*
 * Adds one finished second of a connection's ring-buffered series to running totals, reading
 * sender or receiver globals by side. Each series is checked separately, since its own last second
 * decides whether the bucket is still valid.
 */
#include "SeriesTally.h"

#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeStats.h"

namespace {

// Bucket of second `s` when it still holds that second's values, else -1.
int bucketFor(std::uint32_t lastSecond, std::uint32_t s) {
    // With 60 buckets and lastSecond 130, second 71 is still in bucket 11, but second 70 is
    // refused because 130 has reused bucket 10.
    if (s > lastSecond || lastSecond - s >= static_cast<std::uint32_t>(kSeriesBuckets)) return -1;
    return static_cast<int>(s % kSeriesBuckets);
}

}  // namespace

void SeriesTally::takeSecond(std::uint32_t s) {
    const bool sender = m_side == Side::Sender;
    const VolumeSeries& volume = sender ? g_History[m_n].sentSeries : g_History[kReceiverHistoryBase + m_n].receivedSeries;
    int b = bucketFor(volume.lastSecond, s);
    // A missing second still adds a 0, so entries stay aligned with the calls.
    bytesPerSecond.push_back(b < 0 ? 0 : volume.bytes[b].load());

    const CounterSeries& seq = sender ? g_SenderSeqErrors[m_n] : g_ReceiverSeqErrors[m_n];
    if ((b = bucketFor(seq.lastSecond, s)) >= 0) sequenceErrors += seq.count[b];

    const SumCountSeries& jitter = sender ? g_SenderJitter[m_n] : g_ReceiverJitter[m_n];
    if ((b = bucketFor(jitter.lastSecond, s)) >= 0) {
        jitterSum += jitter.sum[b];
        jitterCount += jitter.count[b];
    }
    if (!sender) return;
    const RttSeries& rtt = g_SenderRtt[m_n];
    if ((b = bucketFor(rtt.lastSecond, s)) >= 0 && rtt.count[b] != 0) {
        rttSum += rtt.sum[b];
        rttCount += rtt.count[b];
        // kRttNone marks a bucket without an extreme and must not enter the comparison.
        if (rtt.minimum[b] != kRttNone && rtt.minimum[b] < rttMin) rttMin = rtt.minimum[b];
        if (rtt.maximum[b] != kRttNone && rtt.maximum[b] > rttMax) rttMax = rtt.maximum[b];
    }
}
