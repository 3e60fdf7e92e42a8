// A column header of the address pages: a display-only field whose text turns white on navy
// while the mouse is over it (the page sets m_bHot). GUI thread.
#pragma once
#include "controls/MyEdit.h"

class HeaderField : public CMyEdit {
    Q_OBJECT
public:
    explicit HeaderField(QWidget* parent = nullptr);
    bool m_bHot = false;

protected:
    void paintEvent(QPaintEvent* e) override;
};
