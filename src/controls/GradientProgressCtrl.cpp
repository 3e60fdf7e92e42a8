/*
 * Keeps its own full int bounds and position beside those of QProgressBar and paints only from its
 * own. SetRange and SetPos write both copies; painting asks gradientLimit for the filled width and
 * gradientBands for the strips, then fills the rest with the background.
 */
#include "controls/GradientProgressCtrl.h"

#include "widgets/ColorRef.h"
#include "controls/GradientBands.h"
#include "widgets/SystemColors.h"

#include <QPainter>
#include <cstdint>

namespace {
// The underlying bar keeps 16-bit bounds, as the native control did.
int as16(int v) { return static_cast<std::int16_t>(v); }
}  // namespace

CGradientProgressCtrl::CGradientProgressCtrl(QWidget* parent)
    : QProgressBar(parent), m_crBackground(controls::GetSysColor(controls::kColorBtnFace)) {
    setTextVisible(false);
    QProgressBar::setRange(m_nLower, m_nUpper);
}

void CGradientProgressCtrl::SetRange(int lower, int upper) {
    m_nLower = lower;
    m_nUpper = upper;
    m_nPosition = lower;
    const int lo = as16(lower), hi = as16(upper);
    // Cutting to 16 bits can reverse the bounds: 0 and 40000 become 0 and -25536, so they are
    // sorted before the base class gets them.
    QProgressBar::setRange(std::min(lo, hi), std::max(lo, hi));
    setValue(std::min(lo, hi));
    update();
}

void CGradientProgressCtrl::SetPos(int position) {
    m_nPosition = position;
    // QProgressBar ignores a value outside its range, hence the clamp; m_nPosition keeps the raw
    // one, and above m_nUpper only background is painted.
    setValue(std::clamp(position, minimum(), maximum()));
    update();
}

void CGradientProgressCtrl::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor background = controls::fromColorRef(m_crBackground);
    const int limit = gradientLimit(m_nLower, m_nUpper, m_nPosition, width());
    if (limit < 0) {
        p.fillRect(rect(), background);
        return;
    }
    int backgroundFrom = 0;
    for (const GradientBand& b : gradientBands(m_crStart, m_crEnd, width(), limit, backgroundFrom))
        p.fillRect(QRect(b.left, 0, b.right - b.left, height()), controls::fromColorRef(b.color));
    if (backgroundFrom < width())
        p.fillRect(QRect(backgroundFrom, 0, width() - backgroundFrom, height()), background);
}
