/*
 * Sets the volume booked in one-second bins against what the rate allows since the window start,
 * and turns the gap into a permitted size or a delay. Booking drives the window: AddVolumeUs calls
 * Advance, which opens the next bin or, once the window is full, drops the oldest one and moves
 * the start by a second. The queries change nothing, so their answers are right only after InitUs
 * and once the previous send has been booked.
 */
#include "engine/pacing/CRateRegulator.h"

#include "common/Trace.h"

#include <algorithm>
#include <cmath>

using platform::msDiff;

namespace {

constexpr std::int64_t kBinUs = 1'000'000;

}  // namespace

void CRateRegulator::Init(std::int32_t rate, std::int32_t windowBinsArg, std::uint8_t adjust,
                          std::uint8_t unitPackets, bool kbit1024, std::uint32_t nowMs) {
    InitUs(rate, windowBinsArg, adjust, unitPackets, kbit1024, usOf(nowMs));
}

void CRateRegulator::InitUs(std::int32_t rate, std::int32_t windowBinsArg, std::uint8_t adjust,
                            std::uint8_t unitPackets, bool kbit1024, std::uint64_t nowUs) {
    active = 1;
    // The rate is kept per millisecond in the unit that is booked: 8 kbit/s gives 1 byte (1.024
    // with 1,024-bit units), 500 packets per second give 0.5 packets.
    if (unitPackets != 0)
        ratePerMs = rate / 1000.0;
    else
        ratePerMs = rate * (kbit1024 ? 1024.0 : 1000.0) / 8000.0;
    for (auto& b : bins) b = 0;
    // A window outside the bins would index past them.
    windowBins = std::clamp(windowBinsArg, 1, kMaxBins);
    // Bins count from 1, so the one being filled is bins[currentBin - 1].
    currentBin = 1;
    windowStart = static_cast<std::uint32_t>(nowUs / 1000u);
    windowStartSubUs = static_cast<std::uint32_t>(nowUs % 1000u);
    adjustDelay = adjust;
    packetsUnit = unitPackets;
}

void CRateRegulator::RestartUs(std::uint64_t nowUs) {
    for (auto& b : bins) b = 0;
    currentBin = 1;
    windowStart = static_cast<std::uint32_t>(nowUs / 1000u);
    windowStartSubUs = static_cast<std::uint32_t>(nowUs % 1000u);
}

// For a window started at 5 ms + 300 us, an instant of 7,100 us gives 2 * 1000 + 100 - 300 = 1,800
// us.
std::int64_t CRateRegulator::elapsedUs(std::uint64_t tUs) const {
    const std::int32_t ms = msDiff(windowStart, static_cast<std::uint32_t>(tUs / 1000u));
    return std::int64_t{ms} * 1000 + static_cast<std::int64_t>(tUs % 1000u) - windowStartSubUs.load();
}

void CRateRegulator::Advance(std::uint64_t tUs) {
    const std::int32_t n = windowBins;
    // An instant exactly on a bin's end still belongs to it: 1,000,000 us stays in bin 1,
    // 1,000,001 us opens bin 2. After a long silence the loop passes through several bins and
    // leaves them empty.
    while (elapsedUs(tUs) > currentBin * kBinUs) {
        if (currentBin + 1 <= n) {
            currentBin = currentBin + 1;
            continue;
        }
        // The expected volume drops by one second of rate as the window slides; what the
        // leaving second booked beyond that was sent ahead of time and stays booked, or the
        // sender would make it up again in a burst.
        const double perSecond = std::floor(ratePerMs * 1000.0);
        const double leaving = bins[0].load();
        // At 1 byte per ms, a leaving bin of 1,500 keeps 500 booked; one of 800 keeps nothing, and
        // its unused 200 are lost rather than saved up.
        const auto excess = leaving > perSecond ? static_cast<std::uint32_t>(leaving - perSecond) : 0u;
        for (std::int32_t i = 1; i < n; ++i) bins[i - 1] = bins[i].load();
        bins[n - 1] = 0;
        // Added only after the shift, which would otherwise overwrite it.
        bins[0].add(excess);
        currentBin = n;
        windowStart = windowStart + 1000u;
    }
}

void CRateRegulator::AddVolume(std::uint32_t start, std::uint32_t volume, std::uint32_t nowMs) {
    AddVolumeUs(usOf(start), volume, usOf(nowMs));
}

