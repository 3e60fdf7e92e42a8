/*
 * Checks that a paced wait makes up for earlier lateness: the time by which one wait overran stays
 * in `carry` and is taken off the delays that follow. CarriedWait reads the time and waits through
 * a WaitPort, and FakePort moves its own clock instead of sleeping, so the durations are exact.
 * The table runs several waits over one carry, while the single tests cover events that end a
 * wait, interrupt it or are pending before it.
 */
#include "engine/pacing/CarriedWait.h"

#include <gtest/gtest.h>

#include <vector>

#include "engine/pacing/WaitPort.h"

namespace {

// A clock that a wait moves: each wait ends at its deadline plus the next scheduled overrun.
struct FakePort : WaitPort {
    // 16 below 2^32: in overrun_then_shorter_wait the clock moves 13, then 7, and crosses the
    // limit in the second wait.
    std::uint64_t clock = 0xFFFFFFF0u;  // past 32 bits on the first waits
    std::vector<std::uint32_t> overruns;
    std::uint64_t eventAt = 0;   // clock value at which `event` fires (0: never)
    std::uint32_t event = 0;
    bool run = true;
    int waits = 0;
    std::uint64_t nowUs() override { return clock; }
    std::uint32_t waitEvents(std::uint64_t deadline, int&) override {
        ++waits;
        // The event fires only if it falls before the deadline, and just once: the exchange clears
        // it, so a repeated wait runs on to its deadline.
        if (event != 0 && eventAt >= clock && deadline > eventAt) {
            clock = eventAt;
            return std::exchange(event, 0u);
        }
        // One overrun is used up per wait that reaches its deadline; with none left, waits end
        // exactly on time.
        const std::uint32_t over = overruns.empty() ? 0 : overruns.front();
        if (!overruns.empty()) overruns.erase(overruns.begin());
        clock = deadline + over;
        return 0;
    }
    bool running() override { return run; }
};

struct CarryCase {
    const char* name;
    std::int64_t carry;
    std::vector<std::int64_t> delays;
    std::vector<std::uint32_t> overruns;
    std::vector<std::uint32_t> lasted;    // how long each wait lasted
    std::vector<std::int64_t> carryAfter;
};

void PrintTo(const CarryCase& c, std::ostream* os) { *os << c.name; }

class CarryTable : public ::testing::TestWithParam<CarryCase> {};

}  // namespace

TEST_P(CarryTable, WaitsPayTheirDebt) {
    const CarryCase& c = GetParam();
    FakePort port;
    port.overruns = c.overruns;
    std::int64_t carry = c.carry;
    for (std::size_t i = 0; i < c.delays.size(); ++i) {
        const std::uint64_t before = port.clock;
        CarriedWait(carry, c.delays[i], 0, port);
        EXPECT_EQ(port.clock - before, c.lasted[i]) << "wait " << i;
        EXPECT_EQ(carry, c.carryAfter[i]) << "wait " << i;
    }
}

// In the first case a delay of 10 overruns by 3, lasts 13 and leaves carry 3, so the next lasts 7.
// A carry of 25 swallows two delays of 10 whole and shortens the third to 5.
INSTANTIATE_TEST_SUITE_P(Cases, CarryTable, ::testing::Values(
    CarryCase{"overrun_then_shorter_wait", 0, {10, 10}, {3, 0}, {13, 7}, {3, 0}},
    CarryCase{"carry_25_three_waits_of_10", 25, {10, 10, 10}, {}, {0, 0, 5}, {15, 5, 0}},
    CarryCase{"zero_delay_keeps_carry", 7, {0}, {}, {0}, {7}},
    CarryCase{"carry_equal_to_delay", 10, {10, 10}, {}, {0, 10}, {0, 0}}),
    [](const auto& info) { return std::string(info.param.name); });

TEST(CarriedWait, CloseEndsTheWaitAtOnceWithoutCarry) {
    FakePort port;
    port.clock = 100;
    port.eventAt = 104;
    port.event = platform::FD_CLOSE;
    std::int64_t carry = 0;
    const CarriedWaitResult r = CarriedWait(carry, 50, 0, port);
    EXPECT_EQ(r.events & platform::FD_CLOSE, platform::FD_CLOSE);
    EXPECT_EQ(port.clock, 104u);
    // The 46 units not waited are dropped, not booked as a negative carry.
    EXPECT_EQ(carry, 0);
}

TEST(CarriedWait, WriteEventDoesNotShortenTheWait) {
    FakePort port;
    port.clock = 0;
    port.eventAt = 3;
    port.event = platform::FD_WRITE;
    std::int64_t carry = 0;
    const CarriedWaitResult r = CarriedWait(carry, 10, 0, port);
    EXPECT_EQ(r.events, platform::FD_WRITE);
    EXPECT_EQ(port.clock, 10u);
    // The first wait stops at 3 for the event and the second goes on to the original deadline of
    // 10; the event is still reported.
    EXPECT_EQ(port.waits, 2);
}

TEST(CarriedWait, PendingCloseReturnsWithoutWaiting) {
    FakePort port;
    std::int64_t carry = 0;
    CarriedWait(carry, 10, platform::FD_CLOSE, port);
    EXPECT_EQ(port.waits, 0);
}
