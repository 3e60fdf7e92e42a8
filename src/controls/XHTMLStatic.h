// Static text whose text is a small HTML subset (bold, colours, sizes, rules, links). GUI thread.
#pragma once
#include "controls/XHtmlRenderer.h"

#include <QFrame>
#include <QImage>
#include <cstdint>

class CXHTMLStatic : public QFrame {
    Q_OBJECT
public:
    explicit CXHTMLStatic(QWidget* parent = nullptr);

    // Resets the formatting state, stores `text` and draws it at once.
    void SetWindowText(const QString& text);
    QString windowText() const { return m_text; }

    // Store a colour (a colour text or a COLORREF) and return the previous one; no redraw.
    virtual std::uint32_t SetBkColor(const QString& name);
    virtual std::uint32_t SetBkColor(std::uint32_t color);
    virtual std::uint32_t SetTextColor(const QString& name);
    virtual std::uint32_t SetTextColor(std::uint32_t color);

    // Shows what lies behind the label and draws only the glyphs (the design's WS_EX_TRANSPARENT).
    void setTransparent(bool transparent);

    // Hot rectangles and targets of the last rendering.
    const QVector<XHtmlLink>& links() const { return m_links; }
    bool overLink() const { return m_bOverLink; }

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void leaveEvent(QEvent* event) override;

private:
    void render();
    int linkAt(const QPoint& p) const;

    QImage m_memImage;  // the last rendering, as large as the label
    std::uint32_t m_crBackground;
    std::uint32_t m_crText;
    bool m_bRedraw = true;
    bool m_bOverLink = false;
    bool m_transparent = false;
    QString m_text;
    QVector<XHtmlLink> m_links;
};
