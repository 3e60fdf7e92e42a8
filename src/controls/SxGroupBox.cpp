/*
 * Paints an etched group frame with a caption set into its top edge. The window styles given to
 * PreSubclassWindow fix the alignment and how far the frame reaches beyond the widget; each resize
 * derives the frame again from the stored style, and painting reads only the stored state. The
 * setters change that state and repaint only when asked. The widget takes neither mouse nor focus
 * and lowers itself on show, so the controls it surrounds stay usable.
 */
#include "controls/SxGroupBox.h"

#include "controls/LogFont.h"
#include "widgets/SystemColors.h"

#include <QPainter>
#include <QPen>

using namespace controls;

namespace {
constexpr std::uint32_t kBsRight = 0x200;
constexpr std::uint32_t kBsCenter = 0x300;
constexpr std::uint32_t kExDlgModalFrame = 0x1;
constexpr std::uint32_t kExClientEdge = 0x200;
constexpr std::uint32_t kExStaticEdge = 0x20000;
constexpr int kEdge = 2;    // SM_CXEDGE
constexpr int kBorder = 1;  // SM_CXBORDER
}  // namespace

// The line colours are stored twice: the default copies serve SetLineColors for a zero argument
// and paintEvent for a disabled box.
CSxGroupBox::CSxGroupBox(QWidget* parent)
    : QWidget(parent),
      m_crLineDark(GetSysColor(kColorBtnShadow)),
      m_crLineLight(GetSysColor(kColorBtnHighlight)),
      m_crLineDarkDefault(GetSysColor(kColorBtnShadow)),
      m_crLineLightDefault(GetSysColor(kColorBtnHighlight)) {
    LogFont lf;
    FillLogFont(&lf, 88, 400, 0, "MS Sans Serif");
    m_pFont = fontFromPointLogFont(lf);
    setAttribute(Qt::WA_TransparentForMouseEvents, true);
    setFocusPolicy(Qt::NoFocus);
    m_rcFrame = rect();
}

// Each style bit widens the rectangle further, so their effects add up. With the modal bit alone,
// a 100 x 50 client at (0, 0) becomes left -5, top -4, 109 wide and 58 high.
QRect CSxGroupBox::frameRect(const QRect& client, std::uint32_t exStyle) {
    QRect r = client;
    const bool modal = (exStyle & kExDlgModalFrame) != 0;
    if (modal) {
        r.adjust(-2 * kEdge - 1, -2 * kEdge, 2 * kEdge, 2 * kEdge);
    }
    if ((exStyle & kExClientEdge) != 0) {
        r.adjust(-kEdge - 2, -kEdge - 1, kEdge + 1 + (modal ? 1 : 0), kEdge + 1);
    }
    if ((exStyle & kExStaticEdge) != 0) {
        r.adjust(-2 * kBorder - 1, -2 * kBorder, 2 * kBorder, 2 * kBorder);
    }
    return r;
}

void CSxGroupBox::PreSubclassWindow(const QString& windowText, std::uint32_t style, std::uint32_t exStyle) {
    m_strCaption = windowText;
    // The mask covers two bits: both set means centre, 0x200 alone right, anything else left.
    const std::uint32_t align = style & kBsCenter;
    m_nAlignment = align == kBsCenter ? kAlignCenter : align == kBsRight ? kAlignRight : kAlignLeft;
    m_exStyle = exStyle;
    m_rcFrame = frameRect(rect(), exStyle);
    // Either bit hides the caption's text only; paintEvent still leaves the gap for it in the top
    // line.
    m_bNoCaption = (exStyle & 0xC0u) != 0 ? 1 : 0;
}

// Zero means "use the default", so pure black cannot be chosen as a line colour.
void CSxGroupBox::SetLineColors(ColorRef dark, ColorRef light, bool redraw) {
    m_crLineDark = dark != 0 ? dark : m_crLineDarkDefault;
    m_crLineLight = light != 0 ? light : m_crLineLightDefault;
    if (redraw) {
        update();
    }
}

void CSxGroupBox::SetText(const QString& text, bool redraw) {
    m_strCaption = text;
    setWindowTitle(text);
    if (redraw) {
        update();
    }
}

void CSxGroupBox::SetTextColors(ColorRef text, ColorRef background, bool redraw) {
    m_crText = text;
    m_crTextBk = background;
    if (redraw) {
        update();
    }
}

