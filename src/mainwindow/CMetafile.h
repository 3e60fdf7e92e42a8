// The mode bracket: a brace that joins the 16 sender rows to the Automatic mode's controls, grey
// while the sender works in the Unitary mode and black in the Automatic mode. It does not
// repaint by itself: the page that owns it repaints it when the mode changes. GUI thread.
#pragma once
#include "widgets/ColorRef.h"

#include <QRect>
#include <QWidget>
#include <array>

class CMetafile : public QWidget {
    Q_OBJECT
public:
    explicit CMetafile(QWidget* parent = nullptr);

    // The bound static's window rectangle (only its width and height are drawn from) and its
    // window, which the control keeps for its page and never reads.
    QRect m_rect;
    QWidget* m_hWnd = nullptr;

protected:
    void paintEvent(QPaintEvent* e) override;
};

// The brace's polyline in client coordinates for a w x h rectangle (integer halves).
std::array<QPoint, 7> bracePoints(int w, int h);
// Grey text colour in the Unitary mode, black in the Automatic mode.
controls::ColorRef braceColour(bool unitary);

// Puts a bracket with control id `id` on `page` over the dialog-unit rectangle (the page's font),
// bound to it and hidden (the page shows it in the Automatic mode). GUI thread.
CMetafile* attachModeBracket(QWidget& page, int id, int left, int top, int width, int height);

// The sender parameters page's bracket (control 1389) on `page`, shown: grey in the Unitary mode,
// black in the Automatic mode. GUI thread.
CMetafile* attachSenderParametersBracket(QWidget& page);
