// The inter-packet wait with its carried overrun: time a wait overran is paid back by the
// following waits. Pure logic over a WaitPort; the connection's send thread.
#pragma once
#include <cstdint>

class WaitPort;

struct CarriedWaitResult {
    std::uint32_t events = 0;  // socket events seen while waiting
    int error = 0;             // Winsock number when the wait itself failed
    bool waited = false;       // false when the carry paid the whole delay (or there was none)
};

// Takes the carry off `delayMs`: returns what is still to wait (<= 0: nothing) and updates
// `carryMs`.
std::int32_t TakeDelayCarry(std::int32_t& carryMs, std::int32_t delayMs);

// The sender's wait: takes the carry, waits the rest until the deadline (ended early by Close,
// an error or a stop) and keeps the overrun as the new carry. `pending` are events already seen.
CarriedWaitResult CarriedWait(std::int32_t& carryMs, std::int32_t delayMs, std::uint32_t pending, WaitPort& port);
