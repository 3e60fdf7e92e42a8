/*
 * Shows the history entries that match a field's text in a small framed window, and handles its
 * scrolling, selection, resizing and painting. FindString fills m_DisplayList and placeAndShow
 * sizes, shows and sorts it; keys and the mouse then move m_SelItem, an index into that sorted
 * list, and GetString turns it into text for the owner. m_TopIndex is the scroll target while
 * m_paintTop is the row painted first, and a timer brings the two together. Init must come first,
 * as it attaches the history and measures the row height. Hiding resets selection and scroll
 * position but keeps a size the user has dragged.
 */
#include "controls/ACListWnd.h"

#include "controls/ACEdit.h"
#include "controls/AddressHistory.h"
#include "widgets/DesignFonts.h"
#include "widgets/SystemColors.h"

#include <QGuiApplication>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <algorithm>

using controls::fromColorRef;
using controls::GetSysColor;

CACListWnd::CACListWnd(CACEdit* owner)
    // A tooltip-type window: on top, framed by us, and never activated by the window system.
    : QWidget(owner, Qt::ToolTip | Qt::FramelessWindowHint | Qt::WindowDoesNotAcceptFocus),
      m_pOwner(owner) {
    setAttribute(Qt::WA_ShowWithoutActivating);
    // Taking the focus would trigger the field's focusOutEvent, which hides this list.
    setFocusPolicy(Qt::NoFocus);
    // Move events must arrive with no button down, because hovering selects rows.
    setMouseTracking(true);
    setFont(controls::dialogFont());
    setMinimumSize(4 * kScrollWidth, kScrollWidth + 2 * kBorder);
    m_ScrollBar = new QScrollBar(Qt::Vertical, this);
    m_ScrollBar->setFocusPolicy(Qt::NoFocus);
    connect(m_ScrollBar, &QScrollBar::valueChanged, this, &CACListWnd::onScroll);
    m_Timer.setInterval(kParentCheckMs);
    connect(&m_Timer, &QTimer::timeout, this, [this] {
        if (parentRect() != m_ParentRect) {
            hide();  // the dialog moved or was resized
        }
    });
    m_hideTimer.setSingleShot(true);
    m_hideTimer.setInterval(kPickHideMs);
    connect(&m_hideTimer, &QTimer::timeout, this, &QWidget::hide);
    m_scrollTimer.setInterval(10);
    connect(&m_scrollTimer, &QTimer::timeout, this, [this] {
        // One row per 10 ms tick, in either direction, until the painted top reaches the target; a
        // scroll of 5 rows takes about 50 ms.
        m_paintTop += m_paintTop < m_TopIndex ? 1 : -1;
        if (m_paintTop == m_TopIndex) {
            m_scrollTimer.stop();
        }
        update();
    });
    connect(qApp, &QGuiApplication::applicationStateChanged, this, [this](Qt::ApplicationState state) {
        if (state != Qt::ApplicationActive) {
            hide();
        }
    });
}

void CACListWnd::Init(CACEdit* owner, AddressHistory* history) {
    m_pOwner = owner;
    if (m_pOwner != nullptr) {
        m_pOwner->SetLimitText(80);
    }
    m_pHistory = history;
    m_Count = static_cast<int>(m_DisplayList.size());
    m_TopIndex = m_paintTop = 0;
    // At least 1, because setUpScroll and HitTest divide by it.
    m_ItemHeight = std::max(1, QFontMetrics(font()).boundingRect(QStringLiteral("Hg")).height());
    setUpScroll();
}

QRect CACListWnd::clientRect() const { return rect().adjusted(kBorder, kBorder, -kBorder, -kBorder); }

// QRect::right() and bottom() name the last pixel inside, hence the + 1. In a window 200 wide the
// client spans x 1 to 198 and the grip x 182 to 198, which is 17 pixels.
QRect CACListWnd::gripRect() const {
    const QRect c = clientRect();
    return QRect(c.right() - kScrollWidth + 1, c.bottom() - kScrollWidth + 1, kScrollWidth, kScrollWidth);
}

// Global coordinates make a move of the whole dialog show up as a change, not just a resize. A
// field without a parent stands in for the dialog itself.
QRect CACListWnd::parentRect() const {
    if (m_pOwner == nullptr) {
        return {};
    }
    const QWidget* p = m_pOwner->parentWidget() != nullptr ? m_pOwner->parentWidget() : m_pOwner;
    return QRect(p->mapToGlobal(QPoint(0, 0)), p->size());
}

bool CACListWnd::scrollBarShown() const { return !m_ScrollBar->isHidden(); }

