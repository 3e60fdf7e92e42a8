// Small filled triangle pointing down that its owner page highlights while the mouse is over it.
// GUI thread.
#pragma once
#include <QRect>
#include <QWidget>
#include <cstdint>

class CArrow : public QWidget {
    Q_OBJECT
public:
    explicit CArrow(QWidget* parent = nullptr);

    // Written by the owner page: the control's screen rectangle, the control, the highlight
    // (1 white, 0 black); the owner redraws after changing it.
    QRect m_rcArrow;
    QWidget* m_hArrowWnd = nullptr;
    std::uint8_t m_bHighlight = 0;

protected:
    // The triangle's corners in client coordinates.
    virtual QPolygon arrowPoints() const;
    void paintEvent(QPaintEvent* event) override;
};
