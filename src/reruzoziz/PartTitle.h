// The title of a part frame: the scenario's name, the part, the modified mark and the run state.
// Pure, so the rules are checked without windows.
#pragma once
#include <string>

namespace reruzoziz {

// The last mode given for a sender part and for a receiver part (mode 9 repeats it).
struct LastTitleModes {
    int sender = 5;
    int receiver = 5;
};

struct PartTitleInput {
    std::string scenarioPath;  // the scenario file's path (or its untitled name)
    bool hasFile = false;
    bool senderPart = true;
    bool modified = false;
    bool partFinished = false;   // F
    int executionState = 0;      // S
};

struct PartTitle {
    std::string title;   // the frame's title
    bool unchanged = false;  // the frame keeps the title it had
};

// The title for `mode` (0-9); modes 0-8 replace the last mode of the part's kind.
PartTitle titleFor(const PartTitleInput& in, int mode, LastTitleModes& last);

// The part's tree item text after the modified mark is put on or taken off.
std::string treeItemTextFor(const std::string& itemText, bool modified);

}  // namespace reruzoziz
