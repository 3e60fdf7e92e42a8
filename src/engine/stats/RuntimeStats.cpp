/*
 * Turns traffic events into per-second buckets and reads them back as figures over a window of
 * whole seconds. A writer adds its event to the bucket of the clock's second; the volume writers
 * also raise the record's running totals, and the two receive writers then refresh the record's
 * window figures. The readers leave out the current, unfinished second, so a new sample counts
 * once its second has passed. Calls given the same clock value work on the same window.
 */
#include "engine/stats/RuntimeStats.h"

#include "engine/stats/ConnectionHistory.h"
#include "engine/stats/RuntimeRecords.h"
#include "core/ContextBlock.h"
#include "platform/Clock.h"

std::array<SumCountSeries, 16> g_SenderJitter;
std::array<SumCountSeries, 16> g_ReceiverJitter;
std::array<RttSeries, 16> g_SenderRtt;
std::array<CounterSeries, 16> g_SenderSeqErrors;
std::array<CounterSeries, 16> g_ReceiverSeqErrors;

namespace {

bool gateOpen(std::int32_t gate) { return gate == 1 || gate == -1; }

// Window sums of a (sum, count) series.
template <class Series>
void windowMean(const Series& series, double* mean, std::int32_t gate, const StatsClock& clock) {
    // A closed gate returns without touching `*mean`, so the caller's variable must already hold a
    // usable value.
    if (!gateOpen(gate)) return;
    double sum = 0.0;
    std::int64_t count = 0;
    // With the clock at 65,400 ms and a window of 3 s this visits seconds 62, 63 and 64, that is
    // buckets 2, 3 and 4. If the series was last written in second 63, bucket 4 is skipped as
    // stale.
    ForEachWindowBucket(series.lastSecond, clock, [&](int i) {
        sum += series.sum[i];
        count += series.count[i];
    });
    *mean = count >= 1 ? sum / static_cast<double>(count) : -1.0;
}

}  // namespace

std::int32_t AveragingWindowSeconds() {
    // The window formula needs 1..60 whole seconds; a context may hold anything.
    const std::int32_t n = g_Context.averagingWindowSeconds;
    // 0 becomes 1, which also keeps the window from being a zero divisor, and 90 becomes 60, the
    // number of buckets a series has.
    return n < 1 ? 1 : (n > kSeriesBuckets ? kSeriesBuckets : n);
}

StatsClock StatsNow() { return StatsClock{platform::NowMs(), AveragingWindowSeconds()}; }

void AddSentVolume(int n, std::int32_t bytes, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    SenderRuntimeRecord& r = g_SenderRecords[n];
    const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes));
    r.packetsSent.add(1);
    r.bytesSent.add(v);
    g_History[n].sentSeries.add(SecondOf(clock.nowMs), v);
}

void AddReceivedVolume(int n, std::int32_t bytes, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    SenderRuntimeRecord& r = g_SenderRecords[n];
    const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes));
    r.packetsReceived.add(1);
    r.bytesReceived.add(v);
    // The same clock serves this add and the window reads below, so both agree on which second is
    // the current one.
    g_History[n].receivedSeries.add(SecondOf(clock.nowMs), v);
    if (r.bytesReceived == 0 && r.packetsReceived == 0) return;
    // Starts from the stored mean because the gate here is the row's status: when it is closed,
    // the old value is written back unchanged.
    double value = r.jitterMean;
    GetWindowMean(g_SenderJitter[n], &value, r.status, clock);
    r.jitterMean = value;
    value = r.sequenceErrors;
    GetWindowCount(g_SenderSeqErrors[n], &value, -1, clock);
    r.sequenceErrors = value;
    // These figures are refreshed on a receive, so when traffic stops nothing in this function
    // lets them decay; the record keeps the last ones.
    value = r.rttMean;
    GetWindowMean(g_SenderRtt[n], &value, -1, clock);
    r.rttMean = value;
}

void AddReceiverSentVolume(int n, std::int32_t bytes, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    ReceiverRuntimeRecord& r = g_ReceiverRecords[n];
    const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes));
    r.packetsSent.add(1);
    r.bytesSent.add(v);
    // Receiver entries follow the sender entries in g_History: receiver connection 3 uses entry
    // 19. Without the base its volume would land in sender 3's series, which another thread
    // writes.
    g_History[kReceiverHistoryBase + n].sentSeries.add(SecondOf(clock.nowMs), v);
}

