/*
 * Produces the size, delay and content byte of successive packets and prepares the settings a run
 * draws them from. Values come from a mode switch (fixed, random, alternating, ramp); the position
 * of the last two is kept in a state object the caller passes in each time, and delays can also be
 * drawn from a law. Outside unitary mode the generators are bypassed and their state stays put.
 * MakeSendLoopSettings takes a snapshot for a run, the raise functions adjust its limits and ramp
 * steps, and the SendLoopSettings overloads draw from that copy.
 */
#include "engine/pacing/ValueGenerators.h"

#include "common/Trace.h"
#include "core/LawListLock.h"
#include "core/Laws.h"
#include "core/Settings.h"
#include "engine/pacing/SendLoopSettings.h"
#include "engine/stats/RuntimeRecords.h"

#include <cmath>
#include <limits>
#include <utility>

namespace {

constexpr std::int32_t kAutomaticContent = 0x30;

// r mod (max - min) + min for one draw r, in [min, max - 1]; 0 when min >= max.
std::int64_t randomBetween(std::int32_t min, std::int32_t max) {
    if (min >= max) return 0;
    // Widened first, since max - min can exceed 32 bits. With min 10 and max 13 the span is 3, so
    // a draw of 7 gives 7 % 3 + 10 = 11, and 13 itself never comes up.
    const std::int64_t span = static_cast<std::int64_t>(max) - min;
    return static_cast<std::int64_t>(RandomDraw()) % span + min;
}

// Only a ramp that runs uses its step: any other leaves the value 0 and the record as it is.
bool rampActive(const ValueGenerator& g) { return g.rampMin < g.rampMax && g.rampMin != 0; }

// Writes the raised step back into the caller's record. A step of 0 would leave the ramp standing
// at its minimum.
std::int32_t rampStepOf(ValueGenerator& g) {
    if (g.rampStep == 0) g.rampStep = 1;
    return g.rampStep;
}

}  // namespace

// Alternation and ramp advance `s` by one step per call, so call it once per packet. Modes not
// listed, MathematicalLaw among them, give 0.
std::int32_t NextGeneratedValue(ValueGenerator& g, ValueGeneratorState& s) {
    switch (static_cast<ValueMode>(g.mode)) {
    case ValueMode::Fixed:
        return g.fixed;
    case ValueMode::Randomized: {
        const std::int64_t v = randomBetween(g.randomMin, g.randomMax);
        return v < 0 ? 0 : static_cast<std::int32_t>(v);
    }
    case ValueMode::Alternated:
        // From a state of 0 with values 100 and 200 the sequence is 100, 200, 100. A state that
        // matches neither value leads to value1.
        s.lastAlternated = s.lastAlternated == g.value1 ? g.value2 : g.value1;
        return s.lastAlternated;
    case ValueMode::IncreasingDecreasing: {
        if (!rampActive(g)) return 0;
        const std::int64_t step = rampStepOf(g);
        std::int64_t v = s.rampCurrent;
        if (s.rampDescending == 0) {
            // A current value of 0 means the ramp has not started, which is why rampActive demands
            // a nonzero minimum. Min 10, max 25, step 10 gives 10, 20, 25, 15, 10, 20: overshoots
            // are held at the bounds, and each bound turns the direction. The 64-bit sum cannot
            // overflow before that check.
            v = v == 0 ? g.rampMin : v + step;
            if (v >= g.rampMax) {
                v = g.rampMax;
                s.rampDescending = 1;
            }
        } else {
            v -= step;
            if (v <= g.rampMin) {
                v = g.rampMin;
                s.rampDescending = 0;
            }
        }
        s.rampCurrent = static_cast<std::int32_t>(v);
        return s.rampCurrent;
    }
    default:
        return 0;
    }
}

