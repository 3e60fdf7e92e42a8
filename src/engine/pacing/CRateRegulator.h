// Keeps one connection's traffic under a kbit/s or packets-per-second limit: books each send in
// one-second bins over a sliding window and answers how much may be sent now (size mode) or how
// long to wait before the next packet (delay mode). Owned by the send routine's thread; the copy
// in the runtime record is read by other threads, hence relaxed-atomic fields.
#pragma once
#include "engine/base/RelaxedAtomic.h"
#include "platform/Clock.h"

#include <cstdint>

class CRateRegulator {
public:
    static constexpr std::int32_t kMaxBins = 60;

    CRateRegulator() = default;

    // Starts the regulator: `rate` in kbit/s (packetsUnit 0; 1 kbit = 1,024 bits when
    // `kbit1024`, the UsedUnit setting, else 1,000) or in packets per second (packetsUnit 1).
    // `windowBins` is clamped to 1..60. `adjustDelay` 1 asks GetDelay, 0 asks GetVolume.
    void Init(std::int32_t rate, std::int32_t windowBins, std::uint8_t adjustDelay,
              std::uint8_t packetsUnit, bool kbit1024, std::uint32_t nowMs = platform::NowMs());
    // The same, started at `nowUs` on the microsecond clock (NowUs): the window then starts
    // within its millisecond, so that expected volumes and delays hold to the microsecond.
    void InitUs(std::int32_t rate, std::int32_t windowBins, std::uint8_t adjustDelay, std::uint8_t packetsUnit,
                bool kbit1024, std::uint64_t nowUs);

    // Empties the window and starts it again at `nowUs`, with the same rate and units.
    void RestartUs(std::uint64_t nowUs);

    bool IsActive(std::uint8_t value) const { return active.load() == value; }
    std::uint8_t GetAdjustMode() const { return adjustDelay; }

    // Books one send of `volume` bytes that began at `startMs` (engine clock) and ended at
    // `nowMs`. In packets unit every send counts one packet, even one that spans two bins.
    void AddVolume(std::uint32_t startMs, std::uint32_t volume, std::uint32_t nowMs = platform::NowMs());
    void AddVolumeUs(std::uint64_t startUs, std::uint32_t volume, std::uint64_t nowUs);

    // Bytes that may be sent now, at most `maxPacketSize`; 0 when ahead of the limit.
    std::uint32_t GetVolume(std::uint32_t maxPacketSize, std::uint32_t nowMs = platform::NowMs()) const;

    // Milliseconds to wait before the next send.
    std::int32_t GetDelay(std::uint32_t nowMs = platform::NowMs()) const;

    // Microseconds until the expected volume reaches the booked one, the instant the next send
    // keeps the rate exactly (0 when it is due now).
    std::int64_t GetDelayUs(std::uint64_t nowUs) const;

    void CopyFrom(const CRateRegulator& other) { *this = other; }

    // Bin i (1..N) of the window; 0 outside.
    std::uint32_t bin(std::int32_t i) const { return i >= 1 && i <= kMaxBins ? bins[i - 1].load() : 0; }

    RelaxedAtomic<std::uint8_t> active{0};
    RelaxedAtomic<std::uint8_t> packetsUnit{0};
    RelaxedAtomic<std::uint8_t> adjustDelay{0};
    RelaxedAtomic<double> ratePerMs{0.0};
    RelaxedAtomic<std::uint32_t> bins[kMaxBins] = {};
    RelaxedAtomic<std::int32_t> windowBins{0};
    RelaxedAtomic<std::int32_t> currentBin{0};
    RelaxedAtomic<std::uint32_t> windowStart{0};
    RelaxedAtomic<std::uint32_t> windowStartSubUs{0};  // microseconds of the window start past windowStart

private:
    static std::uint64_t usOf(std::uint32_t ms) { return std::uint64_t{ms} * 1000u; }
    // Microseconds from the window start to `tUs` (negative before it).
    std::int64_t elapsedUs(std::uint64_t tUs) const;
    void Advance(std::uint64_t tUs);
    std::uint64_t bookedVolume() const;
    std::uint64_t expectedVolume(std::uint64_t nowUs) const;
};

static_assert(sizeof(CRateRegulator) == 272);
