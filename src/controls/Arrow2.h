// Small filled triangle pointing right, highlighted by its owner like CArrow. GUI thread.
#pragma once
#include "controls/Arrow.h"

class CArrow2 : public CArrow {
    Q_OBJECT
public:
    explicit CArrow2(QWidget* parent = nullptr);

protected:
    QPolygon arrowPoints() const override;
};
