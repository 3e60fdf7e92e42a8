// Texts of the results: the entry text of an executed line and the results file text, and the
// writing of a results file. Pure apart from writeResultsFile; any thread.
#pragma once
#include "automaton/PartModel.h"
#include "automaton/ScenarioLine.h"
#include "automation/AutomationResult.h"

#include <cstdint>
#include <string>
#include <vector>

namespace reruzoziz {

// The innermost open REPEAT loop of the line's part, when there is one.
struct RepeatView {
    int depth = 0;
    int iteration = 0;
    int total = 0;
};

// The text of a results entry: repeat prefix, keyword and message, shortened to 254 characters.
// `line` is null for the runner's own lines; `executionState` chooses "Instruction executed" for
// WAIT lines; no prefix while `closing`.
std::string resultEntryText(const AutomationResult& result, const ScenarioLine* line, const RepeatView& repeat,
                            std::int32_t executionState, bool closing);

// A whole entry with `nowMs` as its time.
ResultEntry makeResultEntry(const AutomationResult& result, std::string text, std::int64_t nowMs);

// The results file text (CR LF lines): the sender section then the receiver section when both
// are asked, else the section of the part `senderPart` names; an empty list writes no section.
// Times in local time when `useLocalTime`, else UTC.
std::string resultsFileText(const std::vector<ResultEntry>& sender, const std::vector<ResultEntry>& receiver,
                            bool senderPart, bool bothParts, bool useLocalTime);

// Writes `text` to `path` through a temporary file in the same folder renamed over it, so a
// failed write leaves the previous file whole. False when the file cannot be written, with the
// errno of the failure in `error` when given (0 on success).
bool writeResultsFile(const std::string& path, const std::string& text, int* error = nullptr);

}  // namespace reruzoziz
