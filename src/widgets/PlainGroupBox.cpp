/*
 * Paints a group box by hand, without calling QGroupBox's own painting: an etched frame whose top
 * edge runs at half the caption's height. captionRect places the text from the title, font and
 * alignment, and paintEvent breaks the top line around it, then fills the gap and draws the
 * caption last.
 */
#include "widgets/PlainGroupBox.h"

#include "widgets/ColorRef.h"
#include "widgets/SystemColors.h"

#include <QPainter>

namespace controls {

namespace {
constexpr int kCaptionInset = 9;  // pixels from the frame's side to the caption
}

PlainGroupBox::PlainGroupBox(const QString& caption, QWidget* parent) : QGroupBox(caption, parent) {}

QRect PlainGroupBox::captionRect() const {
    if (title().isEmpty()) return {};
    const QFontMetrics fm(font());
    const int width = fm.horizontalAdvance(title());
    // For a box 200 wide and a caption of 60, right alignment starts at 131, centred at 70,
    // anything else at 9.
    const int x0 = alignment() & Qt::AlignRight    ? this->width() - kCaptionInset - width
                   : alignment() & Qt::AlignHCenter ? (this->width() - width) / 2
                                                     : kCaptionInset;
    return {x0, 0, width, fm.height()};
}

void PlainGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QFontMetrics fm(font());
    const int y = fm.height() / 2;
    const QRect caption = captionRect();
    // A caption covering pixels 9 to 68 ends the line at 7 and resumes it at 71, as right() is the
    // last pixel inside.
    const int x0 = caption.isEmpty() ? 0 : caption.left() - 2;
    const int x1 = caption.isEmpty() ? 0 : caption.right() + 3;
    // The last pixel column; the dark frame stops one short of it, leaving room for the light
    // line.
    const int r = width() - 1;
    const int b = height() - 1;
    const QColor shadow = fromColorRef(GetSysColor(kColorBtnShadow));
    const QColor light = fromColorRef(GetSysColor(kColorBtnHighlight));
    // Dark line, then the light line one pixel right and down: the etched look.
    for (const auto& [colour, d] : {std::pair{shadow, 0}, std::pair{light, 1}}) {
        p.setPen(colour);
        if (caption.isEmpty()) {
            p.drawLine(d, y + d, r - 1 + d, y + d);
        } else {
            p.drawLine(d, y + d, x0, y + d);
            p.drawLine(x1, y + d, r - 1 + d, y + d);
        }
        p.drawLine(d, y + d, d, b - 1 + d);
        p.drawLine(d, b - 1 + d, r - 1 + d, b - 1 + d);
        p.drawLine(r - 1 + d, y + d, r - 1 + d, b - 1 + d);
    }
    if (caption.isEmpty()) return;
    // The caption lies on the parent's colour: a frame drawn before this one does not cross it.
    const QWidget* under = parentWidget() != nullptr ? parentWidget() : this;
    // Fills just between the two line ends, so neither is overpainted.
    p.fillRect(QRect(QPoint(x0 + 1, caption.top()), QPoint(x1 - 1, caption.bottom())),
               under->palette().color(under->backgroundRole()));
    p.setPen(palette().color(isEnabled() ? QPalette::Active : QPalette::Disabled, QPalette::WindowText));
    p.drawText(caption, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, title());
}

}  // namespace controls
