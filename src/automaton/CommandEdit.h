// The command line editor's decisions without widgets: which parameter panel serves a command,
// and how an accepted line goes into a part's lines. Pure; any thread.
#pragma once
#include "automaton/ScenarioLine.h"

#include <functional>
#include <string_view>
#include <vector>

namespace reruzoziz {

enum class PanelKind {
    NoParameters,
    LoadContext,
    RegStatsSender,
    RegStatsReceiver,
    Repeat,
    SelectColumns,
    SelectInterface,
    SetDelay,
    StartCnx,
    SetCnx,
    StopCnx,
    Wait,
    IPExtra,
};

inline constexpr int kCommandsPerPart = 16;

// The panel of the command at `index` (0 to 15) of a part's list.
PanelKind panelFor(bool senderPart, int index);
// The command's name in the list; "" outside 0 to 15.
const char* commandListName(bool senderPart, int index);
// The code of the command at `index`: the index in the sender part, index + 16 in the receiver's.
std::int32_t codeOfIndex(bool senderPart, int index);
// The list position the editor opens on: "Set and Start Connection(s)" or "Set Connection(s)".
int defaultCommandIndex(bool senderPart);

enum class EditAction { InsertBefore = 0, InsertAfter = 1, Modify = 2 };

// Puts the edited line into `lines` (the part's lines without the placeholder, whose index is
// lines.size()). A new zeroed line is made; `fill` writes its parameters and may refuse it
// (nullptr: a command without parameters). Insert After moves `lineIndex` one on first, and a
// refusal moves it back. Modify keeps the old line's code, indent and side. Returns false when
// refused; `lines` is then unchanged.
bool applyCommandEdit(std::vector<ScenarioLine>& lines, int& lineIndex, EditAction action, bool senderPart,
                      int commandIndex, std::string_view comment, const std::function<bool(ScenarioLine&)>& fill);

// Comments keep at most this many characters.
inline constexpr int kCommentLimit = 254;

}  // namespace reruzoziz
