/*
 * Turns a colour text into one 32-bit value, held either as a plain COLORREF or as a system colour
 * index with a marker bit. The constructor tries three forms in turn: a comma list of decimal
 * numbers, a "#" form, then a name from the table. System colours stay symbolic in the object and
 * become real colours only when GetRGB or resolve asks for them, so callers that use the raw value
 * have to pass it through resolve before drawing.
 */
#include "controls/XNamedColors.h"

#include "widgets/SystemColors.h"

#include <array>

namespace {

// One table row, whose value is either a COLORREF or a marked system index. The table's length is
// fixed by kTableSize, so change both together: surplus rows do not compile, while missing ones
// leave rows with a null name at the end.
struct NamedColor {
    std::uint32_t value;
    const char* name;
};

// #RRGGBB as written on the web, stored as COLORREF 0x00BBGGRR.
constexpr std::uint32_t web(std::uint32_t rrggbb) {
    // Red and blue change places and green stays. Orange, 0xFFA500, becomes 0x00A5FF: 0xFF moves
    // down to the lowest byte, 0xA500 is kept, and the blue 0x00 moves up.
    return ((rrggbb >> 16) & 0xFF) | (rrggbb & 0xFF00) | ((rrggbb & 0xFF) << 16);
}
// Stores the index instead of a colour, so the table can be a compile-time constant. The index has
// to fit in 8 bits, because resolve reads no more than that.
constexpr std::uint32_t sys(std::uint32_t index) { return CXNamedColors::kSysColorBit | index; }

// Three values differ from the web on purpose (BlanchedAlmond, Gray, YellowGreen): texts
// written for this label expect them.
constexpr std::array<NamedColor, CXNamedColors::kTableSize> kColors{{
    {web(0xF0F8FF), "AliceBlue"}, {web(0xFAEBD7), "AntiqueWhite"}, {web(0x00FFFF), "Aqua"},
    {web(0x7FFFD4), "Aquamarine"}, {web(0xF0FFFF), "Azure"}, {web(0xF5F5DC), "Beige"},
    {web(0xFFE4C4), "Bisque"}, {web(0x000000), "Black"}, {web(0xFFFFCD), "BlanchedAlmond"},
    {web(0x0000FF), "Blue"}, {web(0x8A2BE2), "BlueViolet"}, {web(0xA52A2A), "Brown"},
    {web(0xDEB887), "BurlyWood"}, {web(0x5F9EA0), "CadetBlue"}, {web(0x7FFF00), "Chartreuse"},
    {web(0xD2691E), "Chocolate"}, {web(0xFF7F50), "Coral"}, {web(0x6495ED), "CornflowerBlue"},
    {web(0xFFF8DC), "Cornsilk"}, {web(0xDC143C), "Crimson"}, {web(0x00FFFF), "Cyan"},
    {web(0x00008B), "DarkBlue"}, {web(0x008B8B), "DarkCyan"}, {web(0xB8860B), "DarkGoldenRod"},
    {web(0xA9A9A9), "DarkGray"}, {web(0x006400), "DarkGreen"}, {web(0xBDB76B), "DarkKhaki"},
    {web(0x8B008B), "DarkMagenta"}, {web(0x556B2F), "DarkOliveGreen"},
    {web(0xFF8C00), "DarkOrange"}, {web(0x9932CC), "DarkOrchid"}, {web(0x8B0000), "DarkRed"},
    {web(0xE9967A), "DarkSalmon"}, {web(0x8FBC8F), "DarkSeaGreen"},
    {web(0x483D8B), "DarkSlateBlue"}, {web(0x2F4F4F), "DarkSlateGray"},
    {web(0x00CED1), "DarkTurquoise"}, {web(0x9400D3), "DarkViolet"}, {web(0xFF1493), "DeepPink"},
    {web(0x00BFFF), "DeepSkyBlue"}, {web(0x696969), "DimGray"}, {web(0x1E90FF), "DodgerBlue"},
    {web(0xB22222), "FireBrick"}, {web(0xFFFAF0), "FloralWhite"}, {web(0x228B22), "ForestGreen"},
    {web(0xFF00FF), "Fuchsia"}, {web(0xDCDCDC), "Gainsboro"}, {web(0xF8F8FF), "GhostWhite"},
    {web(0xFFD700), "Gold"}, {web(0xDAA520), "GoldenRod"}, {web(0x7F7F7F), "Gray"},
    {web(0x008000), "Green"}, {web(0xADFF2F), "GreenYellow"}, {web(0xF0FFF0), "HoneyDew"},
    {web(0xFF69B4), "HotPink"}, {web(0xCD5C5C), "IndianRed"}, {web(0x4B0082), "Indigo"},
    {web(0xFFFFF0), "Ivory"}, {web(0xF0E68C), "Khaki"}, {web(0xE6E6FA), "Lavender"},
    {web(0xFFF0F5), "LavenderBlush"}, {web(0x7CFC00), "LawnGreen"},
    {web(0xFFFACD), "LemonChiffon"}, {web(0xADD8E6), "LightBlue"}, {web(0xF08080), "LightCoral"},
    {web(0xE0FFFF), "LightCyan"}, {web(0xFAFAD2), "LightGoldenRodYellow"},
    {web(0x90EE90), "LightGreen"}, {web(0xD3D3D3), "LightGrey"}, {web(0xFFB6C1), "LightPink"},
    {web(0xFFA07A), "LightSalmon"}, {web(0x20B2AA), "LightSeaGreen"},
    {web(0x87CEFA), "LightSkyBlue"}, {web(0x778899), "LightSlateGray"},
    {web(0xB0C4DE), "LightSteelBlue"}, {web(0xFFFFE0), "LightYellow"}, {web(0x00FF00), "Lime"},
    {web(0x32CD32), "LimeGreen"}, {web(0xFAF0E6), "Linen"}, {web(0xFF00FF), "Magenta"},
    {web(0x800000), "Maroon"}, {web(0x66CDAA), "MediumAquaMarine"}, {web(0x0000CD), "MediumBlue"},
    {web(0xBA55D3), "MediumOrchid"}, {web(0x9370DB), "MediumPurple"},
    {web(0x3CB371), "MediumSeaGreen"}, {web(0x7B68EE), "MediumSlateBlue"},
    {web(0x00FA9A), "MediumSpringGreen"}, {web(0x48D1CC), "MediumTurquoise"},
    {web(0xC71585), "MediumVioletRed"}, {web(0x191970), "MidnightBlue"},
    {web(0xF5FFFA), "MintCream"}, {web(0xFFE4E1), "MistyRose"}, {web(0xFFE4B5), "Moccasin"},
    {web(0xFFDEAD), "NavajoWhite"}, {web(0x000080), "Navy"}, {web(0xFDF5E6), "OldLace"},
    {web(0x808000), "Olive"}, {web(0x6B8E23), "OliveDrab"}, {web(0xFFA500), "Orange"},
    {web(0xFF4500), "OrangeRed"}, {web(0xDA70D6), "Orchid"}, {web(0xEEE8AA), "PaleGoldenRod"},
    {web(0x98FB98), "PaleGreen"}, {web(0xAFEEEE), "PaleTurquoise"},
    {web(0xDB7093), "PaleVioletRed"}, {web(0xFFEFD5), "PapayaWhip"}, {web(0xFFDAB9), "PeachPuff"},
    {web(0xCD853F), "Peru"}, {web(0xFFC0CB), "Pink"}, {web(0xDDA0DD), "Plum"},
    {web(0xB0E0E6), "PowderBlue"}, {web(0x800080), "Purple"}, {web(0xFF0000), "Red"},
    {web(0xBC8F8F), "RosyBrown"}, {web(0x4169E1), "RoyalBlue"}, {web(0x8B4513), "SaddleBrown"},
    {web(0xFA8072), "Salmon"}, {web(0xF4A460), "SandyBrown"}, {web(0x2E8B57), "SeaGreen"},
    {web(0xFFF5EE), "SeaShell"}, {web(0xA0522D), "Sienna"}, {web(0xC0C0C0), "Silver"},
    {web(0x87CEEB), "SkyBlue"}, {web(0x6A5ACD), "SlateBlue"}, {web(0x708090), "SlateGray"},
    {web(0xFFFAFA), "Snow"}, {web(0x00FF7F), "SpringGreen"}, {web(0x4682B4), "SteelBlue"},
    {web(0xD2B48C), "Tan"}, {web(0x008080), "Teal"}, {web(0xD8BFD8), "Thistle"},
    {web(0xFF6347), "Tomato"}, {web(0x40E0D0), "Turquoise"}, {web(0xEE82EE), "Violet"},
    {web(0xF5DEB3), "Wheat"}, {web(0xFFFFFF), "White"}, {web(0xF5F5F5), "WhiteSmoke"},
    {web(0xFFFF00), "Yellow"}, {web(0x8BCD32), "YellowGreen"},
    {sys(10), "ActiveBorder"}, {sys(2), "ActiveCaption"}, {sys(9), "ActiveCaptionText"},
    {sys(12), "AppWorkspace"}, {sys(1), "Background"}, {sys(15), "BtnFace"},
    {sys(20), "BtnHighlight"}, {sys(20), "BtnHilight"}, {sys(16), "BtnShadow"},
    {sys(18), "BtnText"}, {sys(9), "CaptionText"}, {sys(15), "Control"}, {sys(16), "ControlDark"},
    {sys(21), "ControlDarkDark"}, {sys(20), "ControlLight"}, {sys(20), "ControlLightLight"},
    {sys(18), "ControlText"}, {sys(1), "Desktop"}, {sys(27), "GradientActiveCaption"},
    {sys(28), "GradientInactiveCaption"}, {sys(17), "GrayText"}, {sys(13), "Highlight"},
    {sys(14), "HighlightText"}, {sys(26), "HotLight"}, {sys(26), "HotTrack"},
    {sys(11), "InactiveBorder"}, {sys(3), "InactiveCaption"}, {sys(19), "InactiveCaptionText"},
    {sys(24), "Info"}, {sys(24), "InfoBk"}, {sys(23), "InfoText"}, {sys(4), "Menu"},
    {sys(30), "MenuBar"}, {sys(29), "MenuHilight"}, {sys(7), "MenuText"}, {sys(0), "ScrollBar"},
    {sys(5), "Window"}, {sys(6), "WindowFrame"}, {sys(8), "WindowText"},
}};

// Integer value as the C library's atoi reads it: leading blanks and one sign, then digits.

std::uint32_t hexPair(const QString& text, qsizetype at) {
    // Two digits give 0 to 255, so the pairs can be joined without masking. toInt also accepts a
    // sign: "-1" would come out negative and, once cast, set the bits of the other channels, hence
    // the test for v >= 0.
    bool ok = false;
    const int v = text.mid(at, 2).toInt(&ok, 16);
    return ok && v >= 0 ? static_cast<std::uint32_t>(v) : 0;
}

}  // namespace

