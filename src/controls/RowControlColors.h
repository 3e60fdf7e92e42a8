// The colours of the connection rows' combo boxes and of the two mode radio buttons, by control
// id. Pure; any thread.
#pragma once
#include "widgets/ColorRef.h"

#include <optional>

struct ControlColors {
    controls::ColorRef text;
    controls::ColorRef background;
};

constexpr int kIdUnitaryMode = 1700;
constexpr int kIdAutomaticMode = 1701;

// A row combo box: black on its row's stripe; nothing for an id outside the row table (such a
// box keeps its colours on the window colour).
std::optional<ControlColors> comboRowColors(int ctrlId);

// A mode radio: the active mode's button 0x3F3FB6 on white, the other 0x404080 on the button
// face; nothing for any other id. `unitaryMode` is the block's byte (1 Unitary, 0 Automatic).
std::optional<ControlColors> modeButtonColors(int ctrlId, int unitaryMode);