// Works like NextGeneratedValue but on a separate state type, so content advances independently of
// size and delay. A ramp from 65 to 67 with step 1 gives 65, 66, 67, 66, 65.
std::uint8_t NextGeneratedByte(ValueGenerator& g, ContentGeneratorState& s) {
    switch (static_cast<ValueMode>(g.mode)) {
    case ValueMode::Fixed:
        return static_cast<std::uint8_t>(g.fixed);
    case ValueMode::Randomized:
        return static_cast<std::uint8_t>(randomBetween(g.randomMin, g.randomMax));
    case ValueMode::Alternated:
        s.lastAlternated = static_cast<std::uint8_t>(s.lastAlternated == g.value1 ? g.value2 : g.value1);
        return s.lastAlternated;
    case ValueMode::IncreasingDecreasing: {
        if (!rampActive(g)) return 0;
        const auto step = static_cast<std::uint8_t>(rampStepOf(g));
        std::uint8_t v = s.rampCurrent;
        if (s.rampDescending == 0) {
            v = v == 0 ? static_cast<std::uint8_t>(g.rampMin) : static_cast<std::uint8_t>(v + step);
            if (v >= g.rampMax) {
                v = static_cast<std::uint8_t>(g.rampMax);
                s.rampDescending = 1;
            }
        } else {
            v = static_cast<std::uint8_t>(v - step);
            if (v <= g.rampMin) {
                v = static_cast<std::uint8_t>(g.rampMin);
                s.rampDescending = 0;
            }
        }
        s.rampCurrent = v;
        return v;
    }
    default:
        return 0;
    }
}

std::int32_t DrawLawDelay(const LawRecord& law) {
    // SampleLaw already adds 0.5 and never goes below 0; a draw beyond the int range would not
    // convert, so it is held at the largest delay.
    const double v = std::trunc(SampleLaw(law));
    // Written as a negated comparison so that NaN, which fails every ordering test, also ends as 0
    // instead of reaching the integer conversion.
    if (!(v >= 0.0)) return 0;
    if (v >= static_cast<double>(std::numeric_limits<std::int32_t>::max()))
        return std::numeric_limits<std::int32_t>::max();
    return static_cast<std::int32_t>(v);
}

namespace {

// `law` must be the record belonging to `index`; the index itself serves only for the range check
// and the trace. An index out of range means no delay, and other modes look at neither.
std::int32_t delayOf(GeneratorParameters& params, ValueGeneratorState& state, std::int32_t index, const LawRecord& law) {
    if (static_cast<ValueMode>(params.delay.mode) != ValueMode::MathematicalLaw)
        return NextGeneratedValue(params.delay, state);
    if (index < 0 || index >= kLawCount) {
        WriteTrace(TraceLevel::General, "Fmill:Delay law %d out of range", static_cast<int>(index));
        return 0;
    }
    return DrawLawDelay(law);
}

}  // namespace

std::int32_t GetPacketSize(GeneratorParameters& params, ValueGeneratorState& state, const ContextBlock& context) {
    if (context.unitaryMode == 0) return context.automaticDataSize;
    return NextGeneratedValue(params.size, state);
}

std::int32_t GetInterPacketDelay(GeneratorParameters& params, ValueGeneratorState& state,
                                 const ContextBlock& context) {
    if (context.unitaryMode == 0) return 0;
    // Tested here as well as in delayOf, so that the law is copied from the context only for a
    // packet that draws from it.
    if (static_cast<ValueMode>(params.delay.mode) != ValueMode::MathematicalLaw)
        return NextGeneratedValue(params.delay, state);
    const std::int32_t index = params.delayLaw;
    return delayOf(params, state, index, CopyLaw(context.delayLaws, index));
}

std::uint8_t GetPacketContent(GeneratorParameters& params, ContentGeneratorState& state,
                              const ContextBlock& context) {
    if (context.unitaryMode == 0) return kAutomaticContent;
    return NextGeneratedByte(params.content, state);
}

std::int32_t GetPacketSize(SendLoopSettings& settings, ValueGeneratorState& state) {
    if (!settings.unitary) return settings.automaticDataSize;
    return NextGeneratedValue(settings.row.generator.size, state);
}

