#include "pages/UnitaryRule.h"

namespace {

// Modes 0 to 2 of the content and the delay: no value below 0, two distinct bounds or values.
bool plainModeOk(const ValueGenerator& v) {
    switch (v.mode) {
    case 0: return v.fixed >= 0;
    case 1: return v.randomMin >= 0 && v.randomMax >= 0 && v.randomMin < v.randomMax;
    case 2: return v.value1 >= 0 && v.value2 >= 0 && v.value1 != v.value2;
    default: return false;  // no radio shows it: the block cannot be edited into shape
    }
}

// A ramp: bounds from 0 in order, a step of at least `minStep` that fits below the top.
bool rampOk(const ValueGenerator& v, int minStep) {
    return v.rampMin >= 0 && v.rampMax >= 0 && v.rampStep >= minStep && v.rampMin < v.rampMax && v.rampMax >= v.rampStep;
}

bool contentOk(const ValueGenerator& v) { return v.mode == 3 ? rampOk(v, 0) : plainModeOk(v); }

bool delayOk(const ValueGenerator& v, std::int32_t delayLaw) {
    if (v.mode == 3) return rampOk(v, 1);
    if (v.mode == 4) return delayLaw >= 0;
    return plainModeOk(v);
}

bool sizeOk(const ValueGenerator& v, int m, int M) {
    auto in = [m, M](std::int32_t x) { return x > m && x <= M; };
    switch (v.mode) {
    case 0: return in(v.fixed);
    case 1: return in(v.randomMin) && in(v.randomMax) && v.randomMin < v.randomMax;
    case 2: return in(v.value1) && in(v.value2) && v.value1 != v.value2;
    case 3:
        return v.rampMin > m && v.rampMin < v.rampMax && v.rampMax <= M && v.rampStep >= 1 && v.rampStep <= M &&
               v.rampStep <= v.rampMax;
    default: return false;
    }
}

}  // namespace

int unitaryMaxSize(TrafficProtocol protocol) { return protocol == TrafficProtocol::Tcp ? 65'535 : 65'507; }

bool unitaryOk(const GeneratorParameters& p, TrafficProtocol protocol, bool isSender, bool digitsOnly) {
    if (!digitsOnly) return false;
    // An ICMP sender always generates packets, whatever the type holds.
    const int type = isSender && protocol == TrafficProtocol::Icmp ? 1 : p.type;
    if (p.limitKbpsOn && p.limitKbps < 8) return false;
    if (p.limitPpsOn && p.limitPps < 1) return false;
    if (type == 0 && p.volumeLaw < 0) return false;
    if (type == 1 && (p.packetsNumber < 0 || !contentOk(p.content))) return false;
    if (type == 2 && (p.fileToSend[0] == '\0' || p.loopIdleSeconds < 0 || p.loopCount <= 0)) return false;
    if (p.dscp < 0 || p.dscp > 0x3F) return false;
    if (p.ttl < 0 || p.ttl > 0xFF) return false;
    const bool delayComputed = (p.limitKbpsOn && p.adjustDelay) || p.limitPpsOn;
    if (!delayComputed && !delayOk(p.delay, p.delayLaw)) return false;
    const bool sizeComputed = p.limitKbpsOn && !p.adjustDelay;
    if (!sizeComputed && !sizeOk(p.size, p.rttOption == 1 ? 14 : 0, unitaryMaxSize(protocol))) return false;
    return true;
}
