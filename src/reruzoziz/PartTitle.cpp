/*
 * Composes the title of a part's frame and puts the modified mark on, or takes it off, a tree
 * item's text. titleFor settles the mode first, remembering it per part kind in the caller's
 * LastTitleModes, then joins name, part, mark and run-state suffix.
 */
#include "reruzoziz/PartTitle.h"

#include "automaton/PartEditing.h"

namespace reruzoziz {

namespace {

// The suffix of a mode, or nullptr when the title stays as it is.
const char* suffixFor(int mode, bool finished, int state) {
    // A finished part reads "[Finished]" only while the state is nonzero; with state 0 it gets no
    // suffix at all.
    const char* finishedSuffix = state != 0 ? " [Finished]" : "";
    switch (mode) {
    case 0: return finished ? finishedSuffix : " [Running]";
    case 1: return " [Waiting for end of Flowmill V2 initialisation]";
    case 2: return finished ? finishedSuffix : " [Pause]";
    case 3: return finished ? finishedSuffix : nullptr;
    case 4: return " [Break]";
    case 6: return finished ? finishedSuffix : " [Running Step by Step Mode]";
    case 7: return " [Press key F11 to go to next step]";
    case 8: return " [Please wait during restarting...]";
    default: return finished ? finishedSuffix : "";
    }
}

}  // namespace

PartTitle titleFor(const PartTitleInput& in, int mode, LastTitleModes& last) {
    int& lastOfKind = in.senderPart ? last.sender : last.receiver;
    if (mode >= 0 && mode <= 8) {
        lastOfKind = mode;
    } else {
        // A mode outside 0-8 replays the remembered one: after mode 2 for a sender, mode 9 gives "
        // [Pause]" again.
        mode = lastOfKind;
    }
    PartTitle out;
    out.title = scenarioBaseName(in.scenarioPath);
    if (in.hasFile) out.title += ".scn";
    out.title += in.senderPart ? " - Sender Part" : " - Receiver Part";
    if (in.modified) out.title += " *";
    const char* suffix = suffixFor(mode, in.partFinished, in.executionState);
    if (suffix == nullptr) {
        // The title built so far lacks a suffix here, so callers must test this flag before using
        // it.
        out.unchanged = true;
    } else {
        out.title += suffix;
    }
    return out;
}

std::string treeItemTextFor(const std::string& itemText, bool modified) {
    const bool marked = itemText.size() >= 2 && itemText.compare(itemText.size() - 2, 2, " *") == 0;
    if (modified && !marked) return itemText + " *";
    if (!modified && marked) return itemText.substr(0, itemText.size() - 2);
    return itemText;
}

}  // namespace reruzoziz
