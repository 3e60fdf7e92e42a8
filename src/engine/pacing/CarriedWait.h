// The inter-packet wait with its carried overrun: time a wait overran is paid back by the
// following waits. Microseconds throughout, so that a wait holds the rate it was computed for.
// Pure logic over a WaitPort; the connection's send thread.
#pragma once
#include <cstdint>

class WaitPort;

struct CarriedWaitResult {
    std::uint32_t events = 0;  // socket events seen while waiting
    int error = 0;             // Winsock number when the wait itself failed
    bool waited = false;       // false when the carry paid the whole delay (or there was none)
};

// Takes the carry off `delayUs`: returns what is still to wait (<= 0: nothing) and updates
// `carryUs`.
std::int64_t TakeDelayCarry(std::int64_t& carryUs, std::int64_t delayUs);

// The sender's wait: takes the carry, waits the rest until the deadline (ended early by Close,
// an error or a stop) and keeps the overrun as the new carry. `pending` are events already seen.
CarriedWaitResult CarriedWait(std::int64_t& carryUs, std::int64_t delayUs, std::uint32_t pending, WaitPort& port);
