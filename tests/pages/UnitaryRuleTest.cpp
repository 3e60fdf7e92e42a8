// When the unitary generator parameters may be stored: bounds by mode, protocol and RTT option,
// the computed size or delay, and the empty DSCP/TTL, lawless delay and stale digit states.
#include "core/Context.h"
#include "pages/UnitaryRule.h"

#include <gtest/gtest.h>
#include <functional>

namespace {

struct Case {
    // Printed when a case fails. It holds spaces, which a test name may not, so the tests
    // themselves are named by index, such as case0.
    const char* name;
    TrafficProtocol protocol;
    // Edits a fresh copy of the defaults, so a case lists only what differs and cannot affect the
    // next one.
    std::function<void(GeneratorParameters&)> change;
    bool ok;
};

// Every case starts from this block, and the table's first case requires it to be accepted
// unchanged. Without that, a refusal could come from the defaults and not from the edited value.
GeneratorParameters defaults() { return MakeDefaultContext().sender[0].generator; }

class UnitaryRule : public ::testing::TestWithParam<Case> {};

TEST_P(UnitaryRule, Decides) {
    GeneratorParameters p = defaults();
    GetParam().change(p);
    // The fourth argument is left out here. The tests after the table pass it explicitly.
    EXPECT_EQ(unitaryOk(p, GetParam().protocol, true), GetParam().ok) << GetParam().name;
}

const auto U = TrafficProtocol::Udp;
const auto T = TrafficProtocol::Tcp;

// Limits are tested in pairs around the edge: with the RTT option 14 bytes fail and 15 pass; UDP
// takes 65507, which is 65535 less 20 bytes of IP header and 8 of UDP header, while TCP takes
// 65535. A value of -1 means an emptied field or no law chosen. A bad value is ignored when it is
// not used: size 0 passes when the kbps limit computes the size, delay -1 passes under a pps
// limit, and empty content passes for a file. Ramps need a minimum below the maximum and a step
// above zero.
INSTANTIATE_TEST_SUITE_P(
    Table, UnitaryRule,
    ::testing::Values(
        Case{"defaults", U, [](GeneratorParameters&) {}, true},
        Case{"rtt 14", U, [](GeneratorParameters& p) { p.rttOption = 1; p.size.fixed = 14; }, false},
        Case{"rtt 15", U, [](GeneratorParameters& p) { p.rttOption = 1; p.size.fixed = 15; }, true},
        Case{"rtt ramp step 1", U,
             [](GeneratorParameters& p) { p.rttOption = 1; p.size.mode = 3; p.size.rampMin = 15; p.size.rampMax = 100; p.size.rampStep = 1; },
             true},
        Case{"size 0", U, [](GeneratorParameters& p) { p.size.fixed = 0; }, false},
        Case{"udp 65508", U, [](GeneratorParameters& p) { p.size.fixed = 65'508; }, false},
        Case{"udp 65507", U, [](GeneratorParameters& p) { p.size.fixed = 65'507; }, true},
        Case{"icmp 65508", TrafficProtocol::Icmp, [](GeneratorParameters& p) { p.size.fixed = 65'508; }, false},
        Case{"tcp 65535", T, [](GeneratorParameters& p) { p.size.fixed = 65'535; }, true},
        Case{"tcp 65536", T, [](GeneratorParameters& p) { p.size.fixed = 65'536; }, false},
        Case{"size computed ignores it", U,
             [](GeneratorParameters& p) { p.size.fixed = 0; p.limitKbpsOn = 1; p.adjustDelay = 0; }, true},
        Case{"alternated content equal", U,
             [](GeneratorParameters& p) { p.content.mode = 2; p.content.value1 = p.content.value2 = 0x30; }, false},
        Case{"content fixed 00", U, [](GeneratorParameters& p) { p.content.fixed = 0; }, true},
        Case{"content emptied", U, [](GeneratorParameters& p) { p.content.fixed = -1; }, false},
        Case{"content ignored for a file", U,
             [](GeneratorParameters& p) { p.content.fixed = -1; p.type = 2; p.fileToSend[0] = 'f'; }, true},
        Case{"content ramp min not below max", U,
             [](GeneratorParameters& p) { p.content.mode = 3; p.content.rampMin = 0x39; p.content.rampMax = 0x39; }, false},
        Case{"content ramp max below step", U,
             [](GeneratorParameters& p) { p.content.mode = 3; p.content.rampMin = 0; p.content.rampMax = 3; p.content.rampStep = 4; }, false},
        Case{"delay ramp step 0", U, [](GeneratorParameters& p) { p.delay.mode = 3; p.delay.rampStep = 0; }, false},
        Case{"delay ramp", U, [](GeneratorParameters& p) { p.delay.mode = 3; }, true},
        Case{"delay random equal", U, [](GeneratorParameters& p) { p.delay.mode = 1; p.delay.randomMin = p.delay.randomMax = 10; }, false},
        Case{"delay computed by pps", U,
             [](GeneratorParameters& p) { p.delay.fixed = -1; p.limitPpsOn = 1; }, true},
        Case{"kbps 7", U, [](GeneratorParameters& p) { p.limitKbpsOn = 1; p.limitKbps = 7; }, false},
        Case{"kbps 8", U, [](GeneratorParameters& p) { p.limitKbpsOn = 1; p.limitKbps = 8; }, true},
        Case{"law type without a law", U, [](GeneratorParameters& p) { p.type = 0; p.volumeLaw = -1; }, false},
        Case{"file type without a file", U, [](GeneratorParameters& p) { p.type = 2; }, false},
        Case{"dscp 3F", U, [](GeneratorParameters& p) { p.dscp = 0x3F; }, true},
        Case{"dscp 40", U, [](GeneratorParameters& p) { p.dscp = 0x40; }, false},
        Case{"dscp empty", U, [](GeneratorParameters& p) { p.dscp = -1; }, false},
        Case{"ttl empty", U, [](GeneratorParameters& p) { p.ttl = -1; }, false},
        Case{"law delay without a law", U, [](GeneratorParameters& p) { p.delay.mode = 4; p.delayLaw = -1; }, false},
        Case{"law delay", U, [](GeneratorParameters& p) { p.delay.mode = 4; p.delayLaw = 3; }, true},
        // A mode no radio shows cannot be edited here, so such a block is never accepted.
        Case{"unknown size mode", U, [](GeneratorParameters& p) { p.size.mode = 4; }, false},
        Case{"negative size mode", U, [](GeneratorParameters& p) { p.size.mode = -1; }, false},
        Case{"unknown content mode", U, [](GeneratorParameters& p) { p.type = 1; p.content.mode = 4; }, false},
        Case{"unknown delay mode", U, [](GeneratorParameters& p) { p.delay.mode = 5; }, false}),
    [](const ::testing::TestParamInfo<Case>& info) { return "case" + std::to_string(info.index); });

TEST(UnitaryRuleDigits, AStaleDigitFieldRefuses) {
    const GeneratorParameters p = defaults();
    EXPECT_TRUE(unitaryOk(p, TrafficProtocol::Udp, true, true));
    // Same parameters and protocol as the accepted call above, so the last argument alone causes
    // the refusal: valid numbers are not enough while a digit field is stale.
    EXPECT_FALSE(unitaryOk(p, TrafficProtocol::Udp, true, false));
}

TEST(UnitaryRuleIcmp, AnIcmpSenderIsJudgedAsAPacketsGenerator) {
    GeneratorParameters p = defaults();
    // Type 0 asks for a law and -1 means none is chosen, a pair the table refuses for UDP.
    p.type = 0;
    p.volumeLaw = -1;
    // For ICMP the stored type is disregarded, so the missing law does not matter and the
    // untouched packet settings are judged instead. The UDP call that follows gets the same block,
    // which shows that the protocol alone changes the verdict.
    EXPECT_TRUE(unitaryOk(p, TrafficProtocol::Icmp, true));
    EXPECT_FALSE(unitaryOk(p, TrafficProtocol::Udp, true));
}

}  // namespace
