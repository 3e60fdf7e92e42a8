// libFuzzer target for the work on scenario lines: the WAIT delay the runner computes, the date
// shift of the absolute WAIT lines, and the splitting of an external command's text.
#include "automation/AutomationCodes.h"
#include "automaton/PartRunner.h"
#include "automaton/RunnerServices.h"
#include "automaton/SmallPanelForms.h"
#include "automaton/WaitShift.h"

#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string>
#include <vector>

using namespace reruzoziz;

namespace {

std::int32_t i32(const std::uint8_t* p) {
    std::int32_t v;
    std::memcpy(&v, p, sizeof v);
    return v;
}

}  // namespace

// Bytes 0-7: now in ms; byte 8: flags; then WAIT records of 7 numbers (28 bytes) until a record
// does not fit, the first one being the shift's target; the rest of the input is a command text.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    if (size < 9) return 0;
    std::int64_t nowMs;
    std::memcpy(&nowMs, data, sizeof nowMs);
    const std::uint8_t flags = data[8];
    std::size_t pos = 9;
    constexpr std::size_t kRecord = 7 * 4;
    std::vector<ScenarioLine> lines;
    CalendarDateTime target;
    bool haveTarget = false;
    const std::size_t records = (flags >> 4) + 1;
    while (pos + kRecord <= size && lines.size() < records) {
        const std::uint8_t* p = data + pos;
        if (!haveTarget) {
            target = {i32(p), i32(p + 4), i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20)};
            haveTarget = true;
        } else {
            ScenarioLine line;
            std::memset(&line, 0, sizeof line);
            line.command.code = (i32(p) & 1) ? R_WAIT : S_WAIT;
            WaitParams& w = line.command.params.wait;
            w = {i32(p + 4) & 0x1F, i32(p + 8), i32(p + 12), i32(p + 16), i32(p + 20), i32(p + 24), i32(p)};
            if (w.kind == 0) w.kind = kWaitDateTime;
            const std::int64_t ms = waitMilliseconds(w, nowMs, (flags & 1) != 0);
            if (ms < -2) __builtin_trap();
            waitDateText(line);
            lines.push_back(line);
        }
        pos += kRecord;
    }
    if (haveTarget) {
        const std::vector<ScenarioLine> before = lines;
        const std::vector<int> changed = shiftWaits(lines, target);
        for (std::size_t i = 0; i < lines.size(); ++i) {
            const bool moved = std::find(changed.begin(), changed.end(), static_cast<int>(i)) != changed.end();
            if (moved && !validWaitDateTime(lines[i].command.params.wait)) __builtin_trap();
            if (!moved && std::memcmp(&lines[i], &before[i], sizeof lines[i]) != 0) __builtin_trap();
        }
    }
    const std::string text(reinterpret_cast<const char*>(data + pos), size - pos);
    for (const std::string& word : splitCommandLine(text))
        if (word.size() > text.size()) __builtin_trap();
    return 0;
}
