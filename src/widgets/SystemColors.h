// The Windows system colours the design names (COLOR_BTNFACE, ...) and the palette built from them.
#pragma once
#include "widgets/ColorRef.h"

#include <QPalette>

namespace controls {

// The design's system colour indexes (GetSysColor numbering).
enum SysColorIndex : int {
    kColorScrollbar = 0,
    kColorBackground = 1,
    kColorActiveCaption = 2,
    kColorInactiveCaption = 3,
    kColorMenu = 4,
    kColorWindow = 5,
    kColorWindowFrame = 6,
    kColorMenuText = 7,
    kColorWindowText = 8,
    kColorCaptionText = 9,
    kColorActiveBorder = 10,
    kColorInactiveBorder = 11,
    kColorAppWorkspace = 12,
    kColorHighlight = 13,
    kColorHighlightText = 14,
    kColorBtnFace = 15,
    kColorBtnShadow = 16,
    kColorGrayText = 17,
    kColorBtnText = 18,
    kColorInactiveCaptionText = 19,
    kColorBtnHighlight = 20,
    kColor3dDkShadow = 21,
    kColor3dLight = 22,
    kColorInfoText = 23,
    kColorInfoBk = 24,
    kColorHotLight = 26,
    kColorGradientActiveCaption = 27,
    kColorGradientInactiveCaption = 28,
    kColorMenuHilight = 29,
    kColorMenuBar = 30,
};

// The colour of `index` in the standard Windows 7 scheme the layouts were drawn for; black for an
// index that does not exist. Any thread.
ColorRef GetSysColor(int index);

// A palette whose roles carry those colours (window = button face, base = window, disabled text =
// grey text, ...).
QPalette systemPalette();

}  // namespace controls