// The order of the tests decides mixed texts: any comma makes it a number list, even with a "#" in
// front. "#12,3" therefore reads as red 0, green 3, blue 0. A text that fits no form leaves
// m_value as it was initialised.
CXNamedColors::CXNamedColors(const QString& text) {
    if (text.contains(u',')) {
        const qsizetype c1 = text.indexOf(u',');
        const qsizetype c2 = text.indexOf(u',', c1 + 1);
        // leadingInt stops at the comma by itself, so the views need no end. "255, 176, 0" gives
        // 0x00B0FF. The mask keeps the low 8 bits rather than limiting the number: 256 becomes 0
        // and -1 becomes 255.
        const std::uint32_t r = static_cast<std::uint32_t>(leadingInt(QStringView(text))) & 0xFF;
        const std::uint32_t g = static_cast<std::uint32_t>(leadingInt(QStringView(text).mid(c1 + 1))) & 0xFF;
        const std::uint32_t b =
            c2 < 0 ? 0 : static_cast<std::uint32_t>(leadingInt(QStringView(text).mid(c2 + 1))) & 0xFF;
        // With a single comma blue is 0, and anything after a third number is ignored.
        m_value = r | g << 8 | b << 16;
        return;
    }
    if (text.contains(u'#')) {
        // Exactly "#" and six hexadecimal digits; a "#" elsewhere or another length is black,
        // and a pair that is not hexadecimal reads as 0.
        if (text.size() != 7 || text[0] != u'#') return;
        // The text has red first and the value has red lowest, so the first pair is not shifted:
        // "#FFA500" gives 0x00A5FF, the same as the name Orange.
        m_value = hexPair(text, 1) | hexPair(text, 3) << 8 | hexPair(text, 5) << 16;
        return;
    }
    // The whole text has to equal a name apart from case. Blanks are not trimmed, so " Red" finds
    // nothing.
    for (const NamedColor& c : kColors) {
        if (text.compare(QLatin1String(c.name), Qt::CaseInsensitive) == 0) {
            m_value = c.value;
            return;
        }
    }
}

