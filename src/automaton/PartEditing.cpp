/*
 * Edits a part's command list by taking a copy of its lines from the model, changing the copy and
 * handing the whole list back with setLines, so the model announces one change for each edit.
 * Reading and writing back are two separate locked steps: a line change made by another thread in
 * between would be overwritten, which is why edits need the model to themselves. Selections pass
 * through lineIndices first, and removal depends on the order it sets up.
 */
#include "automaton/PartEditing.h"

#include "automaton/ScenarioDocument.h"

#include <algorithm>
#include <limits>

namespace reruzoziz {

namespace {

// The selected indices that name lines (the placeholder is left out).
std::vector<int> lineIndices(const std::vector<int>& selected, int count) {
    // The result is ascending and without duplicates, which removeSelected needs: a repeated index
    // would delete a neighbouring line as well. With 3 lines, {3, 1, 1, 0} becomes {0, 1}.
    std::vector<int> out;
    for (int i : selected) {
        if (i >= 0 && i < count) out.push_back(i);
    }
    std::sort(out.begin(), out.end());
    out.erase(std::unique(out.begin(), out.end()), out.end());
    return out;
}

// Removes the k-th selected line at its index minus k: the earlier removals have shifted it.
void removeSelected(std::vector<ScenarioLine>& lines, const std::vector<int>& indices) {
    for (std::size_t k = 0; k < indices.size(); ++k) {
        lines.erase(lines.begin() + (indices[k] - static_cast<int>(k)));
    }
}

}  // namespace

std::string scenarioBaseName(const std::string& path) {
    std::string name = path;
    const auto slash = name.find_last_of("/\\");
    // The folder goes first, so that a dot in its name isn't taken for the extension: "/a.b/run"
    // gives "run". Of several dots in the name, the last one counts.
    if (slash != std::string::npos) name.erase(0, slash + 1);
    const auto dot = name.find_last_of('.');
    if (dot != std::string::npos) name.erase(dot);
    return name;
}

// The added 1 is the placeholder. With a limit of 5,000 items, 4,998 lines still allow another and
// 4,999 don't.
bool CheckLineLimit(const PartModel& part) { return part.lineCount() + 1 < kMaxPartListItems; }

int LinesThatFit(const PartModel& part, int wanted) {
    // Uses the same limit as CheckLineLimit. `wanted` must not be negative, since std::clamp needs
    // its lower bound to be no greater than the upper.
    return std::clamp(kMaxPartListItems - 1 - part.lineCount(), 0, wanted);
}

void CopyLines(const PartModel& part, const std::vector<int>& selected, std::vector<ScenarioLine>& clipboard) {
    const std::vector<ScenarioLine> lines = part.lines();
    clipboard.clear();
    for (int i : lineIndices(selected, static_cast<int>(lines.size()))) clipboard.push_back(lines[static_cast<std::size_t>(i)]);
}

void CutLines(PartModel& part, const std::vector<int>& selected, std::vector<ScenarioLine>& clipboard) {
    std::vector<ScenarioLine> lines = part.lines();
    const std::vector<int> indices = lineIndices(selected, static_cast<int>(lines.size()));
    clipboard.clear();
    // The lines are copied before the removal, because the indices refer to the list at its full
    // length.
    for (int i : indices) clipboard.push_back(lines[static_cast<std::size_t>(i)]);
    removeSelected(lines, indices);
    part.setLines(std::move(lines));
}

void DeleteLines(PartModel& part, const std::vector<int>& selected) {
    std::vector<ScenarioLine> lines = part.lines();
    removeSelected(lines, lineIndices(selected, static_cast<int>(lines.size())));
    part.setLines(std::move(lines));
}

PasteOutcome PasteLines(PartModel& part, int position, const std::vector<ScenarioLine>& clipboard) {
    PasteOutcome out;
    out.inserted = LinesThatFit(part, static_cast<int>(clipboard.size()));
    // Also true for a partial paste: with room for 2 of 5 lines, the first 2 are inserted and the
    // rest are refused.
    out.refused = out.inserted < static_cast<int>(clipboard.size());
    // A full list or an empty clipboard leaves the model alone, so no change notice is sent.
    if (out.inserted == 0) return out;
    std::vector<ScenarioLine> lines = part.lines();
    // The placeholder's index equals the line count, so pasting there appends after the last line.
    position = std::clamp(position, 0, static_cast<int>(lines.size()));
    lines.insert(lines.begin() + position, clipboard.begin(), clipboard.begin() + out.inserted);
    part.setLines(std::move(lines));
    return out;
}

// Makes no check of the line limit; CheckLineLimit answers that beforehand.
void InsertLine(PartModel& part, int position, const ScenarioLine& line) {
    std::vector<ScenarioLine> lines = part.lines();
    position = std::clamp(position, 0, static_cast<int>(lines.size()));
    lines.insert(lines.begin() + position, line);
    part.setLines(std::move(lines));
}

void ReplaceLine(PartModel& part, int index, const ScenarioLine& line) {
    std::vector<ScenarioLine> lines = part.lines();
    if (index < 0 || index >= static_cast<int>(lines.size())) return;
    lines[static_cast<std::size_t>(index)] = line;
    part.setLines(std::move(lines));
}

void IndentLines(PartModel& part, const std::vector<int>& selected, int delta) {
    std::vector<ScenarioLine> lines = part.lines();
    for (int i : lineIndices(selected, static_cast<int>(lines.size()))) {
        ScenarioLine& l = lines[static_cast<std::size_t>(i)];
        // Adding 1 to the largest value would overflow a signed integer, which is undefined, so
        // such a line keeps its indent.
        if (delta > 0 && l.indent == std::numeric_limits<std::int32_t>::max()) continue;
        l.indent = std::max(0, l.indent + delta);
    }
    part.setLines(std::move(lines));
}

std::string ExportScenarioText(const std::string& scenarioPath, bool senderPart, const std::vector<ScenarioLine>& lines,
                               const LineTextOptions& options) {
    std::string text = "Scenario File: " + scenarioBaseName(scenarioPath) + ".scn" +
                       (senderPart ? " - Sender Part\r\n\r\n" : " - Receiver Part\r\n\r\n");
    for (const ScenarioLine& l : lines) {
        // A negative indent counts as 0; converted to size_t it would ask for an enormous number
        // of tabs.
        text.append(static_cast<std::size_t>(std::max(0, l.indent)), '\t');
        text += GetLineText(l, options);
        text += "\r\n";
    }
    return text;
}

}  // namespace reruzoziz
