// The 680-byte traffic-generator block of every connection record: a file format (packed,
// little-endian), stored in context files and copied whole by the dialogs. Plain data.
#pragma once
#include <cstddef>
#include <cstdint>

// What a sender connection sends.
enum class GeneratorType : std::int32_t {
    MathematicalLaw = 0,   // data volume of each run drawn from `volumeLaw`
    PacketsGenerator = 1,  // `packetsNumber` packets built from content, size and delay
    FileToSend = 2,        // the bytes of `fileToSend`, `loopCount` times
};

// How a ValueGenerator produces its values; MathematicalLaw is for `delay` only.
enum class ValueMode : std::int32_t {
    Fixed = 0,
    Randomized = 1,
    Alternated = 2,
    IncreasingDecreasing = 3,
    MathematicalLaw = 4,
};

#pragma pack(push, 1)

// One generated value (content byte, data size or delay). All fields keep their values
// whatever the mode, so a dialog that switches modes restores the earlier ones.
struct ValueGenerator {
    std::int32_t mode;       // ValueMode
    std::int32_t fixed;      // mode 0
    std::int32_t randomMin;  // mode 1
    std::int32_t randomMax;
    std::int32_t value1;     // mode 2
    std::int32_t value2;
    std::int32_t rampMin;    // mode 3
    std::int32_t rampMax;
    std::int32_t rampStep;
};

struct GeneratorParameters {
    std::int32_t type;           // GeneratorType
    std::int32_t volumeLaw;      // index into volumeLaws (type 0)
    std::int32_t packetsNumber;  // packets to send (type 1); 0 = no end
    ValueGenerator content;      // payload byte
    char fileToSend[260];        // type 2
    std::int32_t loopCount;      // type 2: 1..99
    std::int32_t loopIdleSeconds;
    ValueGenerator size;         // bytes per packet
    ValueGenerator delay;        // ms between packets (ICMP: reply time-out)
    std::int32_t delayLaw;       // index into delayLaws when delay.mode is 4
    std::uint8_t rttOption;      // 1: each packet starts with the RTT header
    std::uint8_t reserved1[3];
    std::int32_t dscp;           // 6-bit code point
    std::uint8_t limitKbpsOn;
    std::uint8_t reserved2[3];
    std::int32_t limitKbps;      // kb/s target
    std::uint8_t adjustDelay;    // with limitKbpsOn: 1 adjust the delay, 0 the size
    std::uint8_t limitPpsOn;
    std::uint8_t reserved3[2];
    std::int32_t limitPps;       // packets per second target
    std::int32_t ttl;            // 0 = the system's default
    char reservedText[260];      // never read; older files carry a trailing text here
};

#pragma pack(pop)

static_assert(sizeof(ValueGenerator) == 36);
static_assert(offsetof(ValueGenerator, fixed) == 4);
static_assert(offsetof(ValueGenerator, randomMin) == 8);
static_assert(offsetof(ValueGenerator, randomMax) == 12);
static_assert(offsetof(ValueGenerator, value1) == 16);
static_assert(offsetof(ValueGenerator, value2) == 20);
static_assert(offsetof(ValueGenerator, rampMin) == 24);
static_assert(offsetof(ValueGenerator, rampMax) == 28);
static_assert(offsetof(ValueGenerator, rampStep) == 32);

static_assert(sizeof(GeneratorParameters) == 680);
static_assert(offsetof(GeneratorParameters, volumeLaw) == 4);
static_assert(offsetof(GeneratorParameters, packetsNumber) == 8);
static_assert(offsetof(GeneratorParameters, content) == 12);
static_assert(offsetof(GeneratorParameters, fileToSend) == 48);
static_assert(offsetof(GeneratorParameters, loopCount) == 308);
static_assert(offsetof(GeneratorParameters, loopIdleSeconds) == 312);
static_assert(offsetof(GeneratorParameters, size) == 316);
static_assert(offsetof(GeneratorParameters, delay) == 352);
static_assert(offsetof(GeneratorParameters, delayLaw) == 388);
static_assert(offsetof(GeneratorParameters, rttOption) == 392);
static_assert(offsetof(GeneratorParameters, dscp) == 396);
static_assert(offsetof(GeneratorParameters, limitKbpsOn) == 400);
static_assert(offsetof(GeneratorParameters, limitKbps) == 404);
static_assert(offsetof(GeneratorParameters, adjustDelay) == 408);
static_assert(offsetof(GeneratorParameters, limitPpsOn) == 409);
static_assert(offsetof(GeneratorParameters, limitPps) == 412);
static_assert(offsetof(GeneratorParameters, ttl) == 416);
static_assert(offsetof(GeneratorParameters, reservedText) == 420);

// Dialog limits of the generator fields.
namespace GeneratorLimits {
constexpr std::int32_t kMaxPacketsNumber = 99'999'999;
constexpr std::int32_t kMinLoopCount = 1;
constexpr std::int32_t kMaxLoopCount = 99;
constexpr std::int32_t kMaxLoopIdleSeconds = 99;
constexpr std::int32_t kMaxContentByte = 0xFF;
constexpr std::int32_t kMinSize = 1;
constexpr std::int32_t kMinSizeWithRtt = 15;
constexpr std::int32_t kMaxSizeTcp = 65'535;
constexpr std::int32_t kMaxSizeOther = 65'507;
constexpr std::int32_t kMaxDelayMs = 9'999;
constexpr std::int32_t kMaxDscp = 0x3F;
constexpr std::int32_t kMinLimitKbps = 8;
constexpr std::int32_t kMaxLimitKbps = 999'999;
constexpr std::int32_t kMinLimitPps = 1;
constexpr std::int32_t kMaxLimitPps = 99'999;
constexpr std::int32_t kMaxTtl = 0xFF;
}  // namespace GeneratorLimits

// The block a fresh connection record gets: a packets generator of 1,460-byte packets of
// 0x5A, no delay, no end. Pure.
GeneratorParameters DefaultGeneratorParameters();
