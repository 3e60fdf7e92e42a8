// The next packet's data size, inter-packet delay and fill byte from a connection's three
// ValueGenerators. Each generator's running state (alternation, ramp) lives in the connection's
// working context, cleared to 0 when its thread starts, so successive calls walk through the
// configured sequence. Only the thread that runs the connection's send loop calls these; random
// draws use that thread's generator (RandomDraw, 0..32767).
#pragma once
#include "core/ContextBlock.h"
#include "core/GeneratorParameters.h"

#include <cstdint>

// State of the size or delay generator.
struct ValueGeneratorState {
    std::int32_t lastAlternated = 0;
    std::int32_t rampCurrent = 0;
    std::uint8_t rampDescending = 0;
};

// State of the content generator: the same in 8-bit arithmetic.
struct ContentGeneratorState {
    std::uint8_t lastAlternated = 0;
    std::uint8_t rampCurrent = 0;
    std::uint8_t rampDescending = 0;
};

// Modes 0..3 of a size or delay generator (32-bit values). A rampStep of 0 is written back as 1.
// Any other mode gives 0.
std::int32_t NextGeneratedValue(ValueGenerator& generator, ValueGeneratorState& state);

// The content generator's next byte (modes 0..3 in 8-bit arithmetic; the ramp wraps at 256).
std::uint8_t NextGeneratedByte(ValueGenerator& generator, ContentGeneratorState& state);

// One draw of `law` in whole milliseconds (rounded to nearest), within 0..INT32_MAX.
std::int32_t DrawLawDelay(const LawRecord& law);

// Bytes of the next payload (before any RTT header is taken off). Automatic mode
// (`context.unitaryMode` 0): `automaticDataSize`.
std::int32_t GetPacketSize(GeneratorParameters& params, ValueGeneratorState& state, const ContextBlock& context);

// Milliseconds to wait after the packet; mode 4 draws entry `delayLaw` of `delayLaws` (an index
// outside the list gives 0). Automatic mode: 0.
std::int32_t GetInterPacketDelay(GeneratorParameters& params, ValueGeneratorState& state,
                                 const ContextBlock& context);

// Byte that fills the packet's data. Automatic mode: '0' (0x30).
std::uint8_t GetPacketContent(GeneratorParameters& params, ContentGeneratorState& state,
                              const ContextBlock& context);

struct SendLoopSettings;

// The same three values for a run's own settings (SendLoopSettings): the row's generators and
// the copied delay law; a ramp step of 0 becomes 1 in the copy only.
std::int32_t GetPacketSize(SendLoopSettings& settings, ValueGeneratorState& state);
std::int32_t GetInterPacketDelay(SendLoopSettings& settings, ValueGeneratorState& state);
std::uint8_t GetPacketContent(SendLoopSettings& settings, ContentGeneratorState& state);