// Uses the law copied when the settings were made, so no law is fetched per packet and later edits
// to the context's list do not change the run.
std::int32_t GetInterPacketDelay(SendLoopSettings& settings, ValueGeneratorState& state) {
    if (!settings.unitary) return 0;
    return delayOf(settings.row.generator, state, settings.delayLawIndex, settings.delayLaw);
}

std::uint8_t GetPacketContent(SendLoopSettings& settings, ContentGeneratorState& state) {
    if (!settings.unitary) return kAutomaticContent;
    return NextGeneratedByte(settings.row.generator.content, state);
}

// Copies the row, both laws and the global settings by value, so the run no longer depends on the
// block once this returns.
SendLoopSettings MakeSendLoopSettings(const ContextBlock& block, const ConnectionConfig& row) {
    SendLoopSettings s;
    s.row = row;
    s.unitary = block.unitaryMode != 0;
    s.automaticDataSize = block.automaticDataSize;
    s.regulatorWindowSeconds = block.regulatorWindowSeconds;
    s.maxPacketSize = block.maxPacketSize;
    s.sendTimeoutMs = g_SendTimeoutMs;
    s.binaryUnits = g_BinaryUnits != 0;
    // A law index from a context file or the automation interface; out of range is "Default".
    const auto lawIndex = [](std::int32_t i) { return i >= 0 && i < kLawCount ? i : 0; };
    s.volumeLaw = CopyLaw(block.volumeLaws, lawIndex(s.unitary ? row.generator.volumeLaw : block.automaticVolumeLaw));
    // Kept as configured, unlike the volume law index, which falls back to 0: delayOf can then
    // trace a bad index and use no delay, rather than draw from the first law.
    s.delayLawIndex = row.generator.delayLaw;
    s.delayLaw = CopyLaw(block.delayLaws, s.delayLawIndex);
    return s;
}

// Changes `s` in place and returns just the values it changed, for the caller to store elsewhere.
std::vector<RaisedValue> RaiseRunValues(SendLoopSettings& s, bool kbpsApplies, bool ppsApplies) {
    std::vector<RaisedValue> raised;
    GeneratorParameters& g = s.row.generator;
    // A limit of 0 is left alone even when switched on; 5 becomes 8, and 8 stays.
    if (kbpsApplies && g.limitKbpsOn != 0 && g.limitKbps != 0 && g.limitKbps < 8) {
        g.limitKbps = 8;
        raised.push_back({GeneratorValue::LimitKbps, 8});
    }
    if (ppsApplies && g.limitPpsOn != 0 && g.limitPps != 0 && g.limitPps < 1) {
        g.limitPps = 1;
        raised.push_back({GeneratorValue::LimitPps, 1});
    }
    // Automatic runs draw nothing from the generators, so their steps are left as they are.
    // Raising a step here leaves rampStepOf nothing to change during the run.
    if (s.unitary) {
        const std::pair<ValueGenerator*, GeneratorValue> ramps[] = {{&g.size, GeneratorValue::SizeRampStep},
                                                                     {&g.delay, GeneratorValue::DelayRampStep},
                                                                     {&g.content, GeneratorValue::ContentRampStep}};
        for (const auto& [generator, which] : ramps) {
            if (static_cast<ValueMode>(generator->mode) == ValueMode::IncreasingDecreasing && rampActive(*generator) &&
                generator->rampStep == 0) {
                generator->rampStep = 1;
                raised.push_back({which, 1});
            }
        }
    }
    return raised;
}

void RaiseAndStoreRunValues(SendLoopSettings& s, Side side, int n, bool kbpsApplies, bool ppsApplies) {
    const std::vector<RaisedValue> raised = RaiseRunValues(s, kbpsApplies, ppsApplies);
    if (raised.empty()) return;
    // Read once, so that all values stored by this call carry the same generation number.
    const std::uint32_t generation = side == Side::Sender ? SenderRunGeneration(n) : ReceiverRunGeneration(n);
    for (const RaisedValue& r : raised) Host().storeGeneratorValue(side, n, r.which, r.value, generation);
}
