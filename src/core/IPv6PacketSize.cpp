/*
 * Decides whether a connection's generated packets are too big for IPv6, asks through the
 * installed prompt and rewrites the size generator on consent. CheckIPv6PacketSize drives this:
 * HasOversizedIPv6Packet first, then the prompt, then LowerPacketSizeForIPv6. In a series, two
 * global flags carry a Yes All or No All from one connection to the next, so they must be cleared
 * before another series starts.
 */
#include "core/IPv6PacketSize.h"

#include <utility>

#include "core/ConnectionKind.h"

std::int32_t g_PacketSizeCnx = 0;
std::uint8_t g_bPacketSizeYesAll = 0;
std::uint8_t g_bPacketSizeNoAll = 0;

namespace {

constexpr std::int32_t kIPv4Largest = 1460;
constexpr std::int32_t kIPv6Largest = 1440;

PacketSizePrompt g_prompt;  // interface thread only

PacketSizeAnswer ask(bool singlePrompt, int n) {
    return g_prompt ? g_prompt(singlePrompt, n) : PacketSizeAnswer::No;
}

}  // namespace

void SetPacketSizePrompt(PacketSizePrompt prompt) { g_prompt = std::move(prompt); }

bool HasOversizedIPv6Packet(const ConnectionConfig& record) {
    const bool generatorReceiver =
        record.isReceiverRecord != 0 && IsGeneratorMode(record.receiverMode);
    // With adjustDelay at 1 a rate limit varies the delay, so the sizes stay as entered and are
    // worth checking.
    if ((record.isReceiverRecord != 0 && !generatorReceiver) || record.generator.adjustDelay != 1) return false;
    const ValueGenerator& s = record.generator.size;
    switch (s.mode) {
    case static_cast<std::int32_t>(ValueMode::Fixed): return s.fixed >= kIPv4Largest;
    case static_cast<std::int32_t>(ValueMode::Randomized): return s.randomMax >= kIPv4Largest;
    case static_cast<std::int32_t>(ValueMode::Alternated): return s.value1 >= kIPv4Largest || s.value2 >= kIPv4Largest;
    case static_cast<std::int32_t>(ValueMode::IncreasingDecreasing): return s.rampMax >= kIPv4Largest;
    default: return false;
    }
}

// Checks nothing itself: a fixed size of 500 would be raised to 1,440, so call it once
// HasOversizedIPv6Packet has returned true.
void LowerPacketSizeForIPv6(ConnectionConfig& record) {
    ValueGenerator& s = record.generator.size;
    switch (s.mode) {
    case static_cast<std::int32_t>(ValueMode::Fixed): s.fixed = kIPv6Largest; break;
    case static_cast<std::int32_t>(ValueMode::Randomized):
        s.randomMax = kIPv6Largest;
        if (s.randomMin > kIPv6Largest) s.randomMin = kIPv6Largest;  // keep min <= max
        break;
    case static_cast<std::int32_t>(ValueMode::Alternated):
        if (s.value1 >= kIPv4Largest) s.value1 = kIPv6Largest;
        else s.value2 = kIPv6Largest;
        break;
    case static_cast<std::int32_t>(ValueMode::IncreasingDecreasing):
        s.rampMax = kIPv6Largest;
        if (s.rampMin >= kIPv6Largest) s.rampMin = kIPv6Largest - 1;  // a ramp needs min < max
        break;
    default: break;
    }
}

void CheckIPv6PacketSize(ConnectionConfig& record, bool singlePrompt, int n) {
    if (singlePrompt) {
        if (HasOversizedIPv6Packet(record) && ask(true, n) == PacketSizeAnswer::Yes) LowerPacketSizeForIPv6(record);
        return;
    }
    // Set before the early returns, so it names the current connection even when no prompt
    // appears.
    g_PacketSizeCnx = n;
    // No All is tested before Yes All and wins if both flags are set.
    if (!HasOversizedIPv6Packet(record) || g_bPacketSizeNoAll != 0) return;
    if (g_bPacketSizeYesAll != 0) {
        LowerPacketSizeForIPv6(record);
        return;
    }
    switch (ask(false, n)) {
    case PacketSizeAnswer::YesAll: g_bPacketSizeYesAll = 1; [[fallthrough]];
    case PacketSizeAnswer::Yes: LowerPacketSizeForIPv6(record); break;
    case PacketSizeAnswer::NoAll: g_bPacketSizeNoAll = 1; break;
    case PacketSizeAnswer::No: break;
    }
}
