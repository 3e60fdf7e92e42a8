/*
 * Fills a font record and turns one into a QFont, reading its height as tenths of a point.
 */
#include "controls/LogFont.h"

#include "widgets/DesignFonts.h"
#include "widgets/DialogUnits.h"

#include <cstdlib>
#include <cstring>

void FillLogFont(LogFont* lf, std::int32_t height, std::int32_t weight, std::uint8_t italic, const char* faceName) {
    if (lf == nullptr) {
        return;
    }
    std::memset(lf, 0, sizeof *lf);
    lf->lfHeight = height;
    lf->lfWeight = weight;
    lf->lfItalic = italic;
    if (faceName != nullptr) {
        std::strncpy(lf->lfFaceName, faceName, sizeof lf->lfFaceName - 1);
    }
    lf->lfOutPrecision = 3;   // stroke
    lf->lfClipPrecision = 2;  // stroke
    lf->lfQuality = 2;        // proof
    lf->lfPitchAndFamily = 0;
}

QFont fontFromPointLogFont(const LogFont& lf) {
    // One byte longer than the field and zeroed, so a name filling the whole field still ends.
    char face[sizeof lf.lfFaceName + 1] = {};
    std::memcpy(face, lf.lfFaceName, sizeof lf.lfFaceName);
    QFont f(controls::fontFamilyFor(QString::fromLatin1(face)));
    // Tenths of a point to pixels at 96 DPI, rounded as Windows rounds.
    const int pixels = std::abs(controls::mulDiv(lf.lfHeight, 96, 720));
    // A height of 90 gives 90 * 96 / 720 = 12 pixels, as does -90; setPixelSize takes no size
    // below 1.
    f.setPixelSize(pixels > 0 ? pixels : 1);
    f.setWeight(lf.lfWeight >= 600 ? QFont::Bold : QFont::Normal);
    f.setItalic(lf.lfItalic != 0);
    return f;
}
