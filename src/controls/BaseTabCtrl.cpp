/*
 * Lets a tab bar leave its painting to Qt's style or, with draw type 2, paint itself through
 * virtual hooks called from paintEvent. The hooks here are empty, so a subclass supplies the
 * visible tabs. paintEvent fixes their order: page frame first, then body and border of each tab,
 * the selected one last.
 */
#include "controls/BaseTabCtrl.h"

#include "widgets/SystemColors.h"

#include <QPainter>

CBaseTabCtrl::CBaseTabCtrl(int drawType, QWidget* parent) : QTabBar(parent) {
    // A drawType out of range is refused here and the bar keeps type 0.
    EnableDraw(drawType);
    setDrawBase(false);
    setExpanding(false);
}

bool CBaseTabCtrl::EnableDraw(int type) {
    if (type < 0 || type > 2) return false;
    m_nDrawType = type;
    m_ownerDrawStyle = type != 0;
    update();
    return true;
}

void CBaseTabCtrl::SetBkgndColor(std::uint32_t color) {
    m_crBack = color;
    update();
}

void CBaseTabCtrl::DrawItem(const DrawItemStruct&) {}
void CBaseTabCtrl::DrawMainBorder(const DrawItemStruct&) {}
void CBaseTabCtrl::DrawItemBorder(const DrawItemStruct&) {}

std::uint32_t CBaseTabCtrl::GetTabColor(bool) const {
    return controls::GetSysColor(controls::kColorBtnFace);
}

std::uint32_t CBaseTabCtrl::GetTabTextColor(bool) const {
    return controls::GetSysColor(controls::kColorWindowText);
}

void CBaseTabCtrl::PreSubclassWindow() {
    if (m_nDrawType != 0) m_ownerDrawStyle = true;
}

QSize CBaseTabCtrl::tabSizeHint(int index) const {
    const QSize size = QTabBar::tabSizeHint(index);
    // paintEvent takes the same rise off the top again, so a tab's body keeps the style's height.
    return m_nDrawType == 2 ? size + QSize(0, kSelectedRise) : size;
}

void CBaseTabCtrl::paintEvent(QPaintEvent* event) {
    if (m_nDrawType != 2) {
        QTabBar::paintEvent(event);
        return;
    }
    QPainter p(this);
    p.fillRect(rect(), palette().color(QPalette::Window));
    p.setFont(font());
    // A tab's own rectangle starts below the rise the selected tab is widened into.
    auto tab = [this](int i) { return tabRect(i).adjusted(0, kSelectedRise, 0, 0); };
    int tabsBottom = 0;
    for (int i = 0; i < count(); ++i) tabsBottom = std::max(tabsBottom, tab(i).bottom() + 1);
    // The frame starts where the unselected tabs end. For a tabRect of rows 0 to 21, tabsBottom is
    // 22 and the frame starts at row 20; unselected tabs fill rows 2 to 19, and the selected one
    // rows 0 to 23, so it can cover the frame's top edge.
    DrawMainBorder({&p, -1, false, QRect(QPoint(0, tabsBottom - 2), rect().bottomRight())});
    const int selected = currentIndex();
    // Unselected tabs from the last to the first, then the selected one over its neighbours.
    for (int i = count() - 1; i >= 0; --i) {
        if (i == selected) continue;
        const DrawItemStruct item{&p, i, false, tab(i).adjusted(0, 0, 0, -2)};
        DrawItem(item);
        DrawItemBorder(item);
    }
    if (selected >= 0) {
        const DrawItemStruct item{&p, selected, true, tab(selected).adjusted(0, -kSelectedRise, 0, 2)};
        DrawItem(item);
        DrawItemBorder(item);
    }
}
