// The two mode radio buttons of the sender parameters page ("Unitary Mode" 1700, "Automatic Mode"
// 1701): the active mode's button stands out, from unitaryMode of the configuration block.
// GUI thread only; the colours change at the next repaint.
#pragma once
#include <QRadioButton>

class CMyButton : public QRadioButton {
    Q_OBJECT
public:
    explicit CMyButton(QWidget* parent = nullptr);

protected:
    void paintEvent(QPaintEvent* e) override;
};