// Does not repaint; the new alignment shows at the next paint.
void CSxGroupBox::SetAlignment(int alignment) {
    m_nAlignment = (alignment == kAlignRight || alignment == kAlignCenter) ? alignment : kAlignLeft;
}

void CSxGroupBox::resizeEvent(QResizeEvent* e) {
    m_rcFrame = frameRect(rect(), m_exStyle);
    QWidget::resizeEvent(e);
}

void CSxGroupBox::showEvent(QShowEvent* e) {
    // Behind the controls it frames, which are its siblings.
    lower();
    QWidget::showEvent(e);
}

void CSxGroupBox::paintEvent(QPaintEvent*) {
    QPainter p(this);
    // The added spaces widen the gap, keeping the frame line off the letters.
    const QString caption = m_strCaption.isEmpty() ? QString() : QStringLiteral(" %1 ").arg(m_strCaption);
    const int h = fontMetrics().height();
    const QFontMetrics fm(m_pFont);
    const int width = caption.isEmpty() ? 0 : fm.horizontalAdvance(caption);
    const int L = m_rcFrame.left();
    const int T = m_rcFrame.top();
    // Right and bottom are exclusive, as the frame rectangle's edges are drawn: the light line at
    // (R, B) falls outside the box, leaving one dark pixel on those sides.
    const int R = m_rcFrame.left() + m_rcFrame.width();
    const int B = m_rcFrame.top() + m_rcFrame.height();
    // The top line runs through the middle of a text line of the widget's own font: T 0 and h 16
    // give y 7.
    const int y = T + h / 2 - 1;
    int x0 = L + m_nCaptionInset;
    if (m_nAlignment == kAlignRight) {
        x0 = R - m_nCaptionInset - width;
    } else if (m_nAlignment == kAlignCenter) {
        x0 = (m_rcFrame.width() - width) / 2;
    }
    const int x1 = x0 + width;
    const int w = m_nLineWidth;

    const bool enabled = isEnabled();
    QPen dark(fromColorRef(enabled ? m_crLineDark : m_crLineDarkDefault), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    QPen light(fromColorRef(enabled ? m_crLineLight : m_crLineLightDefault), w, Qt::SolidLine, Qt::SquareCap, Qt::MiterJoin);
    p.setPen(dark);
    // Runs from the caption's left end round the box to its right end, leaving x0 to x1 open.
    // Without a caption the two meet and the top is closed.
    const QPoint darkLine[] = {{x0, y}, {L, y}, {L, B - w}, {R - w, B - w}, {R - w, y}, {x1, y}};
    p.drawPolyline(darkLine, 6);
    p.setPen(light);
    const QPoint lightLeft[] = {{x0, y + w}, {L + w, y + w}, {L + w, B - 2 * w}};
    p.drawPolyline(lightLeft, 3);
    const QPoint lightRight[] = {{L + w, B}, {R, B}, {R, y + w}};
    p.drawPolyline(lightRight, 3);
    p.drawLine(R - 2 * w, y + w, x1, y + w);

    if (caption.isEmpty() || m_bNoCaption != 0) {
        return;
    }
    p.setFont(m_pFont);
    if (!enabled) {
        // The disabled-state text drawing: an embossed grey caption.
        const QPoint at(x0, y - h / 2 + fm.ascent());
        p.setPen(fromColorRef(GetSysColor(kColorBtnHighlight)));
        p.drawText(at + QPoint(1, 1), caption);
        p.setPen(fromColorRef(GetSysColor(kColorBtnShadow)));
        p.drawText(at, caption);
        return;
    }
    // Twice the font's height with vertical centring puts the text's middle at y -
    // m_nCaptionRaise.
    const QRect line(x0, y - m_nCaptionRaise - fm.height(), x1 - x0, 2 * fm.height());
    const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine | Qt::TextDontClip;
    // Any mode but 1 fills behind the text with m_crTextBk. In mode 1 a nonzero m_crTextBk becomes
    // a second copy of the text, drawn first and one pixel up and left; zero leaves plain text.
    if (m_nBkMode != 1) {
        p.setBackgroundMode(Qt::OpaqueMode);
        p.setBackground(fromColorRef(m_crTextBk));
    } else if (m_crTextBk != 0) {
        p.setPen(fromColorRef(m_crTextBk));
        p.drawText(line, flags, caption);
        p.setPen(fromColorRef(m_crText));
        p.drawText(line.translated(1, 1), flags, caption);
        return;
    }
    p.setPen(fromColorRef(m_crText));
    p.drawText(line, flags, caption);
}
