// The 60-byte font description of the design (a Windows LOGFONTA) and the helpers that fill it
// and turn it into a QFont. Pure; any thread (fontFromLogFont: GUI thread).
#pragma once
#include <QFont>
#include <cstddef>
#include <cstdint>

#pragma pack(push, 1)
struct LogFont {
    std::int32_t lfHeight;
    std::int32_t lfWidth;
    std::int32_t lfEscapement;
    std::int32_t lfOrientation;
    std::int32_t lfWeight;
    std::uint8_t lfItalic;
    std::uint8_t lfUnderline;
    std::uint8_t lfStrikeOut;
    std::uint8_t lfCharSet;
    std::uint8_t lfOutPrecision;
    std::uint8_t lfClipPrecision;
    std::uint8_t lfQuality;
    std::uint8_t lfPitchAndFamily;
    char lfFaceName[32];
};
#pragma pack(pop)
static_assert(sizeof(LogFont) == 60);
static_assert(offsetof(LogFont, lfItalic) == 20);
static_assert(offsetof(LogFont, lfFaceName) == 28);

// Clears `lf`, then sets height, weight, italic and face (cut to 31 characters), stroke output
// and clip precision, proof quality. A null `lf` is ignored.
void FillLogFont(LogFont* lf, std::int32_t height, std::int32_t weight, std::uint8_t italic, const char* faceName);

// The font a point-font creation makes of `lf`, whose height is in tenths of a point, at the
// 96 dots per inch the layouts assume; the face maps to its installed stand-in.
QFont fontFromPointLogFont(const LogFont& lf);