void CACListWnd::setUpScroll() {
    const QRect c = clientRect();
    // The bar ends right above the grip: in a window 100 high it covers y 0 to 81 and the grip
    // starts at 82.
    m_ScrollBar->setGeometry(c.right() - kScrollWidth + 1, c.top() - 1, kScrollWidth,
                             std::max(0, c.height() - kScrollWidth + 1));
    m_VisibleItems = height() / m_ItemHeight;
    // Pulls the top back so that no blank rows follow the last entry: with 10 entries, 8 visible
    // and top 5, the top becomes 2.
    if (m_TopIndex + m_VisibleItems > m_Count) {
        m_TopIndex = std::max(0, m_Count - m_VisibleItems);
        m_paintTop = m_TopIndex;
    }
    // setRange and setValue emit valueChanged at once; the flag makes onScroll ignore these
    // changes, which do not come from the user.
    m_updatingScroll = true;
    m_ScrollBar->setRange(0, std::max(0, m_Count - m_VisibleItems));
    m_ScrollBar->setPageStep(std::max(1, m_VisibleItems));
    m_ScrollBar->setValue(m_TopIndex);
    m_updatingScroll = false;
    m_ScrollBar->setVisible(m_Count - 1 >= m_VisibleItems);
}

int CACListWnd::FindString(int start, const QString& text, bool showAll) {
    const int previous = m_Count;
    if (!showAll) {
        if (m_pOwner == nullptr || m_pHistory == nullptr || start > m_pHistory->size() || text.isEmpty()) {
            hide();
            return -1;
        }
        m_DisplayList.clear();
        const QString wanted = text.toUpper();
        const QStringList& entries = m_pHistory->entries();
        // A start of -1 searches from entry 0, while a start of 0 skips the first entry.
        for (int i = std::max(0, start + 1); i < entries.size(); ++i) {
            if (entries[i].toUpper().startsWith(wanted)) {
                m_DisplayList.append(entries[i]);
            }
        }
    }
    m_Count = static_cast<int>(m_DisplayList.size());
    if (m_Count == 0 || m_pOwner == nullptr) {
        hide();
        return -1;
    }
    placeAndShow(previous);
    return 1;
}

void CACListWnd::placeAndShow(int previousCount) {
    const int rows = std::min(m_Count, kMaxVisibleRows);
    // Until the user drags the grip, the height follows the matches up to 8 rows: 20 matches at 16
    // pixels give 8 * 16 + 2 = 130. Afterwards the dragged size is reused.
    const QSize size = m_LastSize.isEmpty() ? QSize(m_pOwner->width(), rows * m_ItemHeight + 2 * kBorder)
                                            : m_LastSize.size();
    setGeometry(QRect(m_pOwner->mapToGlobal(QPoint(0, m_pOwner->height())), size));
    // Called explicitly because the entry count can change while the size stays the same, and then
    // no resize event comes.
    setUpScroll();
    show();
    // A different count means the old index may point at another entry or past the end, so the
    // selection is dropped.
    if (m_Count != previousCount) {
        m_SelItem = -1;
    }
    // Sorts the list's own copy; the history keeps its order.
    SortList(m_DisplayList);
    update();
}

// Case matters here, unlike in FindString, and the result indexes the history, not the sorted
// display list.
int CACListWnd::FindStringExact(int start, const QString& text) const {
    if (m_pHistory == nullptr || start > m_pHistory->size()) {
        return -1;
    }
    const QStringList& entries = m_pHistory->entries();
    for (int i = std::max(0, start + 1); i < entries.size(); ++i) {
        if (entries[i] == text) {
            return i;
        }
    }
    return -1;
}

void CACListWnd::CopyList() {
    m_DisplayList = m_pHistory != nullptr ? m_pHistory->entries() : QStringList();
    if (!m_DisplayList.isEmpty()) {
        // showAll skips the filter, whose empty-text test would otherwise hide the list.
        FindString(0, QString(), true);
    }
}

void CACListWnd::RemoveAll() {
    m_DisplayList.clear();
    m_Count = 0;
    hide();
}

void CACListWnd::SortList(QStringList& list) {
    // A stable sort keeps entries that differ only in case in their history order.
    std::stable_sort(list.begin(), list.end(), [](const QString& a, const QString& b) {
        return a.compare(b, Qt::CaseInsensitive) < 0;
    });
}

