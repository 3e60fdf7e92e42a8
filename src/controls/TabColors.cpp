/*
 * Colour arithmetic for tabs: a face colour is chosen from a tab's state, and selection lightens
 * it by scaling the three COLORREF channels one by one. Nothing is stored between calls, so each
 * result depends on the arguments alone.
 */
#include "controls/TabColors.h"

#include <algorithm>

namespace {
// The results of f are put together unmasked, so f must return 0 to 255 or it spills into the next
// channel. Bits 24 to 31 are dropped. Lightening 0x00B0FF by 1.3 takes green from 176 to 228, red
// stays capped at 255, and 0x00E4FF results.
template <typename F>
std::uint32_t perChannel(std::uint32_t color, F f) {
    std::uint32_t out = 0;
    for (int shift = 0; shift < 24; shift += 8)
        out |= static_cast<std::uint32_t>(f(static_cast<float>((color >> shift) & 0xFF))) << shift;
    return out;
}
}  // namespace

std::uint32_t Lighter(std::uint32_t color, float factor) {
    factor = std::max(factor, 1.0f);
    return perChannel(color, [&](float c) { return std::min(255, static_cast<int>(c * factor)); });
}

std::uint32_t Darker(std::uint32_t color, float factor) {
    factor = std::clamp(factor, 0.0f, 1.0f);
    return perChannel(color, [&](float c) { return static_cast<int>(c * factor); });
}

std::uint32_t enTabColor(std::uint32_t back, bool selected, std::uint32_t buttonFace) {
    // This test has to come before Lighter, which would turn the "no colour" value into plain
    // white, 0xFFFFFF.
    if (back == kNoTabColor) return buttonFace;
    return selected ? Lighter(back, 1.5f) : back;
}

TabFace enTabFace(int index, bool enabled, bool selected, std::uint32_t back,
                  std::uint32_t buttonFace) {
    constexpr std::uint32_t kBlack = 0x000000, kWhite = 0xFFFFFF;
    if (!enabled) return {0xE0E0E0, kBlack};
    if (index < 4) {
        const std::uint32_t orange = 0x00B0FF;  // RGB(255, 176, 0)
        return {selected ? Lighter(orange, 1.3f) : orange, selected ? kBlack : kWhite};
    }
    return {enTabColor(back, selected, buttonFace), kWhite};
}
