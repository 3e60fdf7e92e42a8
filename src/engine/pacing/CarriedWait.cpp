/*
 * Waits out a delay less the time earlier waits overran. The deadline is fixed before the loop, so
 * waking for socket events does not lengthen the wait.
 */
#include "engine/pacing/CarriedWait.h"

#include "engine/pacing/WaitPort.h"

std::int64_t TakeDelayCarry(std::int64_t& carryUs, std::int64_t delayUs) {
    if (carryUs > 0 && delayUs > 0) {
        // A carry of 1,500 us against a delay of 1,000 leaves no wait and 500 carried; a carry of
        // 300 leaves 700 to wait.
        if (carryUs >= delayUs) {
            carryUs -= delayUs;
            return 0;
        }
        delayUs -= carryUs;
        carryUs = 0;
    }
    return delayUs;
}

CarriedWaitResult CarriedWait(std::int64_t& carryUs, std::int64_t delayUs, std::uint32_t pending, WaitPort& port) {
    CarriedWaitResult r;
    const std::int64_t delay = TakeDelayCarry(carryUs, delayUs);
    if (delay < 1) return r;
    r.waited = true;
    const std::uint64_t start = port.nowUs();
    const std::uint64_t deadline = start + static_cast<std::uint64_t>(delay);
    std::uint32_t events = pending;
    for (;;) {
        r.events |= events;
        if (events & platform::FD_CLOSE) return r;  // the peer is gone: no point in waiting
        if (port.nowUs() >= deadline || !port.running()) break;
        events = port.waitEvents(deadline, r.error);
        if (r.error != 0) return r;
    }
    const std::int64_t overrun = static_cast<std::int64_t>(port.nowUs() - start) - delay;
    // A wait cut short by a stop gives a negative overrun, which is not carried.
    carryUs = overrun > 0 ? overrun : 0;
    return r;
}
