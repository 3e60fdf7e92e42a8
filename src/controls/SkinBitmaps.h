// The pictures of the skinned buttons by their designed resource ids: drawn here (the row
// buttons' faces 247 and 248), or registered by the program or a test. GUI thread only.
#pragma once
#include <QPixmap>

namespace controls {

constexpr int kRowButtonBitmap = 247;          // normal, pressed, hover and focus face
constexpr int kRowButtonDisabledBitmap = 248;  // disabled face

// The picture of resource `id`; a null pixmap for 0 or an id nobody drew or registered.
QPixmap LoadSkinBitmap(int id);
// Makes `id` load `picture` from now on (replacing any earlier one).
void RegisterSkinBitmap(int id, const QPixmap& picture);

// The window region of a mask picture: every horizontal run of pixels that are not white.
QRegion RegionFromMask(const QImage& mask);

}  // namespace controls
