/*
 * Maps a position in a part's command list to a panel, a name and a code, and puts an accepted
 * line into the part's lines. applyCommandEdit settles the position first, builds the new line
 * next and touches the vector last, so a refused edit leaves the lines as they were. No state is
 * kept between calls; the caller owns the lines and the current index.
 */
#include "automaton/CommandEdit.h"

#include "automaton/PanelMessages.h"
#include "automation/AutomationCodes.h"

#include <algorithm>
#include <cstring>

namespace reruzoziz {

PanelKind panelFor(bool senderPart, int index) {
    // Positions 7, 8 and 11 depend on the part: 7 is SetDelay for the sender but SetCnx for the
    // receiver, and 8 is StartCnx against SetDelay.
    switch (index) {
    case 2: return PanelKind::LoadContext;
    case 3: return senderPart ? PanelKind::RegStatsSender : PanelKind::RegStatsReceiver;
    case 4: return PanelKind::Repeat;
    case 5: return PanelKind::SelectColumns;
    case 6: return PanelKind::SelectInterface;
    case 7: return senderPart ? PanelKind::SetDelay : PanelKind::SetCnx;
    case 8: return senderPart ? PanelKind::StartCnx : PanelKind::SetDelay;
    case 11: return senderPart ? PanelKind::StopCnx : PanelKind::NoParameters;
    case 14: return PanelKind::Wait;
    case 15: return PanelKind::IPExtra;
    default: return PanelKind::NoParameters;
    }
}

std::int32_t codeOfIndex(bool senderPart, int index) { return senderPart ? index : index + 16; }

const char* commandListName(bool senderPart, int index) {
    // Without this check sender position 16 would give code 16, which is the receiver's position
    // 0.
    if (index < 0 || index >= kCommandsPerPart) return "";
    const CommandInfo* info = commandInfo(codeOfIndex(senderPart, index));
    return info != nullptr ? info->command : "";
}

int defaultCommandIndex(bool senderPart) { return senderPart ? 8 : 7; }

bool applyCommandEdit(std::vector<ScenarioLine>& lines, int& lineIndex, EditAction action, bool senderPart,
                      int commandIndex, std::string_view comment, const std::function<bool(ScenarioLine&)>& fill) {
    const int count = static_cast<int>(lines.size());
    // A caller's index past the placeholder lands on it rather than outside the list.
    lineIndex = std::clamp(lineIndex, 0, count);
    if (action == EditAction::Modify && lineIndex == count) return false;  // the placeholder has no line
    ScenarioLine line;
    // Parameters that fill leaves alone stay zero. It also sees code 0, as the code is set after
    // it has run.
    std::memset(&line, 0, sizeof line);
    // Nothing goes after the placeholder.
    const bool moved = action == EditAction::InsertAfter && lineIndex < count;
    if (moved) ++lineIndex;
    if (fill && !fill(line)) {
        if (moved) --lineIndex;
        return false;
    }
    copyField(line.comment, comment.substr(0, kCommentLimit));
    if (action == EditAction::Modify) {
        // commandIndex and senderPart have no effect on a Modify.
        ScenarioLine& old = lines[static_cast<std::size_t>(lineIndex)];
        line.command.code = old.command.code;
        line.indent = old.indent;
        line.isSenderPart = old.isSenderPart;
        old = line;
        return true;
    }
    line.command.code = codeOfIndex(senderPart, commandIndex);
    line.indent = 0;
    line.isSenderPart = senderPart ? 1 : 0;
    // At the placeholder this is end(), so the line is appended.
    lines.insert(lines.begin() + lineIndex, line);
    return true;
}

}  // namespace reruzoziz
