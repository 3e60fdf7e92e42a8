// The system's plain group box: an etched frame whose top line runs through the middle of its
// caption, so the caption takes no room of its own above the frame (the style's own group box
// draws the caption above the line). The caption is drawn in the box's text colour over the
// parent's colour, which hides the frames of the controls below this one. GUI thread.
#pragma once
#include <QGroupBox>

namespace controls {

class PlainGroupBox : public QGroupBox {
    Q_OBJECT
public:
    explicit PlainGroupBox(const QString& caption, QWidget* parent = nullptr);

    // The caption's rectangle, in the box's coordinates (empty without a caption).
    QRect captionRect() const;

protected:
    void paintEvent(QPaintEvent* e) override;
};

}  // namespace controls
