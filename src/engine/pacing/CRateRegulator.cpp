#include "engine/pacing/CRateRegulator.h"

#include "common/Trace.h"

#include <algorithm>
#include <cmath>

using platform::msDiff;

void CRateRegulator::Init(std::int32_t rate, std::int32_t windowBinsArg, std::uint8_t adjust,
                          std::uint8_t unitPackets, bool kbit1024, std::uint32_t nowMs) {
    active = 1;
    if (unitPackets != 0)
        ratePerMs = rate / 1000.0;
    else
        ratePerMs = rate * (kbit1024 ? 1024.0 : 1000.0) / 8000.0;
    for (auto& b : bins) b = 0;
    // A window outside the bins would index past them.
    windowBins = std::clamp(windowBinsArg, 1, kMaxBins);
    currentBin = 1;
    windowStart = nowMs;
    adjustDelay = adjust;
    packetsUnit = unitPackets;
}

std::uint32_t CRateRegulator::currentBinEnd() const {
    return windowStart + static_cast<std::uint32_t>(currentBin) * 1000u;
}

void CRateRegulator::Advance(std::uint32_t t) {
    const std::int32_t n = windowBins;
    while (msDiff(currentBinEnd(), t) > 0) {
        if (currentBin + 1 <= n) {
            currentBin = currentBin + 1;
            continue;
        }
        for (std::int32_t i = 1; i < n; ++i) bins[i - 1] = bins[i].load();
        bins[n - 1] = 0;
        currentBin = n;
        windowStart = windowStart + 1000u;
    }
}

void CRateRegulator::AddVolume(std::uint32_t start, std::uint32_t volume, std::uint32_t nowMs) {
    Advance(start);
    RelaxedAtomic<std::uint32_t>& first = bins[currentBin - 1];
    const std::uint32_t end = currentBinEnd();
    if (msDiff(end, nowMs) <= 0 || packetsUnit != 0) {
        // A send within one bin, or any send in packets unit: one packet, or its bytes.
        first.add(packetsUnit != 0 ? 1u : volume);
        WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() %d (Integral second %d is %d octets)",
                   static_cast<int>(volume), currentBin.load(), static_cast<int>(first.load()));
        return;
    }
    // The send spans bins: spread it at its own per-ms rate.
    const double r = static_cast<double>(volume) / static_cast<double>(nowMs - start);
    const auto part = static_cast<std::uint32_t>(msDiff(start, end)) * static_cast<std::uint32_t>(r);
    first.add(part);
    WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() (partial #1 at %d is %d octets => %d) total %d ",
               currentBin.load(), static_cast<int>(part), static_cast<int>(first.load()),
               static_cast<int>(volume));
    volume -= part;
    start += 1000;
    Advance(start);
    // No booking exceeds the send's volume, so a larger per-second figure never fills a bin.
    const auto perSecond = static_cast<std::uint32_t>(std::min(r * 1000.0, 4294967295.0));
    // perSecond 0 (a slow send of a few bytes) would never consume the volume.
    while (perSecond > 0 && static_cast<double>(volume) > r * 1000.0) {
        bins[currentBin - 1] = perSecond;
        WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() (partial #x at %d is %d octets => %d)",
                   currentBin.load(), static_cast<int>(perSecond), static_cast<int>(perSecond));
        start += 1000;
        Advance(start);
        volume -= perSecond;
    }
    bins[currentBin - 1] = volume;
    WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() (final at %d is %d octets => %d)",
               currentBin.load(), static_cast<int>(volume), static_cast<int>(volume));
}

std::uint64_t CRateRegulator::bookedVolume() const {
    std::uint64_t sent = 0;
    const std::int32_t last = std::clamp(currentBin.load(), 0, kMaxBins);
    for (std::int32_t i = 0; i < last; ++i) sent += bins[i].load();
    return sent;
}

std::uint64_t CRateRegulator::expectedVolume(std::uint32_t nowMs) const {
    return static_cast<std::uint64_t>(std::floor((nowMs - windowStart) * ratePerMs.load()));
}

std::uint32_t CRateRegulator::GetVolume(std::uint32_t maxPacketSize, std::uint32_t nowMs) const {
    const std::uint64_t expected = expectedVolume(nowMs);
    const std::uint64_t sent = bookedVolume();
    if (sent > expected) return 0;
    const auto volume = static_cast<std::uint32_t>(std::min<std::uint64_t>(expected - sent, maxPacketSize));
    WriteTrace(TraceLevel::Regulation, "Fmill:GetVolume() dwVolumeSent %d expected %d -> %d bytes",
               static_cast<int>(sent), static_cast<int>(expected), static_cast<int>(volume));
    return volume;
}

std::int32_t CRateRegulator::GetDelay(std::uint32_t nowMs) const {
    const std::uint64_t expected = expectedVolume(nowMs);
    const std::uint64_t sent = bookedVolume();
    const double rate = ratePerMs;
    std::int32_t delay = 0;
    if (rate > 0.0) {
        constexpr double kLongest = 2147483647.0;
        if (sent > expected)
            delay = static_cast<std::int32_t>(std::min(static_cast<double>(sent - expected) / rate, kLongest));
        else if (sent == expected)
            delay = static_cast<std::int32_t>(std::min(1.0 / rate, kLongest));
    }
    WriteTrace(TraceLevel::Regulation, "Fmill:GetDelay() volume sent %d expected %d -> delay %d ms",
               static_cast<int>(sent), static_cast<int>(expected), delay);
    return delay;
}