// Looked up anew on each call, so a system colour follows whatever GetSysColor returns at that
// moment, and a kept object does not freeze it.
std::uint32_t CXNamedColors::GetRGB() const { return resolve(m_value); }

// Takes both kinds of value, so callers need not know which they hold. "Window" is stored as the
// marker bit with index 5 and is looked up; a plain colour such as 0x00A5FF lacks the bit and is
// returned unchanged.
std::uint32_t CXNamedColors::resolve(std::uint32_t value) {
    return (value & kSysColorBit) ? controls::GetSysColor(static_cast<int>(value & 0xFF)) : value;
}

// Reads the number at the front and ignores the rest: " -12abc" gives -12, while "x5" and an empty
// text give 0. Only spaces and tabs are skipped, and a second sign ends the number.
int leadingInt(QStringView text) {
    qsizetype i = 0;
    while (i < text.size() && (text[i] == u' ' || text[i] == u'\t')) ++i;
    bool negative = false;
    if (i < text.size() && (text[i] == u'+' || text[i] == u'-')) negative = text[i++] == u'-';
    // Wider than the result on purpose: v is capped at 0x7FFFFFFF after each digit, so the next
    // step of times ten plus a digit still fits.
    long long v = 0;
    for (; i < text.size() && text[i] >= u'0' && text[i] <= u'9'; ++i)
        v = std::min<long long>(v * 10 + (text[i].unicode() - u'0'), 0x7FFFFFFF);
    // The magnitude is at most 2147483647, so the negated value fits in an int as well.
    return static_cast<int>(negative ? -v : v);
}
