// Writers and readers of the per-second statistics: the worker threads call the writers on every
// send, receive, echo, RTT or jitter sample and sequence error (no lock, no allocation); the
// pages, tables and timer call the readers for window figures. Connection n is 0..15; writers
// ignore any other n. The all-connection totals are summed from the connections' series when
// read, so the per-packet path never shares a lock between connections.
#pragma once
#include "engine/stats/SecondSeries.h"
#include "engine/base/Side.h"

#include <array>
#include <cstdint>

extern std::array<SumCountSeries, 16> g_SenderJitter;
extern std::array<SumCountSeries, 16> g_ReceiverJitter;
extern std::array<RttSeries, 16> g_SenderRtt;
extern std::array<CounterSeries, 16> g_SenderSeqErrors;
extern std::array<CounterSeries, 16> g_ReceiverSeqErrors;

// The averaging window in seconds, clamped to 1..60. Any thread.
std::int32_t AveragingWindowSeconds();
// Engine clock now with the configured window.
StatsClock StatsNow();

// ---- Writers (the connection's own thread) ----
void AddSentVolume(int n, std::int32_t bytes, const StatsClock& clock = StatsNow());
// Also refreshes the record's jitterMean (only in status 1), sequenceErrors and rttMean.
void AddReceivedVolume(int n, std::int32_t bytes, const StatsClock& clock = StatsNow());
void AddReceiverSentVolume(int n, std::int32_t bytes, const StatsClock& clock = StatsNow());
// Also refreshes the receiver record's jitterMean and sequenceErrors.
void AddReceiverReceivedVolume(int n, std::int32_t bytes, const StatsClock& clock = StatsNow());
void AddJitterSample(Side side, int n, std::uint32_t ms, const StatsClock& clock = StatsNow());
void AddRttValue(int n, std::uint32_t ms, const StatsClock& clock = StatsNow());
void AddSequenceError(Side side, int n, const StatsClock& clock = StatsNow());

// ---- Readers (any thread; they write nothing but their outputs) ----
// Each does nothing unless `gate` is 1 or -1 (callers pass -1, or a sender's status so that only
// a connection in status 1 is refreshed).

// bitRate: bytes x 8 / N over the window, -1.0 when none. packetRate (may be null): the
// integer quotient packets / N, -1.0 when none.
void GetThroughput(const VolumeSeries& series, double* bitRate, double* packetRate, std::int32_t gate,
                   const StatsClock& clock = StatsNow());
// mean: sum / count over the window, -1.0 when no sample.
void GetWindowMean(const SumCountSeries& series, double* mean, std::int32_t gate,
                   const StatsClock& clock = StatsNow());
void GetWindowMean(const RttSeries& series, double* mean, std::int32_t gate,
                   const StatsClock& clock = StatsNow());
// total: the count over the window, 0.0 when none.
void GetWindowCount(const CounterSeries& series, double* total, std::int32_t gate,
                    const StatsClock& clock = StatsNow());

enum class TotalKind : std::uint8_t { SenderSent, SenderReceived, ReceiverSent, ReceiverReceived };

// bit/s of all 16 connections of one kind over the window, -1.0 when nothing moved.
double GetTotalThroughput(TotalKind kind, const StatsClock& clock = StatsNow());
