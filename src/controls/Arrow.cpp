/*
 * Paints a small triangle, outline and fill in one colour; a subclass changes the shape by
 * overriding arrowPoints alone.
 */
#include "controls/Arrow.h"

#include <QPainter>
#include <QPolygon>

CArrow::CArrow(QWidget* parent) : QWidget(parent) {}

QPolygon CArrow::arrowPoints() const { return QPolygon({{1, 8}, {7, 8}, {4, 11}, {1, 8}}); }

void CArrow::paintEvent(QPaintEvent*) {
    QPainter p(this);
    const QColor c = m_bHighlight == 1 ? QColor(Qt::white) : QColor(Qt::black);
    p.setPen(QPen(c, 1));
    p.setBrush(c);
    p.drawPolygon(arrowPoints());
}