void AddReceiverReceivedVolume(int n, std::int32_t bytes, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    ReceiverRuntimeRecord& r = g_ReceiverRecords[n];
    const auto v = static_cast<std::uint64_t>(static_cast<std::int64_t>(bytes));
    r.packetsReceived.add(1);
    r.bytesReceived.add(v);
    g_History[kReceiverHistoryBase + n].receivedSeries.add(SecondOf(clock.nowMs), v);
    double value = r.jitterMean;
    GetWindowMean(g_ReceiverJitter[n], &value, -1, clock);
    r.jitterMean = value;
    value = r.sequenceErrors;
    GetWindowCount(g_ReceiverSeqErrors[n], &value, -1, clock);
    r.sequenceErrors = value;
}

void AddJitterSample(Side side, int n, std::uint32_t ms, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    (side == Side::Sender ? g_SenderJitter : g_ReceiverJitter)[n].add(SecondOf(clock.nowMs), ms);
}

void AddRttValue(int n, std::uint32_t ms, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    g_SenderRtt[n].add(SecondOf(clock.nowMs), ms);
}

void AddSequenceError(Side side, int n, const StatsClock& clock) {
    if (!IsConnectionIndex(n)) return;
    (side == Side::Sender ? g_SenderSeqErrors : g_ReceiverSeqErrors)[n].add(SecondOf(clock.nowMs));
}

void GetThroughput(const VolumeSeries& series, double* bitRate, double* packetRate, std::int32_t gate,
                   const StatsClock& clock) {
    // Both outputs stay as the caller set them when the gate is closed.
    if (!gateOpen(gate)) return;
    double bytes = 0.0;
    std::int64_t packets = 0;
    ForEachWindowBucket(series.lastSecond, clock, [&](int i) {
        bytes += static_cast<double>(series.bytes[i].load());
        packets += series.packets[i];
    });
    // The divisor is the full window even when few buckets hold data: 1,000 bytes in one second of
    // a 3 s window give 1,000 x 8 / 3, about 2,667 bit/s.
    const std::int32_t n = WindowLength(clock);
    *bitRate = bytes == 0.0 ? -1.0 : bytes * 8.0 / n;
    // The division is done on integers before the cast: 7 packets in 3 s give 2.0. With 2 packets
    // in 3 s the result is 0.0, which differs from the -1.0 of an empty window.
    if (packetRate != nullptr) *packetRate = packets == 0 ? -1.0 : static_cast<double>(packets / n);
}

void GetWindowMean(const SumCountSeries& series, double* mean, std::int32_t gate, const StatsClock& clock) {
    windowMean(series, mean, gate, clock);
}

void GetWindowMean(const RttSeries& series, double* mean, std::int32_t gate, const StatsClock& clock) {
    windowMean(series, mean, gate, clock);
}

void GetWindowCount(const CounterSeries& series, double* total, std::int32_t gate, const StatsClock& clock) {
    if (!gateOpen(gate)) return;
    // Unlike a mean, an empty window is a real answer here, no errors, so the result is 0.0 and
    // not -1.0.
    std::int64_t count = 0;
    ForEachWindowBucket(series.lastSecond, clock, [&](int i) { count += series.count[i]; });
    *total = count >= 1 ? static_cast<double>(count) : 0.0;
}

double GetTotalThroughput(TotalKind kind, const StatsClock& clock) {
    // The kind is split into two choices, which half of g_History and which series: ReceiverSent
    // reads sentSeries of the entries from 16 on.
    const bool receiverSide = kind == TotalKind::ReceiverSent || kind == TotalKind::ReceiverReceived;
    const bool sent = kind == TotalKind::SenderSent || kind == TotalKind::ReceiverSent;
    double bytes = 0.0;
    for (int n = 0; n < kConnectionCount; ++n) {
        const ConnectionHistory& h = g_History[(receiverSide ? kReceiverHistoryBase : 0) + n];
        const VolumeSeries& s = sent ? h.sentSeries : h.receivedSeries;
        // Each series is checked against its own last second, so a connection that went idle drops
        // out of the total without anyone clearing its buckets.
        ForEachWindowBucket(s.lastSecond, clock, [&](int i) { bytes += static_cast<double>(s.bytes[i].load()); });
    }
    return bytes == 0.0 ? -1.0 : bytes * 8.0 / WindowLength(clock);
}
