/*
 * Supplies the corners of the right-pointing triangle; CArrow's paintEvent draws them.
 */
#include "controls/Arrow2.h"

#include <QPolygon>

CArrow2::CArrow2(QWidget* parent) : CArrow(parent) {}

QPolygon CArrow2::arrowPoints() const { return QPolygon({{1, 6}, {1, 12}, {4, 9}, {1, 6}}); }
