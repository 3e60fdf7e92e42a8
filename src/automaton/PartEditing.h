// The editing operations of a part's command list on its model: copy, cut, paste, delete and
// indents, the line limit and the text export. The list's items are the model's lines followed by
// the placeholder; an index at or past the last line is the placeholder, which no operation
// removes or moves. GUI thread, while no run is active.
#pragma once
#include "automaton/CommandLineText.h"
#include "automaton/PartModel.h"

#include <string>
#include <vector>

namespace reruzoziz {

// Message 61239.
inline constexpr const char* kMsgLineLimit = "You can't write more than 5000 lines for each part";

// The in-process clipboards: one for lines of sender parts, one for lines of receiver parts.
struct PartClipboards {
    std::vector<ScenarioLine> sender;
    std::vector<ScenarioLine> receiver;
    std::vector<ScenarioLine>& of(bool senderPart) { return senderPart ? sender : receiver; }
    const std::vector<ScenarioLine>& of(bool senderPart) const { return senderPart ? sender : receiver; }
};

// True while one more line fits (the list holds fewer than 5,000 items, placeholder included).
bool CheckLineLimit(const PartModel& part);

// `selected` holds list indices in ascending order.
void CopyLines(const PartModel& part, const std::vector<int>& selected, std::vector<ScenarioLine>& clipboard);
// Moves the selected lines into `clipboard`, which is emptied first.
void CutLines(PartModel& part, const std::vector<int>& selected, std::vector<ScenarioLine>& clipboard);
void DeleteLines(PartModel& part, const std::vector<int>& selected);

struct PasteOutcome {
    int inserted = 0;
    bool refused = false;  // the line limit stopped it (message 61239)
};
// Inserts copies of `clipboard` at `position` in order, as long as the line limit allows.
PasteOutcome PasteLines(PartModel& part, int position, const std::vector<ScenarioLine>& clipboard);
// How many of `wanted` lines fit.
int LinesThatFit(const PartModel& part, int wanted);

void InsertLine(PartModel& part, int position, const ScenarioLine& line);
void ReplaceLine(PartModel& part, int index, const ScenarioLine& line);

// Adds `delta` (+1 or -1) to the indent of each selected line; an indent never goes below 0.
void IndentLines(PartModel& part, const std::vector<int>& selected, int delta);

// The name part of a scenario's path, without folder and extension.
std::string scenarioBaseName(const std::string& path);

// The text export of one part: the heading, then each line indented by tabs, CR LF ended.
std::string ExportScenarioText(const std::string& scenarioPath, bool senderPart, const std::vector<ScenarioLine>& lines,
                               const LineTextOptions& options);

}  // namespace reruzoziz
