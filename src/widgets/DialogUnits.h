// Dialog units to pixels for a dialog font, as Windows converts a dialog template.
#pragma once
#include <QFont>
#include <QRect>

class QWidget;

namespace controls {

// Base units of a font: the average width of the 52 Latin letters (rounded as Windows rounds)
// and the font's height; x pixels = x * baseX / 4, y pixels = y * baseY / 8. GUI thread.
class DialogUnits {
public:
    explicit DialogUnits(const QFont& font);
    DialogUnits(int baseX, int baseY) : m_baseX(baseX), m_baseY(baseY) {}

    int baseX() const { return m_baseX; }
    int baseY() const { return m_baseY; }
    int x(int units) const;
    int y(int units) const;
    // A template rectangle (left, top, width, height in dialog units) in pixels.
    QRect rect(int left, int top, int width, int height) const;

    // Places `w` on the template rectangle.
    void place(QWidget& w, int left, int top, int width, int height) const;

private:
    int m_baseX;
    int m_baseY;
};

// Windows' MulDiv: a * b / c rounded half away from zero; -1 when c is 0.
int mulDiv(int a, int b, int c);

}  // namespace controls
