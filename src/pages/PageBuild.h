// Placing the controls of a designed page: each widget on its template rectangle (dialog units
// of the page's font) with its control id. GUI thread.
#pragma once
#include "widgets/ColorRef.h"
#include "widgets/DialogUnits.h"

#include <QString>

class QGroupBox;
class QLabel;
class QWidget;
class CxSkinButton;

class PageBuild {
public:
    // The page takes the designed size `width` x `height` dialog units in Arial 9.
    PageBuild(QWidget& page, int width, int height);

    const controls::DialogUnits& units() const { return m_units; }
    // Places `w` with control id `id` on the rectangle; returns `w`.
    template <class W>
    W* put(W* w, int id, int x, int y, int width, int height) {
        placeWidget(*w, id, x, y, width, height);
        return w;
    }
    QLabel* label(int id, const QString& text, int x, int y, int width, int height, controls::ColorRef color);
    QGroupBox* group(int id, const QString& title, int x, int y, int width, int height, controls::ColorRef color);
    // A row's 14 x 14 pixel interface button with faces 247 and 248, its top-left on (x, y).
    CxSkinButton* interfaceButton(int id, int x, int y);

private:
    void placeWidget(QWidget& w, int id, int x, int y, int width, int height);

    QWidget& m_page;
    controls::DialogUnits m_units;
};

// The control id of row n when row 0 has `first` and the others `others` + 13 (n - 1).
constexpr int rowCtrlId(int n, int first, int others) { return n == 0 ? first : others + 13 * (n - 1); }
