#include "engine/pacing/CarriedWait.h"

#include "engine/pacing/WaitPort.h"
#include "platform/Clock.h"

std::int32_t TakeDelayCarry(std::int32_t& carryMs, std::int32_t delayMs) {
    if (carryMs > 0 && delayMs > 0) {
        if (carryMs >= delayMs) {
            carryMs -= delayMs;
            return 0;
        }
        delayMs -= carryMs;
        carryMs = 0;
    }
    return delayMs;
}

CarriedWaitResult CarriedWait(std::int32_t& carryMs, std::int32_t delayMs, std::uint32_t pending, WaitPort& port) {
    CarriedWaitResult r;
    const std::int32_t delay = TakeDelayCarry(carryMs, delayMs);
    if (delay < 1) return r;
    r.waited = true;
    const std::uint32_t start = port.nowMs();
    const std::uint32_t deadline = start + static_cast<std::uint32_t>(delay);
    std::uint32_t events = pending;
    for (;;) {
        r.events |= events;
        if (events & platform::FD_CLOSE) return r;  // the peer is gone: no point in waiting
        if (platform::msReached(port.nowMs(), deadline) || !port.running()) break;
        events = port.waitEvents(deadline, r.error);
        if (r.error != 0) return r;
    }
    const std::int32_t overrun = platform::msDiff(start, port.nowMs()) - delay;
    carryMs = overrun > 0 ? overrun : 0;
    return r;
}