void CACListWnd::scrollTo(int top, bool animate) {
    // The target changes at once, even when the painting follows step by step, so later visibility
    // checks already work with the final position.
    m_TopIndex = top;
    m_updatingScroll = true;
    m_ScrollBar->setValue(top);
    m_updatingScroll = false;
    if (animate && isVisible()) {
        m_scrollTimer.start();  // steps the painted rows; the GUI thread never waits
    } else {
        m_scrollTimer.stop();
        m_paintTop = top;
    }
    update();
}

bool CACListWnd::EnsureVisible(int index, bool animate) {
    if ((m_TopIndex < index && index < m_TopIndex + m_VisibleItems) || index == m_TopIndex) {
        return false;
    }
    int top = m_TopIndex;
    if (index > top) {
        // Scrolls down just far enough to make the entry the last visible row: from top 0 with 8
        // visible rows and 20 entries, index 10 gives top 3. Scrolling up puts the entry in the
        // first row.
        while (top < m_Count - m_VisibleItems && index >= top + m_VisibleItems) {
            ++top;
        }
    } else {
        while (top > index && top > 0) {
            --top;
        }
    }
    scrollTo(top, animate);
    return true;
}

bool CACListWnd::SelectItem(int index) {
    if (index == -1) {
        // The selection itself stays. After SelectItemKey the target normally shows the entry
        // already, so this does not cut a running animation short.
        EnsureVisible(m_SelItem, false);
        update();
        return false;
    }
    if (index < 0 || index >= m_Count) {
        return false;
    }
    m_SelItem = index;
    if (!EnsureVisible(index, true)) {
        update();
    }
    return true;
}

QString CACListWnd::SelectItemKey(int key) {
    int sel = m_SelItem;
    switch (key) {
    case Qt::Key_Down: ++sel; break;
    case Qt::Key_Up: --sel; break;
    case Qt::Key_PageUp: sel = std::max(0, sel - m_VisibleItems); break;
    case Qt::Key_PageDown: sel = std::min(m_Count - 1, sel + m_VisibleItems); break;
    case Qt::Key_Home: sel = 0; break;
    case Qt::Key_End: sel = m_Count - 1; break;
    default: break;
    }
    // Wraps at both ends: with 5 entries, Down from 4 gives 5 and so 0, and Up from 0 gives -1 and
    // so 4. Page Up and Page Down stop at the ends instead. With nothing selected (-1), Down
    // starts at the first entry and Up at the last.
    if (sel < 0) {
        sel = m_Count - 1;
    } else if (sel > m_Count - 1) {
        sel = 0;
    }
    m_SelItem = sel;
    // Lists of 51 or more entries jump, since stepping row by row would take too long: at 50
    // entries with 8 visible, End already passes 42 rows in about 420 ms.
    EnsureVisible(sel, m_Count < 51);
    return GetString();
}

QString CACListWnd::GetString() const {
    if (m_DisplayList.isEmpty()) {
        return {};
    }
    if (m_SelItem < 0 || m_SelItem >= m_DisplayList.size()) {
        return m_DisplayList.first();
    }
    return m_DisplayList[m_SelItem];
}

int CACListWnd::HitTest(QPoint clientPoint) {
    const QRect c = clientRect();
    if (clientPoint.x() < 0 || clientPoint.y() < 0 || clientPoint.x() >= c.width() ||
        clientPoint.y() >= c.height()) {
        return -1;
    }
    // The point is relative to clientRect. With top 3 and 16-pixel rows, y 40 gives 3 + 2 = 5.
    // Space below the last entry returns -1 and leaves the selection alone.
    const int index = m_TopIndex + clientPoint.y() / m_ItemHeight;
    if (index >= m_Count) {
        return -1;
    }
    m_SelItem = index;
    return index;
}

void CACListWnd::onScroll(int value) {
    if (m_updatingScroll) {
        return;
    }
    const int top = std::clamp(value, 0, std::max(0, m_Count - m_VisibleItems));
    if (top != m_TopIndex) {
        // Moves both tops together, so dragging the bar shows its position without animation.
        m_TopIndex = m_paintTop = top;
        update();
    }
}

void CACListWnd::mousePressEvent(QMouseEvent* e) {
    if (e->button() == Qt::RightButton) {
        hide();
        return;
    }
    if (e->button() != Qt::LeftButton) {
        return;
    }
    const QPoint p = e->position().toPoint();
    // The grip lies inside the client area, so it is tested before the rows.
    if (gripRect().contains(p)) {
        m_resizing = true;
        // A non-empty m_LastSize turns on the size tracking in resizeEvent and replaces the
        // default size in placeAndShow.
        m_LastSize = geometry();
        return;
    }
    if (!clientRect().contains(p)) {
        hide();
        return;
    }
    const int index = HitTest(p - clientRect().topLeft());
    if (index < 0) {
        return;
    }
    if (!EnsureVisible(index, true)) {
        update();
    }
    m_SelItem = index;
    if (m_pOwner != nullptr) {
        // The owner reads the entry through GetString, so the selection must be set by now, and
        // its HandleKey needs the list still visible; that is why closing is left to the timer.
        m_pOwner->OnAutoCompletePick();
    }
    m_hideTimer.start();
}