void CRateRegulator::AddVolumeUs(std::uint64_t startUs, std::uint32_t volume, std::uint64_t nowUs) {
    // The window is moved to the start of the send, not its end, so that the first share falls in
    // the bin where the send began.
    Advance(startUs);
    RelaxedAtomic<std::uint32_t>& first = bins[currentBin - 1];
    const std::int64_t endUs = currentBin * kBinUs;
    if (elapsedUs(nowUs) <= endUs || packetsUnit != 0) {
        // A send within one bin, or any send in packets unit: one packet, or its bytes.
        first.add(packetsUnit != 0 ? 1u : volume);
        WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() %d (Integral second %d is %d octets)",
                   static_cast<int>(volume), currentBin.load(), static_cast<int>(first.load()));
        return;
    }
    // The send spans bins: spread it at its own per-ms rate.
    const std::int64_t startAt = elapsedUs(startUs);
    const std::int64_t spanMs = (elapsedUs(nowUs) - startAt) / 1000;
    // Example: 5,000 bytes sent from 500 ms to 3,000 ms go at 2 bytes per ms. In a window of three
    // bins or more, bin 1 gets 500 * 2 = 1,000, bin 2 gets 2,000 and bin 3 the last 2,000.
    const double r = static_cast<double>(volume) / static_cast<double>(spanMs > 0 ? spanMs : 1);
    const auto part = static_cast<std::uint32_t>((endUs - startAt) / 1000) * static_cast<std::uint32_t>(r);
    first.add(part);
    WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() (partial #1 at %d is %d octets => %d) total %d ",
               currentBin.load(), static_cast<int>(part), static_cast<int>(first.load()),
               static_cast<int>(volume));
    volume -= part;
    // From here startUs only marks the second being booked; Advance may slide the window, so the
    // current bin is looked up again after each step.
    startUs += kBinUs;
    Advance(startUs);
    // No booking exceeds the send's volume, so a larger per-second figure never fills a bin.
    const auto perSecond = static_cast<std::uint32_t>(std::min(r * 1000.0, 4294967295.0));
    // perSecond 0 (a slow send of a few bytes) would never consume the volume.
    while (perSecond > 0 && static_cast<double>(volume) > r * 1000.0) {
        bins[currentBin - 1] = perSecond;
        WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() (partial #x at %d is %d octets => %d)",
                   currentBin.load(), static_cast<int>(perSecond), static_cast<int>(perSecond));
        startUs += kBinUs;
        Advance(startUs);
        volume -= perSecond;
    }
    // The last bin also takes the fractions cut from the rate above, so that the shares add up to
    // the volume of the send.
    bins[currentBin - 1] = volume;
    WriteTrace(TraceLevel::Regulation, "Fmill:Cnx AddVolume() (final at %d is %d octets => %d)",
               currentBin.load(), static_cast<int>(volume), static_cast<int>(volume));
}

// Summed in 64 bits, since sixty full 32-bit bins would overflow a 32-bit total.
std::uint64_t CRateRegulator::bookedVolume() const {
    std::uint64_t sent = 0;
    const std::int32_t last = std::clamp(currentBin.load(), 0, kMaxBins);
    for (std::int32_t i = 0; i < last; ++i) sent += bins[i].load();
    return sent;
}

std::uint64_t CRateRegulator::expectedVolume(std::uint64_t nowUs) const {
    const std::int64_t elapsed = elapsedUs(nowUs);
    // Before the window start nothing is expected; a negative value must not reach the unsigned
    // conversion.
    if (elapsed <= 0) return 0;
    return static_cast<std::uint64_t>(std::floor(static_cast<double>(elapsed) * ratePerMs.load() / 1000.0));
}

std::uint32_t CRateRegulator::GetVolume(std::uint32_t maxPacketSize, std::uint32_t nowMs) const {
    const std::uint64_t expected = expectedVolume(usOf(nowMs));
    const std::uint64_t sent = bookedVolume();
    // Tested before the unsigned subtraction below, which would wrap to a huge allowance.
    if (sent > expected) return 0;
    const auto volume = static_cast<std::uint32_t>(std::min<std::uint64_t>(expected - sent, maxPacketSize));
    WriteTrace(TraceLevel::Regulation, "Fmill:GetVolume() dwVolumeSent %d expected %d -> %d bytes",
               static_cast<int>(sent), static_cast<int>(expected), static_cast<int>(volume));
    return volume;
}

// Ahead of the rate, the wait is the excess divided by the rate: 100 bytes too many at 2 bytes per
// ms give 50 ms. Exactly on the rate, it is the time of one unit; behind it, 0.
std::int32_t CRateRegulator::GetDelay(std::uint32_t nowMs) const {
    const std::uint64_t expected = expectedVolume(usOf(nowMs));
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

std::int64_t CRateRegulator::GetDelayUs(std::uint64_t nowUs) const {
    const double rate = ratePerMs;
    if (!(rate > 0.0)) return 0;
    const std::uint64_t sent = bookedVolume();
    // The instant the expected volume reaches what was booked, on the window's clock.
    const double dueUs = std::ceil(static_cast<double>(sent) * 1000.0 / rate);
    // With 1,500 bytes booked at 1 byte per ms, the due instant is 1,500,000 us; asked at
    // 1,499,400 us, the answer is 600.
    const double delay = dueUs - static_cast<double>(elapsedUs(nowUs));
    constexpr double kLongestUs = 2147483647.0 * 1000.0;
    const std::int64_t us = delay > 0.0 ? static_cast<std::int64_t>(std::min(delay, kLongestUs)) : 0;
    if (FlowmillTrace().enabled(TraceLevel::Regulation))
        WriteTrace(TraceLevel::Regulation, "Fmill:GetDelay() volume sent %d expected %d -> delay %d ms",
                   static_cast<int>(sent), static_cast<int>(expectedVolume(nowUs)), static_cast<int>(us / 1000));
    return us;
}
