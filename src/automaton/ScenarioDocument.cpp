/*
 * Builds the placeholder line that closes a part's command list.
 */
#include "automaton/ScenarioDocument.h"

#include <cstring>

namespace reruzoziz {

ScenarioLine makePlaceholderLine(bool sender, bool partHasLines) {
    ScenarioLine line;
    std::memset(&line, 0, sizeof line);
    line.command.code = kPlaceholderCode;
    line.isSenderPart = sender ? 1 : 0;
    const char* text = partHasLines ? kPlaceholderText : kPlaceholderEmptyText;
    // Copying one byte less than the field keeps the last zero from memset.
    std::strncpy(line.comment, text, sizeof line.comment - 1);
    return line;
}

}  // namespace reruzoziz
