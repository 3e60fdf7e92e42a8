#include "controls/XHtmlRenderer.h"

#include "widgets/ColorRef.h"
#include "widgets/DesignFonts.h"
#include "controls/XNamedColors.h"

#include <QFontInfo>
#include <QFontMetrics>
#include <QPainter>
#include <algorithm>
#include <climits>

namespace {

constexpr int kMaxPixelSize = 400;

QColor colorOf(std::uint32_t value) {
    return controls::fromColorRef(CXNamedColors::resolve(value));
}

QFont runFont(const QFont& base, const HtmlRun& run) {
    QFont f = base;
    if (!run.face.isEmpty()) f.setFamily(controls::fontFamilyFor(run.face));
    const int px = QFontInfo(base).pixelSize();
    f.setPixelSize(std::clamp(px + run.sizeDelta, 1, kMaxPixelSize));
    f.setBold(run.bold);
    f.setItalic(run.italic);
    f.setUnderline(run.underline);
    f.setStrikeOut(run.strike);
    return f;
}

class Layout {
public:
    Layout(QPainter* p, const QRect& area, bool transparent)
        : m_p(p), m_rect(area), m_transparent(transparent), m_y(area.top()) {}

    XHtmlRenderResult run(const std::vector<HtmlRun>& runs, const QFont& base);

private:
    int layoutRun(const QString& text, int offset, const QFontMetrics& fm);
    void drawLine(const QString& line, int x, int width, const QFontMetrics& fm);

    QPainter* m_p;
    QRect m_rect;  // working rectangle; its top moves down as lines are laid
    bool m_transparent;
    int m_y;
    int m_textBottom = 0;

public:
    int m_textTop = INT_MAX;  // top of the highest line drawn, raised runs included

private:
    QColor m_text, m_back;
};

void Layout::drawLine(const QString& line, int x, int width, const QFontMetrics& fm) {
    m_textBottom = std::max(m_textBottom, m_y + fm.height());
    if (!line.isEmpty()) m_textTop = std::min(m_textTop, m_y);
    if (!m_p || line.isEmpty()) return;
    if (!m_transparent) m_p->fillRect(QRect(x, m_y, width, fm.height()), m_back);
    m_p->setPen(m_text);
    m_p->drawText(QPoint(x, m_y + fm.ascent()), line);
}

// One run from the x offset `offset`; returns the x position reached.
int Layout::layoutRun(const QString& text, int offset, const QFontMetrics& fm) {
    const int lineHeight = std::max(1, fm.height());
    const int bottom = m_rect.bottom() + 1;
    if (m_rect.top() >= bottom - 1) return 0;
    int reached = m_rect.left() + offset;
    qsizetype pos = 0;
    bool endedWithBreak = false;
    while (pos < text.size() && m_y < bottom) {
        QString line;
        bool breakRequested = false;
        while (pos < text.size()) {
            // A word runs up to and including the next blank; a line feed ends it and breaks.
            QString word;
            qsizetype next = pos;
            bool lf = false;
            while (next < text.size()) {
                const QChar c = text[next++];
                if (c == u'\r') continue;
                if (c == u'\n') {
                    lf = true;
                    break;
                }
                word += c == QChar(u'\u00A0') ? QChar(u' ') : c;
                if (c == u' ') break;
            }
            if (line.isEmpty() && offset == 0) {
                while (!word.isEmpty() && word[0] == u' ') word.remove(0, 1);
            }
            const int limit = m_rect.right() + 1 - offset - 2;
            if (fm.horizontalAdvance(line + word) < limit || line.isEmpty()) {
                if (line.isEmpty() && !word.isEmpty() && fm.horizontalAdvance(word) >= limit &&
                    offset > 0) {
                    // A word too wide for the rest of the line starts the next one.
                    m_y += lineHeight;
                    offset = 0;
                    continue;
                }
                line += word;
                pos = next;
                if (lf) {
                    breakRequested = true;
                    break;
                }
                if (line.isEmpty()) continue;
                if (fm.horizontalAdvance(line) >= limit) break;  // an over-wide word stands alone
            } else {
                break;  // the word is read again for the next line
            }
        }
        const int width = fm.horizontalAdvance(line);
        if (m_y <= bottom - lineHeight) drawLine(line, m_rect.left() + offset, width, fm);
        reached = m_rect.left() + offset + width;
        endedWithBreak = breakRequested;
        if (pos < text.size() || breakRequested) {
            m_y += lineHeight;
            offset = 0;
        }
    }
    m_rect.setTop(bottom - m_y < lineHeight ? bottom - 1 : m_y);
    // After a line feed the next run starts at the left edge of the new line.
    return endedWithBreak ? m_rect.left() : reached;
}

XHtmlRenderResult Layout::run(const std::vector<HtmlRun>& runs, const QFont& base) {
    XHtmlRenderResult result;
    int x = 0;
    QFont current = base;
    for (const HtmlRun& r : runs) {
        if (r.kind == HtmlRunKind::DescentGap) {
            m_y += QFontMetrics(current).descent();
            continue;
        }
        current = runFont(base, r);
        const QFontMetrics fm(current);
        if (m_p) m_p->setFont(current);
        m_text = colorOf(r.textColor);
        m_back = colorOf(r.backColor);
        const QString text = r.kind == HtmlRunKind::Text ? r.text : QStringLiteral("\r\n");

        const int half = fm.ascent() / 2;
        const int shift = r.sub ? half : r.sup ? -half : 0;
        m_rect.translate(0, shift);
        m_y += shift;
        const int left = m_rect.left();
        const int runWidth = fm.horizontalAdvance(text);
        if (r.center) m_rect.setLeft(std::max(left, (m_rect.width() - runWidth) / 2));
        x = layoutRun(text, std::max(0, x - m_rect.left()), fm);
        m_rect.setLeft(left);
        if (r.kind != HtmlRunKind::Text) x = 0;
        m_rect.translate(0, -shift);
        m_y -= shift;

        if (r.inLink && r.kind == HtmlRunKind::Text)
            result.links.push_back({QRect(QPoint(x - runWidth, m_rect.top()),
                                          QPoint(x - 1, m_rect.top() + fm.height() - 1)),
                                    r.link});
        if (r.kind == HtmlRunKind::Rule) {
            // A lowered run above reaches below its line: the rule goes under it.
            m_y = std::max(m_y, m_textBottom);
            if (m_p && r.ruleSize > 0)
                m_p->fillRect(QRect(m_rect.left(), m_y, m_rect.width(), r.ruleSize), m_text);
            m_y += r.ruleSize;
            m_rect.translate(0, r.ruleSize);
            x = 0;
        }
    }
    result.bottom = std::max(m_textBottom, m_y);
    return result;
}

}  // namespace

XHtmlRenderResult renderXHtml(QPainter* painter, const std::vector<HtmlRun>& runs,
                              const QRect& area, const QFont& baseFont, bool transparent) {
    // A raised run on the first line would start above the area: the text moves down by as much.
    Layout measure(nullptr, area, transparent);
    measure.run(runs, baseFont);
    const QRect placed = measure.m_textTop < area.top() ? area.translated(0, area.top() - measure.m_textTop) : area;
    Layout layout(painter, placed, transparent);
    return layout.run(runs, baseFont);
}