void CACListWnd::mouseMoveEvent(QMouseEvent* e) {
    const QPoint p = e->position().toPoint();
    if (m_resizing) {
        // A window of width x + 1 has its last pixel column at x, so the corner follows the
        // pointer down to the minimum size.
        resize(std::max(minimumWidth(), p.x() + 1), std::max(minimumHeight(), p.y() + 1));
        return;
    }
    setCursor(gripRect().contains(p) ? Qt::SizeFDiagCursor : Qt::ArrowCursor);
    const int before = m_SelItem;
    // HitTest moves the selection itself, so the old value is saved above and a repaint happens
    // just when the row changes.
    if (HitTest(p - clientRect().topLeft()) >= 0 && m_SelItem != before) {
        update();
    }
}

void CACListWnd::mouseReleaseEvent(QMouseEvent*) { m_resizing = false; }

void CACListWnd::resizeEvent(QResizeEvent*) {
    setUpScroll();
    // Sizes set by the program leave m_LastSize empty, so the height keeps following the number of
    // matches until the first drag.
    if (!m_LastSize.isEmpty()) {
        m_LastSize = geometry();
    }
}

void CACListWnd::showEvent(QShowEvent*) {
    // The reference position must be taken before the timer starts comparing against it.
    m_ParentRect = parentRect();
    m_Timer.start();
    setCursor(Qt::ArrowCursor);
}

void CACListWnd::hideEvent(QHideEvent*) {
    m_Timer.stop();
    // A pending close after a pick must not hit a list that is opened again within the 500 ms.
    m_hideTimer.stop();
    m_scrollTimer.stop();
    m_SelItem = -1;
    m_TopIndex = m_paintTop = 0;
    m_resizing = false;
    setCursor(Qt::ArrowCursor);
}

void CACListWnd::paintEvent(QPaintEvent*) {
    using namespace controls;
    QPainter p(this);
    p.fillRect(rect(), fromColorRef(GetSysColor(kColorWindowText)));  // the one-pixel frame
    const QRect c = clientRect();
    p.fillRect(c, fromColorRef(GetSysColor(kColorWindow)));
    // A width, not an x position. The scroll bar's column stays free even when the bar is hidden,
    // so rows keep their width.
    const int rowRight = c.width() - kScrollWidth;
    p.setFont(font());
    // Starts at m_paintTop, not m_TopIndex, which is what makes an animated scroll visible.
    // m_Count must not exceed the size of m_DisplayList, which is indexed below.
    for (int i = m_paintTop; i < m_Count; ++i) {
        const int y = c.top() + (i - m_paintTop) * m_ItemHeight;
        if (y >= c.bottom()) {
            break;
        }
        const QRect textRect(c.left() + 2, y, rowRight - 2, m_ItemHeight);
        if (i == m_SelItem) {
            p.fillRect(QRect(c.left(), y, rowRight, m_ItemHeight), fromColorRef(GetSysColor(kColorHighlight)));
            p.setPen(fromColorRef(GetSysColor(kColorHighlightText)));
        } else {
            p.setPen(fromColorRef(GetSysColor(kColorWindowText)));
        }
        const QString shown = p.fontMetrics().elidedText(m_DisplayList[i], Qt::ElideRight, textRect.width());
        p.drawText(textRect, Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine, shown);
    }
    // The size grip: diagonal lines in the bottom-right square.
    const QRect grip = gripRect();
    if (scrollBarShown()) {
        p.fillRect(grip, fromColorRef(GetSysColor(kColorBtnFace)));
    }
    // The 45-degree lines start and end outside the grip's square; without the clip they would run
    // over the rows and the frame.
    p.setClipRect(grip);
    static constexpr int kPens[4] = {kColorWindow, kColorBtnFace, kColorBtnShadow, kColorBtnShadow};
    for (int i = 0; i < 20; ++i) {
        p.setPen(fromColorRef(GetSysColor(kPens[i % 4])));
        p.drawLine(grip.left() + i - 1, c.bottom(), grip.left() + i + kScrollWidth, c.bottom() - kScrollWidth - 1);
    }
}
