/*
 * Shows a small HTML text as a label by rendering it once into an image and copying that image on
 * each paint. A new text, a new size or a change of transparency marks the image stale, and the
 * next paint parses and lays out the text again. That rendering also yields the link rectangles
 * which the mouse handlers test, so hits match what was last drawn.
 */
#include "controls/XHTMLStatic.h"

#include "widgets/ColorRef.h"
#include "controls/LinkOpener.h"
#include "widgets/SystemColors.h"
#include "controls/XNamedColors.h"

#include <QMouseEvent>
#include <QPainter>

CXHTMLStatic::CXHTMLStatic(QWidget* parent)
    : QFrame(parent),
      m_crBackground(controls::GetSysColor(controls::kColorWindow)),
      m_crText(controls::GetSysColor(controls::kColorWindowText)) {
    // Without tracking, Qt sends move events only while a button is held, and the hand cursor
    // would not appear on plain hovering.
    setMouseTracking(true);
}

void CXHTMLStatic::SetWindowText(const QString& text) {
    m_text = text;
    m_bRedraw = true;
    // The old link rectangles no longer count, so the hover state starts afresh; the next mouse
    // move sets it again.
    m_bOverLink = false;
    unsetCursor();
    repaint();
}

std::uint32_t CXHTMLStatic::SetBkColor(const QString& name) {
    return SetBkColor(CXNamedColors(name).GetRGB());
}

// The cached image is not marked stale here: a new colour shows only after the next rendering, so
// set colours before SetWindowText.
std::uint32_t CXHTMLStatic::SetBkColor(std::uint32_t color) {
    const std::uint32_t old = m_crBackground;
    m_crBackground = color;
    return old;
}

std::uint32_t CXHTMLStatic::SetTextColor(const QString& name) {
    return SetTextColor(CXNamedColors(name).GetRGB());
}

std::uint32_t CXHTMLStatic::SetTextColor(std::uint32_t color) {
    const std::uint32_t old = m_crText;
    m_crText = color;
    return old;
}

void CXHTMLStatic::setTransparent(bool transparent) {
    m_transparent = transparent;
    setAttribute(Qt::WA_TranslucentBackground, transparent);
    m_bRedraw = true;
    update();
}

void CXHTMLStatic::render() {
    m_bRedraw = false;
    // Cleared before the early return for an empty text, so that links of the previous text cannot
    // stay clickable.
    m_links.clear();
    // A label of zero width or height still gets one pixel, because QPainter cannot paint on a
    // null image. paintEvent compares with the same enlarged size; otherwise such a label would
    // render on each paint.
    m_memImage = QImage(size().expandedTo(QSize(1, 1)), QImage::Format_ARGB32_Premultiplied);
    m_memImage.fill(m_transparent ? QColor(Qt::transparent)
                                  : controls::fromColorRef(m_crBackground));
    if (m_text.isEmpty()) return;
    QPainter p(&m_memImage);
    p.setRenderHint(QPainter::TextAntialiasing);
    const XHtmlRenderResult r =
        renderXHtml(&p, parseXHtml(m_text, m_crText, m_crBackground), rect(), font(), m_transparent);
    m_links = r.links;
}

void CXHTMLStatic::paintEvent(QPaintEvent*) {
    if (m_bRedraw || m_memImage.size() != size().expandedTo(QSize(1, 1))) render();
    QPainter p(this);
    p.drawImage(0, 0, m_memImage);
}

void CXHTMLStatic::resizeEvent(QResizeEvent* event) {
    // Lay the text out again for the new width.
    m_bRedraw = true;
    QFrame::resizeEvent(event);
}

// Returns the first link whose rectangle holds the point, or -1 for none.
int CXHTMLStatic::linkAt(const QPoint& p) const {
    for (int i = 0; i < m_links.size(); ++i) {
        if (m_links[i].rect.contains(p)) return i;
    }
    return -1;
}

void CXHTMLStatic::mouseMoveEvent(QMouseEvent* event) {
    const bool over = isVisible() && linkAt(event->position().toPoint()) >= 0;
    // The cursor is touched only when the pointer crosses a link's edge, not on each move.
    if (over != m_bOverLink) {
        m_bOverLink = over;
        if (over) setCursor(Qt::PointingHandCursor);
        else unsetCursor();
    }
    QFrame::mouseMoveEvent(event);
}

void CXHTMLStatic::leaveEvent(QEvent* event) {
    m_bOverLink = false;
    unsetCursor();
    QFrame::leaveEvent(event);
}

void CXHTMLStatic::mouseReleaseEvent(QMouseEvent* event) {
    // The press may have been anywhere; what counts is that the left button is released over a
    // link.
    if (event->button() == Qt::LeftButton && rect().contains(event->position().toPoint())) {
        const int i = linkAt(event->position().toPoint());
        if (i >= 0) {
            QString target = m_links[i].target;
            if (target.startsWith(u'"')) target.remove(0, 1);
            // "APP:" names an application command; this program registers none.
            if (!target.startsWith(QLatin1String("APP:"), Qt::CaseInsensitive))
                openLink(m_links[i].target);
        }
    }
    QFrame::mouseReleaseEvent(event);
}
