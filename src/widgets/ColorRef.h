// COLORREF values (0x00BBGGRR) as the design gives colours, and the colours the controls share.
#pragma once
#include <QColor>
#include <cstdint>

namespace controls {

using ColorRef = std::uint32_t;

// The design's RGB(r, g, b) macro.
constexpr ColorRef rgb(int r, int g, int b) {
    return static_cast<ColorRef>((r & 0xFF) | ((g & 0xFF) << 8) | ((b & 0xFF) << 16));
}

// A COLORREF as an opaque QColor; the top byte is ignored.
QColor fromColorRef(ColorRef c);
// An opaque QColor as a COLORREF (alpha dropped).
ColorRef toColorRef(const QColor& c);

// Connection rows and their texts.
constexpr ColorRef kRowLight = 0xF7F7F7;      // rows 1, 3, ..., 15
constexpr ColorRef kRowDark = 0xE4E4E4;       // rows 2, 4, ..., 16
constexpr ColorRef kNavy = 0x800000;          // values
constexpr ColorRef kIdleGrey = 0x8A8A8A;      // idle texts
constexpr ColorRef kErrorText = 0x3F3FB6;     // error texts of the rows
constexpr ColorRef kSeparator = 0xCACACA;     // column separators
constexpr ColorRef kRed = 0x0000FF;           // out-of-range values, red status
constexpr ColorRef kGreen = 0x009000;         // green status
constexpr ColorRef kBlack = 0x000000;
constexpr ColorRef kWhite = 0xFFFFFF;

}  // namespace controls
