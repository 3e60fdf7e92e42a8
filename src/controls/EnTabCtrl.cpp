/*
 * Paints tabs in colours derived from the control's back colour and keeps the user off tabs whose
 * enable flag is 0. A mouse press on such a tab is swallowed before the base class sees it, while
 * other changes of the current tab are undone afterwards by a handler on currentChanged. Painting
 * hands the same enable test to enTabFace, so the look and the blocking agree. The look flags are
 * shared by all instances: the constructor reads them to choose owner drawing, and the edge
 * painting reads them again each time.
 */
#include "controls/EnTabCtrl.h"

#include "widgets/ColorRef.h"
#include "widgets/SystemColors.h"

#include <QMouseEvent>
#include <QPainter>

std::uint32_t CEnTabCtrl::s_dwCustomLook = 0;

CEnTabCtrl::CEnTabCtrl(QWidget* parent) : CBaseTabCtrl(0, parent) {
    m_bTabEnabled.fill(1);
    PreSubclassWindow();
    // Keyboard, wheel and program changes are taken back when they land on a disabled tab.
    connect(this, &QTabBar::currentChanged, this, &CEnTabCtrl::vetoChange);
}

void CEnTabCtrl::EnableCustomLook(bool enable, std::uint32_t flags) {
    s_dwCustomLook = enable ? flags : 0;
}

bool CEnTabCtrl::isTabSelectable(int index) const {
    return index < 0 || index >= static_cast<int>(m_bTabEnabled.size()) || m_bTabEnabled[index];
}

// setCurrentIndex emits currentChanged again before it returns, so m_reverting makes the nested
// call leave at once. With tab 2 current, an arrow key onto disabled tab 3 comes back to 2. When
// no tab is remembered yet, as for the first one added, the change stands even if that tab is
// disabled.
void CEnTabCtrl::vetoChange(int index) {
    if (m_reverting) return;
    if (isTabSelectable(index) || m_lastIndex < 0 || m_lastIndex >= count()) {
        m_lastIndex = index;
        return;
    }
    m_reverting = true;
    setCurrentIndex(m_lastIndex);
    m_reverting = false;
}

void CEnTabCtrl::mousePressEvent(QMouseEvent* event) {
    // tabAt gives -1 beside the tabs, which counts as selectable, so such presses still reach the
    // base class.
    if (!isTabSelectable(tabAt(event->position().toPoint()))) {
        event->accept();
        return;
    }
    CBaseTabCtrl::mousePressEvent(event);
}

void CEnTabCtrl::PreSubclassWindow() {
    CBaseTabCtrl::PreSubclassWindow();
    if (s_dwCustomLook != 0) m_ownerDrawStyle = true;
}

std::uint32_t CEnTabCtrl::GetTabColor(bool selected) const {
    return enTabColor(m_crBack, selected, controls::GetSysColor(controls::kColorBtnFace));
}

std::uint32_t CEnTabCtrl::GetTabTextColor(bool selected) const {
    return selected ? controls::kBlack : controls::kWhite;
}

void CEnTabCtrl::DrawMainBorder(const DrawItemStruct&) {}

void CEnTabCtrl::DrawItem(const DrawItemStruct& item) {
    QRect r = item.rect.adjusted(0, 0, 0, item.selected ? -1 : 2);
    const bool enabled = isTabSelectable(item.itemID);
    const TabFace face = enTabFace(item.itemID, enabled, item.selected, m_crBack,
                                   controls::GetSysColor(controls::kColorBtnFace));
    QPainter& p = *item.painter;
    p.fillRect(r, controls::fromColorRef(face.face));
    r.adjust(3, 3 + (item.selected ? 1 : 0), -3, 0);
    const QIcon icon = tabIcon(item.itemID);
    if (!icon.isNull()) {
        icon.paint(&p, QRect(r.left() - 3, r.top(), 16, 16));
        // The icon takes 16 pixels from the tab's left edge; the text then begins 22 pixels in, 3
        // of margin plus 19.
        r.setLeft(r.left() + 19);
    }
    const QString text = p.fontMetrics().elidedText(tabText(item.itemID).left(99), Qt::ElideRight,
                                                    std::max(0, r.width()));
    p.setPen(controls::fromColorRef(face.text));
    p.drawText(r, Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
}

void CEnTabCtrl::DrawItemBorder(const DrawItemStruct& item) {
    const std::uint32_t base = GetTabColor(item.selected);
    const QColor light = controls::fromColorRef(Lighter(base, 1.5f));
    const QColor dark = controls::fromColorRef(Darker(base, 0.75f));
    QPainter& p = *item.painter;
    QRect r = item.rect;
    if (item.selected || (s_dwCustomLook & 0x10)) {
        r.setBottom(r.bottom() + (item.selected ? -1 : 1));
        p.setPen(light);
        p.drawLine(r.topLeft(), r.bottomLeft());
        p.drawLine(r.topLeft(), r.topRight());
        p.setPen(dark);
        p.drawLine(r.topRight(), r.bottomRight());
    } else {
        p.setPen(dark);
        p.drawLine(QPoint(r.left() - 1, r.top()), QPoint(r.left() - 1, r.bottom()));
        p.drawLine(r.topRight(), r.bottomRight());
    }
}
