// Colours of the owner-drawn tabs. Pure; any thread. COLORREF values (0x00BBGGRR).
#pragma once
#include <cstdint>

// Each channel times `factor` (below 1 counts as 1), at most 255, truncated.
std::uint32_t Lighter(std::uint32_t color, float factor);
// Each channel times `factor` clamped to 0 .. 1, truncated.
std::uint32_t Darker(std::uint32_t color, float factor);

constexpr std::uint32_t kNoTabColor = 0xFFFFFFFFu;

struct TabFace {
    std::uint32_t face;
    std::uint32_t text;
};

// Tab colour of CEnTabCtrl: the button face without a control colour, else the control colour
// (lighter when selected).
std::uint32_t enTabColor(std::uint32_t back, bool selected, std::uint32_t buttonFace);

// Face and text colour of tab `index`: disabled tabs grey, tabs 0 to 3 orange, the others in
// the control colour.
TabFace enTabFace(int index, bool enabled, bool selected, std::uint32_t back,
                  std::uint32_t buttonFace);
