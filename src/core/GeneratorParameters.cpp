// Defaults of the generator block.
#include "core/GeneratorParameters.h"

GeneratorParameters DefaultGeneratorParameters() {
    // Value-initialising first also zeroes fileToSend and the reserved bytes, so the stored block
    // holds no stray content.
    GeneratorParameters g{};
    g.type = static_cast<std::int32_t>(GeneratorType::PacketsGenerator);
    g.volumeLaw = 0;
    g.packetsNumber = 0;
    // Values follow the field order: mode, fixed, random pair, alternated pair, then ramp minimum,
    // maximum and step.
    g.content = ValueGenerator{0, 0x5A, 0x41, 0x7A, 0x30, 0x31, 0x30, 0x39, 1};
    g.loopCount = 1;
    g.loopIdleSeconds = 0;
    g.size = ValueGenerator{0, 1460, 128, 1460, 128, 1460, 1, 1460, 1};
    g.delay = ValueGenerator{0, 0, 10, 500, 10, 100, 10, 200, 10};
    g.delayLaw = 0;
    g.rttOption = 0;
    g.dscp = 0;
    g.limitKbpsOn = 0;
    g.limitKbps = 50;
    g.adjustDelay = 1;
    g.limitPpsOn = 0;
    g.limitPps = 10;
    g.ttl = 0;
    return g;
}
