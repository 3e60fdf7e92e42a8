// libFuzzer target for the scenario reader: any file bytes in the three formats, every accepted
// line turned into its text, and an accepted document written and read back unchanged.
#include "automaton/CommandLineText.h"
#include "automaton/ScenarioFile.h"

#include <cstddef>
#include <cstdint>
#include <span>

using namespace reruzoziz;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    const ScenarioReadResult r = ReadScenarioBytes(std::span<const std::uint8_t>(data, size));
    if (!r.accepted) return 0;
    const LineTextOptions options;
    for (const auto* part : {&r.document.senderLines, &r.document.receiverLines})
        for (const ScenarioLine& line : *part) (void)GetLineText(line, options);
    const auto written = WriteScenarioBytes(r.document);
    const ScenarioReadResult back = ReadScenarioBytes(written);
    if (!back.accepted || back.convertedLines != 0 || WriteScenarioBytes(back.document) != written) __builtin_trap();
    return 0;
}
