// Scenario lines for the end-to-end runs. Test code only.
#pragma once
#include <cstdint>
#include <cstring>

#include "automaton/ScenarioFile.h"

namespace fmtest {

// A zeroed line of command `code` on the side the code belongs to (codes below 16: the sender).
inline ScenarioLine makeLine(std::int32_t code) {
    ScenarioLine l;
    std::memset(&l, 0, sizeof l);
    l.command.code = code;
    l.isSenderPart = code < 16 ? 1 : 0;
    return l;
}

}  // namespace fmtest
